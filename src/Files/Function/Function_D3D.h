// The 3D built-ins: 3D mode and its render states, the legacy primitives and
// shapes, projections, the world transform and its stack, matrices, the view
// frustum, lights, the 3D models, alpha blending and the flushes.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"

// Registers the family's 95 built-ins in their order at the "3D.." step of
// the header pass; a built-in's callable id is its position, so the order is
// part of the interface. The model built-ins stand in their places with
// F_D3DModelNotYetAvailable until the models fill them (by name, through
// Code_Function_Replace).
void InitD3DFunctions();
constexpr int32_t D3D_FUNCTION_COUNT = 95;
// The names of the 26 model built-ins, in their order (the 66th to 91st
// records).
constexpr int32_t D3D_MODEL_FUNCTION_COUNT = 26;
constexpr int32_t D3D_FIRST_MODEL_FUNCTION = 65;  // 0-based position in the family
extern const char* const kD3DModelFunctionNames[D3D_MODEL_FUNCTION_COUNT];

// The stand-in of a model built-in: writes "<name>: not yet available" to the
// debug console and leaves the result as the caller made it.
void F_D3DModelNotYetAvailable(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
