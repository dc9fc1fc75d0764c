// Linked with -Wl,--wrap=setlocale: every setlocale call of the engine comes
// through here, and the case mappings must make none.
#include <clocale>

#include "FunctionTestSupport.h"

using namespace fntest;

extern "C" char* __real_setlocale(int category, const char* locale);

namespace {
int g_setlocaleCalls = 0;
}

extern "C" char* __wrap_setlocale(int category, const char* locale) {
    ++g_setlocaleCalls;
    return __real_setlocale(category, locale);
}

namespace {

class NoSetlocale : public FunctionTest {};

TEST_F(NoSetlocale, CaseMappingsMakeNoSetlocaleCall) {
    g_setlocaleCalls = 0;
    String_ResetCaseLocale();
    EXPECT_EQ(CallText("string_upper", {Str("h\xC3\xA9llo")}), "H\xC3\x89LLO");
    EXPECT_EQ(CallText("string_lower", {Str("H\xC3\x89LLO")}), "h\xC3\xA9llo");
    EXPECT_EQ(g_setlocaleCalls, 0);
    // The wrap is live: a call of our own is counted.
    setlocale(LC_ALL, nullptr);
    EXPECT_EQ(g_setlocaleCalls, 1);
}

}  // namespace
