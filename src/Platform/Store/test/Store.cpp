// Store layer, test back end: the linked-in service stands for the library
// at whatever path it is opened with, so "steam_appid.txt" is read from that
// path's folder.
#include "Platform/Store/Store.h"

#include <set>
#include <string>

#include "Platform/Store/StoreApi.h"
#include "Platform/Store/local/StoreService.h"
#include "Platform/Store/test/StoreFake.h"

extern "C" {
bool SteamAPI_Init();
bool SteamAPI_InitSafe();
ISteamClient* SteamClient();
void SteamAPI_RunCallbacks();
void SteamAPI_Shutdown();
StoreUserHandle SteamAPI_GetHSteamUser();
StorePipeHandle SteamAPI_GetHSteamPipe();
void SteamAPI_RegisterCallback(StoreCallbackBase* callback, int id);
void SteamAPI_UnregisterCallback(StoreCallbackBase* callback);
void SteamAPI_RegisterCallResult(StoreCallbackBase* callback, StoreCallHandle call);
void SteamAPI_UnregisterCallResult(StoreCallbackBase* callback, StoreCallHandle call);
IStorePurchases* QuillStore_Purchases();
}

namespace {

// In the order of kStoreEntryPointNames.
void* const kEntryPoints[kStoreEntryPointCount] = {
    reinterpret_cast<void*>(SteamAPI_Init),
    reinterpret_cast<void*>(SteamAPI_InitSafe),
    reinterpret_cast<void*>(SteamClient),
    reinterpret_cast<void*>(SteamAPI_RunCallbacks),
    reinterpret_cast<void*>(SteamAPI_Shutdown),
    reinterpret_cast<void*>(SteamAPI_GetHSteamUser),
    reinterpret_cast<void*>(SteamAPI_GetHSteamPipe),
    reinterpret_cast<void*>(SteamAPI_RegisterCallback),
    reinterpret_cast<void*>(SteamAPI_UnregisterCallback),
    reinterpret_cast<void*>(SteamAPI_RegisterCallResult),
    reinterpret_cast<void*>(SteamAPI_UnregisterCallResult),
};

// The handle an open gives: any non-null value names the one service.
int g_handle;
int g_failCode = 0;
// Opens not yet closed: as with the system's loader, the library stays
// loaded until its last handle is closed (the store layer and the purchase
// bridge each hold one).
int g_opens = 0;
std::string g_lastPath;
std::set<std::string> g_lacking;

}  // namespace

void* Store_OpenLibrary(const char* path, int* errorCode) {
    g_lastPath = path != nullptr ? path : "";
    if (g_failCode != 0) {
        *errorCode = g_failCode;
        return nullptr;
    }
    StoreService_SetLibraryPath(g_lastPath.c_str());
    ++g_opens;
    return &g_handle;
}

void* Store_FindEntryPoint(void* library, const char* name) {
    if (library != &g_handle || name == nullptr || g_lacking.count(name) != 0) return nullptr;
    for (int i = 0; i < kStoreEntryPointCount; ++i) {
        if (std::string(kStoreEntryPointNames[i]) == name) return kEntryPoints[i];
    }
    if (std::string(kStorePurchasesEntryPoint) == name) return reinterpret_cast<void*>(QuillStore_Purchases);
    return nullptr;
}

void Store_CloseLibrary(void* library) {
    if (library != &g_handle || g_opens == 0) return;
    // As the system unloads a library: nothing of its state is left.
    if (--g_opens == 0) StoreService_Unload();
}

void StoreFake_Reset() {
    StoreService_Unload();
    StoreService_Controls() = StoreServiceControls{};
    g_failCode = 0;
    g_opens = 0;
    g_lastPath.clear();
    g_lacking.clear();
}

void StoreFake_FailLoad(int code) { g_failCode = code; }
void StoreFake_LackEntryPoint(const char* name) { g_lacking.insert(name != nullptr ? name : ""); }
void StoreFake_NullInterface(const char* version) { StoreService_Controls().nullVersion = version ? version : ""; }
void StoreFake_LogOff(bool off) { StoreService_Controls().loggedOff = off; }
void StoreFake_FailNextIo() { StoreService_Controls().failNextIo = true; }
void StoreFake_FailIoAfter(int n) { StoreService_Controls().failIoAfter = n; }
void StoreFake_Post(int id, const void* data, uint32_t size, bool ioFailure, uint64_t call) {
    StoreService_Post(id, data, size, ioFailure, call);
}
const std::string& StoreFake_LastOpenPath() { return g_lastPath; }
bool StoreFake_IsOpen() { return g_opens > 0; }
uint32_t StoreFake_AppId() { return StoreService_AppId(); }
