/*
 * Wraps the Steam client's overlay, friends, screenshot, user and application interfaces in plain
 * functions that give a fallback answer when the interface they need is null. Two callback
 * objects, made and destroyed by the Init and Release pairs, turn client callbacks into flags that
 * later polls read: the overlay flag follows the last callback, while the screenshot flag is
 * cleared by the poll that sees it. Interface pointers are fetched again on use and not kept. A
 * persona name that is known at once travels as an asynchronous event, matched to its request by
 * id.
 */
#include "Files/Steam/steam_friends.h"

#include <memory>

#include "Files/Base/Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Async.h"
#include "Files/Steam/steam_main.h"
#include "Files/Support/Support_DS_Builder.h"

namespace {

constexpr int32_t kSteamEvent = 69;
constexpr int kPathBytes = 1024;
// The position is the kind number that SteamFriends_ActivateOverlay takes, so changing the order
// changes which page a caller opens.
constexpr const char* kDialogs[] = {"Friends", "Community", "Players", "Settings", "OfficialGameGroup", "Achievements"};

// Registration lasts as long as the object, through its CCallback member, so making it subscribes
// and destroying it unsubscribes.
class CSteamFriendsCallbacks {
  public:
    CSteamFriendsCallbacks() : overlay_(this, &CSteamFriendsCallbacks::OnOverlay, Steam_CallbackRegistry()) {}
    bool active = false;

  private:
    void OnOverlay(GameOverlayActivated_t* r) {
        active = r->active != 0;
        g_pDebugConsole->Output(active ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> overlay_;
};

class ScreenshotCallbacks {
  public:
    ScreenshotCallbacks() : requested_(this, &ScreenshotCallbacks::OnRequested, Steam_CallbackRegistry()) {}
    // A flag and not a counter, set by the callback and cleared only by
    // SteamScreenshots_IsRequested.
    bool requested = false;

  private:
    void OnRequested(ScreenshotRequested_t*) { requested = true; }
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> requested_;
};

// Both are null before Init and after Release, so the polls test the pointer before reading a
// flag.
std::unique_ptr<CSteamFriendsCallbacks> g_friendsCallbacks;
std::unique_ptr<ScreenshotCallbacks> g_screenshotCallbacks;

ISteamFriends* Friends() { return Steam_Interfaces().friends; }

}  // namespace

void Steam_Screenshots_Init() {
    // The listener exists before the hook is switched on, so no request can arrive without a
    // handler.
    g_screenshotCallbacks = std::make_unique<ScreenshotCallbacks>();
    if (ISteamScreenshots* screenshots = Steam_Interfaces().screenshots) screenshots->HookScreenshots(true);
}
void Steam_Screenshots_Release() { g_screenshotCallbacks.reset(); }
void Steam_Friends_Init() { g_friendsCallbacks = std::make_unique<CSteamFriendsCallbacks>(); }
void Steam_Friends_Release() { g_friendsCallbacks.reset(); }

int32_t SteamFriends_ActivateOverlay(int32_t kind) {
    // The range test guards the array access below; a null friends interface gives the same 0 as
    // an unknown kind.
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kDialogs)) || Friends() == nullptr) return 0;
    Friends()->ActivateGameOverlay(kDialogs[kind]);
    return 1;
}

int32_t SteamFriends_ActivateOverlayBrowser(const char* url) {
    if (Friends() == nullptr) return 0;
    Friends()->ActivateGameOverlayToWebPage(url);
    return 1;
}

int32_t SteamFriends_ActivateOverlayUser(const char* dialog, int64_t steamId) {
    if (Friends() == nullptr) return 0;
    Friends()->ActivateGameOverlayToUser(dialog, static_cast<uint64_t>(steamId));
    return 1;
}

int32_t SteamFriends_ActivateOverlayStore(double appId) {
    if (Friends() == nullptr) return 0;
    // Truncated toward zero; what lies outside the id range is no id.
    const double whole = appId != appId ? 0.0 : appId;
    // The range is tested first because converting a double outside it to an unsigned integer is
    // undefined in C++. So 480.9 gives 480, while -0.5, NaN and 4294967296 give 0.
    const uint32_t id = whole >= 0.0 && whole < 4294967296.0 ? static_cast<uint32_t>(whole) : 0u;
    Friends()->ActivateGameOverlayToStore(id, 0);
    return 1;
}

