/*
 * Converts script values to numbers, integers, text and primitives. Primitive kinds are handled
 * directly, while an object first goes through F_JS_ToPrimitive, which calls whatever function
 * g_defaultValue holds; JS_Object_DefaultValue has the matching signature and tries the object's
 * valueOf and toString. JS_ToNumber is the base of the integer conversions and of isNaN and
 * isFinite. Those object methods run script, so a conversion reports a result code, or leaves the
 * exception pending where it returns a plain number. An object has no primitive until a
 * default-value function is installed.
 */
#include "Files/Javascript/Javascript_Number.h"

#include <cmath>
#include <utility>

#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_NumberText.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"

namespace {

// Sets the bits through v64, which shares its storage with val, so the payload is exact; assigning
// NAN to val would not fix which NaN it is.
RValue MakeNaN() {
    RValue v;
    v.kind = KIND_REAL;
    v.v64 = 0x7FFFFFFFFFFFFFFFll;
    return v;
}

int NoDefaultValue(ZZObjectBase*, RValue*, int) { return JS_CONVERT_FAILED; }
// Never null: it starts as NoDefaultValue and JS_SetObjectDefaultValue puts that back for a null
// fn, so F_JS_ToPrimitive calls it untested.
JS_DefaultValueFn g_defaultValue = NoDefaultValue;

}  // namespace

// Filled in while statics are initialised, so static initialisers in other source files must not
// rely on it.
const RValue JS_NaNValue = MakeNaN();

void JS_SetObjectDefaultValue(JS_DefaultValueFn fn) { g_defaultValue = fn ? fn : NoDefaultValue; }

int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint) {
    if (JS_IsPrimitive(*value)) {
        *result = *value;
        return JS_CONVERT_OK;
    }
    if (value->Kind() == KIND_OBJECT) return g_defaultValue(value->pObj, result, hint);
    ZZError("unhandled type for F_JS_ToPrimitive");
    return JS_CONVERT_FAILED;
}

int JS_ToNumber(RValue* result, const RValue* value) {
    double d;
    switch (value->kind & KIND_MASK) {
        case KIND_REAL:
        case KIND_BOOL:
            d = value->val;
            break;
        case KIND_INT32:
            d = value->v32;
            break;
        case KIND_INT64:
            // Above 2^53 a double cannot hold every integer: 9007199254740993 becomes
            // 9007199254740992.
            d = static_cast<double>(value->v64);
            break;
        case KIND_NULL:
            d = 0.0;
            break;
        case KIND_UNDEFINED:
            *result = JS_NaNValue;
            return JS_CONVERT_OK;
        case KIND_STRING:
            d = JS_TextToNumber(value->GetString());
            break;
        case KIND_OBJECT: {
            RValue primitive;
            // The Number hint makes JS_Object_DefaultValue try valueOf before toString.
            int code = F_JS_ToPrimitive(&primitive, value, KIND_REAL);
            // A primitive that is itself an object would loop; it is no number.
            if (code == JS_CONVERT_OK && primitive.Kind() == KIND_OBJECT) code = JS_CONVERT_FAILED;
            // Recurses one level at most, since an object was ruled out just above; a string from
            // toString is then read as a number.
            if (code == JS_CONVERT_OK) code = JS_ToNumber(result, &primitive);
            primitive.Free();
            return code;
        }
        default:
            return JS_CONVERT_OK;
    }
    // The number is already in d, so releasing result here is harmless even when result and value
    // are the same RValue.
    result->Free();
    result->kind = KIND_REAL;
    result->val = d;
    return JS_CONVERT_OK;
}

// ------------------------------------------------------------ default value

namespace {

bool NumberHint(int hint) { return hint == KIND_REAL || hint == KIND_INT32 || hint == KIND_INT64; }

// Calls object's method name when it is callable: 0 a primitive landed in
// result, 1 none (not callable, or an object came back), 2 it raised.
int TryMethod(ZZObjectBase* object, RValue* result, const char* name) {
    RValue method = JS_Unset();
    JS_Get(object, &method, name);
    const bool callable = method.Kind() == KIND_OBJECT && JS_Object_IsCallable(method.pObj);
    if (!callable) {
        method.Free();
        return JS_CONVERT_FAILED;
    }
    RValue answer;
    // method stays held until the call has returned; the object's own property may be replaced by
    // the script that runs.
    const int code = JS_Call(object, &answer, method.pObj, 0, nullptr);
    method.Free();
    if (code == JS_CALL_EXCEPTION) {
        answer.Free();
        return JS_CONVERT_EXCEPTION;
    }
    if (!JS_IsPrimitive(answer)) {
        answer.Free();
        return JS_CONVERT_FAILED;
    }
    // result is touched only once a primitive is certain, so a failed first method leaves it
    // intact for the second try.
    result->Free();
    *result = std::move(answer);
    return JS_CONVERT_OK;
}

}  // namespace

// Only JS_CONVERT_FAILED moves on to the second method; a primitive or a raised exception from the
// first ends the search. For a plain object whose valueOf returns the object itself, a Number hint
// therefore ends up with the text of toString.
int JS_Object_DefaultValue(ZZObjectBase* object, RValue* result, int hint) {
    bool stringOrder = hint == KIND_STRING;
    if (!stringOrder && !NumberHint(hint)) stringOrder = JS_ClassIs(object, "Date");
    const char* first = stringOrder ? "toString" : "valueOf";
    const char* second = stringOrder ? "valueOf" : "toString";
    const int code = TryMethod(object, result, first);
    if (code != JS_CONVERT_FAILED) return code;
    return TryMethod(object, result, second);
}

