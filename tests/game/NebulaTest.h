// Nebula Raid booted for a test as quillrun boots it: the game's own block, name/function table and
// reference tables (src/Top/Quillon_Game.cpp) in MiniWorld, on the fake clock, in a temporary folder of its
// own that holds the save area (XDG_DATA_HOME), the store's database (QUILL_STORE_DB) and the program path
// the store layer sees, with the store present (the store layer's test back end, our local service on that
// database) or absent (no library beside the program).
//
// Before Start, a test may put a function of its own in place of a script's compiled function (a recorder)
// for that boot (Replace), set up the platform's test back ends as the machine is at start (AtBoot: pads,
// store controls), and pin randomize to the fake clock for runs that compare state hashes. After Start it
// steps frames and finds instances; it reads and writes the game's variables through references of its own
// (NEBULA_VARIABLE in the test file) with the kit's Get and Set, as the game's code does. A pending
// asynchronous event that the game ends on is freed without its clean-up, so tests whose start posts some
// (pads connected at start) run a step before they end.
//
// One world at a time per process (the engine's state is process-wide), main thread only.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Room/Room_Main.h"
#include "Files/Steam/steam_main.h"
#include "Platform/Store/test/StoreFake.h"
#include "Top/Quillon_Game.h"
#include "game/NebulaCode.h"
#include "game/NebulaLink.h"
#include "support/MiniWorld.h"

