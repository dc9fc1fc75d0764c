/*
 * Keeps the transforms and camera state behind every draw in the single instance g_T, and hands
 * the view, projection and world matrices to the graphics layer. Camera calls build a view and a
 * projection from a rectangle or an eye point; the GR_Transform calls replace or extend the world
 * matrix, and the stack saves and restores it. All of these end in GR_D3D_SetMatrix, which stores
 * the matrix, rebuilds the two derived products and passes it on, but does nothing without a
 * device. Changes also raise a flag that lets GR_UpdateViewBounds recompute its culling box only
 * when needed. The viewport must be set before the projection, because the half-pixel shift is
 * worked out from it.
 */
#include "Files/Graphics/Graphics_Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/Graphics.h"

namespace {

// Valid indices of the world stack run from 0 to 50, with top == -1 meaning empty.
constexpr int32_t kStackSize = 51;

// The slots start as all zeros, not identity, so nothing transforms usefully until the world, view
// and projection have been set. viewArea holds x, y, w, h and the angle in degrees; viewport holds
// x, y, w, h. visible is the camera's rectangle in room space, while bounds is that rectangle
// taken back through the inverse world matrix. bounds is out of date whenever changed is true.
struct TransformState {
    Matrix slots[5] = {};
    bool mode3D = false;
    bool perspective = true;
    float depth = 0;
    bool orthographic = true;
    float zNear = 1.0f, zFar = 32000.0f;
    bool setByOrtho = false;
    Matrix stack[kStackSize] = {};
    int32_t top = -1;
    float viewArea[5] = {};
    GR_Rect visible = {};
    GR_Rect bounds = {};
    bool changed = true;
    int32_t screenW = 0, screenH = 0;
    int32_t viewport[4] = {};
    bool halfPixel = true;
};
TransformState g_T;

// Element (row r, column c), 1-based as the _rc names.
inline float& E(Matrix& m, int r, int c) { return m.m[(r - 1) * 4 + (c - 1)]; }

// A zero vector is left as it is, which avoids a division by zero; callers then work on with zeros
// instead of NaNs.
void Normalise(float v[3]) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}
// out must not be the same array as a or b, because its elements are written while the inputs are
// still being read.
void Cross(float out[3], const float a[3], const float b[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// With a device, GR_D3D_SetMatrix also refreshes the world-view and world-view-projection slots.
// Without one, only the world slot changes and those two keep their old contents.
void SetWorld(const Matrix& m) {
    GR_D3D_SetMatrix(MATRIX_WORLD, m);
    // Without a device the world is still kept, so transforms work in tests
    // and before start-up; SetMatrix stores nothing then.
    g_T.slots[MATRIX_WORLD] = m;
    GR_MarkMatrixChanged();
}
// The new matrix goes on the right, and points are row vectors, so it acts after the transforms
// already there. A scaling by 2 followed by an added translation of 10 takes x = 3 to 3 * 2 + 10 =
// 16.
void AddWorld(const Matrix& m) {
    Matrix w;
    Matrix_Multiply(&w, g_T.slots[MATRIX_WORLD], m);
    SetWorld(w);
}

void Translation(Matrix* m, float x, float y, float z) {
    Matrix_Identity(m);
    m->m[12] = x;
    m->m[13] = y;
    m->m[14] = z;
}
void Scaling(Matrix* m, float x, float y, float z) {
    Matrix_Identity(m);
    m->m[0] = x;
    m->m[5] = y;
    m->m[10] = z;
}
// Matrix_RotationAxis turns the opposite way to Matrix_RotationX, Y and Z, so the angle is negated
// to make them agree: axis (0, 0, 1) then gives the same turn as Matrix_RotationZ with the same
// angle.
void Axis(Matrix* m, float x, float y, float z, float angle) {
    const float axis[3] = {x, y, z};
    Matrix_RotationAxis(m, axis, -angle);
}

// Each half is flagged separately because GR_D3D_SetMatrix does not raise the changed flag itself.
// Without a device neither matrix is stored, but the flag is still raised.
void SetViewAndProjection(const Matrix& view, const Matrix& projection) {
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_MarkMatrixChanged();
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    GR_MarkMatrixChanged();
}

// The look-at camera of the ortho and perspective views: centred on the
// rectangle, eye at eyeZ, up turned by -angle.
void RectView(Matrix* view, float x, float y, float w, float h, float angle, float eyeZ) {
    // At angle 0 up is (0, 1, 0) and the view's x and y axes match the room's. Any flip of y comes
    // from the sign of the projection height, not from here.
    const float a = -angle * kDegToRad;
    const float eye[3] = {x + w / 2, y + h / 2, eyeZ};
    const float at[3] = {x + w / 2, y + h / 2, 0};
    const float up[3] = {std::sin(a), std::cos(a), 0};
    Matrix_LookAt(view, eye, at, up);
}

// projH is separate from h so that a caller can pass a negative height, which flips y in the
// projection while the view is still centred by the real h. With the eye at -16000 and planes at 1
// and 32000, z from -15999 to 16000 lies between the planes.
void OrthoView(float x, float y, float w, float h, float angle, float projH) {
    Matrix view, proj;
    RectView(&view, x, y, w, h, angle, -16000.0f);
    // The planes are stored before the matrices are set, because setting the projection calls
    // GR_3D_UpdateFogRange, and GR_3D_GetNear and GR_3D_GetFar must already give the new values by
    // then.
    g_T.zNear = 1.0f;
    g_T.zFar = 32000.0f;
    g_T.orthographic = true;
    Matrix_Ortho(&proj, w, projH, 1.0f, 32000.0f);
    SetViewAndProjection(view, proj);
}
// The eye stands w in front of the z = 0 plane and the near plane at distance 1 is 1 wide and h /
// w high, so the rectangle exactly fills the view at z = 0. For 640 x 480 the near plane is 1 x
// 0.75, which at distance 640 grows to 640 x 480. w must not be zero. The height stays positive,
// so y grows upward here.
void PerspectiveView(float x, float y, float w, float h, float angle) {
    Matrix view, proj;
    RectView(&view, x, y, w, h, angle, -w);
    g_T.zNear = 1.0f;
    g_T.zFar = 32000.0f;
    g_T.orthographic = false;
    Matrix_Perspective(&proj, 1.0f, h / w, 1.0f, 32000.0f);
    SetViewAndProjection(view, proj);
}

}  // namespace

// ---------------------------------------------------------------- operations

void Matrix_Identity(Matrix* out) {
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
}

void Matrix_Multiply(Matrix* out, const Matrix& a, const Matrix& b) {
    // The product is built in a local because out may be one of the operands, whose elements are
    // needed until the last sum.
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i * 4 + j] = a.m[i * 4] * b.m[j] + a.m[i * 4 + 1] * b.m[4 + j] + a.m[i * 4 + 2] * b.m[8 + j] +
                             a.m[i * 4 + 3] * b.m[12 + j];
    *out = r;
}

