// The conversion and string built-ins: the edge cases, then generated tables
// against Python (the first-byte character model, fixed-point formatting,
// decimal prefixes).
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "FunctionTestSupport.h"

using namespace fntest;

namespace {

// Calls the conversion and string built-ins by name through the fixture's helpers and compares the
// text, number or report that comes back. The first tests pin edge cases by hand: clamped
// positions, cut characters, wrapped code points and oversized results. The later ones write
// generated inputs as lines, hand them to Oracle with a mode name and compare the answers by
// index, so cases and lines must be built in the same order. Reports stay in shared state between
// calls, so tests that look at them clear them first or check them before the next failing call.
class StringBuiltins : public FunctionTest {};

TEST_F(StringBuiltins, Conversions) {
    EXPECT_EQ(CallReal("real", {Str("12abc")}), 12);
    EXPECT_EQ(CallReal("real", {Str("abc")}), 0);
    EXPECT_EQ(CallReal("real", {Str(" -2.5e1")}), -25);
    // The decimal prefix ends at the x, which leaves just the leading 0. The words inf and nan
    // hold no digits, so they give 0 and not the special values strtod would return.
    EXPECT_EQ(CallReal("real", {Str("0x10")}), 0);
    EXPECT_EQ(CallReal("real", {Str("inf")}), 0);
    EXPECT_EQ(CallReal("real", {Str("nan")}), 0);
    EXPECT_EQ(CallReal("real", {Real(2.5)}), 2.5);
    EXPECT_EQ(CallReal("real", {Int32(-7)}), -7);
    // 2^40 does not fit in 32 bits, so a detour through a 32-bit integer would show here as 0.
    EXPECT_EQ(CallReal("real", {Int64(1ll << 40)}), 1099511627776.0);
    // This check has to come before the bool call. Both an unreadable text and a bool give 0; what
    // tells them apart is that the bool is reported as a wrong type.
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(CallReal("real", {Bool(true)}), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"real argument incorrect type"});

    // A real with a fraction gets two decimals, and a whole one is printed without a decimal
    // point.
    EXPECT_EQ(CallText("string", {Real(2.5)}), "2.50");
    EXPECT_EQ(CallText("string", {Real(7)}), "7");
    EXPECT_EQ(CallText("string", {Real(std::numeric_limits<double>::quiet_NaN())}), "NaN");
    EXPECT_EQ(CallText("string", {Str("as is")}), "as is");
    EXPECT_EQ(CallText("string", {Int32(-3)}), "-3");
    EXPECT_EQ(CallText("string", {OfKind(KIND_UNDEFINED)}), "undefined");
    RValue big = Array({1, 2});
    char* text = String_FromValue(&big);
    // The same array goes through the built-in and through String_FromValue, so the two must agree
    // whatever the layout of the text is. CallText has to run while big still holds its record,
    // and the block size has to be read before MEM_FREE.
    EXPECT_EQ(CallText("string", {big}), std::string(text));
    EXPECT_EQ(MemoryManager::BlockSize(text), static_cast<int64_t>(std::strlen(text)) + 1);  // exact length
    MEM_FREE(text);
    big.Free();

