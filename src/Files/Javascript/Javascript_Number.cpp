#include "Files/Javascript/Javascript_Number.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/VM_Exec.h"

namespace {

RValue MakeNaN() {
    RValue v;
    v.kind = KIND_REAL;
    v.v64 = 0x7FFFFFFFFFFFFFFFll;
    return v;
}

double NaNBits() {
    double d;
    const int64_t bits = 0x7FFFFFFFFFFFFFFFll;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int NoDefaultValue(ZZObjectBase*, RValue*, int) { return JS_CONVERT_FAILED; }
JS_DefaultValueFn g_defaultValue = NoDefaultValue;

const char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Skips white space; returns the position of the first other character.
const char* SkipWhiteSpace(const char* p) {
    while (*p != '\0') {
        const char* next = p;
        if (!JS_IsWhiteSpace(UTF8_GetChar(&next))) break;
        p = next;
    }
    return p;
}

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Longest decimal prefix at p: sign, digits with optional point, optional
// exponent (e, E, d or D). Stores its end in *end (p when there is none) and
// returns its value, nearest double.
double ReadDecimal(const char* p, const char** end) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    int digits = 0;
    while (IsDecimalDigit(*q)) ++q, ++digits;
    if (*q == '.') {
        ++q;
        while (IsDecimalDigit(*q)) ++q, ++digits;
    }
    if (digits == 0) {
        *end = p;
        return 0.0;
    }
    const char* mantissaEnd = q;
    if (*q == 'e' || *q == 'E' || *q == 'd' || *q == 'D') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDecimalDigit(*e)) {
            while (IsDecimalDigit(*e)) ++e;
            q = e;
        }
    }
    // strtod gets only the validated prefix, with the exponent letter made 'e',
    // so none of its own extensions (hex, inf, nan) can apply.
    std::string number(p, q);
    if (q != mantissaEnd) number[mantissaEnd - p] = 'e';
    *end = q;
    return std::strtod(number.c_str(), nullptr);
}

}  // namespace

const RValue JS_NaNValue = MakeNaN();

void JS_SetObjectDefaultValue(JS_DefaultValueFn fn) { g_defaultValue = fn ? fn : NoDefaultValue; }

bool JS_IsWhiteSpace(uint32_t c) {
    if (c <= 160) return (c >= 9 && c <= 13) || c == 32 || c == 160;
    if (c == 8232) return true;
    if (c > 0x10FFFF) return false;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_MC || (category >= UTF8PROC_CATEGORY_ZS && category <= UTF8PROC_CATEGORY_CO);
}

int JS_DigitValue(uint32_t c, int n) {
    if (n > 36) n = 36;
    for (int i = 0; i < n; ++i) {
        if (c == static_cast<unsigned char>(kLower[i]) || c == static_cast<unsigned char>(kUpper[i])) return i;
    }
    return -1;
}

bool JS_IsDigitChar(uint32_t c, int n) { return JS_DigitValue(c, n) >= 0; }

double JS_TextToNumber(const char* text) {
    if (!text || *text == '\0') return 0.0;
    const char* p = SkipWhiteSpace(text);
    if (*p == '\0') return 0.0;
    double result = 0.0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (!JS_IsDigitChar(static_cast<unsigned char>(*p), 16)) return NaNBits();
        uint32_t acc = 0;  // wraps modulo 2^32
        int digit;
        while ((digit = JS_DigitValue(static_cast<unsigned char>(*p), 16)) >= 0) {
            acc = acc * 16u + static_cast<uint32_t>(digit);
            ++p;
        }
        result = static_cast<int32_t>(acc);
    } else if (*p == 'I') {
        if (std::strncmp(p, "Infinity", 8) == 0) {
            result = std::numeric_limits<double>::infinity();
            p += 8;
        }
    } else if ((*p == '-' || *p == '+') && std::strncmp(p + 1, "Infinity", 8) == 0) {
        result = *p == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        p += 9;
    } else if (*p == '-' || *p == '+' || *p == '.' || IsDecimalDigit(*p)) {
        result = ReadDecimal(p, &p);
    }
    if (*SkipWhiteSpace(p) != '\0') return NaNBits();
    return result;
}

int F_JS_ToPrimitive(RValue* result, const RValue* value, int hint) {
    switch (value->kind & KIND_MASK) {
        case KIND_REAL:
        case KIND_STRING:
        case KIND_UNDEFINED:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_NULL:
        case KIND_BOOL:
            *result = *value;
            return JS_CONVERT_OK;
        case KIND_OBJECT:
            return g_defaultValue(value->pObj, result, hint);
        default:
            ZZError("unhandled type for F_JS_ToPrimitive");
            return JS_CONVERT_FAILED;
    }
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
