// The primitive drawing layer: the flat 2D shapes of the drawing built-ins
// (points, lines, wide lines, triangles, rectangles, round rectangles,
// ellipses and circles, arrows, 3D buttons, health bars) and the primitive
// builder behind draw_primitive_begin / draw_vertex / draw_primitive_end.
//
// Every shape writes its vertices straight into the block GR_AllocVerts
// returns (none keeps vertices of its own, none allocates) and skips its
// drawing when the batcher gives null. Coordinates are room (view) space
// floats, y downward; every vertex's z is the current drawing depth
// (GR_3D_SetDepth). The draw colour, alpha and circle tables are one global
// state of the main thread.
#pragma once

#include <cstdint>

struct DeviceTexture;

// ---- draw state
void GR_Draw_SetColour(int32_t colour);  // script colour 0x00BBGGRR
void GR_Draw_SetAlpha(float alpha);
// The packed colour as 0xAABBGGRR (draw_get_colour masks it to 24 bits).
uint32_t GR_Draw_GetColour();
float GR_Draw_GetAlpha();
// The current packed vertex colour 0xAARRGGBB.
uint32_t GR_Draw_GetVertexColour();
// Black, alpha 255 (end of game, text shutdown).
void GR_Draw_ResetColourAndAlpha();
// Clamped to 4..64, then down to a multiple of 4.
void GR_Draw_SetCirclePrecision(int32_t n);
int32_t GR_Draw_GetCirclePrecision();
void GR_Draw_InitCirclePrecision();
// The pixel offsets added where a shape says so (1.0 with the half-pixel
// offset on, which the projection always sets here).
void GR_Draw_SetPixelOffset(float ox, float oy);
// colour 0xAABBGGRR with alpha from alpha (clamped, truncated to a byte).
void GR_Draw_ClearAlpha(int32_t colour, float alpha);

// ---- shapes (colour arguments are script colours, given the current alpha)
void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, int32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, int32_t c1, int32_t c2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, int32_t c1, int32_t c2,
                            int32_t c3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                             bool outline);
// centre and edge are packed vertex colours.
void GR_Draw_EllipseShape(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, int32_t c1, int32_t c2, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, int32_t c1, int32_t c2, bool outline);
void GR_Draw_RoundRectShape(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                            bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, int32_t c1, int32_t c2,
                             bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, double amount, int32_t back, int32_t min, int32_t mid,
                       int32_t max, int32_t direction, bool showBack, bool showBorder);

// ---- primitive builder
// Texture values of the builder are resolved by the texture table. Until it
// installs its resolver, no texture id is live and no page-entry handle is
// known, so only -1 is accepted.
struct GR_PageEntryInfo {
    int32_t texturePage = -1;  // texture id of the entry's page
    float x = 0, y = 0;        // the entry's place on its page, pixels
    float cropWidth = 0, cropHeight = 0;
    float pageWidth = 1, pageHeight = 1;  // the page's device texture size
};
struct GR_PrimitiveTextures {
    bool (*exists)(int64_t textureId) = nullptr;  // GR_Texture_Exists
    DeviceTexture* (*device)(int64_t textureId) = nullptr;
    // A page-entry handle found in the registry of known entries.
    bool (*pageEntry)(int64_t handle, GR_PageEntryInfo* out) = nullptr;
};
void GR_Draw_SetPrimitiveTextures(const GR_PrimitiveTextures& textures);

// texture: a live texture id, -1, or a known page-entry handle; any other
// value reports "Illegal texture supplied." and the primitive draws
// untextured (the value is never dereferenced).
void GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, int32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, int32_t colour, float alpha);
// Submits the stored vertices; list kinds submit whole primitives only. The
// store survives, so a second end submits them again.
void GR_Draw_PrimitiveEnd();
// Vertices stored by the builder (at most 1001).
int32_t GR_Draw_PrimitiveCount();
