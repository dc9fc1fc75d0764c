// Number conversion of the script object layer. The number-text rule and the
// character tests it uses (JS_TextToNumber, JS_IsWhiteSpace, JS_DigitValue,
// JS_IsDigitChar) sit below, in Files/Code/Code_Convert, because the engine's
// argument getters read strings by the same rule.
//
// Thread: main thread.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"

// Result codes of conversions that may run script code.
constexpr int JS_CONVERT_OK = 0;
constexpr int JS_CONVERT_FAILED = 1;     // no primitive value, or an unhandled kind
constexpr int JS_CONVERT_EXCEPTION = 2;  // an exception is propagating

// The layer's NaN: payload bits 0x7FFFFFFFFFFFFFFF.
extern const RValue JS_NaNValue;

// result becomes a real (code 0): reals and bools keep their number, int32 and
// int64 convert, null is +0, undefined NaN, a string is read by the number-text
// rule, an object goes through its primitive value. Arrays, pointers and the
// other kinds leave result unchanged, code 0.
int JS_ToNumber(RValue* result, const RValue* value);
// Copy of a primitive value (code 0); an object goes through its default
// value; any other kind is the fatal error "unhandled type for
// F_JS_ToPrimitive" with code 1. hint: KIND_STRING asks for String,
// KIND_REAL/KIND_INT32/KIND_INT64 for Number.
int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint);
// The default value of an object, provided by the object layer when it is
// built. Until one is installed every object gives code 1 (no primitive).
using JS_DefaultValueFn = int (*)(ZZObjectBase* object, RValue* result, int hint);
void JS_SetObjectDefaultValue(JS_DefaultValueFn fn);
