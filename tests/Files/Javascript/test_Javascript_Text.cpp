// The text routines of the object core: UTF-8 of UTF-16 units against
// Python's utf-8 with surrogatepass, IndexOf, code units at an index, the
// split step's match, and the two text builders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Javascript/Javascript_Text.h"
#include "Files/Javascript/Javascript_UTF16.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

// Reads the bytes as unsigned, so those from 0x80 up print as two digits without sign extension.
// It stops at the first zero byte.
std::string Hex(const char* text) {
    std::string out;
    char two[3];
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        std::snprintf(two, sizeof two, "%02x", *p);
        out += two;
    }
    return out;
}

// A UTF-16 string holding exactly units (built from UTF-8 of the units that
// are no surrogates, then overwritten).
struct Units {
    // A text of n letters a gives a string of n units, whose buffer is then overwritten in place.
    // This way lone surrogates get in without passing through the UTF-8 decoder.
    explicit Units(const std::vector<uint16_t>& units) : text(std::string(units.size(), 'a')), s(text.c_str()) {
        auto* raw = const_cast<uint16_t*>(s.units());
        for (size_t i = 0; i < units.size(); ++i) raw[i] = units[i];
    }
    // Must stay declared before s: members are initialised in declaration order, and s is built
    // from this text.
    std::string text;
    C_UTF16String s;
};

// A negative count stands for the number of units given. The hex text is copied out before the
// result is freed.
std::string Utf8Of(const std::vector<uint16_t>& units, int32_t start = 0, int32_t count = -1) {
    Units u(units);
    RValue out;
    u.s.ToUTF8(&out, start, count < 0 ? static_cast<int32_t>(units.size()) : count);
    std::string hex = Hex(out.GetString());
    out.Free();
    return hex;
}

}  // namespace

