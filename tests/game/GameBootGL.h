// The program's start-up with the game linked in, for the game's GL tests: quillrun's runner hooks and
// initialisers with Nebula Raid installed, on RealBoot.h's clock that only waits move, the debug console
// kept in miniworld::g_Log. args, when not empty, is the command line parsed first (a playback, say);
// fillLink, when given, replaces the game's link record (a test's own compiled functions). True when the
// game runs in its first room. One game at a time per process, main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Run/Run_Main.h"
#include "Top/Quillon_Game.h"
#include "Win32/QuillonM.h"

namespace gameboot {

inline bool Boot(const std::vector<std::string>& args = {}, void (*fillLink)(ZZLinkRecord*) = nullptr) {
    Runner_ResetForTests();
    if (!args.empty() && !ParseCommandLine(args)) return false;
    realboot::g_Now = 0;
    Timing_SetClock([] { return realboot::g_Now; });
    Timing_SetTimerWait([](int64_t ms) { realboot::g_Now += static_cast<uint64_t>(ms) * 1000; });
    Quillon_InstallRunnerHooks();
    Timing_SetMessagePump([] { ++realboot::g_Now; });
    miniworld::g_Log.clear();
    Console_SetDebugSink(miniworld::CaptureLog);
    Quillon_InstallGame();
    if (fillLink != nullptr) g_RunnerLoadHooks.fillLinkRecord = fillLink;
    if (!g_RunnerHooks.initSubsystems()) return false;
    RunnerStartup();
    return g_Run.running;
}

}  // namespace gameboot
