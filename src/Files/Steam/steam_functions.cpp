#include "Files/Steam/steam_functions.h"

#include <cstdint>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Steam/steam_friends.h"
#include "Files/Steam/steam_leaderboards.h"
#include "Files/Steam/steam_main.h"
#include "Files/Steam/steam_userstats.h"

namespace {

enum class Off { kMinusOne, kZero, kText, kInt64MinusOne, kUndefined };

void Real(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

void Int64(RValue& result, int64_t v) {
    result.Free();
    result.kind = KIND_INT64;
    result.v64 = v;
}

void Text(RValue& result, const char* text) { ZZSetString(&result, text); }

void AnswerOff(RValue& result, Off off) {
    switch (off) {
        case Off::kMinusOne:
            Real(result, -1);
            break;
        case Off::kZero:
            Real(result, 0);
            break;
        case Off::kText:
            Text(result, "");
            break;
        case Off::kInt64MinusOne:
            Int64(result, -1);
            break;
        case Off::kUndefined:
            break;  // the bridge left the result undefined
    }
}

// The live part of a built-in: false answers the off value instead (a text
// argument the getter did not supply).
using Live = bool (*)(RValue& result, RValue* args);

// A built-in that reads args arguments and runs live while the layer is on;
// without live it answers its off value whatever the layer's state.
template <Off kOff, int kArgs = 0, Live kLive = nullptr>
void SteamBuiltin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if constexpr (kLive != nullptr) {
        if (Steam_IsInitialised() && argc >= kArgs && kLive(result, args)) return;
    }
    AnswerOff(result, kOff);
}

#define STEAM_LIVE(name) bool name(RValue& result, RValue* args)

STEAM_LIVE(F_SteamInitialised) {
    (void)args;
    Real(result, 1);
    return true;
}

// ---- user and application queries
// A query without arguments, its answer a real or a text.
template <auto kQuery>
STEAM_LIVE(RealQuery) {
    (void)args;
    Real(result, kQuery());
    return true;
}
template <const char* (*kQuery)()>
STEAM_LIVE(TextQuery) {
    (void)args;
    Text(result, kQuery());
    return true;
}
constexpr Live F_SteamIsUserLoggedOn = RealQuery<SteamUser_IsLoggedOn>;
constexpr Live F_SteamGetUserAccountId = RealQuery<SteamUser_GetAccountId>;
constexpr Live F_SteamGetAppId = RealQuery<SteamApps_GetAppId>;
constexpr Live F_SteamCurrentGameLanguage = TextQuery<SteamApps_CurrentGameLanguage>;
constexpr Live F_SteamAvailableLanguages = TextQuery<SteamApps_AvailableLanguages>;
STEAM_LIVE(F_SteamGetUserSteamId) {
    (void)args;
    Int64(result, SteamUser_GetSteamId());
    return true;
}

// ---- statistics and achievements
// An operation on one name, its answer a real.
template <auto kOperation>
STEAM_LIVE(ByName) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return false;
    Real(result, kOperation(name));
    return true;
}
constexpr Live F_SteamSetAchievement = ByName<SteamStats_SetAchievement>;
constexpr Live F_SteamGetAchievement = ByName<SteamStats_GetAchievement>;
constexpr Live F_SteamClearAchievement = ByName<SteamStats_ClearAchievement>;
constexpr Live F_SteamGetStatInt = ByName<SteamStats_GetStatInt>;
constexpr Live F_SteamGetStatFloat = ByName<SteamStats_GetStatFloat>;
constexpr Live F_SteamGetStatAvgRate = ByName<SteamStats_GetStatAvgRate>;

