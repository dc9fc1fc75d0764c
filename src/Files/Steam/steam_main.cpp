/*
 * Brings the store client library up, keeps it running and takes it down again. Start-up reads the
 * application id, writes the id file when the id is positive, loads the library, binds its entry
 * points, initialises the client, fills the interface holder and then starts the modules, which
 * read that holder and the callback registry. The outcome lives in two flags: one opens the pump
 * and shutdown, the other blocks another start after a failure. Services have to be set before
 * start-up, and entry points are callable only between a complete binding and the unloading of the
 * library.
 */
#include "Files/Steam/steam_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Steam/steam_friends.h"
#include "Files/Steam/steam_remotestorage.h"
#include "Files/Steam/steam_ugc.h"
#include "Files/Steam/steam_userstats.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/DynamicLibrary.h"
#include "Platform/MemoryManager.h"
#include "Platform/Store/Store.h"

bool g_bSteamInitialised = false;

namespace {

// Paths the layer builds are held to this size, as the start-up's buffer
// was; a longer one is treated as a file that cannot be opened.
constexpr size_t kPathLimit = 1024;
// What the loader reports for an export the library lacks.
constexpr int kEntryPointMissing = 127;

// Indices into g_entries. Binding fills slot i from kStoreEntryPointNames[i], so this order has to
// match that table: moving one name alone would make Entry return another function under the wrong
// type.
enum EntryPoint {
    kInit,
    kInitSafe,
    kClient,
    kRunCallbacks,
    kShutdown,
    kGetUser,
    kGetPipe,
    kRegisterCallback,
    kUnregisterCallback,
    kRegisterCallResult,
    kUnregisterCallResult,
};

SteamServices g_services;
// Set by a failed start-up and not cleared by shutdown or unloading, so later Steam_Init calls
// return at once.
bool g_initFailed = false;
// Points at string literals, so it is not freed; null means the current start-up has recorded no
// reason.
const char* g_failureText = nullptr;
void* g_library = nullptr;
void* g_entries[kStoreEntryPointCount] = {};
// Sticky: binding sets it but does not reset it, so after one missing export each later binding
// fails too, until Steam_ForgetFailureForTests clears it.
bool g_entryPointMissing = false;
SteamInterfaces g_interfaces;
StoreCallbackRegistry g_registry;

// The cast is unchecked: F has to be the signature of the export at that index. The slot is not
// tested for null either, so callers rely on a completed binding.
template <class F>
F Entry(EntryPoint e) {
    return reinterpret_cast<F>(g_entries[e]);
}

// The folder of the program file: what comes before its last backslash or
// slash.
std::string ProgramFolder() {
    const char* module = g_services.modulePath != nullptr ? g_services.modulePath() : nullptr;
    char* folder = File_GetDirectoryName(module != nullptr ? module : "");
    // Copied into a string before the buffer from File_GetDirectoryName is released.
    std::string out = folder != nullptr ? folder : "";
    MEM_FREE(folder);
    return out;
}

// "steam_appid.txt" beside the program holds the id's digits alone. The text
// goes to a temporary file in the same folder that is then renamed over the
// old one, so a failed write leaves the old file whole.
void WriteAppIdFile(int32_t id) {
    const std::string path = ProgramFolder() + "/steam_appid.txt";
    // The limit counts the terminator, so the longest accepted path has 1023 characters.
    if (path.size() >= kPathLimit) {
        g_pDebugConsole->Output("Failed to open %s\n", path.c_str());
        return;
    }
    g_pDebugConsole->Output("steamfile:%s\n", path.c_str());
    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the six X characters in place, so afterwards the string holds the real
    // name that the rename and unlink below need.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    bool written = false;
    if (fd >= 0) {
        const std::string digits = std::to_string(id);
        // Readable by all, as a file the program made plainly would be.
        written = fchmod(fd, 0644) == 0;
        // The call stands before "&& written" here and in the close below, so both run even after
        // an earlier failure; otherwise a failed fchmod would leave the descriptor open. A short
        // write counts as a failure.
        written = write(fd, digits.data(), digits.size()) == static_cast<ssize_t>(digits.size()) && written;
        written = close(fd) == 0 && written;
        // The rename happens only when each earlier step succeeded. If anything failed, the
        // temporary file is removed and the old id file stays in place.
        written = written && std::rename(temporary.c_str(), path.c_str()) == 0;
        if (!written) unlink(temporary.c_str());
    }
    if (!written) g_pDebugConsole->Output("Failed to open %s\n", path.c_str());
}

// The initialisation steps that follow a successful load.
bool InitialiseSteps() {
    g_pDebugConsole->Output("Steam - SteamAPI_InitSafe\n");
    // Comes before all other client calls. On failure no module has been started, so Steam_Init
    // only has to unload the library.
    if (!Entry<StoreInitFn>(kInitSafe)()) {
        g_pDebugConsole->Output("SteamAPI_InitSafe() failed\n");
        g_failureText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    // SteamInterfaces_Acquire stops at the first null and does not touch later fields, so the
    // reset is what makes those fields null instead of leftovers from an earlier start-up.
    g_interfaces = SteamInterfaces{};
    // The result is not tested: start-up goes on with the interfaces that were handed over, and
    // users of the holder test their pointer for null.
    SteamInterfaces_Acquire(&g_interfaces);
    g_pDebugConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (ISteamClient* client = Entry<StoreClientFn>(kClient)()) client->SetWarningMessageHook(Steam_WarningHook);
    g_pDebugConsole->Output("Steam - Steam_UserStats_Init()\n");
    // Modules start after the holder and the registry are filled, since their start-up may read
    // both; the remote storage module, for one, builds its callback holder from the registry.
    Steam_UserStats_Init();
    g_pDebugConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    g_pDebugConsole->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    g_pDebugConsole->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    g_pDebugConsole->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    // Set last, so the pump and shutdown do nothing until all modules have started.
    g_bSteamInitialised = true;
    g_pDebugConsole->Output("g_bSteamInitialised being set to true");
    return true;
}

}  // namespace

void Steam_SetServices(const SteamServices& services) { g_services = services; }
const SteamServices& Steam_Services() { return g_services; }
bool Steam_IsInitialised() { return g_bSteamInitialised; }
const SteamInterfaces& Steam_Interfaces() { return g_interfaces; }
const StoreCallbackRegistry& Steam_CallbackRegistry() { return g_registry; }

void Steam_SetInterfacesForTests(const SteamInterfaces& interfaces) { g_interfaces = interfaces; }

// Both flags have to go: with the missing entry point still remembered, a new start-up would run
// but fail again at binding.
void Steam_ForgetFailureForTests() {
    g_initFailed = false;
    g_entryPointMissing = false;
}

// Runs the start-up at most once while it is up or has failed. An id of 0 returns before anything
// is recorded, so a later call can still start the layer, and so can a call after Steam_Shutdown.
void Steam_Init() {
    if (g_bSteamInitialised || g_initFailed) {
        g_pDebugConsole->Output("Steam already initialised\n");
        return;
    }
    const int32_t id = g_services.appId != nullptr ? g_services.appId() : 0;
    if (id == 0) return;
    g_failureText = nullptr;
    // A negative id prints its absolute value and leaves steam_appid.txt alone: -1000 prints 1000
    // and writes nothing.
    if (id < 0) {
        // In 64 bits, so the lowest id has an absolute value too.
        g_pDebugConsole->Output("Steam being initialised with appId %lld\n", -static_cast<long long>(id));
    } else {
        WriteAppIdFile(id);
    }
    g_pDebugConsole->Output("Steam_Init\n");
    if (LoadSteamLib()) {
        const bool ok = InitialiseSteps();
        g_pDebugConsole->Output("Steam_Init\n");
        if (ok) {
            g_pDebugConsole->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    } else {
        g_pDebugConsole->Output("Failed LoadSteamLib() call: %s\n", g_failureText);
    }
    g_initFailed = true;
    if (g_failureText != nullptr) {
        g_pDebugConsole->Output("SteamInit failed: %s\n", g_failureText);
    } else {
        g_pDebugConsole->Output("SteamInit failed with no msg\n");
    }
    // Also covers a library that opened but lacked an export, which LoadSteamLib leaves open; it
    // does nothing when no library was opened.
    FreeSteamLib();
}

bool LoadSteamLib() {
    // Only the program's own folder: a library in the working folder or on
    // the search path is never looked at.
    const std::string folder = ProgramFolder();
    const std::string path = folder + "/steam_api.so";
    // Keeps this value when the path is refused without an attempt to open it, so the message
    // below then reports a missing library.
    int code = DYNAMIC_LIBRARY_MISSING;
    // An empty or relative folder is refused because the path would otherwise be resolved
    // somewhere other than the program's folder.
    g_library = folder.empty() || folder[0] != '/' || path.size() >= kPathLimit
                    ? nullptr
                    : Store_OpenLibrary(path.c_str(), &code);
    if (g_library == nullptr) {
        g_pDebugConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", code);
        g_failureText = "Error loading steam_api.dll";
        return false;
    }
    if (!SteamApi_BindEntryPoints()) {
        g_failureText = "Failed to find steam api functions";
        return false;
    }
    return true;
}

bool SteamApi_BindEntryPoints() {
    // Goes on after a miss, so the console names all the missing exports in one run.
    for (int i = 0; i < kStoreEntryPointCount; ++i) {
        g_entries[i] = Store_FindEntryPoint(g_library, kStoreEntryPointNames[i]);
        if (g_entries[i] == nullptr) {
            g_pDebugConsole->Output("ERROR: Failed to find function %s error %d\n", kStoreEntryPointNames[i],
                                    kEntryPointMissing);
            g_entryPointMissing = true;
        }
    }
    if (g_entryPointMissing) return false;
    // Filled only after a complete binding, so the registry does not hold a partial set of
    // functions.
    g_registry.registerCallback = Entry<StoreRegisterCallbackFn>(kRegisterCallback);
    g_registry.unregisterCallback = Entry<StoreUnregisterCallbackFn>(kUnregisterCallback);
    g_registry.registerCallResult = Entry<StoreCallResultFn>(kRegisterCallResult);
    g_registry.unregisterCallResult = Entry<StoreCallResultFn>(kUnregisterCallResult);
    return true;
}

void FreeSteamLib() {
    if (g_library == nullptr) return;
    Store_CloseLibrary(g_library);
    g_library = nullptr;
    // These pointers lead into the closed library, as do those in the registry, so both are
    // cleared with it.
    for (void*& e : g_entries) e = nullptr;
    g_registry = StoreCallbackRegistry{};
}

// The && chain stores each pointer and stops at the first null. If GetISteamApps returns null, for
// example, the fields from user to userStats are filled, apps becomes null, and networking and
// later fields keep what the caller put there. Needs bound entry points.
bool SteamInterfaces_Acquire(SteamInterfaces* h) {
    auto client = Entry<StoreClientFn>(kClient);
    if (client() == nullptr) return false;
    const StoreUserHandle user = Entry<StoreUserFn>(kGetUser)();
    const StorePipeHandle pipe = Entry<StorePipeFn>(kGetPipe)();
    // Each request through a fresh call of the client entry point; the first
    // null ends the requests.
    return (h->user = client()->GetISteamUser(user, pipe, storeversion::kUser)) &&
           (h->friends = client()->GetISteamFriends(user, pipe, storeversion::kFriends)) &&
           (h->utils = client()->GetISteamUtils(pipe, storeversion::kUtils)) &&
           (h->matchmaking = client()->GetISteamMatchmaking(user, pipe, storeversion::kMatchmaking)) &&
           (h->matchmakingServers =
                client()->GetISteamMatchmakingServers(user, pipe, storeversion::kMatchmakingServers)) &&
           (h->userStats = client()->GetISteamUserStats(user, pipe, storeversion::kUserStats)) &&
           (h->apps = client()->GetISteamApps(user, pipe, storeversion::kApps)) &&
           (h->networking = client()->GetISteamNetworking(user, pipe, storeversion::kNetworking)) &&
           (h->remoteStorage = client()->GetISteamRemoteStorage(user, pipe, storeversion::kRemoteStorage)) &&
           (h->screenshots = client()->GetISteamScreenshots(user, pipe, storeversion::kScreenshots)) &&
           (h->http = client()->GetISteamHTTP(user, pipe, storeversion::kHTTP)) &&
           (h->unifiedMessages = client()->GetISteamUnifiedMessages(user, pipe, storeversion::kUnifiedMessages)) &&
           (h->controller = client()->GetISteamController(user, pipe, storeversion::kController)) &&
           (h->ugc = client()->GetISteamUGC(user, pipe, storeversion::kUGC)) &&
           (h->appList = client()->GetISteamAppList(user, pipe, storeversion::kAppList)) &&
           (h->music = client()->GetISteamMusic(user, pipe, storeversion::kMusic)) &&
           (h->musicRemote = client()->GetISteamMusicRemote(user, pipe, storeversion::kMusicRemote)) &&
           (h->htmlSurface = client()->GetISteamHTMLSurface(user, pipe, storeversion::kHTMLSurface)) &&
           (h->inventory = client()->GetISteamInventory(user, pipe, storeversion::kInventory)) &&
           (h->video = client()->GetISteamVideo(user, pipe, storeversion::kVideo));
}

void Steam_WarningHook(int severity, const char* text) {
    (void)severity;
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    g_pDebugConsole->Output("%s", text != nullptr ? text : "");
}

// Callbacks are delivered first, so statistics left unsaved by a handler in this pass can be
// stored in the same step.
void Steam_StoreStatsTick() {
    if (!g_bSteamInitialised) return;
    Entry<StoreVoidFn>(kRunCallbacks)();
    SteamStats_StoreIfUnsaved();
}

// Modules are released in the order they were started, while the entry points are still bound. The
// client's shutdown has to precede FreeSteamLib, which clears the pointer it is called through.
void Steam_Shutdown() {
    if (!g_bSteamInitialised) return;
    g_pDebugConsole->Output("Steam_Shutdown\n");
    Steam_UserStats_Release();
    Steam_RemoteStorage_Release();
    Steam_Screenshots_Release();
    Steam_Friends_Release();
    Steam_UGC_Release();
    Entry<StoreVoidFn>(kShutdown)();
    g_bSteamInitialised = false;
    FreeSteamLib();
}
