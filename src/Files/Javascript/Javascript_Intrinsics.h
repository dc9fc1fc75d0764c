// The compiler intrinsics of the script object layer: built-in functions
// whose names begin with "@@" (and three test hooks) that compiled code calls
// by index through the call bridge, registered in every game whether the
// layer is on or off.
//
// Natives have the built-in form; self is the this object (any script
// object). The exception intrinsics are in Javascript_Exception, "@@script_ref@@"
// in Javascript_Create. The intrinsics of parts of the layer built later
// (object and array literals, new and instanceof)
// are registered in their places and do nothing yet, naming themselves once
// on the debug console when first called.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

class CInstance;

// Appends the 21 intrinsic records to the built-in function table, in their
// fixed order, each with registration flag 1. The last step of the
// platform-service registration.
void JS_RegisterIntrinsics();

// The intrinsic table: registration order, argument counts and natives.
struct JS_IntrinsicRecord {
    const char* name;
    int32_t argCount;
    BuiltinProc native;
};
constexpr int32_t JS_INTRINSIC_COUNT = 21;
extern const JS_IntrinsicRecord JS_Intrinsics[JS_INTRINSIC_COUNT];

// "$ERROR", "ERROR", "testFailed": the text of argument 0 as a fatal
// run-time error, shown as it is (never used as a format).
void F_JS_Error(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@typeof@@": result := the typeof text of argument 0.
void F_JS_TypeOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@delete@@": result := undefined. Argument 0 is the caller's value
// (borrowed through the bridge), so nothing is released here.
void F_JS_Delete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@This@@": result := the self object.
void F_JS_This(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@GlobalScope@@": result := the innermost object of the scope chain.
void F_JS_GlobalScope(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// "@@NewProperty@@"(setter, getter): result := a new accessor pair whose
// halves hold the arguments that are objects (KIND_ACCESSOR); the others are
// left unset.
void F_JS_NewProperty(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