int32_t SteamFriends_IsOverlayEnabled() {
    ISteamUtils* utils = Steam_Interfaces().utils;
    return utils != nullptr && utils->IsOverlayEnabled() ? 1 : 0;
}

int32_t SteamFriends_IsOverlayActivated() {
    return g_friendsCallbacks != nullptr && g_friendsCallbacks->active ? 1 : 0;
}

const char* SteamFriends_GetPersonaName() {
    const char* name = Friends() != nullptr ? Friends()->GetPersonaName() : "Unknown";
    // Two different fallbacks: "Unknown" when there is no interface, an empty text when the
    // interface returns null.
    return name != nullptr ? name : "";
}

int32_t SteamFriends_GetUserPersonaName(int64_t steamId) {
    const uint64_t id64 = static_cast<uint64_t>(steamId);
    // The id is taken before any test, so the caller receives one even when no event follows from
    // this call.
    const int32_t id = g_HttpRequestId++;
    // RequestUserInformation answers true while the client still has to fetch the data, and this
    // call then posts nothing. False means the name is already there to read.
    if (Friends() == nullptr || Friends()->RequestUserInformation(id64, true)) return id;
    const char* name = Friends()->GetFriendPersonaName(id64);
    const int32_t map =
        DsMap_CreateFromEntries(3, "id", static_cast<double>(id), static_cast<const char*>(nullptr), "event_type", 0.0,
                                "user_persona_name", "persona_name", 0.0, name != nullptr ? name : "");
    // Added as a 64-bit integer because a double holds whole numbers exactly only up to 2^53, and
    // Steam ids are larger.
    DsMap_AddInt64(map, "steamid", steamId);
    Async_PostMapEvent(map, kSteamEvent);
    return id;
}

int32_t SteamScreenshots_IsRequested() {
    if (g_screenshotCallbacks == nullptr || !g_screenshotCallbacks->requested) return 0;
    // Reading consumes the request: the next poll answers 0 until another callback arrives.
    g_screenshotCallbacks->requested = false;
    return 1;
}

double SteamScreenshots_Send(const char* file, int32_t width, int32_t height) {
    char path[kPathBytes] = {};
    // The save area wins when both places have the file. If neither has it, path stays empty,
    // which is the failure mark tested below.
    if (LoadSave_SaveFileExists(file)) {
        LoadSave_SavePath(path, kPathBytes, file);
    } else if (LoadSave_BundleFileExists(file)) {
        LoadSave_BundlePath(path, kPathBytes, file);
    }
    ISteamScreenshots* screenshots = Steam_Interfaces().screenshots;
    // A missing screenshots interface takes the same way out as a missing file, with the same
    // message and -1.
    if (path[0] == 0 || screenshots == nullptr) {
        g_pDebugConsole->Output("steam_send_screenshot: failed to find file %s\n", file);
        return -1;
    }
    return static_cast<double>(screenshots->AddScreenshotToLibrary(path, nullptr, width, height));
}

int32_t SteamUser_IsLoggedOn() {
    ISteamUser* user = Steam_Interfaces().user;
    return user != nullptr && user->BLoggedOn() ? 1 : 0;
}

int64_t SteamUser_GetSteamId() {
    ISteamUser* user = Steam_Interfaces().user;
    return user != nullptr ? static_cast<int64_t>(user->GetSteamID()) : 0;
}

double SteamUser_GetAccountId() {
    ISteamUser* user = Steam_Interfaces().user;
    // The low half of a Steam id is the account number: 76561197960265729 is 0x0110000100000001
    // and gives 1. Going through uint32_t keeps large numbers positive.
    return user != nullptr ? static_cast<double>(static_cast<uint32_t>(user->GetSteamID())) : 0.0;
}

double SteamApps_GetAppId() {
    ISteamUtils* utils = Steam_Interfaces().utils;
    return utils != nullptr ? static_cast<double>(utils->GetAppID()) : 0.0;
}

const char* SteamApps_CurrentGameLanguage() {
    ISteamApps* apps = Steam_Interfaces().apps;
    // A missing interface and a null answer both become an empty text, so callers never receive
    // null.
    const char* text = apps != nullptr ? apps->GetCurrentGameLanguage() : nullptr;
    return text != nullptr ? text : "";
}

const char* SteamApps_AvailableLanguages() {
    ISteamApps* apps = Steam_Interfaces().apps;
    const char* text = apps != nullptr ? apps->GetAvailableGameLanguages() : nullptr;
    return text != nullptr ? text : "";
}
