// The 3D model built-ins (d3d_model_*): they convert their arguments and call
// the models (Graphics_3D_Model). InitD3DFunctions registers them in their
// places in the 3D family. The id and integer values are rounded to the
// nearest integer, closed is true at 0.5 and above, other numbers become
// floats; only d3d_model_load and d3d_model_save check kinds.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"

#define QUILL_D3D_MODEL_BUILTIN(name)                                                                                \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

QUILL_D3D_MODEL_BUILTIN(F_D3DModelCreate);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelDestroy);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelClear);
// (id, file name): -1 unless id is a real and the name a string; 0 with
// "d3d_model_load - unable to find file %s\n" on the debug console when the
// file is neither in the save area nor in the game folder (the model is
// untouched); else 1, whatever the load itself gives.
QUILL_D3D_MODEL_BUILTIN(F_D3DModelLoad);
// (id, file name) → -1; the file goes into the save area.
QUILL_D3D_MODEL_BUILTIN(F_D3DModelSave);
// (id, x, y, z, texture)
QUILL_D3D_MODEL_BUILTIN(F_D3DModelDraw);
// (id, values...): the commands, values in the order of their kind.
QUILL_D3D_MODEL_BUILTIN(F_D3DModelPrimitiveBegin);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelPrimitiveEnd);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertex);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexColour);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexTexture);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexTextureColour);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormal);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormalColour);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormalTexture);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelVertexNormalTextureColour);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelBlock);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelCylinder);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelCone);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelEllipsoid);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelWall);
QUILL_D3D_MODEL_BUILTIN(F_D3DModelFloor);
