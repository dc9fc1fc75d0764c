// Drawing a vector sprite frame: the sprite matrix, the display items in
// order under a stack of clip layers kept in the stencil buffer, and each
// shape's pieces as triangle lists through the batcher, with optional
// anti-aliasing fringes that fade the edges to transparent.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_VectorAA.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Vector.h"

namespace {

// D3D9 compare functions and stencil operations.
constexpr uint32_t kCmpEqual = 3, kCmpAlways = 8;
// The increment and decrement are the wrapping operations, not the saturating ones, so a decrement
// takes back an increment exactly even if the counter has passed its limit.
constexpr uint32_t kOpKeep = 1, kOpIncrement = 7, kOpDecrement = 8;
// Engine sampler address values.
constexpr uint32_t kAddressWrap = 0, kAddressClamp = 1;
// The most triangles one batcher request carries.
constexpr size_t kTrianglesPerRequest = 65535 / 3;

// Transformed positions, one scratch buffer per kind of vertex.
struct Scratch {
    // The buffers are sized once for kVectorMaxVerts x, y pairs (131072 floats each), so EmitPart
    // can write by vertex index without growing them. It has to cut its vertex count to the same
    // limit.
    std::vector<float> fill, fillFringe, line, lineFringe;
    Scratch() {
        for (auto* v : {&fill, &fillFringe, &line, &lineFringe}) v->resize(size_t(kVectorMaxVerts) * 2);
    }
};
Scratch& Buffers() {
    // Built on the first draw and kept until the program ends, about 2 MB in all. Each part
    // overwrites the positions of the part before it, so nothing may hold on to them after
    // EmitPart returns.
    static Scratch s;
    return s;
}

// k runs 0 to 3 for blue, green, red, alpha, the same order as mult, add and add2 in
// VectorDisplayItem, so one loop index serves the colour and the transform.
int32_t Channel(uint32_t c, int k) { return int32_t(c >> (8 * k) & 0xFF); }
// Adds may be negative and multipliers may exceed 256, so a channel can leave the byte range on
// either side. It has to be clamped before the shift, or it would spill into its neighbours.
uint32_t Clamp255(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); }

// A solid colour c under the draw (or fringe) colour d and the transform.
uint32_t SolidColour(uint32_t c, uint32_t d, const int32_t mult[4], const int32_t add[4]) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // The product is divided by 256, not 255, so full values lose a step: 255 * 255 >> 8 is
        // 254, and a multiplier of 256 with no add leaves it at 254. The 64-bit arithmetic keeps
        // large multipliers from overflowing.
        const int64_t t = (int64_t{Channel(c, k)} * Channel(d, k)) >> 8;
        out |= Clamp255(((int64_t{mult[k]} * t) >> 8) + add[k]) << (8 * k);
    }
    return out;
}

// A textured fill's vertex colour: d under the transform alone.
uint32_t TexturedColour(uint32_t d, const int32_t mult[4], const int32_t add[4]) {
    uint32_t out = 0;
    // There is no fill colour to multiply in, so a channel of 255 stays 255 at multiplier 256,
    // while a multiplier of 128 gives 127. The add comes after the multiply, as in SolidColour.
    for (int k = 0; k < 4; ++k) out |= Clamp255(((int64_t{Channel(d, k)} * mult[k]) >> 8) + add[k]) << (8 * k);
    return out;
}

// One corner of the emitted triangle list: a vertex, inner or fringe.
struct Corner {
    // The index names a vertex of the part. An outer corner uses the same index into the fringe
    // positions, so an inner vertex and its fringe vertex share one number.
    uint16_t index;
    bool outer;
};

// How one part (fill or line) of a piece is drawn.
struct PartStyle {
    DeviceTexture* texture = nullptr;  // null: untextured
    bool textured = false;
    // Borrowed and read only when textured is set; the matrix must live until EmitPart returns.
    const Matrix* uv = nullptr;  // untransformed vertex to texture coordinates
    uint32_t inner = 0, outer = 0;  // vertex colours
};