// The cases go to a file as decimal units, one line each. Python rebuilds the UTF-16 bytes and
// encodes them with surrogatepass, which joins proper pairs into four bytes and writes a lone
// surrogate as three.
TEST(JsText, ToUTF8EqualsPythonsSurrogatepass) {
    const std::vector<std::vector<uint16_t>> cases = {
        {0xD83D, 0xDE00}, {0xDC00}, {0xD83D, 0x0041}, {0x007F}, {0x0080}, {0xD83D},
        {0xD83D, 0xD83D, 0xDE00}, {0x0041, 0x07FF, 0x0800, 0xFFFF}, {0xDE00, 0xD83D},
    };
    std::string lines;
    for (const auto& units : cases) {
        for (size_t i = 0; i < units.size(); ++i) lines += (i ? " " : "") + std::to_string(units[i]);
        lines += "\n";
    }
    // The process id keeps test processes running at the same time from sharing the file.
    const std::string path = "/tmp/quill-utf16-" + std::to_string(::getpid()) + ".txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(lines.c_str(), f);
    std::fclose(f);
    const std::string script =
        "import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    u = [int(x) for x in line.split()]\n"
        "    b = b''.join(x.to_bytes(2, 'little') for x in u)\n"
        "    print(b.decode('utf-16-le', 'surrogatepass').encode('utf-8', 'surrogatepass').hex())\n";
    const std::string pyPath = path + ".py";
    f = std::fopen(pyPath.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    // Python's whole output is captured here, so both files can be removed before it is read.
    std::istringstream python(CaptureOutput(support::Python() + " " + pyPath + " " + path));
    std::remove(path.c_str());
    std::remove(pyPath.c_str());
    // Python answers in the order the cases were written, so line n belongs to case n; a missing
    // line ends the test.
    for (const auto& units : cases) {
        std::string expected;
        ASSERT_TRUE(std::getline(python, expected));
        EXPECT_EQ(Utf8Of(units), expected);
    }
    EXPECT_EQ(Utf8Of({0xD83D, 0xDE00}), "f09f9880");
    EXPECT_EQ(Utf8Of({0xDC00}), "edb080");
    EXPECT_EQ(Utf8Of({0xD83D, 0x0041}), "eda0bd41") << "the high surrogate is kept";
    // A range: the pair cut in two gives each surrogate alone.
    EXPECT_EQ(Utf8Of({0x41, 0xD83D, 0xDE00, 0x42}, 1, 1), "eda0bd");
    // The count of 9 runs past the two units left after index 2 and is cut at the end of the text:
    // the low surrogate gives edb880 and B gives 42.
    EXPECT_EQ(Utf8Of({0x41, 0xD83D, 0xDE00, 0x42}, 2, 9), "edb88042");
}

TEST(JsText, IndexOfAndCodeUnits) {
    const C_UTF16String hello("hello"), empty(""), ll("ll"), lo("lo!"), o("o");
    // An empty needle is found at the start position itself, clamped to the length: 99 becomes 5.
    EXPECT_EQ(hello.IndexOf(empty, 99), 5);
    EXPECT_EQ(hello.IndexOf(empty, 2), 2);
    EXPECT_EQ(hello.IndexOf(ll, 0), 2);
    EXPECT_EQ(hello.IndexOf(ll, 3), -1);
    EXPECT_EQ(hello.IndexOf(lo, 0), -1) << "does not fit";
    // The start position itself is searched: o at 4 is found from 4 but not from 5.
    EXPECT_EQ(hello.IndexOf(o, 4), 4);
    EXPECT_EQ(hello.IndexOf(o, 5), -1);

    RValue v;
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape before it.
    ZZSetString(&v, "a\xf0\x9f\x98\x80" "b");
    EXPECT_EQ(JS_CodeUnitAt(&v, 0), 'a');
    EXPECT_EQ(JS_CodeUnitAt(&v, 1), 0xD83D);
    EXPECT_EQ(JS_CodeUnitAt(&v, 2), 0xDE00);
    EXPECT_EQ(JS_CodeUnitAt(&v, 3), 'b');
    // Indexes outside the text give 0, past the end as well as negative.
    EXPECT_EQ(JS_CodeUnitAt(&v, 4), 0);
    EXPECT_EQ(JS_CodeUnitAt(&v, -1), 0);
    v.Free();
    // Here the pair ends the text, so its low half is the last unit.
    ZZSetString(&v, "\xf0\x9f\x98\x80");
    EXPECT_EQ(JS_CodeUnitAt(&v, 1), 0xDE00);
    v.Free();
}

// The separator is tested at the given index only, without searching ahead. endIndex is the index
// just after it: a comma at 1 gives 2.
TEST(JsText, SplitMatch) {
    auto m = JS_SplitMatch("a,b,,c", 1, ",");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->endIndex, 2);
    EXPECT_EQ(m->captures, 0);
    EXPECT_EQ(JS_SplitMatch("a,b", 0, ","), nullptr);
    EXPECT_EQ(JS_SplitMatch("a,b", 3, ","), nullptr) << "past the end";
    // An empty separator matches without using up a unit, even at the end of the text, so endIndex
    // equals the index passed in.
    m = JS_SplitMatch("abc", 3, "");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->endIndex, 3);
    // The b matches, but the text ends before the c.
    EXPECT_EQ(JS_SplitMatch("ab", 1, "bc"), nullptr);
}

TEST(JsText, BuildersGrow) {
    TextBuffer b;
    char* p = b.Reserve(10);
    // Room for one byte more than asked, which leaves space for a terminator.
    EXPECT_GE(b.capacity, 11);
    std::memcpy(p, "0123456789", 10);
    // Reserve only makes room; the caller adds what it wrote to length.
    b.length = 10;
    for (int i = 0; i < 1000; ++i) {
        // The pointer is fetched again each time, since growing may move the block and leave the
        // old one dangling.
        p = b.Reserve(3);
        std::memcpy(p, "abc", 3);
        b.length += 3;
    }
    // The first bytes must survive every growth on the way to 3010 bytes.
    EXPECT_EQ(std::string(b.data, 10), "0123456789");
    EXPECT_EQ(std::string(b.data + b.length - 3, 3), "abc");
    EXPECT_GT(b.capacity, b.length);
    b.Free();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0);
    // Freeing an already emptied buffer must do no harm.
    b.Free();

    FixedTextBuilder f;
    f.Init();
    // The return value counts the terminator: five letters give 6.
    EXPECT_EQ(f.Append("hello"), 6);
    f.AppendChar('!');
    EXPECT_STREQ(f.text(), "hello!");
    const std::string block(40000, 'x');
    f.Append(block.c_str());
    // 5 letters, the exclamation mark and 40000 more make 40006; length() leaves out the
    // terminator.
    EXPECT_EQ(f.length(), 40006) << "longer than the first block";
    EXPECT_EQ(std::string(f.text()).substr(0, 6), "hello!");
    // A null text adds nothing, so only the terminator is counted.
    EXPECT_EQ(f.Append(nullptr), 1);
}
