// The legacy 3D drawing: the one primitive builder (Prim3DBuilder) behind
// d3d_primitive_begin / d3d_vertex... / d3d_primitive_end and the six shapes
// (block, cylinder, cone, ellipsoid, wall, floor); the light state with its
// ambient colour and the fixed-function light operations; the matrix built
// from translation, rotation and scale, and the view frustum's planes.
//
// Builder vertices are SVertexNormalTex (36 bytes). A finished primitive goes
// to the vertex batcher, or, while a model records, to its recorder. The
// store holds at most 1000 vertices; when full it is drawn and the builder
// carries on with the vertices a strip or fan needs to continue, so a shape
// of any size streams through it without allocating.
//
// Coordinates are world-space floats; angles of the shapes are none, of
// Matrix_BuildTRS radians. Colours are script colours 0x00BBGGRR unless said
// otherwise. Thread: main thread only; all of it is one global state that
// lives for the whole run.
#pragma once

#include <cstdint>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_VertexBatch.h"

// ---- the builder
constexpr int32_t kPrim3DStoreVertices = 1000;

// A model's command recorder (defined by the models): while one is current,
// finished primitives go to it instead of the batcher.
class GraphicsRecorder;
using GR_3D_RecordPrimitive = void (*)(GraphicsRecorder* recorder, int32_t kind, int32_t count,
                                       const SVertexNormalTex* vertices);

struct Prim3DBuilder {
    int32_t kind = 0;
    int32_t count = 0;
    // The most vertices held before the store is drawn; 0 for kinds outside
    // 1-6 (nothing of such a primitive is drawn).
    int32_t limit = 0;
    int32_t texture = -1;    // texture id; -1 none
    bool haveEntry = false;  // texture coordinates map into entry's rectangle
    GR_PageEntryInfo entry;
    GraphicsRecorder* recorder = nullptr;
    GR_3D_RecordPrimitive record = nullptr;
    // Persists after an end, until the next begin.
    SVertexNormalTex store[kPrim3DStoreVertices];
};
// The builder, for tests and the models' replay.
const Prim3DBuilder& GR_3D_Builder();

// Texture values of the builder are resolved by the texture table (the same
// lookups as the 2D builder's). Until start-up installs them no id is live and
// no page entry is known: every texture value draws untextured.
void GR_3D_SetTextures(const GR_PrimitiveTextures& textures);
// Null recorder: primitives go to the batcher (the start).
void GR_3D_SetRecorder(GraphicsRecorder* recorder, GR_3D_RecordPrimitive record);

// texture: a live texture id, -1, or a registered page-entry handle; any
// other value draws untextured.
void GR_3D_PrimitiveBegin(int32_t kind, int64_t texture);
// Draws (or records) the stored vertices; list kinds hand over whole
// primitives only (points 1, lines 2, triangles 3 vertices each), strips and
// fans all of them when they make at least one primitive. The count is kept,
// so a second end draws the same vertices again.
void GR_3D_PrimitiveEnd();
// Draws (or records) what the store holds and keeps what the primitive needs
// to go on: a line strip its last vertex; a triangle strip its last two, A
// and B, as A, B (even count) or A, A, B (odd count, keeping the winding of
// the triangles that follow); a fan vertex 0 and its last; other kinds
// nothing. The vertex operations call it when the store is full.
void GR_3D_FlushAndContinue();
// The eight vertex operations. Missing parts default to normal (0, 0, 0),
// texture coordinate (0, 0) unmapped, and the current draw colour with its
// lowest bit cleared; a colour given takes its lowest (red) bit set and the
// alpha (clamped to 0..1) as a byte.
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColour(float x, float y, float z, int32_t colour, float alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColour(float x, float y, float z, float u, float v, int32_t colour, float alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColour(float x, float y, float z, float nx, float ny, float nz, int32_t colour, float alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                     int32_t colour, float alpha);

// The shapes: each flushes the batch, turns texture repeat on, draws, flushes
// again and puts the repeat setting back; every vertex takes the current
// colour. steps is clamped to 3..128.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                        float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                         float vrepeat, int32_t steps);
// A vertical wall from (x1, y1) to (x2, y2) between heights z1 and z2;
// nothing when the two points are equal.
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                    float vrepeat);
// A floor from (x1, y1, z1) to (x2, y2, z2), sloping in x and z; nothing
// when x and z do not change.
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float hrepeat,
                     float vrepeat);

// ---- lights
constexpr int32_t kLightCount = 8;
// What the fixed-function lights and the shaders' light uniforms are made
// from; all zero at start.
struct LightState {
    float posRange[kLightCount][4];   // x, y, z, range; zero for a directional light
    float enabled[kLightCount];       // 1 or 0
    float colour[kLightCount][4];     // r, g, b in 0..1, a 1
    float direction[kLightCount][4];  // towards the light (negated unit direction), w 1; zero for a point light
    uint8_t lighting;                 // d3d_set_lighting's flag
};
LightState& GR_Light_State();
// The ambient colour (a script colour with a top byte); 0xFFFFFFFF at start.
uint32_t GR_Light_GetAmbient();
void GR_Light_SetAmbientColour(uint32_t colour);

// The device side, lights by index & 7. SetAmbient sets the material
// (diffuse, ambient and specular white, no emission, power 1) and the
// ambient state to the colour with red and blue exchanged.
void GR_Light_SetAmbient(uint32_t colour);
void GR_Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour);
// attenuation 1, 1/range (0 unless range > 0), 0.
void GR_Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
void GR_Light_Enable(int32_t index, bool on);
// The view matrix changed: nothing to do, the device takes lights to eye
// space with each draw's view.
void GR_Light_OnViewChange();

// The built-ins' light definitions: index 0-7 (false for any other, nothing
// changed); the light state and the device light. A zero or non-finite
// direction is stored as (0, 0, 0, 1) and lights nothing.
bool GR_Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour);
bool GR_Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour);
bool GR_Light_DefineEnable(int32_t index, bool on);

// ---- matrices and the frustum
// Translation, rotations about x, y and z (radians) and scale.
void Matrix_BuildTRS(Matrix* out, float x, float y, float z, float ax, float ay, float az, float sx, float sy,
                     float sz);
// Planes left, right, top, bottom, near, far as (a, b, c, d), normalised so
// that a*x + b*y + c*z + d is a signed distance; zero until built.
struct FrustumPlanes {
    float plane[6][4];
};
void Frustum_BuildPlanes(const Matrix& m);
const FrustumPlanes& Frustum_Planes();
// False when the sphere lies wholly outside a plane.
bool Frustum_TestSphere(float x, float y, float z, float r);
