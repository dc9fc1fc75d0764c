// Allocations per second through the tracked allocator beside plain malloc/free,
// on 1 and 8 threads. The ratio of the two is the figure to watch.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Platform/MemoryManager.h"

static void BM_MallocFree(benchmark::State& state) {
    for (auto _ : state) {
        void* p = std::malloc(static_cast<size_t>(state.range(0)));
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

static void BM_MemoryManagerAllocFree(benchmark::State& state) {
    for (auto _ : state) {
        void* p = MemoryManager::Alloc(state.range(0), __FILE__, __LINE__, false);
        benchmark::DoNotOptimize(p);
        MemoryManager::Free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_MallocFree)->Arg(32)->Arg(1024)->Threads(1)->Threads(8);
BENCHMARK(BM_MemoryManagerAllocFree)->Arg(32)->Arg(1024)->Threads(1)->Threads(8);

BENCHMARK_MAIN();
