// Instance creation and destruction with the script object layer on (every
// instance gets an accessor per built-in instance variable, made at creation
// and freed after it leaves) beside the same game booted with the layer off,
// in one run: each iteration creates 100 instances of an object without
// events, destroys them and runs one frame, which takes them out of the room.
// The program prints instances created and destroyed per second for both, and
// their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Console.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "support/MiniWorld.h"

namespace {

constexpr int32_t kBatch = 100;

// One game, booted with the layer on (info flag 0x8000) or off.
bool Boot(miniworld::MiniWorld& world, bool layer) {
    miniworld::g_Code.clear();
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    if (layer) w.header().infoFlags |= 0x8000;
    w.AddObject({.name = "obj_thing"});
    w.AddRoom(miniworld::EmptyRoom());
    return world.Start(w) && ScriptObjectLayerOn == layer;
}

void BM_CreateDestroy(benchmark::State& state) {
    const bool layer = state.range(0) != 0;
    miniworld::MiniWorld world;
    if (!Boot(world, layer)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    std::vector<CInstance*> made(kBatch);
    for (auto _ : state) {
        for (int32_t i = 0; i < kBatch; ++i) made[size_t(i)] = Command_CreateInstance(0, float(i % 640), 100);
        for (CInstance* inst : made) Command_DestroyInstance(inst);
        Run_TestRunFrames(1);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    world.Stop();
}
BENCHMARK(BM_CreateDestroy)->Arg(0)->Arg(1)->ArgName("layer")->Unit(benchmark::kMicrosecond);

class RateReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) rates_[r.benchmark_name()] = r.counters.count("items_per_second") != 0
                                                                    ? double(r.counters.at("items_per_second"))
                                                                    : 0;
        ConsoleReporter::ReportRuns(runs);
    }
    void Print() const {
        const auto off = rates_.find("BM_CreateDestroy/layer:0"), on = rates_.find("BM_CreateDestroy/layer:1");
        if (off == rates_.end() || on == rates_.end() || on->second <= 0) return;
        std::printf("\ninstances created and destroyed per second: layer off %.0f, layer on %.0f (off / on %.2f)\n",
                    off->second, on->second, off->second / on->second);
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    miniworld::MiniWorld boot;
    boot.Boot();
    Console_SetQuiet(true);  // the start-up log stays off the benchmark output
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Print();
    return 0;
}
