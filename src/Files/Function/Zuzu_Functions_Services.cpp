// The first half of the platform-service family: virtual keys, the generic
// achievement service, cloud saves, URLs, advertising and rating, the
// social-gaming service, device and OS queries. Most services have no back
// end on this platform, so their built-ins check and read their arguments
// and answer a fixed value.
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Function/Zuzu_Functions_Internal.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Platform/MemoryManager.h"

namespace {

// The asynchronous event subtype of a cloud answer.
constexpr int32_t kCloudEvent = 67;
// The longest URL the local-file form of url_open makes.
constexpr size_t kMaxUrlBytes = 1024;
constexpr int32_t kAdSlots = 5;

bool g_achievementsAvailable = false;
bool g_keypadOpen = false;
float g_tilt[3] = {0, 0, 0};

using zuzu::Float;
using zuzu::Int;
using zuzu::SetReal;
using zuzu::SetText;
using zuzu::Text;

bool AllReals(int32_t argc, const RValue* args) {
    for (int32_t i = 0; i < argc; ++i)
        if (args[i].Kind() != KIND_REAL) return false;
    return true;
}

// The checks of the virtual-key built-ins that take a handle: the slot of a
// valid handle, or -1 after the message.
int32_t VirtualKeySlot(int32_t argc, const RValue* args) {
    if (argc != 1) {
        Error_ReportNonFatal("Illegal argument count");
        return -1;
    }
    if (args[0].Kind() != KIND_REAL) {
        Error_ReportNonFatal("Illegal argument");
        return -1;
    }
    const int32_t slot = ZZGetInt32(args, 0) - 1;
    if (slot < 0 || slot >= IO_VirtualKeyCount()) {
        Error_ReportNonFatal("Illegal virtual key handle");
        return -1;
    }
    return slot;
}

// The name and value checks of achievement_post and its kin: true when the
// service may be asked.
bool PostArguments(int32_t argc, const RValue* args) {
    if (argc != 2) {
        Error_ReportNonFatal("Illegal argument count");
        return false;
    }
    if (args[0].Kind() != KIND_STRING || args[1].Kind() != KIND_REAL) {
        Error_ReportNonFatal("Illegal argument type");
        return false;
    }
    return true;
}

bool NoArguments(int32_t argc) {
    if (argc == 0) return true;
    Error_ReportNonFatal("Illegal argument count");
    return false;
}

// The advertising slot of argument n, or -1 after the message.
int32_t AdSlot(int32_t argc, const RValue* args, int n) {
    const int32_t slot = Int(argc, args, n);
    if (slot < 0 || slot >= kAdSlots) {
        Error_ReportNonFatal("Illegal advertising slot number");
        return -1;
    }
    return slot;
}

// The checks of the cloud saves: true when both arguments may be read.
bool CloudArguments(int32_t argc, const RValue* args) {
    if (argc != 2) {
        Error_ReportNonFatal("Illegal argument count");
        return false;
    }
    if (args[0].Kind() != KIND_STRING && args[1].Kind() != KIND_STRING) {
        Error_ReportNonFatal("Illegal argument type");
        return false;
    }
    return true;
}

// Argument n as text when it is a string, else "" (the cloud saves take
// either argument as the string one).
const char* TextIfString(int32_t argc, const RValue* args, int n) {
    const char* t = n < argc ? args[n].GetString() : nullptr;
    return t != nullptr ? t : "";
}

// A text of the local file name's path in the sandbox: the save area's when
// the file is there, else the game folder's; "" when it is in neither.
std::string LocalPath(const char* name) {
    char path[4096];
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_SavePath(path, sizeof path, name);
        return path;
    }
    if (LoadSave_BundleFileExists(name)) {
        LoadSave_BundlePath(path, sizeof path, name);
        return path;
    }
    return "";
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (*text == '\0' || lower(*text) != lower(*prefix)) return false;
    }
    return true;
}

}  // namespace

namespace zuzu {

void ResetServiceState() {
    g_achievementsAvailable = false;
    g_keypadOpen = false;
    g_tilt[0] = g_tilt[1] = g_tilt[2] = 0;
}

}  // namespace zuzu

void Achievement_SetAvailable(bool available) { g_achievementsAvailable = available; }
bool Achievement_IsAvailable() { return g_achievementsAvailable; }

// ---------------------------------------------------------------- virtual keys

