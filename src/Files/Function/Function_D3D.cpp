/*
 * Connects the script names for 3D drawing, transforms, matrices, lights and flushes to the
 * graphics layer. InitD3DFunctions registers the rows of one table, and a script call then reaches
 * a small wrapper that converts its arguments and forwards them. Two styles of argument handling
 * live side by side: the drawing, projection and transform wrappers read leniently and take
 * unsuitable kinds as 0, while the matrix built-ins check count and kind first and stop with a
 * fatal error. The 3D mode, transform stack, lights and frustum planes are kept by the graphics
 * layer, so the order of script calls matters; the frustum, for example, has to be built before it
 * is tested.
 */
#include "Files/Function/Function_D3D.h"

#include <cmath>
#include <iterator>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"

using graphicsfn::SetReal;
using graphicsfn::SetRealArray;

// One function serves the 26 model rows, so it asks the interpreter which built-in is being called
// in order to name it. The result is left untouched. The fallback text is needed because a null
// pointer must not be given to %s.
void F_D3DModelNotYetAvailable(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    const char* name = ZZCurrentFunctionName();
    if (g_pDebugConsole != nullptr)
        g_pDebugConsole->Output("%s: not yet available\n", name != nullptr ? name : "3D model built-in");
}

namespace {

// Most of the family reads its numbers without checking kinds: a real (or
// bool) as it is, an integer converted, any other kind as 0.
double D(const RValue* args, int n) {
    // There is no look at argc here, unlike the readers of the action library. The argument count
    // in a wrapper's table row must therefore cover the highest index it reads: the cylinder reads
    // index 10 and is registered with 11.
    const RValue& v = args[n];
    // The kind is masked first, so other bits stored beside it do not affect the choice.
    switch (v.kind & KIND_MASK) {
        case KIND_REAL:
        case KIND_BOOL:
            return v.val;
        case KIND_INT32:
            return v.v32;
        case KIND_INT64:
            // A double holds integers exactly only up to 2 to the power 53; larger 64-bit values
            // are rounded.
            return static_cast<double>(v.v64);
        default:
            return 0;
    }
}
float F(const RValue* args, int n) { return static_cast<float>(D(args, n)); }
// The threshold is one half, not nonzero: 0.4 and -1 are both false, and 0.5 is true. NaN and
// kinds that D reads as 0 are false too.
bool B(const RValue* args, int n) { return D(args, n) >= 0.5; }
// Rounded to the nearest integer (halves to even), saturated; NaN gives 0.
int32_t Round(const RValue* args, int n) {
    // 2.5 becomes 2 and 3.5 becomes 4. This relies on the default floating-point rounding mode
    // being in effect.
    const double r = std::nearbyint(D(args, n));
    // Only NaN differs from itself. This and the two limit tests must come before the cast,
    // because converting a double that does not fit in an int32 is undefined.
    if (!(r == r)) return 0;
    if (r <= -2147483648.0) return INT32_MIN;
    if (r >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}
// Truncated toward zero, saturated; NaN gives 0.
int32_t Trunc(const RValue* args, int n) {
    // Differs from Round between whole numbers: 2.9 gives 2 here and 3 there, and -1.9 gives -1
    // instead of -2. Changing a wrapper from one to the other changes what scripts see.
    const double d = D(args, n);
    if (!(d == d)) return 0;
    if (d <= -2147483648.0) return INT32_MIN;
    if (d >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(d);
}
// Strict on purpose of the checked built-ins: an integer or a bool is refused here although D
// would accept it. After this test val can be read directly.
bool IsReal(const RValue& v) { return (v.kind & KIND_MASK) == KIND_REAL; }
// The null test belongs to the check, because MatrixOf dereferences the array without testing it
// again.
bool IsArray(const RValue& v) { return (v.kind & KIND_MASK) == KIND_ARRAY && v.pArray != nullptr; }

// The first row of an array value when it holds exactly 16 elements, read
// as reals into m.
bool MatrixOf(const RValue& v, Matrix* m) {
    // The value must have passed IsArray first. Rows after the first are ignored, and when false
    // is returned m has not been written.
    const RefCountedArray* a = v.pArray;
    if (a->rowCount < 1 || a->rows == nullptr || a->rows[0].length != 16) return false;
    // Elements go over in index order, the same order SetMatrix uses, so a matrix read by one
    // built-in can be given to another unchanged. Each is narrowed to float on the way.
    for (int i = 0; i < 16; ++i) m->m[i] = static_cast<float>(ZZGetRealOf(&a->rows[0].values[i], i));
    return true;
}
// Widens the floats to doubles, because script numbers are doubles, and returns them as one array
// of 16.
void SetMatrix(RValue& result, const Matrix& m) {
    double d[16];
    for (int i = 0; i < 16; ++i) d[i] = m.m[i];
    SetRealArray(result, d, 16);
}

// ---------------------------------------------------------------- 3D mode and states

QUILL_GRAPHICS_BUILTIN(F_D3DStart) { SetReal(result, GR_3D_SetMode(true) ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_D3DEnd) { SetReal(result, GR_3D_SetMode(false) ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_D3DSetPerspective) { GR_3D_SetPerspectiveFlag(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DSetHidden) { GR_3D_SetHidden(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DSetDepth) { GR_3D_SetDepth(F(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DSetLighting) {
    const bool on = B(args, 0);
    // The switch is recorded in the light state as well as being passed to the 3D layer. Both have
    // to be updated together, or they would disagree about whether lighting is on.
    GR_Light_State().lighting = on ? 1 : 0;
    GR_3D_SetLighting(on);
}
QUILL_GRAPHICS_BUILTIN(F_D3DSetShading) { GR_3D_SetShading(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DSetFog) {
    // The colour is rounded while the two distances are truncated, so a distance of 99.9 arrives
    // as 99.
    GR_3D_SetFog(B(args, 0), static_cast<uint32_t>(Round(args, 1)), Trunc(args, 2), Trunc(args, 3));
}
QUILL_GRAPHICS_BUILTIN(F_D3DSetCulling) { GR_3D_SetCulling(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DSetZWriteEnable) { GR_3D_SetZWriteEnable(B(args, 0)); }

// ---------------------------------------------------------------- primitives and shapes

int64_t Texture(const RValue* args, int n) { return ZZGetPtrOrInt(args, n); }

// The -1 takes the place of a texture, which the next built-in reads from its second argument
// instead. Both end up in the same begin call.
QUILL_GRAPHICS_BUILTIN(F_D3DPrimitiveBegin) { GR_3D_PrimitiveBegin(Round(args, 0), -1); }
QUILL_GRAPHICS_BUILTIN(F_D3DPrimitiveBeginTexture) { GR_3D_PrimitiveBegin(Round(args, 0), Texture(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_D3DPrimitiveEnd) { GR_3D_PrimitiveEnd(); }
QUILL_GRAPHICS_BUILTIN(F_D3DVertex) { GR_3D_Vertex(F(args, 0), F(args, 1), F(args, 2)); }
// Registered under both the color and colour spellings, as are the other coloured vertex forms.
// The colour is rounded to an integer, and the remaining arguments stay floats.
QUILL_GRAPHICS_BUILTIN(F_D3DVertexColour) {
    GR_3D_VertexColour(F(args, 0), F(args, 1), F(args, 2), Round(args, 3), F(args, 4));
}
QUILL_GRAPHICS_BUILTIN(F_D3DVertexTexture) {
    GR_3D_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
QUILL_GRAPHICS_BUILTIN(F_D3DVertexTextureColour) {
    GR_3D_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), Round(args, 5), F(args, 6));
}
QUILL_GRAPHICS_BUILTIN(F_D3DVertexNormal) {
    GR_3D_VertexNormal(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}
QUILL_GRAPHICS_BUILTIN(F_D3DVertexNormalColour) {
    GR_3D_VertexNormalColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Round(args, 6),
                             F(args, 7));
}
QUILL_GRAPHICS_BUILTIN(F_D3DVertexNormalTexture) {
    GR_3D_VertexNormalTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                              F(args, 7));
}
// The longest vertex form shows the layout that the shorter ones cut down: position at 0 to 2,
// normal at 3 to 5, texture coordinates at 6 and 7, then the colour at 8 and its companion value
// at 9. A form without a part moves the later ones forward.
QUILL_GRAPHICS_BUILTIN(F_D3DVertexNormalTextureColour) {
    GR_3D_VertexNormalTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                                    F(args, 7), Round(args, 8), F(args, 9));
}
QUILL_GRAPHICS_BUILTIN(F_D3DDrawBlock) {
    GR_3D_DrawBlock(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                    F(args, 7), F(args, 8));
}
// The texture at index 6 goes through ZZGetPtrOrInt rather than F, since a handle may not survive
// conversion to a float. Index 9 is a flag and index 10 a rounded count.
QUILL_GRAPHICS_BUILTIN(F_D3DDrawCylinder) {
    GR_3D_DrawCylinder(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                       F(args, 7), F(args, 8), B(args, 9), Round(args, 10));
}
QUILL_GRAPHICS_BUILTIN(F_D3DDrawCone) {
    GR_3D_DrawCone(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6), F(args, 7),
                   F(args, 8), B(args, 9), Round(args, 10));
}
// Has no flag argument, so the rounded integer is at index 9 here, not at 10 as for the cylinder
// and the cone.
QUILL_GRAPHICS_BUILTIN(F_D3DDrawEllipsoid) {
    GR_3D_DrawEllipsoid(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                        F(args, 7), F(args, 8), Round(args, 9));
}
QUILL_GRAPHICS_BUILTIN(F_D3DDrawWall) {
    GR_3D_DrawWall(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6), F(args, 7),
                   F(args, 8));
}
QUILL_GRAPHICS_BUILTIN(F_D3DDrawFloor) {
    GR_3D_DrawFloor(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), Texture(args, 6),
                    F(args, 7), F(args, 8));
}

// ---------------------------------------------------------------- projections

QUILL_GRAPHICS_BUILTIN(F_D3DSetProjection) {
    GR_3D_SetProjection(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                        F(args, 8));
}
// Takes 13 values where the plain form takes 9. They are passed on in script order, so the meaning
// of each position is fixed by GR_3D_SetProjectionExt.
QUILL_GRAPHICS_BUILTIN(F_D3DSetProjectionExt) {
    GR_3D_SetProjectionExt(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                           F(args, 7), F(args, 8), F(args, 9), F(args, 10), F(args, 11), F(args, 12));
}
QUILL_GRAPHICS_BUILTIN(F_D3DSetProjectionOrtho) {
    GR_3D_SetProjectionOrtho(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}
QUILL_GRAPHICS_BUILTIN(F_D3DSetProjectionPerspective) {
    GR_3D_SetProjectionPerspective(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

// ---------------------------------------------------------------- world transform

QUILL_GRAPHICS_BUILTIN(F_D3DTransformSetIdentity) { GR_Transform_SetIdentity(); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformSetTranslation) {
    GR_Transform_SetTranslation(F(args, 0), F(args, 1), F(args, 2));
}
QUILL_GRAPHICS_BUILTIN(F_D3DTransformSetScaling) { GR_Transform_SetScaling(F(args, 0), F(args, 1), F(args, 2)); }
// The angle is passed on exactly as the script gave it, with no conversion or change of sign here,
// unlike in F_MatrixBuild, which does both before its call.
QUILL_GRAPHICS_BUILTIN(F_D3DTransformSetRotationX) { GR_Transform_SetRotationX(F(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformSetRotationY) { GR_Transform_SetRotationY(F(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformSetRotationZ) { GR_Transform_SetRotationZ(F(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformSetRotationAxis) {
    GR_Transform_SetRotationAxis(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
// Takes the same arguments in the same order as the Set form; the two differ only in the transform
// function they call. The scaling and rotation pairs follow the same pattern.
QUILL_GRAPHICS_BUILTIN(F_D3DTransformAddTranslation) {
    GR_Transform_AddTranslation(F(args, 0), F(args, 1), F(args, 2));
}
QUILL_GRAPHICS_BUILTIN(F_D3DTransformAddScaling) { GR_Transform_AddScaling(F(args, 0), F(args, 1), F(args, 2)); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformAddRotationX) { GR_Transform_AddRotationX(F(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformAddRotationY) { GR_Transform_AddRotationY(F(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformAddRotationZ) { GR_Transform_AddRotationZ(F(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformAddRotationAxis) {
    GR_Transform_AddRotationAxis(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}
// Clearing gives no result, whereas the five stack built-ins after it turn a bool into 1 or 0. A
// script can therefore see whether a push or pop succeeded.
QUILL_GRAPHICS_BUILTIN(F_D3DTransformStackClear) { GR_TransformStack_Clear(); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformStackEmpty) { SetReal(result, GR_TransformStack_Empty() ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformStackPush) { SetReal(result, GR_TransformStack_Push() ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformStackPop) { SetReal(result, GR_TransformStack_Pop() ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformStackTop) { SetReal(result, GR_TransformStack_Top() ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_D3DTransformStackDiscard) { SetReal(result, GR_TransformStack_Discard() ? 1 : 0); }

// ---------------------------------------------------------------- matrices and the frustum

QUILL_GRAPHICS_BUILTIN(F_D3DTransformVertex) {
    // The count is checked before the loop, so that args[0] to args[2] are known to be there when
    // their kinds are read.
    if (argc != 3) return Error_ReportFatal("Illegal argument count or type");
    for (int i = 0; i < 3; ++i)
        if (!IsReal(args[i])) return Error_ReportFatal("Illegal argument type");
    float x = static_cast<float>(args[0].val), y = static_cast<float>(args[1].val), z = static_cast<float>(args[2].val);
    // The three locals are both input and output: the call overwrites them with the transformed
    // point, and they are then returned as an array of 3.
    GR_Transform_Vertex(&x, &y, &z);
    const double out[3] = {x, y, z};
    SetRealArray(result, out, 3);
}

// The slot of a matrix type argument: truncated, 0-2.
bool MatrixSlot(const RValue& v, int32_t* slot) {
    // Truncation comes before the range test, so 2.9 selects slot 2 and -0.5 selects slot 0, while
    // 3 and -1 are refused. The test is made on the double, so the cast below only sees 0, 1 or 2.
    const double t = std::trunc(v.val);
    if (!(t >= 0 && t <= 2)) return false;  // unsigned > 2, NaN included
    *slot = static_cast<int32_t>(t);
    return true;
}

// Count, kind and slot are checked in that order, each relying on the one before it. The result is
// written only once they have passed.
QUILL_GRAPHICS_BUILTIN(F_MatrixGet) {
    if (argc != 1) return Error_ReportFatal("Illegal argument count");
    if (!IsReal(args[0])) return Error_ReportFatal("Illegal argument type");
    // Left without a value until MatrixSlot returns true, so it must not be used on the error
    // path.
    int32_t slot;
    if (!MatrixSlot(args[0], &slot)) return Error_ReportFatal("Illegal matrix type");
    Matrix m;
    GR_D3D_GetMatrix(slot, &m);
    SetMatrix(result, m);
}

QUILL_GRAPHICS_BUILTIN(F_MatrixSet) {
    if (argc != 2) return Error_ReportFatal("Illegal argument count");
    if (!IsReal(args[0]) || !IsArray(args[1])) return Error_ReportFatal("Illegal argument type");
    int32_t slot;
    if (!MatrixSlot(args[0], &slot)) return Error_ReportFatal("Illegal matrix type");
    Matrix m;
    // The 16 values are read completely into a local first. An array of the wrong length therefore
    // ends the call before the current matrix in that slot is changed.
    if (!MatrixOf(args[1], &m)) return Error_ReportFatal("Illegal matrix");
    GR_D3D_SetMatrix(slot, m);
}

QUILL_GRAPHICS_BUILTIN(F_MatrixBuild) {
    if (argc != 9) return Error_ReportFatal("Illegal argument count or type");
    for (int i = 0; i < 9; ++i)
        if (!IsReal(args[i])) return Error_ReportFatal("Illegal argument type");
    const float k = kDegToRad;
    // Reads val directly instead of going through D, which is enough because the loop above has
    // proved that the nine arguments are reals.
    auto f = [args](int i) { return static_cast<float>(args[i].val); };
    Matrix m;
    // Arguments 0 to 2 are the translation, 3 to 5 the angles and 6 to 8 the scale. The angles are
    // in degrees for the script and are negated while being converted to radians: 90 becomes about
    // -1.5708. Dropping the minus signs would turn the result the other way.
    Matrix_BuildTRS(&m, f(0), f(1), f(2), -f(3) * k, -f(4) * k, -f(5) * k, f(6), f(7), f(8));
    SetMatrix(result, m);
}

QUILL_GRAPHICS_BUILTIN(F_MatrixMultiply) {
    if (argc != 2) return Error_ReportFatal("Illegal argument count");
    if (!IsArray(args[0]) || !IsArray(args[1])) return Error_ReportFatal("Illegal argument type");
    Matrix a, b;
    if (!MatrixOf(args[0], &a) || !MatrixOf(args[1], &b)) return Error_ReportFatal("Illegal matrix");
    Matrix out;
    // The order of the operands is the script's own and must be kept, since a times b is in
    // general not b times a. The product goes to a separate matrix, so neither input is
    // overwritten while it is being computed.
    Matrix_Multiply(&out, a, b);
    SetMatrix(result, out);
}

QUILL_GRAPHICS_BUILTIN(F_FrustumBuild) {
    if (argc != 0) return Error_ReportFatal("Illegal argument count or type");
    Matrix view, projection, m;
    GR_D3D_GetMatrix(MATRIX_VIEW, &view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, &projection);
    // View comes first and projection second, so the planes belong to the combined transform.
    // Swapping them would give a different matrix.
    Matrix_Multiply(&m, view, projection);
    // The planes are kept outside this file for frustum_test_sphere. They reflect the matrices at
    // this moment, so a script that changes the view or projection has to build again before
    // testing.
    Frustum_BuildPlanes(m);
    SetReal(result, 0);
}

// Tests against the planes of the last frustum_build and takes no matrix itself. Only the first
// argument must be a real; the others go through F, so a string given as the last one would count
// as 0.
QUILL_GRAPHICS_BUILTIN(F_FrustumTestSphere) {
    if (argc != 4) return Error_ReportFatal("Illegal argument count");
    if (!IsReal(args[0])) return Error_ReportFatal("Illegal argument type");
    SetReal(result, Frustum_TestSphere(F(args, 0), F(args, 1), F(args, 2), F(args, 3)) ? 1 : 0);
}

// ---------------------------------------------------------------- lights

constexpr const char* kLightIndexError = "Light index out of range - must be between 0 and 7 (inclusive)";

QUILL_GRAPHICS_BUILTIN(F_D3DLightDefineAmbient) {
    // Any kind other than a real is ignored without a report, and the ambient setting stays as it
    // was.
    if (!IsReal(args[0])) return;
    GR_Light_SetAmbientColour(static_cast<uint32_t>(Trunc(args, 0)));
    // The ambient value itself is not changed: it is read back and set again once the new colour
    // is in place.
    GR_Light_SetAmbient(GR_Light_GetAmbient());
}
QUILL_GRAPHICS_BUILTIN(F_D3DLightDefineDirection) {
    // The result is -1 whether or not the light is accepted. An index that is refused shows only
    // through the non-fatal error, so a script cannot tell the two cases apart by the return
    // value.
    SetReal(result, -1);
    if (!GR_Light_DefineDirection(Trunc(args, 0), F(args, 1), F(args, 2), F(args, 3),
                                  static_cast<uint32_t>(Trunc(args, 4))))
        Error_ReportNonFatal(kLightIndexError);
}
// Works like the directional form but has one more float, which moves the colour from index 4 to
// index 5.
QUILL_GRAPHICS_BUILTIN(F_D3DLightDefinePoint) {
    SetReal(result, -1);
    if (!GR_Light_DefinePoint(Trunc(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4),
                              static_cast<uint32_t>(Trunc(args, 5))))
        Error_ReportNonFatal(kLightIndexError);
}
QUILL_GRAPHICS_BUILTIN(F_D3DLightEnable) {
    SetReal(result, -1);
    // The index is truncated, so 0.9 addresses light 0, while the switch uses the one-half
    // threshold of B. As in the two definitions above, the range check is left to the light
    // function.
    if (!GR_Light_DefineEnable(Trunc(args, 0), B(args, 1))) Error_ReportNonFatal(kLightIndexError);
}

// ---------------------------------------------------------------- blending and flushes

QUILL_GRAPHICS_BUILTIN(F_DrawEnableAlphaBlend) {
    // Set before the checks so that the early returns also leave a defined number. Errors here are
    // non-fatal, so the script goes on and may read it.
    SetReal(result, 0);
    if (argc != 1) return Error_ReportNonFatal("Illegal argument count");
    if (!IsReal(args[0])) return Error_ReportNonFatal("Illegal argument type: true/false expected");
    // The number is truncated rather than compared with one half: 0.7 turns blending off here,
    // although B would read it as true.
    g_RenderStateCache.SetRenderState(RS_ALPHABLENDENABLE, static_cast<uint32_t>(Trunc(args, 0)));
}
QUILL_GRAPHICS_BUILTIN(F_DrawTextureFlush) {
    // The pending drawing is flushed before the textures, so that what has already been queued
    // goes out first.
    GraphicsFlush();
    GR_Texture_FlushDevice();
    SetReal(result, 0);
}
QUILL_GRAPHICS_BUILTIN(F_DrawFlush) {
    GraphicsFlush();
    SetReal(result, 0);
}

// A row of the registration table. Several names may share one function, as the color and colour
// spellings do, so a function cannot assume a single name.
struct D3DRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
// A short alias that keeps the model rows readable. Their argument counts differ although the
// function is the same, because the counts belong to the script names.
constexpr BuiltinProc kModel = F_D3DModelNotYetAvailable;

// clang-format off
const D3DRecord kD3DFunctions[] = {
    // 1-10: 3D mode and its render states
    {"d3d_start", F_D3DStart, 0},
    {"d3d_end", F_D3DEnd, 0},
    {"d3d_set_perspective", F_D3DSetPerspective, 1},
    {"d3d_set_hidden", F_D3DSetHidden, 1},
    {"d3d_set_depth", F_D3DSetDepth, 1},
    {"d3d_set_lighting", F_D3DSetLighting, 1},
    {"d3d_set_shading", F_D3DSetShading, 1},
    {"d3d_set_fog", F_D3DSetFog, 4},
    {"d3d_set_culling", F_D3DSetCulling, 1},
    {"d3d_set_zwriteenable", F_D3DSetZWriteEnable, 1},
    // 11-31: primitives and shapes
    {"d3d_primitive_begin", F_D3DPrimitiveBegin, 1},
    {"d3d_primitive_begin_texture", F_D3DPrimitiveBeginTexture, 2},
    {"d3d_primitive_end", F_D3DPrimitiveEnd, 0},
    {"d3d_vertex", F_D3DVertex, 3},
    {"d3d_vertex_color", F_D3DVertexColour, 5},
    {"d3d_vertex_colour", F_D3DVertexColour, 5},
    {"d3d_vertex_texture", F_D3DVertexTexture, 5},
    {"d3d_vertex_texture_color", F_D3DVertexTextureColour, 7},
    {"d3d_vertex_texture_colour", F_D3DVertexTextureColour, 7},
    {"d3d_vertex_normal", F_D3DVertexNormal, 6},
    {"d3d_vertex_normal_color", F_D3DVertexNormalColour, 8},
    {"d3d_vertex_normal_colour", F_D3DVertexNormalColour, 8},
    {"d3d_vertex_normal_texture", F_D3DVertexNormalTexture, 8},
    {"d3d_vertex_normal_texture_color", F_D3DVertexNormalTextureColour, 10},
    {"d3d_vertex_normal_texture_colour", F_D3DVertexNormalTextureColour, 10},
    {"d3d_draw_block", F_D3DDrawBlock, 9},
    {"d3d_draw_cylinder", F_D3DDrawCylinder, 11},
    {"d3d_draw_cone", F_D3DDrawCone, 11},
    {"d3d_draw_ellipsoid", F_D3DDrawEllipsoid, 10},
    {"d3d_draw_wall", F_D3DDrawWall, 9},
    {"d3d_draw_floor", F_D3DDrawFloor, 9},
    // 32-35: projections
    {"d3d_set_projection", F_D3DSetProjection, 9},
    {"d3d_set_projection_ext", F_D3DSetProjectionExt, 13},
    {"d3d_set_projection_ortho", F_D3DSetProjectionOrtho, 5},
    {"d3d_set_projection_perspective", F_D3DSetProjectionPerspective, 5},
    // 36-54: the world transform and its stack
    {"d3d_transform_set_identity", F_D3DTransformSetIdentity, 0},
    {"d3d_transform_set_translation", F_D3DTransformSetTranslation, 3},
    {"d3d_transform_set_scaling", F_D3DTransformSetScaling, 3},
    {"d3d_transform_set_rotation_x", F_D3DTransformSetRotationX, 1},
    {"d3d_transform_set_rotation_y", F_D3DTransformSetRotationY, 1},
    {"d3d_transform_set_rotation_z", F_D3DTransformSetRotationZ, 1},
    {"d3d_transform_set_rotation_axis", F_D3DTransformSetRotationAxis, 4},
    {"d3d_transform_add_translation", F_D3DTransformAddTranslation, 3},
    {"d3d_transform_add_scaling", F_D3DTransformAddScaling, 3},
    {"d3d_transform_add_rotation_x", F_D3DTransformAddRotationX, 1},
    {"d3d_transform_add_rotation_y", F_D3DTransformAddRotationY, 1},
    {"d3d_transform_add_rotation_z", F_D3DTransformAddRotationZ, 1},
    {"d3d_transform_add_rotation_axis", F_D3DTransformAddRotationAxis, 4},
    {"d3d_transform_stack_clear", F_D3DTransformStackClear, 0},
    {"d3d_transform_stack_empty", F_D3DTransformStackEmpty, 0},
    {"d3d_transform_stack_push", F_D3DTransformStackPush, 0},
    {"d3d_transform_stack_pop", F_D3DTransformStackPop, 0},
    {"d3d_transform_stack_top", F_D3DTransformStackTop, 0},
    {"d3d_transform_stack_discard", F_D3DTransformStackDiscard, 0},
    // 55-61: matrices and the frustum
    {"d3d_transform_vertex", F_D3DTransformVertex, 3},
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"frustum_build", F_FrustumBuild, 0},
    {"frustum_test_sphere", F_FrustumTestSphere, 4},
    // 62-65: lights
    {"d3d_light_define_ambient", F_D3DLightDefineAmbient, 1},
    {"d3d_light_define_direction", F_D3DLightDefineDirection, 5},
    {"d3d_light_define_point", F_D3DLightDefinePoint, 6},
    {"d3d_light_enable", F_D3DLightEnable, 2},
    // 66-91: models
    {"d3d_model_create", kModel, 0},
    {"d3d_model_destroy", kModel, 1},
    {"d3d_model_clear", kModel, 1},
    {"d3d_model_load", kModel, 2},
    {"d3d_model_save", kModel, 2},
    {"d3d_model_draw", kModel, 5},
    {"d3d_model_primitive_begin", kModel, 2},
    {"d3d_model_primitive_end", kModel, 1},
    {"d3d_model_vertex", kModel, 4},
    {"d3d_model_vertex_color", kModel, 6},
    {"d3d_model_vertex_colour", kModel, 6},
    {"d3d_model_vertex_texture", kModel, 6},
    {"d3d_model_vertex_texture_color", kModel, 8},
    {"d3d_model_vertex_texture_colour", kModel, 8},
    {"d3d_model_vertex_normal", kModel, 7},
    {"d3d_model_vertex_normal_color", kModel, 9},
    {"d3d_model_vertex_normal_colour", kModel, 9},
    {"d3d_model_vertex_normal_texture", kModel, 9},
    {"d3d_model_vertex_normal_texture_color", kModel, 11},
    {"d3d_model_vertex_normal_texture_colour", kModel, 11},
    {"d3d_model_block", kModel, 9},
    {"d3d_model_cylinder", kModel, 11},
    {"d3d_model_cone", kModel, 11},
    {"d3d_model_ellipsoid", kModel, 10},
    {"d3d_model_wall", kModel, 9},
    {"d3d_model_floor", kModel, 9},
    // 92-95: alpha blending and the flushes
    {"Zuzu_EnableAlphaBlend", F_DrawEnableAlphaBlend, 1},
    {"draw_enable_alphablend", F_DrawEnableAlphaBlend, 1},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};
// clang-format on
static_assert(std::size(kD3DFunctions) == D3D_FUNCTION_COUNT, "the family registers 95 built-ins");

}  // namespace

// Repeats the names of the model rows in kD3DFunctions, in the same order, for use outside this
// file, and has to be changed together with them. The size comes from the header: with too few
// names the last entries would be null, and too many would not compile.
const char* const kD3DModelFunctionNames[D3D_MODEL_FUNCTION_COUNT] = {
    "d3d_model_create",
    "d3d_model_destroy",
    "d3d_model_clear",
    "d3d_model_load",
    "d3d_model_save",
    "d3d_model_draw",
    "d3d_model_primitive_begin",
    "d3d_model_primitive_end",
    "d3d_model_vertex",
    "d3d_model_vertex_color",
    "d3d_model_vertex_colour",
    "d3d_model_vertex_texture",
    "d3d_model_vertex_texture_color",
    "d3d_model_vertex_texture_colour",
    "d3d_model_vertex_normal",
    "d3d_model_vertex_normal_color",
    "d3d_model_vertex_normal_colour",
    "d3d_model_vertex_normal_texture",
    "d3d_model_vertex_normal_texture_color",
    "d3d_model_vertex_normal_texture_colour",
    "d3d_model_block",
    "d3d_model_cylinder",
    "d3d_model_cone",
    "d3d_model_ellipsoid",
    "d3d_model_wall",
    "d3d_model_floor",
};

// Registers in table order, so moving a row changes the order in which the names are registered.
// The static_assert after the table catches a row that was added or lost without the count in the
// header being changed.
void InitD3DFunctions() {
    for (const D3DRecord& r : kD3DFunctions) Code_Function_Register(r.name, r.function, r.argCount, 1);
}
