// The game's save-file reader over arbitrary file contents: Nebula Raid booted once (its own block and
// compiled code), each input written as "nebularaid.dat" and read by scr_data_load, and as the older
// "stats.dat" read by scr_data_load_old. No script error may be reported; no saved global may hold a
// text afterwards, and the skins stay within 0..5; and what a save then writes reads back and saves again
// to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/IO/Win32/LoadSave.h"
#include "FuzzWorld.h"
#include "Platform/MemoryManager.h"
#include "game/NebulaCode.h"
#include "support/GameWorld.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(scr_data_load);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_data_load_old);

namespace {

// The globals that the save file and the older stats file fill (arrays with their lengths).
struct Saved {
    nebula::Variable var;
    int count;
};
Saved g_Saved[] = {
    {nebula::Variable{"music_vol"}, 0},
    {nebula::Variable{"sound_vol"}, 0},
    {nebula::Variable{"screenshake"}, 0},
    {nebula::Variable{"wobble"}, 0},
    {nebula::Variable{"vsync"}, 0},
    {nebula::Variable{"autofire"}, 0},
    {nebula::Variable{"vibration"}, 0},
    {nebula::Variable{"alienfx"}, 0},
    {nebula::Variable{"enemies_killed"}, 0},
    {nebula::Variable{"bosses_killed"}, 0},
    {nebula::Variable{"deaths"}, 0},
    {nebula::Variable{"rank"}, 0},
    {nebula::Variable{"xp"}, 0},
    {nebula::Variable{"bullets_fired"}, 0},
    {nebula::Variable{"damage_taken"}, 0},
    {nebula::Variable{"damage_dealt"}, 0},
    {nebula::Variable{"enemy_bullets_destroyed"}, 0},
    {nebula::Variable{"powerups_grabbed"}, 0},
    {nebula::Variable{"highscore_endless"}, 0},
    {nebula::Variable{"highscore_wave"}, 0},
    {nebula::Variable{"highscore_music"}, 9},
    {nebula::Variable{"level_completed"}, 31},
    {nebula::Variable{"hardcore_unlocked"}, 0},
    {nebula::Variable{"hardcore_completed"}, 11},
    {nebula::Variable{"music_completed"}, 9},
    {nebula::Variable{"skin"}, 0},
    {nebula::Variable{"skin_unlocked"}, 0},
};
nebula::Variable g_Skin{"skin"};
nebula::Variable g_SkinUnlocked{"skin_unlocked"};

// Booted once for the run, in a save area of its own; the game start has given every global its start
// value and made the controls map.
bool Ready() {
    static const bool ready = [] {
        static auto* save = new support::TempSaveArea;  // removed by the exit handler below
        if (save->root().empty()) return false;
        miniworld::MiniWorld& world = fuzzworld::World();
        if (!miniworld::StartNebula(world)) return false;
        std::atexit([] { delete save; });
        fuzzworld::StopAtExit();
        ZZError_SetReportHandler([](const char* text) {
            std::fprintf(stderr, "script error: %s\n", text);
            std::abort();
        });
        return true;
    }();
    return ready;
}

// The bytes as the save area's file name.
void Write(const char* name, const uint8_t* data, size_t size) {
    if (!LoadSave_WriteFile(name, data, static_cast<int32_t>(size))) std::abort();
}

std::string SaveText() {
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile("nebularaid.dat", &length);
    if (bytes == nullptr) std::abort();
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    MEM_FREE(bytes);
    return text;
}

void CheckGlobals() {
    for (const Saved& s : g_Saved) {
        for (int i = 0; i < (s.count == 0 ? 1 : s.count); ++i) {
            const nebula::Value v = s.count == 0 ? nebula::GetGlobal(s.var) : nebula::GetGlobal(s.var, i);
            if (!v.IsNumber()) std::abort();
        }
    }
    for (const nebula::Variable* skin : {&g_Skin, &g_SkinUnlocked}) {
        const double v = nebula::GetGlobal(*skin).Real();
        if (!(v >= 0 && v <= 5)) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Ready()) std::abort();
    if (size > (1u << 16)) return 0;
    using nebula::CallValue;
    Write("nebularaid.dat", data, size);
    const double loaded = CallValue(nullptr, nullptr, fn::scr_data_load).Real();
    if (loaded != 0 && loaded != 1) std::abort();
    CheckGlobals();
    if (CallValue(nullptr, nullptr, fn::scr_data_save).Real() != 1) std::abort();
    const std::string first = SaveText();
    if (CallValue(nullptr, nullptr, fn::scr_data_load).Real() != 1) std::abort();
    if (CallValue(nullptr, nullptr, fn::scr_data_save).Real() != 1) std::abort();
    if (SaveText() != first) std::abort();

    Write("stats.dat", data, size);
    const double migrated = CallValue(nullptr, nullptr, fn::scr_data_load_old, {"stats"}).Real();
    if (migrated != 0 && migrated != 1) std::abort();
    CheckGlobals();
    fuzzworld::EndInput();
    return 0;
}
