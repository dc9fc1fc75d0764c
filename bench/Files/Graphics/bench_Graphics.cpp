// Render-state requests through the cache beside plain array stores, and
// empty frames (clear, present) through the graphics layer beside the same
// clear and swap in raw GL, measured in the same run. Without a display the
// window layer runs on SDL's offscreen driver.
#include <benchmark/benchmark.h>

// Sets the cost of the render-state cache and of a whole empty frame against bare equivalents. The
// first three benchmarks need no window, and the two that use the cache reset the shared
// g_RenderStateCache before their loops. The last three call Device() first and report an error
// instead of a time when it fails. Item counts are requests or frames, so rates compare within
// each group.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/RenderStateCache.h"

namespace {

// The window and device are made once and shared. A failure leaves made false, so the next caller
// tries again.
bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(256, 256);
        made = GR_Window_Exists() && GR_D3D_Init(256, 256, 0);
    }
    return made;
}

void BM_PlainStores(benchmark::State& state) {
    // Ids run from 1 to 32, so slot 0 stays unused.
    static uint32_t table[33];
    uint32_t v = 0;
    for (auto _ : state) {
        for (int id = 1; id <= 32; ++id) table[id] = v;
        benchmark::DoNotOptimize(table);
        v ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void BM_CacheUnchanged(benchmark::State& state) {
    g_RenderStateCache.Init();
    for (auto _ : state) {
        for (int id = 1; id <= 32; ++id) g_RenderStateCache.SetRenderState(id, g_RenderStateCache.GetRenderState(id));
        benchmark::DoNotOptimize(g_RenderStateCache.AnyDirty());
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void BM_CacheChangedBack(benchmark::State& state) {
    g_RenderStateCache.Init();
    for (auto _ : state) {
        // Sixteen ids with two requests each give the 32 items counted below. Unsigned wrap keeps
        // old + 1 different from old even at the largest value.
        for (int id = 1; id <= 16; ++id) {
            const uint32_t old = g_RenderStateCache.GetRenderState(id);
            g_RenderStateCache.SetRenderState(id, old + 1);
            g_RenderStateCache.SetRenderState(id, old);
        }
        benchmark::DoNotOptimize(g_RenderStateCache.AnyDirty());
    }
    state.SetItemsProcessed(state.iterations() * 32);
}

void BM_CacheChangedAndFlushed(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    uint32_t v = 0;
    for (auto _ : state) {
        // The mode cycles through 0, 1, 2, 3, so each round asks for a different one from the
        // last: v = 5 gives 1.
        GR_SetBlendMode(static_cast<int32_t>(v & 3));  // two requests
        GraphicsFlush();
        ++v;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_FramesThroughTheLayer(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        Start_Frame();
        GR_Draw_Clear(0xFF000000u);
        End_Frame(true);
    }
    // Runs after the timed loop, so queued GL work ends here, outside the next benchmark's time.
    glFinish();
    state.SetItemsProcessed(state.iterations());
}

void BM_FramesRawGL(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    SDL_Window* w = static_cast<SDL_Window*>(GR_WindowState().window);
    // Framebuffer 0 is the window's own, the one the swap presents.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        SDL_GL_SwapWindow(w);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
    GR_D3D_ResetDevice();  // puts the device's own framebuffer back
}

}  // namespace

BENCHMARK(BM_PlainStores);
BENCHMARK(BM_CacheUnchanged);
BENCHMARK(BM_CacheChangedBack);
BENCHMARK(BM_CacheChangedAndFlushed);
BENCHMARK(BM_FramesThroughTheLayer)->MinTime(1.0);
BENCHMARK(BM_FramesRawGL)->MinTime(1.0);
BENCHMARK_MAIN();
