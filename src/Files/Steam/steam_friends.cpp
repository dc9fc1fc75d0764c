#include "Files/Steam/steam_friends.h"

#include "Files/Steam/steam_main.h"

void Steam_Screenshots_Init() {}
void Steam_Screenshots_Release() {}
void Steam_Friends_Init() {}
void Steam_Friends_Release() {}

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
    return user != nullptr ? static_cast<double>(static_cast<uint32_t>(user->GetSteamID())) : 0.0;
}

double SteamApps_GetAppId() {
    ISteamUtils* utils = Steam_Interfaces().utils;
    return utils != nullptr ? static_cast<double>(utils->GetAppID()) : 0.0;
}

const char* SteamApps_CurrentGameLanguage() {
    ISteamApps* apps = Steam_Interfaces().apps;
    const char* text = apps != nullptr ? apps->GetCurrentGameLanguage() : nullptr;
    return text != nullptr ? text : "";
}

const char* SteamApps_AvailableLanguages() {
    ISteamApps* apps = Steam_Interfaces().apps;
    const char* text = apps != nullptr ? apps->GetAvailableGameLanguages() : nullptr;
    return text != nullptr ? text : "";
}
