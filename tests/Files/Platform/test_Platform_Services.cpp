// The OS back ends on the test System back end, over the program's
// start-up: the URL clean-up, which URLs open and the failure report, the
// language and region of a locale name, the fixed answers, and the Windows-8
// and push stubs through the function table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../Function/FunctionTestSupport.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Platform_Services.h"
#include "Files/IO/Win32/HttpClientRecorder.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Platform/System/test/SystemFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "ServicesWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

using servicestest::ServicesWorld;

// Holds the message as a string of its own, so a test can read it after the reporting call has
// returned.
struct Report {
    std::string text;
    bool fatal;
};
std::vector<Report> g_Reports;  // the error reports since the test began
// A free function has no object to keep its records in, hence the list at namespace level that
// each test starts by emptying.
void RecordReport(const char* text, bool fatal) { g_Reports.push_back({text, fatal}); }

// Boots the game for each test with the System fake reset and error reports captured, so a failed
// call leaves its trace in three places a test can check: the return value, g_Reports and
// miniworld::g_Log.
class Services : public ServicesWorld {
  protected:
    // The fake is reset before the base class boots the game, so start-up doesn't run with
    // settings left by an earlier test. The sink goes in after the boot, on an emptied list:
    // g_Reports then holds what the test body caused and nothing from start-up.
    void SetUp() override {
        SystemFake_Reset();
        ServicesWorld::SetUp();
        g_Reports.clear();
        Error_SetReportSink(RecordReport);
    }
    // Undoes SetUp in reverse. The sink comes out before the game stops, so shutdown adds nothing
    // to g_Reports, and the fake is reset last because the game may still use it while stopping.
    void TearDown() override {
        Error_SetReportSink(nullptr);
        ServicesWorld::TearDown();
        SystemFake_Reset();
    }
};

TEST(OpenURLClean, BackslashesBecomeSlashesAndRunsShrinkButTheSchemesPairStays) {
    const struct {
        const char* url;
        const char* cleaned;
    } cases[] = {
        {"http://a.org/b\\c\\\\d", "http://a.org/b/c/d"},
        {"http://a.org//b///c", "http://a.org/b/c"},
        {"http:///a.org", "http://a.org"},
        {"https:\\\\a.org\\x", "https://a.org/x"},
        {"//a//b", "/a/b"},
        {"file://home/u/x", "file://home/u/x"},
        {"a:b://c:///d", "a:b://c://d"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OpenURL_Clean(c.url), c.cleaned) << c.url;
    // A null pointer gives the same empty result as an empty string.
    EXPECT_EQ(OpenURL_Clean(nullptr), "");
}

TEST_F(Services, WebAndMailURLsAndTheGamesOwnFilesOpenAndNothingElse) {
    const std::string own = SaveFile("page.html");
    const struct {
        std::string url;
        std::string opened;  // "" when refused
    } cases[] = {
        {"http://example.org/a b?q=\"x\"&y|z$(id)", "http://example.org/a b?q=\"x\"&y|z$(id)"},
        {"HTTPS://example.org\\p", "HTTPS://example.org/p"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"file:/" + own, "file://" + own},
        {"file:" + own, "file://" + own},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"file:/" + saveFolder_ + "/missing.html", ""},
        {"file:/" + saveFolder_, ""},
        {"-help", ""},
        {"ftp://example.org", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The fake's list grows over the whole loop, so each case compares against the count
        // before its own call.
        const size_t opened = SystemFake_OpenedURLs().size();
        g_Reports.clear();
        miniworld::g_Log.clear();
        const int32_t result = OpenURL(c.url.c_str());
        if (c.opened.empty()) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(SystemFake_OpenedURLs().size(), opened);
            // Stops the test here if there is no report, since the next lines index the first
            // element.
            ASSERT_EQ(g_Reports.size(), 1u);
            EXPECT_EQ(g_Reports[0].text, "Could not launch openUrl");
            EXPECT_FALSE(g_Reports[0].fatal);
            EXPECT_NE(miniworld::g_Log.find("OpenURL: "), std::string::npos);
        } else {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(SystemFake_OpenedURLs().size(), opened + 1);
            EXPECT_EQ(SystemFake_OpenedURLs().back(), c.opened);
            EXPECT_TRUE(g_Reports.empty());
        }
    }
    // The check and the start alone report nothing.
    g_Reports.clear();
    // OpenURL_Launch tells a refusal from a failed start by its result and leaves reporting to
    // OpenURL, which turns either into 1 and the same report.
    EXPECT_EQ(OpenURL_Launch("javascript:alert(1)"), OpenURLResult::kRefused);
    // The opener stays absent for the OpenURL call further down as well, which is how that call
    // gets past the URL check and still fails.
    SystemFake_SetOpenerPresent(false);
    EXPECT_EQ(OpenURL_Launch("http://example.org"), OpenURLResult::kNotStarted);
    EXPECT_TRUE(g_Reports.empty());
    miniworld::g_Log.clear();
    EXPECT_EQ(OpenURL("http://example.org"), 1);
    // The log line names the failed start, which the report text doesn't tell apart from a
    // refusal.
    EXPECT_NE(miniworld::g_Log.find("OpenURL: ShellExecute failed.\n"), std::string::npos);
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Could not launch openUrl");
}

