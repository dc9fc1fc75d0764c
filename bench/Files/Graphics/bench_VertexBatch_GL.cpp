// Sprites per second on the gl back end (llvmpipe without a GPU): frames of
// 10,000 sprite-sized quads through the batcher, in each feed method, with
// one texture and then alternating between two, beside the same quads drawn
// with raw OpenGL in the same run (one buffer update and one draw per texture
// run). Textures are the batcher's texture identities only until device
// textures exist: neither side binds a texture object, so both pay for the
// batch breaks and neither for sampling. Each frame ends with glFinish, so
// the figure includes the rasterising.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"

namespace {

constexpr int32_t kSize = 256, kQuads = 10000, kWarmUpFrames = 3;
char g_texA, g_texB;
DeviceTexture* const kTex[2] = {reinterpret_cast<DeviceTexture*>(&g_texA), reinterpret_cast<DeviceTexture*>(&g_texB)};

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kSize, kSize);
        made = GR_Window_Exists() && GR_D3D_Init(kSize, kSize, 0);
    }
    return made;
}

// The quads: 16 × 16 at spread positions, half transparent.
const std::vector<SVertexTex>& Quads() {
    static std::vector<SVertexTex> v;
    if (v.empty()) {
        uint32_t seed = 12345;
        for (int32_t i = 0; i < kQuads; ++i) {
            seed = seed * 1103515245u + 12345u;
            const float x = static_cast<float>((seed >> 8) % (kSize - 16)), y = static_cast<float>((seed >> 20) % (kSize - 16));
            const uint32_t c = 0x80000000u | (seed & 0xFFFFFF);
            const SVertexTex q[6] = {{x, y, 0, c, 0, 0},           {x + 16, y, 0, c, 1, 0},
                                     {x + 16, y + 16, 0, c, 1, 1}, {x + 16, y + 16, 0, c, 1, 1},
                                     {x, y + 16, 0, c, 0, 1},      {x, y, 0, c, 0, 0}};
            v.insert(v.end(), q, q + 6);
        }
    }
    return v;
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

// state.range(0): feed method; state.range(1): textures alternated (1 or 2).
void BM_SpritesThroughTheBatcher(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    GR_Batch_SetMethod(static_cast<int32_t>(state.range(0)));
    const int32_t textures = static_cast<int32_t>(state.range(1));
    const SVertexTex* src = Quads().data();
    auto frame = [&] {
        BeginFrame();
        for (int32_t i = 0; i < kQuads; ++i) {
            void* p = GR_AllocVerts(PR_TRIANGLELIST, kTex[i % textures], 24, 6);
            if (p) std::memcpy(p, src + 6 * i, 6 * sizeof(SVertexTex));
        }
        End_Frame(false);
        glFinish();
    };
    // The first frames compile the driver's shader variants; they are not
    // what a running game pays each frame.
    for (int32_t i = 0; i < kWarmUpFrames; ++i) frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["draws/frame"] = GR_Batch_DrawCalls();
    GR_Batch_SetMethod(0);
}

void BM_SpritesRawGL(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    const int32_t textures = static_cast<int32_t>(state.range(0));
    GLint deviceVao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao);
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertexTex), nullptr);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertexTex),
                          reinterpret_cast<const void*>(offsetof(SVertexTex, colour)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindVertexArray(static_cast<GLuint>(deviceVao));
    const SVertexTex* src = Quads().data();
    // A texture run: consecutive quads of one texture.
    const int32_t run = textures == 1 ? kQuads : 1;
    auto frame = [&] {
        BeginFrame();
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        for (int32_t i = 0; i < kQuads; i += run) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(6 * run * sizeof(SVertexTex)), src + 6 * i,
                         GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLES, 0, 6 * run);
        }
        glBindVertexArray(static_cast<GLuint>(deviceVao));
        End_Frame(false);
        glFinish();
    };
    for (int32_t i = 0; i < kWarmUpFrames; ++i) frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * kQuads);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
}

}  // namespace

BENCHMARK(BM_SpritesThroughTheBatcher)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->ArgNames({"method", "textures"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_SpritesRawGL)->Arg(1)->Arg(2)->ArgName("textures")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