    RValue n = Call("int64", {Str("0x10")});
    EXPECT_EQ(n.kind, static_cast<uint32_t>(KIND_INT64));
    EXPECT_EQ(n.v64, 0);
    // Conversion cuts toward zero: -3.9 becomes -3, where rounding down would give -4.
    n = Call("int64", {Real(-3.9)});
    EXPECT_EQ(n.v64, -3);
    n = Call("int64", {Int32(-5)});
    EXPECT_EQ(n.v64, -5);
    // ptr keeps the whole 64-bit value.
    RValue p = Call("ptr", {Ptr(0x123456789abcll)});
    EXPECT_EQ(p.kind, static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(p.v64, 0x123456789abcll);
    // A string given to ptr is read as hexadecimal, so "ff" is 15 * 16 + 15 = 255, while int64
    // above reads decimal.
    p = Call("ptr", {Str("ff")});
    EXPECT_EQ(p.v64, 255);
    // The value has a bit above the low 32; a narrowed copy would come back as 2.
    p = Call("ptr", {Int64(0x100000002ll)});
    EXPECT_EQ(p.v64, 0x100000002ll);
}

TEST_F(StringBuiltins, FormatEdgeCases) {
    // The field width is the second argument plus the number of decimals: 5 + 2 = 7 characters, so
    // "3.14" gets three blanks in front.
    EXPECT_EQ(CallText("string_format", {Real(3.14159), Real(5), Real(2)}), "   3.14");
    // The width is a minimum. Here it is 3 + 2 = 5, but the six characters of "123.46" are kept
    // whole.
    EXPECT_EQ(CallText("string_format", {Real(123.456), Real(3), Real(2)}), "123.46");
    // A negative sum pads on the right: -10 + 2 = -8 gives eight characters with the number at the
    // left.
    EXPECT_EQ(CallText("string_format", {Real(1), Real(-10), Real(2)}), "1.00    ");
    EXPECT_EQ(CallText("string_format", {Real(2), Real(3), Real(0)}), "  2");
    // A string as the value is passed through without padding.
    EXPECT_EQ(CallText("string_format", {Str("x"), Real(5), Real(2)}), "x");
    // A negative dec counts as 0.
    EXPECT_EQ(CallText("string_format", {Real(2.5), Real(5), Real(-2)}), "    2");
    // Never cut at 255.
    EXPECT_EQ(CallText("string_format", {Real(1), Real(1000), Real(0)}).size(), 1000u);
    const std::string longDec = CallText("string_format", {Real(0.1), Real(0), Real(2000)});
    // Two characters for "0." plus 2000 decimals. The binary value nearest 0.1 has a finite
    // decimal expansion of 55 places, so the digits after position 1200 must all be zeros.
    EXPECT_EQ(longDec.size(), 2002u);
    EXPECT_EQ(longDec.substr(0, 22), "0.10000000000000000555");
    EXPECT_EQ(longDec.find_first_not_of('0', 1200), std::string::npos);
}

TEST_F(StringBuiltins, Characters) {
    EXPECT_EQ(CallText("chr", {Real(65)}), "A");
    EXPECT_EQ(CallText("chr", {Real(233)}), "\xC3\xA9");
    EXPECT_EQ(CallText("chr", {Real(0)}), "");
    // Negative codes come out as one byte made of the low seven bits: -128 leaves 0, which ends
    // the text at once, and -1 leaves 0x7F.
    EXPECT_EQ(CallText("chr", {Real(-128)}), "");
    EXPECT_EQ(CallText("chr", {Real(-1)}), "\x7F");
    EXPECT_EQ(CallText("chr", {Real(8364)}), "\xE2\x82\xAC");
    EXPECT_EQ(CallText("chr", {Real(0x1F600)}), "\xEF\x98\x80");  // 0xF600
    // The whole value picks the number of bytes, but just the low 16 bits are encoded. 0x10041 is
    // large enough for three bytes, and its remaining 0x0041 is spread over them as E0 81 81.
    EXPECT_EQ(CallText("chr", {Real(0x10041)}), "\xE0\x81\x81");  // three bytes even when the rest is small
    EXPECT_EQ(CallText("ansi_char", {Real(256)}), "");
    // ansi_char keeps the low byte: 321 becomes 65, and 256 above becomes a zero byte, hence the
    // empty text. Unlike chr, it writes 0xE9 as one raw byte, not as a two-byte character.
    EXPECT_EQ(CallText("ansi_char", {Real(65 + 256)}), "A");
    EXPECT_EQ(CallText("ansi_char", {Real(0xE9)}), "\xE9");
    EXPECT_EQ(CallReal("ord", {Str("\xE2\x82\xAC")}), 8364);
    EXPECT_EQ(CallReal("ord", {Str("")}), 0);
    EXPECT_EQ(CallReal("ord", {Str("A")}), 65);
}

TEST_F(StringBuiltins, MeasuresAndPositions) {
    const std::string hello = "h\xC3\xA9llo";
    EXPECT_EQ(CallReal("string_length", {Str(hello)}), 5);
    EXPECT_EQ(CallReal("string_byte_length", {Str(hello)}), 6);
    EXPECT_EQ(CallText("string_char_at", {Str(hello), Real(2)}), "\xC3\xA9");
    EXPECT_EQ(CallReal("string_ord_at", {Str(hello), Real(2)}), 233);
    // Positions count from 1, in bytes here and in characters for string_char_at. Byte 2 is 0xC3,
    // which reads as a signed byte: 195 - 256 = -61.
    EXPECT_EQ(CallReal("string_byte_at", {Str(hello), Real(2)}), -61);
    EXPECT_EQ(CallText("string_char_at", {Str("abc"), Real(0)}), "a");
    // The built-ins differ past the end: string_char_at gives an empty text and string_ord_at
    // gives -1, while string_byte_at clamps to the last byte, so position 10 of "abc" reads 99.
    // Positions below 1 read the first character.
    EXPECT_EQ(CallText("string_char_at", {Str("abc"), Real(4)}), "");
    EXPECT_EQ(CallReal("string_ord_at", {Str("abc"), Real(4)}), -1);
    EXPECT_EQ(CallReal("string_ord_at", {Str("abc"), Real(-100)}), 97);
    EXPECT_EQ(CallReal("string_byte_at", {Str("abc"), Real(10)}), 99);
    EXPECT_EQ(CallReal("string_byte_at", {Str(""), Real(1)}), 0);
    EXPECT_EQ(CallReal("string_pos", {Str(""), Str("abc")}), 0);
    EXPECT_EQ(CallReal("string_pos", {Str("c"), Str("abc")}), 3);
    EXPECT_EQ(CallReal("string_pos", {Str("\xC3\xA9"), Str("a\xC3\xA9")}), 2);
    EXPECT_EQ(CallReal("string_pos", {Str("x"), Str("")}), 0);
    EXPECT_EQ(CallReal("string_count", {Str("\xC3\xA9"), Str("\xC3\xA9\xC3\xA9")}), 2);
    // An empty search text is counted once per character, although string_pos does not find it and
    // returns 0.
    EXPECT_EQ(CallReal("string_count", {Str(""), Str("abc")}), 3);
    // Overlapping matches count: "aa" starts at positions 1, 2 and 3 of "aaaa".
    EXPECT_EQ(CallReal("string_count", {Str("aa"), Str("aaaa")}), 3);
    EXPECT_EQ(CallReal("string_count", {Str("x"), Str("")}), 0);
    // A missing text is the empty text (the getter reports the wrong kind).
    EXPECT_EQ(CallReal("string_length", {Real(3)}), 0);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(StringBuiltins, CuttingAndJoining) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        std::string expected;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, std::initializer_list<RValue> args, std::string expected) {
        cases.push_back({name, Steal(args), std::move(expected)});
    };
    // A start of 0 is taken as 1. A count past the end is cut there, and a negative count or a
    // start past the end gives an empty text.
    add("string_copy", {Str("abcdef"), Real(0), Real(2)}, "ab");
    add("string_copy", {Str("abcdef"), Real(5), Real(10)}, "ef");
    add("string_copy", {Str("abc"), Real(2), Real(-1)}, "");
    add("string_copy", {Str("abc"), Real(9), Real(2)}, "");
    add("string_delete", {Str("abcdef"), Real(3), Real(2)}, "abef");
    add("string_delete", {Str("abcdef"), Real(3), Real(0)}, "abcdef");
    add("string_delete", {Str("abcdef"), Real(7), Real(1)}, "abcdef");
    add("string_delete", {Str("abcdef"), Real(5), Real(99)}, "abcd");
    // Deleting does not clamp its start the way copying does: position 0 leaves the text as it
    // was, as does a position past the end or a count of 0.
    add("string_delete", {Str("abcdef"), Real(0), Real(2)}, "abcdef");
    add("string_delete", {Str("a\xC3\xA9z"), Real(2), Real(1)}, "az");
    add("string_insert", {Str("XY"), Str("abc"), Real(0)}, "XYabc");
    // The insert position is clamped at both ends, so 0 puts the text in front and 9 appends it.
    add("string_insert", {Str("XY"), Str("abc"), Real(9)}, "abcXY");
    add("string_insert", {Str("XY"), Str("abc"), Real(2)}, "aXYbc");
    add("string_replace", {Str("a.b.c"), Str("."), Str("")}, "ab.c");
    add("string_replace_all", {Str("a.b.c"), Str("."), Str("")}, "abc");
    add("string_replace_all", {Str(""), Str("a"), Str("b")}, "");
    // Replacing goes from left to right and moves past what it matched, so the first two letters
    // become "b" and the third has no partner left. This differs from string_count, which allows
    // overlaps.
    add("string_replace_all", {Str("aaa"), Str("aa"), Str("b")}, "ba");
    add("string_replace_all", {Str("abc"), Str(""), Str("x")}, "abc");
    add("string_replace_all", {Str("abab"), Str("b"), Str("bb")}, "abbabb");  // replacements are not searched
    add("string_replace", {Str("xyz"), Str("q"), Str("r")}, "xyz");
    add("string_replace_all", {Str("\xC3\xA9t\xC3\xA9"), Str("\xC3\xA9"), Str("e")}, "ete");
    add("string_repeat", {Str("ab"), Real(3)}, "ababab");
    add("string_repeat", {Str("ab"), Real(0)}, "");
    add("string_repeat", {Str("ab"), Real(-4)}, "");
    // The accented letter is neither a letter nor a digit to these filters; the ASCII ones pass.
    add("string_letters", {Str("a1-\xC3\xA9 B2")}, "aB");
    add("string_digits", {Str("a1-\xC3\xA9 B2")}, "12");
    add("string_lettersdigits", {Str("a1-\xC3\xA9 B2")}, "a1B2");
    for (Case& c : cases) {
        std::string what = c.name;
        // The label must be complete before the call, because the arguments are then moved into
        // CallText and can't be read any more.
        for (RValue& a : c.args) what += " [" + (a.Kind() == KIND_STRING ? TextOf(a) : std::to_string(a.val)) + "]";
        EXPECT_EQ(CallText(c.name, std::move(c.args)), c.expected) << what;
    }
}

