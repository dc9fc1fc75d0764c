// Callback records of any id, size, bytes and I/O flag, queued on the store
// layer's test back end (the local service linked in) as the client would
// queue them and delivered to the layer's handlers by its per-step pump, in
// one booted world with the store on (application id 480). Nothing may crash
// or read outside a record; a record that is not its structure is dropped.
//
// Input: records of {u16 id, u8 flags, u16 size, size bytes}, little-endian.
// An id below 0x8000 picks one of the ids the layer registers (id modulo
// their count); 0x8000 and above is the raw id (low 15 bits). Flag 1: the
// I/O-failure flag; flag 2: the record answers a call (handle = the next
// 8 bytes of the record, or what is there). A size past the input's end
// takes what is left.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "Files/Base/Console.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Steam/steam_main.h"
#include "FuzzWorld.h"
#include "Platform/Store/StoreApi.h"
#include "Platform/Store/test/StoreFake.h"
#include "support/MiniWorld.h"

namespace {

// Every callback id the layer's modules register.
constexpr int kRegisteredIds[] = {UserStatsReceived_t::kCallbackId, UserStatsStored_t::kCallbackId,
                                  UserAchievementStored_t::kCallbackId};

std::string g_Folder;
std::string g_ProgramPath;
const char* ProgramPath() { return g_ProgramPath.c_str(); }

// The one world of the run, with a folder of its own for the id file and the
// database; the world stops, then the folder goes, at exit.
bool Setup() {
    char dir[] = "/tmp/quill_fuzz_store_XXXXXX";
    if (mkdtemp(dir) == nullptr) return false;
    g_Folder = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_Folder, ec);
    });
    g_ProgramPath = g_Folder + "/quillrun";
    setenv("QUILL_STORE_DB", (g_Folder + "/store.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_Folder + "/data").c_str(), 1);
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    assetwriter::AssetWriter w;
    w.header().storeAppId = 480;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld& world = fuzzworld::World();
    if (!world.Boot()) return false;
    SteamServices services = Steam_Services();
    services.modulePath = ProgramPath;
    Steam_SetServices(services);
    if (!world.Start(w)) return false;
    fuzzworld::StopAtExit();
    // The handlers' lines would flood the fuzzer's own report.
    Console_SetQuiet(true);
    return Steam_IsInitialised();
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    if (size > (1u << 16)) return 0;
    size_t at = 0;
    while (at + 5 <= size) {
        const uint16_t which = U16(data + at);
        const uint8_t flags = data[at + 2];
        size_t length = U16(data + at + 3);
        at += 5;
        if (length > size - at) length = size - at;
        const int id = which < 0x8000 ? kRegisteredIds[which % (sizeof kRegisteredIds / sizeof kRegisteredIds[0])]
                                      : static_cast<int>(which & 0x7FFF);
        uint64_t call = 0;
        if ((flags & 2) != 0) {
            std::memcpy(&call, data + at, length < 8 ? length : 8);
            call |= 1;  // never 0, which names a callback
        }
        StoreFake_Post(id, data + at, static_cast<uint32_t>(length), (flags & 1) != 0, call);
        at += length;
    }
    Steam_StoreStatsTick();
    // Deliver what the handlers' own work queued (a store after a change).
    Steam_StoreStatsTick();
    fuzzworld::EndInput();
    return 0;
}