// One part's vertices, fringe vertices and triangles into the batcher;
// the triangles emitted.
int32_t EmitPart(const PartStyle& st, const std::vector<float>& verts, const std::vector<uint16_t>& tris,
                 const std::vector<uint16_t>& edges, const std::vector<float>& offsets, bool fringes, float factor,
                 const Matrix& m, float z, std::vector<float>& pos, std::vector<float>& fringePos) {
    // The cut keeps the writes below inside the scratch buffers, which hold kVectorMaxVerts pairs.
    const size_t count = std::min(verts.size() / 2, size_t(kVectorMaxVerts));
    for (size_t i = 0; i < count; ++i) {
        const float x = verts[2 * i], y = verts[2 * i + 1];
        // Points are row vectors: x and y scale the matrix's first two rows and the translation
        // sits in elements 12 and 13. Depth is not transformed; every vertex gets the same z.
        pos[2 * i] = x * m.m[0] + y * m.m[4] + m.m[12];
        pos[2 * i + 1] = x * m.m[1] + y * m.m[5] + m.m[13];
    }
    const bool withFringes = fringes && !edges.empty();
    if (withFringes) {
        const size_t n = std::min(count, offsets.size() / 2);
        for (size_t i = 0; i < n; ++i) {
            // An offset is a direction, so it goes through the matrix without the translation and
            // is added to the vertex already transformed. The factor stretches it first, in shape
            // units.
            const float ox = offsets[2 * i] * factor, oy = offsets[2 * i + 1] * factor;
            fringePos[2 * i] = pos[2 * i] + ox * m.m[0] + oy * m.m[4];
            fringePos[2 * i + 1] = pos[2 * i + 1] + ox * m.m[1] + oy * m.m[5];
        }
    }
    // The triangle list: fringes first, two triangles an edge, then the part.
    // Reused from piece to piece (main thread only).
    static std::vector<Corner> corners;
    // Clearing keeps the capacity, so after the largest piece has been drawn later pieces need no
    // new allocation.
    corners.clear();
    if (withFringes)
        for (size_t e = 0; e + 1 < edges.size(); e += 2) {
            // Edges are index pairs; the loop condition leaves out an odd index at the end.
            const uint16_t i = edges[e], j = edges[e + 1];
            // The edge and its displaced copy form a quad, split into (i, j, outer i) and (outer
            // i, j, outer j). Colour runs from inner to outer across it, which makes the fade.
            corners.insert(corners.end(), {{i, false}, {j, false}, {i, true}, {i, true}, {j, false}, {j, true}});
        }
    for (uint16_t t : tris) corners.push_back({t, false});
    // Indices past the cut vertex count have no position: such triangles are
    // not drawn (possible only beyond 65,536 vertices).
    const uint32_t format = st.textured ? 24 : 16;
    int32_t emitted = 0;
    // The step is a multiple of three, so no triangle is split between requests. For example,
    // 30,000 triangles are 90,000 corners and go out as 65,535 and then 24,465.
    for (size_t at = 0; at < corners.size(); at += kTrianglesPerRequest * 3) {
        const size_t n = std::min(corners.size() - at, kTrianglesPerRequest * 3);
        // The format has to go with the vertex type written below: 24 with SVertexTex, 16 with
        // SVertex.
        void* out = GR_AllocVerts(PR_TRIANGLELIST, st.texture, format, int32_t(n));
        // A refused request ends the part. Triangles of earlier requests are already with the
        // batcher, so they are still counted.
        if (out == nullptr) return emitted;
        for (size_t c = 0; c < n; ++c) {
            const Corner k = corners[at + c];
            // An index at or past count takes vertex 0 instead. With the full 65,536 vertices
            // every 16-bit index passes the test.
            const size_t i = k.index < count ? k.index : 0;
            const float* p = k.outer ? &fringePos[2 * i] : &pos[2 * i];
            const uint32_t colour = k.outer ? st.outer : st.inner;
            if (st.textured) {
                SVertexTex& v = static_cast<SVertexTex*>(out)[c];
                // Texture coordinates come from the untransformed vertex, so the texture moves
                // with the shape. A fringe corner gets the coordinates of its inner vertex and so
                // repeats the edge colour outwards.
                const float x = verts[2 * i], y = verts[2 * i + 1];
                const Matrix& u = *st.uv;
                v = {p[0], p[1], z, colour, x * u.m[0] + y * u.m[4] + u.m[12], x * u.m[1] + y * u.m[5] + u.m[13]};
            } else {
                static_cast<SVertex*>(out)[c] = {p[0], p[1], z, colour};
            }
        }
        emitted += int32_t(n / 3);
    }
    return emitted;
}

void SetAddress(uint32_t mode) {
    // States 2 and 3 are the pair VectorSprite_Render saves as addressU and addressV and puts back
    // at the end, so a mode set here does not outlast the sprite.
    g_RenderStateCache.SetSamplerState(0, 2, mode);
    g_RenderStateCache.SetSamplerState(0, 3, mode);
}