// Both "nb" and "nn" become "no", and a language that isn't recognised becomes "--" without losing
// its region: "xx_XX" still gives "XX". The region has to stand before any "." or "@", so
// "pt.UTF-8_BR" has none.
TEST_F(Services, TheLanguageAndRegionOfTheLocaleName) {
    const struct {
        const char* locale;
        const char* language;
        const char* region;
    } cases[] = {
        {"da_DK.UTF-8", "da", "DK"},
        {"nb_NO", "no", "NO"},
        {"nn_NO.UTF-8", "no", "NO"},
        {"xx_XX", "--", "XX"},
        {"C", "--", ""},
        {"POSIX", "--", ""},
        {"", "--", ""},
        {"de", "de", ""},
        {"sr@latin", "--", ""},
        {"fil_PH.UTF-8", "fil", "PH"},
        {"en_GB@euro", "en", "GB"},
        {"pt.UTF-8_BR", "pt", ""},
        {"ca_ES.UTF-8@valencia", "ca", "ES"},
    };
    for (const auto& c : cases) {
        // The name changes with the game already running, so both getters must look it up on each
        // call; an answer kept from start-up would fail from the second differing row on.
        SystemFake_SetLocaleName(c.locale);
        EXPECT_EQ(Platform_GetLanguage(), c.language) << c.locale;
        EXPECT_EQ(Platform_GetRegion(), c.region) << c.locale;
    }
}

TEST_F(Services, TheFixedAnswers) {
    EXPECT_EQ(Platform_GetOSVersion(), 393217);
    EXPECT_EQ(Platform_GetDpiX(), 96);
    EXPECT_EQ(Platform_GetDpiY(), 96);
    EXPECT_EQ(Platform_GetDevice(), -1);
    EXPECT_STREQ(Platform_GetUserName(), "player");
    EXPECT_EQ(Platform_GetBackBufferWidth(), 640);
    EXPECT_EQ(Platform_GetBackBufferHeight(), 480);
    EXPECT_TRUE(Platform_IsNetworkConnected());
    // The same call must now answer differently, so the state is asked for each time and not
    // remembered.
    SystemFake_SetNetworkConnected(false);
    EXPECT_FALSE(Platform_IsNetworkConnected());
    // The game window made by start-up has the focus until another takes it.
    EXPECT_TRUE(Platform_WindowHasFocus());
    WindowFake_SetFocused(false);
    EXPECT_FALSE(Platform_WindowHasFocus());
}

TEST_F(Services, OsInfoDescribesTheAdapterWithItsDriverVersionAndIdentifier) {
    // The result is the id of a DS map that the caller owns, which is why the test destroys it at
    // the end.
    const int32_t map = Platform_GetOSInfo();
    const std::map<std::string, std::string> info = httptest::MapTexts(map);
    // The identifier: Python's UUID of the digest's first 16 bytes in GUID
    // memory order.
    const std::string guid = CaptureOutput(support::Python() +
                                           " -c \"import hashlib, uuid; print('{' + str(uuid.UUID(bytes_le=hashlib."
                                           "sha1(b'Fake VendorRecording device').digest()[:16])).upper() + '}')\"");
    // Values are compared as text, numbers included. Each driver version half packs two 16-bit
    // numbers: 23 and 2 give 23 * 65536 + 2 = 1507330, and 1 and 0 give 65536. The identifier is
    // cut at the newline Python prints after it.
    const std::map<std::string, std::string> expected = {
        {"video_adapter_0_name", "Recording device"},
        {"video_adapter_0_device_name", "\\\\.\\DISPLAY1"},
        {"video_adapter_0_driver_version_high", std::to_string(23 * 65536 + 2)},
        {"video_adapter_0_driver_version_low", std::to_string(65536)},
        {"video_adapter_0_device_identifier", guid.substr(0, guid.find('\n'))},
    };
    // Comparing whole maps makes an extra key fail as surely as a missing one.
    EXPECT_EQ(info, expected);
    DsMap_Destroy(map);
}

