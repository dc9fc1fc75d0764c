/*
 * Turns calls for flat 2D shapes into batcher vertices and collects free-form primitives one
 * vertex at a time. A shape reads colour, alpha, pixel offset and circle tables from g_S, asks
 * GR_AllocVerts for the exact number of vertices its topology needs, and fills that block in
 * place. The builder instead gathers vertices in g_P between begin and end, then copies them to
 * the batcher in one go. The circle tables must be filled before the first ellipse or round
 * rectangle, and the texture callbacks in g_T installed before the builder can accept a texture.
 */
#include "Files/Graphics/Graphics_Primitive.h"

#include <cmath>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_VertexBatch.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kStoreSize = 1001;

// packed caches colour and alpha combined, so shapes in the current colour skip the conversion;
// the setters must keep the three in step. The tables hold 65 entries because 64 segments need one
// more for the closing point. They start at zero although precision starts at 24, so
// GR_Draw_SetCirclePrecision has to run before a curve is drawn, or its edge points all collapse
// onto one spot.
struct DrawState {
    int32_t colour = 0;
    uint32_t alpha = 255;
    uint32_t packed = 0xFF000000u;
    float ox = 1.0f, oy = 1.0f;
    int32_t precision = 24;
    float cosT[65] = {};
    float sinT[65] = {};
};
DrawState g_S;

// State of the primitive being built. It outlives the end call and is reset only by the next
// begin. entry means something only while haveEntry is true.
struct Builder {
    int32_t kind = 0;
    int64_t texture = -1;
    bool haveEntry = false;
    GR_PageEntryInfo entry;
    int32_t count = 0;
    SVertexTex store[kStoreSize];
};
Builder g_P;
// Callbacks are null until installed, so each use tests the pointer first.
GR_PrimitiveTextures g_T;

float Depth() { return GR_3D_GetDepth(); }
// The vertex colour of a script colour at the current alpha.
uint32_t Col(int32_t colour) { return VertexColour(static_cast<uint32_t>(colour), g_S.alpha); }

// 16 is the byte size of x, y, z and a packed colour, and 24 below adds u and v. These strides
// must match the structs, since callers index the returned block by struct.
SVertex* Verts(int32_t kind, int32_t n) { return static_cast<SVertex*>(GR_AllocVerts(kind, nullptr, 16, n)); }
SVertexTex* VertsTex(int32_t kind, int32_t n) {
    return static_cast<SVertexTex*>(GR_AllocVerts(kind, nullptr, 24, n));
}
void Put(SVertex* v, float x, float y, float z, uint32_t c) { *v = SVertex{x, y, z, c}; }
// Untextured SVertexTex shapes: u and v are never read; they are written 0
// so that the batch holds no stale bytes.
void Put(SVertexTex* v, float x, float y, float z, uint32_t c) { *v = SVertexTex{x, y, z, c, 0, 0}; }

// True when v has no fractional part: 11.0 passes, 11.5 does not.
bool Whole(float v) { return v == static_cast<float>(static_cast<int32_t>(v)); }

void Swap(float& a, float& b) {
    const float t = a;
    a = b;
    b = t;
}

// Builds a quad around the line by stepping half the width to each side along the normal. From
// (0,0) to (10,0) at width 4, px is 2 and py is 0, so the corners lie 2 above and 2 below the
// line, before the pixel offset.
void WideLine(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
    const float X1 = x1 + g_S.ox, Y1 = y1 + g_S.oy, X2 = x2 + g_S.ox, Y2 = y2 + g_S.oy;
    const float dx = X2 - X1, dy = Y2 - Y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A zero-length line has no direction, and the divisions below would be by zero.
    if (len == 0) return;
    const float h = width * 0.5f;
    const float px = h * dx / len, py = h * dy / len;
    SVertex* v = Verts(PR_TRIANGLEFAN, 4);
    if (!v) return;
    const float z = Depth();
    Put(&v[0], X1 - py, Y1 + px, z, c1);
    Put(&v[1], X2 - py, Y2 + px, z, c2);
    Put(&v[2], X2 + py, Y2 - px, z, c2);
    Put(&v[3], X1 + py, Y1 - px, z, c1);
}