// inv is filled with the transposed cofactors first, so mat is not overwritten while still being
// read. For a scaling by (2, 4, 1), inv[0] is 4 and the determinant 8, giving 0.5 in element 0.
bool Matrix_Inverse(Matrix* mat) {
    const float* m = mat->m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero is refused; a nearly singular matrix still goes through and yields very
    // large elements.
    if (det == 0.0f) return false;
    const float s = 1.0f / det;
    for (int i = 0; i < 16; ++i) mat->m[i] = inv[i] * s;
    return true;
}

// Builds a left-handed view: z points from eye to at, x is up cross z, and y is z cross x, so up
// need not be perpendicular to the line of sight. If eye equals at, the axes stay zero and the
// resulting matrix cannot be inverted.
void Matrix_LookAt(Matrix* out, const float eye[3], const float at[3], const float up[3]) {
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    Normalise(z);
    float x[3];
    Cross(x, up, z);
    Normalise(x);
    float y[3];
    Cross(y, z, x);
    Normalise(y);
    Matrix& m = *out;
    E(m, 1, 1) = x[0], E(m, 1, 2) = y[0], E(m, 1, 3) = z[0], E(m, 1, 4) = 0;
    E(m, 2, 1) = x[1], E(m, 2, 2) = y[1], E(m, 2, 3) = z[1], E(m, 2, 4) = 0;
    E(m, 3, 1) = x[2], E(m, 3, 2) = y[2], E(m, 3, 3) = z[2], E(m, 3, 4) = 0;
    // The last row moves the eye to the origin, measured along the new axes, so eye itself
    // transforms to (0, 0, 0).
    E(m, 4, 1) = -Dot(x, eye), E(m, 4, 2) = -Dot(y, eye), E(m, 4, 3) = -Dot(z, eye), E(m, 4, 4) = 1;
}

