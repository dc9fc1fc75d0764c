// The step pass over 10,000 instances of one object beside a plain loop that
// calls the same compiled function through a pointer for the same instances.
// Goal: the pass within 1.5x of the loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Object/Object_Passes.h"
#include "Files/Runner/Runner_Form.h"
#include "Win32/QuillonM.h"
#include "support/BenchFigures.h"
#include "support/MiniWorld.h"

namespace {

constexpr int kInstances = 10000;

void Step(CInstance* self, CInstance*, RValue& result, int32_t, RValue**) {
    self->x += 1.0f;
    result.kind = KIND_UNDEFINED;
}
const ZZNameFunction kFunctions[] = {{"qsl_Object_obj_step_Step_0", Step}};

// The loaded world, made once for both benchmarks: the game started through
// the program's start-up, its room filled with stepped and idle instances.
struct World {
    World() {
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.functions = kFunctions;
        miniworld::g_Link.functionCount = 1;
        assetwriter::AssetWriter w;
        w.AddObject({.name = "obj_idle"});
        w.AddObject({.name = "obj_step", .events = {{.type = 3, .subtype = 0, .codeIndex = 0}}});
        w.AddRoom(miniworld::EmptyRoom("rm_bench"));
        world.Start(w);
        for (int i = 0; i < kInstances; ++i) instances.push_back(Room_Current()->AddInstance(0, 0, 1));
        for (int i = 0; i < kInstances; ++i) Room_Current()->AddInstance(0, 0, 0);  // not stepped
    }
    miniworld::MiniWorld world;
    std::vector<CInstance*> instances;
};

World& TheWorld() {
    static World w;
    return w;
}

void BM_StepPass(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state) {
        HandleStep(0);
        benchmark::DoNotOptimize(w.instances[0]->x);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_StepPass);

// Baseline: the same function for the same instances through a pointer.
void BM_BaselinePointerLoop(benchmark::State& state) {
    World& w = TheWorld();
    ZZNativeFunction volatile fnSlot = kFunctions[0].function;
    for (auto _ : state) {
        ZZNativeFunction fn = fnSlot;
        for (CInstance* p : w.instances) {
            RValue result{};
            fn(p, p, result, 0, nullptr);
        }
        benchmark::DoNotOptimize(w.instances[0]->x);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_BaselinePointerLoop);

// The two in alternation, the fastest of each kept: the figure the ratio is
// taken from.
void BM_StepPassBesidePointerLoop(benchmark::State& state) {
    World& w = TheWorld();
    ZZNativeFunction volatile fnSlot = kFunctions[0].function;
    benchfigures::MinTimer pass, loop;
    for (auto _ : state) {
        pass.Time([] { HandleStep(0); });
        loop.Time([&] {
            ZZNativeFunction fn = fnSlot;
            for (CInstance* p : w.instances) {
                RValue result{};
                fn(p, p, result, 0, nullptr);
            }
        });
        benchmark::DoNotOptimize(w.instances[0]->x);
    }
    state.counters["pass_us"] = pass.best * 1e6;
    state.counters["loop_us"] = loop.best * 1e6;
}
BENCHMARK(BM_StepPassBesidePointerLoop);

}  // namespace

int main(int argc, char** argv) {
    return benchfigures::RunAndCompare(argc, argv,
                                       {{"step pass / pointer loop", "BM_StepPassBesidePointerLoop:pass_us",
                                         "BM_StepPassBesidePointerLoop:loop_us", 1.5}});
}