// Takes packed colours and uses the corners as given, without the pixel offset.
void Tri(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
         bool outline) {
    const float z = Depth();
    if (outline) {
        SVertexTex* v = VertsTex(PR_LINESTRIP, 4);
        if (!v) return;
        Put(&v[0], x1, y1, z, c1);
        Put(&v[1], x2, y2, z, c2);
        Put(&v[2], x3, y3, z, c3);
        // A line strip does not close itself, so the first corner is repeated.
        Put(&v[3], x1, y1, z, c1);
    } else {
        SVertexTex* v = VertsTex(PR_TRIANGLELIST, 3);
        if (!v) return;
        Put(&v[0], x1, y1, z, c1);
        Put(&v[1], x2, y2, z, c2);
        Put(&v[2], x3, y3, z, c3);
    }
}

// The filled rectangle of the current colour: left and top at x1, y1, right
// and bottom given.
void FilledRect(float x1, float y1, float R, float B, uint32_t c) {
    // Two triangles that share the diagonal from top left to bottom right.
    SVertexTex* v = VertsTex(PR_TRIANGLELIST, 6);
    if (!v) return;
    const float z = Depth();
    Put(&v[0], x1, y1, z, c);
    Put(&v[1], R, y1, z, c);
    Put(&v[2], R, B, z, c);
    Put(&v[3], R, B, z, c);
    Put(&v[4], x1, B, z, c);
    Put(&v[5], x1, y1, z, c);
}

void StoreVertex(float x, float y, uint32_t colour, float u, float v) {
    if (g_P.count >= kStoreSize) return;  // later vertices are dropped
    // The depth is taken now, not at the end call, so a depth change between two vertices gives
    // them different z.
    g_P.store[g_P.count++] = SVertexTex{x, y, Depth(), colour, u, v};
}
// Maps 0..1 across an entry to 0..1 across its whole page. With cropWidth 64, x 128 and pageWidth
// 256, a u of 0.5 becomes (32 + 128) / 256 = 0.625. Without an entry the coordinates stay as they
// are.
void MapUV(float* u, float* v) {
    if (!g_P.haveEntry) return;
    const GR_PageEntryInfo& e = g_P.entry;
    *u = (e.cropWidth * *u + e.x) / e.pageWidth;
    *v = (e.cropHeight * *v + e.y) / e.pageHeight;
}
bool TextureExists(int64_t id) { return g_T.exists && g_T.exists(id); }

}  // namespace

// ---------------------------------------------------------------- state

void GR_Draw_SetColour(int32_t colour) {
    g_S.colour = colour;
    g_S.packed = VertexColour(static_cast<uint32_t>(colour), g_S.alpha);
}
void GR_Draw_SetAlpha(float alpha) {
    g_S.alpha = Colour_AlphaToByte(alpha);
    g_S.packed = Colour_SetAlpha(g_S.packed, g_S.alpha);
}
uint32_t GR_Draw_GetColour() {
    const uint32_t p = g_S.packed;
    // Swaps the red and blue bytes and keeps alpha and green: 0x80112233 gives 0x80332211.
    return (p & 0xFF000000u) | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}
float GR_Draw_GetAlpha() { return static_cast<float>(g_S.alpha) / 255.0f; }
uint32_t GR_Draw_GetVertexColour() { return g_S.packed; }
void GR_Draw_ResetColourAndAlpha() {
    g_S.colour = 0;
    g_S.alpha = 255;
    g_S.packed = 0xFF000000u;
}

void GR_Draw_SetCirclePrecision(int32_t n) {
    if (n < 4) n = 4;
    if (n > 64) n = 64;
    // Round rectangles split the circle into quarters, so n must divide by 4: 30 becomes 28.
    n -= n % 4;
    g_S.precision = n;
    // Runs through n itself, so the entry after the last segment exists and curves can close
    // without wrapping the index.
    for (int32_t i = 0; i <= n; ++i) {
        const float a = static_cast<float>(2 * i) * kPi / static_cast<float>(n);
        g_S.cosT[i] = static_cast<float>(std::cos(static_cast<double>(a)));
        g_S.sinT[i] = static_cast<float>(std::sin(static_cast<double>(a)));
    }
}
int32_t GR_Draw_GetCirclePrecision() { return g_S.precision; }
void GR_Draw_InitCirclePrecision() { GR_Draw_SetCirclePrecision(24); }
void GR_Draw_SetPixelOffset(float ox, float oy) {
    g_S.ox = ox;
    g_S.oy = oy;
}

