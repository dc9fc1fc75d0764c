/*
 * Answers == and x < y for script values by reducing the operands to kinds that can be compared
 * directly. Equality settles two operands of the same kind at once; for a mixed pair one side is
 * converted and the comparison starts again, so JS_AbstractEquals and CompareConverted call each
 * other until the kinds meet or no rule applies. The relational test turns both sides into
 * primitives, then compares two strings as text and other pairs as numbers.
 */
#include "Files/Javascript/Javascript_Compare.h"

#include <cmath>
#include <cstring>

#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_UTF16.h"

namespace {

// The comparison kind of a value: int32 and int64 count as reals.
uint32_t EqualityKind(const RValue& v) {
    const uint32_t k = v.Kind();
    // Folding the integer kinds lets SameKindEqual settle int32 5 == real 5.0 without a converted
    // operand.
    return k == KIND_INT32 || k == KIND_INT64 ? KIND_REAL : k;
}

void SetEqual(RValue* result, bool equal) { result->val = equal ? 1.0 : 0.0; }

const char* TextOf(const RValue& v) {
    const char* t = v.GetString();
    return t != nullptr ? t : "";
}

bool SameKindEqual(const RValue& x, const RValue& y, uint32_t kind) {
    switch (kind) {
        case KIND_UNDEFINED:
        case KIND_NULL:
            return true;
        case KIND_REAL: {
            double a = 0.0, b = 0.0;
            JS_NumberOf(x, &a);
            JS_NumberOf(y, &b);
            return a == b;  // NaN unequal, 0 equal to -0
        }
        case KIND_BOOL:
            return x.val == y.val;
        case KIND_STRING:
            return std::strcmp(TextOf(x), TextOf(y)) == 0;
        case KIND_OBJECT:
            return x.pObj == y.pObj;
        default:
            return false;
    }
}

enum class Side { Left, Right };

// Compares after converting one side: converted takes the place of that side.
int CompareConverted(RValue* result, const RValue* x, const RValue* y, Side side, bool primitive, const char* message) {
    const RValue* from = side == Side::Left ? x : y;
    RValue converted;
    const int code = primitive ? F_JS_ToPrimitive(&converted, from, KIND_REAL) : JS_ToNumber(&converted, from);
    // An object from ToPrimitive or a kind ToNumber left alone counts as a failure, since
    // comparing such a value again could repeat the same conversion without end.
    if (code != JS_CONVERT_OK || (primitive && converted.Kind() == KIND_OBJECT) ||
        (!primitive && converted.Kind() != KIND_REAL)) {
        converted.Free();
        if (code == JS_CONVERT_EXCEPTION) return code;
        JS_ThrowTypeError(message);
        return JS_CONVERT_FAILED;
    }
    // The second pass may convert again: true == "1" becomes 1 == "1", then 1 == 1, and answers
    // 1.0.
    const int answer = side == Side::Left ? JS_AbstractEquals(result, &converted, y)
                                          : JS_AbstractEquals(result, x, &converted);
    converted.Free();
    return answer;
}

constexpr const char* kRightNumber = "Failed to convert right-hand-side of == to a number.";
constexpr const char* kLeftNumber = "Failed to convert left-hand-side of == to a number.";
constexpr const char* kRightPrimitive = "Failed to convert right-hand-side of == to a primitive.";
constexpr const char* kLeftPrimitive = "Failed to convert left-hand-side of == to a primitive.";
constexpr const char* kRelational = "Comparison failed to convert left argument to primitive value.";

// x < y of two texts by code point; a reader that ends without a difference
// (malformed text, equal code points) leaves the bytes that remain to an
// unsigned comparison.
bool TextLess(const char* x, const char* y) {
    const size_t nx = std::strlen(x), ny = std::strlen(y);
    // Equal texts also end here, since nx >= ny holds and all ny bytes match.
    if (nx >= ny && std::memcmp(x, y, ny) == 0) return false;  // y is a prefix of x
    if (ny > nx && std::memcmp(x, y, nx) == 0) return true;    // x is a prefix of y
    UTF8Reader rx(x), ry(y);
    for (;;) {
        const uint32_t a = rx.Next(), b = ry.Next();
        if (a == 0 || b == 0) break;
        // The first differing code point decides, whatever the lengths: "Z" (90) is less than
        // "abc" (97).
        if (a != b) return a < b;
    }
    return std::strcmp(x, y) < 0;  // strcmp compares as unsigned char
}

}  // namespace

