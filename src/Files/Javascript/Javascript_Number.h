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

// [[DefaultValue]]: "valueOf" then "toString" for a Number hint (KIND_REAL,
// KIND_INT32, KIND_INT64), the other order for KIND_STRING, and with any
// other hint the String order for a Date object only. Each name that is
// callable is called with the object as this and no arguments; the first
// primitive result is copied into result (its old content released), code 0.
// A call that raises gives code 2 at once; no primitive at all gives code 1
// without a throw (the caller reports), result unchanged.
int JS_Object_DefaultValue(ZZObjectBase* object, RValue* result, int hint);

// result := the text of value (code 0): numbers by the number-text layout
// (int32 and int64 by their numeric value), strings themselves, "undefined",
// "null", "true", "false", an object through its String-hint primitive, any
// other kind "[[unknown]]". result is set unset first without being released
// (pass an empty value); a failed (1) or raising (2) object conversion
// leaves it unset.
int JS_ToString(RValue* result, const RValue* value);
// result (released) := the number as a real integer: ToUint32 in
// 0..4294967295, ToInt32 in -2147483648..2147483647. NaN, the infinities and
// magnitudes of 2^63 and above give 0. A failed conversion passes its code on
// with result unchanged.
int JS_ToInt32(RValue* result, const RValue* value);
int JS_ToUint32(RValue* result, const RValue* value);
// ToInteger: NaN (and a failed conversion, whose exception stays pending)
// gives 0; infinities and zeros stay; else truncated toward zero.
double JS_ToInteger(const RValue* value);

class CInstance;
// "isNaN" and "isFinite" of argument 0 (undefined when there is none): a
// KIND_BOOL result; a failed conversion counts as NaN.
void F_JS_isNaN(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_isFinite(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The object text of RValue text (a value's text in the engine's string
// functions): appends the result of a callable "toString" when it is a
// string; anything else appends nothing. A conversion that raises leaves its
// exception pending.
void JS_AppendObjectText(ZZObjectBase* object, char** cursor, char** buffer, int* capacity, int64_t visitStart);