void GR_Draw_ClearAlpha(int32_t colour, float alpha) {
    // The alpha byte is ORed in, so colour must arrive with its top byte clear or the two would
    // mix.
    GR_Draw_Clear(static_cast<uint32_t>(colour) | (Colour_AlphaToByte(alpha) << 24));
}

// ---------------------------------------------------------------- shapes

void GR_Draw_Point(float x, float y) {
    SVertex* v = Verts(PR_POINTLIST, 1);
    if (v) Put(v, x + g_S.ox, y + g_S.oy, Depth(), g_S.packed);
}
void GR_Draw_PointColour(float x, float y, int32_t colour) {
    SVertex* v = Verts(PR_POINTLIST, 1);
    if (v) Put(v, x + g_S.ox, y + g_S.oy, Depth(), Col(colour));
}
void GR_Draw_Line(float x1, float y1, float x2, float y2) {
    SVertex* v = Verts(PR_LINELIST, 2);
    if (!v) return;
    const float z = Depth();
    Put(&v[0], x1 + g_S.ox, y1 + g_S.oy, z, g_S.packed);
    Put(&v[1], x2 + g_S.ox, y2 + g_S.oy, z, g_S.packed);
}
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2) {
    SVertex* v = Verts(PR_LINELIST, 2);
    if (!v) return;
    const float z = Depth();
    Put(&v[0], x1 + g_S.ox, y1 + g_S.oy, z, Col(c1));
    Put(&v[1], x2 + g_S.ox, y2 + g_S.oy, z, Col(c2));
}
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width) {
    WideLine(x1, y1, x2, y2, width, g_S.packed, g_S.packed);
}
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, int32_t c1, int32_t c2) {
    WideLine(x1, y1, x2, y2, width, Col(c1), Col(c2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
    Tri(x1, y1, x2, y2, x3, y3, g_S.packed, g_S.packed, g_S.packed, outline);
}
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, int32_t c1, int32_t c2,
                            int32_t c3, bool outline) {
    Tri(x1, y1, x2, y2, x3, y3, Col(c1), Col(c2), Col(c3), outline);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
    // Sorted before the offset is added, so that it always lands on the right and bottom edges.
    if (x1 > x2) Swap(x1, x2);
    if (y1 > y2) Swap(y1, y2);
    const uint32_t c = g_S.packed;
    if (!outline) {
        // The fill offsets only its right and bottom: with an offset of 1, x from 0 to 9 spans 0
        // to 10. The outline below shifts all its corners instead.
        FilledRect(x1, y1, x2 + g_S.ox, y2 + g_S.oy, c);
        return;
    }
    const float L = x1 + g_S.ox, R = x2 + g_S.ox, T = y1 + g_S.oy, B = y2 + g_S.oy, z = Depth();
    if (SVertexTex* v = VertsTex(PR_LINESTRIP, 5)) {
        Put(&v[0], L, T, z, c);
        Put(&v[1], R, T, z, c);
        Put(&v[2], R, B, z, c);
        Put(&v[3], L, B, z, c);
        Put(&v[4], L, T, z, c);
    }
    // The strip leaves its corner pixels unlit; the points light them.
    if (SVertexTex* v = VertsTex(PR_POINTLIST, 4)) {
        Put(&v[0], L, T, z, c);
        Put(&v[1], R, T, z, c);
        Put(&v[2], R, B, z, c);
        Put(&v[3], L, B, z, c);
    }
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                             bool outline) {
    // Here the offset goes onto x2 and y2 before sorting, so it follows the argument and not the
    // larger edge: x1 = 10, x2 = 4 with offset 1 gives left 5 and right 10.
    float R = x2 + g_S.ox, B = y2 + g_S.oy, left = x1, top = y1;
    if (left > R) Swap(left, R);
    if (top > B) Swap(top, B);
    // A right or bottom edge on a whole coordinate is pushed just past it, 11 to 11.01; fractional
    // edges are left alone.
    if (Whole(R)) R += 0.01f;
    if (Whole(B)) B += 0.01f;
    const uint32_t k1 = Col(c1), k2 = Col(c2), k3 = Col(c3), k4 = Col(c4);
    // Five vertices serve both topologies. The repeated first corner closes the strip, and in the
    // fan it only adds a triangle of zero area.
    SVertexTex* v = VertsTex(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, 5);
    if (!v) return;
    const float z = Depth();
    Put(&v[0], left, top, z, k1);
    Put(&v[1], R, top, z, k2);
    Put(&v[2], R, B, z, k3);
    Put(&v[3], left, B, z, k4);
    Put(&v[4], left, top, z, k1);
}

void GR_Draw_EllipseShape(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
    const float X1 = x1 + g_S.ox, Y1 = y1 + g_S.oy, X2 = x2 + g_S.ox, Y2 = y2 + g_S.oy;
    const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    // Absolute radii make the order of the box corners irrelevant.
    const float rx = std::fabs((X1 - X2) * 0.5f), ry = std::fabs((Y1 - Y2) * 0.5f);
    const int32_t n = g_S.precision;
    const float z = Depth();
    if (outline) {
        SVertex* v = Verts(PR_LINESTRIP, n + 1);
        if (!v) return;
        for (int32_t i = 0; i <= n; ++i) Put(&v[i], g_S.cosT[i] * rx + cx, g_S.sinT[i] * ry + cy, z, edge);
        return;
    }
    // One separate triangle per segment, each with its own copy of the centre, so 24 segments take
    // 72 vertices. The outline needs only 25 and ignores the centre colour.
    SVertex* v = Verts(PR_TRIANGLELIST, 3 * n);
    if (!v) return;
    for (int32_t i = 0; i < n; ++i, v += 3) {
        Put(&v[0], cx, cy, z, centre);
        Put(&v[1], g_S.cosT[i] * rx + cx, g_S.sinT[i] * ry + cy, z, edge);
        Put(&v[2], g_S.cosT[i + 1] * rx + cx, g_S.sinT[i + 1] * ry + cy, z, edge);
    }
}
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
    GR_Draw_EllipseShape(x1, y1, x2, y2, g_S.packed, g_S.packed, outline);
}
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, bool outline) {
    GR_Draw_EllipseShape(x1, y1, x2, y2, Col(c1), Col(c2), outline);
}
void GR_Draw_Circle(float x, float y, float r, bool outline) {
    GR_Draw_EllipseShape(x - r, y - r, x + r, y + r, g_S.packed, g_S.packed, outline);
}
void GR_Draw_CircleColour(float x, float y, float r, int32_t c1, int32_t c2, bool outline) {
    GR_Draw_EllipseShape(x - r, y - r, x + r, y + r, Col(c1), Col(c2), outline);
}

