/*
 * Offers the Steam layer to scripts as a table of named built-ins. Each table entry is an instance
 * of SteamBuiltin, which runs a live handler when the layer is initialised and enough arguments
 * came, and otherwise writes the entry's off value. A handler reads its arguments, calls one
 * operation of the Steam modules and stores the answer; returning false hands control back for the
 * off value. Handlers of the same argument shape share a template, and the rest are written out.
 * Function_Steam_Register starts the layer and then registers the table in order.
 */
#include "Files/Steam/steam_functions.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Steam/steam_friends.h"
#include "Files/Steam/steam_leaderboards.h"
#include "Files/Steam/steam_main.h"
#include "Files/Steam/steam_remotestorage.h"
#include "Files/Steam/steam_ugc.h"
#include "Files/Steam/steam_userstats.h"

namespace {

// The answers a built-in can give when its handler did not run or returned false. The choice is
// made per entry in kSteamFunctions, so scripts see -1, 0, an empty text or an untouched result
// depending on the name they call.
enum class Off { kMinusOne, kZero, kText, kInt64MinusOne, kUndefined };

void Real(RValue& result, double d) {
    // Free runs before the kind and value are overwritten, while result still describes what it
    // held.
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

void Int64(RValue& result, int64_t v) {
    // A separate kind for ids and handles: a real keeps whole numbers exactly only up to 2^53, and
    // a 64-bit value above that would be rounded.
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
    // The test is made at compile time, so an entry without a handler contains nothing but the off
    // answer.
    if constexpr (kLive != nullptr) {
        // The order matters: argc is checked before the handler touches args, and handlers index
        // args without checking again. Extra arguments are accepted. For example, steam_file_size
        // called with no argument never reaches its handler and answers -1.
        if (Steam_IsInitialised() && argc >= kArgs && kLive(result, args)) return;
    }
    AnswerOff(result, kOff);
}

// Gives every handler, template or not, the exact signature of Live, which it needs to serve as a
// template argument of SteamBuiltin. It is undefined again before the table.
#define STEAM_LIVE(name) bool name(RValue& result, RValue* args)

STEAM_LIVE(F_SteamInitialised) {
    (void)args;
    // This is reached only when the layer is initialised, so a constant 1 is enough; the entry's
    // off value supplies the 0.
    Real(result, 1);
    return true;
}

// ---- user and application queries
// A query without arguments, its answer a real or a text.
template <auto kQuery>
STEAM_LIVE(RealQuery) {
    (void)args;
    // The query may return an integer or a double, since either converts to the double that Real
    // takes. A 32-bit integer converts exactly, but a 64-bit id would not, so ids go through Int64
    // instead.
    Real(result, kQuery());
    return true;
}
template <const char* (*kQuery)()>
STEAM_LIVE(TextQuery) {
    (void)args;
    // The query must return a text and not null; the three used here all replace null with an
    // empty text or a name.
    Text(result, kQuery());
    return true;
}
// These constants only give a template instance a name for the table. No wrapper function is
// added, and the operation is fixed at compile time.
constexpr Live F_SteamIsUserLoggedOn = RealQuery<SteamUser_IsLoggedOn>;
constexpr Live F_SteamGetUserAccountId = RealQuery<SteamUser_GetAccountId>;
constexpr Live F_SteamGetAppId = RealQuery<SteamApps_GetAppId>;
constexpr Live F_SteamCurrentGameLanguage = TextQuery<SteamApps_CurrentGameLanguage>;
constexpr Live F_SteamAvailableLanguages = TextQuery<SteamApps_AvailableLanguages>;
STEAM_LIVE(F_SteamGetUserSteamId) {
    (void)args;
    // Written out instead of using RealQuery because a Steam id does not fit a double exactly.
    Int64(result, SteamUser_GetSteamId());
    return true;
}

// ---- statistics and achievements
// An operation on one name, its answer a real.
template <auto kOperation>
STEAM_LIVE(ByName) {
    // A null here means the argument gave no text. Returning false then yields the entry's off
    // value, so a script cannot tell this case from the layer being off.
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return false;
    // The operation's own failure value passes through unchanged; only a missing name leads to the
    // off value.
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
    // Argument 1 is read without a test, so an entry built on this template must demand at least 2
    // arguments in SteamBuiltin.
    Real(result, kOperation(text, ZZGetInt32(args, 1)));
    return true;
}
template <auto kOperation>
STEAM_LIVE(TextIntInt) {
    const char* text = ZZGetString(args, 0);
    if (text == nullptr) return false;
    // The same rule with one argument more: the entry must demand 3, as argument 2 is read here.
    Real(result, kOperation(text, ZZGetInt32(args, 1), ZZGetInt32(args, 2)));
    return true;
}
constexpr Live F_SteamSetStatInt = TextInt<SteamStats_SetStatInt>;
STEAM_LIVE(F_SteamSetStatFloat) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return false;
    // The value is narrowed to float, so digits beyond about seven are lost: 16777217 arrives as
    // 16777216. The cast also keeps TextInt, which reads an integer, from being used here.
    Real(result, SteamStats_SetStatFloat(name, static_cast<float>(ZZGetReal(args, 1))));
    return true;
}
STEAM_LIVE(F_SteamSetStatAvgRate) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return false;
    // Only the second argument is narrowed to float; the third is passed on as a double.
    Real(result, SteamStats_SetStatAvgRate(name, static_cast<float>(ZZGetReal(args, 1)), ZZGetReal(args, 2)));
    return true;
}
// Both resets answer nothing, on or off.
STEAM_LIVE(F_SteamResetAllStats) {
    (void)result, (void)args;
    // The reset takes effect and the handler still returns false. That sends control to AnswerOff
    // with kUndefined, which leaves result as it was, so a script gets the same undefined answer
    // whether or not the reset ran.
    SteamStats_ResetAll(false);
    return false;
}
STEAM_LIVE(F_SteamResetAllStatsAchievements) {
    (void)result, (void)args;
    // The flag is the only difference from the plain reset: true takes in the achievements as
    // well. Returning false has the same purpose as there.
    SteamStats_ResetAll(true);
    return false;
}
constexpr Live F_SteamStatsReady = RealQuery<SteamStats_Ready>;

