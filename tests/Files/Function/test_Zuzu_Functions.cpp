// The platform-service family through the program's start-up on the test
// back ends: its registration order, the OS, display and digest built-ins
// (against md5sum, sha1sum, Python's hashlib and a float32 model of the GUI
// mapping), the stub families, the script-callback queue drained by the
// asynchronous pass, the first half's virtual keys, URLs, advertising slots,
// cloud requests and device queries, and the achievement cache read at
// start-up and written back at exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../Platform/ServicesWorld.h"
#include "AssetWriter.h"
#include "FunctionTestSupport.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Function/Zuzu_Functions.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/System/test/SystemFake.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/test/WindowFake.h"
#include "Top/Quillon.h"
#include "support/MiniWorld.h"
#include "support/OutputCapture.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::Call;
using fntest::CallReal;
using fntest::CallText;
using fntest::IdOf;
using fntest::Str;
using valuetest::Real;

// The name goes into the game's header and also names the folder SetUp makes under the temporary
// root. The two have to agree, since the tests place files in that folder and expect the running
// game to find them there.
constexpr const char* kProject = "ZuzuTest";
// Code slots shared by three places: the compiled-code table, the function table and the codeIndex
// fields that Game writes. A changed number changes all three, and each must stay below
// miniworld::kCodeSlots.
constexpr int32_t kStep = 0, kScrCallback = 1, kScrBoom = 2;

// One call of the error report, copied so that a test can look at it after the call has returned.
struct Report {
    std::string text;
    bool fatal;
};
// Kept at file level because the report sink is a plain function and cannot reach the fixture.
// SetUp empties it, and a test clears it again before a call whose own reports it wants to tell
// from earlier ones.
std::vector<Report> g_Reports;
// Recorded, then handed on to the program's report (which keeps the last
// error for error_last and the callback drain).
void RecordReport(const char* text, bool fatal) {
    // A null text is stored as an empty one, because building a std::string from a null pointer is
    // undefined.
    g_Reports.push_back({text != nullptr ? text : "", fatal});
    Error_Report(text, fatal);
}
// Looks for a part of a text in what was recorded since the last clear. A match may come from an
// earlier call, so a test that repeats a message clears g_Reports first.
bool Reported(const std::string& text) {
    for (const Report& r : g_Reports)
        if (r.text.find(text) != std::string::npos) return true;
    return false;
}

// What the step event saw each step: os_is_paused and Zuzu_OSPauseEvent.
std::vector<std::pair<double, double>> g_PauseSteps;
// The queued script's calls: its arguments as texts.
std::vector<std::vector<std::string>> g_CallbackCalls;

// Turns a value into text so that mixed arguments can be compared as plain strings: real 7 gives
// "7", real 12.5 gives "12.5". A value that is neither text nor real prints as not-a-number, which
// matches none of the expected texts.
std::string ValueText(const RValue& v) {
    if (v.Kind() == KIND_STRING) return fntest::TextOf(v);
    char text[64];
    std::snprintf(text, sizeof text, "%g", v.Kind() == KIND_REAL ? v.val : std::nan(""));
    return text;
}

// Stands in for the compiled body of scr_callback. It turns the arguments into texts during the
// call, so nothing recorded points into the caller's values afterwards.
void CallbackScript(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < argc; ++i) texts.push_back(ValueText(*args[i]));
    g_CallbackCalls.push_back(texts);
    // The body returns nothing, so the result is marked undefined and no payload is written.
    result.kind = KIND_UNDEFINED;
}
// Reports a non-fatal error and then returns normally. The callback test uses it to see that the
// drain notices the error and still goes on to the entry behind it.
void BoomScript(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    Error_ReportNonFatal("scr_boom went off");
    result.kind = KIND_UNDEFINED;
}

// Copies the world's standard table and replaces the two script slots. The table is a static
// local, built on the first call, because SetUp stores a bare pointer to its data in g_Link and
// that pointer must outlive each test.
const std::array<ZZNameFunction, miniworld::kCodeSlots>& FunctionTable() {
    static const auto table = [] {
        std::array<ZZNameFunction, miniworld::kCodeSlots> t = miniworld::kTable;
        // The entry name is the script asset's name behind the prefix qsl_Script_, so it has to
        // change together with the name given to AddScript in Game.
        t[kScrCallback] = {"qsl_Script_scr_callback", CallbackScript};
        t[kScrBoom] = {"qsl_Script_scr_boom", BoomScript};
        return t;
    }();
    return table;
}

// Builds the smallest game the tests need: two scripts, one object with a step event and one room
// holding an instance of it. The sizes passed in change the window alone; the room stays 640 by
// 480, so a test with another window size can tell which of the two a built-in reads.
assetwriter::AssetWriter Game(uint32_t width = 640, uint32_t height = 480) {
    assetwriter::AssetWriter w;
    w.header().projectName = kProject;
    w.header().windowWidth = width;
    w.header().windowHeight = height;
    w.AddScript({.name = "scr_callback", .codeIndex = kScrCallback});
    w.AddScript({.name = "scr_boom", .codeIndex = kScrBoom});
    // Event type 3 with subtype 0 is the step event. Its code is slot kStep, where SetUp puts the
    // lambda that fills g_PauseSteps.
    w.AddObject({.name = "obj_probe", .events = {{.type = 3, .subtype = 0, .codeIndex = kStep}}});
    // Object 0 is obj_probe, the first one added. The room holds a single instance, so one step
    // adds one entry to g_PauseSteps.
    w.AddRoom({.name = "rm_zuzu", .width = 640, .height = 480, .speed = 30, .instances = {{.x = 0, .y = 0, .object = 0}}});
    return w;
}

// The command is wrapped in single quotes for sh, so it must not contain one itself; callers use
// double quotes inside it.
std::string Shell(const std::string& command) { return RunProgram("sh", "-c '" + command + "'").out; }

// The first word of a line of md5sum / sha1sum over the bytes.
std::string ToolDigest(const char* tool, const std::string& bytes) {
    // mkstemp writes the unique name over the six X characters, so the path has to be a writable
    // array and not a pointer to a literal.
    char path[] = "/tmp/quill_digest_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    // Nothing is written for empty input, and the tool then digests an empty file, which is the
    // expected answer for the empty vector. A short write gives an empty result, which no digest
    // equals.
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "";
    close(fd);
    const std::string out = RunProgram(tool, path).out;
    std::remove(path);
    // The tools print the digest, blanks and then the file name, so the text before the first
    // blank is the digest.
    return out.substr(0, out.find(' '));
}

// Python's answer to a one-line program (its first line).
std::string PythonLine(const std::string& program) {
    // mkstemp serves here to reserve a unique name. Its descriptor is closed at once, and the
    // program text is written through a stream opened on the same path.
    char path[] = "/tmp/quill_py_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    close(fd);
    {
        // The stream lives in its own block so that it is flushed and closed before Python opens
        // the file. Without the block the script could still be sitting in the buffer.
        std::ofstream f(path);
        f << program;
    }
    const std::string out = RunProgram(support::Python(), path).out;
    std::remove(path);
    // Drops the newline that print adds, so the result compares directly with a text built in the
    // test.
    return out.substr(0, out.find('\n'));
}