void GR_Draw_RoundRectShape(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                            bool outline) {
    const float X1 = x1 + g_S.ox, Y1 = y1 + g_S.oy, X2 = x2 + g_S.ox, Y2 = y2 + g_S.oy;
    const float W = std::fabs(X2 - X1), H = std::fabs(Y2 - Y1);
    // rx and ry are full corner widths, halved below. Capped at the box size, they make the corner
    // arcs meet in the middle at most.
    if (rx > W) rx = W;
    if (ry > H) ry = H;
    const float cx = (X1 + X2) * 0.5f, cy = (Y1 + Y2) * 0.5f;
    // Distance from the box centre to the corner arcs' centres. With W 100 and rx 20 it is 40, and
    // the arc's radius of 10 reaches the edge at 50.
    const float hx = W * 0.5f - rx * 0.5f, hy = H * 0.5f - ry * 0.5f;
    const int32_t n = g_S.precision, q = n / 4;
    // One centre, four arcs of q + 1 points and one closing point: for n = 24 that is 1 + 28 + 1 =
    // 30, or n + 6. Changing what is emitted below means changing this count.
    SVertexTex* v = VertsTex(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, n + 6);
    if (!v) return;
    const float z = Depth();
    int32_t k = 0;
    Put(&v[k++], cx, cy, z, centre);
    auto quarter = [&](int32_t from, int32_t to, float ax, float ay) {
        for (int32_t i = from; i <= to; ++i)
            Put(&v[k++], ax + g_S.cosT[i] * rx * 0.5f, ay + g_S.sinT[i] * ry * 0.5f, z, edge);
    };
    // With y downward the table's first quarter is the bottom right corner; the others follow as
    // bottom left, top left and top right. Neighbouring arcs share an angle but not a centre,
    // which produces the straight sides.
    quarter(0, q, cx + hx, cy + hy);
    quarter(q, n / 2, cx - hx, cy + hy);
    quarter(n / 2, 3 * q, cx - hx, cy - hy);
    quarter(3 * q, n, cx + hx, cy - hy);
    v[k++] = v[1];
    // An outline must not start at the centre, so that slot becomes a copy of the first edge
    // point. The count stays the same and the first segment has no length.
    if (outline) v[0] = v[1];
}
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline) {
    // Sorting comes first so that the nudge past whole coordinates applies to the right and bottom
    // edges.
    if (x1 > x2) Swap(x1, x2);
    if (y1 > y2) Swap(y1, y2);
    if (Whole(x2)) x2 += 0.01f;
    if (Whole(y2)) y2 += 0.01f;
    GR_Draw_RoundRectShape(x1, y1, x2, y2, rx, ry, g_S.packed, g_S.packed, outline);
}
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, int32_t c1, int32_t c2,
                             bool outline) {
    if (x1 > x2) Swap(x1, x2);
    if (y1 > y2) Swap(y1, y2);
    if (Whole(x2)) x2 += 0.01f;
    if (Whole(y2)) y2 += 0.01f;
    GR_Draw_RoundRectShape(x1, y1, x2, y2, rx, ry, Col(c1), Col(c2), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return;
    // The head is never longer than the line itself.
    const float s = size < len ? size : len;
    const float ax = s * dx / len, ay = s * dy / len;
    const uint32_t c = g_S.packed;
    const float z = Depth();
    if (SVertex* v = Verts(PR_LINELIST, 2)) {
        Put(&v[0], x1 + g_S.ox, y1 + g_S.oy, z, c);
        Put(&v[1], x2 + g_S.ox, y2 + g_S.oy, z, c);
    }
    // The head's base lies s back from the tip and reaches s / 3 to each side. From (0,0) to
    // (10,0) at size 6 the corners are (4,2), (10,0) and (4,-2).
    if (SVertexTex* v = VertsTex(PR_TRIANGLELIST, 3)) {
        Put(&v[0], (x2 - ax) - ay / 3, (y2 - ay) + ax / 3, z, c);
        Put(&v[1], x2, y2, z, c);
        Put(&v[2], (x2 - ax) + ay / 3, (y2 - ay) - ax / 3, z, c);
    }
}

// Draws the bevel as two full-size triangles, the top left half in one shade and the bottom right
// half in the other, then covers the middle with the current colour so that only the rim shows.
// Swapping the shades makes the button look pressed.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
    const uint32_t light = VertexColour(0xFFFFFF, g_S.alpha), dark = VertexColour(0x808080, g_S.alpha);
    const uint32_t first = up ? light : dark, second = up ? dark : light;
    const float z = Depth();
    if (SVertexTex* v = VertsTex(PR_TRIANGLELIST, 3)) {
        Put(&v[0], x1, y1, z, first);
        Put(&v[1], x2, y1, z, first);
        Put(&v[2], x1, y2, z, first);
    }
    if (SVertexTex* v = VertsTex(PR_TRIANGLELIST, 3)) {
        Put(&v[0], x1, y2, z, second);
        Put(&v[1], x2, y1, z, second);
        Put(&v[2], x2, y2, z, second);
    }
    float l = x1 + 2, t = y1 + 2, r = x2 - 2, b = y2 - 2;
    // A box less than 4 across turns inside out after the inset: x from 0 to 3 gives 2 and 1,
    // which are put back in order.
    if (l > r) Swap(l, r);
    if (t > b) Swap(t, b);
    FilledRect(l, t, r + g_S.ox, b + g_S.oy, g_S.packed);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, double amount, int32_t back, int32_t min, int32_t mid,
                       int32_t max, int32_t direction, bool showBack, bool showBorder) {
    if (showBack) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    if (amount < 0) amount = 0;
    if (amount > 100) amount = 100;
    // Returns after the background is drawn, so an empty bar still shows its back.
    if (amount == 0) return;
    const float f = static_cast<float>(amount / 100);
    float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    // Picks the edge that moves, the opposite one being the anchor: 1 grows from the right, 2 from
    // the top, 3 from the bottom, anything else from the left. For x from 0 to 100 at amount 25,
    // direction 1 fills 75 to 100.
    switch (direction) {
        case 1: bx1 = x2 - (x2 - x1) * f; break;
        case 2: by2 = y1 + (y2 - y1) * f; break;
        case 3: by1 = y2 - (y2 - y1) * f; break;
        default: bx2 = x1 + (x2 - x1) * f; break;
    }
    // Two ramps that meet at mid: 75 mixes mid and max with factor 0.5, 25 mixes min and mid with
    // factor 0.5, and exactly 50 takes the lower ramp with factor 1.
    const uint32_t c = amount > 50
                           ? Colour_Mix(static_cast<uint32_t>(mid), static_cast<uint32_t>(max),
                                        static_cast<float>((amount - 50) / 50))
                           : Colour_Mix(static_cast<uint32_t>(min), static_cast<uint32_t>(mid),
                                        static_cast<float>(amount / 50));
    const int32_t col = static_cast<int32_t>(c);
    GR_Draw_RectangleColour(bx1, by1, bx2, by2, col, col, col, col, false);
    if (showBorder) GR_Draw_RectangleColour(bx1, by1, bx2, by2, 0, 0, 0, 0, true);
}

