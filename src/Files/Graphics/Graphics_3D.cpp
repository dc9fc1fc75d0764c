// The legacy 3D primitive builder and its shapes.
#include "Files/Graphics/Graphics_3D.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/RenderStateCache.h"

namespace {

// The one builder shared by script primitives and shapes. Beginning a primitive discards what is
// stored, so primitives cannot be nested: a shape drawn between another primitive's begin and end
// replaces it.
Prim3DBuilder g_B;
// Texture lookups supplied from outside. Each callback may be null and is tested before it is
// called.
GR_PrimitiveTextures g_T;

// The single-precision pi of the shapes' angles.
constexpr float kPi = 3.1415927f;

// The most vertices held before a flush. 1000 is even, so a line list is cut between pairs; 999 is
// 333 whole triangles. An unknown kind gets 0: Add then flushes before each vertex, the count
// falls back to 0, slot 0 is overwritten and nothing is submitted.
int32_t LimitOf(int32_t kind) {
    switch (kind) {
        case PR_POINTLIST:
        case PR_LINELIST:
        case PR_LINESTRIP:
        case PR_TRIANGLESTRIP:
        case PR_TRIANGLEFAN:
            return 1000;
        case PR_TRIANGLELIST:
            return 999;  // whole triangles
        default:
            return 0;
    }
}

// The lowest bit is cleared for the current colour, while GivenColour sets it on the colour it
// passes on. 0xFFFFFFFF becomes 0xFFFFFFFE here.
uint32_t PlainColour() { return GR_Draw_GetVertexColour() & ~1u; }
uint32_t GivenColour(int32_t colour, float alpha) {
    return VertexColour(static_cast<uint32_t>(colour) | 1u, Colour_AlphaToByte(alpha));
}

// Into the page entry's rectangle when the builder has one.
void MapUV(float* u, float* v) {
    if (!g_B.haveEntry) return;
    // With a crop 64 wide at x 32 on a page 256 wide, u 0.5 becomes (64 * 0.5 + 32) / 256 = 0.25.
    // The page sizes are above 0, as GR_3D_PrimitiveBegin takes no other entry.
    const GR_PageEntryInfo& e = g_B.entry;
    *u = static_cast<float>(static_cast<double>(e.cropWidth) * *u + e.x) / e.pageWidth;
    *v = static_cast<float>(static_cast<double>(e.cropHeight) * *v + e.y) / e.pageHeight;
}

void Put(SVertexNormalTex* p, float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u,
         float v) {
    p->x = x, p->y = y, p->z = z;
    p->nx = nx, p->ny = ny, p->nz = nz;
    p->colour = colour;
    p->u = u, p->v = v;
}

}  // namespace

// Submits the stored vertices, then seeds the store with those the next triangles or segment still
// need. Kind, texture and limit stay, so the caller goes on adding as if nothing had happened. The
// vertices are copied out first because the seeds overwrite the front of the store.
void GR_3D_FlushAndContinue() {
    const int32_t n = g_B.count;
    const SVertexNormalTex first = g_B.store[0];
    const SVertexNormalTex a = n >= 2 ? g_B.store[n - 2] : first;
    const SVertexNormalTex b = n >= 1 ? g_B.store[n - 1] : first;
    GR_3D_PrimitiveEnd();
    switch (g_B.kind) {
        case PR_LINESTRIP:
            // The last point is also the start of the next segment.
            g_B.store[0] = b;
            g_B.count = 1;
            break;
        case PR_TRIANGLESTRIP:
            // An odd count repeats A so that the following triangles keep
            // their winding.
            if (n & 1) {
                // With five vertices v0 to v4 the next triangle has the odd index 3. The seeds v3,
                // v3, v4 make an empty triangle 0, so v3, v4, v5 becomes triangle 1, again odd.
                g_B.store[0] = a, g_B.store[1] = a, g_B.store[2] = b;
                g_B.count = 3;
            } else {
                g_B.store[0] = a, g_B.store[1] = b;
                g_B.count = 2;
            }
            break;
        case PR_TRIANGLEFAN:
            // The centre and the last rim vertex; the next vertex closes a triangle with them.
            g_B.store[0] = first, g_B.store[1] = b;
            g_B.count = 2;
            break;
        default:
            // Lists share no vertices between primitives, so nothing is carried over.
            g_B.count = 0;
            break;
    }
}

