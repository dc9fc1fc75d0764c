// Model commands for the model tests, and the same commands drawn straight
// through the 3D builder (what a model's replay must equal).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"

namespace modeltest {

// A command of that kind; integer slots take the values truncated.
inline ModelCommand Cmd(int32_t kind, std::initializer_list<double> values) {
    ModelCommand c;
    c.kind = kind;
    int i = 0;
    // A value's position in the list is its slot number, so the caller must list values in the
    // order Direct reads them. For MODEL_VERTEX_COLOUR that is x, y, z, colour, alpha.
    for (double v : values) {
        // The kind and slot together pick the storage. Truncation goes toward zero, so 2.9 is
        // stored as 2 and -2.9 as -2.
        if (Model3D_IsIntegerValue(kind, i))
            c.SetI(i, static_cast<int32_t>(v));
        else
            c.SetF(i, static_cast<float>(v));
        ++i;
    }
    return c;
}

// Appends in list order; a primitive's begin has to come before its vertices and its end after
// them.
inline void AddAll(C3DModel* m, const std::vector<ModelCommand>& commands) {
    for (const ModelCommand& c : commands) m->AddCommand(c);
}

// The command through the builder directly, as a script's d3d_* calls would.
inline void Direct(const ModelCommand& c, int64_t texture) {
    auto f = [&c](int i) { return c.F(i); };
    switch (c.kind) {
        // The primitive kind is read as a float from slot 0 and cast back, which is exact for
        // small whole numbers. The texture comes from the caller, since no slot is read for it.
        case MODEL_PRIMITIVE_BEGIN: GR_3D_PrimitiveBegin(static_cast<int32_t>(f(0)), texture); break;
        case MODEL_PRIMITIVE_END: GR_3D_PrimitiveEnd(); break;
        case MODEL_VERTEX: GR_3D_Vertex(f(0), f(1), f(2)); break;
        // Colours are read with I, not f, so they have to sit in an integer slot; the alpha that
        // follows is a float.
        case MODEL_VERTEX_COLOUR: GR_3D_VertexColour(f(0), f(1), f(2), c.I(3), f(4)); break;
        case MODEL_VERTEX_TEXTURE: GR_3D_VertexTexture(f(0), f(1), f(2), f(3), f(4)); break;
        case MODEL_VERTEX_TEXTURE_COLOUR: GR_3D_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), c.I(5), f(6)); break;
        case MODEL_VERTEX_NORMAL: GR_3D_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
        case MODEL_VERTEX_NORMAL_COLOUR:
            GR_3D_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), c.I(6), f(7));
            break;
        case MODEL_VERTEX_NORMAL_TEXTURE:
            GR_3D_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
            GR_3D_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), c.I(8), f(9));
            break;
        case MODEL_BLOCK: GR_3D_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        // Slot 8 is the closed flag and slot 9 the step count, both integers.
        case MODEL_CYLINDER:
            GR_3D_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), c.I(8) != 0, c.I(9));
            break;
        case MODEL_CONE:
            GR_3D_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), c.I(8) != 0, c.I(9));
            break;
        // An ellipsoid has no closed flag, so its step count moves up to slot 8.
        case MODEL_ELLIPSOID: GR_3D_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), c.I(8)); break;
        case MODEL_WALL: GR_3D_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        case MODEL_FLOOR: GR_3D_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        // A kind not listed above draws nothing.
        default: break;
    }
}

}  // namespace modeltest