TEST_F(StringBuiltins, SetByteAt) {
    EXPECT_EQ(CallText("string_set_byte_at", {Str("abc"), Real(2), Real(0x5A)}), "aZc");
    // The low byte is what gets stored, so 0x15A writes 0x5A, the same Z as above.
    EXPECT_EQ(CallText("string_set_byte_at", {Str("abc"), Real(2), Real(0x15A)}), "aZc");
    EXPECT_EQ(CallText("string_set_byte_at", {Str("abc"), Real(2), Real(0)}), "a");  // the zero byte ends it
    RValue cut = Call("string_set_byte_at", {Str("abc"), Real(2), Real(0)});
    // The recorded length has to shrink along with the text. A length still at 3 would disagree
    // with the terminator now at the second byte.
    EXPECT_EQ(cut.pString->length, 1);
    cut.Free();
    EXPECT_EQ(LastReport(), "");
    // Valid positions are 1 to 3 here; these three fall outside and leave the text unchanged.
    // Clearing the last error in each round keeps an earlier report from satisfying the check.
    for (double n : {0.0, 4.0, -3.0}) {
        ClearLastError();
        EXPECT_EQ(CallText("string_set_byte_at", {Str("abc"), Real(n), Real(65)}), "abc") << n;
        EXPECT_NE(LastReport().find("string_set_byte_at : index beyond end of string"), std::string::npos);
    }
}