// ---- overlay, friends and screenshots
constexpr Live F_SteamIsOverlayEnabled = RealQuery<SteamFriends_IsOverlayEnabled>;
constexpr Live F_SteamIsOverlayActivated = RealQuery<SteamFriends_IsOverlayActivated>;
constexpr Live F_SteamGetPersonaName = TextQuery<SteamFriends_GetPersonaName>;
// This query changes state: a call that answers 1 also clears the request, so a script that asks
// twice in a row sees it only the first time.
constexpr Live F_SteamIsScreenshotRequested = RealQuery<SteamScreenshots_IsRequested>;
STEAM_LIVE(F_SteamActivateOverlay) {
    // An unknown page number answers 0 from the operation, which is also this entry's off value.
    Real(result, SteamFriends_ActivateOverlay(ZZGetInt32(args, 0)));
    return true;
}
// The address is handled like a name, as a single text argument; without a text the browser is not
// opened and the answer is 0.
constexpr Live F_SteamActivateOverlayBrowser = ByName<SteamFriends_ActivateOverlayBrowser>;
STEAM_LIVE(F_SteamActivateOverlayUser) {
    const char* dialog = ZZGetString(args, 0);
    if (dialog == nullptr) return false;
    // The user id is read as a 64-bit integer so that its low digits survive.
    Real(result, SteamFriends_ActivateOverlayUser(dialog, ZZGetInt64(args, 1)));
    return true;
}
STEAM_LIVE(F_SteamActivateOverlayStore) {
    // The id is passed on as a real, because the operation itself truncates it and turns values
    // outside the range into 0.
    Real(result, SteamFriends_ActivateOverlayStore(ZZGetReal(args, 0)));
    return true;
}
STEAM_LIVE(F_SteamGetUserPersonaName) {
    // The answer is the request's id and not the name. The script matches it with the "id" entry
    // of the event map that may follow.
    Real(result, SteamFriends_GetUserPersonaName(ZZGetInt64(args, 0)));
    return true;
}
// The text is the file and the two integers are the width and height, in the order
// SteamScreenshots_Send takes them.
constexpr Live F_SteamSendScreenshot = TextIntInt<SteamScreenshots_Send>;

