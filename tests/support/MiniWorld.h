// The engine booted the way the program boots it, for tests, fuzzers and
// benchmarks: the program's runner hooks (Quillon_InstallRunnerHooks), its
// initialisers, a block written by the asset writer handed over through a
// test link record whose compiled functions are C++ callables, RunnerStartup
// to the first room, frames stepped on a fake clock, and the program's
// shutdown half (Run_EndGame, Runner_EndOfRun, ShutdownSubsystems, Run_Free).
//
// Nothing here resets a module by hand: what a second boot needs cleared is
// InitSubsystems' and ShutdownSubsystems' job, and the lifecycle test checks
// it. What a test changes itself (a seam it installs, the platform fakes'
// input) says so where it does it.
//
// One world at a time per process (the engine's state is process-wide), main
// thread only. No GoogleTest here: fuzz and benchmark programs use it too.
#pragma once

#include <array>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace miniworld {

// The behaviour of one code index: self and other as the engine passes them.
using Code = std::function<void(CInstance* self, CInstance* other)>;
// Code indices 0 .. kCodeSlots - 1 have a compiled function in the link record.
constexpr int32_t kCodeSlots = 64;

inline std::vector<Code> g_Code;      // code index -> behaviour; empty: does nothing
inline std::string g_Log;             // the debug console since the last boot
inline std::vector<uint8_t> g_Block;  // the linked block; the loaders write into it
inline uint64_t g_Now = 0;            // the fake clock, microseconds
inline int64_t g_Slept = 0;           // microseconds spent in timer waits and message pumps

template <int N>
void Native(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
    result.kind = KIND_UNDEFINED;
    if (N < static_cast<int>(g_Code.size()) && g_Code[N]) g_Code[N](self, other);
}
template <int... N>
constexpr std::array<ZZNameFunction, sizeof...(N)> MakeTable(std::integer_sequence<int, N...>) {
    return {ZZNameFunction{"qsl_MiniWorld", Native<N>}...};
}
inline const auto kTable = MakeTable(std::make_integer_sequence<int, kCodeSlots>{});

// What the compiled game code puts in its link record besides the block.
struct Link {
    // Null: kTable, whose entry N runs g_Code[N].
    const ZZNameFunction* functions = nullptr;
    int32_t functionCount = 0;
    int32_t globalCount = 0;
    int32_t instanceSlotCount = 0;
    ZZLinkReference** variableRefs = nullptr;  // null-terminated, or null
    ZZLinkReference** functionRefs = nullptr;
    // Code indices whose entry of kTable is left without a function, so that
    // their code objects run the block's byte code (a block written with both
    // runs as C++ callables in one boot and as byte code in another).
    std::vector<int32_t> byteCode{};
};
inline Link g_Link;

// kTable with the functions of g_Link.byteCode's indices taken out.
inline const ZZNameFunction* TableWithByteCode() {
    static std::vector<ZZNameFunction> table;
    table.assign(kTable.begin(), kTable.end());
    for (int32_t index : g_Link.byteCode) {
        if (index >= 0 && index < kCodeSlots) table[static_cast<size_t>(index)].function = nullptr;
    }
    return table.data();
}

inline void FillLink(ZZLinkRecord* r) {
    r->block = g_Block.data();
    r->blockLength = static_cast<uint32_t>(g_Block.size());
    r->functions = g_Link.functions != nullptr ? g_Link.functions
                   : g_Link.byteCode.empty()    ? kTable.data()
                                                : TableWithByteCode();
    r->functionCount = g_Link.functions != nullptr ? g_Link.functionCount : kCodeSlots;
    r->globalCount = g_Link.globalCount;
    r->instanceSlotCount = g_Link.instanceSlotCount;
    r->variableRefs = g_Link.variableRefs;
    r->functionRefs = g_Link.functionRefs;
}

inline void CaptureLog(const char* text) { g_Log += text; }

class MiniWorld {
  public:
    MiniWorld() = default;
    MiniWorld(const MiniWorld&) = delete;
    MiniWorld& operator=(const MiniWorld&) = delete;
    ~MiniWorld() { Stop(); }

