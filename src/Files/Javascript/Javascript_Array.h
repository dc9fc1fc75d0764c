// Element storage of Array and Arguments objects: the element object in
// slot 1 (element i is its slot i, its slotCount the element count, its
// slotCapacity the room), indexed reads and writes without building names,
// digit-named properties, an array's "length" and the "[[GetOwnProperty]]"
// and "[[DefineOwnProperty]]" hooks of Array objects.
//
// An object is an array when its "[[Class]]" text is "Array" (so the Array
// prototype, whose class is "[[Array]]", is not). Storage holds at most
// JS_ELEMENT_LIMIT elements: a write, length or count beyond throws
// RangeError "NoMessage" and changes nothing.
//
// Values copied in and out take references; out values are released first.
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

// Whether name is all decimal digits (one or more, or also none when
// emptyCounts); *index receives its value, saturating at 2147483647.
bool JS_DigitName(const char* name, bool emptyCounts, int32_t* index);

// The element object of an Array or Arguments object (slot 1); null when the
// object has none.
ZZObjectBase* JS_ElementsOf(const ZZObjectBase* object);

// Stores a copy of value (flags 6, whatever its own) as element index,
// growing the capacity by half (or to index + 1) and turning the unset slots
// between the old count and index into undefined. False for a negative index
// or one past the limit.
bool JS_Elements_SetAt(ZZObjectBase* elements, int32_t index, const RValue* value);

// Reads key of the object held by objectValue (kind word exactly
// KIND_OBJECT). On an array a real integral key inside the count gives that
// element (a hole stays unset), outside it undefined; other keys, and every
// key of other objects, are looked up among the named entries by value
// (the element object's for an array). False, out untouched, when nothing
// answers.
bool JS_Array_GetIndexed(const RValue* objectValue, const RValue* key, RValue* out);
// Writes key: on an array a real integral key >= 0 is an element (true);
// every other key adds a named entry holding a copy of value with its
// attributes (false), to the element object of an array or to the object.
bool JS_Array_PutIndexed(const RValue* objectValue, const RValue* key, const RValue* value);
// A digit name (the empty name as 0) goes to JS_Array_PutIndexed, any other
// to JS_DefineOwnProperty without throwing. Returns JS_DEFINE_DONE for an
// element, else the definition's result.
int JS_Array_PutNamed(ZZObjectBase* array, const RValue* value, const char* name);
// A digit name (the empty name as 0) inside the element count overwrites that
// element (value copied with its attributes); any other name, and a digit
// name at or past the count, is defined as a property without throwing.
void JS_Arguments_PutNamed(ZZObjectBase* arguments, const RValue* value, const char* name);

// out := the element count of an array as a real; 0 for anything else.
void JS_Array_GetLength(RValue* out, ZZObjectBase* object);
// The "length" setter of arrays (native form; self is the array, argument 0
// the new length read as int32). Shorter releases the elements past it
// (left unset), longer adds undefined elements. A negative length changes
// nothing; one past the limit throws RangeError. result is not written.
void JS_Array_SetLength(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The "[[GetOwnProperty]]" of Array objects: a name of one or more digits
// reads the element storage (JS_Array_GetIndexed), any other name the
// default hook.
void JS_Array_GetOwnProperty(ZZObjectBase* array, RValue* out, const char* name);
// The "[[DefineOwnProperty]]" of Array objects: a digit name (the empty name
// as 0) stores the descriptor's value as an element; any other name the
// default hook.
int JS_Array_DefineOwnProperty(ZZObjectBase* array, const char* name, const RValue* descriptor, bool throwFlag);