// Reads a whole file as bytes. A missing file and an empty one both give an empty string, so a
// caller that must tell them apart passes exists.
std::string ReadFile(const std::string& path, bool* exists = nullptr) {
    std::ifstream f(path, std::ios::binary);
    if (exists != nullptr) *exists = static_cast<bool>(f);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
// Replaces any earlier content. The stream is closed when the function returns, so the bytes are
// on the file before the game or a tool reads it.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// Gives each test a fresh fake system, its own save area and a world that is not yet started.
// Tests that need files at start-up write them into saveFolder_ before calling Start; the others
// call Start first. Members are destroyed in reverse order, so the world goes before the save area
// it may still write to.
class Zuzu : public ::testing::Test {
  protected:
    void SetUp() override {
        SystemFake_Reset();
        // Empties every code slot, so no code pointer from an earlier test remains before the step
        // slot is filled.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        // The step event asks both names for the pause state in the same step, which lets the
        // pause test compare them step by step.
        miniworld::g_Code[kStep] = [](CInstance*, CInstance*) {
            g_PauseSteps.emplace_back(CallReal("os_is_paused", {}), CallReal("Zuzu_OSPauseEvent", {}));
        };
        // The link record is reset to its defaults first and then pointed at this file's table.
        // This has to happen before Start, which loads the game whose scripts refer to those
        // slots.
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.functions = FunctionTable().data();
        miniworld::g_Link.functionCount = miniworld::kCodeSlots;
        g_PauseSteps.clear();
        g_CallbackCalls.clear();
        g_Reports.clear();
        // The save folder is the temporary root followed by the project name, for example
        // root/ZuzuTest. It is created here so that tests can put files in it before the game has
        // started.
        saveFolder_ = area_.root() + "/" + kProject;
        ASSERT_EQ(std::system(("mkdir -p '" + saveFolder_ + "'").c_str()), 0);
    }
    void TearDown() override {
        // The world is stopped while the sink is still set, and the sink is taken away afterwards
        // so that the next test's boot does not report into it. Some tests have already stopped
        // the world themselves, so Stop must accept being called again.
        world_.Stop();
        Error_SetReportSink(nullptr);
        SystemFake_Reset();
    }
    // Boots and starts the game; reports recorded from then on.
    void Start(const assetwriter::AssetWriter& w, const std::vector<std::string>& commandLine = {}) {
        // Boot comes before Start because it takes the command line. A failed ASSERT_TRUE leaves
        // this function and marks the test as failed; the test body itself continues after the
        // call.
        ASSERT_TRUE(world_.Boot(commandLine));
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        // The sink is set after the game has started, so reports made during a test's first
        // start-up do not appear in g_Reports.
        Error_SetReportSink(RecordReport);
        Error_SetSilent(true);
    }
    // A game folder of the test's own: the data file's folder.
    std::string GameFolder() {
        // The folder is made on the first call and remembered, so later calls return the same path
        // without setting the data file name again. The name game.win fixes the folder; the file
        // itself is not created here.
        if (gameFolder_.empty()) {
            gameFolder_ = area_.root() + "/game";
            EXPECT_EQ(std::system(("mkdir -p '" + gameFolder_ + "'").c_str()), 0);
            Runner_SetDataFileName((gameFolder_ + "/game.win").c_str());
        }
        return gameFolder_;
    }
    // Declared before world_ so that it is destroyed after it, and the folder still exists while
    // the world shuts down.
    support::TempSaveArea area_;
    miniworld::MiniWorld world_;
    std::string saveFolder_, gameFolder_;
};

// ---------------------------------------------------------------- registration

TEST_F(Zuzu, TheThirteenGroupsStandInOrderThenTheWindows8Stubs) {
    Start(Game());
    // Each pair is a name and its registered argument count, in registration order. A count of -1
    // marks a varying number of arguments: winphone_tile_cycle_images has it, and below it takes
    // two names but refuses ten. Adding, removing or moving a built-in means changing this list in
    // the same place.
    const std::vector<std::pair<const char*, int32_t>> list = {
        // 1
        {"Zuzu_AddVirtualKey", 5},
        {"Zuzu_DeleteVirtualKey", 1},
        {"Zuzu_ShowVirtualKey", 1},
        {"Zuzu_HideVirtualKey", 1},
        {"virtual_key_add", 5},
        {"virtual_key_delete", 1},
        {"virtual_key_show", 1},
        {"virtual_key_hide", 1},
        // 2
        {"Zuzu_LoginAchievements", 0},
        {"Zuzu_LogoutAchievements", 0},
        {"Zuzu_PostAchievement", 2},
        {"Zuzu_PostScore", 2},
        {"Zuzu_AchievementsAvailable", 0},
        {"achievement_available", 0},
        {"achievement_post_score", 2},
        {"achievement_post", 2},
        {"achievement_increment", 2},
        {"achievement_event", 1},
        {"achievement_login", 0},
        {"achievement_logout", 0},
        {"achievement_reset", 0},
        {"achievement_show_achievements", 0},
        {"achievement_show", 2},
        {"achievement_show_leaderboards", 0},
        {"achievement_load_friends", 0},
        {"achievement_load_leaderboard", 4},
        {"achievement_get_pic", 1},
        {"achievement_get_info", 1},
        {"achievement_load_progress", 0},
        {"achievement_send_challenge", 5},
        {"achievement_get_challenges", 0},
        {"achievement_show_challenge_notifications", 3},
        // 3
        {"cloud_file_save", 2},
        {"cloud_string_save", 2},
        {"cloud_synchronise", 0},
        // 4
        {"Zuzu_OpenURL", 1},
        {"Zuzu_OpenURL_ext", 2},
        {"Zuzu_OpenURL_full", 3},
        {"url_open", 1},
        {"url_open_ext", 2},
        {"url_open_full", 3},
        {"url_get_domain", 1},
        // 5
        {"Zuzu_EnableAds", 5},
        {"Zuzu_DisableAds", 0},
        {"Zuzu_LeaveRating", 4},
        {"ads_enable", 3},
        {"ads_disable", 1},
        {"ads_event", 1},
        {"ads_event_preload", 1},
        {"ads_get_display_width", 1},
        {"ads_get_display_height", 1},
        {"ads_move", 3},
        {"ads_interstitial_available", 0},
        {"ads_interstitial_display", 0},
        {"ads_engagement_available", 1},
        {"ads_engagement_launch", 1},
        {"ads_engagement_active", 1},
        {"ads_setup", 2},
        {"ads_set_reward_callback", 1},
        {"playhaven_add_notification_badge", 5},
        {"playhaven_hide_notification_badge", 0},
        {"playhaven_update_notification_badge", 0},
        {"playhaven_position_notification_badge", 4},
        {"pocketchange_display_reward", 0},
        {"pocketchange_display_shop", 0},
        {"clickable_add", 6},
        {"clickable_add_ext", 8},
        {"clickable_change", 4},
        {"clickable_change_ext", 5},
        {"clickable_delete", 1},
        {"clickable_exists", 1},
        {"clickable_set_style", 2},
        {"shop_leave_rating", 4},
        // 6
        {"Zuzu_GetTimer", 0},
        {"Zuzu_GetPlatform", 0},
        {"Zuzu_GetDevice", 0},
        {"Zuzu_GetCPUDetails", 0},
        {"Zuzu_GetConfig", 0},
        {"Zuzu_GetSessionKey", 0},
        {"get_timer", 0},
        {"os_get_config", 0},
        {"os_get_info", 0},
        {"os_get_language", 0},
        {"os_get_region", 0},
        {"code_is_compiled", 0},
        {"display_get_dpi_x", 0},
        {"display_get_dpi_y", 0},
        {"display_set_gui_size", 2},
        {"display_get_gui_width", 0},
        {"display_get_gui_height", 0},
        {"display_set_gui_maximise", 2},
        {"device_mouse_x_to_gui", 1},
        {"device_mouse_y_to_gui", 1},
        // 7
        {"Zuzu_SelectPicture", 0},
        {"Zuzu_GetPictureSprite", 0},
        {"device_ios_get_imagename", 0},
        {"device_ios_get_image", 0},
        {"Zuzu_OF_StartDashboard", 0},
        {"Zuzu_OF_AddAchievement", 2},
        {"Zuzu_OF_AddLeaderboard", 3},
        {"Zuzu_OF_SendChallenge", 3},
        {"Zuzu_OF_SendInvite", 1},
        {"Zuzu_OF_SendSocial", 3},
        {"Zuzu_OF_SetURL", 1},
        {"Zuzu_OF_AcceptChallenge", 0},
        {"Zuzu_OF_IsOnline", 0},
        {"Zuzu_OF_SendChallengeResult", 2},
        {"openfeint_start", 0},
        {"achievement_map_achievement", 2},
        {"achievement_map_leaderboard", 3},
        {"openfeint_send_challenge", 3},
        {"openfeint_send_invite", 1},
        {"openfeint_send_social", 3},
        {"openfeint_set_url", 1},
        {"openfeint_accept_challenge", 0},
        {"achievement_login_status", 0},
        {"openfeint_send_result", 2},
        // 8
        {"Zuzu_MouseCheckButton", 2},
        {"Zuzu_MouseCheckButtonPressed", 2},
        {"Zuzu_MouseCheckButtonReleased", 2},
        {"Zuzu_MouseX", 1},
        {"Zuzu_MouseY", 1},
        {"Zuzu_MouseXRaw", 1},
        {"Zuzu_MouseYRaw", 1},
        {"Zuzu_GetTiltX", 0},
        {"Zuzu_GetTiltY", 0},
        {"Zuzu_GetTiltZ", 0},
        {"Zuzu_IsKeypadOpen", 0},
        {"device_mouse_check_button", 2},
        {"device_mouse_check_button_pressed", 2},
        {"device_mouse_check_button_released", 2},
        {"device_mouse_x", 1},
        {"device_mouse_y", 1},
        {"device_mouse_raw_x", 1},
        {"device_mouse_raw_y", 1},
        {"device_get_tilt_x", 0},
        {"device_get_tilt_y", 0},
        {"device_get_tilt_z", 0},
        {"device_is_keypad_open", 0},
        // 9
        {"facebook_init", 0},
        {"facebook_login", 2},
        {"facebook_status", 0},
        {"facebook_graph_request", 4},
        {"facebook_dialog", 3},
        {"facebook_logout", 0},
        {"facebook_user_id", 0},
        {"facebook_accesstoken", 0},
        {"facebook_launch_offerwall", 1},
        {"facebook_post_message", 7},
        {"facebook_send_invite", 5},
        {"facebook_check_permission", 1},
        {"facebook_request_read_permissions", 1},
        {"facebook_request_publish_permissions", 1},
        // 10
        {"Zuzu_OSPauseEvent", 0},
        {"os_is_paused", 0},
        {"window_has_focus", 0},
        {"base64_encode", 1},
        {"base64_decode", 1},
        {"md5_string_unicode", 1},
        {"md5_string_utf8", 1},
        {"md5_file", 1},
        {"sha1_string_unicode", 1},
        {"sha1_string_utf8", 1},
        {"sha1_file", 1},
        {"os_is_network_connected", 0},
        {"os_powersave_enable", 1},
        {"os_lock_orientation", 1},
        {"analytics_event", 1},
        {"analytics_event_ext", -1},
        // 11
        {"winphone_tile_title", 1},
        {"winphone_tile_count", 1},
        {"winphone_tile_back_title", 1},
        {"winphone_tile_back_content", 1},
        {"winphone_tile_back_content_wide", 1},
        {"winphone_tile_front_image", 1},
        {"winphone_tile_front_image_small", 1},
        {"winphone_tile_front_image_wide", 1},
        {"winphone_tile_back_image", 1},
        {"winphone_tile_back_image_wide", 1},
        {"winphone_tile_background_color", 1},
        {"winphone_tile_background_colour", 1},
        {"winphone_tile_icon_image", 1},
        {"winphone_tile_small_icon_image", 1},
        {"winphone_tile_small_background_image", 1},
        {"winphone_tile_wide_content", 2},
        {"winphone_tile_cycle_images", -1},
        {"duskforgeLogin", 2},
        {"duskforgeSave", 2},
        {"duskforgeLoad", 1},
        {"duskforgeIsLoggedIn", 0},
        {"duskforgeIsLoaded", 0},
        {"immersion_play_effect", 1},
        {"immersion_stop", 0},
        // 12
        {"qsl_release_mode", 1},
        {"application_surface_draw_enable", 1},
        {"application_get_position", 0},
        {"application_surface_enable", 1},
        {"application_surface_is_enabled", 0},
        {"zzk_player_run", 4},
        {"zzk_player_restarted", 0},
        {"zzk_player_launch_args", 0},
        // 13
        {"extension_stubfunc_real", 0},
        {"extension_stubfunc_string", 0},
        {"ps4_share_screenshot_enable", 1},
        {"ps4_share_video_enable", 1},
        {"xboxone_get_user_count", 0},
        {"xboxone_get_user", 1},
        {"xboxone_get_activating_user", 1},
        {"xboxone_user_is_active", 1},
        {"xboxone_user_is_guest", 1},
        {"xboxone_user_is_signed_in", 1},
        {"xboxone_user_is_remote", 1},
        {"xboxone_gamedisplayname_for_user", 1},
        {"xboxone_appdisplayname_for_user", 1},
        {"xboxone_user_id_for_user", 1},
        {"xboxone_agegroup_for_user", 1},
        {"xboxone_gamerscore_for_user", 1},
        {"xboxone_reputation_for_user", 1},
        {"xboxone_user_for_pad", 1},
        {"xboxone_pad_count_for_user", 1},
        {"xboxone_pad_for_user", 2},
        {"xboxone_sponsor_for_user", 2},
        {"xboxone_show_account_picker", 2},
        {"xboxone_sprite_add_from_gamerpicture", 4},
        {"xboxone_show_profile_card_for_user", 2},
        {"xboxone_set_savedata_user", 1},
        {"xboxone_get_savedata_user", 0},
        {"xboxone_get_file_error", 0},
        {"xboxone_was_terminated", 0},
        {"xboxone_is_suspending", 0},
        {"xboxone_is_constrained", 0},
        {"xboxone_suspend", 0},
        {"xboxone_show_help", 1},
        {"xboxone_check_privilege", 3},
        {"xboxone_fire_event", -1},
        {"xboxone_get_stats_for_user", -1},
        {"xboxone_stats_setup", 2},
        {"xboxone_set_rich_presence", 3},
        {"xboxone_matchmaking_create", 4},
        {"xboxone_matchmaking_find", 3},
        {"xboxone_matchmaking_start", 1},
        {"xboxone_matchmaking_stop", 1},
        {"xboxone_matchmaking_session_get_users", 1},
        {"xboxone_matchmaking_session_leave", 1},
        {"xboxone_matchmaking_send_invites", 3},
        {"xboxone_matchmaking_set_joinable_session", 2},
        {"xboxone_matchmaking_join_invite", 4},
        {"xboxone_chat_add_user_to_channel", 2},
        {"xboxone_chat_remove_user_from_channel", 2},
        {"xboxone_chat_set_muted", 1},
        {"xboxone_set_service_configuration_id", 1},
        {"xboxlive_get_user_count", 0},
        {"xboxlive_get_user", 1},
        {"xboxlive_get_activating_user", 1},
        {"xboxlive_user_is_active", 1},
        {"xboxlive_user_is_guest", 1},
        {"xboxlive_user_is_signed_in", 1},
        {"xboxlive_user_is_remote", 1},
        {"xboxlive_gamedisplayname_for_user", 1},
        {"xboxlive_appdisplayname_for_user", 1},
        {"xboxlive_user_id_for_user", 1},
        {"xboxlive_agegroup_for_user", 1},
        {"xboxlive_gamerscore_for_user", 1},
        {"xboxlive_reputation_for_user", 1},
        {"xboxlive_user_for_pad", 1},
        {"xboxlive_pad_count_for_user", 1},
        {"xboxlive_pad_for_user", 2},
        {"xboxlive_sponsor_for_user", 2},
        {"xboxlive_show_account_picker", 2},
        {"xboxlive_sprite_add_from_gamerpicture", 4},
        {"xboxlive_show_profile_card_for_user", 2},
        {"xboxlive_generate_player_session_id", 0},
        {"xboxlive_set_savedata_user", 1},
        {"xboxlive_get_savedata_user", 0},
        {"xboxlive_get_file_error", 0},
        {"uwp_was_terminated", 0},
        {"uwp_is_suspending", 0},
        {"uwp_is_constrained", 0},
        {"uwp_suspend", 0},
        {"uwp_show_help", 1},
        {"uwp_check_privilege", 3},
        {"xboxlive_fire_event", -1},
        {"xboxlive_get_stats_for_user", -1},
        {"xboxlive_stats_setup", 2},
        {"xboxlive_set_rich_presence", 3},
        {"xboxlive_matchmaking_create", 4},
        {"xboxlive_matchmaking_find", 3},
        {"xboxlive_matchmaking_start", 1},
        {"xboxlive_matchmaking_stop", 1},
        {"xboxlive_matchmaking_session_get_users", 1},
        {"xboxlive_matchmaking_session_leave", 1},
        {"xboxlive_matchmaking_send_invites", 3},
        {"xboxlive_matchmaking_set_joinable_session", 2},
        {"xboxlive_matchmaking_join_invite", 4},
        {"xboxlive_chat_add_user_to_channel", 2},
        {"xboxlive_chat_remove_user_from_channel", 2},
        {"xboxlive_chat_set_muted", 2},
        {"xboxlive_set_service_configuration_id", 1},
        {"psn_get_leaderboard_score_range", 4},
        {"psn_default_user_name", 0},
        {"psn_name_for_pad", 1},
        {"psn_unlock_trophy", 2},
        {"psn_init_np_libs", 3},
        {"psn_exit_np_libs", 0},
        {"psn_get_leaderboard_score", 2},
        {"psn_post_leaderboard_score", 3},
        {"psn_check_np_availability", 2},
        {"psn_tick_error_dialog", 0},
        {"psn_get_friends_scores", 4},
        {"psn_name_for_user", 1},
        {"psn_default_user", 0},
        {"psn_user_for_pad", 1},
        {"matchmaking_reset_create_params", 0},
        {"matchmaking_add_create_param", 2},
        {"matchmaking_session_create", 2},
        {"matchmaking_session_get_users", 1},
        {"matchmaking_session_get_owner", 1},
        {"matchmaking_session_set_closed", 1},
        {"matchmaking_session_set_open", 1},
        {"matchmaking_reset_find_params", 0},
        {"matchmaking_add_find_param", 3},
        {"matchmaking_session_find", 0},
        {"matchmaking_session_join", 1},
        {"matchmaking_session_leave", 1},
        {"matchmaking_session_update", 1},
        {"matchmaking_start", 2},
        {"matchmaking_stop", 0},
        {"matchmaking_send_invites", 3},
        {"matchmaking_tick_invites", 0},
        {"matchmaking_join_invite", 1},
        {"psn_set_content_restriction", 1},
        {"psn_load_modules", 0},
        {"psn_content_restriction_add", 2},
        {"psn_net_check", 1},
        {"psn_setup_trophies", 0},
        {"psn_tick", 0},
        {"psn_init_trophy", 1},
        {"psn_np_status", 1},
    };
    // Guards the list itself against a lost or doubled row. The same 338 is used as an offset
    // below, so both change together when a built-in is added.
    ASSERT_EQ(list.size(), 338u);
    fntest::ExpectRegisteredInOrder(list);
    // The purchase bridge's twelve built-ins, then the Windows-8 stubs.
    EXPECT_EQ(IdOf("iap_activate"), IdOf("Zuzu_AddVirtualKey") + 338);
    // Twelve built-ins in a row put the last one 11 places after the first.
    EXPECT_EQ(IdOf("iap_product_files"), IdOf("iap_activate") + 11);
    // The stubs begin right behind both families, 338 + 12 = 350 places after the first name.
    EXPECT_EQ(IdOf("win8_livetile_tile_notification"), IdOf("Zuzu_AddVirtualKey") + 338 + 12);
    // These two are searched for through the whole table because a lookup by name would not show a
    // second registration under the same name.
    for (const char* name : {"device_mouse_x_to_gui", "device_mouse_y_to_gui"}) {
        int32_t seen = 0;
        for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
            const char* n = nullptr;
            // Starts at -2, which is neither a real count nor the -1 of a varying one, so a count
            // that was not filled in cannot pass the check.
            int32_t count = -2;
            // Null is passed for the details this check does not need.
            Code_Function_Get(i, &n, nullptr, &count, nullptr);
            if (n != nullptr && std::string(n) == name) {
                ++seen;
                EXPECT_EQ(count, 1) << name;
            }
        }
        EXPECT_EQ(seen, 1) << name;
    }
}