// An operation on a text and one or two integers, its answer a real.
template <auto kOperation>
STEAM_LIVE(TextInt) {
    const char* text = ZZGetString(args, 0);
    if (text == nullptr) return false;
    Real(result, kOperation(text, ZZGetInt32(args, 1)));
    return true;
}
template <auto kOperation>
STEAM_LIVE(TextIntInt) {
    const char* text = ZZGetString(args, 0);
    if (text == nullptr) return false;
    Real(result, kOperation(text, ZZGetInt32(args, 1), ZZGetInt32(args, 2)));
    return true;
}
constexpr Live F_SteamSetStatInt = TextInt<SteamStats_SetStatInt>;
STEAM_LIVE(F_SteamSetStatFloat) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return false;
    Real(result, SteamStats_SetStatFloat(name, static_cast<float>(ZZGetReal(args, 1))));
    return true;
}
STEAM_LIVE(F_SteamSetStatAvgRate) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return false;
    Real(result, SteamStats_SetStatAvgRate(name, static_cast<float>(ZZGetReal(args, 1)), ZZGetReal(args, 2)));
    return true;
}
// Both resets answer nothing, on or off.
STEAM_LIVE(F_SteamResetAllStats) {
    (void)result, (void)args;
    SteamStats_ResetAll(false);
    return false;
}
STEAM_LIVE(F_SteamResetAllStatsAchievements) {
    (void)result, (void)args;
    SteamStats_ResetAll(true);
    return false;
}
constexpr Live F_SteamStatsReady = RealQuery<SteamStats_Ready>;

// ---- overlay, friends and screenshots
constexpr Live F_SteamIsOverlayEnabled = RealQuery<SteamFriends_IsOverlayEnabled>;
constexpr Live F_SteamIsOverlayActivated = RealQuery<SteamFriends_IsOverlayActivated>;
constexpr Live F_SteamGetPersonaName = TextQuery<SteamFriends_GetPersonaName>;
constexpr Live F_SteamIsScreenshotRequested = RealQuery<SteamScreenshots_IsRequested>;
STEAM_LIVE(F_SteamActivateOverlay) {
    Real(result, SteamFriends_ActivateOverlay(ZZGetInt32(args, 0)));
    return true;
}
constexpr Live F_SteamActivateOverlayBrowser = ByName<SteamFriends_ActivateOverlayBrowser>;
STEAM_LIVE(F_SteamActivateOverlayUser) {
    const char* dialog = ZZGetString(args, 0);
    if (dialog == nullptr) return false;
    Real(result, SteamFriends_ActivateOverlayUser(dialog, ZZGetInt64(args, 1)));
    return true;
}
STEAM_LIVE(F_SteamActivateOverlayStore) {
    Real(result, SteamFriends_ActivateOverlayStore(ZZGetReal(args, 0)));
    return true;
}
STEAM_LIVE(F_SteamGetUserPersonaName) {
    Real(result, SteamFriends_GetUserPersonaName(ZZGetInt64(args, 0)));
    return true;
}
constexpr Live F_SteamSendScreenshot = TextIntInt<SteamScreenshots_Send>;

// ---- leaderboards
int32_t UploadWithoutDetails(const char* name, int32_t score) { return SteamLeaderboards_UploadScore(name, score, -1); }
constexpr Live F_SteamCreateLeaderboard = TextIntInt<SteamLeaderboards_Create>;
constexpr Live F_SteamUploadScore = TextInt<UploadWithoutDetails>;
constexpr Live F_SteamUploadScoreBuffer = TextIntInt<SteamLeaderboards_UploadScore>;
constexpr Live F_SteamDownloadScores = TextIntInt<SteamLeaderboards_DownloadRange>;
constexpr Live F_SteamDownloadScoresAroundUser = TextIntInt<SteamLeaderboards_DownloadAroundUser>;
constexpr Live F_SteamDownloadFriendsScores = ByName<SteamLeaderboards_DownloadFriends>;

#undef STEAM_LIVE

struct SteamRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// Answers its off value until its module's operation is built.
constexpr BuiltinProc kMinusOne = SteamBuiltin<Off::kMinusOne>;
constexpr BuiltinProc kZero = SteamBuiltin<Off::kZero>;
constexpr BuiltinProc kEmptyText = SteamBuiltin<Off::kText>;
constexpr BuiltinProc kInt64MinusOne = SteamBuiltin<Off::kInt64MinusOne>;
constexpr BuiltinProc kUndefined = SteamBuiltin<Off::kUndefined>;

