// The program's start-up over a linked block on the real window and graphics
// back ends, for GL tests and benchmarks (support/MiniWorld.h resets the
// test back ends, which these programs do not link): the program's runner
// hooks and initialisers, the block handed over through a link record whose
// compiled functions run miniworld::g_Code (code index N runs entry N; an
// empty entry does nothing) or are the caller's table, the debug console kept
// in miniworld::g_Log, and a clock that only waits move.
// One game at a time per process, main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"
#include "support/MiniWorld.h"

namespace realboot {

inline std::vector<uint8_t> g_Block;
inline uint64_t g_Now = 0;

inline const ZZNameFunction* g_Functions = nullptr;
inline int32_t g_FunctionCount = 0;
inline void FillLink(ZZLinkRecord* r) {
    r->block = g_Block.data();
    r->blockLength = static_cast<uint32_t>(g_Block.size());
    r->functions = g_Functions != nullptr ? g_Functions : miniworld::kTable.data();
    r->functionCount = g_Functions != nullptr ? g_FunctionCount : miniworld::kCodeSlots;
}

// True when the game runs in its first room. functions (count entries), when
// given, is the compiled code the block's events bind to by index in place of
// miniworld::g_Code's table.
inline bool Boot(std::vector<uint8_t> block, const ZZNameFunction* functions = nullptr, int32_t count = 0) {
    g_Functions = functions;
    g_FunctionCount = count;
    Runner_ResetForTests();
    g_Now = 0;
    Timing_SetClock([] { return g_Now; });
    Timing_SetTimerWait([](int64_t ms) { g_Now += static_cast<uint64_t>(ms) * 1000; });
    Quillon_InstallRunnerHooks();
    Timing_SetMessagePump([] { ++g_Now; });
    miniworld::g_Log.clear();
    Console_SetDebugSink(miniworld::CaptureLog);
    g_RunnerHooks.assetBlockLinked = true;
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    g_Block = std::move(block);
    if (!g_RunnerHooks.initSubsystems()) return false;
    RunnerStartup();
    return g_Run.running;
}

// The shutdown half of the program's pass; hooks and clock back to their
// start values.
inline void Shutdown() {
    Run_EndGame();
    Runner_EndOfRun();
    ShutdownSubsystems();
    Run_Free();
    g_Game = LoadedGame{};
    g_RunnerLoadHooks = RunnerLoadHooks{};
    g_RunHooks = RunHooks{};
    Runner_ResetForTests();
    Timing_SetClock(nullptr);
    Timing_SetTimerWait(nullptr);
    Timing_SetMessagePump(nullptr);
}

}  // namespace realboot
