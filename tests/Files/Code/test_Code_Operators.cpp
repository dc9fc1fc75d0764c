// Operators of compiled code, their type errors, and the text builder.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "Files/Code/Code_Operators.h"
#include "ValueTestSupport.h"

using namespace valuetest;

namespace {

// Checks the value operators and the text builder that joins strings. A table runs operator forms
// one by one and compares the result's kind word, its text and the reported errors; where the
// operands do not fit, the left one comes back as the result, with an error in some forms and
// silently in others. Values are released by hand, so a case frees the strings and arrays it makes
// and the loop frees the result. The death tests run in a child process, which must exit when a
// text's length would pass the int32 limit.
class Operators : public ValueTest {};

// Makes an array of one row holding 1 and 2, grown from an undefined value by the two writes. The
// caller must free it.
RValue Pair() {
    RValue a;
    RValue one = Real(1), two = Real(2);
    ZZSetIndexed(&a, &one, 0);
    ZZSetIndexed(&a, &two, 1);
    return a;
}

// Sets a mark bit in the kind word and leaves the number as it is. The table shows how operators
// differ on this: 4 + 1 with a marked 4 stays 4, while 4 * 2 gives 8, and both results keep the
// mark.
RValue MarkedReal(double d) {
    RValue v = Real(d);
    v.kind |= DS_MARK_MAP;
    return v;
}

TEST_F(Operators, TableOfForms) {
    struct Case {
        const char* name;
        // Held as a function so that the operator runs inside the loop, after the error list is
        // emptied. A result computed while the table was being built would have its message wiped
        // before the check.
        std::function<RValue()> run;
        uint32_t kind;      // whole kind word of the result
        std::string text;   // its text form
        std::string error;  // the one reported message, or empty
    };
    // Expected texts follow the text form of reals: two decimals when there is a fraction, as in
    // 3.50, and none for a whole number, as in 3.
    const std::vector<Case> cases = {
        {"real + real", [] { return Real(1.5) + Real(2); }, KIND_REAL, "3.50", ""},
        {"string + string",
         [] {
             // Both operands are freed before r is returned, which works because the join gives r
             // a record of its own.
             RValue a = Str("ab"), b = Str("cd");
             RValue r = a + b;
             a.Free(), b.Free();
             return r;
         },
         KIND_STRING, "abcd", ""},
        {"string + null record",
         [] {
             // The right operand has the string kind but no record behind it; it adds nothing, and
             // no error is reported.
             RValue a = Str("ab");
             RValue r = a + OfKind(KIND_STRING);
             a.Free();
             return r;
         },
         KIND_STRING, "ab", ""},
        {"string + number",
         [] {
             // Unlike a join, the refused addition hands back the left text. The result holds its
             // own reference, so the text outlives the release of a.
             RValue a = Str("s");
             RValue r = a + 5;
             a.Free();
             return r;
         },
         KIND_STRING, "s", "unable to add a number to string"},
        {"string + real value",
         [] {
             RValue a = Str("s");
             RValue r = a + Real(5);
             a.Free();
             return r;
         },
         KIND_STRING, "s", "unable to add a number to string"},
        {"string + array value",
         [] {
             RValue a = Str("s"), b = Pair();
             RValue r = a + b;
             a.Free(), b.Free();
             return r;
         },
         KIND_STRING, "s", "unable to add a number to string"},
        {"undefined + 1", [] { return OfKind(KIND_UNDEFINED) + 1; }, KIND_UNDEFINED, "undefined", ""},
        {"undefined + real", [] { return OfKind(KIND_UNDEFINED) + Real(1); }, KIND_UNDEFINED, "undefined", ""},
        {"number + value", [] { return 2.5 + Real(1); }, KIND_REAL, "3.50", ""},
        {"int + value", [] { return 2 + Real(1); }, KIND_REAL, "3", ""},
        {"marked + 1", [] { return MarkedReal(4) + 1; }, KIND_REAL | DS_MARK_MAP, "4", ""},
        {"marked + value", [] { return MarkedReal(4) + Real(1); }, KIND_REAL | DS_MARK_MAP, "4", ""},
        {"marked * 2", [] { return MarkedReal(4) * 2; }, KIND_REAL | DS_MARK_MAP, "8", ""},
        {"real - real", [] { return Real(5) - Real(2); }, KIND_REAL, "3", ""},
        {"real - string",
         [] {
             // Subtraction passes over a string without a message, where adding a number to a
             // string reports one.
             RValue b = Str("x");
             RValue r = Real(5) - b;
             b.Free();
             return r;
         },
         KIND_REAL, "5", ""},
        {"real - marked", [] { return Real(5) - MarkedReal(1); }, KIND_REAL, "5", ""},
        {"string - 1",
         [] {
             RValue a = Str("s");
             RValue r = a - 1;
             a.Free();
             return r;
         },
         KIND_STRING, "s", ""},
        {"2 - string",
         [] {
             RValue b = Str("s");
             RValue r = 2 - b;
             b.Free();
             return r;
         },
         KIND_REAL, "2", ""},
        {"2.5 - real", [] { return 2.5 - Real(1); }, KIND_REAL, "1.50", ""},
        {"real * int32 value (payload read as real)", [] { return Real(3) * Real(4); }, KIND_REAL, "12", ""},
        {"string * 2",
         [] {
             // The message names the operator in its assigning form, *=, and shows both operands
             // in their text form.
             RValue a = Str("s");
             RValue r = a * 2;
             a.Free();
             return r;
         },
         KIND_STRING, "s", "invalid type for *= lhs=s, rhs=2"},
        {"array / 2",
         [] {
             RValue a = Pair();
             RValue r = a / 2;
             a.Free();
             return r;
         },
         KIND_ARRAY, "{ { 1,2 },  }", "invalid type for /= lhs={ { 1,2 },  }, rhs=2"},
        {"undefined / undefined", [] { return OfKind(KIND_UNDEFINED) / OfKind(KIND_UNDEFINED); }, KIND_UNDEFINED,
         "undefined", "invalid type for /= lhs=undefined, rhs=undefined"},
        {"1 / 0", [] { return Real(1) / 0; }, KIND_REAL, "inf", ""},
        {"6 / value", [] { return 6 / Real(4); }, KIND_REAL, "1.50", ""},
        {"3 * value", [] { return 3.0 * Real(0.5); }, KIND_REAL, "1.50", ""},
    };
    for (const Case& c : cases) {
        Errors().clear();
        RValue r = c.run();
        // Compares the whole kind word, so a mark that was lost or wrongly added fails here even
        // when the number is right.
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(Text(r), c.text) << c.name;
        if (c.error.empty())
            EXPECT_TRUE(Errors().empty()) << c.name;
        else
            EXPECT_EQ(Errors(), std::vector<std::string>{c.error}) << c.name;
        r.Free();
    }
}

TEST_F(Operators, ConcatenationMakesANewRecordAndLeavesOperands) {
    RValue a = Str("left"), b = Str("right");
    RValue r = a + b;
    EXPECT_NE(r.pString, a.pString);
    EXPECT_EQ(r.pString->refCount, 1);
    // 4 characters of "left" plus 5 of "right"; the length does not count the terminator.
    EXPECT_EQ(r.pString->length, 9);
    EXPECT_EQ(a.pString->refCount, 1);
    EXPECT_STREQ(a.GetString(), "left");
    r.Free(), a.Free(), b.Free();
}

TEST_F(Operators, StringBuilderGrowsByHalf) {
    StringBuilder sb;
    // Appending null is a no-op that does not even allocate a buffer.
    sb.Append(nullptr);
    EXPECT_EQ(sb.capacity, 0);
    sb.Append("abc");  // (3+1) * 3/2
    EXPECT_EQ(sb.capacity, 6);
    sb.Append("defg");  // 6 * 3/2 = 9 >= 3+4+1
    EXPECT_EQ(sb.capacity, 9);
    sb.Append("0123456789");  // 9*3/2 = 13 < 18: (7+10+1)*3/2
    EXPECT_EQ(sb.capacity, 27);
    EXPECT_STREQ(sb.text, "abcdefg0123456789");
    EXPECT_EQ(sb.length, 17);
    // The buffer stays at 27 bytes, and the next append writes over the old text from its start.
    sb.length = 0;  // compiled code empties it this way
    sb.AppendValue(Real(1.0 / 3));
    EXPECT_STREQ(sb.text, "0.33");
    sb.Free();
}

// A joined text longer than an int32 length can hold goes through the
// memory manager's out-of-memory exit; no shorter record is made and filled.
// The operands only claim their lengths (their records' texts are short), so
// nothing near 2 GiB is allocated: the refusal must come before any copy.
void MemoryOutputToStderr(const char* text) { std::fputs(text, stderr); }

TEST(OperatorsDeathTest, OverlongConcatenationIsAnAllocationFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the third row neither length is near the limit alone, but 1073741824 + 1073741824 =
    // 2147483648 is one more than INT32_MAX.
    const struct {
        int32_t left, right;
    } cases[] = {
        {INT32_MAX, 1},              // one past the limit
        {INT32_MAX, INT32_MAX},      // the sum's low 32 bits would read as -2
        {INT32_MAX / 2 + 1, INT32_MAX / 2 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " + " + std::to_string(c.right));
        // The child must exit with 255 and print the message on stderr, which is why the memory
        // manager's output is sent there. A join that went through would reach _Exit(0) and fail
        // both conditions.
        EXPECT_EXIT(
            {
                Memory_SetDebugOutput(MemoryOutputToStderr);
                RValue a = Str("ab");
                RValue b = Str("cd");
                a.pString->length = c.left;
                b.pString->length = c.right;
                RValue joined = a + b;
                std::fprintf(stderr, "made a record of length %d\n", joined.pString->length);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(255), "Out of Memory allocating");
    }
}

TEST(OperatorsDeathTest, OverlongBuilderTextIsAnAllocationFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only "abc" is really stored. The claimed length of 2147483643 plus 10 characters and a
    // terminator passes INT32_MAX, and the claimed capacity leaves too little room, so the append
    // has to grow and must give up before it copies to the claimed end.
    EXPECT_EXIT(
        {
            Memory_SetDebugOutput(MemoryOutputToStderr);
            StringBuilder sb;
            sb.Append("abc");
            sb.length = INT32_MAX - 4;  // claims a text that fills nearly all of an int32
            sb.capacity = INT32_MAX - 2;
            sb.Append("0123456789");
            std::fprintf(stderr, "appended; length %d\n", sb.length);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(255), "Out of Memory allocating");
}

}  // namespace