// At 90 degrees (0, 1, 0) goes to (0, 0, -1).
void Matrix_RotationX(Matrix* out, float degrees) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    E(*out, 2, 2) = c, E(*out, 2, 3) = -s, E(*out, 3, 2) = s, E(*out, 3, 3) = c;
}
// At 90 degrees (1, 0, 0) goes to (0, 0, 1).
void Matrix_RotationY(Matrix* out, float degrees) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    E(*out, 1, 1) = c, E(*out, 1, 3) = s, E(*out, 3, 1) = -s, E(*out, 3, 3) = c;
}
// At 90 degrees (1, 0) goes to (0, -1), which looks counter-clockwise when y grows downward.
void Matrix_RotationZ(Matrix* out, float degrees) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    Matrix_Identity(out);
    E(*out, 1, 1) = c, E(*out, 1, 2) = -s, E(*out, 2, 1) = s, E(*out, 2, 2) = c;
}

// The sine terms have the opposite signs to those in the three single-axis functions, so the same
// positive angle turns the other way; Axis makes up for this.
void Matrix_RotationAxis(Matrix* out, const float axisIn[3], float degrees) {
    float v[3] = {axisIn[0], axisIn[1], axisIn[2]};
    Normalise(v);
    const float x = v[0], y = v[1], z = v[2];
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a), t = 1 - c;
    Matrix& m = *out;
    std::memset(m.m, 0, sizeof m.m);
    E(m, 1, 1) = c + t * x * x, E(m, 1, 2) = t * x * y + s * z, E(m, 1, 3) = t * x * z - s * y;
    E(m, 2, 1) = t * x * y - s * z, E(m, 2, 2) = c + t * y * y, E(m, 2, 3) = t * y * z + s * x;
    E(m, 3, 1) = t * x * z + s * y, E(m, 3, 2) = t * y * z - s * x, E(m, 3, 3) = c + t * z * z;
    E(m, 4, 4) = 1;
}

// yScale is the cotangent of half the vertical angle, so a 90 degree field gives 1. Element (3, 4)
// copies view z into w; after the divide by w, depth runs from 0 at zn to 1 at zf. zn and zf must
// differ.
void Matrix_PerspectiveFov(Matrix* out, float fov, float aspect, float zn, float zf) {
    std::memset(out->m, 0, sizeof out->m);
    const float yScale = 1.0f / std::tan(fov / 2);
    E(*out, 1, 1) = yScale / aspect;
    E(*out, 2, 2) = yScale;
    E(*out, 3, 3) = zf / (zf - zn);
    E(*out, 3, 4) = 1;
    E(*out, 4, 3) = -zn * zf / (zf - zn);
}
// w and h are the size of the visible area at the near plane, not at the target, so a point at x =
// w / 2 and z = zn lands on the right edge, 1. Depth maps as in Matrix_PerspectiveFov.
void Matrix_Perspective(Matrix* out, float w, float h, float zn, float zf) {
    std::memset(out->m, 0, sizeof out->m);
    E(*out, 1, 1) = 2 * zn / w;
    E(*out, 2, 2) = 2 * zn / h;
    E(*out, 3, 3) = zf / (zf - zn);
    E(*out, 3, 4) = 1;
    E(*out, 4, 3) = -zn * zf / (zf - zn);
}
// w stays 1, so size does not depend on depth, and z maps linearly from 0 at zn to 1 at zf. A
// negative h is valid and turns the picture upside down.
void Matrix_Ortho(Matrix* out, float w, float h, float zn, float zf) {
    std::memset(out->m, 0, sizeof out->m);
    E(*out, 1, 1) = 2 / w;
    E(*out, 2, 2) = 2 / h;
    E(*out, 3, 3) = 1 / (zf - zn);
    E(*out, 4, 3) = zn / (zn - zf);
    E(*out, 4, 4) = 1;
}

