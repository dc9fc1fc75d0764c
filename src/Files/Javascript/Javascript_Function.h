// The Function and Object library of the script object layer: Function.prototype
// ("toString", "apply", "call", "bind") and the Function constructor,
// Object.prototype with its six members, and the Object constructor with its
// thirteen functions. Members are natives (self = the this object; null when
// a call gives none); a member reads a missing argument as undefined and
// raises errors through the throwers (Javascript_Exception.h).
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

// Function.prototype and the Function constructor ("Function" on the global
// object, flags 0); sets the library's Function-prototype reference first.
void JS_InitFunction();
// Object.prototype and the Object constructor ("Object" on the global object,
// flags 0); Function.prototype, the global object and the engine-API object
// get Object.prototype as their "[[Prototype]]".
void JS_InitObject();

// The arguments most calls take: more than this many raise RangeError
// "NoMessage" in apply.
constexpr int32_t JS_APPLY_ARGUMENT_LIMIT = 65535;

void F_JS_FunctionPrototype_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Function_Stub(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Function_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Function_apply(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Function_call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

void F_JS_Object_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Object_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_toLocaleString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_valueOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_hasOwnProperty(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_Object_IsPrototypeOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_propertyIsEnumerable(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

void F_JS_Object_getPrototypeOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_getOwnPropertyDescriptor(RValue& result, CInstance* self, CInstance* other, int32_t argc,
                                          RValue* args);
void F_JS_Object_getOwnPropertyNames(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_create(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_defineProperty(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_defineProperties(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_seal(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_freeze(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_preventExtensions(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_isSealed(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_isFrozen(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_isExtensible(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Object_keys(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