// A byte that announces more bytes than remain ends at the terminator; the
// walks never read past it (ASan watches the exact-size records).
TEST_F(StringBuiltins, CutCharactersEndAtTheTerminator) {
    for (int lead : {0xC3, 0xE2, 0xF0, 0xFF, 0x80}) {
        // Cut leads 0x80 and 0xF0 read as code point 0, which re-encodes as a
        // zero byte and so ends a copied text there.
        const int kept = (lead == 0x80 || lead == 0xF0) ? 1 : 2;
        // ansi_char is used because it writes the bare lead byte; chr would encode the value as a
        // complete character.
        RValue cut = Call("ansi_char", {Real(lead)});
        EXPECT_EQ(CallReal("string_length", {cut}), 1) << lead;
        RValue two = Call("string_set_byte_at", {Str("xy"), Real(2), Real(lead)});
        EXPECT_EQ(CallReal("string_length", {two}), 2) << lead;
        RValue copy = Call("string_copy", {two, Real(1), Real(5)});
        EXPECT_EQ(CallReal("string_length", {copy}), kept) << lead;
        // When the copy ends early at a zero byte, its stored length must match the shorter text
        // and not the number of bytes written.
        EXPECT_EQ(copy.pString->length, static_cast<int32_t>(std::strlen(copy.pString->text))) << lead;
        EXPECT_EQ(CallReal("string_pos", {cut, two}), 2) << lead;
        RValue upper = Call("string_upper", {two});
        EXPECT_EQ(CallReal("string_length", {upper}), kept) << lead;
        RValue three = Call("string_insert", {Str("z"), two, Real(9)});
        // Position 9 is clamped to the end, so the pieces are x, the lead byte and z. If the lead
        // turns into a zero byte, the text stops after x and z is lost from view as well, which
        // leaves length 1.
        EXPECT_EQ(CallReal("string_length", {three}), kept == 2 ? 3 : 1) << lead;
        cut.Free();
        two.Free();
        copy.Free();
        upper.Free();
        three.Free();
    }
}

