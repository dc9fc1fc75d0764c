// The store layer's binding to the store client library (Platform/Store):
// the start-up Steam_Init with its messages, the eleven bound entry points,
// the interface holder, the guard every steam_* built-in applies, the warning
// hook, and the order in which the modules start and stop. The per-step pump
// Steam_StoreStatsTick and Steam_Shutdown are declared with the frame's other
// steps in Files/Networking/Network_Main.h; Function_Steam_Register, which
// calls Steam_Init, is in steam_functions.
//
// The library is "steam_api.so" in the program's folder, opened by that full
// path only. An interface the client did not hand over stays null and is
// never called: the operations through it answer their failure values.
//
// Thread: main thread. Start-up runs in the header pass of the load, the pump
// inside the step, shutdown after the loop.
#pragma once

#include <cstdint>

#include "Platform/Store/StoreApi.h"

// The interfaces in the holder's field order; the request order differs
// (SteamInterfaces_Acquire).
struct SteamInterfaces {
    ISteamUser* user = nullptr;
    ISteamFriends* friends = nullptr;
    ISteamUtils* utils = nullptr;
    ISteamMatchmaking* matchmaking = nullptr;
    ISteamUserStats* userStats = nullptr;
    ISteamApps* apps = nullptr;
    ISteamMatchmakingServers* matchmakingServers = nullptr;
    ISteamNetworking* networking = nullptr;
    ISteamRemoteStorage* remoteStorage = nullptr;
    ISteamScreenshots* screenshots = nullptr;
    ISteamHTTP* http = nullptr;
    ISteamUnifiedMessages* unifiedMessages = nullptr;
    ISteamController* controller = nullptr;
    ISteamUGC* ugc = nullptr;
    ISteamAppList* appList = nullptr;
    ISteamMusic* music = nullptr;
    ISteamMusicRemote* musicRemote = nullptr;
    ISteamHTMLSurface* htmlSurface = nullptr;
    ISteamInventory* inventory = nullptr;
    ISteamVideo* video = nullptr;
};

// What start-up hands over: the game header's store application id (signed;
// 0 keeps the layer off) and the program file's own path, whose folder holds
// the library and "steam_appid.txt". A null source reads as 0 and "".
struct SteamServices {
    int32_t (*appId)() = nullptr;
    const char* (*modulePath)() = nullptr;
};
void Steam_SetServices(const SteamServices& services);
const SteamServices& Steam_Services();

// Start-up completed; every steam_* built-in tests it first.
extern bool g_bSteamInitialised;
bool Steam_IsInitialised();

void Steam_Init();
// Loads the library and binds its entry points; false with the start-up
// failure text set.
bool LoadSteamLib();
// Looks every entry point up, always all of them; true when none is missing.
bool SteamApi_BindEntryPoints();
void FreeSteamLib();
// Fills the holder in request order; false at the first null, which leaves
// that field and every later one null.
bool SteamInterfaces_Acquire(SteamInterfaces* holder);
// Given to the client: prints its text on the debug console, as data.
void Steam_WarningHook(int severity, const char* text);

// The holder of the last start-up (all null before one, and after a start-up
// that failed before the holder was made).
const SteamInterfaces& Steam_Interfaces();
// The bound registration entry points, for the modules' callback holders.
const StoreCallbackRegistry& Steam_CallbackRegistry();

// The holder's interfaces replaced, for harnesses that drive a module's
// handlers over interfaces of their own; the next start-up replaces them.
void Steam_SetInterfacesForTests(const SteamInterfaces& interfaces);

// A failed start-up and a missing entry point are remembered for the rest of
// the process, so a later Steam_Init does nothing. Tests that start the layer
// more than once in one process forget them here.
void Steam_ForgetFailureForTests();
