// The overlay, friends, screenshot and user-query module of the store layer.
// The user and application queries are live; the overlay, persona-name and
// screenshot built-ins answer their failure values until their operations are
// built, and the start-ups and releases here make and free nothing yet.
// Thread: main thread.
#pragma once

#include <cstdint>

void Steam_Screenshots_Init();
void Steam_Screenshots_Release();
void Steam_Friends_Init();
void Steam_Friends_Release();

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