// ---------------------------------------------------------------- pause, display, mouse

TEST_F(Zuzu, APauseEventMakesOsIsPausedOneForExactlyTheNextStep) {
    Start(Game());
    // Three steps without a pause come first, so the list also shows the flag at 0 before the
    // event.
    world_.Frames(3);
    // The window test back end's focus loss to another program.
    WindowFake_PushMessage(WM_ACTIVATE, 0, 0);
    // The message just pushed carries 0 as its first parameter, which is WA_INACTIVE. Four frames
    // leave room for the event to be registered, seen by one step and unregistered, with further
    // steps in which the flag must be 0 again.
    world_.Frames(4);
    // Counts the steps that saw a pause and keeps the position of the last one. With exactly one
    // such step, at is that step.
    int ones = 0;
    size_t at = 0;
    for (size_t i = 0; i < g_PauseSteps.size(); ++i) {
        EXPECT_EQ(g_PauseSteps[i].first, g_PauseSteps[i].second) << "step " << i;
        if (g_PauseSteps[i].first == 1) {
            ++ones;
            at = i;
        }
    }
    ASSERT_EQ(ones, 1);
    // Entries 0 to 2 were recorded before the message was pushed, so the paused step can be entry
    // 3 at the earliest.
    EXPECT_GE(at, 3u);
    EXPECT_NE(miniworld::g_Log.find("Pause event has been registered for this frame\n"), std::string::npos);
    EXPECT_NE(miniworld::g_Log.find("Pause event has been unregistered\n"), std::string::npos);
}