// ---------------------------------------------------------------- device matrices

void GR_D3D_GetMatrix(int32_t slot, Matrix* out) {
    // An invalid slot leaves *out untouched, so the caller must not count on it being filled.
    if (slot >= 0 && slot < 5) *out = g_T.slots[slot];
}

// Slots 3 and 4 are refused because they are derived here. The changed flag is left alone, so
// callers follow up with GR_MarkMatrixChanged.
void GR_D3D_SetMatrix(int32_t slot, const Matrix& in) {
    if (!GR_D3D_HasDevice() || slot < 0 || slot > 2) return;
    // Primitives already batched belong to the old matrix, so they must go out before it is
    // replaced.
    GraphicsFlush();
    Matrix m = in;
    // The shift becomes part of the stored slot. A projection read back through GR_D3D_GetMatrix
    // already contains it, and setting that matrix again while the offset is on shifts it a second
    // time.
    if (slot == MATRIX_PROJECTION && g_T.halfPixel) {
        // The primitive layer's two pixel offsets are 1.0 here; it is not
        // built yet, so nothing else changes.
        if (g_T.viewport[2] != 0) m.m[12] -= 1.0f / static_cast<float>(g_T.viewport[2]);
        // Clip space is 2 units across the viewport, so 1 / size is half a pixel where w is 1: at
        // a width of 640 a pixel is 2 / 640 and the shift 1 / 640. The signs differ because clip y
        // points up. The zero checks cover a viewport that has not been set yet.
        if (g_T.viewport[3] != 0) m.m[13] += 1.0f / static_cast<float>(g_T.viewport[3]);
    }
    g_T.slots[slot] = m;
    // Both products are rebuilt whichever slot changed, and in this order, since the second one
    // uses the first.
    Matrix_Multiply(&g_T.slots[MATRIX_WORLD_VIEW], g_T.slots[MATRIX_WORLD], g_T.slots[MATRIX_VIEW]);
    Matrix_Multiply(&g_T.slots[MATRIX_WORLD_VIEW_PROJECTION], g_T.slots[MATRIX_WORLD_VIEW],
                    g_T.slots[MATRIX_PROJECTION]);
    // Indexed by slot, so the order must follow MatrixSlot: view, projection, world.
    static const uint32_t kKinds[3] = {GTS_VIEW, GTS_PROJECTION, GTS_WORLD};
    Graphics_SetTransform(kKinds[slot], m.m);
    // The shader upload belongs to the shaders, which this build lacks.
    if (slot == MATRIX_VIEW) GR_Light_OnViewChange();
    if (slot == MATRIX_PROJECTION) GR_3D_UpdateFogRange();
}

// Rebuilds the matrices that GR_SetViewArea(0, 0, w, h, 0) would store and compares them bit for
// bit. This works only while the arithmetic here matches OrthoView and the shift in
// GR_D3D_SetMatrix exactly, so a change to the eye distance, the planes or the shift there must be
// repeated here. A matrix differing only by rounding counts as not plain.
bool GR_IsPlainView(int32_t w, int32_t h) {
    if (g_T.mode3D || w <= 0 || h <= 0) return false;
    if (g_T.viewport[0] != 0 || g_T.viewport[1] != 0 || g_T.viewport[2] != w || g_T.viewport[3] != h) return false;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    Matrix world, view, proj;
    Matrix_Identity(&world);
    RectView(&view, 0, 0, fw, fh, 0, -16000.0f);
    Matrix_Ortho(&proj, fw, -fh, 1.0f, 32000.0f);
    if (g_T.halfPixel) {
        proj.m[12] -= 1.0f / fw;
        proj.m[13] += 1.0f / fh;
    }
    return std::memcmp(&g_T.slots[MATRIX_WORLD], &world, sizeof world) == 0 &&
           std::memcmp(&g_T.slots[MATRIX_VIEW], &view, sizeof view) == 0 &&
           std::memcmp(&g_T.slots[MATRIX_PROJECTION], &proj, sizeof proj) == 0;
}

