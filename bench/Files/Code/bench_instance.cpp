// Instance creation and destruction per second, and variable reads and
// writes by slot beside a plain std::vector<double> in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Variable/Variable_Access.h"

namespace {

// Times the life cycle of an instance and the access to its variables, each next to a plain heap
// or vector version. g_InstanceVariableCount is shared state that must be set before a CInstance
// is constructed, and each benchmark that changes it puts it back to 0. Here an instance enters
// the id map and the depth list and leaves both before it is deleted, so neither keeps a pointer
// to freed memory, and the id rises on every pass.
void BM_InstanceCreateDestroy(benchmark::State& state) {
    g_InstanceVariableCount = 16;
    InstanceList list;
    int32_t id = 100000;
    for (auto _ : state) {
        auto* p = new CInstance(1.0f, 2.0f, id, -1, true);
        InstanceIdMap().Insert(id, p);
        list.InsertByDepth(p);
        list.Remove(p);
        InstanceIdMap().Remove(id);
        delete p;
        ++id;
    }
    g_InstanceVariableCount = 0;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstanceCreateDestroy);

// Baseline: a heap record of the same size made and freed.
void BM_BaselineNewDelete(benchmark::State& state) {
    for (auto _ : state) {
        // Two allocations happen here, the vector object and its zero-filled buffer, which has
        // room for 16 doubles plus the size of a CInstance.
        auto* p = new std::vector<double>(16 + sizeof(CInstance) / sizeof(double));
        benchmark::DoNotOptimize(p->data());
        delete p;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BaselineNewDelete);

// Must stay a power of two, since the loops wrap with a mask: (63 + 1) & 63 is 0.
constexpr int32_t kSlots = 64;

void BM_VariableSlotReadWrite(benchmark::State& state) {
    g_InstanceVariableCount = kSlots;
    CInstance instance(0, 0, 100000, -1, false);
    g_InstanceVariableCount = 0;
    RValue v;
    v.kind = KIND_REAL;
    for (int32_t i = 0; i < kSlots; ++i) {
        v.val = i;
        // Variable ids start at 100000, and each slot gets a real first so that the timed loop can
        // add to val.
        Variable_SetValue(&instance, 100000 + i, ARRAY_INDEX_NONE, &v);
    }
    int32_t slot = 0;
    for (auto _ : state) {
        RValue out;
        Variable_GetValue(&instance, 100000 + slot, ARRAY_INDEX_NONE, &out);
        out.val += 1.0;
        Variable_SetValue(&instance, 100000 + slot, ARRAY_INDEX_NONE, &out);
        slot = (slot + 1) & (kSlots - 1);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_VariableSlotReadWrite);

void BM_BaselineVectorReadWrite(benchmark::State& state) {
    std::vector<double> values(kSlots);
    int32_t slot = 0;
    for (auto _ : state) {
        double d = values[slot];
        benchmark::DoNotOptimize(d);
        values[slot] = d + 1.0;
        // Makes the compiler treat memory as observed, so the store above cannot be dropped.
        benchmark::ClobberMemory();
        slot = (slot + 1) & (kSlots - 1);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_BaselineVectorReadWrite);

}  // namespace

BENCHMARK_MAIN();
