// The property operations of script objects: reading an own property and
// along the prototype chain, assignment, definition (with descriptor
// objects), deletion and instanceof, in the shape of ECMAScript 5.1's
// internal methods on this layer's representation (Javascript_Object.h).
//
// Values: a property value carries its attributes in its flags; an absent
// property is KIND_UNSET. Every out value receives a counted copy (a string
// or array gains a reference, an owned pointer is not owned by the copy) and
// its old content is released first, so callers release what they get.
//
// Hooks: the "[[GetOwnProperty]]", "[[DefineOwnProperty]]" and "[[Delete]]"
// that apply to an object are its own or, failing that, the nearest one up
// its prototype chain, always called with the object itself. Only hooks the
// layer stored count (Javascript_Object.h).
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class ZZObjectBase;

// [[GetOwnProperty]] through the hook that applies. A hook entry holding a
// null pointer ends the search and leaves out untouched; no hook: unset.
void JS_GetOwnProperty(ZZObjectBase* object, RValue* out, const char* name);
// The default hook: the named entry, else the slot of the name; an accessor
// property gives its getter's result (undefined without a getter).
void JS_DefaultGetOwnProperty(ZZObjectBase* object, RValue* out, const char* name);
// The hook of Arguments objects: a name of decimal digits (the empty name as
// 0, saturating at 2147483647) inside the element count reads that element;
// anything else goes to the default hook.
void JS_Arguments_GetOwnProperty(ZZObjectBase* object, RValue* out, const char* name);

// [[GetProperty]]: own, then each prototype; only KIND_UNSET is absent (a
// property holding undefined stops the walk).
void JS_GetProperty(ZZObjectBase* object, RValue* out, const char* name);
// [[Get]]: as JS_GetProperty, an accessor pair read through its getter
// (undefined without one). Absent stays KIND_UNSET.
void JS_Get(ZZObjectBase* object, RValue* out, const char* name);

// [[CanPut]]: an own property holding undefined counts as absent; an
// inherited data property answers by its writable bit; otherwise the
// object's extensibility (IsExtensible).
bool JS_CanPut(ZZObjectBase* object, const char* name);
// [[Put]]: refused by CanPut, throws TypeError "NoMessage" with throwFlag.
// An own data property keeps its attributes (Array and Arguments objects
// write their elements); an inherited accessor runs its setter; anything
// else defines the property with flags 7. A definition the hook refuses with
// JS_DEFINE_THROW throws TypeError "NoMessage".
void JS_Put(ZZObjectBase* object, const RValue* value, const char* name, bool throwFlag);

// [[DefineOwnProperty]] through the hook that applies (default when none or
// when the entry holds a null pointer). descriptor: a property value whose
// flags are the attributes, KIND_UNSET for no value.
int JS_DefineOwnProperty(ZZObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);
// The default hook (ES5 8.12.9 on one value with three attribute bits).
// Extensible only when "[[Extensible]]" is found and above 0.5.
int JS_DefaultDefineOwnProperty(ZZObjectBase* object, const char* name, const RValue* descriptor, bool throwFlag);

// Reads a descriptor object ("value", "writable", "enumerable",
// "configurable", "get", "set") into out: 0 done, 1 not a valid descriptor
// (not an object; a "get" or "set" neither callable nor undefined, or beside
// "value" or "writable"). A getter or setter makes out an accessor pair.
int JS_ToPropertyDescriptor(RValue* out, const RValue* descriptorObject);

// SameValue: numbers (reals, int32 and int64 alike) compare as doubles and
// NaN is never the same; strings by text; bools by value; undefined and null
// with themselves; objects by identity; other kinds never.
bool JS_SameValue(const RValue& a, const RValue& b);

// The default "[[Delete]]": out becomes a bool. A digit name of an Array or
// Arguments object makes that element undefined (the count stays); otherwise
// the named entry, else the slot, is removed when configurable. A
// non-configurable one with strict throws TypeError "Trying to delete a
// non-configurable variable in a strict mode script.".
void JS_DefaultDelete(ZZObjectBase* object, RValue* out, const char* name, bool strict);
// [[Delete]] through the hook that applies (the default when none).
void JS_Delete(ZZObjectBase* object, RValue* out, const char* name, bool strict);

// [[HasInstance]]: 1 when the function's prototype object (slot 0) is on the
// value's prototype chain, 0 when not or the value is no object, 2 when slot
// 0 holds no object.
int JS_HasInstance(ZZObjectBase* function, const RValue* value);