// Follows the width through its sources in turn: a fixed fallback without a device, the back
// buffer, a size that was set, and the back buffer again after maximise and after a device reset.
TEST_F(Zuzu, TheGuiWidthIsTheBackBuffersUntilASizeIsSetAndAgainAfterMaximise) {
    // Before the device: the loading half registers the built-ins, no device.
    ASSERT_TRUE(world_.Load(Game(800, 600).Build())) << miniworld::g_Log;
    // The header asks for 800 by 600, so the 640 by 480 answered here is the fallback used without
    // a device and does not come from the loaded game.
    EXPECT_EQ(CallReal("display_get_gui_width", {}), 640);
    EXPECT_EQ(CallReal("display_get_gui_height", {}), 480);
    // Ends the half-loaded world before Start boots a complete one in the same test.
    world_.Stop();

    Start(Game(800, 600));
    // The window is 800 wide and the room 640, so this value can come from the back buffer but not
    // from the room.
    EXPECT_EQ(CallReal("display_get_gui_width", {}), 800);
    EXPECT_EQ(CallReal("display_get_gui_height", {}), 600);
    EXPECT_EQ(CallReal("display_set_gui_size", {Real(320), Real(240)}), 0);
    EXPECT_EQ(CallReal("display_get_gui_width", {}), 320);
    EXPECT_EQ(CallReal("display_get_gui_height", {}), 240);
    // Zero is a size that was set, not the absence of one: the width read back is 0 and does not
    // fall back to 800.
    Call("display_set_gui_size", {Real(0), Real(0)}).Free();
    EXPECT_EQ(CallReal("display_get_gui_width", {}), 0);
    Call("display_set_gui_maximise", {}).Free();
    EXPECT_EQ(CallReal("display_get_gui_width", {}), 800);
    EXPECT_TRUE(GR_GUI().maximise);
    // A reset of the device reports the new back buffer.
    const int32_t resets = GR_DeviceState().resets;
    // The window size is changed first and the device reset after it, since the reset is what
    // gives the back buffer the new size. The checks follow one frame later.
    Call("window_set_size", {Real(1024), Real(768)}).Free();
    Call("display_reset", {Real(0), Real(0)}).Free();
    world_.Frames(1);
    // The counter shows that a reset really took place, apart from the sizes checked next.
    EXPECT_GT(GR_DeviceState().resets, resets);
    EXPECT_EQ(GR_DeviceState().backWidth, 1024);
    EXPECT_EQ(CallReal("display_get_gui_width", {}), 1024);
    EXPECT_EQ(CallReal("display_get_gui_height", {}), 768);
}

