// Texture binds per second on the gl back end (llvmpipe without a GPU):
// binds of 64 small textures in turn through GR_D3D_SetTexture (record
// checks, swap count, the device layer's handle check and glBindTexture)
// beside the same binds with raw glBindTexture in the same run.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics_API/Win32/TexturesM.h"

namespace {

constexpr int32_t kTextures = 64, kBinds = 10000;

const std::vector<DeviceTexture*>& Textures() {
    static std::vector<DeviceTexture*> t;
    static bool tried = false;
    if (!tried) {
        tried = true;
        GR_Window_Create(64, 64);
        if (!GR_Window_Exists() || !GR_D3D_Init(64, 64, 0)) return t;
        const uint32_t px[16] = {0xFFFFFFFFu};
        for (int32_t i = 0; i < kTextures; ++i) t.push_back(GR_D3D_CreateTextureFromPixels(px, 4, 4, nullptr));
    }
    return t;
}

void BM_BindThroughDeviceTextures(benchmark::State& state) {
    const std::vector<DeviceTexture*>& t = Textures();
    if (t.empty()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        for (int32_t i = 0; i < kBinds; ++i) GR_D3D_SetTexture(0, t[size_t(i % kTextures)]);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kBinds);
}
BENCHMARK(BM_BindThroughDeviceTextures)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_BindRawGL(benchmark::State& state) {
    const std::vector<DeviceTexture*>& t = Textures();
    if (t.empty()) {
        state.SkipWithError("no device");
        return;
    }
    std::vector<GLuint> names;
    for (DeviceTexture* d : t) names.push_back(static_cast<GLuint>(d->texture));
    glActiveTexture(GL_TEXTURE0);
    for (auto _ : state) {
        for (int32_t i = 0; i < kBinds; ++i) glBindTexture(GL_TEXTURE_2D, names[size_t(i % kTextures)]);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kBinds);
}
BENCHMARK(BM_BindRawGL)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