// Too large fails as an exhausted heap does, never as a wrapped size.
TEST_F(StringBuiltins, HugeResultsFailAsAllocations) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Four bytes times 2^30 is 2^32, which would wrap to 0 in 32 bits and look like a tiny
    // request. The call must end the process with code 255, so it runs in a child process; the
    // empty pattern accepts whatever is printed.
    EXPECT_EXIT(
        {
            RValue r = Call("string_repeat", {Str("abcd"), Real(1 << 30)});
            r.Free();
        },
        ::testing::ExitedWithCode(255), "");
}

// A field or precision longer than any text can be is the built-in's own
// error: an empty text, and the game goes on.
TEST_F(StringBuiltins, FormatBeyondAnyTextIsAnArgumentError) {
    // Columns are value, field and decimals. The rows cover sums that overflow an int, the lowest
    // int, whose negation does not fit in an int, and a field just below the maximum with decimals
    // added.
    const double cases[][3] = {{1, 2147483647, 2147483647}, {1, 0, 2147483647},     {-2.5, 2147483647, 0},
                               {1, -2147483648.0, 0},       {1e300, 2147483584, 3}, {1, -2147483648.0, 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c[1]) + " " + std::to_string(c[2]));
        ClearLastError();
        EXPECT_EQ(CallText("string_format", {Real(c[0]), Real(c[1]), Real(c[2])}), "");
        EXPECT_NE(LastReport().find("string_format : "), std::string::npos) << LastReport();
    }
    // A long field that a text can hold is still built, without a report.
    ClearLastError();
    EXPECT_EQ(CallText("string_format", {Real(1), Real(100000), Real(3)}).size(), 100003u);
    EXPECT_EQ(LastReport(), "");
}

// ------------------------------------------------------------ generated tables

// Texts from pieces: ASCII, two- and three-byte characters, a four-byte
// sequence (read as three bytes plus a stray), stray continuation bytes and
// leads cut short at the end.
std::vector<std::string> GeneratedTexts(size_t count) {
    // Some pieces are forms a strict UTF-8 decoder rejects: C1 81 is an overlong spelling of 0x41,
    // and ED A0 80 encodes a surrogate. The character model has to decode them by the first byte
    // all the same.
    const std::vector<std::string> pieces = {"a", "b", "Z", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                             "\x80", "\xBF", "\xC1\x81", "\xED\xA0\x80", "ab", " "};
    const std::vector<std::string> tails = {"", "", "\xC3", "\xE2", "\xE2\x82", "\xF0\x9F"};
    // The seed is fixed, and the output of mt19937 is defined by the standard. Taking remainders
    // instead of a library distribution keeps the texts the same on each platform.
    std::mt19937 rng(20240607);
    std::vector<std::string> texts = {"", "a", "\xC3", "\xE2\x82"};
    while (texts.size() < count) {
        std::string t;
        const int n = static_cast<int>(rng() % 7);
        for (int i = 0; i < n; ++i) t += pieces[rng() % pieces.size()];
        t += tails[rng() % tails.size()];
        texts.push_back(t);
    }
    return texts;
}