// ---------------------------------------------------------------- builder

void GR_Draw_SetPrimitiveTextures(const GR_PrimitiveTextures& textures) { g_T = textures; }

// Discards vertices still stored from an earlier primitive. kind is not checked here; the end call
// ignores one it does not know.
void GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture) {
    g_P.count = 0;
    g_P.kind = kind;
    g_P.texture = texture;
    // Cleared before the early return, or a plain texture would have its coordinates mapped
    // through the previous primitive's entry.
    g_P.haveEntry = false;
    if (TextureExists(texture) || texture == -1) return;
    GR_PageEntryInfo info;
    // MapUV divides by the page size, so an entry with an empty page is refused like an unknown
    // one.
    if (g_T.pageEntry && g_T.pageEntry(texture, &info) && info.pageWidth > 0 && info.pageHeight > 0) {
        g_P.haveEntry = true;
        g_P.entry = info;
        g_P.texture = info.texturePage;
        return;
    }
    // Neither a live id nor a known entry: reported, and drawn untextured.
    g_P.texture = -1;
    Error_ReportFatal("Illegal texture supplied.");
}
void GR_Draw_Vertex(float x, float y) { StoreVertex(x, y, g_S.packed, 0, 0); }
// The alpha given here replaces the current draw alpha for this vertex.
void GR_Draw_VertexColour(float x, float y, int32_t colour, float alpha) {
    StoreVertex(x, y, VertexColour(static_cast<uint32_t>(colour), Colour_AlphaToByte(alpha)), 0, 0);
}
void GR_Draw_VertexTexture(float x, float y, float u, float v) {
    // Mapped before storing, so the store already holds page coordinates and the end call can copy
    // it unchanged.
    MapUV(&u, &v);
    StoreVertex(x, y, g_S.packed, u, v);
}
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, int32_t colour, float alpha) {
    MapUV(&u, &v);
    StoreVertex(x, y, VertexColour(static_cast<uint32_t>(colour), Colour_AlphaToByte(alpha)), u, v);
}