namespace nebulatest {

using Native = std::function<void(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv)>;

// The functions that stand in for scripts during a boot, by slot.
constexpr int kReplacementSlots = 16;
inline std::array<Native, kReplacementSlots> g_Replacements;

template <int N>
void Replacement(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    if (g_Replacements[N]) g_Replacements[N](self, other, result, argc, argv);
}
template <int... N>
constexpr std::array<ZZNativeFunction, sizeof...(N)> MakeReplacements(std::integer_sequence<int, N...>) {
    return {Replacement<N>...};
}
inline constexpr auto kReplacementFunctions = MakeReplacements(std::make_integer_sequence<int, kReplacementSlots>{});

// The name/function table of the boot: the game's, with the replaced scripts' entries pointing at the slots.
inline std::vector<ZZNameFunction> g_Table;
inline std::map<std::string, int> g_ReplacedScripts;  // script name -> slot

inline void FillWithReplacements(ZZLinkRecord* record) {
    Quillon_FillGameLinkRecord(record);
    g_Table.assign(kNebulaFunctions, kNebulaFunctions + kNebulaFunctionCount);
    for (ZZNameFunction& entry : g_Table) {
        const std::string name = entry.name;
        if (name.rfind("qsl_Script_", 0) != 0) continue;
        const auto it = g_ReplacedScripts.find(name.substr(11));
        if (it != g_ReplacedScripts.end()) entry.function = kReplacementFunctions[static_cast<size_t>(it->second)];
    }
    record->functions = g_Table.data();
}

// randomize as the engine has it, but from the fake clock alone: the engine's also folds in the real
// counter reading of the clock's start, so two boots on the fake clock would differ by it.
inline void (*g_EngineInitFunctions)() = nullptr;
inline void FakeClockRandomize(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    const uint64_t t = Timing_Time();
    const uint32_t low = static_cast<uint32_t>(t);
    const uint32_t high = static_cast<uint32_t>(t >> 32);
    const uint32_t seed = (high + low) ^ static_cast<uint32_t>((t >> 16) & 0xFFFF) ^ (low << 16);
    Random_SetSeed(static_cast<int32_t>(seed));
    result.Free();
    result.kind = KIND_REAL;
    result.val = static_cast<int32_t>(seed);
}
inline void InitFunctionsSeedingFromTheFakeClock() {
    if (g_EngineInitFunctions != nullptr) g_EngineInitFunctions();
    Code_Function_Replace("randomize", FakeClockRandomize);
}

enum class Store { kAbsent, kPresent };

class Game {
  public:
    explicit Game(Store store = Store::kAbsent) : store_(store) {
        char dir[] = "/tmp/nebula_test_XXXXXX";
        if (mkdtemp(dir) != nullptr) folder_ = dir;
        program_ = folder_ + "/quillrun";
        setenv("QUILL_STORE_DB", (folder_ + "/store.db").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder_ + "/data").c_str(), 1);
        StoreFake_Reset();
        Steam_ForgetFailureForTests();
        if (store == Store::kAbsent) StoreFake_FailLoad(126);
        g_Replacements = {};
        g_ReplacedScripts.clear();
    }
    ~Game() {
        world_.Stop();
        GraphicsFake_RecordOnlyTheLatestFrame(false);
        StoreFake_Reset();
        Steam_ForgetFailureForTests();
        g_Replacements = {};
        g_ReplacedScripts.clear();
        unsetenv("QUILL_STORE_DB");
        unsetenv("XDG_DATA_HOME");
        if (!folder_.empty()) {
            const int rc = std::system(("rm -rf '" + folder_ + "'").c_str());
            (void)rc;
        }
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Before Start: fn runs in place of script's compiled function for this boot.
    void Replace(const std::string& script, Native fn) {
        int slot = static_cast<int>(g_ReplacedScripts.size());
        if (const auto it = g_ReplacedScripts.find(script); it != g_ReplacedScripts.end()) slot = it->second;
        if (slot >= kReplacementSlots) return;
        g_ReplacedScripts[script] = slot;
        g_Replacements[static_cast<size_t>(slot)] = std::move(fn);
    }

    // Before Start: fn runs once the boot has reset the platform's test back ends, before the game loads (so
    // that, say, the pads or the window it sets are there from the start).
    void AtBoot(std::function<void()> fn) { atBoot_ = std::move(fn); }
    // Before Start: randomize seeds from the fake clock alone, so that two boots give one state (runs that
    // compare state hashes).
    void SeedFromTheFakeClock() { seedFromFakeClock_ = true; }

    // Boots with commandLine (program name first) and enters the first room: its instances are created and
    // the game start event has run. True when the game runs; the debug console says why not.
    bool Start(const std::vector<std::string>& commandLine = {"quillrun"}) {
        if (!world_.Boot(commandLine)) return false;
        if (seedFromFakeClock_) {
            g_EngineInitFunctions = g_RunnerLoadHooks.initFunctions;
            g_RunnerLoadHooks.initFunctions = InitFunctionsSeedingFromTheFakeClock;
        }
        if (atBoot_) atBoot_();
        g_ProgramPath = program_;
        SteamServices services = Steam_Services();
        services.modulePath = [] { return g_ProgramPath.c_str(); };
        Steam_SetServices(services);
        g_RunnerLoadHooks.fillLinkRecord = FillWithReplacements;
        const bool running = world_.Start(std::vector<uint8_t>{});
        // The game's tests read the device's recording of one frame at most; runs of minutes of play would
        // otherwise keep every call of every frame.
        GraphicsFake_RecordOnlyTheLatestFrame(true);
        // The fake clock's frame wait ends at the same microsecond with any margin of at least 1 ms (the
        // coarse wait stops short of the end, the pump counts up to it one microsecond a call); with the
        // program's 10 ms the pump ran ten thousand times a frame.
        bool margin = false;
        for (const std::string& a : commandLine) margin = margin || a == "-sleepmargin";
        if (!margin && g_SleepMargin > 1) g_SleepMargin = 1;
        return running;
    }

    // Runs n frames (one step each); the frames run, fewer when the game ends.
    int32_t Frames(int32_t n) { return world_.Frames(n); }

    // The eligible instances of object (its own, not its descendants') in the current room, in list order.
    static std::vector<CInstance*> Instances(int32_t object) {
        std::vector<CInstance*> out;
        InstanceRoomView* room = Instance_CurrentRoom();
        for (CInstance* p = room != nullptr && room->active != nullptr ? room->active->first : nullptr; p != nullptr;
             p = p->next) {
            if (p->objectIndex == object && !p->MarkedOrDeactivated()) out.push_back(p);
        }
        return out;
    }
    static CInstance* First(int32_t object) {
        const std::vector<CInstance*> all = Instances(object);
        return all.empty() ? nullptr : all.front();
    }
    static int32_t Room() { return Room_CurrentIndex(); }

    const std::string& folder() const { return folder_; }
    // After Start: the game's save area (where its files go, with a trailing '/'). The debug console since
    // the boot.
    static std::string SaveArea() { return GetSavePrePend(); }
    static const std::string& Log() { return miniworld::g_Log; }
    Store store() const { return store_; }

  private:
    static inline std::string g_ProgramPath;
    Store store_;
    std::function<void()> atBoot_;
    bool seedFromFakeClock_ = false;
    std::string folder_, program_;
    miniworld::MiniWorld world_;
};

}  // namespace nebulatest