namespace {

void Add(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v) {
    // Tested before the write, so the index stays below the limit. At most three seeds remain
    // after a flush, which leaves room. Seeds keep their mapped coordinates, hence callers map
    // before Add and not inside it.
    if (g_B.count >= g_B.limit) GR_3D_FlushAndContinue();
    Put(&g_B.store[g_B.count++], x, y, z, nx, ny, nz, colour, u, v);
}

// A shape's vertex: the current colour, coordinates mapped.
void ShapeVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    MapUV(&u, &v);
    Add(x, y, z, nx, ny, nz, PlainColour(), u, v);
}

// The block's writer: at the write position, no limit check.
int32_t g_blockAt = 0;
// Goes round Add and leaves g_B.count alone: the caller sets g_blockAt to 0 before the first
// vertex and the count after the last.
void WriteVertex(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    MapUV(&u, &v);
    Put(&g_B.store[g_blockAt++], x, y, z, nx, ny, nz, PlainColour(), u, v);
}

// Every shape is drawn with texture repeat on and the batch flushed around it.
class ShapeScope {
  public:
    ShapeScope() : m_repeat(GR_GetTextureRepeat()) {
        // Vertices batched earlier must go out under the old repeat setting, so the flush comes
        // before the change.
        GraphicsFlush();
        GR_SetTextureRepeat(true);
    }
    ~ShapeScope() {
        // The shape's own vertices go out while repeat is still on; only then is the saved setting
        // restored.
        GraphicsFlush();
        GR_SetTextureRepeat(m_repeat);
    }
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

  private:
    bool m_repeat;
};

// The double sine and cosine rounded to float. Out of line, as the matrix
// builder's: inlined, g++ 12 at -O2 may merge the pair into one sincos call
// and drop the rounding of its results.
[[gnu::noinline]] float RoundedSin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
[[gnu::noinline]] float RoundedCos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

// The ring of the round shapes: n + 1 angles a_i = i 2 pi / n.
struct Ring {
    int32_t n;
    // 129 slots: up to 128 steps and the closing angle.
    float c[129], s[129];
    // Centre and half extents. A half extent is negative when the second corner is the smaller,
    // which mirrors the ring and reverses its winding.
    float cx, cy, rx, ry;
};
void MakeRing(Ring* r, float x1, float y1, float x2, float y2, int32_t steps) {
    // Held to 3 to 128: 0 steps give 3, and 500 give 128, whose closing index 128 is the last
    // slot.
    r->n = steps < 3 ? 3 : steps > 128 ? 128 : steps;
    // Runs to n inclusive, so the last angle is a full turn and the strips and fans close. It is
    // an entry of its own so that it can carry the end texture coordinate.
    for (int32_t i = 0; i <= r->n; ++i) {
        const float a = static_cast<float>(static_cast<double>(i) * 2.0 * static_cast<double>(kPi) / r->n);
        r->c[i] = RoundedCos(a);
        r->s[i] = RoundedSin(a);
    }
    r->cx = (x1 + x2) / 2, r->cy = (y1 + y2) / 2;
    r->rx = (x2 - x1) / 2, r->ry = (y2 - y1) / 2;
}
float RingX(const Ring& r, int32_t i) { return r.c[i] * r.rx + r.cx; }
float RingY(const Ring& r, int32_t i) { return r.s[i] * r.ry + r.cy; }
// Spreads the repeats over the steps: with repeat 2 and n 4, step 1 gives 0.5 and step 4 gives 2.
float Step(int32_t i, float repeat, int32_t n) { return static_cast<float>(i) * repeat / static_cast<float>(n); }

void BottomFan(const Ring& r, float z1, int64_t texture) {
    GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
    ShapeVertex(r.cx, r.cy, z1, 0, 0, -1, 0, 0);
    // Walks the ring backwards, so the winding is opposite to the top cap's and agrees with the
    // downward normal.
    for (int32_t i = r.n; i >= 0; --i) ShapeVertex(RingX(r, i), RingY(r, i), z1, 0, 0, -1, 0, 0);
    GR_3D_PrimitiveEnd();
}

}  // namespace