int JS_AbstractEquals(RValue* result, const RValue* x, const RValue* y) {
    const uint32_t kx = EqualityKind(*x), ky = EqualityKind(*y);
    if (kx == ky) {
        SetEqual(result, SameKindEqual(*x, *y, kx));
        return JS_CONVERT_OK;
    }
    if ((kx == KIND_UNDEFINED && ky == KIND_NULL) || (kx == KIND_NULL && ky == KIND_UNDEFINED)) {
        SetEqual(result, true);
        return JS_CONVERT_OK;
    }
    if (kx == KIND_REAL && ky == KIND_STRING) return CompareConverted(result, x, y, Side::Right, false, kRightNumber);
    if (kx == KIND_STRING && ky == KIND_REAL) return CompareConverted(result, x, y, Side::Left, false, kLeftNumber);
    // Booleans turn into numbers before the object rules are reached, so true == object first
    // becomes 1 == object and only then asks the object for a primitive.
    if (kx == KIND_BOOL) return CompareConverted(result, x, y, Side::Left, false, kLeftNumber);
    if (ky == KIND_BOOL) return CompareConverted(result, x, y, Side::Right, false, kRightNumber);
    if ((kx == KIND_STRING || kx == KIND_REAL) && ky == KIND_OBJECT)
        return CompareConverted(result, x, y, Side::Right, true, kRightPrimitive);
    if (kx == KIND_OBJECT && (ky == KIND_STRING || ky == KIND_REAL))
        return CompareConverted(result, x, y, Side::Left, true, kLeftPrimitive);
    // Pairs no rule covers are unequal without an error: null == 0 ends here, and so does null ==
    // false once false has become 0.
    SetEqual(result, false);
    return JS_CONVERT_OK;
}

int JS_RelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst) {
    // result is overwritten before the operands are read, so it must not be x or y.
    result->Free();
    result->val = 0.0;
    result->kind = KIND_REAL;
    RValue px, py;
    auto fail = [&](int code) {
        px.Free();
        py.Free();
        if (code == JS_CONVERT_EXCEPTION) return code;
        JS_ThrowTypeError(kRelational);
        return JS_CONVERT_FAILED;
    };
    auto primitive = [](RValue* out, const RValue* v) {
        const int code = F_JS_ToPrimitive(out, v, KIND_REAL);
        return code == JS_CONVERT_OK && out->Kind() == KIND_OBJECT ? JS_CONVERT_FAILED : code;
    };
    // Conversion may run script code, so its order can be observed. A caller that computes a > b
    // as b < a passes leftFirst false, and a, now y, is still converted first.
    int code = primitive(leftFirst ? &px : &py, leftFirst ? x : y);
    if (code != JS_CONVERT_OK) return fail(code);
    code = primitive(leftFirst ? &py : &px, leftFirst ? y : x);
    if (code != JS_CONVERT_OK) return fail(code);

    // Two strings compare as text, so "10" < "9" is true, while 10 < "9" goes on to the numbers
    // and is false.
    if (px.Kind() == KIND_STRING && py.Kind() == KIND_STRING) {
        result->val = TextLess(TextOf(px), TextOf(py)) ? 1.0 : 0.0;
        px.Free();
        py.Free();
        return JS_CONVERT_OK;
    }
    RValue nx, ny;
    code = JS_ToNumber(&nx, &px);
    if (code == JS_CONVERT_OK) code = JS_ToNumber(&ny, &py);
    px.Free();
    py.Free();
    if (code != JS_CONVERT_OK) return code;
    // Kinds ToNumber leaves alone (arrays, pointers ...) have no number.
    const double a = nx.Kind() == KIND_REAL ? nx.val : NAN;
    const double b = ny.Kind() == KIND_REAL ? ny.val : NAN;
    // Undefined keeps NaN apart from a plain false; a caller that builds x <= y by negating y < x
    // would otherwise get true for NaN.
    if (std::isnan(a) || std::isnan(b)) {
        result->kind = KIND_UNDEFINED;
        return JS_CONVERT_OK;
    }
    result->val = a < b ? 1.0 : 0.0;
    return JS_CONVERT_OK;
}