// Takes effect at the next projection set; the stored one keeps or lacks its shift until then.
void GR_SetHalfPixelOffset(bool on) { g_T.halfPixel = on; }
bool GR_GetHalfPixelOffset() { return g_T.halfPixel; }

// ---------------------------------------------------------------- 3D mode and projections

bool GR_3D_SetMode(bool on) {
    if (on != g_T.mode3D) {
        GraphicsFlush();
        g_T.mode3D = on;
        g_T.perspective = on;
        GR_3D_SetHidden(on);
    }
    return true;
}
bool GR_3D_GetMode() { return g_T.mode3D; }
// In 3D mode 20000 becomes 16000; outside it any value is stored as 0. A depth set earlier
// survives a mode change until the next call.
void GR_3D_SetDepth(float z) { g_T.depth = g_T.mode3D ? std::clamp(z, -16000.0f, 16000.0f) : 0.0f; }
float GR_3D_GetDepth() { return g_T.depth; }
void GR_3D_SetPerspectiveFlag(bool on) { g_T.perspective = on; }
bool GR_3D_GetPerspectiveFlag() { return g_T.perspective; }
bool GR_3D_IsOrthographic() { return g_T.orthographic; }
void GR_3D_SetOrthographic(bool on) { g_T.orthographic = on; }
float GR_3D_GetNear() { return g_T.zNear; }
float GR_3D_GetFar() { return g_T.zFar; }
bool GR_3D_ProjectionSetByOrtho() { return g_T.setByOrtho; }
void GR_3D_SetModeFlag(bool on) { g_T.mode3D = on; }
void GR_3D_SetProjectionSetByOrtho(bool on) { g_T.setByOrtho = on; }

// Despite its name this sets only the view; the projection, the planes and the orthographic flags
// stay as they were.
void GR_3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz) {
    const float eye[3] = {fx, fy, fz}, at[3] = {tx, ty, tz}, up[3] = {ux, uy, uz};
    Matrix view;
    Matrix_LookAt(&view, eye, at, up);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_MarkMatrixChanged();
}

void GR_3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz,
                            float angle, float aspect, float zNear, float zFar) {
    GR_3D_SetProjection(fx, fy, fz, tx, ty, tz, ux, uy, uz);
    g_T.zNear = zNear;
    g_T.zFar = zFar;
    g_T.orthographic = false;
    Matrix proj;
    Matrix_PerspectiveFov(&proj, angle * kDegToRad, aspect, zNear, zFar);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, proj);
    GR_MarkMatrixChanged();
    g_T.setByOrtho = false;
}

// Passes -h in 3D mode too, unlike GR_SetViewArea, so y grows downward in either mode. The stored
// view area and visible rectangle are not updated.
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
    OrthoView(x, y, w, h, angle, -h);
    g_T.setByOrtho = true;
}

void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
    PerspectiveView(x, y, w, h, angle);
    g_T.setByOrtho = false;
}

// ---------------------------------------------------------------- world transform