// Checks the letterbox rectangle by hand-worked numbers, then compares the mouse mapping with a
// separate model in numpy. The model works in float32 because rounding before the final floor can
// decide between two neighbouring integers, and a model in doubles could then disagree.
TEST_F(Zuzu, TheGuiMappingEqualsAFloat32ModelAndTheLetterboxIsTheApplicationPosition) {
    Start(Game(640, 480));
    // A 4:3 game in a 16:9 back buffer, letterboxed (the test turns keep-
    // aspect on itself).
    Call("window_set_size", {Real(1280), Real(720)}).Free();
    Call("display_reset", {Real(0), Real(0)}).Free();
    world_.Frames(1);
    GR_WindowState().keepAspect = true;
    // Keep-aspect was switched on after the reset, so one more frame runs before the rectangle is
    // read.
    world_.Frames(1);
    ASSERT_EQ(GR_DeviceState().backWidth, 1280);
    // The array holds left, top, right and bottom. The 640 by 480 picture is scaled by 720 / 480 =
    // 1.5 to 960 by 720, which leaves (1280 - 960) / 2 = 160 on each side, hence 160, 0, 1120,
    // 720.
    RValue position = Call("application_get_position", {});
    std::vector<double> edges;
    for (int32_t i = 0; i < 4; ++i) {
        RValue e;
        ZZArrayGet(&e, &position, i);
        // An element that is not a real becomes -1, which matches none of the four expected edges.
        edges.push_back(e.Kind() == KIND_REAL ? e.val : -1);
        e.Free();
    }
    position.Free();
    EXPECT_EQ(edges, (std::vector<double>{160, 0, 1120, 720}));

    // One row of the comparison. A GUI size of -1 means that none is set and the case calls
    // maximise instead; the client size is written straight into the window record.
    struct Case {
        int32_t mouseX, mouseY, guiWidth, guiHeight, clientWidth, clientHeight;
    };
    // The rows cover each branch of the model. In the fifth, the client is 320 wide with an edge
    // of 160, so 320 - 2 * 160 = 0 is left for the picture and the scale falls back to 1, as it
    // does for the minimised client of 0 by 0.
    const Case cases[] = {
        {333, 177, -1, -1, 1280, 720},  // letterboxed, no GUI size
        {333, 177, 320, 240, 1280, 720},  // GUI size set
        {1001, 719, 1000, 333, 1280, 720},
        {333, 177, 320, 240, 0, 0},  // minimised
        {333, 177, 320, 240, 320, 720},  // a client twice the edge wide
        {17, 3, -1, -1, 1280, 720},
    };
    // With a GUI size the scale is that size over the client less both edges; without one it is
    // back buffer over client. In the second case x is 333 with edge 160, size 320 and client
    // 1280: the scale is 320 / 960, and 333 / 3 - 160 / 3 = 57.67 is floored to 57. Without a size
    // the scale is 1 and x is 333 - 160 = 173.
    std::string program = "import math, numpy as np\nf = np.float32\n"
                          "def g(raw, edge, size, client, back):\n"
                          "    if size >= 0:\n"
                          "        d = client - 2 * edge\n"
                          "        s = f(size) / f(d) if d > 0 else f(1)\n"
                          "    else:\n"
                          "        s = f(back) / f(client) if client > 0 else f(1)\n"
                          "    return math.floor(f(f(raw) * s) - f(f(edge) * s))\n"
                          "print(' '.join(str(v) for v in [";
    std::vector<double> got;
    for (const Case& c : cases) {
        // The position is written into the window record and becomes readable through the
        // built-ins after a frame. The assertion below confirms that before the mapped values are
        // taken.
        GR_WindowState().mouseX = c.mouseX;
        GR_WindowState().mouseY = c.mouseY;
        world_.Frames(1);
        ASSERT_EQ(CallReal("device_mouse_raw_x", {Real(0)}), c.mouseX);
        if (c.guiWidth >= 0) {
            Call("display_set_gui_size", {Real(c.guiWidth), Real(c.guiHeight)}).Free();
        } else {
            Call("display_set_gui_maximise", {}).Free();
        }
        int32_t x0, y0, x1, y1;
        // The left and top edges are what the model needs. They are read before the case's own
        // client size is written, so both sides of the comparison start from the letterbox as it
        // stood after the frame.
        GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
        GR_WindowState().clientWidth = c.clientWidth;
        GR_WindowState().clientHeight = c.clientHeight;
        got.push_back(CallReal("device_mouse_x_to_gui", {Real(0)}));
        got.push_back(CallReal("device_mouse_y_to_gui", {Real(0)}));
        char row[256];
        // Each case adds two calls, one for x against the 1280 wide back buffer and one for y
        // against its height of 720. Those two stay fixed while the client size varies. The comma
        // left behind the last call is allowed in a Python list.
        std::snprintf(row, sizeof row, "g(%d,%d,%d,%d,1280), g(%d,%d,%d,%d,720), ", c.mouseX, x0, c.guiWidth,
                      c.clientWidth, c.mouseY, y0, c.guiHeight, c.clientHeight);
        program += row;
    }
    program += "]))\n";
    std::string text;
    // Writes the results as whole numbers with one blank between them, the same form in which the
    // Python line prints its floored values.
    for (double d : got) text += (text.empty() ? "" : " ") + std::to_string(static_cast<long long>(d));
    EXPECT_EQ(text, PythonLine(program));
    // A device outside 0-9.
    EXPECT_EQ(CallReal("device_mouse_raw_x", {Real(10)}), 0);
    EXPECT_EQ(CallReal("device_mouse_raw_y", {Real(-1)}), 0);
    // A device number outside the range is answered differently here: the raw readers give 0, the
    // mapped ones an undefined value.
    RValue none = Call("device_mouse_x_to_gui", {Real(10)});
    EXPECT_EQ(none.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
}

// Switches both surface flags through the built-ins and reads them back from the renderer's
// record, so the test sees the stored state and not just the built-in's own answer.
TEST_F(Zuzu, TheSurfaceSwitchesReachTheRenderersRecord) {
    Start(Game());
    EXPECT_EQ(CallReal("application_surface_is_enabled", {}), 1);
    Call("application_surface_enable", {Real(0)}).Free();
    EXPECT_FALSE(GR_AppSurface().enabled);
    EXPECT_EQ(CallReal("application_surface_is_enabled", {}), 0);
    Call("application_surface_enable", {Real(1)}).Free();
    EXPECT_TRUE(GR_AppSurface().enabled);
    Call("application_surface_draw_enable", {Real(0)}).Free();
    EXPECT_FALSE(GR_AppSurface().autoDraw);
    // A fraction of 0.6 switches drawing on. Cutting it to a whole number first would give 0 and
    // leave it off.
    Call("application_surface_draw_enable", {Real(0.6)}).Free();
    EXPECT_TRUE(GR_AppSurface().autoDraw);
}

// ---------------------------------------------------------------- encodings and digests

TEST_F(Zuzu, Base64GivesTheRfc4648VectorsBothWaysAndADecodeEndsAtAZeroByte) {
    Start(Game());
    // The lengths run from 0 to 6 and so cover each padding case twice: one byte left over gives
    // two equals signs, two bytes give one, and a full group of three gives none.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},     {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},  {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(CallText("base64_encode", {Str(plain)}), coded) << plain;
        EXPECT_EQ(CallText("base64_decode", {Str(coded)}), plain) << coded;
    }
    // "ab\0cd", as base64 gives it.
    EXPECT_EQ(Shell("printf \"ab\\000cd\" | base64"), "YWIAY2Q=\n");
    // The decoded bytes are a, b, zero, c, d. The result is a text that ends at the zero, so the
    // last two bytes do not appear in it.
    EXPECT_EQ(CallText("base64_decode", {Str("YWIAY2Q=")}), "ab");
}

// Compares the digests with those of the system's own tools over the same bytes, so no expected
// digest has to be written down here.
TEST_F(Zuzu, TheDigestsOfTheStandardVectorsEqualMd5sumAndSha1sum) {
    Start(Game());
    // The lengths matter as much as the texts. Both digests work in blocks of 64 bytes and append
    // at least 9 bytes, so up to 55 bytes fit in one block; the texts of 56 and 62 bytes need a
    // second block for the padding, and the one of 80 bytes fills a whole block with data first.
    const std::string vectors[] = {"",
                                   "a",
                                   "abc",
                                   "message digest",
                                   "abcdefghijklmnopqrstuvwxyz",
                                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                   std::string(80, '1').replace(0, 80, [] {
                                       // Builds ten digits eight times over, and the result
                                       // replaces all 80 characters of the string it is called on.
                                       std::string s;
                                       for (int i = 0; i < 8; ++i) s += "1234567890";
                                       return s;
                                   }()),
                                   "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"};
    for (const std::string& v : vectors) {
        EXPECT_EQ(CallText("md5_string_utf8", {Str(v)}), ToolDigest("md5sum", v)) << v;
        EXPECT_EQ(CallText("sha1_string_utf8", {Str(v)}), ToolDigest("sha1sum", v)) << v;
    }
}