// ------------------------------------------------------------------- text

int JS_ToString(RValue* result, const RValue* value) {
    // The old kind is overwritten before value is read, so result and value must be different
    // RValues.
    result->kind = KIND_UNSET;
    const char* text = nullptr;
    char buffer[256];
    double d = 0.0;
    switch (value->Kind()) {
        case KIND_REAL:
        case KIND_INT32:
        case KIND_INT64:
            JS_NumberOf(*value, &d);
            if (d == 0.0) {
                text = "0";  // negative zero too
            } else {
                text = NumberText_Format(buffer, d, sizeof buffer) != nullptr ? buffer : "NaN";
            }
            break;
        case KIND_STRING: {
            RValue copy(*value);
            // The flags belong to the place the string was read from, such as a property slot, not
            // to the text.
            copy.flags = 0;
            *result = std::move(copy);
            return JS_CONVERT_OK;
        }
        case KIND_UNDEFINED:
            text = "undefined";
            break;
        case KIND_NULL:
            text = "null";
            break;
        case KIND_BOOL:
            text = value->val != 0.0 ? "true" : "false";
            break;
        case KIND_OBJECT: {
            RValue primitive;
            int code = F_JS_ToPrimitive(&primitive, value, KIND_STRING);
            if (code == JS_CONVERT_OK && primitive.Kind() == KIND_OBJECT) code = JS_CONVERT_FAILED;
            if (code == JS_CONVERT_OK) code = JS_ToString(result, &primitive);
            primitive.Free();
            return code;
        }
        default:
            text = "[[unknown]]";
            break;
    }
    result->v64 = 0;
    result->kind = KIND_UNDEFINED;
    ZZSetString(result, text);
    return JS_CONVERT_OK;
}

// ------------------------------------------------------------ integers

namespace {

// The low 32 bits of the number truncated toward zero; 0 for NaN, the
// infinities and magnitudes of 2^63 and above.
int ToUint32Bits(const RValue* value, uint32_t* bits) {
    RValue number;
    const int code = JS_ToNumber(&number, value);
    if (code != JS_CONVERT_OK) {
        number.Free();
        return code;
    }
    // An array gives code 0 without storing a number, so the kind decides; such a value counts as
    // 0.
    const double d = number.Kind() == KIND_REAL ? number.val : 0.0;
    *bits = 0;
    // Converting a double outside the int64 range is undefined in C++, hence the limit before the
    // cast. Going through int64 keeps the wrap for negatives: -1 becomes 4294967295, and
    // 4294967298.7 becomes 2.
    if (std::isfinite(d) && std::fabs(d) < 9223372036854775808.0) {
        *bits = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(std::trunc(d))));
    }
    return JS_CONVERT_OK;
}

void SetReal(RValue* result, double d) {
    result->Free();
    result->val = d;
    result->kind = KIND_REAL;
}

}  // namespace

int JS_ToUint32(RValue* result, const RValue* value) {
    uint32_t bits = 0;
    const int code = ToUint32Bits(value, &bits);
    if (code == JS_CONVERT_OK) SetReal(result, bits);
    return code;
}

// The same bits as JS_ToUint32, read as signed: 3000000000 gives -1294967296.
int JS_ToInt32(RValue* result, const RValue* value) {
    uint32_t bits = 0;
    const int code = ToUint32Bits(value, &bits);
    if (code == JS_CONVERT_OK) SetReal(result, static_cast<int32_t>(bits));
    return code;
}

// The result code is lost here, so a caller that must tell a raised exception from a real 0 tests
// JS_Unwinding afterwards. -3.7 gives -3.
double JS_ToInteger(const RValue* value) {
    RValue number;
    const int code = JS_ToNumber(&number, value);
    const double d = code == JS_CONVERT_OK && number.Kind() == KIND_REAL ? number.val : NAN;
    number.Free();
    if (std::isnan(d)) return 0.0;
    if (std::isinf(d) || d == 0.0) return d;
    return std::trunc(d);
}

namespace {

// The number of argument 0 (undefined when absent); NaN when it fails.
double ArgumentNumber(int32_t argc, RValue* args) {
    const RValue undefined;
    RValue number;
    // A missing argument is converted as undefined and so becomes NaN: isNaN() is true and
    // isFinite() false.
    const int code = JS_ToNumber(&number, argc > 0 && args != nullptr ? &args[0] : &undefined);
    const double d = code == JS_CONVERT_OK && number.Kind() == KIND_REAL ? number.val : NAN;
    number.Free();
    return d;
}

void SetBool(RValue& result, bool b) {
    result.Free();
    result.val = b ? 1.0 : 0.0;
    result.kind = KIND_BOOL;
}

}  // namespace

void F_JS_isNaN(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetBool(result, std::isnan(ArgumentNumber(argc, args)));
}

void F_JS_isFinite(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetBool(result, std::isfinite(ArgumentNumber(argc, args)));
}

// ------------------------------------------------------- object text

void JS_AppendObjectText(ZZObjectBase* object, char** cursor, char** buffer, int* capacity, int64_t) {
    RValue method = JS_Unset();
    JS_Get(object, &method, "toString");
    if (method.Kind() == KIND_OBJECT && JS_Object_IsCallable(method.pObj)) {
        RValue text;
        JS_Call(object, &text, method.pObj, 0, nullptr);
        // The text is appended before text is freed, because GetString points into it. A call that
        // raised leaves no string here, and nothing is appended.
        if (text.Kind() == KIND_STRING && text.GetString() != nullptr)
            TextBuilder_Append(cursor, buffer, capacity, text.GetString());
        text.Free();
    }
    method.Free();
}