// In the order of registration.
const SteamRecord kSteamFunctions[] = {
    {"steam_activate_overlay", SteamBuiltin<Off::kMinusOne, 1, F_SteamActivateOverlay>, 1},
    {"steam_is_overlay_enabled", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsOverlayEnabled>, 0},
    {"steam_is_overlay_activated", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsOverlayActivated>, 0},
    {"steam_get_persona_name", SteamBuiltin<Off::kText, 0, F_SteamGetPersonaName>, 0},
    {"steam_initialised", SteamBuiltin<Off::kZero, 0, F_SteamInitialised>, 0},
    {"steam_is_cloud_enabled_for_app", kMinusOne, 0},
    {"steam_is_cloud_enabled_for_account", kMinusOne, 0},
    {"steam_file_persisted", kMinusOne, 1},
    {"steam_get_quota_total", kMinusOne, 0},
    {"steam_get_quota_free", kMinusOne, 0},
    {"steam_file_write", kMinusOne, 3},
    {"steam_file_write_file", kMinusOne, 2},
    {"steam_file_read", kEmptyText, 1},
    {"steam_file_delete", kMinusOne, 1},
    {"steam_file_exists", kMinusOne, 1},
    {"steam_file_size", kMinusOne, 1},
    {"steam_file_share", kMinusOne, 1},
    {"steam_publish_workshop_file", kMinusOne, 4},
    {"steam_is_screenshot_requested", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsScreenshotRequested>, 0},
    {"steam_send_screenshot", SteamBuiltin<Off::kMinusOne, 3, F_SteamSendScreenshot>, 3},
    {"steam_is_user_logged_on", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsUserLoggedOn>, 0},
    {"steam_get_user_steam_id", SteamBuiltin<Off::kInt64MinusOne, 0, F_SteamGetUserSteamId>, 0},
    // Registered with one argument, though neither reads one.
    {"steam_current_game_language", SteamBuiltin<Off::kText, 0, F_SteamCurrentGameLanguage>, 1},
    {"steam_available_languages", SteamBuiltin<Off::kText, 0, F_SteamAvailableLanguages>, 1},
    {"steam_activate_overlay_browser", SteamBuiltin<Off::kZero, 1, F_SteamActivateOverlayBrowser>, 1},
    {"steam_activate_overlay_user", SteamBuiltin<Off::kZero, 2, F_SteamActivateOverlayUser>, 2},
    {"steam_activate_overlay_store", SteamBuiltin<Off::kZero, 1, F_SteamActivateOverlayStore>, 1},
    {"steam_get_user_persona_name", SteamBuiltin<Off::kZero, 1, F_SteamGetUserPersonaName>, 1},
    {"steam_set_achievement", SteamBuiltin<Off::kMinusOne, 1, F_SteamSetAchievement>, 1},
    {"steam_get_achievement", SteamBuiltin<Off::kMinusOne, 1, F_SteamGetAchievement>, 1},
    {"steam_clear_achievement", SteamBuiltin<Off::kMinusOne, 1, F_SteamClearAchievement>, 1},
    {"steam_set_stat_int", SteamBuiltin<Off::kMinusOne, 2, F_SteamSetStatInt>, 2},
    {"steam_set_stat_float", SteamBuiltin<Off::kMinusOne, 2, F_SteamSetStatFloat>, 2},
    {"steam_set_stat_avg_rate", SteamBuiltin<Off::kMinusOne, 3, F_SteamSetStatAvgRate>, 3},
    {"steam_get_stat_int", SteamBuiltin<Off::kMinusOne, 1, F_SteamGetStatInt>, 1},
    {"steam_get_stat_float", SteamBuiltin<Off::kMinusOne, 1, F_SteamGetStatFloat>, 1},
    {"steam_get_stat_avg_rate", SteamBuiltin<Off::kMinusOne, 1, F_SteamGetStatAvgRate>, 1},
    {"steam_reset_all_stats", SteamBuiltin<Off::kUndefined, 0, F_SteamResetAllStats>, 0},
    {"steam_reset_all_stats_achievements", SteamBuiltin<Off::kUndefined, 0, F_SteamResetAllStatsAchievements>, 0},
    {"steam_stats_ready", SteamBuiltin<Off::kMinusOne, 0, F_SteamStatsReady>, 0},
    {"steam_create_leaderboard", SteamBuiltin<Off::kMinusOne, 3, F_SteamCreateLeaderboard>, 3},
    {"steam_upload_score", SteamBuiltin<Off::kMinusOne, 2, F_SteamUploadScore>, 2},
    {"steam_download_scores_around_user", SteamBuiltin<Off::kMinusOne, 3, F_SteamDownloadScoresAroundUser>, 3},
    {"steam_download_scores", SteamBuiltin<Off::kMinusOne, 3, F_SteamDownloadScores>, 3},
    {"steam_download_friends_scores", SteamBuiltin<Off::kMinusOne, 1, F_SteamDownloadFriendsScores>, 1},
    {"steam_upload_score_buffer", SteamBuiltin<Off::kMinusOne, 3, F_SteamUploadScoreBuffer>, 3},
    {"steam_get_app_id", SteamBuiltin<Off::kMinusOne, 0, F_SteamGetAppId>, 0},
    {"steam_get_user_account_id", SteamBuiltin<Off::kMinusOne, 0, F_SteamGetUserAccountId>, 0},
    {"steam_ugc_download", kMinusOne, 2},
    {"steam_ugc_create_item", kMinusOne, 2},
    {"steam_ugc_start_item_update", kUndefined, 2},
    {"steam_ugc_set_item_title", kMinusOne, 2},
    {"steam_ugc_set_item_description", kMinusOne, 2},
    {"steam_ugc_set_item_visibility", kMinusOne, 2},
    {"steam_ugc_set_item_tags", kMinusOne, 2},
    {"steam_ugc_set_item_content", kMinusOne, 2},
    {"steam_ugc_set_item_preview", kMinusOne, 2},
    {"steam_ugc_submit_item_update", kMinusOne, 2},
    {"steam_ugc_get_item_update_progress", kMinusOne, 2},
    {"steam_ugc_subscribe_item", kMinusOne, 1},
    {"steam_ugc_unsubscribe_item", kMinusOne, 1},
    {"steam_ugc_num_subscribed_items", kMinusOne, 0},
    {"steam_ugc_get_subscribed_items", kMinusOne, 1},
    {"steam_ugc_get_item_install_info", kMinusOne, 2},
    {"steam_ugc_get_item_update_info", kMinusOne, 2},
    {"steam_ugc_request_item_details", kMinusOne, 2},
    {"steam_ugc_create_query_user", kInt64MinusOne, 4},
    {"steam_ugc_create_query_user_ex", kInt64MinusOne, 7},
    {"steam_ugc_create_query_all", kInt64MinusOne, 3},
    {"steam_ugc_create_query_all_ex", kInt64MinusOne, 5},
    {"steam_ugc_query_set_cloud_filename_filter", kMinusOne, 2},
    {"steam_ugc_query_set_match_any_tag", kMinusOne, 2},
    {"steam_ugc_query_set_search_text", kMinusOne, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", kMinusOne, 2},
    {"steam_ugc_query_add_required_tag", kMinusOne, 2},
    {"steam_ugc_query_add_excluded_tag", kMinusOne, 2},
    {"steam_ugc_query_set_return_long_description", kMinusOne, 2},
    {"steam_ugc_query_set_return_total_only", kMinusOne, 2},
    {"steam_ugc_query_set_allow_cached_response", kMinusOne, 2},
    {"steam_ugc_send_query", kMinusOne, 1},
};
static_assert(sizeof kSteamFunctions / sizeof kSteamFunctions[0] == 80, "the family has 80 built-ins");

}  // namespace

void Function_Steam_Register() {
    Steam_Init();
    for (const SteamRecord& r : kSteamFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
}
