// Calls of function objects (script functions, natives, the getters and
// setters of accessor pairs), the Arguments object of a call, and the simple
// conversions and tests: typeof, ToBoolean, ToObject, IsCallable and strict
// equality.
//
// A function object is callable through a "[[Call_Script]]" (a script of the
// loaded game) or a "[[Call_Cpp]]" (a native) entry the layer stored; a
// getter or setter function may instead carry "[[Call_Cpp_Builtin]]" (a
// built-in variable's accessor). Natives are called as (result, this, this,
// argument count, arguments); the engine's built-ins and variable accessors
// get the this object only when it is a game instance, else null.
//
// Calls nest at most JS_CALL_DEPTH_LIMIT deep: one more throws RangeError
// "NoMessage" and calls nothing.
//
// Script functions run in the byte-code interpreter on a fresh locals object
// (its outer scope the function's "[[Scope]]") with the call's Arguments
// object in slot 0; a script that runs compiled runs its entry, with the this
// object as self and other.
//
// Thread: main thread only; calls nest on the native stack.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"
#include "Files/Javascript/Javascript_Number.h"

class CInstance;
class ZZObjectBase;

constexpr int32_t JS_CALL_DEPTH_LIMIT = 1000;

// Result codes of calls (JS_CONVERT_* of Javascript_Number.h): 0 done, 1 not
// callable (JS_CallFunctionValue only), 2 an exception propagates.
constexpr int JS_CALL_OK = JS_CONVERT_OK;
constexpr int JS_CALL_NOT_OBJECT = JS_CONVERT_FAILED;
constexpr int JS_CALL_EXCEPTION = JS_CONVERT_EXCEPTION;

// Calls function with thisObject (may be null) and argc borrowed arguments;
// the result lands in out. A function that is not callable is not called and
// out is left as it was. An engine built-in gets out released first, as the
// call bridge does.
int JS_Call(ZZObjectBase* thisObject, RValue* out, ZZObjectBase* function, int32_t argc, RValue* args);
// JS_Call of a KIND_OBJECT value; any other kind gives JS_CALL_NOT_OBJECT.
int JS_CallFunctionValue(ZZObjectBase* thisObject, RValue* out, const RValue* function, int32_t argc, RValue* args);
// The getter of an accessor pair value into out (released first): undefined
// when the getter half is unset. Nothing happens for any other value.
void JS_CallGetter(ZZObjectBase* thisObject, RValue* out, const RValue* accessor);
// The setter of an accessor pair value with value; its result is dropped.
// With the setter half unset nothing is called and *accessor becomes
// undefined (its kind word only). Nothing happens for any other value.
void JS_CallSetter(ZZObjectBase* thisObject, const RValue* value, RValue* accessor);

// out (released first) := a new Arguments object of the call: "length" argc
// (flags 6), one element per argument (flags 7) and undefined elements up to
// the callee's "length", "callee" (flags 6) unless leaveOutCallee.
void JS_CreateArgumentsObject(RValue* out, ZZObjectBase* callee, int32_t argc, RValue* args, bool leaveOutCallee);

bool JS_Object_IsCallable(const ZZObjectBase* object);
// Objects by their call entries; numbers, strings, undefined, unset, null
// and bools are not; any other kind is the fatal error "unhandled type for
// JS_IsCallable".
bool JS_IsCallable(const RValue* value);

// The typeof text of a value ("number", "string", "undefined", "function",
// "object", "boolean"; "[[unknown]]" for the engine's other kinds).
const char* JS_TypeOfText(const RValue* value);
// Numbers are false for 0 and NaN, strings for the empty text, undefined and
// null false, objects true, bools by value; any other kind (unset included)
// is the fatal error "unhandled type (%d) for JS_ToBoolean" and false.
bool JS_ToBoolean(const RValue* value);

// ToObject: out (released first) becomes a wrapper object of a primitive or
// a copy of an object value. Numbers (reals, int32 and int64) give Number
// objects, bools Boolean objects, strings String objects. Returns 0 done, 1
// for undefined, null or an unhandled kind (reported as a fatal error).
int F_JS_ToObject(RValue* out, const RValue* value);
// The Object function called without new (native form): converts argument 0
// into result. 1 for undefined or null; the whole kind word is tested, so an
// int64 or a kind with marks is the fatal error "Calling ToObject on an
// unhandled type %d" (and 0).
int JS_ToObjectForConstructor(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// For Object.defineProperties: only an object is taken (0); every other kind
// gives 1, with a debug-console line for numbers and strings and the fatal
// error "unhandled type for F_JS_ToObject" for bools and other kinds.
int JS_ToObjectOrReport(RValue* out, const RValue* value);

// ===: numbers (reals, int32 and int64 alike) by value with NaN unequal and
// 0 equal to -0; strings by text; bools by value; undefined and null with
// themselves; objects by identity; anything else false.
bool JS_StrictEquals(const RValue& x, const RValue& y);

// The first step of script_execute: with the layer on and argument 0 a
// callable object, calls it with self as this and the arguments after it,
// and returns true; false (nothing done) otherwise.
bool JS_ScriptExecute_CallObject(RValue& result, CInstance* self, int32_t argc, RValue* args);