// ---- leaderboards
int32_t UploadWithoutDetails(const char* name, int32_t score) { return SteamLeaderboards_UploadScore(name, score, -1); }
constexpr Live F_SteamCreateLeaderboard = TextIntInt<SteamLeaderboards_Create>;
// The wrapper fills in -1 as the third argument of SteamLeaderboards_UploadScore, so the operation
// fits the two-argument shape of TextInt. The buffer form below lets the script supply that value
// itself.
constexpr Live F_SteamUploadScore = TextInt<UploadWithoutDetails>;
constexpr Live F_SteamUploadScoreBuffer = TextIntInt<SteamLeaderboards_UploadScore>;
// Both range downloads take a name and two integers, and their order is passed through unchanged;
// which two numbers are meant depends on the operation named.
constexpr Live F_SteamDownloadScores = TextIntInt<SteamLeaderboards_DownloadRange>;
constexpr Live F_SteamDownloadScoresAroundUser = TextIntInt<SteamLeaderboards_DownloadAroundUser>;
constexpr Live F_SteamDownloadFriendsScores = ByName<SteamLeaderboards_DownloadFriends>;

// ---- cloud files
constexpr Live F_SteamIsCloudEnabledForApp = RealQuery<SteamCloud_IsEnabledForApp>;
constexpr Live F_SteamIsCloudEnabledForAccount = RealQuery<SteamCloud_IsEnabledForAccount>;
constexpr Live F_SteamGetQuotaTotal = RealQuery<SteamCloud_QuotaTotal>;
constexpr Live F_SteamGetQuotaFree = RealQuery<SteamCloud_QuotaFree>;
constexpr Live F_SteamFilePersisted = ByName<SteamCloud_FilePersisted>;
constexpr Live F_SteamFileDelete = ByName<SteamCloud_FileDelete>;
constexpr Live F_SteamFileExists = ByName<SteamCloud_FileExists>;
constexpr Live F_SteamFileSize = ByName<SteamCloud_FileSize>;
constexpr Live F_SteamFileShare = ByName<SteamCloud_FileShare>;
STEAM_LIVE(F_SteamFileWrite) {
    const char* name = ZZGetString(args, 0);
    const char* data = ZZGetString(args, 1);
    if (name == nullptr || data == nullptr) return false;
    // Two lengths go along: the size the script states and the length measured here. The measured
    // one ends at the first zero byte, so data after an embedded zero is not counted.
    Real(result, SteamCloud_FileWrite(name, data, ZZGetInt32(args, 2), std::strlen(data)));
    return true;
}
STEAM_LIVE(F_SteamFileWriteFile) {
    const char* cloudName = ZZGetString(args, 0);
    const char* localName = ZZGetString(args, 1);
    // Both names are needed. With either one missing nothing is written and the entry answers -1.
    if (cloudName == nullptr || localName == nullptr) return false;
    Real(result, SteamCloud_FileWriteFromFile(cloudName, localName));
    return true;
}
STEAM_LIVE(F_SteamFileRead) {
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return false;
    // The text starts empty, so a read that puts nothing into it answers an empty text, the same
    // as the off value. Contents are passed on as a C string and so end at the first zero byte.
    std::string text;
    SteamCloud_FileRead(name, &text);
    Text(result, text.c_str());
    return true;
}
STEAM_LIVE(F_SteamPublishWorkshopFile) {
    const char* texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = ZZGetString(args, i);
        // All four texts are collected before the call, so a missing one stops the handler before
        // anything is published.
        if (texts[i] == nullptr) return false;
    }
    Real(result, SteamCloud_PublishWorkshopFile(texts[0], texts[1], texts[2], texts[3]));
    return true;
}

