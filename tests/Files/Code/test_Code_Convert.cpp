// Argument getters, value conversions, the text form of values and the UTF-8
// routines.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ValueTestSupport.h"

using namespace valuetest;

namespace {

// Pins down how RValues turn into numbers, pointers and text, and how the UTF-8 helpers treat
// characters. The getters read one argument by index and report a wrong kind through the error
// list that Errors() returns; Check clears that list, runs a getter and compares both result and
// message. The text tests cover number formats, nested and self-holding arrays, and the growing
// buffer behind them. Expected texts that depend on the C library are produced with snprintf at
// run time.
class Convert : public ValueTest {};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds the expected error text. The argument number is one-based, so index 0 in a getter call
// appears as argument 1.
std::string Message(int argument, int kind, const char* expectation) {
    char text[200];
    std::snprintf(text, sizeof text, "test_builtin argument %d incorrect type (%d) expecting a %s", argument, kind,
                  expectation);
    return text;
}

// Runs a getter on a one-value argument array and checks its result and the
// message it reported (if any).
template <typename T, typename Getter>
void Check(Getter getter, RValue arg, T expected, const std::string& error, const char* what) {
    // Messages pile up across calls, so the list is emptied first and whatever it holds afterwards
    // belongs to this getter.
    Errors().clear();
    const T got = getter(&arg, 0);
    // T is known at compile time, which keeps the NaN branch out of the integer and bool versions.
    if constexpr (std::is_floating_point_v<T>) {
        // NaN is unequal even to itself, so an expected NaN needs its own test.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << what;
        else
            EXPECT_EQ(got, expected) << what;
    } else {
        EXPECT_EQ(got, expected) << what;
    }
    if (error.empty())
        EXPECT_TRUE(Errors().empty()) << what;
    else
        EXPECT_EQ(Errors(), std::vector<std::string>{error}) << what;
    // The argument came in by value, so strings made in the call expression are released here.
    arg.Free();
}

// Fractions are cut towards zero and NaN or infinity gives 0, but a finite real out of range, such
// as 3e9, gives INT32_MIN. An int64 keeps its low 32 bits, so 0x100000005 becomes 5. A string that
// is no number yields 0 without a message, unlike a wrong kind, which yields 0 and reports itself.
TEST_F(Convert, Int32Getter) {
    const std::string bad = Message(1, 5, "Number (ZZGI32)");
    Check<int32_t>(ZZGetInt32, Real(3.99), 3, "", "3.99");
    Check<int32_t>(ZZGetInt32, Real(-3.99), -3, "", "-3.99");
    Check<int32_t>(ZZGetInt32, Real(kNaN), 0, "", "NaN");
    Check<int32_t>(ZZGetInt32, Real(-kInf), 0, "", "-inf");
    Check<int32_t>(ZZGetInt32, Real(3e9), INT32_MIN, "", "3e9");
    Check<int32_t>(ZZGetInt32, Real(2147483647.9), INT32_MAX, "", "just inside");
    Check<int32_t>(ZZGetInt32, Bool(true), 1, "", "bool");
    Check<int32_t>(ZZGetInt32, Str(" 42 "), 42, "", "string");
    Check<int32_t>(ZZGetInt32, Str("0x10"), 16, "", "hex string");
    Check<int32_t>(ZZGetInt32, Str("abc"), 0, "", "not a number");
    Check<int32_t>(ZZGetInt32, Int32(-5), -5, "", "int32");
    Check<int32_t>(ZZGetInt32, Int64(0x100000005ll), 5, "", "int64 low bits");
    Check<int32_t>(ZZGetInt32, OfKind(KIND_UNDEFINED), 0, bad, "undefined");
    Check<int32_t>(ZZGetInt32, OfKind(KIND_ARRAY), 0, Message(1, 2, "Number (ZZGI32)"), "array");
}

TEST_F(Convert, OtherNumberGetters) {
    // Reals pass through a 64-bit integer whose low half is kept: -1 becomes 4294967295 and 2^32 +
    // 7 becomes 7. 1e19 does not fit in 64 signed bits and ends up as 0.
    Check<uint32_t>(ZZGetUint32, Real(-1.0), 4294967295u, "", "-1");
    Check<uint32_t>(ZZGetUint32, Real(4294967296.0 + 7), 7u, "", "wraps");
    Check<uint32_t>(ZZGetUint32, Real(1e19), 0u, "", "beyond 64 bits");
    Check<uint32_t>(ZZGetUint32, Real(kNaN), 0u, "", "NaN");
    Check<uint32_t>(ZZGetUint32, Str("4294967295"), 4294967295u, "", "string");
    Check<uint32_t>(ZZGetUint32, OfKind(KIND_NULL), 0u, Message(1, 12, "Number (ZZGU32)"), "null");

    // A real is true only above 0.5; exactly 0.5 is still false.
    Check<bool>(ZZGetBool, Real(0.5), false, "", "0.5");
    Check<bool>(ZZGetBool, Real(0.51), true, "", "0.51");
    Check<bool>(ZZGetBool, Int32(1), true, "", "int32 1");
    Check<bool>(ZZGetBool, Int64(0), false, "", "int64 0");
    Check<bool>(ZZGetBool, Bool(true), true, "", "bool");
    Check<bool>(ZZGetBool, Str("1"), false, Message(1, 1, "Number (ZZGB)"), "string");

    Check<int64_t>(ZZGetInt64, Real(-2.7), -2, "", "-2.7");
    Check<int64_t>(ZZGetInt64, Real(1e15 + 1), 1000000000000001ll, "", "1e15+1");
    Check<int64_t>(ZZGetInt64, Real(kInf), 0, "", "inf");
    Check<int64_t>(ZZGetInt64, Int32(-1), -1, "", "sign-extended");
    Check<int64_t>(ZZGetInt64, Str("12"), 12, "", "string");
    // This getter's message leaves out the kind number, so Message cannot build it.
    Check<int64_t>(ZZGetInt64, OfKind(KIND_UNDEFINED), 0, "test_builtin argument 1 incorrect type expecting a Number",
                   "undefined");

    // A NaN or infinity held in a real reads as 0, whereas the unreadable string two lines down
    // yields NaN; neither is reported.
    Check<double>(ZZGetReal, Real(kNaN), 0.0, "", "NaN");
    Check<double>(ZZGetReal, Real(-kInf), 0.0, "", "inf");
    Check<double>(ZZGetReal, Str("abc"), kNaN, "", "string no number");
    Check<double>(ZZGetReal, Str(" 7.5 "), 7.5, "", "string");
    Check<double>(ZZGetReal, Int64(1ll << 40), 1099511627776.0, "", "int64");
    Check<double>(ZZGetReal, OfKind(KIND_UNDEFINED), 0.0, Message(1, 5, "Number (ZZGR)"), "undefined");

    Check<float>(ZZGetFloat, Real(0.1), 0.1f, "", "0.1");
    Check<float>(ZZGetFloat, Real(kNaN), 0.0f, "", "NaN");
    Check<float>(ZZGetFloat, Str("1"), 0.0f, Message(1, 1, "Number (ZZGF)"), "strings are not converted");

    // The value needs more than 32 bits, so a getter that narrowed pointers would fail.
    RValue p;
    p.kind = KIND_PTR;
    p.v64 = 0x123456789ABCll;
    Check<int64_t>(ZZGetPtrOrInt, p, 0x123456789ABCll, "", "whole pointer");
    // Reals, unlike pointers, go through the 32-bit conversion, so 3e9 ends at INT32_MIN even
    // though the result is 64 bits wide.
    Check<int64_t>(ZZGetPtrOrInt, Real(3e9), INT32_MIN, "", "3e9");
    Check<int64_t>(ZZGetPtrOrInt, Real(-7.9), -7, "", "-7.9");
    // On a wrong kind this getter returns -1, not the 0 of the other number getters.
    Check<int64_t>(ZZGetPtrOrInt, Str("1"), -1, Message(1, 1, "Number or Pointer"), "string");
}

TEST_F(Convert, StringGetterAndArgumentPositions) {
    RValue args[3] = {Real(1), Str("text"), OfKind(KIND_UNDEFINED)};
    EXPECT_STREQ(ZZGetString(args, 1), "text");
    EXPECT_EQ(ZZGetString(args, 2), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{Message(3, 5, "String (ZZGS)")});
    Errors().clear();
    // An object and a string without a record both give a null pointer without any message, so
    // callers must be ready for null even when no error was raised.
    RValue object = OfKind(KIND_OBJECT);
    EXPECT_EQ(ZZGetString(&object, 0), nullptr);
    RValue nullRecord = OfKind(KIND_STRING);
    EXPECT_EQ(ZZGetString(&nullRecord, 0), nullptr);
    EXPECT_TRUE(Errors().empty());
    for (RValue& a : args) a.Free();
}

TEST_F(Convert, ValueConversions) {
    RValue s = Str("12.5"), h = Str("-ff"), d = Str("-42"), e = Str("");
    EXPECT_EQ(s.ToReal(), 12.5);
    // ToPointer reads text as hexadecimal, so -ff is -255, while ToInt64 below reads -42 as
    // decimal.
    EXPECT_EQ(h.ToPointer(), -255);
    EXPECT_EQ(e.ToPointer(), 0);
    EXPECT_EQ(d.ToInt64(), -42);
    EXPECT_EQ(OfKind(KIND_STRING).ToReal(), 0.0);
    EXPECT_EQ(Real(-3.7).ToInt64(), -3);
    EXPECT_EQ(Real(-3.7).ToPointer(), -3);
    EXPECT_EQ(Int32(-1).ToPointer(), 0xFFFFFFFFll);  // zero-extended
    EXPECT_EQ(Int32(-1).ToInt64(), -1);
    RValue p;
    p.kind = KIND_PTR;
    p.v64 = 0x7F0012345678ll;
    EXPECT_EQ(p.ToPointer(), 0x7F0012345678ll);
    EXPECT_TRUE(Errors().empty());

    // A double holds 53 significant bits, so 2^53 + 1 rounds to 2^53 and INT64_MAX rounds up to
    // 2^63. Each of the two reports a loss, while 2^53 itself converts exactly and stays silent.
    EXPECT_EQ(Int64((1ll << 53) + 1).ToReal(), 9007199254740992.0);
    EXPECT_EQ(Int64(INT64_MAX).ToReal(), 9223372036854775808.0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"test_builtin conversion results in loss of data",
                                                  "test_builtin conversion results in loss of data"}));
    Errors().clear();
    EXPECT_EQ(Int64(1ll << 53).ToReal(), 9007199254740992.0);
    EXPECT_EQ(OfKind(KIND_UNDEFINED).ToReal(), 0.0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"test_builtin argument incorrect type"});
    for (RValue* v : {&s, &h, &d, &e}) v->Free();
}

