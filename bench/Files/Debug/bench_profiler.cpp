// What the profiler and the debug overlay cost, each beside its baseline in
// the same run: frames of a room of 1,000 moving instances with -profiledump
// (every site bracketed) and without; one Push/Pop pair against two raw
// clock reads; frames with -debug (bars and frame-rate text drawn on the
// recording device) and without. The frame loop runs on the real clock with
// the sleep off.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Debug/Profiler.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "support/BenchFigures.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace {

void EmptyStep(CInstance*, CInstance*, RValue&, int32_t, RValue**) {}
const ZZNameFunction kFunctions[] = {{"qsl_Object_obj_mover_Step_0", EmptyStep}};

// Runs frames of the room under the given command line.
void FramesUnder(benchmark::State& state, const std::vector<std::string>& commandLine) {
    support::TempSaveArea save;
    miniworld::MiniWorld world;
    world.Boot(commandLine);
    assetwriter::AssetWriter w;
    w.header().projectName = "BenchProfiler";
    w.AddObject({.name = "obj_mover", .events = {{.type = 3, .subtype = 0, .codeIndex = 0}}});
    w.AddRoom({.name = "rm_bench", .speed = 60});
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.functions = kFunctions;
    miniworld::g_Link.functionCount = 1;
    if (!world.Start(w)) {
        state.SkipWithError("the game did not start");
        return;
    }
    for (int i = 0; i < 1000; ++i) Room_Current()->AddInstance(float(i % 640), float(i / 640), 0)->hspeed = 1;
    g_Run.frameSync = false;
    Timing_SetClock(nullptr);
    for (auto _ : state) Run_Frame();
    world.Stop();
    miniworld::g_Link = miniworld::Link{};
}

void FramesPlain(benchmark::State& state) { FramesUnder(state, {"quillrun"}); }
void FramesProfiled(benchmark::State& state) { FramesUnder(state, {"quillrun", "-profiledump", "bench.txt", "0"}); }
void FramesDebug(benchmark::State& state) { FramesUnder(state, {"quillrun", "-debug"}); }
BENCHMARK(FramesPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(FramesProfiled)->Unit(benchmark::kMicrosecond);
BENCHMARK(FramesDebug)->Unit(benchmark::kMicrosecond);

// One scope under a node that already has it: the steady state of a site.
void PushPop(benchmark::State& state) {
    CProfiler::Init(nullptr, 0);
    CProfiler::SetEnabled(true);
    CProfiler::BeginFrame();
    for (auto _ : state) {
        CProfiler::Push(PROFILE_PHASE, 4);
        CProfiler::Pop();
    }
    CProfiler::EndFrame();
    CProfiler::Free();
}
BENCHMARK(PushPop);

void TwoClockReads(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Timing_Time());
        benchmark::DoNotOptimize(Timing_Time());
    }
}
BENCHMARK(TwoClockReads);

}  // namespace

int main(int argc, char** argv) {
    Timing_Init();
    return benchfigures::RunAndCompare(
        argc, argv,
        {{"frame with every site profiled / plain frame", "FramesProfiled", "FramesPlain", 1.5},
         {"Push/Pop pair / two clock reads", "PushPop", "TwoClockReads", 2.5},
         {"frame with -debug / plain frame", "FramesDebug", "FramesPlain", 1.5}});
}
