// The script object layer's library start-up, the global object and the
// engine-API object "ql", and the intrinsics and global functions that sit
// with them: "@@new@@", "@@instanceof@@", "@@NewObject@@", "parseInt",
// "parseFloat" and the shared native of unimplemented members.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

// Builds the library on the global object, in its order: Function, the
// global object, Object, Array, String, Math, Boolean, the seven error
// types, Number, Date, RegExp, JSON. Every library reference is overwritten, and they are collector
// roots (with the pending exception value), so no maker builds on a freed
// prototype.
void JS_Init();
// The global object's values and functions, "ql" and "global", and the
// engine-API object behind the global object on the scope chain.
void JS_InitGlobalObject();

// The engine-API object; null before JS_InitGlobalObject.
extern ZZObjectBase* JS_ApiObject;

// The infinity value (payload bits 0x7FF0000000000000).
extern const RValue JS_InfinityValue;

// ReferenceError "unimplemented function".
void F_JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// parseInt(string, radix): the five skipped bytes, sign, "0x" for radix 0 or
// 16, digits wrapping in 32 bits; NaN without digits or for a radix outside
// 2..36.
void F_JS_parseInt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// parseFloat(string): strtod after the five skipped bytes; NaN when nothing
// is read or the value overflows.
void F_JS_parseFloat(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@new@@"(F, arguments...): F's own "[[Construct]]" with F as self.
void F_JS_New(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@instanceof@@"(F, V): a bool through F's "[[HasInstance]]".
void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@NewObject@@"(name, value, ...): a plain object with (argc + 1) / 2
// properties, flags 7; a missing last value is undefined.
void F_JS_NewObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The "resource" object on the global object (flags 1): every asset's name
// with its index (real, flags 1), table by table (objects, sprites, legacy
// sounds, audio assets, backgrounds, paths, fonts, timelines, scripts, rooms;
// shaders have no table yet); a name in two tables keeps the later index.
void JS_CreateResourceObject();