// The fringe factor: level over half the larger on-screen length in pixels
// of the shape-space unit vectors under m and the device matrices.
float FringeFactor(const Matrix& m) {
    const float level = GR_VectorAA_Level();
    Matrix wvp, full;
    GR_D3D_GetMatrix(MATRIX_WORLD_VIEW_PROJECTION, &wvp);
    // The shape matrix comes first and the device matrices second, so full takes a shape point
    // straight to clip space.
    Matrix_Multiply(&full, m, wvp);
    int32_t sw = 0, sh = 0;
    GR_GetScreenSize(&sw, &sh);
    auto project = [&](float x, float y, float* px, float* py) {
        const float* f = full.m;
        const float cx = x * f[0] + y * f[4] + f[12], cy = x * f[1] + y * f[5] + f[13], cw = x * f[3] + y * f[7] + f[15];
        // A point with w of 0 has no screen position; the caller then falls back to the plain
        // level.
        if (cw == 0) return false;
        *px = cx / cw * float(sw) * 0.5f;
        *py = cy / cw * float(sh) * 0.5f;
        return true;
    };
    // The origin and the ends of the two unit vectors are projected, and the differences give the
    // vectors' screen lengths without the translation.
    float x0, y0, x1, y1, x2, y2;
    float length = 0;
    if (project(0, 0, &x0, &y0) && project(1, 0, &x1, &y1) && project(0, 1, &x2, &y2))
        length = std::max(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0));
    // Written as a negated comparison so that NaN also lands here, together with a zero length
    // from a collapsed matrix.
    if (!(length > 0) || !std::isfinite(length)) return level;
    // This keeps the fringe width steady on screen. At level 1, a unit vector 0.05 pixels long
    // gives 40, and 40 units of 0.05 are 2 pixels; at 0.1 pixels the factor is 20 and the width
    // again 2 pixels.
    return level * 1.0f / (length / 2.0f);
}

}  // namespace

int32_t CSprite::RenderVectorItem(const VectorDisplayItem& d, const Matrix& matrix, const Matrix& uvMatrix,
                                  uint32_t drawColour, uint32_t fringeColour, bool fringes) const {
    // An item that is hidden, out of range, not a shape or empty draws nothing and answers 0
    // triangles. VectorSprite_Render ignores the count.
    if (vector == nullptr || d.visible == 0 || d.item < 0 || size_t(d.item) >= vector->items.size()) return 0;
    const VectorItem& shape = vector->items[size_t(d.item)];
    if (shape.kind != VECTOR_ITEM_SHAPE || shape.subshapes.empty()) return 0;
    Matrix m;
    // The item's own placement applies first, then the sprite's matrix, which also turns twips
    // into pixels.
    Matrix_Multiply(&m, d.matrix, matrix);
    const float factor = fringes ? FringeFactor(m) : 0.0f;
    const float z = GR_3D_GetDepth();
    Scratch& s = Buffers();
    int32_t triangles = 0;
    for (const VectorSubshape& sub : shape.subshapes)
        for (const VectorPiece& p : sub.pieces) {
            if (p.fillStyle >= 0 && !p.fillTris.empty()) {
                // The style index is used as it stands, which relies on the parse having checked
                // it against this subshape's fills.
                const VectorFillStyle& f = sub.fills[size_t(p.fillStyle)];
                PartStyle st;
                Matrix uv;
                bool draw = true;
                if (f.type == VECTOR_FILL_SOLID) {
                    st.inner = SolidColour(f.colour, drawColour, d.mult, d.add);
                    // The outer colour takes add2 instead of add. With the fringe colour's alpha
                    // at 0, the outer alpha is just add2[3], clamped.
                    st.outer = SolidColour(f.colour, fringeColour, d.mult, d.add2);
                } else if (f.type == VECTOR_FILL_GRADIENT) {
                    draw = f.gradient.texture >= 0;
                    st.texture = f.gradient.device;
                    // The gradient matrix takes shape twips to the gradient square, and uvMatrix
                    // takes that square to texture coordinates 0 to 1.
                    Matrix_Multiply(&uv, f.gradient.matrix, uvMatrix);
                    // Clamping makes points beyond the gradient square keep the edge colour
                    // instead of starting the gradient again.
                    if (draw) SetAddress(kAddressClamp);
                } else if (f.type == VECTOR_FILL_BITMAP) {
                    const VectorItem* b =
                        f.bitmapItem >= 0 ? &vector->items[size_t(f.bitmapItem)] : nullptr;
                    // The size test has to come before the divisions below; an unmatched id or an
                    // undecoded bitmap skips the fill.
                    draw = b != nullptr && b->texture >= 0 && b->width > 0 && b->height > 0;
                    if (draw) {
                        st.texture = b->device;
                        Matrix scale;
                        Matrix_Identity(&scale);
                        // The bitmap matrix yields bitmap pixels, and this scales them to texture
                        // coordinates: pixel 32 of a 64-pixel width becomes 0.5.
                        scale.m[0] = 1.0f / float(b->width);
                        scale.m[5] = 1.0f / float(b->height);
                        Matrix_Multiply(&uv, f.bitmapMatrix, scale);
                        SetAddress(f.fillKind == 0 || f.fillKind == 2 ? kAddressWrap : kAddressClamp);
                    }
                } else {
                    draw = false;
                }
                if (draw && f.type != VECTOR_FILL_SOLID) {
                    st.textured = true;
                    st.uv = &uv;
                    st.inner = TexturedColour(drawColour, d.mult, d.add);
                    st.outer = TexturedColour(fringeColour, d.mult, d.add2);
                }
                if (draw)
                    triangles += EmitPart(st, p.fillVerts, p.fillTris, p.fillFringeEdges, p.fillFringeOffsets,
                                          fringes, factor, m, z, s.fill, s.fillFringe);
            }
            // The line comes after the fill of the same piece and so lies over it. Lines have a
            // plain colour, never a texture.
            if (p.lineColour >= 0 && !p.lineTris.empty()) {
                const uint32_t c = sub.lineColours[size_t(p.lineColour)];
                PartStyle st;
                st.inner = SolidColour(c, drawColour, d.mult, d.add);
                st.outer = SolidColour(c, fringeColour, d.mult, d.add2);
                triangles += EmitPart(st, p.lineVerts, p.lineTris, p.lineFringeEdges, p.lineFringeOffsets, fringes,
                                      factor, m, z, s.line, s.lineFringe);
            }
        }
    return triangles;
}