std::string Printf(const char* format, double d) {
    // 1e300 with two decimals takes 304 characters, so a small buffer would cut the expected text.
    char text[400];
    std::snprintf(text, sizeof text, format, d);
    return text;
}

TEST_F(Convert, TextOfReals) {
    EXPECT_EQ(Text(Real(5.0)), "5");
    EXPECT_EQ(Text(Real(5.25)), "5.25");
    EXPECT_EQ(Text(Real(1.0 / 3)), "0.33");
    EXPECT_EQ(Text(Real(1e15)), "1000000000000000");
    EXPECT_EQ(Text(Real(-0.5)), "-0.50");
    // Negative zero is integral and is written as an integer, which drops the sign.
    EXPECT_EQ(Text(Real(-0.0)), "0");
    EXPECT_EQ(Text(Real(kNaN)), "NaN");
    // Every other form is the C library's: integral values in the 64-bit range
    // by "%lld", the rest by "%.2f".
    for (double d : {1e20, -1e20, 2.675, 0.005, -0.005, 1e-7, 123456789.125, 1e300, kInf, -kInf}) {
        EXPECT_EQ(Text(Real(d)), Printf("%.2f", d)) << d;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%" PRId64, INT64_MIN);
    // The lower limit -2^63 still fits in an int64 and gets the integer form; 2^63 is one past the
    // upper limit and gets two decimals.
    EXPECT_EQ(Text(Real(-9223372036854775808.0)), text);
    EXPECT_EQ(Text(Real(9223372036854775808.0)), Printf("%.2f", 9223372036854775808.0));
}

TEST_F(Convert, TextOfOtherKinds) {
    EXPECT_EQ(Text(OfKind(KIND_UNDEFINED)), "undefined");
    EXPECT_EQ(Text(Int32(-7)), "-7");
    EXPECT_EQ(Text(Int64(-(1ll << 40))), "-1099511627776");
    EXPECT_EQ(Text(Bool(false)), "0");
    EXPECT_EQ(Text(Bool(true)), "1");
    // An object writes the word null, whereas a value of kind KIND_NULL writes nothing at all.
    EXPECT_EQ(Text(OfKind(KIND_OBJECT)), "null");
    EXPECT_EQ(Text(OfKind(KIND_NULL)), "");
    EXPECT_EQ(Text(OfKind(KIND_UNSET)), "");
    EXPECT_EQ(Text(OfKind(KIND_STRING)), "");
    RValue p;
    p.kind = KIND_PTR;
    // Any live address would do. The expected text is printed the same way, because the look of %p
    // differs between platforms.
    p.ptr = &p;
    char text[40];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(&p));
    EXPECT_EQ(Text(p), text);
}

