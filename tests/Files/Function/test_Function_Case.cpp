// string_lower and string_upper: every BMP character against Python's
// per-character mappings, the locale choice from the environment, and the
// length changes of re-encoding.
#include <clocale>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <sstream>
#include <string>

#include "FunctionTestSupport.h"

using namespace fntest;

namespace {

// UTF8_PutChar advances the pointer past what it wrote, so the range from bytes to p is the
// encoded length: U+00E9 gives the two bytes C3 A9.
std::string Encode(uint32_t c) {
    char bytes[4] = {};
    char* p = bytes;
    UTF8_PutChar(&p, c);
    return std::string(bytes, p);
}

// Tests choose a locale through UseEnvironment; the fixture puts the three variables back
// afterwards, since they belong to the whole process.
class CaseMapping : public FunctionTest {
  protected:
    void SetUp() override {
        FunctionTest::SetUp();
        for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(v);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // An empty optional records that the variable was unset, which differs from being set
            // to nothing.
            saved_.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // Must follow the restoring loop, so that the next choice of locale reads the restored
        // variables.
        String_ResetCaseLocale();
        FunctionTest::TearDown();
    }
    static void UseEnvironment(const char* lcAll, const char* lcCtype, const char* lang) {
        // Null removes the variable and an empty string sets it to empty; the locale test needs
        // both.
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", lcAll);
        set("LC_CTYPE", lcCtype);
        set("LANG", lang);
        String_ResetCaseLocale();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Code point 0 cannot be in a text; every other 16-bit one is encoded by the
// text model, mapped in one call, and read back character by character.
TEST_F(CaseMapping, EveryBmpCharacterMatchesPython) {
    UseEnvironment(nullptr, nullptr, "C.UTF-8");
    std::string all;
    for (uint32_t c = 1; c <= 0xFFFF; ++c) all += Encode(c);
    const std::string lower = CallText("string_lower", {Str(all)});
    const std::string upper = CallText("string_upper", {Str(all)});
    const std::vector<std::string> answers = Oracle("case", {"1 65535"});
    ASSERT_EQ(answers.size(), 65535u);
    const char* pl = lower.c_str();
    const char* pu = upper.c_str();
    int compared = 0;
    for (uint32_t c = 1; c <= 0xFFFF; ++c) {
        // Both texts are read in step with c, even where the answer is \"-\" and nothing is
        // compared; skipping a read would shift every later character.
        const uint32_t gotLower = UTF8_GetChar(&pl);
        const uint32_t gotUpper = UTF8_GetChar(&pu);
        // The range starts at 1, so the answer for U+0001 is at index 0.
        std::istringstream in(answers[c - 1]);
        std::string cp, l, u;
        in >> cp >> l >> u;
        ASSERT_EQ(std::stoul(cp), c);
        if (l != "-") {
            EXPECT_EQ(gotLower, std::stoul(l)) << "lower of U+" << std::hex << c;
            ++compared;
        }
        if (u != "-") {
            EXPECT_EQ(gotUpper, std::stoul(u)) << "upper of U+" << std::hex << c;
            ++compared;
        }
    }
    // Both texts must end exactly here, with no character left over.
    EXPECT_EQ(*pl, '\0');
    EXPECT_EQ(*pu, '\0');
    // At most 65535 * 2 = 131070 comparisons are possible, so no more than 1069 may be skipped.
    EXPECT_GT(compared, 130000);
}

TEST_F(CaseMapping, LengthChangingMappings) {
    UseEnvironment(nullptr, nullptr, "C.UTF-8");
    EXPECT_EQ(CallText("string_lower", {Str("\xC4\xB0")}), "i");                 // İ -> i
    EXPECT_EQ(CallText("string_upper", {Str("\xC3\x9F")}), "\xC3\x9F");          // ß unchanged
    // Three bytes shrink to two, so the result cannot reuse the input's length.
    const std::string sharp = CallText("string_lower", {Str("\xE1\xBA\x9E")});  // ẞ -> ß
    EXPECT_EQ(sharp, "\xC3\x9F");
    EXPECT_EQ(sharp.size(), 2u);
    EXPECT_EQ(CallText("string_upper", {Str("h\xC3\xA9llo World")}), "H\xC3\x89LLO WORLD");
    EXPECT_EQ(CallText("string_lower", {Str("H\xC3\x89LLO World")}), "h\xC3\xA9llo world");
    EXPECT_EQ(CallText("string_lower", {Str("")}), "");
}

TEST_F(CaseMapping, LocaleComesFromTheEnvironment) {
    // Every row must still map é: nothing set, plain C or POSIX, a locale that is not installed,
    // and empty variables ahead of LANG.
    for (auto [lcAll, lcCtype, lang] :
         {std::tuple<const char*, const char*, const char*>{nullptr, nullptr, nullptr},
          {nullptr, nullptr, "C"},
          {"POSIX", nullptr, nullptr},
          {nullptr, "xx_NOT_INSTALLED.UTF-8", nullptr},
          {"", "", "C.UTF-8"}}) {
        UseEnvironment(lcAll, lcCtype, lang);
        EXPECT_EQ(CallText("string_upper", {Str("\xC3\xA9")}), "\xC3\x89")
            << (lcAll ? lcAll : "-") << " " << (lcCtype ? lcCtype : "-") << " " << (lang ? lang : "-");
    }
}

// The process locale stays as it was: mapping never switches it, so another
// thread's number formatting is unaffected.
TEST_F(CaseMapping, ProcessLocaleIsUntouched) {
    UseEnvironment(nullptr, nullptr, "C.UTF-8");
    // A null argument only queries. The name is copied because later setlocale calls may overwrite
    // the returned text.
    const std::string before = setlocale(LC_ALL, nullptr);
    CallText("string_upper", {Str("abc")});
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    char number[16];
    std::snprintf(number, sizeof number, "%.1f", 1.5);
    EXPECT_STREQ(number, "1.5");
}

}  // namespace