// ---- workshop items
// The workshop's operations by the kinds of their arguments.
template <auto kOperation>
STEAM_LIVE(IntInt) {
    // There is no text to fail on, so this shape always returns true and the answer is whatever
    // the operation gave.
    Real(result, kOperation(ZZGetInt32(args, 0), ZZGetInt32(args, 1)));
    return true;
}
template <auto kOperation>
STEAM_LIVE(OnInt64) {
    // The argument is read as a 64-bit integer because workshop ids and handles may exceed what a
    // real keeps exactly. The answer itself is stored as a real.
    Real(result, kOperation(ZZGetInt64(args, 0)));
    return true;
}
template <auto kOperation>
STEAM_LIVE(Int64Int) {
    // The handle or id comes first and the integer second; an entry using this shape must demand 2
    // arguments.
    Real(result, kOperation(ZZGetInt64(args, 0), ZZGetInt32(args, 1)));
    return true;
}
template <auto kOperation>
STEAM_LIVE(Int64Text) {
    // The text is argument 1, after the id. It is tested first, so a missing text leaves the
    // operation uncalled.
    const char* text = ZZGetString(args, 1);
    if (text == nullptr) return false;
    Real(result, kOperation(ZZGetInt64(args, 0), text));
    return true;
}
template <auto kOperation, int kInts>
STEAM_LIVE(QueryOfInts) {
    // Sized for the longest form, 7 integers, and kInts may not exceed that. It must also equal
    // the argument count the entry demands, because the loop reads that many arguments unchecked.
    int32_t v[7] = {};
    for (int i = 0; i < kInts; ++i) v[i] = ZZGetInt32(args, i);
    // Exactly one of these lines is compiled for a supported count. Only 3, 4, 5 and 7 are
    // handled; an entry with another count needs a line of its own, or it would return true
    // without setting a result.
    if constexpr (kInts == 3) Int64(result, kOperation(v[0], v[1], v[2]));
    if constexpr (kInts == 4) Int64(result, kOperation(v[0], v[1], v[2], v[3]));
    if constexpr (kInts == 5) Int64(result, kOperation(v[0], v[1], v[2], v[3], v[4]));
    if constexpr (kInts == 7) Int64(result, kOperation(v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
    return true;
}
STEAM_LIVE(F_SteamUgcNumSubscribedItems) {
    (void)args;
    Real(result, SteamUGC_NumSubscribedItems());
    return true;
}
STEAM_LIVE(F_SteamUgcGetSubscribedItems) {
    Real(result, SteamUGC_GetSubscribedItems(ZZGetInt32(args, 0)));
    return true;
}
STEAM_LIVE(F_SteamUgcStartItemUpdate) {
    // Argument 1 is read at 64 bits, which IntInt would not do, and the answer is stored as a
    // 64-bit integer so that a handle stays exact.
    Int64(result, SteamUGC_StartItemUpdate(ZZGetInt32(args, 0), ZZGetInt64(args, 1)));
    return true;
}
// The string values of the array's first row, in order; others skipped.
STEAM_LIVE(F_SteamUgcSetItemTags) {
    std::vector<const char*> tags;
    // Taken straight from args, without a getter, because an array is expected. SteamBuiltin has
    // already made sure that argument 1 exists.
    const RValue& a = args[1];
    // Anything but an array with at least one row leaves the list empty. The operation is still
    // called then, with no tags, and the entry does not fall back to its off value.
    if (a.Kind() == KIND_ARRAY && a.pArray != nullptr && a.pArray->rows != nullptr && a.pArray->rowCount > 0) {
        const ArrayRow& row = a.pArray->rows[0];
        for (int32_t i = 0; i < row.length; ++i) {
            // Entries of other kinds are left out without an error: a row of "a", 5, "b" gives the
            // two tags "a" and "b".
            if (row.values[i].Kind() == KIND_STRING && row.values[i].GetString() != nullptr)
                tags.push_back(row.values[i].GetString());
        }
    }
    // The list holds pointers to the strings inside the script's array, not copies, so they are
    // good only while the arguments live, which covers this call.
    Real(result, SteamUGC_SetItemTags(ZZGetInt64(args, 0), tags));
    return true;
}
STEAM_LIVE(F_SteamUgcDownload) {
    // The same check as in Int64Text: without a text in argument 1 no download is started and the
    // answer is -1.
    const char* name = ZZGetString(args, 1);
    if (name == nullptr) return false;
    Real(result, SteamUGC_Download(ZZGetInt64(args, 0), name));
    return true;
}

#undef STEAM_LIVE

// argCount is the number given at registration, while the number in SteamBuiltin's arguments is
// what the handler needs at run time. Nothing compares the two, so a new entry has to state both.
// They differ only in the two language queries.
struct SteamRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// In the order of registration.
const SteamRecord kSteamFunctions[] = {
    {"steam_activate_overlay", SteamBuiltin<Off::kMinusOne, 1, F_SteamActivateOverlay>, 1},
    {"steam_is_overlay_enabled", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsOverlayEnabled>, 0},
    {"steam_is_overlay_activated", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsOverlayActivated>, 0},
    {"steam_get_persona_name", SteamBuiltin<Off::kText, 0, F_SteamGetPersonaName>, 0},
    {"steam_initialised", SteamBuiltin<Off::kZero, 0, F_SteamInitialised>, 0},
    {"steam_is_cloud_enabled_for_app", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsCloudEnabledForApp>, 0},
    {"steam_is_cloud_enabled_for_account", SteamBuiltin<Off::kMinusOne, 0, F_SteamIsCloudEnabledForAccount>, 0},
    {"steam_file_persisted", SteamBuiltin<Off::kMinusOne, 1, F_SteamFilePersisted>, 1},
    {"steam_get_quota_total", SteamBuiltin<Off::kMinusOne, 0, F_SteamGetQuotaTotal>, 0},
    {"steam_get_quota_free", SteamBuiltin<Off::kMinusOne, 0, F_SteamGetQuotaFree>, 0},
    {"steam_file_write", SteamBuiltin<Off::kMinusOne, 3, F_SteamFileWrite>, 3},
    {"steam_file_write_file", SteamBuiltin<Off::kMinusOne, 2, F_SteamFileWriteFile>, 2},
    {"steam_file_read", SteamBuiltin<Off::kText, 1, F_SteamFileRead>, 1},
    {"steam_file_delete", SteamBuiltin<Off::kMinusOne, 1, F_SteamFileDelete>, 1},
    {"steam_file_exists", SteamBuiltin<Off::kMinusOne, 1, F_SteamFileExists>, 1},
    {"steam_file_size", SteamBuiltin<Off::kMinusOne, 1, F_SteamFileSize>, 1},
    {"steam_file_share", SteamBuiltin<Off::kMinusOne, 1, F_SteamFileShare>, 1},
    {"steam_publish_workshop_file", SteamBuiltin<Off::kMinusOne, 4, F_SteamPublishWorkshopFile>, 4},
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
    {"steam_ugc_download", SteamBuiltin<Off::kMinusOne, 2, F_SteamUgcDownload>, 2},
    {"steam_ugc_create_item", SteamBuiltin<Off::kMinusOne, 2, IntInt<SteamUGC_CreateItem>>, 2},
    {"steam_ugc_start_item_update", SteamBuiltin<Off::kUndefined, 2, F_SteamUgcStartItemUpdate>, 2},
    {"steam_ugc_set_item_title", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_SetItemTitle>>, 2},
    {"steam_ugc_set_item_description", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_SetItemDescription>>, 2},
    {"steam_ugc_set_item_visibility", SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_SetItemVisibility>>, 2},
    {"steam_ugc_set_item_tags", SteamBuiltin<Off::kMinusOne, 2, F_SteamUgcSetItemTags>, 2},
    {"steam_ugc_set_item_content", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_SetItemContent>>, 2},
    {"steam_ugc_set_item_preview", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_SetItemPreview>>, 2},
    {"steam_ugc_submit_item_update", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_SubmitItemUpdate>>, 2},
    {"steam_ugc_get_item_update_progress", SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_GetItemUpdateProgress>>,
     2},
    {"steam_ugc_subscribe_item", SteamBuiltin<Off::kMinusOne, 1, OnInt64<SteamUGC_SubscribeItem>>, 1},
    {"steam_ugc_unsubscribe_item", SteamBuiltin<Off::kMinusOne, 1, OnInt64<SteamUGC_UnsubscribeItem>>, 1},
    {"steam_ugc_num_subscribed_items", SteamBuiltin<Off::kMinusOne, 0, F_SteamUgcNumSubscribedItems>, 0},
    {"steam_ugc_get_subscribed_items", SteamBuiltin<Off::kMinusOne, 1, F_SteamUgcGetSubscribedItems>, 1},
    {"steam_ugc_get_item_install_info", SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_GetItemInstallInfo>>, 2},
    {"steam_ugc_get_item_update_info", SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_GetItemUpdateInfo>>, 2},
    {"steam_ugc_request_item_details", SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_RequestItemDetails>>, 2},
    {"steam_ugc_create_query_user", SteamBuiltin<Off::kInt64MinusOne, 4, QueryOfInts<SteamUGC_CreateQueryUser, 4>>, 4},
    {"steam_ugc_create_query_user_ex", SteamBuiltin<Off::kInt64MinusOne, 7, QueryOfInts<SteamUGC_CreateQueryUserEx, 7>>,
     7},
    {"steam_ugc_create_query_all", SteamBuiltin<Off::kInt64MinusOne, 3, QueryOfInts<SteamUGC_CreateQueryAll, 3>>, 3},
    {"steam_ugc_create_query_all_ex", SteamBuiltin<Off::kInt64MinusOne, 5, QueryOfInts<SteamUGC_CreateQueryAllEx, 5>>,
     5},
    {"steam_ugc_query_set_cloud_filename_filter",
     SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_QuerySetCloudFilenameFilter>>, 2},
    {"steam_ugc_query_set_match_any_tag", SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_QuerySetMatchAnyTag>>, 2},
    {"steam_ugc_query_set_search_text", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_QuerySetSearchText>>, 2},
    {"steam_ugc_query_set_ranked_by_trend_days",
     SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_QuerySetRankedByTrendDays>>, 2},
    {"steam_ugc_query_add_required_tag", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_QueryAddRequiredTag>>, 2},
    {"steam_ugc_query_add_excluded_tag", SteamBuiltin<Off::kMinusOne, 2, Int64Text<SteamUGC_QueryAddExcludedTag>>, 2},
    {"steam_ugc_query_set_return_long_description",
     SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_QuerySetReturnLongDescription>>, 2},
    {"steam_ugc_query_set_return_total_only",
     SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_QuerySetReturnTotalOnly>>, 2},
    {"steam_ugc_query_set_allow_cached_response",
     SteamBuiltin<Off::kMinusOne, 2, Int64Int<SteamUGC_QuerySetAllowCachedResponse>>, 2},
    {"steam_ugc_send_query", SteamBuiltin<Off::kMinusOne, 1, OnInt64<SteamUGC_SendQuery>>, 1},
};
// Adding or removing an entry fails to compile until the number here is changed too, which catches
// a line lost or doubled by accident.
static_assert(sizeof kSteamFunctions / sizeof kSteamFunctions[0] == 80, "the family has 80 built-ins");

}  // namespace

void Function_Steam_Register() {
    // Initialisation comes first, but its outcome is not looked at: the built-ins are registered
    // in either case. Scripts that name them therefore still find them without Steam and get the
    // off values, because SteamBuiltin checks the layer at each call.
    Steam_Init();
    for (const SteamRecord& r : kSteamFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
}