void VectorSprite_Render(const CSprite* sprite, const SpriteRendererCall& call) {
    const VectorSpriteData* v = sprite != nullptr ? sprite->vector : nullptr;
    if (v == nullptr || v->items.empty()) return;
    const int32_t frames = v->header.frameCount;
    if (frames <= 0 || size_t(frames) != v->header.frames.size()) return;
    // The remainder keeps the sign of the frame number, so negative frames need the step below:
    // with 10 frames, -1 becomes 9 and -10 becomes 0.
    int32_t f = call.frame % frames;
    if (f < 0) f += frames;
    const VectorFrame& frame = v->header.frames[size_t(f)];

    RenderStateCache& rs = g_RenderStateCache;
    // These states are read before anything is changed, since the drawing below overwrites all of
    // them.
    const uint32_t addressU = rs.GetSamplerState(0, 2), addressV = rs.GetSamplerState(0, 3);
    const uint32_t stencilEnable = rs.GetRenderState(RS_STENCILENABLE), stencilFunc = rs.GetRenderState(RS_STENCILFUNC),
                   stencilPass = rs.GetRenderState(RS_STENCILPASS), stencilRef = rs.GetRenderState(RS_STENCILREF),
                   colourWrite = rs.GetRenderState(RS_COLORWRITEENABLE), zWrite = rs.GetRenderState(RS_ZWRITEENABLE);

    const uint32_t draw = VertexColour(uint32_t(call.colour), Colour_AlphaToByte(call.alpha));
    // The same red, green and blue with alpha 0, so an edge fades out without shifting in hue.
    const uint32_t fringe = draw & 0xFFFFFFu;

    Matrix m, t;
    Matrix_Identity(&m);
    // The origin is in pixels but the vertices are still twips here, so it is converted: an origin
    // of 10 pixels moves the shape by -200.
    m.m[12] = -call.xorig / kVectorTwips;
    m.m[13] = -call.yorig / kVectorTwips;
    Matrix_Identity(&t);
    // One matrix both scales the sprite and turns twips into pixels. It follows the origin shift,
    // so scaling and rotation both act about the origin; the position is added last.
    t.m[0] = kVectorTwips * call.xscale;
    t.m[5] = kVectorTwips * call.yscale;
    Matrix_Multiply(&m, m, t);
    Matrix_RotationZ(&t, call.angle);
    Matrix_Multiply(&m, m, t);
    Matrix_Identity(&t);
    t.m[12] = call.x;
    t.m[13] = call.y;
    Matrix_Multiply(&m, m, t);

    Matrix uv;
    Matrix_Identity(&uv);
    // Takes -16384..16384 to 0..1: -16384 / 32768 + 0.5 is 0, and 16384 gives 1.
    uv.m[0] = uv.m[5] = 1.0f / 32768.0f;
    uv.m[12] = uv.m[13] = 0.5f;

    const bool aa = GR_VectorAA_Enabled();
    // The pointers lead into frame.items, which must not change while the frame is drawn.
    std::vector<const VectorDisplayItem*> clips;
    auto afterClipChange = [&]() {
        // The stencil counts the open clips over a pixel. With two clips open, a pixel covered
        // once by each holds 2 and passes the equal test, while a pixel inside only one holds 1
        // and is rejected.
        rs.SetRenderState(RS_STENCILREF, uint32_t(clips.size()));
        rs.SetRenderState(RS_STENCILFUNC, kCmpEqual);
        rs.SetRenderState(RS_STENCILPASS, kOpKeep);
        rs.SetRenderState(RS_COLORWRITEENABLE, colourWrite);
        rs.SetRenderState(RS_ZWRITEENABLE, zWrite);
        if (clips.empty()) rs.SetRenderState(RS_STENCILENABLE, 0);
    };
    auto removeClip = [&](size_t i) {
        // Removing a clip draws its shape again with decrements and no colour or depth output.
        // Matrix and geometry must be the ones used when it was added, or some pixels would keep a
        // wrong count.
        rs.SetRenderState(RS_COLORWRITEENABLE, 0);
        rs.SetRenderState(RS_ZWRITEENABLE, 0);
        rs.SetRenderState(RS_STENCILFUNC, kCmpAlways);
        rs.SetRenderState(RS_STENCILPASS, kOpDecrement);
        sprite->RenderVectorItem(*clips[i], m, uv, draw, fringe, false);
        // A clip may leave from the middle of the list, because the count does not depend on the
        // order in which clips were added.
        clips.erase(clips.begin() + std::ptrdiff_t(i));
        afterClipChange();
    };
    // Drawing starts unclipped whatever the caller had set. Nothing here clears the stencil
    // buffer, so the counts rely on it holding 0 under the sprite.
    rs.SetRenderState(RS_STENCILENABLE, 0);
    for (const VectorDisplayItem& d : frame.items) {
        for (size_t i = 0; i < clips.size();) {
            // A clip covers depths up to and including its clipDepth: with clipDepth 5 it still
            // holds for an item of depth 5 and goes before one of depth 6. After a removal i
            // stays, as the next clip has moved into its place.
            if (clips[i]->clipDepth < d.depth)
                removeClip(i);
            else
                ++i;
        }
        if (d.clipDepth > 0) {
            rs.SetRenderState(RS_STENCILENABLE, 1);
            rs.SetRenderState(RS_STENCILFUNC, kCmpAlways);
            rs.SetRenderState(RS_STENCILPASS, kOpIncrement);
            rs.SetRenderState(RS_COLORWRITEENABLE, 0);
            rs.SetRenderState(RS_ZWRITEENABLE, 0);
            // Fringes are off for clips, since they would widen the marked area beyond the shape's
            // edge.
            sprite->RenderVectorItem(d, m, uv, draw, fringe, false);
            // The clip is added before afterClipChange so that the reference value already
            // includes it.
            clips.push_back(&d);
            afterClipChange();
        } else {
            sprite->RenderVectorItem(d, m, uv, draw, fringe, aa);
        }
    }
    while (!clips.empty()) removeClip(clips.size() - 1);

    // The remaining clips were taken off first, while the stencil states could still be changed
    // freely; only then does the caller get its own states back.
    rs.SetSamplerState(0, 2, addressU);
    rs.SetSamplerState(0, 3, addressV);
    rs.SetRenderState(RS_STENCILENABLE, stencilEnable);
    rs.SetRenderState(RS_STENCILFUNC, stencilFunc);
    rs.SetRenderState(RS_STENCILPASS, stencilPass);
    rs.SetRenderState(RS_STENCILREF, stencilRef);
    rs.SetRenderState(RS_COLORWRITEENABLE, colourWrite);
    rs.SetRenderState(RS_ZWRITEENABLE, zWrite);
}
