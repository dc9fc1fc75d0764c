// The makers of the script object layer's basic objects: the plain object
// every other kind starts from, function objects over natives and over the
// engine's built-in functions and variable accessors, accessor pairs, and
// element objects.
//
// Every object made here is registered in the ObjectTable and belongs to the
// collector; the values that hold objects count no references.
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Variable/Variable_BuiltIn.h"

class CInstance;
class ZZObjectBase;

// The Object constructor's plain object, in the native form (its arguments
// are ignored): result (released first) becomes a new object value with one
// unset slot per instance variable and, in this order, "[[Prototype]]"
// Object.prototype, "[[Class]]" "Object", "[[Extensible]]" true and the
// default "[[GetOwnProperty]]", "[[Delete]]" and "[[DefineOwnProperty]]"
// hooks, all flags 0. Also the "[[Construct]]" of native function objects.
void JS_NewObject(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The same object without a value around it.
ZZObjectBase* JS_NewPlainObject();

// A function object over a built-in variable's getter or setter: a new object
// without the plain object's hooks, with "[[Prototype]]" Function.prototype,
// "[[Class]]" "Function", "[[Extensible]]" true, "[[Call_Cpp_Builtin]]" the
// routine, "[[HasInstance]]", "[[Construct]]" JS_NewObject and "length".
// Getters and setters share one form; half says which the routine is, and it
// is called only as that.
enum class JS_AccessorHalf { Getter, Setter };
ZZObjectBase* JS_CreateNativeFunction(BuiltinGetter routine, int32_t length, JS_AccessorHalf half);
// An accessor pair over a built-in variable: slot 0 a function object of the
// getter (length 0), slot 1 one of the setter (length 1), each as
// KIND_ACCESSOR; a half whose routine is null stays unset.
ZZObjectBase* JS_CreateBuiltinAccessor(BuiltinGetter getter, BuiltinSetter setter);

// A function object over a layer native, called with any this object:
// "[[Prototype]]" Function.prototype, "[[Class]]" "Function", "[[Extensible]]"
// true, "[[Call_Cpp]]" native, "[[HasInstance]]", "[[Construct]]" JS_NewObject
// when withConstruct, and "length" as a real; flags 0. Its hooks come from
// Function.prototype.
ZZObjectBase* JS_CreateCppFunction(BuiltinProc native, int32_t length, bool withConstruct);
// An accessor pair whose halves are JS_CreateCppFunction(getter / setter,
// length 0, no construct); both halves always filled.
ZZObjectBase* JS_CreateNativeAccessor(BuiltinProc getter, BuiltinProc setter);
// The function object of built-in function index (a record of the built-in
// function table) as JS_CreateCppFunction makes it, with "length" the
// record's argument count. The engine's built-ins get their self only when
// the this object is a game instance; the layer's intrinsics get any this
// object. Null for an index outside the table.
ZZObjectBase* JS_CreateBuiltinFunction(int32_t index);

// An accessor pair (sub-kind 2, two slots) whose getter and setter halves hold
// the given function objects as KIND_ACCESSOR; a null object leaves that half
// unset.
ZZObjectBase* JS_NewAccessorPair(ZZObjectBase* getter, ZZObjectBase* setter);

// An element object of count elements of kind kind (KIND_UNDEFINED or
// KIND_UNSET) with no named entries; its capacity is at least count, and the
// slots past the count are unset. count must lie in 0 .. JS_ELEMENT_LIMIT.
ZZObjectBase* JS_NewElementObject(int32_t count, uint32_t kind);

// ------------------------------------------------- errors and script functions

// An error object: a plain object with "[[Prototype]]" prototype (null when
// the library has not made it), "[[Class]]" "Error", "[[Extensible]]" true,
// "message" the text of argument 0 (ToString of a non-string; undefined or no
// argument: empty) and "name" name, both flags 0, and a companion object in
// slot 0. result (released first) holds it. A message whose conversion fails
// or raises is the empty text (the exception stays pending).
void JS_Error_ConstructNamed(const char* name, ZZObjectBase* prototype, RValue& result, CInstance* self,
                             CInstance* other, int32_t argc, RValue* args);
// The seven error constructors over their library prototypes.
void JS_Error_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_EvalError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_RangeError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_ReferenceError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_SyntaxError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_TypeError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void JS_URIError_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Slot 0 of a Boolean, error or script function object: a new object holding
// "constructor" = owner (flags 6) and "[[Prototype]]" Object.prototype,
// stored as KIND_OBJECT with flags 6.
void JS_AddCompanionObject(ZZObjectBase* owner);

// "@@script_ref@@"(callable id): result (released) := the function object of
// script id - 100000: "[[Call_Script]]" the script, "[[Code]]" its byte code
// (none for a compiled script), "[[Scope]]" the locals of the running
// interpreter call (kept alive: the frame no longer frees them), "length"
// the code object's argument count, "[[Construct]]"
// JS_ScriptFunction_Construct and the public prototype in slot 0. An id that
// names no script leaves result alone.
void F_JS_ScriptRef(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// The script function object of callable id (100000 + script index), as
// "@@script_ref@@" makes it; null for an id that names no script.
ZZObjectBase* JS_NewScriptFunction(int32_t callableId);
// Puts the function object of callable id on the global object under name
// (flags 7): how a game's scripts are published by name with the layer on.
void JS_PublishScript(const char* name, int32_t callableId);
// new F(...): a plain object whose "[[Prototype]]" is slot 0 of self (null
// when that holds no object), on which the script runs as this; the call's
// result and code are dropped, so result is always the new object (an
// exception stays pending and unwinds when control is back in the
// interpreter).
void JS_ScriptFunction_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// result (released) := a descriptor object of a property value (its flags
// the attributes): "get" and "set" for an accessor pair, else "value" and
// "writable"; then "enumerable" and "configurable", all defined with flags 7.
// Undefined for an unset or undefined value.
void JS_FromPropertyDescriptor(RValue* result, const RValue* descriptor);

// new Boolean(v): a plain object with "[[Prototype]]" Boolean.prototype,
// "[[Class]]" "Boolean" and "[[PrimitiveValue]]" the bool (KIND_BOOL) of
// ToBoolean of argument 0 (false without one), and a companion object in
// slot 0; result (released first) holds it.
void JS_Boolean_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
