// Positions per second on a smooth path of 40 control points (legs of 60
// pixels and more, so every curve is cut to its 15 points: 572 computed
// points) through CPath::GetPosition, beside a plain scan of the same
// distance array for the same lengths (the walk a position lookup needs
// before it interpolates), in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Path/Path_Class.h"

namespace {

const CPath& Wave() {
    static const CPath path = [] {
        CPath p;
        p.SetKind(PATH_KIND_SMOOTH);
        p.SetClosed(false);
        for (int i = 0; i < 40; ++i) p.AddPoint(80.0 * i, i % 2 == 0 ? 0.0 : 300.0 + 10 * (i % 7), 100);
        return p;
    }();
    return path;
}

// Fractions of the length spread over the path in no order.
std::vector<double> Fractions() {
    std::vector<double> t(1024);
    uint32_t seed = 45;
    for (double& v : t) {
        seed = seed * 1103515245u + 12345u;
        v = (seed >> 8) / 16777216.0;
    }
    return t;
}

void BM_PathPosition(benchmark::State& state) {
    const CPath& p = Wave();
    const std::vector<double> t = Fractions();
    size_t k = 0;
    for (auto _ : state) {
        double x, y, speed;
        p.GetPosition(t[k++ & 1023], &x, &y, &speed);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(speed);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["computed_points"] = p.GetComputedCount();
}
BENCHMARK(BM_PathPosition);

void BM_PlainDistanceScan(benchmark::State& state) {
    const CPath& p = Wave();
    std::vector<float> distance;
    for (int32_t i = 0; i < p.GetComputedCount(); ++i) distance.push_back(p.GetComputed()[i].distance);
    const std::vector<double> t = Fractions();
    const double length = p.GetLength();
    const size_t last = distance.size() - 1;
    size_t k = 0;
    for (auto _ : state) {
        const double s = length * t[k++ & 1023];
        size_t i = 0;
        while (i + 1 < last && distance[i + 1] <= s) ++i;
        benchmark::DoNotOptimize(i);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainDistanceScan);

}  // namespace

BENCHMARK_MAIN();
