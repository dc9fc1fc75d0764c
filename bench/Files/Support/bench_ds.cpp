// ds_map insertions and finds per second for 1,000 and 100,000 string and real
// keys beside std::unordered_map with the same keys, ds_list add and get
// beside std::vector, and the whole-grid calls (clear, sum, value search) on a
// ds_grid 2147483647 columns wide without rows beside the same calls on a
// 1 x 1 grid, in the same run. The ratios are the figures to watch.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Base/Digest.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"

namespace {

std::string KeyText(int64_t i) { return "enemy_" + std::to_string(i * 2654435761u % 1000003u); }
double KeyReal(int64_t i) { return static_cast<double>(i) * 1.5 + 0.25; }

// Keys made once per run, as scripts would hold them.
struct Keys {
    std::vector<RValue> values;
    std::vector<std::string> texts;
    std::vector<double> reals;
    Keys(int64_t n, bool strings) {
        for (int64_t i = 0; i < n; ++i) {
            RValue v;
            if (strings) {
                texts.push_back(KeyText(i));
                ZZCreateString(&v, texts.back().c_str());
            } else {
                reals.push_back(KeyReal(i));
                v.kind = KIND_REAL;
                v.val = reals.back();
            }
            values.push_back(v);
        }
    }
    ~Keys() {
        for (RValue& v : values) v.Free();
    }
};

RValue RealValue(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// range(0): key count; range(1): 1 string keys, 0 real keys.
void BM_DsMapInsert(benchmark::State& state) {
    CRC32_InitTable();
    Keys keys(state.range(0), state.range(1) == 1);
    const RValue one = RealValue(1);
    for (auto _ : state) {
        CDS_Map m;
        for (const RValue& k : keys.values) m.Add(&k, &one);
        benchmark::DoNotOptimize(m.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdUnorderedMapInsert(benchmark::State& state) {
    Keys keys(state.range(0), state.range(1) == 1);
    for (auto _ : state) {
        if (state.range(1) == 1) {
            std::unordered_map<std::string, double> m;
            for (const std::string& k : keys.texts) m.emplace(k, 1.0);
            benchmark::DoNotOptimize(m.size());
        } else {
            std::unordered_map<double, double> m;
            for (double k : keys.reals) m.emplace(k, 1.0);
            benchmark::DoNotOptimize(m.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsMapFind(benchmark::State& state) {
    CRC32_InitTable();
    Keys keys(state.range(0), state.range(1) == 1);
    const RValue one = RealValue(1);
    CDS_Map m;
    for (const RValue& k : keys.values) m.Add(&k, &one);
    for (auto _ : state) {
        double sum = 0;
        for (const RValue& k : keys.values) sum += m.FindEntry(&k)->value.val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdUnorderedMapFind(benchmark::State& state) {
    Keys keys(state.range(0), state.range(1) == 1);
    std::unordered_map<std::string, double> ms;
    std::unordered_map<double, double> mr;
    for (const std::string& k : keys.texts) ms.emplace(k, 1.0);
    for (double k : keys.reals) mr.emplace(k, 1.0);
    for (auto _ : state) {
        double sum = 0;
        if (state.range(1) == 1) {
            for (const std::string& k : keys.texts) sum += ms.find(k)->second;
        } else {
            for (double k : keys.reals) sum += mr.find(k)->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MapArgs(benchmark::internal::Benchmark* b) {
    for (int64_t n : {1000, 100000}) {
        b->Args({n, 1});
        b->Args({n, 0});
    }
    b->ArgNames({"keys", "string"});
}

BENCHMARK(BM_DsMapInsert)->Apply(MapArgs);
BENCHMARK(BM_StdUnorderedMapInsert)->Apply(MapArgs);
BENCHMARK(BM_DsMapFind)->Apply(MapArgs);
BENCHMARK(BM_StdUnorderedMapFind)->Apply(MapArgs);

// range(0): element count.
void BM_DsListAddGet(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        CDS_List l;
        for (int32_t i = 0; i < n; ++i) {
            const RValue v = RealValue(i);
            l.Add(&v);
        }
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) sum += l.GetValue(i)->val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdVectorAddGet(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        std::vector<RValue> l;
        for (int32_t i = 0; i < n; ++i) l.push_back(RealValue(i));
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) sum += l[static_cast<size_t>(i)].val;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DsListAddGet)->Arg(1000)->Arg(100000);
BENCHMARK(BM_StdVectorAddGet)->Arg(1000)->Arg(100000);

// range(0): the grid's width; its height is 0 for the wide grid, 1 for the
// 1 x 1 baseline. A grid without cells costs what a one-cell grid costs.
void BM_DsGridWholeCalls(benchmark::State& state) {
    const auto width = static_cast<int32_t>(state.range(0));
    CDS_Grid grid(width, width == 1 ? 1 : 0);
    RValue five = RealValue(5), result;
    for (auto _ : state) {
        grid.ClearTo(&five);
        grid.GetSum(&result, 0, 0, width - 1, 0);
        grid.ValueExists(&result, 0, 0, width - 1, 0, &five);
        benchmark::DoNotOptimize(result.val);
    }
}
BENCHMARK(BM_DsGridWholeCalls)->Arg(2147483647)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
