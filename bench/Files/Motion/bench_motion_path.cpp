// Motion-planning paths of n and 10 n points through the engine booted as the
// program boots it: the straight planner (mp_linear_path's routine, one point
// a pixel along a free line) and the grid planner (mp_grid_path's search down
// a one-row grid, one point a cell), beside a plain C++ loop that builds the
// same polyline with its length in the same run. The figure to watch is
// "per_point": it stays flat as the points grow, and the growth line printed
// at the end gives the time ratio of 10 n points to n (the goal: at most 12).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "support/MiniWorld.h"

namespace {

constexpr int64_t kPoints = 4530;  // and 10 times as many

miniworld::MiniWorld g_world;
CInstance* g_walker = nullptr;

void Boot() {
    if (g_walker != nullptr) return;
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_walker"});
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    if (!g_world.Start(w)) {
        std::fprintf(stderr, "bench_motion_path: the engine did not start:\n%s\n", miniworld::g_Log.c_str());
        std::exit(1);
    }
    g_walker = Room_Current()->AddInstance(0, 0, 0);
}

void PerPoint(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["per_point"] = benchmark::Counter(double(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LinearPath(benchmark::State& state) {
    Boot();
    CPath path;
    // n points: the start, n - 2 steps of one pixel, and the goal.
    const double goal = double(state.range(0) - 1);
    for (auto _ : state) {
        if (!Motion_LinearPath(g_walker, &path, goal, 0, 1, -3, true)) state.SkipWithError("no path");
        benchmark::DoNotOptimize(path.GetLength());
    }
    if (path.PointCount() != state.range(0)) state.SkipWithError("wrong point count");
    PerPoint(state);
}

void BM_GridPath(benchmark::State& state) {
    Boot();
    const int32_t cells = static_cast<int32_t>(state.range(0));
    CGrid grid(0, 0, cells, 1, 1, 1);
    CPath path;
    for (auto _ : state) {
        if (!grid.FindPath(&path, 0, 0, cells - 1, 0, false)) state.SkipWithError("no path");
        benchmark::DoNotOptimize(path.GetLength());
    }
    if (path.PointCount() != state.range(0)) state.SkipWithError("wrong point count");
    PerPoint(state);
}

// The same polyline in plain C++: the points and the running length.
void BM_Baseline_PlainPolyline(benchmark::State& state) {
    struct P {
        double x, y, speed, distance;
    };
    for (auto _ : state) {
        std::vector<P> points;
        double length = 0;
        for (int64_t i = 0; i < state.range(0); ++i) {
            if (i > 0) length += std::hypot(double(i) - points.back().x, 0 - points.back().y);
            points.push_back({double(i), 0, 100, length});
        }
        benchmark::DoNotOptimize(points.data());
    }
    PerPoint(state);
}

// Five runs of each: the growth lines take the quickest, which a machine
// shared with other work disturbs least.
void Counts(benchmark::internal::Benchmark* b) {
    b->Arg(kPoints)->Arg(10 * kPoints)->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.1)->Repetitions(5);
}

BENCHMARK(BM_LinearPath)->Apply(Counts);
BENCHMARK(BM_GridPath)->Apply(Counts);
BENCHMARK(BM_Baseline_PlainPolyline)->Apply(Counts);

// Keeps each benchmark's quickest CPU time per iteration for the growth
// lines.
class GrowthReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            const double t = r.GetAdjustedCPUTime();
            if (times.count(name) == 0 || t < times[name]) times[name] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool met = true;
    for (const char* name : {"BM_LinearPath", "BM_GridPath", "BM_Baseline_PlainPolyline"}) {
        const std::string small = std::string(name) + "/" + std::to_string(kPoints);
        const std::string large = std::string(name) + "/" + std::to_string(10 * kPoints);
        if (reporter.times.count(small) == 0 || reporter.times.count(large) == 0) continue;
        const double ratio = reporter.times[large] / reporter.times[small];
        const bool baseline = std::string(name).find("Baseline") != std::string::npos;
        std::printf("growth %-28s 10x points: %6.2fx time%s\n", name, ratio, baseline ? "" : " (goal: at most 12x)");
        if (!baseline && ratio > 12) met = false;
    }
    g_world.Stop();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