TEST_F(Services, TheWindows8AndPushStubsStandInOrderWithTheirTextsAndResults) {
    // Each number is the function's argument count, used again below to build the call. The list
    // is a vector because its order is part of what is checked.
    const std::vector<std::pair<const char*, int32_t>> win8 = {
        {"win8_livetile_tile_notification", 4},
        {"win8_livetile_tile_clear", 0},
        {"win8_livetile_badge_notification", 1},
        {"win8_livetile_badge_clear", 0},
        {"win8_livetile_queue_enable", 1},
        {"win8_appbar_enable", 1},
        {"win8_appbar_add_element", 6},
        {"win8_appbar_remove_element", 1},
        {"win8_share_image", 3},
        {"win8_share_screenshot", 2},
        {"win8_share_file", 3},
        {"win8_share_url", 3},
        {"win8_share_text", 3},
        {"win8_settingscharm_add_entry", 2},
        {"win8_settingscharm_add_html_entry", 3},
        {"win8_settingscharm_add_xaml_entry", 4},
        {"win8_settingscharm_set_xaml_property", 4},
        {"win8_settingscharm_get_xaml_property", 3},
        {"win8_settingscharm_remove_entry", 1},
        {"win8_search_enable", 1},
        {"win8_search_disable", 0},
        {"win8_search_add_suggestions", 1},
        {"win8_device_touchscreen_available", 0},
        {"win8_secondarytile_pin", 8},
        {"win8_secondarytile_delete", 1},
        {"win8_secondarytile_badge_notification", 2},
        {"win8_livetile_notification_begin", 1},
        {"win8_livetile_notification_secondary_begin", 2},
        {"win8_livetile_notification_expiry", 1},
        {"win8_livetile_notification_tag", 1},
        {"win8_livetile_notification_text_add", 1},
        {"win8_livetile_notification_image_add", 1},
        {"win8_livetile_notification_end", 0},
    };
    const std::vector<std::pair<const char*, int32_t>> push = {
        {"push_local_notification", 4},
        {"push_get_first_local_notification", 1},
        {"push_get_next_local_notification", 1},
        {"push_cancel_local_notification", 1},
    };
    fntest::ExpectRegisteredInOrder(win8);
    fntest::ExpectRegisteredInOrder(push);
    // Looks for text logged during the boot, so it has to come before the loop below, which clears
    // the log.
    EXPECT_NE(miniworld::g_Log.find("InitPushFunctions...\n"), std::string::npos);
    // The push records come before the Windows-8 ones: "Shaders.." runs
    // before "Zuzu..".
    EXPECT_LT(fntest::IdOf("push_cancel_local_notification"), fntest::IdOf("win8_livetile_tile_notification"));

    for (const auto& [name, count] : win8) {
        miniworld::g_Log.clear();
        // Passes as many default-constructed values as the function takes; the stub answers 0
        // whatever its count.
        EXPECT_EQ(fntest::CallReal(name, std::vector<RValue>(static_cast<size_t>(count))), 0) << name;
        EXPECT_EQ(miniworld::g_Log, "Windows8 functionality not supported\n") << name;
    }
    miniworld::g_Log.clear();
    EXPECT_EQ(fntest::CallReal("push_local_notification", std::vector<RValue>(4)), 0);
    EXPECT_EQ(miniworld::g_Log, "Push notification functionality not supported on this platform\n");
    // Starts at 1 because the first push function, checked just above, logs a message and returns
    // 0, while the other three return -1 and log nothing.
    for (size_t i = 1; i < push.size(); ++i) {
        miniworld::g_Log.clear();
        EXPECT_EQ(fntest::CallReal(push[i].first, {fntest::Real(0)}), -1) << push[i].first;
        EXPECT_EQ(miniworld::g_Log, "") << push[i].first;
    }
}

}  // namespace
