// Value copy + release per second beside a plain 16-byte struct copy, and
// string concatenation per second beside std::string, in the same run. The
// ratios are the figures to watch.
#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_Value.h"

namespace {

// Compares copying, releasing and joining RValues with the same work on plain C++ types. Sample
// builds the value that BM_RValueCopyRelease copies, picked by the benchmark argument, while
// Plain16 packs 8 + 4 + 4 bytes as the struct to measure against. Operands are built before the
// timed loops and freed after them, so the RValue loops time only the copy or join and the release
// of its result.
struct Plain16 {
    double payload;
    uint32_t flags;
    uint32_t kind;
};

void BM_PlainStructCopy(benchmark::State& state) {
    Plain16 src{3.5, 0, 0};
    Plain16 dst{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(&src);
        dst = src;
        benchmark::DoNotOptimize(&dst);
        // Resetting dst stands in for the Free of the RValue loop, and the barriers around it keep
        // both assignments from being optimised away.
        dst = Plain16{};
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// range(0): 0 real, 1 string, 2 array.
RValue Sample(int which) {
    RValue v;
    if (which == 0) {
        v.kind = KIND_REAL;
        v.val = 3.5;
    } else if (which == 1) {
        ZZCreateString(&v, "a shared string");
    } else {
        RValue e;
        e.kind = KIND_REAL;
        ZZSetIndexed(&v, &e, 3);
    }
    return v;
}

void BM_RValueCopyRelease(benchmark::State& state) {
    RValue src = Sample(static_cast<int>(state.range(0)));
    RValue dst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&src);
        // src is freed only after the loop, so every pass copies from a live value, and dst is
        // released before it is assigned again.
        dst = src;
        benchmark::DoNotOptimize(&dst);
        dst.Free();
        benchmark::ClobberMemory();
    }
    src.Free();
    state.SetItemsProcessed(state.iterations());
}

void BM_StdStringConcat(benchmark::State& state) {
    const std::string a = "player_", b = "score";
    for (auto _ : state) {
        // The result has 12 characters, which common standard libraries keep inside the string
        // object, so this side usually makes no heap allocation.
        std::string r = a + b;
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RValueStringConcat(benchmark::State& state) {
    RValue a, b;
    ZZCreateString(&a, "player_");
    ZZCreateString(&b, "score");
    for (auto _ : state) {
        RValue r = a + b;
        benchmark::DoNotOptimize(r.pString);
        r.Free();
    }
    a.Free();
    b.Free();
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PlainStructCopy);
BENCHMARK(BM_RValueCopyRelease)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_StdStringConcat);
BENCHMARK(BM_RValueStringConcat);

BENCHMARK_MAIN();
