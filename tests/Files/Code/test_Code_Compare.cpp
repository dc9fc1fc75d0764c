// The three-way comparison of values used by compiled code and containers.
#include <cmath>
#include <limits>

#include "Files/Function/Function_Math.h"
#include "Files/Support/Support_Data_Structures.h"
#include "ValueTestSupport.h"

using namespace valuetest;

namespace {

// Checks CompareValues, which orders two RValues of the same or different kinds as -1, 0 or 1,
// through a table of operand pairs that each carry their own epsilon. A second test covers the
// fixed Math_Epsilon and the adjustable g_DsEpsilon. The latter is global state, so the test that
// changes it has to put 1e-8 back.
class Compare : public ValueTest {};

TEST_F(Compare, TableOfKindPairs) {
    RValue s1 = Str("abc"), s2 = Str("abd"), s3 = Str("abc"), high = Str("\xC3\xA9"), low = Str("z");
    RValue arr;
    RValue one = Real(1);
    ZZSetIndexed(&arr, &one, 0);
    RValue p1, p2;
    p1.kind = p2.kind = KIND_PTR;
    p1.v64 = 0x1000;
    p2.v64 = 0x2000;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        RValue a, b;
        double epsilon;
        int expected;
    };
    // Two reals are equal only when their difference is strictly below epsilon, so epsilon 0 gives
    // 1 even for 0.5 against 0.5. They are compared in single precision, where 16777217 rounds to
    // 16777216. In the byte strings 0xC3 counts as 195 and beats 'z' at 122; as a signed char it
    // would be -61 and lose.
    Case cases[] = {
        {"reals equal", Real(1), Real(1), 1e-8, 0},
        {"reals ordered", Real(1), Real(2), 1e-8, -1},
        {"reals reversed", Real(2), Real(1), 1e-8, 1},
        {"single precision: 2^24+1 equals 2^24", Real(16777217), Real(16777216), 1e-10, 0},
        {"0.1+1e-10 equals 0.1", Real(0.1 + 1e-10), Real(0.1), 1e-8, 0},
        {"epsilon 0 makes no reals equal", Real(0.5), Real(0.5), 0.0, 1},
        {"NaN difference", Real(nan), Real(1), 1e-8, 1},
        {"bool with real", Bool(true), Real(1), 1e-8, 0},
        {"real with int32", Real(2.5), Int32(2), 1e-10, 1},
        {"int32 with real", Int32(2), Real(2.0000000001), 1e-8, 0},
        {"real with int64 truncates", Real(-3.9), Int64(-3), 1e-8, 0},
        {"int64 with real", Int64(5), Real(5.9), 1e-8, 0},
        {"bool with int32", Bool(true), Int32(1), 1e-8, 0},
        {"int32 with bool", Int32(0), Bool(true), 1e-8, -1},
        {"bool with int64", Bool(true), Int64(2), 1e-8, -1},
        {"largest int32 with -1", Int32(INT32_MAX), Int32(-1), 1e-8, 1},
        {"int32 with int64", Int32(-1), Int64(1ll << 40), 1e-8, -1},
        {"strings equal", s1, s3, 1e-8, 0},
        {"strings ordered", s1, s2, 1e-8, -1},
        {"unsigned bytes", high, low, 1e-8, 1},
        {"missing record", OfKind(KIND_STRING), s1, 1e-8, 1},
        {"pointers reversed", p1, p2, 1e-8, 1},
        {"same pointer", p1, p1, 1e-8, 0},
        {"undefined pair", OfKind(KIND_UNDEFINED), OfKind(KIND_UNDEFINED), 1e-8, 0},
        {"same array", arr, arr, 1e-8, 1},
        {"real before string", Real(5), s1, 1e-8, -1},
        {"string after real", s1, Real(5), 1e-8, 1},
        {"real before undefined", Real(0), OfKind(KIND_UNDEFINED), 1e-8, -1},
        {"nulls never equal", OfKind(KIND_NULL), OfKind(KIND_NULL), 1e-8, 1},
    };
    for (Case& c : cases) {
        EXPECT_EQ(CompareValues(&c.a, &c.b, c.epsilon), c.expected) << c.name;
        // Each row holds its own RValue copies, so both sides are freed here and the locals they
        // came from at the end.
        c.a.Free();
        c.b.Free();
    }

    // Marks play no part.
    RValue marked = Real(3);
    // The mark is an extra bit in the kind field, so the raw field no longer equals the plain
    // real's.
    marked.kind |= DS_MARK_MAP;
    RValue plain = Real(3);
    EXPECT_EQ(CompareValues(&marked, &plain, g_DsEpsilon), 0);
    for (RValue* v : {&s1, &s2, &s3, &high, &low, &arr}) v->Free();
}

TEST_F(Compare, Epsilons) {
    EXPECT_EQ(g_DsEpsilon, 1e-8);
    EXPECT_EQ(Math_Epsilon, 1e-10);
    // A negative setting is stored as its magnitude; 1 and 1.3 differ by 0.3, which is inside 0.5,
    // and so compare equal.
    SetDsEpsilon(-0.5);
    EXPECT_EQ(g_DsEpsilon, 0.5);
    RValue a = Real(1), b = Real(1.3);
    EXPECT_EQ(CompareValues(&a, &b, g_DsEpsilon), 0);
    SetDsEpsilon(1e-8);
    EXPECT_EQ(CompareValues(&a, &b, g_DsEpsilon), -1);
}

}  // namespace
