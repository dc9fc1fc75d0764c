// Number conversion of the script object layer: text to number against node's
// Number(), the places where this engine reads text differently, and the
// white-space classes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Number.h"

namespace {

uint64_t Bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

double FromBits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// Not every NaN has these bits, and a NaN never compares equal to another. The tests therefore
// compare bit patterns with this value instead of comparing doubles.
constexpr uint64_t kLayerNaN = 0x7FFFFFFFFFFFFFFFull;

struct Vector {
    const char* text;
    uint64_t bits;
};
const Vector kNodeVectors[] = {
#include "number_text_vectors.inc"
};

TEST(JsNumber, TextAgreesWithNode) {
    for (const Vector& v : kNodeVectors) {
        const double expected = FromBits(v.bits);
        const double got = JS_TextToNumber(v.text);
        // The table's NaN may have any payload, so it only selects the branch. Other values are
        // matched bit for bit, which also tells -0 from 0.
        if (std::isnan(expected))
            EXPECT_EQ(Bits(got), kLayerNaN) << "'" << v.text << "'";  // the layer's own NaN pattern
        else
            EXPECT_EQ(Bits(got), v.bits) << "'" << v.text << "'";
    }
}

TEST(JsNumber, WhereTheEngineReadsTextItsOwnWay) {
    struct Case {
        const char* text;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"0xFFFFFFFF", -1},  // 32-bit accumulator, signed
        {"0x100000000", 0},  // wraps modulo 2^32
        {"0x80000000", -2147483648.0},
        {"1d2", 100},  // d and D are exponent letters
        {"1D2", 100},
        {"-2.5d-1", -0.25},
        {"0b101", nan},  // no binary or octal prefixes
        {"0o17", nan},
        {"\xe2\x80\x8b"
         "42",
         42},                    // U+200B (Cf) counts as white space
        {"42\xee\x80\x80", 42},  // U+E000 (Co)
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        const double got = JS_TextToNumber(c.text);
        if (std::isnan(c.expected))
            EXPECT_EQ(Bits(got), kLayerNaN) << c.text;
        else
            EXPECT_EQ(got, c.expected) << (c.text ? c.text : "null");
    }
}

TEST(JsNumber, ToNumberByKind) {
    RValue out;
    RValue in;
    in.kind = KIND_UNDEFINED;
    EXPECT_EQ(JS_ToNumber(&out, &in), JS_CONVERT_OK);
    EXPECT_EQ(out.Kind(), KIND_REAL);
    EXPECT_EQ(Bits(out.val), kLayerNaN);
    in.kind = KIND_NULL;
    JS_ToNumber(&out, &in);
    // Comparing bits demands positive zero; -0.0 would pass a comparison by value.
    EXPECT_EQ(Bits(out.val), 0u);
    in.kind = KIND_BOOL;
    in.val = 1.0;
    JS_ToNumber(&out, &in);
    EXPECT_EQ(out.val, 1.0);
    in.kind = KIND_INT32;
    // Clears the full 64 bits first, so the narrower write below leaves nothing of the earlier 1.0
    // in the value.
    in.v64 = 0;
    in.v32 = -7;
    JS_ToNumber(&out, &in);
    EXPECT_EQ(out.val, -7.0);
    in.kind = KIND_INT64;
    // 2^53 + 1 is 9007199254740993, which no double can hold. It lies halfway between two doubles
    // and rounds to the even one, 9007199254740992.
    in.v64 = (1ll << 53) + 1;
    JS_ToNumber(&out, &in);
    EXPECT_EQ(out.val, 9007199254740992.0);
    ZZSetString(&in, " 0x1F ");
    JS_ToNumber(&out, &in);
    EXPECT_EQ(out.val, 31.0);
    // The string must be released before the kind is overwritten, since Free could no longer tell
    // that a string is held.
    in.Free();
    // An array leaves the result as it was.
    out.val = 123;
    in.kind = KIND_ARRAY;
    in.pArray = nullptr;
    EXPECT_EQ(JS_ToNumber(&out, &in), JS_CONVERT_OK);
    EXPECT_EQ(out.val, 123.0);
    // An object without a default value provider gives no primitive.
    in.kind = KIND_OBJECT;
    in.pObj = nullptr;
    EXPECT_EQ(JS_ToNumber(&out, &in), JS_CONVERT_FAILED);
    EXPECT_EQ(out.val, 123.0);
    out.Free();
}

TEST(JsNumber, ObjectsGoThroughTheirDefaultValue) {
    // The provider is global state, so the test sets it back to null at the end. It answers with
    // text, which shows that JS_ToNumber converts the primitive it receives: "2.5" becomes 2.5.
    JS_SetObjectDefaultValue([](ZZObjectBase*, RValue* result, int hint) {
        EXPECT_EQ(hint, static_cast<int>(KIND_REAL));
        ZZSetString(result, "2.5");
        return JS_CONVERT_OK;
    });
    RValue in, out;
    in.kind = KIND_OBJECT;
    EXPECT_EQ(JS_ToNumber(&out, &in), JS_CONVERT_OK);
    EXPECT_EQ(out.val, 2.5);
    JS_SetObjectDefaultValue(nullptr);
}

TEST(JsNumber, ToPrimitiveRejectsKindsItDoesNotHandle) {
    // Static, because a lambda without captures can still reach it, and the handler is passed as a
    // plain function.
    static std::string reported;
    ZZError_SetReportHandler([](const char* text) { reported = text; });
    RValue in, out;
    in.kind = KIND_PTR;
    EXPECT_EQ(F_JS_ToPrimitive(&out, &in, KIND_REAL), JS_CONVERT_FAILED);
    EXPECT_EQ(reported, "unhandled type for F_JS_ToPrimitive");
    ZZError_SetReportHandler(nullptr);
    ZZSetString(&in, "s");
    EXPECT_EQ(F_JS_ToPrimitive(&out, &in, KIND_STRING), JS_CONVERT_OK);
    // A string is already primitive, so the result shares the same buffer and the count rises from
    // 1 to 2. Both values must then be freed.
    EXPECT_EQ(out.pString, in.pString);
    EXPECT_EQ(in.pString->refCount, 2);
    out.Free();
    in.Free();
}

TEST(JsNumber, WhiteSpaceClasses) {
    for (uint32_t c : {9u, 10u, 11u, 12u, 13u, 32u, 160u, 8232u, 8233u, 65279u, 0x3000u, 0x1680u, 0x200Bu, 0xE000u,
                       0x0903u /* Mc */})
        EXPECT_TRUE(JS_IsWhiteSpace(c)) << c;
    // 133 (U+0085) is a control character that does not count as white space here, and 0x110000 is
    // one past the last Unicode code point.
    for (uint32_t c : {0u, 8u, 14u, 31u, 97u, 133u, 159u, 0x4E00u, 0x0300u /* Mn */, 0x110000u})
        EXPECT_FALSE(JS_IsWhiteSpace(c)) << c;
    EXPECT_EQ(JS_DigitValue('f', 16), 15);
    EXPECT_EQ(JS_DigitValue('F', 16), 15);
    EXPECT_EQ(JS_DigitValue('g', 16), -1);
    EXPECT_EQ(JS_DigitValue('z', 36), 35);
    // In radix 8 the digits end at 7, so 8 is the first character refused.
    EXPECT_FALSE(JS_IsDigitChar('8', 8));
}

}  // namespace