const Prim3DBuilder& GR_3D_Builder() { return g_B; }
void GR_3D_SetTextures(const GR_PrimitiveTextures& textures) { g_T = textures; }
void GR_3D_SetRecorder(GraphicsRecorder* recorder, GR_3D_RecordPrimitive record) {
    g_B.recorder = recorder;
    // The callback is dropped when there is no recorder, so GR_3D_PrimitiveEnd need only test the
    // callback.
    g_B.record = recorder != nullptr ? record : nullptr;
}

// Starts afresh without submitting, so vertices of a primitive that was not ended are lost. A
// texture value is tried as a texture first, then as a page entry.
void GR_3D_PrimitiveBegin(int32_t kind, int64_t texture) {
    g_B.count = 0;
    g_B.kind = kind;
    g_B.haveEntry = false;
    g_B.texture = -1;
    g_B.limit = LimitOf(kind);
    if (texture == -1) return;
    if (g_T.exists != nullptr && g_T.exists(texture)) {
        g_B.texture = static_cast<int32_t>(texture);
        return;
    }
    GR_PageEntryInfo info;
    // The size test keeps MapUV from dividing by zero.
    if (g_T.pageEntry != nullptr && g_T.pageEntry(texture, &info) && info.pageWidth > 0 && info.pageHeight > 0) {
        g_B.haveEntry = true;
        g_B.entry = info;
        g_B.texture = info.texturePage;
    }
    // Anything else: untextured; the value is never taken as an address.
}

// Submits whole primitives only: 8 vertices of a triangle list give 6, 5 of a line list give 4,
// and a strip or fan of 2 gives none. The count is left as it is; the next begin or the flush
// resets it.
void GR_3D_PrimitiveEnd() {
    const int32_t n = g_B.count;
    int32_t submit;
    switch (g_B.kind) {
        case PR_POINTLIST:
            submit = n;
            break;
        case PR_LINELIST:
            submit = n / 2 * 2;
            break;
        case PR_LINESTRIP:
            submit = n >= 2 ? n : 0;
            break;
        case PR_TRIANGLELIST:
            submit = n / 3 * 3;
            break;
        case PR_TRIANGLESTRIP:
        case PR_TRIANGLEFAN:
            submit = n >= 3 ? n : 0;
            break;
        default:
            return;
    }
    if (submit <= 0) return;
    if (g_B.record != nullptr) {
        // Recording takes the place of drawing. The pointer is to the builder's own store, which
        // the next primitive overwrites, so a recorder must copy what it keeps.
        g_B.record(g_B.recorder, g_B.kind, submit, g_B.store);
        return;
    }
    // The texture is looked up again because it may have gone since the primitive began; a null
    // device texture draws untextured.
    DeviceTexture* dev = g_B.texture >= 0 && g_T.exists != nullptr && g_T.exists(g_B.texture) && g_T.device != nullptr
                             ? g_T.device(g_B.texture)
                             : nullptr;
    void* p = GR_AllocVerts(g_B.kind, dev, sizeof(SVertexNormalTex), submit);
    // Without a buffer the vertices are dropped.
    if (p != nullptr) std::memcpy(p, g_B.store, sizeof(SVertexNormalTex) * static_cast<size_t>(submit));
}

// The current colour is read for each vertex, so changing it between calls colours the vertices
// separately. Normal and texture coordinates are 0.
void GR_3D_Vertex(float x, float y, float z) { Add(x, y, z, 0, 0, 0, PlainColour(), 0, 0); }
void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha) {
    Add(x, y, z, 0, 0, 0, GivenColour(colour, alpha), 0, 0);
}
void GR_3D_VertexTexture(float x, float y, float z, float u, float v) {
    MapUV(&u, &v);
    Add(x, y, z, 0, 0, 0, PlainColour(), u, v);
}
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha) {
    MapUV(&u, &v);
    Add(x, y, z, 0, 0, 0, GivenColour(colour, alpha), u, v);
}
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz) {
    Add(x, y, z, nx, ny, nz, PlainColour(), 0, 0);
}
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha) {
    Add(x, y, z, nx, ny, nz, GivenColour(colour, alpha), 0, 0);
}
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
    MapUV(&u, &v);
    Add(x, y, z, nx, ny, nz, PlainColour(), u, v);
}
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha) {
    MapUV(&u, &v);
    Add(x, y, z, nx, ny, nz, GivenColour(colour, alpha), u, v);
}