// The unicode forms digest the text after conversion to UTF-16 with the low byte first. Python
// does the same conversion independently and gives the expected digests.
TEST_F(Zuzu, TheUnicodeDigestsEqualThoseOfTheUtf16LeText) {
    Start(Game());
    // The texts hold UTF-8 sequences of one to four bytes. The four-byte one lies above U+FFFF and
    // becomes a surrogate pair, so it is digested as four bytes where the other characters take
    // two each.
    const std::string texts[] = {"", "abc", "h\xc3\xa9llo", "\xe6\x97\xa5\xe6\x9c\xac", "\xf0\x9f\x98\x80",
                                 "a\xf0\x9f\x98\x80z\xe2\x82\xac"};
    for (const std::string& t : texts) {
        // The text travels to Python as hex digits, which keeps quoting and the encoding of the
        // script file out of the comparison.
        std::string hex;
        // The loop variable is unsigned because a plain char may be negative from 0x80 on and
        // would then print as ffffffc3 and the like, not c3.
        for (unsigned char c : t) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", c);
            hex += two;
        }
        // The utf-16-le codec adds no byte order mark, so the digest covers the characters alone.
        // Both digests are printed with a blank between them, as the two results are joined below.
        const std::string python = PythonLine("import hashlib\ns = bytes.fromhex('" + hex +
                                              "').decode('utf-8').encode('utf-16-le')\n"
                                              "print(hashlib.md5(s).hexdigest(), hashlib.sha1(s).hexdigest())\n");
        EXPECT_EQ(CallText("md5_string_unicode", {Str(t)}) + " " + CallText("sha1_string_unicode", {Str(t)}), python)
            << hex;
    }
}

// Places one file in the save folder, one in the game folder and one in both, and tells from the
// digest which copy was read.
TEST_F(Zuzu, FileDigestsReadTheSaveAreaFirstThenTheGameFolder) {
    Start(Game());
    const std::string game = GameFolder();
    // The length of 13 is given because the text has a zero byte inside: 7 + 1 + 5. Its digest
    // matches only if the file is read to the end and not up to the zero.
    const std::string saved = "saved bytes\n", shipped = std::string("shipped\0bytes", 13), both = "save copy";
    WriteFile(saveFolder_ + "/only_saved.txt", saved);
    WriteFile(game + "/only_game.bin", shipped);
    WriteFile(game + "/both.txt", "game copy");
    // The two copies differ in content, so the expected digest can come from the save folder's
    // copy alone.
    WriteFile(saveFolder_ + "/both.txt", both);
    const std::pair<const char*, std::string> cases[] = {
        {"only_saved.txt", saved}, {"only_game.bin", shipped}, {"both.txt", both}};
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(CallText("md5_file", {Str(name)}), ToolDigest("md5sum", bytes)) << name;
        EXPECT_EQ(CallText("sha1_file", {Str(name)}), ToolDigest("sha1sum", bytes)) << name;
    }
    // A missing file gives an empty text, which differs from the digest of an empty file.
    EXPECT_EQ(CallText("md5_file", {Str("missing.txt")}), "");
    EXPECT_EQ(CallText("sha1_file", {Str("missing.txt")}), "");
}

// ---------------------------------------------------------------- release mode, game switch

TEST_F(Zuzu, ReleaseModeBindsTheUncheckedGridAccessorsAndCheckedModeTheChecked) {
    Start(Game());
    const int32_t set = IdOf("ds_grid_set");
    // Reads the function now registered under the id. The id stays the same while the mode changes
    // the function behind it, so it is looked up again for each comparison.
    const auto bound = [set] {
        BuiltinProc f = nullptr;
        Code_Function_Get(set, nullptr, &f, nullptr, nullptr);
        return f;
    };
    // The grid is 2 by 2, so cell 5, 5 used below lies outside it.
    const double grid = CallReal("ds_grid_create", {Real(2), Real(2)});
    // The checked mode is set explicitly, so the test does not depend on the mode the program
    // starts in.
    Call("qsl_release_mode", {Real(0)}).Free();
    const BuiltinProc checked = bound();
    support::OutputCapture out;
    Call("ds_grid_set", {Real(grid), Real(5), Real(5), Real(1)}).Free();
    EXPECT_NE(out.Take().find("index out of bounds"), std::string::npos) << "the checked form reports the cell";
    // In release mode the same call with the same bad cell writes nothing. The earlier Take has
    // already removed the first message, so the empty output belongs to this call.
    Call("qsl_release_mode", {Real(1)}).Free();
    EXPECT_NE(bound(), checked);
    Call("ds_grid_set", {Real(grid), Real(5), Real(5), Real(1)}).Free();
    EXPECT_EQ(out.Take(), "") << "the release form refuses the cell silently";
    // A value of 0.4 counts as off and brings the checked function back.
    Call("qsl_release_mode", {Real(0.4)}).Free();
    EXPECT_EQ(bound(), checked);
    Call("ds_grid_destroy", {Real(grid)}).Free();
}

TEST_F(Zuzu, TheLaunchArgumentsAreWhatFollowedThePlayersScheme) {
    Start(Game(), {"quillrun", "qlplayer://abc/"});
    EXPECT_EQ(CallText("zzk_player_launch_args", {}), "abc");
    EXPECT_EQ(CallReal("zzk_player_restarted", {}), 0);
    // Restarts in the same process without an argument. The answer must then be empty, so the text
    // of the first start must not survive the second.
    world_.Stop();
    Start(Game());
    EXPECT_EQ(CallText("zzk_player_launch_args", {}), "");
}

// The name climbs out of its folder and is refused. The test checks both that the refusal is
// logged and that the running game goes on.
TEST_F(Zuzu, APlayerRunOfANameTheSandboxRefusesMakesNoSwitch) {
    Start(Game());
    miniworld::g_Log.clear();
    Call("zzk_player_run", {Str("../../etc/passwd"), Str("next")}).Free();
    // Two frames give a requested switch time to take effect, so that a still running game means
    // none was requested.
    world_.Frames(2);
    EXPECT_TRUE(g_Run.running) << "no game end was asked for";
    EXPECT_NE(miniworld::g_Log.find("zzk_player_run: "), std::string::npos) << miniworld::g_Log;
}

// ---------------------------------------------------------------- the stub families

TEST_F(Zuzu, ThePhoneTilesWriteTheirLinesAndAnswerZero) {
    Start(Game());
    // The log is cleared before each call because the checks below compare all of it, not a part.
    miniworld::g_Log.clear();
    EXPECT_EQ(CallReal("winphone_tile_title", {Real(5)}), 0);
    EXPECT_EQ(miniworld::g_Log, "incorrect arguments to winphone_tile_title( title )\n");
    miniworld::g_Log.clear();
    EXPECT_EQ(CallReal("winphone_tile_title", {Str("t")}), 0);
    EXPECT_EQ(miniworld::g_Log, "Windows Phone functionality not supported on this platform\n");
    // The two spellings of the colour built-in share one message, which names the form ending in
    // color whichever was called.
    miniworld::g_Log.clear();
    EXPECT_EQ(CallReal("winphone_tile_background_colour", {Str("red")}), 0);
    EXPECT_EQ(miniworld::g_Log, "incorrect arguments to winphone_tile_background_color( color )\n");
    miniworld::g_Log.clear();
    g_Reports.clear();
    // Ten names are one more than the nine the message allows. The call must both write its line
    // and report the argument count.
    std::vector<RValue> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(Str("f.png"));
    EXPECT_EQ(CallReal("winphone_tile_cycle_images", std::move(ten)), 0);
    EXPECT_EQ(miniworld::g_Log,
              "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n");
    EXPECT_TRUE(Reported("Illegal argument count"));
    miniworld::g_Log.clear();
    EXPECT_EQ(CallReal("winphone_tile_cycle_images", {Str("a.png"), Str("b.png")}), 0);
    EXPECT_EQ(miniworld::g_Log, "Windows Phone functionality not supported on this platform\n");
}

