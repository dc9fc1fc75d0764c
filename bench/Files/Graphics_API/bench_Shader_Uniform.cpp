// shader_set_uniform_f by its index through the call bridge, beside
// Shader_SetUniformF called directly and beside a plain store of four
// floats, in one run on the recording device (constant writes not kept).
// Goals: the built-in at most 8x the direct call (argument checks, the
// batch flush and the apply check are its price), the direct call at most
// 12x the plain store (it checks the handle and crosses into the device
// layer, a call out of line).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "AssetWriter.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "ShaderChunk.h"
#include "support/BenchFigures.h"
#include "support/MiniWorld.h"

namespace {

int32_t g_setUniformF = -1;
int32_t g_uniform = -1;

void BM_ShaderSetUniformF_Builtin(benchmark::State& state) {
    RValue args[5];
    for (RValue& a : args) a.kind = KIND_REAL;
    args[0].val = g_uniform;
    RValue* pointers[] = {&args[0], &args[1], &args[2], &args[3], &args[4]};
    RValue result;
    double x = 0;
    for (auto _ : state) {
        x += 1.0;
        args[1].val = x;
        args[2].val = x + 1;
        args[3].val = x + 2;
        args[4].val = x + 3;
        ZZCallBuiltin(nullptr, nullptr, &result, 5, g_setUniformF, pointers);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderSetUniformF_Builtin);

void BM_Shader_SetUniformF(benchmark::State& state) {
    float v[4] = {};
    for (auto _ : state) {
        v[0] += 1.0f;
        v[1] = v[0] + 1;
        v[2] = v[0] + 2;
        v[3] = v[0] + 3;
        benchmark::DoNotOptimize(Shader_SetUniformF(g_uniform, 4, v));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Shader_SetUniformF);

// Baseline: four floats stored where the register would be.
void BM_PlainStore(benchmark::State& state) {
    float registers[4] = {};
    float x = 0;
    for (auto _ : state) {
        x += 1.0f;
        registers[0] = x;
        registers[1] = x + 1;
        registers[2] = x + 2;
        registers[3] = x + 3;
        benchmark::DoNotOptimize(registers);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStore);

}  // namespace

int main(int argc, char** argv) {
    GraphicsShaderConstant tint;
    tint.name = "tint";
    tint.registerIndex = 3;
    tint.registerCount = 1;
    GraphicsFake_SetShaderSource("vs", {{tint}, "", false});
    GraphicsFake_SetShaderSource("ps", {{}, "", false});
    assetwriter::Shader shader{.name = "shd_bench"};
    shader.sources[4] = "vs";
    shader.sources[5] = "ps";
    assetwriter::AssetWriter w;
    assetwriter::SetShaderChunk(w, {shader});
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    if (!world.Start(w) || !Code_Function_Find("shader_set_uniform_f", &g_setUniformF) ||
        Shader_Data(0) == nullptr || Shader_Data(0)->program == nullptr) {
        std::fprintf(stderr, "bench_shader_uniform: the game or its shader did not start\n%s",
                     miniworld::g_Log.c_str());
        return 1;
    }
    Shader_SetPending(Shader_Data(0));
    Shader_Apply();
    g_uniform = Shader_FindUniform(Shader_Data(0), "tint");
    // The register must be written, or the figures measure nothing.
    Graphics_ClearRecording();
    const float v[4] = {1, 2, 3, 4};
    if (!Shader_SetUniformF(g_uniform, 4, v) || Graphics_Recording().empty()) {
        std::fprintf(stderr, "bench_shader_uniform: the setter wrote no register\n");
        return 1;
    }
    GraphicsFake_RecordShaderConstants(false);
    Graphics_ClearRecording();
    const int code = benchfigures::RunAndCompare(
        argc, argv,
        {{"shader_set_uniform_f by index / Shader_SetUniformF", "BM_ShaderSetUniformF_Builtin",
          "BM_Shader_SetUniformF", 8.0},
         {"Shader_SetUniformF / plain store of four floats", "BM_Shader_SetUniformF", "BM_PlainStore", 12.0}});
    world.Stop();
    return code;
}