// Six faces of two triangles, written straight into the store. h and v are the texture repeats
// across each face.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v) {
    const ShapeScope scope;
    GR_3D_PrimitiveBegin(PR_TRIANGLELIST, texture);
    g_blockAt = 0;
    // Each face as its corners 1, 2, 3, 3, 4, 1.
    struct Corner {
        float x, y, z, u, v;
    };
    auto face = [](const Corner(&c)[4], float nx, float ny, float nz) {
        for (int i : {0, 1, 2, 2, 3, 0}) WriteVertex(c[i].x, c[i].y, c[i].z, nx, ny, nz, c[i].u, c[i].v);
    };
    // When the first corner is the smaller on each axis, the corner order of each face turns about
    // its outward normal. Reordering the corners of one face would flip it against the others.
    face({{x1, y1, z1, 0, 0}, {x1, y2, z1, 0, v}, {x2, y2, z1, h, v}, {x2, y1, z1, h, 0}}, 0, 0, -1);
    face({{x1, y1, z2, 0, 0}, {x2, y1, z2, h, 0}, {x2, y2, z2, h, v}, {x1, y2, z2, 0, v}}, 0, 0, 1);
    face({{x1, y2, z1, 0, 0}, {x1, y2, z2, 0, v}, {x2, y2, z2, h, v}, {x2, y2, z1, h, 0}}, 0, 1, 0);
    face({{x2, y2, z1, 0, 0}, {x2, y2, z2, 0, v}, {x2, y1, z2, h, v}, {x2, y1, z1, h, 0}}, 1, 0, 0);
    face({{x2, y1, z1, 0, 0}, {x2, y1, z2, 0, v}, {x1, y1, z2, h, v}, {x1, y1, z1, h, 0}}, 0, -1, 0);
    face({{x1, y1, z1, 0, 0}, {x1, y1, z2, 0, v}, {x1, y2, z2, h, v}, {x1, y2, z1, h, 0}}, -1, 0, 0);
    // Six faces of six vertices. It must be set before the end call, which would otherwise find a
    // count of 0 and submit nothing.
    g_B.count = 36;
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                        bool closed, int32_t steps) {
    const ShapeScope scope;
    Ring r;
    MakeRing(&r, x1, y1, x2, y2, steps);
    if (closed) {
        GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
        // All cap vertices share one texture coordinate, so the cap takes its colour from a single
        // point of the texture.
        ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, 0, v);
        for (int32_t i = 0; i <= r.n; ++i) ShapeVertex(RingX(r, i), RingY(r, i), z2, 0, 0, 1, 0, v);
        GR_3D_PrimitiveEnd();
    }
    GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    for (int32_t i = 0; i <= r.n; ++i) {
        const float u = Step(i, h, r.n);
        // Each angle adds a top and a bottom vertex, at most 258 in all, so the strip stays under
        // the limit. The normals are the plain cosine and sine, whatever the radii.
        ShapeVertex(RingX(r, i), RingY(r, i), z2, r.c[i], r.s[i], 0, u, v);
        ShapeVertex(RingX(r, i), RingY(r, i), z1, r.c[i], r.s[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) BottomFan(r, z1, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                    bool closed, int32_t steps) {
    const ShapeScope scope;
    Ring r;
    MakeRing(&r, x1, y1, x2, y2, steps);
    GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
    for (int32_t i = 0; i <= r.n; ++i) {
        const float u = Step(i, h, r.n);
        // The apex is repeated for each angle so that it can carry that angle's u. Every other
        // triangle of the strip is therefore empty.
        ShapeVertex(r.cx, r.cy, z2, 0, 0, 1, u, v);
        ShapeVertex(RingX(r, i), RingY(r, i), z1, r.c[i], r.s[i], 0, u, 0);
    }
    GR_3D_PrimitiveEnd();
    if (closed) BottomFan(r, z1, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v,
                         int32_t steps) {
    const ShapeScope scope;
    Ring r;
    MakeRing(&r, x1, y1, x2, y2, steps);
    const float rz = (z2 - z1) / 2, cz = (z1 + z2) / 2;
    // Half as many bands as ring steps, rounded up: 24 steps give 12 bands, 5 give 3.
    const int32_t m = (r.n + 1) / 2;
    for (int32_t i = 0; i < m; ++i) {
        // Angle from the z2 pole, where the cosine is 1, down to z1 at pi. Texture v thus starts
        // at 0 on the z2 side, opposite to the cylinder.
        const float p0 = static_cast<float>(static_cast<double>(i) * static_cast<double>(kPi) / m);
        const float p1 = static_cast<float>(static_cast<double>(i + 1) * static_cast<double>(kPi) / m);
        const float s0 = RoundedSin(p0), c0 = RoundedCos(p0), s1 = RoundedSin(p1), c1 = RoundedCos(p1);
        // A band's lower edge is computed just as the next band's upper edge, so the two meet
        // without a gap.
        const float v0 = Step(i, v, m), v1 = Step(i + 1, v, m);
        GR_3D_PrimitiveBegin(PR_TRIANGLESTRIP, texture);
        for (int32_t j = 0; j <= r.n; ++j) {
            const float u = Step(j, h, r.n);
            // The point on the unit sphere is used twice: scaled by the radii as the position, and
            // unscaled as the normal.
            const float a0 = r.c[j] * s0, b0 = r.s[j] * s0;
            const float a1 = r.c[j] * s1, b1 = r.s[j] * s1;
            ShapeVertex(a0 * r.rx + r.cx, b0 * r.ry + r.cy, c0 * rz + cz, a0, b0, c0, u, v0);
            ShapeVertex(a1 * r.rx + r.cx, b1 * r.ry + r.cy, c1 * rz + cz, a1, b1, c1, u, v1);
        }
        GR_3D_PrimitiveEnd();
    }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float l = std::sqrt(dy * dy + dx * dx);
    // Leaves before the scope is made, so a wall of no length neither flushes the batch nor
    // divides by zero. The heights play no part in this test.
    if (l == 0) return;
    const ShapeScope scope;
    // Horizontal and at right angles to the wall: from (0, 0) to (10, 0) it is (0, -1).
    const float nx = dy / l, ny = -dx / l;
    GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
    ShapeVertex(x1, y1, z1, nx, ny, 0, 0, 0);
    ShapeVertex(x2, y2, z1, nx, ny, 0, h, 0);
    ShapeVertex(x2, y2, z2, nx, ny, 0, h, v);
    ShapeVertex(x1, y1, z2, nx, ny, 0, 0, v);
    GR_3D_PrimitiveEnd();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h, float v) {
    const float dx = x2 - x1, dz = z2 - z1;
    const float l = std::sqrt(dz * dz + dx * dx);
    // Only x and z count here; a floor with equal x but different z is still drawn, standing
    // upright.
    if (l == 0) return;
    const ShapeScope scope;
    // The slope runs along x, from z1 at x1 to z2 at x2. A dx of 3 and dz of 4 give l 5 and the
    // normal (-0.8, 0, 0.6); a level floor with x2 above x1 gives (0, 0, 1).
    const float nx = -dz / l, nz = dx / l;
    GR_3D_PrimitiveBegin(PR_TRIANGLEFAN, texture);
    ShapeVertex(x1, y1, z1, nx, 0, nz, 0, 0);
    ShapeVertex(x1, y2, z1, nx, 0, nz, 0, v);
    ShapeVertex(x2, y2, z2, nx, 0, nz, h, v);
    ShapeVertex(x2, y1, z2, nx, 0, nz, h, 0);
    GR_3D_PrimitiveEnd();
}