// Calls each console built-in through its id, so a new one registered inside the range is checked
// without being named here.
TEST_F(Zuzu, TheConsoleSocialAccountAndExtensionStubsAnswerTheirFixedValues) {
    Start(Game());
    // Every name from the first console-platform one to the end of the family.
    const int32_t first = IdOf("ps4_share_screenshot_enable"), last = IdOf("psn_np_status");
    // The distance of 134 between first and last means 135 built-ins. It fails when one is added
    // or removed inside the range.
    ASSERT_EQ(last - first, 134);
    for (int32_t id = first; id <= last; ++id) {
        const char* name = nullptr;
        Code_Function_Get(id, &name, nullptr, nullptr, nullptr);
        // The same two arguments go to each of them whatever count it registered, and the answer
        // is -1 all the same.
        EXPECT_EQ(CallReal(name, {Real(1), Str("x")}), -1) << name;
    }
    EXPECT_EQ(CallText("facebook_status", {}), "IDLE");
    EXPECT_EQ(CallText("facebook_user_id", {}), "");
    EXPECT_EQ(CallReal("facebook_login", {Real(1), Real(2)}), 0);
    // These answer with an empty text, also the two whose names ask a yes or no question.
    for (const char* name : {"duskforgeLogin", "duskforgeSave", "duskforgeLoad", "duskforgeIsLoggedIn", "duskforgeIsLoaded"})
        EXPECT_EQ(CallText(name, {}), "") << name;
    EXPECT_EQ(CallReal("extension_stubfunc_real", {}), 0);
    EXPECT_EQ(CallText("extension_stubfunc_string", {}), "");
}

// An entry in the queue is a script index, an argument count and then that many arguments. The
// test queues good, unreadable and failing entries in turn and expects the pass to reach the last
// one.
TEST_F(Zuzu, TheAsynchronousPassRunsTheQueuedCallbacksAndGoesOnAfterAFailure) {
    Start(Game());
    const double queue = CallReal("ds_queue_create", {});
    const auto put = [queue](RValue v) { Call("ds_queue_enqueue", {Real(queue), std::move(v)}).Free(); };
    const double callback = CallReal("asset_get_index", {Str("scr_callback")});
    const double boom = CallReal("asset_get_index", {Str("scr_boom")});
    // First entry: scr_callback with 2 arguments, the real 7 and the text x, recorded as 7 and x.
    put(Real(callback));
    put(Real(2));
    put(Real(7));
    put(Str("x"));
    // A text stands where a script index belongs. It is dropped on its own, so the 999 behind it
    // is read as the start of the next entry; dropping more would shift all that follows.
    put(Str("not a script index"));
    // No script has index 999. Its count of 0 is still taken from the queue, which keeps the next
    // entry aligned.
    put(Real(999));
    put(Real(0));
    put(Real(boom));
    put(Real(0));
    // Last entry, placed behind the failures: scr_callback with the single argument 9. It shows
    // that the drain went on.
    put(Real(callback));
    put(Real(1));
    put(Real(9));
    Zuzu_SetScriptCallbackQueue(static_cast<int32_t>(queue));
    // One frame is enough for the whole queue.
    world_.Frames(1);
    EXPECT_EQ(g_CallbackCalls, (std::vector<std::vector<std::string>>{{"7", "x"}, {"9"}}));
    EXPECT_TRUE(Reported("script 999 could not run"));
    int32_t booms = 0;
    for (const Report& r : g_Reports) {
        // None of the failures may be fatal, since a callback that goes wrong must not end the
        // game.
        EXPECT_FALSE(r.fatal) << r.text;
        if (r.text.find("scr_boom went off") != std::string::npos) ++booms;
    }
    EXPECT_EQ(booms, 2) << "the script's own report, then the drain's";
    // Nothing may remain: the skipped and failed entries are consumed along with the ones that
    // ran.
    EXPECT_EQ(CallReal("ds_queue_size", {Real(queue)}), 0);
    // Takes the queue away again, so that no later pass looks for an id belonging to this game.
    Zuzu_SetScriptCallbackQueue(-1);
}

// ---------------------------------------------------------------- the first half

TEST_F(Zuzu, VirtualKeysTakeASlotAndCheckTheirHandles) {
    Start(Game());
    // The second argument is a text, although it holds a digit. The call is refused, and 0 is the
    // answer that stands for no key.
    EXPECT_EQ(CallReal("virtual_key_add", {Real(1), Str("2"), Real(3), Real(4), Real(5)}), 0);
    EXPECT_TRUE(Reported("Illegal argument type"));
    g_Reports.clear();
    EXPECT_EQ(CallReal("virtual_key_add", {Real(1), Real(2)}), 0);
    EXPECT_TRUE(Reported("Illegal argument count"));
    // The fraction in 10.7 is cut off, as the stored x of 10 shows below.
    const double handle = CallReal("virtual_key_add", {Real(10.7), Real(20), Real(30), Real(40), Real(65)});
    // Finds the slot just taken: the first whose flags are not 0.
    const VirtualKey* free = nullptr;
    for (int32_t i = 0; i < IO_VirtualKeyCount() && free == nullptr; ++i)
        if (IO_VirtualKeys()[i].flags != 0) free = &IO_VirtualKeys()[i];
    ASSERT_NE(free, nullptr);
    const int32_t slot = static_cast<int32_t>(free - IO_VirtualKeys());
    // Handles count from 1, so slot 0 has handle 1 and 0 remains free to mean no key.
    EXPECT_EQ(handle, slot + 1);
    const VirtualKey& k = IO_VirtualKeys()[slot];
    EXPECT_EQ(k.x, 10);
    EXPECT_EQ(k.y, 20);
    EXPECT_EQ(k.w, 30);
    EXPECT_EQ(k.h, 40);
    // The far edges are stored next to the size: 10 + 30 = 40 to the right and 20 + 40 = 60 at the
    // bottom.
    EXPECT_EQ(k.right, 40);
    EXPECT_EQ(k.bottom, 60);
    EXPECT_EQ(k.key, 65);
    // The flags act as bits: 1 marks the slot as taken and 2 the key as shown. Showing therefore
    // gives 3, hiding returns to 1, and deleting gives 0, which frees the slot.
    EXPECT_EQ(k.flags, 1);
    g_Reports.clear();
    // Handle 0 would be slot -1. It is reported and must leave the existing key as it was.
    Call("virtual_key_show", {Real(0)}).Free();
    EXPECT_TRUE(Reported("Illegal virtual key handle"));
    EXPECT_EQ(k.flags, 1);
    Call("virtual_key_show", {Real(handle)}).Free();
    EXPECT_EQ(k.flags, 3);
    // The older name works on the same slot as the newer one.
    Call("Zuzu_HideVirtualKey", {Real(handle)}).Free();
    EXPECT_EQ(k.flags, 1);
    g_Reports.clear();
    // A text is refused even when it spells a valid handle, and the key stays until the next call
    // deletes it by number.
    Call("virtual_key_delete", {Str("1")}).Free();
    EXPECT_TRUE(Reported("Illegal argument"));
    Call("virtual_key_delete", {Real(handle)}).Free();
    EXPECT_EQ(k.flags, 0);
}

