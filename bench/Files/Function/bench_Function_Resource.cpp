// script_execute of a two-argument script by index through the call bridge,
// beside Script_Execute called directly with the same script and arguments,
// and beside the script's compiled function called with them: what the
// built-in adds over the script table, and what both add over the call
// itself. The engine is booted as the program boots it, over a block with
// the one script.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "AssetWriter.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Script/Script_Main.h"
#include "support/MiniWorld.h"

namespace {

RValue Real(double v) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = v;
    return r;
}

// The script: the sum of its two arguments.
void AddScript(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = argc >= 2 ? args[0]->val + args[1]->val : 0.0;
}

const ZZNameFunction kFunctions[] = {{"qsl_Script_scr_add", AddScript}};

int32_t g_scriptExecute = -1;

void BM_ScriptExecute_ByIndex(benchmark::State& state) {
    RValue index = Real(0), a = Real(1.5), b = Real(2.0);
    RValue* args[] = {&index, &a, &b};
    RValue result;
    double sum = 0;
    for (auto _ : state) {
        a.val += 1.0;
        ZZCallBuiltin(nullptr, nullptr, &result, 3, g_scriptExecute, args);
        sum += result.val;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptExecute_ByIndex);

// Script_Execute releases the arguments it is given, so they are made anew
// for every call, as script_execute makes its copies.
void BM_Script_Execute_Direct(benchmark::State& state) {
    RValue args[2];
    RValue result;
    double x = 1.5, sum = 0;
    for (auto _ : state) {
        x += 1.0;
        args[0] = Real(x);
        args[1] = Real(2.0);
        Script_Execute(0, nullptr, nullptr, 2, &result, args);
        sum += result.val;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Script_Execute_Direct);

// Baseline: the compiled function itself.
void BM_CompiledFunction(benchmark::State& state) {
    RValue a = Real(1.5), b = Real(2.0);
    RValue* args[] = {&a, &b};
    RValue result;
    double sum = 0;
    for (auto _ : state) {
        a.val += 1.0;
        AddScript(nullptr, nullptr, result, 2, args);
        benchmark::DoNotOptimize(result);
        sum += result.val;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompiledFunction);

}  // namespace

int main(int argc, char** argv) {
    miniworld::g_Link.functions = kFunctions;
    miniworld::g_Link.functionCount = 1;
    assetwriter::AssetWriter w;
    w.AddScript({.name = "scr_add", .codeIndex = 0});
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    if (!world.Start(w) || !Code_Function_Find("script_execute", &g_scriptExecute)) {
        std::fprintf(stderr, "bench_function_resource: the game did not start\n%s", miniworld::g_Log.c_str());
        return 1;
    }
    // The result must be the script's, or the figures measure nothing.
    RValue index = Real(0), a = Real(1), b = Real(2);
    RValue* args[] = {&index, &a, &b};
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, 3, g_scriptExecute, args);
    if (result.Kind() != KIND_REAL || result.val != 3) {
        std::fprintf(stderr, "bench_function_resource: script_execute did not run the script\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world.Stop();
    return 0;
}
