// Linked with -Wl,--wrap=setlocale: every setlocale call of the engine comes
// through here, and the case mappings must make none.
#include <clocale>

#include "FunctionTestSupport.h"
#include "support/SetlocaleCount.h"

using namespace fntest;

namespace {

class NoSetlocale : public FunctionTest {};

TEST_F(NoSetlocale, CaseMappingsMakeNoSetlocaleCall) {
    setlocale_count::g_Calls = 0;
    String_ResetCaseLocale();
    EXPECT_EQ(CallText("string_upper", {Str("h\xC3\xA9llo")}), "H\xC3\x89LLO");
    EXPECT_EQ(CallText("string_lower", {Str("H\xC3\x89LLO")}), "h\xC3\xA9llo");
    EXPECT_EQ(setlocale_count::g_Calls, 0);
    // The wrap is live: a call of our own is counted.
    setlocale(LC_ALL, nullptr);
    EXPECT_EQ(setlocale_count::g_Calls, 1);
}

}  // namespace