// Follows an address through each outcome. The fake system keeps the opened addresses in a list,
// so a refusal shows as a list that has not grown.
TEST_F(Zuzu, UrlOpenMapsLocalFilesRefusesFileUrlsAndPassesTheRest) {
    Start(Game());
    const std::string game = GameFolder();
    WriteFile(game + "/readme.html", "<p>hi</p>");
    const size_t before = SystemFake_OpenedURLs().size();
    EXPECT_EQ(CallReal("url_open", {Str("readme.html")}), 0);
    ASSERT_EQ(SystemFake_OpenedURLs().size(), before + 1);
    std::string canonical;
    // The opened address holds the canonical path, which can differ from the one built here when
    // the temporary folder is reached through a link. The test therefore asks the program for the
    // same form.
    ASSERT_TRUE(LoadSave_CanonicalPath((game + "/readme.html").c_str(), &canonical));
    EXPECT_EQ(SystemFake_OpenedURLs().back(), "file://" + canonical);
    g_Reports.clear();
    // Upper case is used on purpose: the scheme must be recognised whatever its case.
    EXPECT_EQ(CallReal("url_open", {Str("FILE:///x")}), 0);
    EXPECT_TRUE(Reported("file URI protocol not support."));
    EXPECT_EQ(CallReal("url_open_ext", {Str("mailto:a@b"), Str("_blank")}), 0);
    EXPECT_EQ(SystemFake_OpenedURLs().back(), "mailto:a@b");
    g_Reports.clear();
    EXPECT_EQ(CallReal("url_open", {Str("missing.html")}), 0);
    EXPECT_TRUE(Reported("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                         "saved or included file."));
    // Two of the four calls opened something, the local page and the mail address. The file
    // address and the missing page added nothing to the list.
    EXPECT_EQ(SystemFake_OpenedURLs().size(), before + 2);
    // The answer is localhost whatever address is passed in.
    EXPECT_EQ(CallText("url_get_domain", {Str("http://example.org")}), "localhost");
}

TEST_F(Zuzu, AdvertisingSlotsCloudRequestsAndDeviceQueries) {
    Start(Game());
    g_Reports.clear();
    EXPECT_EQ(CallReal("ads_get_display_width", {Real(5)}), 0);
    EXPECT_TRUE(Reported("Illegal advertising slot number"));
    g_Reports.clear();
    // Slot 2 is valid, so its answer is the same 0 as for the refused slot 5. The difference lies
    // in the report, which must not appear here.
    EXPECT_EQ(CallReal("ads_get_display_width", {Real(2)}), 0);
    EXPECT_TRUE(g_Reports.empty());
    Call("Zuzu_DisableAds", {}).Free();
    EXPECT_TRUE(g_Reports.empty()) << "without an argument it is slot 0";
    {
        // The capture has its own block, so it ends before the remaining checks.
        support::OutputCapture out;
        Call("achievement_event", {Str("e")}).Free();
        EXPECT_NE(out.Take().find("Calling F_Zuzu_AchievementEvent\n"), std::string::npos);
    }
    const double t0 = CallReal("get_timer", {});
    // Spend moves the test clock on by 123456 microseconds. The exact difference shows that the
    // timer is not rounded to milliseconds.
    miniworld::MiniWorld::Spend(123456);
    EXPECT_EQ(CallReal("get_timer", {}) - t0, 123456);
    EXPECT_EQ(CallText("os_get_config", {}), "Default");
    WriteFile(saveFolder_ + "/cloud.txt", "data");
    // The three cloud calls answer with the current request id and do not advance it, which is why
    // all of them are compared with the same number and the counter is checked again afterwards.
    const int32_t id = g_HttpRequestId;
    EXPECT_EQ(CallReal("cloud_file_save", {Str("cloud.txt"), Str("d")}), id);
    EXPECT_EQ(CallReal("cloud_string_save", {Str("s"), Str("d")}), id);
    EXPECT_EQ(CallReal("cloud_synchronise", {}), id);
    EXPECT_EQ(g_HttpRequestId, id);
    // The file has to exist in order to be saved. Without it the answer is 0 and not the request
    // id.
    EXPECT_EQ(CallReal("cloud_file_save", {Str("nothing.txt"), Str("d")}), 0);
    EXPECT_EQ(CallReal("achievement_available", {}), 0);
    EXPECT_EQ(CallReal("device_get_tilt_x", {}), 0);
    EXPECT_EQ(CallReal("Zuzu_GetDevice", {}), -1);
    EXPECT_EQ(CallReal("device_ios_get_image", {}), -1);
}

// Builds one event for each sign of the status and checks which keys the bytes end up in:
// errorString for -1, resultString for 1, and both resultString and description for 0.
TEST_F(Zuzu, CloudEventsBuildTheirThreeMaps) {
    Start(Game());
    // Reads the five keys that can occur. A missing key shows as a dash, which keeps it apart from
    // a key whose value is 0.
    const auto texts = [](int32_t map) {
        std::map<std::string, std::string> out;
        for (const char* key : {"id", "errorString", "resultString", "status", "description"}) {
            RValue k = Str(key);
            const CDS_MapEntry* e = DsMap_Get(map)->FindEntry(&k);
            k.Free();
            out[key] = e != nullptr ? ValueText(e->value) : "-";
        }
        return out;
    };
    // Two texts in one buffer with a zero between them: 4 + 1 + 6 = 11 bytes. The explicit length
    // is needed because the literal would otherwise end at that zero.
    const std::string bytes("desc\0result", 11);
    int32_t map = -1;
    EXPECT_EQ(CloudEvent_Build(4, -1, reinterpret_cast<const uint8_t*>("failed"), 6, &map), 67);
    EXPECT_EQ(texts(map), (std::map<std::string, std::string>{
                              {"id", "4"}, {"errorString", "failed"}, {"resultString", "0"}, {"status", "-1"}, {"description", "0"}}));
    // The map belongs to the caller once it is built, so the test destroys each one before asking
    // for the next.
    DsMap_Destroy(map);
    EXPECT_EQ(CloudEvent_Build(5, 1, reinterpret_cast<const uint8_t*>("saved"), 5, &map), 67);
    EXPECT_EQ(texts(map), (std::map<std::string, std::string>{
                              {"id", "5"}, {"errorString", "0"}, {"resultString", "saved"}, {"status", "1"}, {"description", "0"}}));
    DsMap_Destroy(map);
    // With status 0 the buffer is split at its zero byte: the part before it becomes description,
    // the part behind it resultString.
    EXPECT_EQ(CloudEvent_Build(6, 0, reinterpret_cast<const uint8_t*>(bytes.data()), 11, &map), 67);
    EXPECT_EQ(texts(map), (std::map<std::string, std::string>{
                              {"id", "6"}, {"errorString", "0"}, {"resultString", "result"}, {"status", "0"}, {"description", "desc"}}));
    DsMap_Destroy(map);
}

// ---------------------------------------------------------------- the achievement cache

TEST_F(Zuzu, AThreeRecordCacheIsReadAtStartUpAndWrittenBackByteForByteAtExit) {
    const std::string path = saveFolder_ + "/playerachievementcache.dat";
    // Python writes the file so that the layout comes from outside the program: a 4-byte kind with
    // the low byte first, the name ended by a zero, and a 4-byte value. The three records carry
    // one integer and two floats, and one name is not plain ASCII.
    ASSERT_EQ(RunProgram(support::Python(),
                         "-c \"import struct, sys; open(sys.argv[1], 'wb').write("
                         "struct.pack('<I', 1) + b'first_blood\\0' + struct.pack('<i', 42) + "
                         "struct.pack('<I', 2) + b'high_score\\0' + struct.pack('<f', 12.5) + "
                         "struct.pack('<I', 3) + b'\\xc3\\xa9t\\xc3\\xa9\\0' + struct.pack('<f', -0.25))\" '" + path + "'")
                  .code,
              0);
    const std::string written = ReadFile(path);
    ASSERT_FALSE(written.empty());
    Start(Game());
    // Read after Start has returned, so the file was loaded during start-up.
    ASSERT_EQ(AchievementCache_Count(), 3);
    EXPECT_EQ(AchievementCache_At(0)->name, "first_blood");
    EXPECT_EQ(AchievementCache_At(0)->value, 42u);
    EXPECT_EQ(AchievementCache_At(2)->kind, 3);
    world_.Frames(2);
    // The file is written at exit, not kept open: remove it to see that.
    std::remove(path.c_str());
    world_.Stop();
    bool exists = false;
    // Comparing the bytes covers the two floats as well: their 4 bytes must come back unchanged
    // whatever type the cache holds them in.
    EXPECT_EQ(ReadFile(path, &exists), written);
    EXPECT_TRUE(exists);
}

// Covers two ways to have no records. With an empty file present, the exit must remove it; with no
// file at all, the exit must not create one.
TEST_F(Zuzu, AnEmptyOrMissingCacheLeavesNoFileBehind) {
    const std::string path = saveFolder_ + "/playerachievementcache.dat";
    WriteFile(path, "");
    Start(Game());
    EXPECT_EQ(AchievementCache_Count(), 0);
    world_.Stop();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    Start(Game());
    world_.Stop();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

// The file breaks off within the second record's name. The complete first record must still load,
// and the fragment must not return when the cache is written.
TEST_F(Zuzu, ACacheRecordCutOffAtTheEndIsDropped) {
    const std::string path = saveFolder_ + "/playerachievementcache.dat";
    // The first record takes 4 + 4 + 4 = 12 bytes: kind, the name one with its zero, and value.
    // The second has its kind and two letters, 6 bytes, which makes 18. The length is given
    // because the literal contains zeros.
    std::string bytes("\x01\0\0\0one\0\x05\0\0\0\x02\0\0\0tw", 18);
    WriteFile(path, bytes);
    Start(Game());
    ASSERT_EQ(AchievementCache_Count(), 1);
    EXPECT_EQ(AchievementCache_At(0)->name, "one");
    world_.Stop();
    // Exactly the first 12 bytes remain, so the file is rewritten and the leftover 6 bytes are not
    // kept.
    EXPECT_EQ(ReadFile(path), bytes.substr(0, 12));
}

}  // namespace