TEST_F(StringBuiltins, CharacterModelAgainstPython) {
    const std::vector<std::string> texts = GeneratedTexts(400);
    const std::vector<std::string> subs = {"", "a", "b", "\xC3\xA9", "\xE2\x82\xAC", "ab", "\x80", "\xF0\x9F\x98",
                                           "\xE2", "a\xC3\xA9"};
    struct Case {
        std::string text, sub;
        int i, n;
    };
    std::vector<Case> cases;
    std::vector<std::string> lines;
    int k = 0;
    for (const std::string& t : texts)
        for (int i : {-1, 0, 1, 2, 3, 5, 9}) {
            // Braced initializers are evaluated from left to right, so k is raised before the
            // count is computed. The first case takes subs[0] and then count 1 % 5 - 1 = 0; counts
            // run from -1 to 3.
            const Case c{t, subs[k++ % subs.size()], i, (k % 5) - 1};
            cases.push_back(c);
            // Fields are separated by blanks, and the texts may hold blanks and broken sequences,
            // so they travel as hex.
            lines.push_back(Hex(c.text) + " " + Hex(c.sub) + " " + std::to_string(c.i) + " " + std::to_string(c.n));
        }
    const std::vector<std::string> answers = Oracle("decode", lines);
    // The loop indexes answers by case number, so a short reply must stop the test here.
    ASSERT_EQ(answers.size(), cases.size());
    for (size_t j = 0; j < cases.size(); ++j) {
        const Case& c = cases[j];
        std::istringstream in(answers[j]);
        int length, pos;
        std::string charAt, copy;
        in >> length >> charAt >> pos >> copy;
        EXPECT_EQ(CallReal("string_length", {Str(c.text)}), length) << lines[j];
        EXPECT_EQ(Hex(CallText("string_char_at", {Str(c.text), Real(c.i)})), charAt) << lines[j];
        EXPECT_EQ(CallReal("string_pos", {Str(c.sub), Str(c.text)}), pos) << lines[j];
        EXPECT_EQ(Hex(CallText("string_copy", {Str(c.text), Real(c.i), Real(c.n)})), copy) << lines[j];
    }
}

TEST_F(StringBuiltins, FormatAgainstPython) {
    const double values[] = {0.0, -0.0, 1.0, -1.0, 3.14159, -2.5, 0.125, 123456.789, 1e-9, -1e-9, 1e20, 1e300,
                             -1e300, 0.5, 1.5, 2.5, 9.995};
    // Field and decimals are added, so -400 with 400 decimals gives a width of 0, and the large
    // entries force results well past 255 characters.
    const int totals[] = {-400, -10, -1, 0, 1, 3, 5, 10, 300, 400};
    const int decs[] = {-3, 0, 1, 2, 5, 17, 400};
    std::vector<std::string> lines;
    for (double v : values)
        for (int t : totals)
            for (int d : decs) lines.push_back(HexReal(v) + " " + std::to_string(t) + " " + std::to_string(d));
    const std::vector<std::string> answers = Oracle("format", lines);
    ASSERT_EQ(answers.size(), lines.size());
    size_t i = 0, longest = 0;
    for (double v : values)
        for (int t : totals)
            for (int d : decs) {
                // These loops must nest exactly as those that filled lines, because i pairs
                // results with answers by position alone.
                const std::string got = CallText("string_format", {Real(v), Real(t), Real(d)});
                longest = std::max(longest, got.size());
                EXPECT_EQ(Hex(got), answers[i]) << lines[i];
                ++i;
            }
    // Guards the table itself: it fails if the lists are trimmed until no long result is left.
    EXPECT_GE(longest, 400u);
}

TEST_F(StringBuiltins, RealAgainstPython) {
    // The texts cover exponents without digits, lone signs and points, overflow, underflow and
    // 2^53 + 1, which a double can't hold. The literal before "5" is split because a hex escape
    // would otherwise take the 5 as another digit.
    std::vector<std::string> texts = {"12abc", "abc", " -2.5e1", "0x10", "inf", "nan", "-inf", "  +.5", ".", "-.",
                                      "1e", "1e+", "1e-2x", "1.2.3", "\t\n 42", "1e400", "-1e400", "1e-400",
                                      "00012", "+-1", "9007199254740993", "0.1e-5e3", "  ", "", "1,5", "3.",
                                      "2.5E+3", "\xC3\xA9" "5", "123456789012345678901234567890.5e-10", "0e0",
                                      "-0", "0X1p3", "infinity", "1_000"};
    std::vector<std::string> lines;
    for (const std::string& t : texts) lines.push_back(Hex(t));
    const std::vector<std::string> answers = Oracle("real", lines);
    ASSERT_EQ(answers.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const double expected = std::strtod(answers[i].c_str(), nullptr);
        // The comparison is exact, with no tolerance, so the last bit of the parsed number counts;
        // 0 and -0 compare equal.
        EXPECT_EQ(CallReal("real", {Str(texts[i])}), expected) << "'" << texts[i] << "' -> " << answers[i];
    }
}

}  // namespace
