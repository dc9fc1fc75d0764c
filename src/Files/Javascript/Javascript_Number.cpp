#include "Files/Javascript/Javascript_Number.h"

#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Object.h"

namespace {

RValue MakeNaN() {
    RValue v;
    v.kind = KIND_REAL;
    v.v64 = 0x7FFFFFFFFFFFFFFFll;
    return v;
}

int NoDefaultValue(ZZObjectBase*, RValue*, int) { return JS_CONVERT_FAILED; }
JS_DefaultValueFn g_defaultValue = NoDefaultValue;

}  // namespace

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
            int code = F_JS_ToPrimitive(&primitive, value, KIND_REAL);
            // A primitive that is itself an object would loop; it is no number.
            if (code == JS_CONVERT_OK && primitive.Kind() == KIND_OBJECT) code = JS_CONVERT_FAILED;
            if (code == JS_CONVERT_OK) code = JS_ToNumber(result, &primitive);
            primitive.Free();
            return code;
        }
        default:
            return JS_CONVERT_OK;
    }
    result->Free();
    result->kind = KIND_REAL;
    result->val = d;
    return JS_CONVERT_OK;
}
