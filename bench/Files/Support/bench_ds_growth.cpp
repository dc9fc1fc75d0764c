// Pushes onto a ds_stack, a ds_queue and a ds_priority, 10^4, 10^5 and 10^6
// values each, beside std::vector and std::deque doing the same pushes in the
// same run. The figure to watch is "per_item" (seconds per push): growth is
// geometric, so it stays flat as the count grows.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "Files/Support/Support_DS_Containers.h"

namespace {

RValue RealValue(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

// Call it after the timing loop, when state.iterations() is final. kIsRate divides the pushes by
// the elapsed time and kInvert takes the reciprocal: 20 iterations of 10,000 pushes in 0.004 s
// give 200,000 / 0.004 = 5e7 a second, reported as 2e-8.
void PerItem(benchmark::State& state) {
    const double items = double(state.iterations() * state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["per_item"] = benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DsStackPush(benchmark::State& state) {
    for (auto _ : state) {
        // Built inside the timed loop, so every iteration grows from empty and its destruction is
        // timed too.
        CDS_Stack s;
        for (int64_t i = 0; i < state.range(0); ++i) {
            const RValue v = RealValue(double(i));
            s.Push(&v);
        }
        benchmark::DoNotOptimize(s.Size());
    }
    PerItem(state);
}

void BM_DsQueueEnqueue(benchmark::State& state) {
    for (auto _ : state) {
        CDS_Queue q;
        for (int64_t i = 0; i < state.range(0); ++i) {
            const RValue v = RealValue(double(i));
            q.Enqueue(&v);
        }
        benchmark::DoNotOptimize(q.Size());
    }
    PerItem(state);
}

void BM_DsPriorityAdd(benchmark::State& state) {
    for (auto _ : state) {
        CDS_Priority p;
        for (int64_t i = 0; i < state.range(0); ++i) {
            const RValue v = RealValue(double(i));
            // The same value serves as both arguments, so they rise together from 0 to range(0) -
            // 1.
            p.Add(&v, &v);
        }
        benchmark::DoNotOptimize(p.Size());
    }
    PerItem(state);
}

void BM_Baseline_StdVectorPush(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<RValue> s;
        // No reserve() beforehand: the reallocations and element moves of growth are part of what
        // is measured.
        for (int64_t i = 0; i < state.range(0); ++i) s.push_back(RealValue(double(i)));
        benchmark::DoNotOptimize(s.data());
    }
    PerItem(state);
}

void BM_Baseline_StdDequePush(benchmark::State& state) {
    for (auto _ : state) {
        // Unlike the vector, a deque grows at its end without relocating the elements it already
        // holds.
        std::deque<RValue> q;
        for (int64_t i = 0; i < state.range(0); ++i) q.push_back(RealValue(double(i)));
        benchmark::DoNotOptimize(q.size());
    }
    PerItem(state);
}

void Counts(benchmark::internal::Benchmark* b) {
    // Shared by all five benchmarks, so their rows pair up by count. The unit changes the time
    // columns only; "per_item" stays in seconds.
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DsStackPush)->Apply(Counts);
BENCHMARK(BM_DsQueueEnqueue)->Apply(Counts);
BENCHMARK(BM_DsPriorityAdd)->Apply(Counts);
BENCHMARK(BM_Baseline_StdVectorPush)->Apply(Counts);
BENCHMARK(BM_Baseline_StdDequePush)->Apply(Counts);

}  // namespace

BENCHMARK_MAIN();