TEST_F(Convert, TextOfArraysWithCycleGuard) {
    RValue a;
    RValue v = Real(1);
    ZZSetIndexed(&a, &v, 0);
    v = Real(2);
    ZZSetIndexed(&a, &v, 1);
    v = Real(3);
    // An index is row * ARRAY_ROW_STRIDE + column, so this one opens the second row.
    ZZSetIndexed(&a, &v, ARRAY_ROW_STRIDE);
    // Every row is followed by a comma and a space and the closing part begins with a space, which
    // leaves two spaces before the last brace. With no rows, only the opening and closing parts
    // remain.
    EXPECT_EQ(Text(a), "{ { 1,2 }, { 3 },  }");
    EXPECT_EQ(Text(OfKind(KIND_ARRAY)), "{  }");

    // The same array twice: the second occurrence writes only its brackets.
    RValue twice;
    ZZSetIndexed(&twice, &a, 0);
    ZZSetIndexed(&twice, &a, 1);
    EXPECT_EQ(Text(twice), "{ { { { 1,2 }, { 3 },  },{  } },  }");
    EXPECT_EQ(Text(a), "{ { 1,2 }, { 3 },  }");  // a later conversion starts afresh

    // An array that holds itself (the owner writes in place).
    RValue self;
    v = Real(1);
    ZZSetIndexed(&self, &v, 0);
    *ZZArrayElementForWrite(&self, 1) = self;
    // The guard marks the outer array as already being written, so the inner occurrence comes out
    // as bare brackets instead of recursing without end.
    EXPECT_EQ(Text(self), "{ { 1,{  } },  }");
    self.pArray->rows[0].values[1].Free();  // break the cycle so it can be released
    self.Free();
    twice.Free();
    a.Free();
}

