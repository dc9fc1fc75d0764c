// Built-in calls through ZZCallBuiltin beside a direct call of the same
// function, and with(object) collection against a plain walk of the same
// instances (the ratio shows it stays linear).
#include <benchmark/benchmark.h>

#include "../../../tests/Files/Code/WithFakeWorld.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"

namespace {

// Measures what the runtime's call bridge and its with loop add to the bare work. The call pair
// runs the same small function on three reals, once through a pointer and once by its registered
// id. The iteration pair builds equal fake worlds and sums the instance ids, once straight from
// the family list and once through the iterator, which needs the world installed beforehand.
[[gnu::noinline]] void AddThree(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i) sum += args[i].val;
    result.kind = KIND_REAL;
    result.val = sum;
}

RValue Real(double v) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = v;
    return r;
}

// Empties the table and puts 700 fillers ahead of the measured function, so it is not called from
// the front of a tiny table. The lookup by name happens here, outside the timed loop.
int32_t RegisterAddThree() {
    Code_Function_Free();
    for (int i = 0; i < 700; ++i) Code_Function_Register("filler", AddThree, 0, 0);
    Code_Function_Register("add_three", AddThree, 3, 0);
    int32_t id = -1;
    Code_Function_Find("add_three", &id);
    return id;
}

void BM_DirectCall(benchmark::State& state) {
    RValue a = Real(1), b = Real(2), c = Real(3);
    RValue args[3] = {a, b, c};
    RValue result;
    // Being volatile, the pointer is read again for each call, which keeps the compiler from
    // inlining or fixing the target.
    BuiltinProc volatile fn = AddThree;  // a call through a pointer, as a table call would be
    for (auto _ : state) {
        // AddThree overwrites kind and val without releasing the old value, so that is done here,
        // within the timed loop.
        result.Free();
        fn(result, nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectCall);

void BM_ZZCallBuiltin(benchmark::State& state) {
    int32_t id = RegisterAddThree();
    RValue a = Real(1), b = Real(2), c = Real(3);
    // The bridge takes an array of pointers, while AddThree reads its arguments as one contiguous
    // array.
    RValue* args[3] = {&a, &b, &c};
    RValue result;
    for (auto _ : state) {
        ZZCallBuiltin(nullptr, nullptr, &result, 3, id, args);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    Code_Function_Free();
}
BENCHMARK(BM_ZZCallBuiltin);

FakeWorld* MakeWorld(int n) {
    FakeWorld* world = new FakeWorld();
    for (int i = 0; i < n; ++i) world->Add(100001 + i, 1);
    // Queues every fourth instance as a pending change: with n = 1000 that is 250 entries, indices
    // 0 to 996. The caller owns the world and deletes it.
    for (int i = 0; i < n; i += 4) world->pendingChanges.push_back({world->room[i], 1});
    return world;
}

void BM_PlainWalk(benchmark::State& state) {
    FakeWorld* world = MakeWorld(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int64_t sum = 0;
        for (FakeInstance* p : world->family[1]) sum += p->id;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    delete world;
}
BENCHMARK(BM_PlainWalk)->Arg(1000)->Arg(10000);

void BM_WithObject(benchmark::State& state) {
    FakeWorld* world = MakeWorld(static_cast<int>(state.range(0)));
    ZZSetInstanceWorld(world);
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    for (auto _ : state) {
        int64_t sum = 0;
        WithIterator it;
        // The body runs before the first ZZWithNext, so an empty collection has to be skipped
        // here; ZZWithEnd is called either way.
        if (ZZWithBegin(&it, &self, &other, 1) > 0) {
            do {
                sum += AsFake(self)->id;
            } while (ZZWithNext(&it, &self));
        }
        ZZWithEnd(&it, &self, &other);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Detaches the world before it is deleted, so the runtime is not left pointing at freed
    // memory.
    ZZSetInstanceWorld(nullptr);
    ZZFreeWithScratch();
    delete world;
}
BENCHMARK(BM_WithObject)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
