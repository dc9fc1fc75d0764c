// The platform-service family's registration, its per-step tick and exit
// step, the script-callback queue and the seams start-up fills.
//
// The registration order is binding: a built-in's callable id is its
// position in the function table, and compiled game code calls by id.
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_IAP.h"
#include "Files/Function/Zuzu_Functions_Internal.h"
#include "Files/Javascript/Javascript_Intrinsics.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Win8.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

// Starts with its members null, so a hook is tested before it is called. Registration leaves it
// alone, so hooks set before a run's registration stay in force.
ZuzuServiceHooks g_hooks;

// Made by the first registration, kept for the process.
CMutex* g_callbackMutex = nullptr;
// An index into g_DsQueues rather than a pointer, since game code can destroy the queue at any
// time; the drain looks it up afresh after each script. Below 0 means there is no queue.
int32_t g_callbackQueue = -1;
// Whether this run's registration loaded the achievement cache: a run that
// ended before it (a game that failed to load) has no cache to write, and
// must not replace the file it never read.
bool g_registered = false;

// One row of a registration table. Several names may share a function, but each row registers
// separately and so takes an id of its own; an alias is not free to drop. The same function may
// also stand in rows with different counts, as F_UrlOpenFirst does with 2 and 3, so it cannot
// assume how many arguments it gets.
struct Entry {
    const char* name;
    BuiltinProc function;
    int32_t argCount;  // -1: any count
};

// The row count N is deduced from the array itself, so a table can grow without a length to keep
// in step. A plain pointer does not match the parameter and will not compile.
template <size_t N>
void RegisterAll(const Entry (&entries)[N]) {
    // Walks the rows in table order, which makes that order part of the id contract: a row put in
    // the middle of a table moves the id of every built-in registered after it.
    for (const Entry& e : entries) Code_Function_Register(e.name, e.function, e.argCount, 0);
}

// 1. Virtual keys.
const Entry kVirtualKeys[] = {
    {"Zuzu_AddVirtualKey", F_VirtualKeyAdd, 5},   {"Zuzu_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"Zuzu_ShowVirtualKey", F_VirtualKeyShow, 1}, {"Zuzu_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},      {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},    {"virtual_key_hide", F_VirtualKeyHide, 1},
};

