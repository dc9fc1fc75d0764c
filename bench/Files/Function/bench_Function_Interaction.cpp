// keyboard_check by index through the call bridge, beside
// Interaction_KeyboardCheck (what compiled scripts call directly) and beside
// a plain read of a 256-entry array of key states: what the built-in call
// adds over the check, and what the check adds over the read. The engine is
// booted as the program boots it; a key is held so that the check reads a
// real state.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

#include "AssetWriter.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Interaction.h"
#include "Platform/Window/Window.h"
#include "support/MiniWorld.h"

namespace {

int32_t g_keyboardCheck = -1;

// The keys cycled through: the one held among ones that are not.
constexpr int32_t kKeys[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
constexpr int32_t kHeld = 'D';

void BM_KeyboardCheck_ByIndex(benchmark::State& state) {
    RValue key;
    key.kind = KIND_REAL;
    RValue* args[] = {&key};
    RValue result;
    double sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        key.val = kKeys[i++ & 7];
        ZZCallBuiltin(nullptr, nullptr, &result, 1, g_keyboardCheck, args);
        sum += result.val;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyboardCheck_ByIndex);

void BM_Interaction_KeyboardCheck(benchmark::State& state) {
    int32_t held = 0;
    size_t i = 0;
    for (auto _ : state) {
        int32_t key = kKeys[i++ & 7];
        benchmark::DoNotOptimize(key);
        held += Interaction_KeyboardCheck(key) ? 1 : 0;
    }
    benchmark::DoNotOptimize(held);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Interaction_KeyboardCheck);

// Baseline: the key state as a plain array read.
void BM_PlainArrayRead(benchmark::State& state) {
    std::array<bool, 256> down{};
    down[kHeld] = true;
    benchmark::DoNotOptimize(down.data());
    int32_t held = 0;
    size_t i = 0;
    for (auto _ : state) {
        int32_t key = kKeys[i++ & 7];
        benchmark::DoNotOptimize(key);
        held += key >= 0 && key <= 255 && down[static_cast<size_t>(key)] ? 1 : 0;
    }
    benchmark::DoNotOptimize(held);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainArrayRead);

}  // namespace

int main(int argc, char** argv) {
    assetwriter::AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    if (!world.Start(w) || !Code_Function_Find("keyboard_check", &g_keyboardCheck)) {
        std::fprintf(stderr, "bench_function_interaction: the game did not start\n%s", miniworld::g_Log.c_str());
        return 1;
    }
    // The held key reaches the step copy that the check reads (after the
    // first frame, whose room start clears the input).
    world.Frames(1);
    WindowFake_PushMessage(WM_KEYDOWN, kHeld, 1);
    Window_PumpMessages();
    world.Frames(1);
    if (!Interaction_KeyboardCheck(kHeld) || Interaction_KeyboardCheck('A')) {
        std::fprintf(stderr, "bench_function_interaction: the held key is not what the check reads\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world.Stop();
    return 0;
}
