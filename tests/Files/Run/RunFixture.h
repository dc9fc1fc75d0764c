// Shared by the frame-loop tests: builds a game with the asset writer, links
// it in through a test link record whose compiled functions are table
// entries of std::function, runs the real start-up, steps frames on a fake
// clock, and shuts down.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace runtest {

using Code = std::function<void(CInstance* self)>;

inline std::vector<Code> g_Code;  // code index -> behaviour
inline std::string g_Log;
inline std::vector<uint8_t> g_Block;
inline uint64_t g_Now = 0;   // the fake clock, microseconds
inline int64_t g_Slept = 0;  // microseconds spent in timer waits
constexpr int32_t kCodeSlots = 16;

template <int N>
void Native(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    if (N < static_cast<int>(g_Code.size()) && g_Code[N]) g_Code[N](self);
}

template <int... N>
constexpr std::array<ZZNameFunction, sizeof...(N)> MakeTable(std::integer_sequence<int, N...>) {
    return {ZZNameFunction{"qsl_test", Native<N>}...};
}
inline const auto kTable = MakeTable(std::make_integer_sequence<int, kCodeSlots>{});

// What the test's compiled code declares beside its functions (reset for
// every test): its variable counts and the names it refers to.
inline int32_t g_GlobalCount = 0;
inline int32_t g_InstanceSlotCount = 0;
inline ZZLinkReference** g_VariableRefs = nullptr;  // null-terminated
inline ZZLinkReference** g_FunctionRefs = nullptr;

inline void FillLink(ZZLinkRecord* r) {
    r->block = g_Block.data();
    r->blockLength = static_cast<uint32_t>(g_Block.size());
    r->globalCount = g_GlobalCount;
    r->instanceSlotCount = g_InstanceSlotCount;
    r->functionCount = kCodeSlots;
    r->variableRefs = g_VariableRefs;
    r->functionRefs = g_FunctionRefs;
    r->functions = kTable.data();
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runner_ResetForTests();
        g_Code.assign(kCodeSlots, nullptr);
        g_GlobalCount = g_InstanceSlotCount = 0;
        g_VariableRefs = g_FunctionRefs = nullptr;
        g_Log.clear();
        g_Now = 0;
        g_Slept = 0;
        g_ExtensionResults = ExtensionResults{};
        g_SleepMargin = 0;
        Timing_SetClock([] { return g_Now; });
        Timing_SetTimerWait([](int64_t ms) {
            g_Now += static_cast<uint64_t>(ms) * 1000;
            g_Slept += ms * 1000;
        });
        InstallFakePump();
        Graphics_ClearRecording();
    }
    void TearDown() override {
        if (started_) Stop();
        Timing_SetClock(nullptr);
        Timing_SetTimerWait(nullptr);
        Timing_SetMessagePump(nullptr);
        g_RunnerLoadHooks = RunnerLoadHooks{};
        g_RunHooks = RunHooks{};
        Runner_ResetForTests();
    }

    // The whole start-up over the game w describes, as the program runs it.
    void Start(const assetwriter::AssetWriter& w) {
        g_Block = w.Build();
        const auto headlessExit = g_RunHooks.headlessExit;  // a test's own, kept
        Quillon_InstallRunnerHooks();
        if (headlessExit) g_RunHooks.headlessExit = headlessExit;
        // Start-up makes ProcessMessages the sleep's pump; on the fake clock
        // time passes only through the test's own pump.
        InstallFakePump();
        Console_SetDebugSink([](const char* text) { g_Log += text; });
        g_RunnerHooks.assetBlockLinked = true;
        g_RunnerLoadHooks.fillLinkRecord = FillLink;
        ASSERT_TRUE(InitSubsystems());
        RunnerStartup();
        started_ = true;
    }
    // The shutdown half of the pass.
    void Stop() {
        Run_EndGame();
        Runner_EndOfRun();
        ShutdownSubsystems();
        Run_Free();
        g_Game = LoadedGame{};
        started_ = false;
    }
    static void InstallFakePump() {
        Timing_SetMessagePump([] {
            ++g_Now;
            ++g_Slept;
        });
    }
    // Advances the fake clock as if the step took us microseconds.
    static void Spend(uint64_t us) { g_Now += us; }

    bool started_ = false;
};

}  // namespace runtest
