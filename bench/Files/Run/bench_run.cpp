// Frames per second of the frame loop with the sleep off: an empty room, and
// a room of 10,000 instances whose object has an empty step event; each
// beside the same work done by a plain C++ loop (the animation, the step
// call through a function pointer and the motion over an array of records).
#include <benchmark/benchmark.h>

#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"
#include "support/MiniWorld.h"

namespace {

int g_steps = 0;

void EmptyStep(CInstance*, CInstance*, RValue&, int32_t, RValue**) { ++g_steps; }

const ZZNameFunction kFunctions[] = {{"qsl_Object_obj_empty_Step_0", EmptyStep}};

miniworld::MiniWorld g_world;

void StartEngine(int instances) {
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_empty", .events = {{.type = 3, .subtype = 0, .codeIndex = 0}}});
    w.AddRoom({.name = "rm_bench", .speed = 60});
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.functions = kFunctions;
    miniworld::g_Link.functionCount = 1;
    g_world.Start(w);
    for (int i = 0; i < instances; ++i) Room_Current()->AddInstance(float(i % 640), float(i / 640), 0)->hspeed = 1;
    g_Run.frameSync = false;
}

void StopEngine() { g_world.Stop(); }

void Frames(benchmark::State& state) {
    StartEngine(static_cast<int>(state.range(0)));
    for (auto _ : state) Run_Frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    StopEngine();
}
BENCHMARK(Frames)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The baseline: per instance, the animation and previous position, one call
// of the step through a function pointer, and the motion.
struct Plain {
    float x, y, xprevious, yprevious, hspeed, vspeed, imageIndex, imageSpeed;
};
void PlainStep(Plain* p) { benchmark::DoNotOptimize(p); }

void PlainLoop(benchmark::State& state) {
    std::vector<Plain> all(static_cast<size_t>(state.range(0)), Plain{0, 0, 0, 0, 1, 0, 0, 1});
    void (*volatile step)(Plain*) = PlainStep;
    for (auto _ : state) {
        for (Plain& p : all) {
            p.xprevious = p.x;
            p.yprevious = p.y;
            p.imageIndex += p.imageSpeed;
        }
        for (Plain& p : all) step(&p);
        for (Plain& p : all) {
            p.x += p.hspeed;
            p.y += p.vspeed;
        }
        benchmark::ClobberMemory();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PlainLoop)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
