// The comparisons of the script object layer that convert their operands:
// abstract equality (==) and the abstract relational comparison (x < y) from
// which the interpreter builds <, <=, > and >=. Both may run script code
// ("valueOf", "toString"). Strict equality is JS_StrictEquals
// (Javascript_Call.h).
//
// Result codes: 0 done, 1 a conversion failed (a TypeError has been thrown),
// 2 an exception propagates.
//
// Thread: main thread only.
#pragma once

#include "Files/Code/Code_Value.h"

// Writes only result's payload: 1.0 equal, 0.0 not; its kind is the caller's.
// Numbers are reals, int32 and int64 alike; arrays, pointers, vectors,
// matrices, accessors, iterators and unset values equal nothing.
int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y);
// result becomes a real 1.0 (x < y) or 0.0, or KIND_UNDEFINED when either
// number is NaN. leftFirst: x is converted to a primitive before y. Strings
// compare by code point.
int JS_RelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
