/*
 * Backs the script calls that build, store and draw 3D models held by number elsewhere. Building
 * calls share one path: AddCommand looks the model up, turns the script values into a ModelCommand
 * of the given kind and appends it. Drawing and saving look the model up the same way and do
 * nothing when the id has no model. Load and save first turn the script's file name into a full
 * path in the save area or, for loading only, the bundle.
 */
#include "Files/Function/Function_D3D_Model.h"

#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Win32/Support_FileM.h"

namespace {

// A real (or bool) as it is, an integer converted, any other kind 0.
double D(const RValue* args, int n) {
    // Reads args[n] without a bounds check, so n must lie below the number of arguments passed.
    const RValue& v = args[n];
    switch (v.kind & KIND_MASK) {
        case KIND_REAL:
        case KIND_BOOL:
            return v.val;
        case KIND_INT32:
            return v.v32;
        case KIND_INT64:
            // An int64 beyond 2^53 in size loses its low digits here, as a double has only 53 bits
            // of precision.
            return static_cast<double>(v.v64);
        default:
            return 0;
    }
}
// Rounded to the nearest integer (halves to even), saturated; NaN gives 0.
int32_t Round(const RValue* args, int n) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(D(args, n));
    // NaN must leave before the cast: both range tests below are false for it, and casting it to
    // an integer is undefined.
    if (!(r == r)) return 0;
    if (r <= -2147483648.0) return INT32_MIN;
    if (r >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(r);
}
void SetReal(RValue& result, double d) {
    // Frees what the result held before its kind is overwritten, since afterwards nothing would
    // tell that there was a string to release.
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}
bool IsReal(const RValue& v) { return (v.kind & KIND_MASK) == KIND_REAL; }
bool IsString(const RValue& v) { return (v.kind & KIND_MASK) == KIND_STRING && v.GetString() != nullptr; }

// Command `kind` of the model args[0] from the values args[1 .. values]:
// integer slots rounded (closed: 1 at 0.5 and above), the rest floats.
void AddCommand(const RValue* args, int32_t kind, int values) {
    C3DModel* m = Model3D_Get(Round(args, 0));
    if (m == nullptr) return;
    ModelCommand c;
    c.kind = kind;
    for (int i = 0; i < values; ++i) {
        // Slot 8 is args[9]. It is tested before the integer slots because Round would turn 0.5
        // into 0, while closed has to be 1 there.
        const bool closed = (kind == MODEL_CYLINDER || kind == MODEL_CONE) && i == 8;
        if (closed)
            c.SetI(i, D(args, i + 1) >= 0.5 ? 1 : 0);
        else if (Model3D_IsIntegerValue(kind, i))
            c.SetI(i, Round(args, i + 1));
        else
            c.SetF(i, static_cast<float>(D(args, i + 1)));
    }
    m->AddCommand(c);
}

constexpr int kPathBytes = 1024;

}  // namespace

QUILL_D3D_MODEL_BUILTIN(F_D3DModelCreate) { SetReal(result, Model3D_Create()); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelDestroy) { Model3D_Destroy(Round(args, 0)); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelClear) { Model3D_Clear(Round(args, 0)); }

QUILL_D3D_MODEL_BUILTIN(F_D3DModelLoad) {
    SetReal(result, -1);
    if (!IsReal(args[0]) || !IsString(args[1])) return;
    const char* name = args[1].GetString();
    char path[kPathBytes];
    // The save area comes first, so a saved file hides a bundled one of the same name.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_SavePath(path, sizeof path, name);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_BundlePath(path, sizeof path, name);
    } else {
        g_pDebugConsole->Output("d3d_model_load - unable to find file %s\n", name);
        SetReal(result, 0);
        return;
    }
    // Set before the model is looked up, so a file that exists gives 1 even when the id names no
    // model.
    SetReal(result, 1);
    if (C3DModel* m = Model3D_Get(Round(args, 0))) m->Load(path);
}

QUILL_D3D_MODEL_BUILTIN(F_D3DModelSave) {
    // No later line changes the result, so the script gets -1 on success and on failure alike.
    SetReal(result, -1);
    if (!IsReal(args[0]) || !IsString(args[1])) return;
    C3DModel* m = Model3D_Get(Round(args, 0));
    if (m == nullptr) return;
    char path[kPathBytes];
    LoadSave_SavePath(path, sizeof path, args[1].GetString());
    if (path[0] == 0) return;  // refused by the sandbox (logged there)
    // The name may contain folders that do not exist yet, so they are made before the file is
    // written.
    File_CreateParentDirectory(path);
    m->Save(path);  // a failed write keeps the old file; the script is not told
}

QUILL_D3D_MODEL_BUILTIN(F_D3DModelDraw) {
    C3DModel* m = Model3D_Get(Round(args, 0));
    if (m == nullptr) return;
    m->Draw(static_cast<float>(D(args, 1)), static_cast<float>(D(args, 2)), static_cast<float>(D(args, 3)),
            ZZGetPtrOrInt(args, 4));
}

// The last number is how many values follow the id. It must match the layout of the kind, as
// AddCommand reads args[1] up to that position without consulting argc.
QUILL_D3D_MODEL_BUILTIN(F_D3DModelPrimitiveBegin) { AddCommand(args, MODEL_PRIMITIVE_BEGIN, 1); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelPrimitiveEnd) { AddCommand(args, MODEL_PRIMITIVE_END, 0); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertex) { AddCommand(args, MODEL_VERTEX, 3); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexColour) { AddCommand(args, MODEL_VERTEX_COLOUR, 5); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexTexture) { AddCommand(args, MODEL_VERTEX_TEXTURE, 5); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexTextureColour) { AddCommand(args, MODEL_VERTEX_TEXTURE_COLOUR, 7); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormal) { AddCommand(args, MODEL_VERTEX_NORMAL, 6); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormalColour) { AddCommand(args, MODEL_VERTEX_NORMAL_COLOUR, 8); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormalTexture) { AddCommand(args, MODEL_VERTEX_NORMAL_TEXTURE, 8); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormalTextureColour) {
    AddCommand(args, MODEL_VERTEX_NORMAL_TEXTURE_COLOUR, 10);
}
QUILL_D3D_MODEL_BUILTIN(F_D3DModelBlock) { AddCommand(args, MODEL_BLOCK, 8); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelCylinder) { AddCommand(args, MODEL_CYLINDER, 10); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelCone) { AddCommand(args, MODEL_CONE, 10); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelEllipsoid) { AddCommand(args, MODEL_ELLIPSOID, 9); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelWall) { AddCommand(args, MODEL_WALL, 8); }
QUILL_D3D_MODEL_BUILTIN(F_D3DModelFloor) { AddCommand(args, MODEL_FLOOR, 8); }
