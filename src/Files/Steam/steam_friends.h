// The overlay, friends, screenshot and user-query module of the store layer:
// opening the overlay on a page and knowing whether it is open (callback
// 331), persona names, screenshots handed to the client (the client's own
// capture is hooked, so the screenshot key arrives as callback 2302), and the
// user's and application's queries. An interface the client did not hand
// over makes its operations answer their failure values.
// Thread: main thread; the handlers run inside SteamAPI_RunCallbacks.
#pragma once

#include <cstdint>

// Registers the screenshot-request callback and hooks the client's
// screenshots; the release unregisters it.
void Steam_Screenshots_Init();
void Steam_Screenshots_Release();
// Registers the overlay callback (the overlay starts closed).
void Steam_Friends_Init();
void Steam_Friends_Release();

// Opens the overlay's dialog of kind 0..5 ("Friends", "Community",
// "Players", "Settings", "OfficialGameGroup", "Achievements"): 1, or 0 for
// another kind.
int32_t SteamFriends_ActivateOverlay(int32_t kind);
int32_t SteamFriends_ActivateOverlayBrowser(const char* url);
int32_t SteamFriends_ActivateOverlayUser(const char* dialog, int64_t steamId);
// The application id is truncated toward zero.
int32_t SteamFriends_ActivateOverlayStore(double appId);
int32_t SteamFriends_IsOverlayEnabled();
// Whether the last overlay callback said it opened.
int32_t SteamFriends_IsOverlayActivated();
// The user's name; "Unknown" without the friends interface.
const char* SteamFriends_GetPersonaName();
// An asynchronous id; when the client knows the name at once, an event 69
// map {"id", "event_type" "user_persona_name", "persona_name", "steamid"}
// follows in a later asynchronous pass.
int32_t SteamFriends_GetUserPersonaName(int64_t steamId);
// 1 once per screenshot request (requests between two polls are one).
int32_t SteamScreenshots_IsRequested();
// Hands the file (the save area's, else the game folder's) to the client:
// its handle, or -1 with a debug line when the file is in neither.
double SteamScreenshots_Send(const char* file, int32_t width, int32_t height);

// 1 when the user is logged on, else 0 (0 also without the user interface).
int32_t SteamUser_IsLoggedOn();
// The user's 64-bit id; 0 without the user interface.
int64_t SteamUser_GetSteamId();
// The low 32 bits of the id, unsigned.
double SteamUser_GetAccountId();
// The application id, unsigned; 0 without the utils interface.
double SteamApps_GetAppId();
// The client's texts; "" without the apps interface.
const char* SteamApps_CurrentGameLanguage();
const char* SteamApps_AvailableLanguages();