void GR_Transform_SetIdentity() {
    Matrix m;
    Matrix_Identity(&m);
    SetWorld(m);
}
void GR_Transform_SetTranslation(float x, float y, float z) {
    Matrix m;
    Translation(&m, x, y, z);
    SetWorld(m);
}
void GR_Transform_SetScaling(float x, float y, float z) {
    Matrix m;
    Scaling(&m, x, y, z);
    SetWorld(m);
}
void GR_Transform_SetRotationX(float angle) {
    Matrix m;
    Matrix_RotationX(&m, angle);
    SetWorld(m);
}
void GR_Transform_SetRotationY(float angle) {
    Matrix m;
    Matrix_RotationY(&m, angle);
    SetWorld(m);
}
void GR_Transform_SetRotationZ(float angle) {
    Matrix m;
    Matrix_RotationZ(&m, angle);
    SetWorld(m);
}
void GR_Transform_SetRotationAxis(float x, float y, float z, float angle) {
    Matrix m;
    Axis(&m, x, y, z, angle);
    SetWorld(m);
}
void GR_Transform_AddTranslation(float x, float y, float z) {
    Matrix m;
    Translation(&m, x, y, z);
    AddWorld(m);
}
void GR_Transform_AddScaling(float x, float y, float z) {
    Matrix m;
    Scaling(&m, x, y, z);
    AddWorld(m);
}
void GR_Transform_AddRotationX(float angle) {
    Matrix m;
    Matrix_RotationX(&m, angle);
    AddWorld(m);
}
void GR_Transform_AddRotationY(float angle) {
    Matrix m;
    Matrix_RotationY(&m, angle);
    AddWorld(m);
}
void GR_Transform_AddRotationZ(float angle) {
    Matrix m;
    Matrix_RotationZ(&m, angle);
    AddWorld(m);
}
void GR_Transform_AddRotationAxis(float x, float y, float z, float angle) {
    Matrix m;
    Axis(&m, x, y, z, angle);
    AddWorld(m);
}
// Treats the point as (x, y, z, 1), so the translation applies. It reads only the world slot and
// therefore works without a device.
void GR_Transform_Vertex(float* x, float* y, float* z) {
    const float* w = g_T.slots[MATRIX_WORLD].m;
    // The inputs are copied first because each output overwrites a coordinate the later sums still
    // need.
    const float px = *x, py = *y, pz = *z;
    *x = px * w[0] + py * w[4] + pz * w[8] + w[12];
    *y = px * w[1] + py * w[5] + pz * w[9] + w[13];
    *z = px * w[2] + py * w[6] + pz * w[10] + w[14];
}

// Forgets the saved matrices but leaves the current world as it is.
void GR_TransformStack_Clear() { g_T.top = -1; }
bool GR_TransformStack_Empty() { return g_T.top < 0; }
bool GR_TransformStack_Push() {
    // Refuses at top == 50, when all 51 entries are in use, and leaves the stack unchanged.
    if (g_T.top >= kStackSize - 1) return false;
    g_T.stack[++g_T.top] = g_T.slots[MATRIX_WORLD];
    return true;
}
bool GR_TransformStack_Pop() {
    if (g_T.top < 0) return false;
    SetWorld(g_T.stack[g_T.top]);
    --g_T.top;
    return true;
}
// Restores the saved world but keeps the entry, so it can be restored again;
// GR_TransformStack_Discard does the reverse, dropping the entry without touching the world.
bool GR_TransformStack_Top() {
    if (g_T.top < 0) return false;
    SetWorld(g_T.stack[g_T.top]);
    return true;
}
bool GR_TransformStack_Discard() {
    if (g_T.top < 0) return false;
    --g_T.top;
    return true;
}

// ---------------------------------------------------------------- view area

void GR_SetViewArea(float x, float y, float w, float h, float angle) {
    g_T.viewArea[0] = x, g_T.viewArea[1] = y, g_T.viewArea[2] = w, g_T.viewArea[3] = h, g_T.viewArea[4] = angle;
    // The visible rectangle is updated before the camera, whose matrix calls raise the changed
    // flag, so the next GR_UpdateViewBounds works from the new rectangle.
    GR_ComputeVisibleRect(x, y, w, h, angle);
    if (g_T.mode3D && g_T.perspective) {
        PerspectiveView(x, y, w, h, angle);
    } else {
        // Outside 3D mode the height is negated so room y grows downward.
        OrthoView(x, y, w, h, angle, g_T.mode3D ? h : -h);
    }
}

void GR_GetViewArea(float* x, float* y, float* w, float* h, float* angle) {
    *x = g_T.viewArea[0], *y = g_T.viewArea[1], *w = g_T.viewArea[2], *h = g_T.viewArea[3], *angle = g_T.viewArea[4];
}