// Works out how many whole primitives the vertices make and how many vertices to hand over. Seven
// vertices of a triangle list give 2 triangles and submit 6; two vertices of a strip or fan give
// none, and nothing is drawn.
void GR_Draw_PrimitiveEnd() {
    const int32_t n = g_P.count;
    int32_t prims, submit;
    switch (g_P.kind) {
        case PR_POINTLIST: prims = n, submit = n; break;
        case PR_LINELIST: prims = n / 2, submit = prims * 2; break;
        case PR_LINESTRIP: prims = n - 1, submit = n; break;
        case PR_TRIANGLELIST: prims = n / 3, submit = prims * 3; break;
        case PR_TRIANGLESTRIP:
        case PR_TRIANGLEFAN: prims = n - 2, submit = n; break;
        default: return;
    }
    if (prims < 1) return;
    // The texture is looked up again, since it may have gone since begin; if so, the primitive is
    // drawn with a null texture.
    DeviceTexture* dev = TextureExists(g_P.texture) && g_T.device ? g_T.device(g_P.texture) : nullptr;
    void* p = GR_AllocVerts(g_P.kind, dev, 24, submit);
    if (p) std::memcpy(p, g_P.store, sizeof(SVertexTex) * static_cast<size_t>(submit));
}
int32_t GR_Draw_PrimitiveCount() { return g_P.count; }