    // The options and seams a pass starts from, the program's hooks, the fake
    // clock and the initialisers (the program's initSubsystems hook: the
    // consoles, error report and stream seams, then InitSubsystems). Keeps
    // g_Code and g_Link as the caller set them. commandLine, when given, is
    // parsed as the entry parses the program's (program name first), so the
    // pass starts with its options (-headless, -noerrors ...).
    bool Boot(const std::vector<std::string>& commandLine = {}) {
        Stop();
        Runner_ResetForTests();
        if (!commandLine.empty() && !ParseCommandLine(commandLine)) return false;
        g_Log.clear();
        g_Now = 0;
        g_Slept = 0;
        // The test platform's own state: a fresh machine for every boot.
        WindowFake_Reset();
        InputFake_Reset();
        Graphics_ClearRecording();
        // The fake clock: time passes only when a test or a wait says so.
        Timing_SetClock([] { return g_Now; });
        Timing_SetTimerWait([](int64_t ms) {
            g_Now += static_cast<uint64_t>(ms) * 1000;
            g_Slept += ms * 1000;
        });
        Quillon_InstallRunnerHooks();
        // Start-up makes the entry's ProcessMessages the sleep's pump; on the
        // fake clock time passes only through this one.
        Timing_SetMessagePump([] {
            ++g_Now;
            ++g_Slept;
        });
        // The debug console is read by tests; everything else stays the
        // program's.
        Console_SetDebugSink(CaptureLog);
        g_RunnerHooks.assetBlockLinked = true;
        g_RunnerLoadHooks.fillLinkRecord = FillLink;
        booted_ = true;
        return g_RunnerHooks.initSubsystems != nullptr ? g_RunnerHooks.initSubsystems() : InitSubsystems();
    }

    // Boots (unless Boot already ran) and runs the program's start-up over
    // block to the first room. True when the game runs.
    bool Start(std::vector<uint8_t> block) {
        if (!booted_ && !Boot()) return false;
        g_Block = std::move(block);
        started_ = true;
        RunnerStartup();
        return g_Run.running;
    }
    bool Start(const assetwriter::AssetWriter& w) { return Start(w.Build()); }

    // The loading half of RunnerStartup, for tests of what loading builds and
    // of entering rooms themselves: the game handed over and loaded, the
    // header pass (with the built-in registration), the chunk walk and
    // PrepareGame, in the program's order; no window, no first room. False
    // at the first step that fails.
    bool Load(std::vector<uint8_t> block) {
        if (!booted_ && !Boot()) return false;
        g_Block = std::move(block);
        started_ = true;
        if (!RunnerLoadGame() || !LoadGameHeader(g_Game.image, g_Game.imageSize)) return false;
        std::srand(2101988);  // as DoTheWork seeds it before every load
        if (!LoadGameData()) return false;
        Variable_InitArrayFlags();
        return PrepareGame();
    }

    // Runs up to n frames as the program's loop does; fewer when the game
    // ends. Returns the frames run.
    int32_t Frames(int32_t n) { return Run_TestRunFrames(n); }
    // Advances the fake clock as if the current step took us microseconds.
    static void Spend(uint64_t us) { g_Now += us; }

    // The shutdown half of the program's pass; then the options and hooks
    // go back to their start values and the real clock returns.
    void Stop() {
        if (!booted_) return;
        if (started_) {
            Run_EndGame();
            Runner_EndOfRun();
        }
        ShutdownSubsystems();
        Run_Free();
        g_Game = LoadedGame{};
        g_RunnerLoadHooks = RunnerLoadHooks{};
        g_RunHooks = RunHooks{};
        Runner_ResetForTests();
        Timing_SetClock(nullptr);
        Timing_SetTimerWait(nullptr);
        Timing_SetMessagePump(nullptr);
        booted_ = started_ = false;
    }

    bool booted() const { return booted_; }
    bool started() const { return started_; }

  private:
    bool booted_ = false;
    bool started_ = false;
};

// A room the size of the default window with no instances, for worlds whose
// tests make their own instances.
inline assetwriter::Room EmptyRoom(const char* name = "rm_mini") {
    return assetwriter::Room{.name = name, .width = 640, .height = 480, .speed = 30};
}

}  // namespace miniworld