// Gives the upright box that encloses the view area. The changed flag is not raised here, so a
// caller that changes only this rectangle must call GR_MarkMatrixChanged for the bounds to follow.
void GR_ComputeVisibleRect(float x, float y, float w, float h, float angle) {
    if (std::fabs(angle) < 0.001f) {
        // The casts cut towards zero, and the 0.999 margin makes up for the lost fractions: x =
        // 10.5 with w = 100 gives left 9 and right 111.
        g_T.visible = {static_cast<int32_t>(x - 0.999f), static_cast<int32_t>(y - 0.999f),
                       static_cast<int32_t>(x + w + 0.999f), static_cast<int32_t>(y + h + 0.999f)};
        return;
    }
    const float a = angle * kDegToRad;
    const float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    // W and H are the size of the box around the turned rectangle, which keeps its centre. A 640 x
    // 480 area at (0, 0) turned by 90 degrees needs about 480 x 640 and so spans roughly (80, -80)
    // to (560, 560).
    const float W = c * w + s * h, H = s * w + c * h;
    g_T.visible = {static_cast<int32_t>(x + (w - W) / 2), static_cast<int32_t>(y + (h - H) / 2),
                   static_cast<int32_t>(x + (w + W) / 2), static_cast<int32_t>(y + (h + H) / 2)};
}
GR_Rect GR_GetVisibleRect() { return g_T.visible; }
void GR_SetVisibleRect(const GR_Rect& rect) { g_T.visible = rect; }

// Carries the four corners of the visible rectangle back through the world matrix, at z = 0, and
// boxes them, so objects can be culled in their own coordinates. With a world translation of x +
// 100, a visible range of 0 to 640 becomes -100 to 540.
void GR_UpdateViewBounds() {
    if (!g_T.changed) return;
    Matrix inv = g_T.slots[MATRIX_WORLD];
    Matrix_Inverse(&inv);  // a singular world stays uninverted
    const float xs[2] = {static_cast<float>(g_T.visible.left), static_cast<float>(g_T.visible.right)};
    const float ys[2] = {static_cast<float>(g_T.visible.top), static_cast<float>(g_T.visible.bottom)};
    bool first = true;
    for (float px : xs)
        for (float py : ys) {
            const int32_t tx = static_cast<int32_t>(px * inv.m[0] + py * inv.m[4] + inv.m[12]);
            const int32_t ty = static_cast<int32_t>(px * inv.m[1] + py * inv.m[5] + inv.m[13]);
            // The first corner replaces the old box; otherwise the minimum and maximum would keep
            // growing from the previous bounds.
            if (first) {
                g_T.bounds = {tx, ty, tx, ty};
                first = false;
            } else {
                g_T.bounds.left = std::min(g_T.bounds.left, tx);
                g_T.bounds.right = std::max(g_T.bounds.right, tx);
                g_T.bounds.top = std::min(g_T.bounds.top, ty);
                g_T.bounds.bottom = std::max(g_T.bounds.bottom, ty);
            }
        }
    g_T.changed = false;
}
GR_Rect GR_GetViewBounds() { return g_T.bounds; }
void GR_MarkMatrixChanged() { g_T.changed = true; }
bool GR_MatrixChanged() { return g_T.changed; }

void GR_SetScreenSize(int32_t w, int32_t h) {
    w = std::min(w, GR_Display_GetWidth());
    h = std::min(h, GR_Display_GetHeight());
    // An unchanged size returns early, so this call does not undo a viewport or view area that was
    // set in the meantime.
    if (w == g_T.screenW && h == g_T.screenH) return;
    g_T.screenW = w;
    g_T.screenH = h;
    if (GR_D3D_HasDevice()) {
        GraphicsFlush();
        // Must come before GR_SetViewArea, whose projection takes its half-pixel shift from the
        // viewport.
        GR_SetViewport(0, 0, w, h);
    }
    GR_SetViewArea(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
}
void GR_GetScreenSize(int32_t* w, int32_t* h) {
    *w = g_T.screenW;
    *h = g_T.screenH;
}
void GR_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Without a device nothing is stored, so GR_GetViewport keeps giving the earlier values.
    if (!GR_D3D_HasDevice()) return;
    GraphicsFlush();
    // The current projection keeps the shift of the old viewport until a projection is set again.
    g_T.viewport[0] = x, g_T.viewport[1] = y, g_T.viewport[2] = w, g_T.viewport[3] = h;
    Graphics_SetViewport(x, y, w, h, 0.0f, 1.0f);
}
void GR_GetViewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    *x = g_T.viewport[0], *y = g_T.viewport[1], *w = g_T.viewport[2], *h = g_T.viewport[3];
}

// Changes only the stored state and sends nothing to the device. The screen size returns to 0 x 0,
// so the next GR_SetScreenSize with a real size is not skipped as unchanged.
void GR_Matrix_ResetState() { g_T = TransformState{}; }