TEST_F(Convert, TextBuilderGrowth) {
    int capacity = 4;
    // The builder may replace the buffer while growing, so it comes from the memory manager, and
    // the pointer left at the end is the one to free.
    char* buffer = static_cast<char*>(MEM_ALLOC(capacity));
    char* cursor = buffer;
    TextBuilder_Append(&cursor, &buffer, &capacity, "ab");
    EXPECT_EQ(capacity, 4);
    TextBuilder_Append(&cursor, &buffer, &capacity, "c");  // 4 < 2+1+1+... needs 4: fits
    EXPECT_EQ(capacity, 4);
    // Three characters are in use, so one more plus the terminator needs 5 bytes. Doubling 4 to 8
    // exceeds 3 + 1 + 2 = 6 and decides the new size.
    TextBuilder_Append(&cursor, &buffer, &capacity, "d");  // twice the old size
    EXPECT_EQ(capacity, 8);
    TextBuilder_Append(&cursor, &buffer, &capacity, "0123456789");  // used + length + 2
    EXPECT_EQ(capacity, 4 + 10 + 2);
    EXPECT_STREQ(buffer, "abcd0123456789");
    // Growing can move the text, so the cursor has to be carried over to the new buffer; it ends
    // on the terminator after 14 characters.
    EXPECT_EQ(cursor, buffer + 14);
    MEM_FREE(buffer);
}

