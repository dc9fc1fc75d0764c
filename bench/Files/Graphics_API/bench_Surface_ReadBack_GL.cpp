// Milliseconds per read-back of a 256 x 256 rectangle on the gl back end
// (llvmpipe without a GPU): a surface through GR_D3D_ReadTexture (a new
// zero-filled block, the device's read of the drawing surface into it) and
// the back buffer through GR_D3D_GrabBackBuffer, beside raw glReadPixels of
// the same rectangle from a framebuffer of the same size into memory kept
// across reads, in the same run.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"
#include "Top/Quillon_Startup.h"

namespace {

constexpr int32_t kSide = 256;

// The device and one surface, made once; -1 without a device.
int32_t Surface() {
    static int32_t id = -1;
    static bool tried = false;
    if (!tried) {
        tried = true;
        GR_Window_Create(kSide, kSide);
        if (!GR_Window_Exists() || !GR_D3D_Init(kSide, kSide, 0)) return -1;
        Quillon_InstallSurfaces();
        id = GR_Surface_Create(kSide, kSide, -1);
        std::vector<uint32_t> px(size_t(kSide) * kSide);
        for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        GR_Surface_WritePixels(id, px.data(), 0, 0, kSide, kSide);
    }
    return id;
}

void BM_ReadTextureOfASurface(benchmark::State& state) {
    const int32_t id = Surface();
    if (id < 0) {
        state.SkipWithError("no device");
        return;
    }
    DeviceTexture* t = GR_Texture_GetDeviceTexture(GR_Surface_GetTexture(id));
    for (auto _ : state) {
        uint32_t* px = GR_D3D_ReadTexture(t, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(px);
        MEM_FREE(px);
    }
}
BENCHMARK(BM_ReadTextureOfASurface)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_GrabBackBuffer(benchmark::State& state) {
    if (Surface() < 0) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        int32_t w = kSide, h = kSide;
        uint32_t* px = GR_D3D_GrabBackBuffer(kSide, kSide, 0, 0, &w, &h);
        benchmark::DoNotOptimize(px);
        MEM_FREE(px);
    }
}
BENCHMARK(BM_GrabBackBuffer)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_RawReadPixels(benchmark::State& state) {
    if (Surface() < 0) {
        state.SkipWithError("no device");
        return;
    }
    GLuint fbo = 0, rb = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSide, kSide);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (auto _ : state) {
        glReadPixels(0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
        benchmark::DoNotOptimize(px.data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &rb);
}
BENCHMARK(BM_RawReadPixels)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