// 2. Achievements.
const Entry kAchievements[] = {
    {"Zuzu_LoginAchievements", F_AchievementLogin, 0},
    {"Zuzu_LogoutAchievements", F_AchievementLogout, 0},
    {"Zuzu_PostAchievement", F_AchievementPost, 2},
    {"Zuzu_PostScore", F_AchievementPostScore, 2},
    {"Zuzu_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"achievement_post_score", F_AchievementPostScore, 2},
    {"achievement_post", F_AchievementPost, 2},
    {"achievement_increment", F_AchievementIncrement, 2},
    {"achievement_event", F_AchievementEvent, 1},
    {"achievement_login", F_AchievementLogin, 0},
    {"achievement_logout", F_AchievementLogout, 0},
    {"achievement_reset", F_AchievementZero, 0},
    {"achievement_show_achievements", F_AchievementZero, 0},
    {"achievement_show", F_AchievementShow, 2},
    {"achievement_show_leaderboards", F_AchievementZero, 0},
    {"achievement_load_friends", F_AchievementZero, 0},
    {"achievement_load_leaderboard", F_AchievementLoadLeaderboard, 4},
    {"achievement_get_pic", F_AchievementGetPic, 1},
    {"achievement_get_info", F_AchievementGetInfo, 1},
    {"achievement_load_progress", F_AchievementZero, 0},
    {"achievement_send_challenge", F_AchievementSendChallenge, 5},
    {"achievement_get_challenges", F_AchievementZero, 0},
    {"achievement_show_challenge_notifications", F_AchievementShowChallengeNotifications, 3},
};

// 3. Cloud.
const Entry kCloud[] = {
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
};

// 4. URLs.
const Entry kUrls[] = {
    {"Zuzu_OpenURL", F_UrlOpen, 1},      {"Zuzu_OpenURL_ext", F_UrlOpenFirst, 2},
    {"Zuzu_OpenURL_full", F_UrlOpenFirst, 3}, {"url_open", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenFirst, 2}, {"url_open_full", F_UrlOpenFirst, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
};

// 5. Advertising and rating.
const Entry kAdvertising[] = {
    {"Zuzu_EnableAds", F_EnableAds, 5},
    {"Zuzu_DisableAds", F_AdsDisable, 0},
    {"Zuzu_LeaveRating", F_ShopLeaveRating, 4},
    {"ads_enable", F_AdsEnable, 3},
    {"ads_disable", F_AdsDisable, 1},
    {"ads_event", F_AdsEvent, 1},
    {"ads_event_preload", F_AdsEventPreload, 1},
    {"ads_get_display_width", F_AdsGetDisplayWidth, 1},
    {"ads_get_display_height", F_AdsGetDisplayHeight, 1},
    {"ads_move", F_AdsMove, 3},
    {"ads_interstitial_available", F_AdsInterstitialAvailable, 0},
    {"ads_interstitial_display", F_AdsInterstitialDisplay, 0},
    {"ads_engagement_available", F_AdsEngagementAvailable, 1},
    {"ads_engagement_launch", F_AdsEngagementLaunch, 1},
    {"ads_engagement_active", F_AdsEngagementActive, 1},
    {"ads_setup", F_AdsSetup, 2},
    {"ads_set_reward_callback", F_AdsSetRewardCallback, 1},
    {"playhaven_add_notification_badge", F_PlayhavenAddNotificationBadge, 5},
    {"playhaven_hide_notification_badge", F_Zero, 0},
    {"playhaven_update_notification_badge", F_Zero, 0},
    {"playhaven_position_notification_badge", F_PlayhavenPositionNotificationBadge, 4},
    {"pocketchange_display_reward", F_Nothing, 0},
    {"pocketchange_display_shop", F_Nothing, 0},
    {"clickable_add", F_Zero, 6},
    {"clickable_add_ext", F_Zero, 8},
    {"clickable_change", F_Zero, 4},
    {"clickable_change_ext", F_Zero, 5},
    {"clickable_delete", F_Zero, 1},
    {"clickable_exists", F_Zero, 1},
    {"clickable_set_style", F_Zero, 2},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
};

// 6. Device and OS.
const Entry kDeviceAndOs[] = {
    {"Zuzu_GetTimer", F_GetTimer, 0},
    {"Zuzu_GetPlatform", F_Zero, 0},
    {"Zuzu_GetDevice", F_GetDevice, 0},
    {"Zuzu_GetCPUDetails", F_GetCPUDetails, 0},
    {"Zuzu_GetConfig", F_OsGetConfig, 0},
    {"Zuzu_GetSessionKey", F_Zero, 0},
    {"get_timer", F_GetTimer, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"code_is_compiled", F_CodeIsCompiled, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
};

// 7. Pictures and the social-gaming service.
const Entry kSocialGaming[] = {
    {"Zuzu_SelectPicture", F_MinusOne, 0},
    {"Zuzu_GetPictureSprite", F_MinusOne, 0},
    {"device_ios_get_imagename", F_MinusOne, 0},
    {"device_ios_get_image", F_MinusOne, 0},
    {"Zuzu_OF_StartDashboard", F_Nothing, 0},
    {"Zuzu_OF_AddAchievement", F_AchievementMapAchievement, 2},
    {"Zuzu_OF_AddLeaderboard", F_AchievementMapLeaderboard, 3},
    {"Zuzu_OF_SendChallenge", F_OpenfeintSendChallenge, 3},
    {"Zuzu_OF_SendInvite", F_OpenfeintSendInvite, 1},
    {"Zuzu_OF_SendSocial", F_OpenfeintSendSocial, 3},
    {"Zuzu_OF_SetURL", F_OpenfeintSetUrl, 1},
    {"Zuzu_OF_AcceptChallenge", F_OpenfeintAcceptChallenge, 0},
    {"Zuzu_OF_IsOnline", F_AchievementLoginStatus, 0},
    {"Zuzu_OF_SendChallengeResult", F_OpenfeintSendResult, 2},
    {"openfeint_start", F_Nothing, 0},
    {"achievement_map_achievement", F_AchievementMapAchievement, 2},
    {"achievement_map_leaderboard", F_AchievementMapLeaderboard, 3},
    {"openfeint_send_challenge", F_OpenfeintSendChallenge, 3},
    {"openfeint_send_invite", F_OpenfeintSendInvite, 1},
    {"openfeint_send_social", F_OpenfeintSendSocial, 3},
    {"openfeint_set_url", F_OpenfeintSetUrl, 1},
    {"openfeint_accept_challenge", F_OpenfeintAcceptChallenge, 0},
    {"achievement_login_status", F_AchievementLoginStatus, 0},
    {"openfeint_send_result", F_OpenfeintSendResult, 2},
};

// 8. Device input.
const Entry kDeviceInput[] = {
    {"Zuzu_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"Zuzu_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Zuzu_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"Zuzu_MouseX", F_DeviceMouseX, 1},
    {"Zuzu_MouseY", F_DeviceMouseY, 1},
    {"Zuzu_MouseXRaw", F_DeviceMouseRawX, 1},
    {"Zuzu_MouseYRaw", F_DeviceMouseRawY, 1},
    {"Zuzu_GetTiltX", F_DeviceGetTilt, 0},
    {"Zuzu_GetTiltY", F_DeviceGetTilt, 0},
    {"Zuzu_GetTiltZ", F_DeviceGetTilt, 0},
    {"Zuzu_IsKeypadOpen", F_DeviceIsKeypadOpen, 0},
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_get_tilt_x", F_DeviceGetTilt, 0},
    {"device_get_tilt_y", F_DeviceGetTilt, 0},
    {"device_get_tilt_z", F_DeviceGetTilt, 0},
    {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0},
};

// 9. The social network.
const Entry kSocialNetwork[] = {
    {"facebook_init", F_FacebookZero, 0},
    {"facebook_login", F_FacebookLogin, 2},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", F_FacebookGraphRequest, 4},
    {"facebook_dialog", F_FacebookDialog, 3},
    {"facebook_logout", F_FacebookZero, 0},
    {"facebook_user_id", F_EmptyText, 0},
    {"facebook_accesstoken", F_EmptyText, 0},
    {"facebook_launch_offerwall", F_FacebookZero, 1},
    {"facebook_post_message", F_FacebookPostMessage, 7},
    {"facebook_send_invite", F_FacebookSendInvite, 5},
    {"facebook_check_permission", F_FacebookZero, 1},
    {"facebook_request_read_permissions", F_FacebookZero, 1},
    {"facebook_request_publish_permissions", F_FacebookZero, 1},
};

// 10. Pause, focus, encodings and digests, network, power, analytics.
const Entry kSystem[] = {
    {"Zuzu_OSPauseEvent", F_OsIsPaused, 0},
    {"os_is_paused", F_OsIsPaused, 0},
    {"window_has_focus", F_WindowHasFocus, 0},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_file", F_Sha1File, 1},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0},
    {"os_powersave_enable", F_OsPowersaveEnable, 1},
    {"os_lock_orientation", F_OsLockOrientation, 1},
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, -1},
};

// 11. After the phone tiles: the account service and haptics.
const Entry kAccountAndHaptics[] = {
    {"winphone_tile_wide_content", F_WinphoneTileWideContent, 2},
    {"winphone_tile_cycle_images", F_WinphoneTileCycleImages, -1},
    {"duskforgeLogin", F_EmptyText, 2},
    {"duskforgeSave", F_EmptyText, 2},
    {"duskforgeLoad", F_EmptyText, 1},
    {"duskforgeIsLoggedIn", F_EmptyText, 0},
    {"duskforgeIsLoaded", F_EmptyText, 0},
    {"immersion_play_effect", F_ImmersionPlayEffect, 1},
    {"immersion_stop", F_Nothing, 0},
};

// 12. Release mode, the application surface, the game switch.
const Entry kSurfaceAndSwitch[] = {
    {"qsl_release_mode", F_QslReleaseMode, 1},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0},
    {"zzk_player_run", F_PlayerRun, 4},
    {"zzk_player_restarted", F_PlayerRestarted, 0},
    {"zzk_player_launch_args", F_PlayerLaunchArgs, 0},
};

// 13. Extension placeholders and the console platforms.
const Entry kExtensionStubs[] = {
    {"extension_stubfunc_real", F_Zero, 0},
    {"extension_stubfunc_string", F_EmptyText, 0},
};
// Has no function member, unlike Entry, because each of these rows registers the same stub; only
// the name and the argument count differ.
struct ConsoleName {
    const char* name;
    int32_t argCount;
};
// Names that do nothing useful here still hold their places: taking one out would shift the ids of
// the rows below it and of what is registered after the table.
const ConsoleName kConsoleNames[] = {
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
// Counts the rows at compile time, so a row added or lost by accident stops the build instead of
// silently shifting later ids. It does not notice two rows that changed places; their order has to
// be checked by eye.
static_assert(sizeof kConsoleNames / sizeof kConsoleNames[0] == 135);

}  // namespace

// ---------------------------------------------------------------- shared helpers

namespace zuzu {

// Returns a reference to the live struct, not a snapshot, so a later Zuzu_SetServiceHooks shows
// through it. Callers test a member for null before calling it.
const ZuzuServiceHooks& Hooks() { return g_hooks; }

// Frees what the result held before the new string is made, so an earlier value is not leaked. For
// the same reason the text must not point into the result's own old string. A null text gives an
// empty string, not an unset result.
void SetText(RValue& result, const char* text) {
    result.Free();
    ZZCreateString(&result, text != nullptr ? text : "");
}

// Reads argument n as an integer, or gives 0 when the call passed too few: with argc 2, n = 2
// fails the test 2 < 2 and args is not touched. Only the upper end is checked, so n must not be
// negative.
int32_t Int(int32_t argc, const RValue* args, int n) { return n < argc ? ZZGetInt32(args, n) : 0; }
// Same bound as Int: an argument that was not passed reads as 0.0f.
float Float(int32_t argc, const RValue* args, int n) { return n < argc ? ZZGetFloat(args, n) : 0.0f; }
// Folds two cases into one: an argument that was not passed and one whose string is null both give
// "". Callers can therefore use the result without a null test.
const char* Text(int32_t argc, const RValue* args, int n) {
    const char* t = n < argc ? ZZGetString(args, n) : nullptr;
    return t != nullptr ? t : "";
}

}  // namespace zuzu

// Replaces the whole set at once. A member left null in the new set drops the hook that stood
// there before, so start-up fills one struct completely and passes it in a single call.
void Zuzu_SetServiceHooks(const ZuzuServiceHooks& hooks) { g_hooks = hooks; }

// ---------------------------------------------------------------- registration

void Zuzu_Functions_Register() {
    // Created only when absent, so a second registration keeps the mutex that platform threads may
    // already be using. Until the first registration the lock and unlock calls below do nothing.
    if (g_callbackMutex == nullptr) g_callbackMutex = new CMutex("comsqslcallbacks");
    // Has to come before AchievementCache_Load further down: the load leaves a cache that still
    // holds records alone, so without this a new run would keep the old run's records and not read
    // the file.
    AchievementCache_Clear();
    // The state of both halves of the family goes back to its start values before any built-in of
    // the new run can be called.
    zuzu::ResetSystemState();
    zuzu::ResetServiceState();
    // An index kept from the previous run could name an unrelated queue of the new game, whose
    // values would then be drained as script calls.
    g_callbackQueue = -1;

    // From here to the end of the function the order of the calls fixes the ids, just as the order
    // of rows does within a table. New built-ins must not be slipped in between existing ones.
    RegisterAll(kVirtualKeys);
    RegisterAll(kAchievements);
    RegisterAll(kCloud);
    RegisterAll(kUrls);
    RegisterAll(kAdvertising);
    RegisterAll(kDeviceAndOs);
    RegisterAll(kSocialGaming);
    RegisterAll(kDeviceInput);
    RegisterAll(kSocialNetwork);
    RegisterAll(kSystem);
    // The phone tiles are registered by a function of their own, but their place is here, between
    // tables 10 and 11. Moving the call would renumber the tiles and the tables after it.
    Zuzu_RegisterPhoneTiles();
    RegisterAll(kAccountAndHaptics);
    RegisterAll(kSurfaceAndSwitch);
    RegisterAll(kExtensionStubs);
    // Written out as a loop because RegisterAll takes Entry rows and these carry no function. The
    // names differ, yet each leads to Platform_ConsoleStub.
    for (const ConsoleName& c : kConsoleNames) Code_Function_Register(c.name, Platform_ConsoleStub, c.argCount, 0);

    // Reads back the reports that an earlier run saved, now that the cache has been emptied above.
    AchievementCache_Load();
    // Set only after the load, so that Zuzu_Functions_Quit writes the file only when its contents
    // have first been given a chance to be read.
    g_registered = true;
    // Appends the purchase built-ins, so their ids follow the console names. Its counterpart is
    // Function_IAP_Quit in the exit step.
    Function_IAP_Register();
    // Platform_InitAchievements: no service to log in to.
    Achievement_SetAvailable(false);
    InitWin8Functions();
    // Last: compiled code of any game calls the script object layer's
    // intrinsics by index.
    JS_RegisterIntrinsics();
}

// The work of one step: lets the achievement sender advance, then updates the pause flag. The
// sender moves only while the service is available, which registration has set to false. A
// signalled pause becomes visible to the game through PauseTick and lasts one step, so this
// belongs in the frame loop once per step.
void Zuzu_Functions_Tick() {
    AchievementCache_Pump();
    zuzu::PauseTick();
}

// Undoes the run, not the process: the callback mutex and the hooks stay for a following
// registration.
void Zuzu_Functions_Quit() {
    // The guard matters because saving an empty cache deletes the file. A run that failed before
    // its load has an empty cache, and an unguarded save would throw away the reports stored by
    // earlier runs.
    if (g_registered) AchievementCache_Save();
    // Cleared so that a second quit, or the quit of a next run that fails before registering, does
    // not save again.
    g_registered = false;
    // Runs whether or not registration got that far, unlike the save above.
    Function_IAP_Quit();
}

// ---------------------------------------------------------------- script callbacks

void Zuzu_SetScriptCallbackQueue(int32_t queue) { g_callbackQueue = queue; }
// Gives the index as it was set. Nothing here resets it when the queue is destroyed, so a caller
// must still look the queue up and test the result.
int32_t Zuzu_ScriptCallbackQueue() { return g_callbackQueue; }
// Pairs with Zuzu_UnlockScriptCallbacks. A thread that adds a call should hold the lock over the
// script index, the count and all the arguments; otherwise the drain could start between them and
// read half a call.
void Zuzu_LockScriptCallbacks() {
    if (g_callbackMutex != nullptr) g_callbackMutex->Lock();
}
// Has the same null test as the lock, so a pair made before the first registration is harmless on
// both sides.
void Zuzu_UnlockScriptCallbacks() {
    if (g_callbackMutex != nullptr) g_callbackMutex->Unlock();
}

// Drains the queue in one go, holding the mutex even while scripts run; a thread that wants to add
// a call waits until the drain ends. With the queue 5, 2, 10, 20, script 5 runs with the arguments
// 10 and 20. The loop goes on until the queue is empty, so calls that a script itself adds are run
// in the same drain.
void Zuzu_ProcessScriptCallbacks() {
    Zuzu_LockScriptCallbacks();
    // The sign test keeps the start value -1 from being used as an index. A null queue skips the
    // loop and goes straight to the unlock.
    CDS_Queue* queue = g_callbackQueue >= 0 ? g_DsQueues.Get(g_callbackQueue) : nullptr;
    while (queue != nullptr && !queue->Empty()) {
        const RValue* head = queue->Dequeue();
        // Drops just this one value and tries the next as a script index. With the queue "x", 5,
        // 0, the text is thrown away and script 5 then runs without arguments. Each pass removes
        // at least one value, so bad input cannot make the loop spin.
        if (head == nullptr || head->Kind() != KIND_REAL || head->val < 0) continue;
        const auto script = static_cast<int32_t>(head->val);
        // The script index was copied out of the head value above, so nothing depends on that
        // pointer once the queue is read again.
        const RValue* countValue = queue->Dequeue();
        // A missing count, or one that is not a real, is taken as 0, and the script still runs,
        // with no arguments.
        int32_t count = countValue != nullptr && countValue->Kind() == KIND_REAL ? static_cast<int32_t>(countValue->val) : 0;
        // A negative count would turn into a huge size in the vector's constructor below.
        if (count < 0) count = 0;
        // Cuts the count to what is left in the queue: a count of 5 with 2 values behind it runs
        // the script with 2 arguments. This also keeps a wild count from asking for a huge
        // allocation.
        if (count > queue->Size()) count = queue->Size();
        // The arguments are taken out of the queue before the call, because the script may add to
        // the queue or destroy it while it runs.
        std::vector<RValue> arguments(static_cast<size_t>(count));
        for (RValue& a : arguments) {
            const RValue* v = queue->Dequeue();
            // If the queue gives no value, the argument keeps its default-constructed state.
            if (v != nullptr) a = *v;
        }
        // Noted before the call so that an error left over from earlier code is not reported as
        // this script's.
        const char* before = g_hooks.lastError != nullptr ? g_hooks.lastError() : nullptr;
        RValue result;
        // Runs to its end before the next queued call is read, so callbacks keep the order in
        // which they were queued.
        const bool ran = Script_Execute(script, nullptr, nullptr, count, &result, arguments.data());
        // A queued call has no one waiting for its answer, so the script's return value is
        // released unread.
        result.Free();
        // Released only now, as the script works on these values throughout the call.
        for (RValue& a : arguments) a.Free();
        const char* after = g_hooks.lastError != nullptr ? g_hooks.lastError() : nullptr;
        // A new error comes first; the general message below is used only when the script failed
        // without leaving one. Each callback so gives one report at most. Without the lastError
        // hook both pointers are null and only the general message can appear.
        if (after != nullptr && after != before) {
            Error_ReportNonFatal(after);
        } else if (!ran) {
            // Names the script by index, the one thing known about it here: "Script callback:
            // script 12 could not run".
            const std::string text = "Script callback: script " + std::to_string(script) + " could not run";
            Error_ReportNonFatal(text.c_str());
        }
        // A script may have destroyed the queue.
        queue = g_callbackQueue >= 0 ? g_DsQueues.Get(g_callbackQueue) : nullptr;
    }
    // The only way out of the function. The loop body uses continue but has no return, and an
    // early return added there would leave the mutex locked.
    Zuzu_UnlockScriptCallbacks();
}