ZUZU_BUILTIN(F_VirtualKeyAdd) {
    SetReal(result, 0);
    if (argc != 5) {
        Error_ReportNonFatal("Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    VirtualKey* key = IO_FindFreeVirtualKey();
    if (key == nullptr) return;
    key->x = ZZGetInt32(args, 0);
    key->y = ZZGetInt32(args, 1);
    key->w = ZZGetInt32(args, 2);
    key->h = ZZGetInt32(args, 3);
    key->key = ZZGetInt32(args, 4);
    key->right = key->x + key->w;
    key->bottom = key->y + key->h;
    key->u = key->v = key->button = 0;
    key->flags = 1;
    SetReal(result, static_cast<double>(key - IO_VirtualKeys()) + 1);
}

ZUZU_BUILTIN(F_VirtualKeyDelete) {
    SetReal(result, 0);
    const int32_t slot = VirtualKeySlot(argc, args);
    if (slot >= 0) IO_DeleteVirtualKey(slot);
}

ZUZU_BUILTIN(F_VirtualKeyShow) {
    SetReal(result, 0);
    const int32_t slot = VirtualKeySlot(argc, args);
    if (slot >= 0) IO_VirtualKeys()[slot].flags |= 2;
}

ZUZU_BUILTIN(F_VirtualKeyHide) {
    SetReal(result, 0);
    const int32_t slot = VirtualKeySlot(argc, args);
    if (slot >= 0) IO_VirtualKeys()[slot].flags &= ~2;
}

// ---------------------------------------------------------------- achievements

// No service to log in to: the login, logout and the reports do nothing
// more than their checks.
ZUZU_BUILTIN(F_AchievementLogin) {
    SetReal(result, 0);
    NoArguments(argc);
}
ZUZU_BUILTIN(F_AchievementLogout) {
    SetReal(result, 0);
    NoArguments(argc);
}
ZUZU_BUILTIN(F_AchievementAvailable) {
    SetReal(result, 0);
    if (NoArguments(argc)) SetReal(result, g_achievementsAvailable ? 1 : 0);
}
ZUZU_BUILTIN(F_AchievementLoginStatus) { SetReal(result, 0); }
ZUZU_BUILTIN(F_AchievementPost) {
    SetReal(result, 0);
    if (PostArguments(argc, args) && g_achievementsAvailable) (void)ZZGetFloat(args, 1);
}
ZUZU_BUILTIN(F_AchievementIncrement) {
    SetReal(result, 0);
    if (PostArguments(argc, args) && g_achievementsAvailable) (void)ZZGetFloat(args, 1);
}
ZUZU_BUILTIN(F_AchievementPostScore) {
    SetReal(result, 0);
    if (PostArguments(argc, args) && g_achievementsAvailable) (void)ZZGetInt32(args, 1);
}
ZUZU_BUILTIN(F_AchievementEvent) {
    SetReal(result, 0);
    g_pOutputConsole->Output("Calling F_Zuzu_AchievementEvent\n");
    (void)Text(argc, args, 0);
}
ZUZU_BUILTIN(F_AchievementZero) { SetReal(result, 0); }
ZUZU_BUILTIN(F_AchievementShow) {
    SetReal(result, 0);
    (void)Int(argc, args, 0);
    (void)Text(argc, args, 1);
}
ZUZU_BUILTIN(F_AchievementGetPic) {
    SetReal(result, 0);
    (void)Text(argc, args, 0);
}
ZUZU_BUILTIN(F_AchievementGetInfo) {
    SetReal(result, 0);
    (void)Text(argc, args, 0);
}
ZUZU_BUILTIN(F_AchievementLoadLeaderboard) {
    SetReal(result, 0);
    (void)Text(argc, args, 0);
    for (int n = 1; n <= 3; ++n) (void)Int(argc, args, n);
}
ZUZU_BUILTIN(F_AchievementSendChallenge) {
    SetReal(result, 0);
    (void)Text(argc, args, 0);
    (void)Text(argc, args, 1);
    (void)Int(argc, args, 2);
    (void)Int(argc, args, 3);
    (void)Text(argc, args, 4);
}
ZUZU_BUILTIN(F_AchievementShowChallengeNotifications) { SetReal(result, 0); }
ZUZU_BUILTIN(F_AchievementMapAchievement) {
    (void)Text(argc, args, 0);
    (void)Text(argc, args, 1);
}
ZUZU_BUILTIN(F_AchievementMapLeaderboard) {
    (void)Text(argc, args, 0);
    (void)Text(argc, args, 1);
    if (argc == 3) (void)Int(argc, args, 2);
}

// ---------------------------------------------------------------- cloud

ZUZU_BUILTIN(F_CloudFileSave) {
    SetReal(result, 0);
    if (!CloudArguments(argc, args)) return;
    const char* name = TextIfString(argc, args, 0);
    const std::string path = LocalPath(name);
    if (path.empty()) {
        g_pOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadFile(path.c_str(), &length);
    if (bytes == nullptr) {
        g_pOutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    // With its zero byte the data would go to the service with the
    // description; there is none here.
    MEM_FREE(bytes);
    (void)TextIfString(argc, args, 1);
    SetReal(result, g_HttpRequestId);
}

ZUZU_BUILTIN(F_CloudStringSave) {
    SetReal(result, 0);
    if (!CloudArguments(argc, args)) return;
    (void)TextIfString(argc, args, 0);
    (void)TextIfString(argc, args, 1);
    SetReal(result, g_HttpRequestId);
}

ZUZU_BUILTIN(F_CloudSynchronise) { SetReal(result, g_HttpRequestId); }

int32_t CloudEvent_Build(int32_t requestId, int32_t status, const uint8_t* data, int32_t length,
                         int32_t* mapIndex) {
    // The received bytes with two zero bytes after them: a text, and for
    // status 0 a description and a result separated by the first zero.
    std::string bytes(data != nullptr && length > 0 ? reinterpret_cast<const char*>(data) : "",
                      data != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    bytes.push_back('\0');
    bytes.push_back('\0');
    const char* text = bytes.c_str();
    const char* error = nullptr;
    const char* resultText = nullptr;
    const char* description = nullptr;
    if (status < 0) {
        error = text;
    } else if (status > 0) {
        resultText = text;
    } else {
        description = text;
        resultText = text + std::strlen(text) + 1;
    }
    *mapIndex = DsMap_CreateFromEntries(5, "id", static_cast<double>(requestId), static_cast<const char*>(nullptr),
                                        "errorString", 0.0, error, "resultString", 0.0, resultText, "status",
                                        static_cast<double>(status), static_cast<const char*>(nullptr),
                                        "description", 0.0, description);
    return kCloudEvent;
}

// ---------------------------------------------------------------- URLs

namespace {

void OpenUrl(RValue& result, int32_t argc, const RValue* args) {
    SetReal(result, 0);
    if (argc != 1) {
        Error_ReportNonFatal("Illegal argument count");
        return;
    }
    if (args[0].Kind() != KIND_STRING) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    const char* text = Text(argc, args, 0);
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || colon == text + 1) {
        // A local file: the sandbox path of the save area's or the game
        // folder's copy behind "file:/". A path that would make the URL too
        // long counts as none, and the text goes on alone: a cut path would
        // name another file.
        const std::string path = LocalPath(text);
        if (path.empty() && !LoadSave_SaveFileExists(text) && !LoadSave_BundleFileExists(text)) {
            Error_ReportNonFatal(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
                "included file.");
            return;
        }
        if (!path.empty() && path.size() + 6 <= kMaxUrlBytes) {
            SetReal(result, OpenURL(("file:/" + path).c_str()));
            return;
        }
    }
    if (StartsWithNoCase(text, "file:/")) {
        Error_ReportNonFatal("file URI protocol not support.");
        return;
    }
    SetReal(result, OpenURL(text));
}

}  // namespace

ZUZU_BUILTIN(F_UrlOpen) { OpenUrl(result, argc, args); }
// url_open_ext and url_open_full: the first argument alone.
ZUZU_BUILTIN(F_UrlOpenFirst) { OpenUrl(result, argc > 1 ? 1 : argc, args); }

// The local machine's conventional host name.
ZUZU_BUILTIN(F_UrlGetDomain) { SetText(result, "localhost"); }

// ---------------------------------------------------------------- advertising

ZUZU_BUILTIN(F_EnableAds) {
    SetReal(result, 0);
    if (argc != 5) {
        Error_ReportNonFatal("Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) Error_ReportNonFatal("Illegal argument type");
}
ZUZU_BUILTIN(F_AdsEnable) {
    for (int n = 0; n < 3; ++n) (void)Int(argc, args, n);
}
// Zuzu_DisableAds is registered without arguments: called so, it uses slot 0.
ZUZU_BUILTIN(F_AdsDisable) { (void)AdSlot(argc, args, 0); }
ZUZU_BUILTIN(F_AdsEvent) { (void)Text(argc, args, 0); }
ZUZU_BUILTIN(F_AdsEventPreload) { (void)Text(argc, args, 0); }
ZUZU_BUILTIN(F_AdsGetDisplayWidth) {
    SetReal(result, 0);
    (void)AdSlot(argc, args, 0);
}
ZUZU_BUILTIN(F_AdsGetDisplayHeight) {
    SetReal(result, 0);
    (void)AdSlot(argc, args, 0);
}
ZUZU_BUILTIN(F_AdsMove) {
    if (AdSlot(argc, args, 2) < 0) return;
    (void)Int(argc, args, 0);
    (void)Int(argc, args, 1);
}
ZUZU_BUILTIN(F_AdsInterstitialAvailable) { SetReal(result, 0); }
ZUZU_BUILTIN(F_AdsInterstitialDisplay) { SetReal(result, 0); }
ZUZU_BUILTIN(F_AdsEngagementAvailable) { SetReal(result, 0); }
ZUZU_BUILTIN(F_AdsEngagementLaunch) {}
ZUZU_BUILTIN(F_AdsEngagementActive) { SetReal(result, 0); }
ZUZU_BUILTIN(F_AdsSetup) { (void)Text(argc, args, 0); }
ZUZU_BUILTIN(F_AdsSetRewardCallback) { (void)Int(argc, args, 0); }
ZUZU_BUILTIN(F_PlayhavenAddNotificationBadge) {
    SetReal(result, 0);
    for (int n = 0; n < 4; ++n) (void)Int(argc, args, n);
    (void)Text(argc, args, 4);
}
ZUZU_BUILTIN(F_PlayhavenPositionNotificationBadge) {
    SetReal(result, 0);
    for (int n = 0; n < 4; ++n) (void)Int(argc, args, n);
}
ZUZU_BUILTIN(F_ShopLeaveRating) {
    for (int n = 0; n < 4; ++n) (void)Text(argc, args, n);
}
ZUZU_BUILTIN(F_Nothing) {}
ZUZU_BUILTIN(F_Zero) { SetReal(result, 0); }
ZUZU_BUILTIN(F_MinusOne) { SetReal(result, -1); }

// ---------------------------------------------------------------- social gaming

ZUZU_BUILTIN(F_OpenfeintSendChallenge) {
    for (int n = 0; n < 3; ++n) (void)Text(argc, args, n);
}
ZUZU_BUILTIN(F_OpenfeintSendInvite) { (void)Text(argc, args, 0); }
ZUZU_BUILTIN(F_OpenfeintSendSocial) {
    for (int n = 0; n < 3; ++n) (void)Text(argc, args, n);
}
ZUZU_BUILTIN(F_OpenfeintSetUrl) { (void)Text(argc, args, 0); }
ZUZU_BUILTIN(F_OpenfeintAcceptChallenge) { SetText(result, ""); }
ZUZU_BUILTIN(F_OpenfeintSendResult) {
    (void)Int(argc, args, 0);
    (void)Text(argc, args, 1);
}

// ---------------------------------------------------------------- device and OS

ZUZU_BUILTIN(F_GetTimer) { SetReal(result, static_cast<double>(Timing_Time())); }
ZUZU_BUILTIN(F_GetDevice) { SetReal(result, Platform_GetDevice()); }
ZUZU_BUILTIN(F_GetCPUDetails) { SetReal(result, 0); }
ZUZU_BUILTIN(F_OsGetConfig) {
    const char* name = zuzu::Hooks().configName != nullptr ? zuzu::Hooks().configName() : nullptr;
    SetText(result, name != nullptr ? name : "Default");
}
ZUZU_BUILTIN(F_OsGetInfo) { SetReal(result, Platform_GetOSInfo()); }
// The three axes share one function: nothing sets the tilt here.
ZUZU_BUILTIN(F_DeviceGetTilt) { SetReal(result, static_cast<double>(g_tilt[0])); }
ZUZU_BUILTIN(F_DeviceIsKeypadOpen) { SetReal(result, g_keypadOpen ? 1 : 0); }