TEST_F(Convert, Utf8Routines) {
    // Length counts characters: the accented letter takes two of the six bytes.
    EXPECT_EQ(UTF8_Length("h\xC3\xA9llo"), 5);
    EXPECT_EQ(UTF8_Length(""), 0);
    EXPECT_EQ(UTF8_CompareNoCase("ABC", "abc"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(UTF8_CompareNoCase("ab", "abc"), -'c');
    // The difference comes from the characters as written, 98 - 67 = 31, although b sorts before
    // c. With mixed case only a zero result can be relied on.
    EXPECT_EQ(UTF8_CompareNoCase("Ab", "aC"), 'b' - 'C');  // not lower-cased
    EXPECT_EQ(UTF8_CompareN("abcx", "abcy", 3), 0);
    EXPECT_EQ(UTF8_CompareN("abcx", "abcy", 4), 'x' - 'y');
    EXPECT_EQ(UTF8_CompareN("ab", "ab", 9), 0);
    // The limit counts characters, not bytes, so 1 covers the whole two-byte sequence.
    EXPECT_EQ(UTF8_CompareN("\xC3\xA9", "\xC3\xA8", 1), 0xE9 - 0xE8);
    const char* text = "xxab";
    EXPECT_EQ(UTF8_FindString(text, "ab"), text + 2);
    // The literal is split because a hex escape takes in all hex digits that follow, and the a and
    // b would become part of it.
    const char* wide =
        "h\xC3\xA9"
        "ab";
    EXPECT_EQ(UTF8_FindString(wide, "ab"), wide + 3);
    EXPECT_EQ(UTF8_FindString(text, "abc"), nullptr);
    EXPECT_EQ(UTF8_FindString(text, ""), text);

    char out[16] = {};
    char* w = out;
    // The four values cover encodings of one, two, three and three bytes, the last being the
    // largest 16-bit value.
    for (uint32_t c : {0x41u, 0xE9u, 0x20ACu, 0xFFFFu}) UTF8_PutChar(&w, c);
    EXPECT_EQ(w - out, 1 + 2 + 3 + 3);
    const char* r = out;
    for (uint32_t c : {0x41u, 0xE9u, 0x20ACu, 0xFFFFu}) EXPECT_EQ(UTF8_GetChar(&r), c);
    EXPECT_EQ(r, w);

    // A four-byte lead reads as three bytes, kept to 16 bits.
    const char* emoji = "\xF0\x9F\x98\x80";
    // The lead adds nothing to the low 16 bits, so 0x9F and 0x98 alone give 0x7D8; the fourth byte
    // is left unread.
    EXPECT_EQ(UTF8_GetChar(&emoji), (0x1Fu << 6) | 0x18u);

    // Sequences cut by the terminator stop at it.
    for (const char* cut : {"\xE4", "\xE4\xB8", "\xC3"}) {
        const char* c = cut;
        UTF8_GetChar(&c);
        // A reader that trusted the length promised by the lead byte would step over the
        // terminator and out of the string.
        EXPECT_EQ(*c, '\0');
        EXPECT_EQ(c, cut + std::strlen(cut));
        EXPECT_EQ(UTF8_Length(cut), 1);
    }
    EXPECT_EQ(UTF8_CompareNoCase("a\xE4", "a\xE4"), 0);
}

}  // namespace
