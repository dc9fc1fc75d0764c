// The five matrices every draw uses, 4x4 matrix operations, the 3D mode and
// drawing depth, the projections of the d3d_* built-ins, the world transform
// with its 51-entry stack, and the view area: the camera that turns a room
// rectangle (with an angle) into a view and a projection, the visible
// rectangle used for culling, the screen size and the viewport.
//
// Matrices are the Direct3D layout: row-major, applied to row vectors, the
// translation in elements 12-14 (_41, _42, _43). Angles are degrees unless a
// name says radians. Thread: main thread.
#pragma once

#include <cstdint>

struct Matrix {
    float m[16];
};

enum MatrixSlot : int32_t {
    MATRIX_VIEW = 0,
    MATRIX_PROJECTION = 1,
    MATRIX_WORLD = 2,
    MATRIX_WORLD_VIEW = 3,
    MATRIX_WORLD_VIEW_PROJECTION = 4,
};

// The single-precision pi/180 by which every degree angle is converted.
constexpr float kDegToRad = 3.1415927f / 180.0f;

void Matrix_Identity(Matrix* out);
// out := a × b; out may be a or b.
void Matrix_Multiply(Matrix* out, const Matrix& a, const Matrix& b);
// In place by cofactors; a zero determinant leaves m unchanged and gives false.
bool Matrix_Inverse(Matrix* m);
void Matrix_LookAt(Matrix* out, const float eye[3], const float at[3], const float up[3]);
// The transposes of the usual left-handed rotations: a positive angle turns
// the other way.
void Matrix_RotationX(Matrix* out, float degrees);
void Matrix_RotationY(Matrix* out, float degrees);
void Matrix_RotationZ(Matrix* out, float degrees);
// The axis is normalised; a zero axis gives the identity's rotation part of 0.
void Matrix_RotationAxis(Matrix* out, const float axis[3], float degrees);
void Matrix_PerspectiveFov(Matrix* out, float fovYRadians, float aspect, float zNear, float zFar);
void Matrix_Perspective(Matrix* out, float width, float height, float zNear, float zFar);
void Matrix_Ortho(Matrix* out, float width, float height, float zNear, float zFar);

// ---- device matrices (slots 0-2 set, 3-4 derived)
void GR_D3D_GetMatrix(int32_t slot, Matrix* out);
// Nothing without a device. Flushes the batch first. The projection gets the
// half-pixel shift (_41 -= 1/viewport width, _42 += 1/viewport height) while
// the offset is on.
void GR_D3D_SetMatrix(int32_t slot, const Matrix& m);
// True when the transforms and the viewport are the plain 2D ones of a w x h
// target (GR_SetViewArea(0, 0, w, h, 0) over the whole w x h viewport,
// identity world, outside 3D mode): a point (x, y) lands on target pixel
// (x, y), a quad on whole coordinates covers whole pixels and samples its
// texels' centres.
bool GR_IsPlainView(int32_t w, int32_t h);
void GR_SetHalfPixelOffset(bool on);
bool GR_GetHalfPixelOffset();

// ---- 3D mode, depth, projections
bool GR_3D_SetMode(bool on);
bool GR_3D_GetMode();
void GR_3D_SetDepth(float z);
float GR_3D_GetDepth();
void GR_3D_SetPerspectiveFlag(bool on);
bool GR_3D_GetPerspectiveFlag();
bool GR_3D_IsOrthographic();
// The flag as a saved view state brings it back (surfaces' reset target).
void GR_3D_SetOrthographic(bool on);
float GR_3D_GetNear();
float GR_3D_GetFar();
bool GR_3D_ProjectionSetByOrtho();
// The room renderer's flag-only changes: no flush, no hidden-surface or
// perspective change (the renderer restores those itself).
void GR_3D_SetModeFlag(bool on);
void GR_3D_SetProjectionSetByOrtho(bool on);
void GR_3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz);
void GR_3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz,
                            float angle, float aspect, float zNear, float zFar);
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

// ---- world transform (set replaces; add post-multiplies)
void GR_Transform_SetIdentity();
void GR_Transform_SetTranslation(float x, float y, float z);
void GR_Transform_SetScaling(float x, float y, float z);
void GR_Transform_SetRotationX(float angle);
void GR_Transform_SetRotationY(float angle);
void GR_Transform_SetRotationZ(float angle);
void GR_Transform_SetRotationAxis(float x, float y, float z, float angle);
void GR_Transform_AddTranslation(float x, float y, float z);
void GR_Transform_AddScaling(float x, float y, float z);
void GR_Transform_AddRotationX(float angle);
void GR_Transform_AddRotationY(float angle);
void GR_Transform_AddRotationZ(float angle);
void GR_Transform_AddRotationAxis(float x, float y, float z, float angle);
void GR_Transform_Vertex(float* x, float* y, float* z);

// The world stack: 51 matrices; false when refused (full, or empty).
void GR_TransformStack_Clear();
bool GR_TransformStack_Empty();
bool GR_TransformStack_Push();
bool GR_TransformStack_Pop();
bool GR_TransformStack_Top();
bool GR_TransformStack_Discard();

// ---- view area, visible rectangle, screen and viewport
struct GR_Rect {
    int32_t left, top, right, bottom;
};
void GR_SetViewArea(float x, float y, float w, float h, float angle);
// The view area of the last GR_SetViewArea (angle in degrees).
void GR_GetViewArea(float* x, float* y, float* w, float* h, float* angle);
void GR_ComputeVisibleRect(float x, float y, float w, float h, float angle);
GR_Rect GR_GetVisibleRect();
// The room renderer's own culling rectangle (a view, the GUI), set without
// touching the view area.
void GR_SetVisibleRect(const GR_Rect& rect);
void GR_UpdateViewBounds();
GR_Rect GR_GetViewBounds();
void GR_MarkMatrixChanged();
bool GR_MatrixChanged();
// Clamped to the display size; with a device sets the viewport and the view
// area to the whole screen.
void GR_SetScreenSize(int32_t w, int32_t h);
void GR_GetScreenSize(int32_t* w, int32_t* h);
void GR_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_GetViewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h);

// Back to the state before start-up (all matrices zero, stack empty, 2D).
void GR_Matrix_ResetState();
