// UTF-8 arguments as the fake SDK receives them, against Python's
// decode('utf-8', 'replace') encoded as UTF-16: valid text of every length,
// and each kind of invalid sequence.
#include <cstdio>
#include <sstream>

#include "GArx/GArxTest.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[3];
    // The bytes are taken as unsigned char because a signed one from 0x80 up would widen to a
    // negative int and print as eight digits, not two. So C3 A9 becomes "c3a9".
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

// Python's UTF-16 units for each text, in order; empty when Python fails.
std::vector<std::u16string> PythonUnits(const std::vector<std::string>& texts) {
    // The program sits in single quotes for the shell, so its own strings use double quotes. The
    // line break after the import is needed, since Python allows no for statement after a
    // semicolon.
    std::string cmd = support::Python() +
                      " -c 'import sys\nfor h in sys.argv[1:]: "
                      "print(bytes.fromhex(h).decode(\"utf-8\", \"replace\").encode(\"utf-16-le\").hex())'";
    // The quotes keep an empty text as an argument of its own. Python then prints an empty line
    // for it, and the results stay in step with the texts.
    for (const auto& t : texts) cmd += " '" + Hex(t) + "'";
    std::istringstream lines(CaptureOutput(cmd));
    std::vector<std::u16string> out;
    for (std::string line; std::getline(lines, line);) {
        std::u16string units;
        // Four hex digits make one unit, low byte first: "3dd880de" gives D83D and DE80, the
        // surrogate pair of U+1F680.
        for (size_t i = 0; i + 4 <= line.size(); i += 4) {
            const unsigned lo = std::stoul(line.substr(i, 2), nullptr, 16);
            const unsigned hi = std::stoul(line.substr(i + 2, 2), nullptr, 16);
            units.push_back(static_cast<char16_t>(hi << 8 | lo));
        }
        out.push_back(units);
    }
    return out;
}

struct TextCase {
    const char* what;
    std::string bytes;
};
// One literal is split before its "a" because a hex escape takes in every hex digit that follows
// it. No text may hold a zero byte, as the test passes each as a C string.
const TextCase kTexts[] = {
    {"ASCII", "applet.html"},
    {"Latin-1", "Caf\xC3\xA9 \xC3\xBF \xC2\xA0"},
    {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x83\x86\xE3\x82\xAD"},
    {"emoji", "ship \xF0\x9F\x9A\x80 \xF0\x9F\x98\x80"},
    {"edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    {"empty", ""},
    {"cut two-byte sequence at the end", "ab\xC3"},
    {"cut three-byte sequence before ASCII", "\xE6\x97x"},
    {"cut four-byte sequence at the end", "\xF0\x9F\x98"},
    {"cut sequences back to back", "\xF0\x9F\xE6\x97\xC3"},
    {"overlong forms", "\xC0\xAF|\xC1\xBF|\xE0\x80\xAF|\xE0\x9F\xBF|\xF0\x80\x80\xAF|\xF0\x8F\xBF\xBF"},
    {"encoded surrogates", "\xED\xA0\x80|\xED\xBF\xBF|\xED\xA0\xBD\xED\xB8\x80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80|\xF5\x80\x80\x80|\xF8\x88\x80\x80\x80|\xFE\xFF"},
    {"stray continuation bytes",
     "\x80\xBF"
     "a\xBF\xE2\x82\xAC\x80"},
    {"a lead byte cut by another", "\xC3\xC3\xA9\xE2\xE2\x82\xAC"},
};

TEST_F(GArxTest, TextReachesTheSdkAsPythonsUtf16Units) {
    std::vector<std::string> texts;
    for (const auto& t : kTexts) texts.push_back(t.bytes);
    const std::vector<std::u16string> expected = PythonUnits(texts);
    // This must stop the test, as the loop below indexes expected by the position of the text.
    ASSERT_EQ(expected.size(), texts.size()) << "the Python oracle did not run";

    ASSERT_EQ(arx().InitializeDLL(), 1.0);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(kTexts[i].what);
        EXPECT_EQ(arx().SetIndex(texts[i].c_str()), 1.0);
        EXPECT_EQ(fakearx::Calls().back().args, std::vector<std::u16string>{expected[i]});
    }
}

// The engine passes a null pointer for a string argument given a real; in
// any position of any call it arrives as the empty text.
TEST_F(GArxTest, NullArrivesAsTheEmptyTextInEveryPosition) {
    ASSERT_EQ(arx().InitializeDLL(), 1.0);
    for (const auto& f : support::kArxForwarding) {
        for (int null = 0; null < f.argc; ++null) {
            SCOPED_TRACE(std::string(f.entry) + " argument " + std::to_string(null));
            const char* args[3] = {"a", "b", "c"};
            std::vector<std::u16string> expected = {u"a", u"b", u"c"};
            args[null] = nullptr;
            expected[null].clear();
            // Cutting to argc keeps the cleared entry, since null is below argc: with two
            // arguments and null at 1, "a" and the empty text remain.
            expected.resize(f.argc);
            EXPECT_EQ(f.call(arx(), args), 1.0);
            // The fake logs a null pointer as U+FFFF, so an empty entry here shows that the bridge
            // passed a real empty string.
            EXPECT_EQ(fakearx::Calls().back().args, expected);
        }
    }
}

}  // namespace
