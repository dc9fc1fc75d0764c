// The Number and Boolean libraries of the script object layer: the Number
// constructor with its constants, Number objects and the six members of
// Number.prototype; the Boolean constructor and the two members of
// Boolean.prototype.
//
// Number text: toString with a radix joins the radix digits of the integer
// part and of the fraction (the fraction ends where the value's last place
// does); toFixed, toExponential and toPrecision write the C library's "%.*f",
// "%.*e" and "%.*g" texts, so ties go to even and infinities print as "inf".
// The three formatters need a number "[[PrimitiveValue]]" on this; without
// one they raise TypeError "NoMessage".
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

class CInstance;
class ZZObjectBase;

// Number.prototype ("[[Class]]" "Number", primitive +0, parent
// Object.prototype) with its members (flags 6), the constructor (its own
// parent Object.prototype, so no "call" and "apply") with MAX_VALUE,
// MIN_VALUE, NaN, NEGATIVE_INFINITY and POSITIVE_INFINITY (flags 0), and
// "Number" on the global object. After JS_InitErrors.
void JS_InitNumber();
// Boolean.prototype ("[[Class]]" "Boolean", primitive false; toString and
// valueOf with flags 0), the constructor and "Boolean" on the global object.
void JS_InitBoolean();

// new Number(v): result (released first) := a plain object with
// "[[Prototype]]" Number.prototype, "[[Class]]" "Number", "[[Extensible]]"
// true and "[[PrimitiveValue]]" ToNumber of argument 0 (+0 without one; a
// failed conversion also gives +0 and is not reported).
void JS_Number_Construct(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
// Number(v): +0 without argument, else ToNumber of argument 0; a failed
// conversion is TypeError "Could not convert to a number".
void F_JS_Number_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Number_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Number_toLocaleString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Number_valueOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Number_toFixed(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Number_toExponential(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Number_toPrecision(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Boolean(v): a KIND_BOOL, false without argument, else ToBoolean of
// argument 0.
void F_JS_Boolean_Call(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Boolean_toString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JS_Boolean_valueOf(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Stores prototype in slot 0 of constructor as a KIND_OBJECT with flags,
// growing its slots to the reserved two first.
void JS_SetPrototypeSlot(ZZObjectBase* constructor, ZZObjectBase* prototype, uint32_t flags);
