// The calling thread's CPU time a frame on the gl back end (llvmpipe without
// a GPU): 10,000 textured, half transparent 16 x 16 quads through the
// batcher, in each feed method, with one texture and then alternating
// between two (a batch break at every quad), beside the same quads drawn
// with plain OpenGL: one buffer update a frame, then per run of one texture
// a bind and a draw, with a minimal program. Both sides bind real textures.
// The two kinds of frame alternate, so both see the same load; each ends
// with glFinish so that no frame's work runs into the next. "cpu_ms" and
// "raw_cpu_ms" are this thread's CPU time a frame (the rasterising runs on
// llvmpipe's own threads), "x_raw" their ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "RawGL.h"

namespace {

constexpr int32_t kSize = 256, kQuads = 10000, kWarmUpFrames = 3, kTexSide = 16;

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kSize, kSize);
        made = GR_Window_Exists() && GR_D3D_Init(kSize, kSize, 0);
        // As start-up does: batches bind their device textures.
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
    }
    return made;
}

// Texture k: a 16 x 16 gradient, the second one mirrored.
std::vector<uint32_t> TexturePixels(int32_t k) {
    std::vector<uint32_t> px(kTexSide * kTexSide);
    for (int32_t y = 0; y < kTexSide; ++y)
        for (int32_t x = 0; x < kTexSide; ++x) {
            const int32_t sx = k == 0 ? x : kTexSide - 1 - x;
            px[y * kTexSide + x] = 0xFF000000u | uint32_t(sx * 16) << 16 | uint32_t(y * 16) << 8 | 0x80;
        }
    return px;
}

// The quads: 16 x 16 at spread positions, half transparent.
const std::vector<SVertexTex>& Quads() {
    static std::vector<SVertexTex> v;
    if (v.empty()) {
        uint32_t seed = 12345;
        for (int32_t i = 0; i < kQuads; ++i) {
            seed = seed * 1103515245u + 12345u;
            const float x = static_cast<float>((seed >> 8) % (kSize - 16)),
                        y = static_cast<float>((seed >> 20) % (kSize - 16));
            const uint32_t c = 0x80000000u | (seed & 0xFFFFFF);
            const SVertexTex q[6] = {{x, y, 0, c, 0, 0},           {x + 16, y, 0, c, 1, 0},
                                     {x + 16, y + 16, 0, c, 1, 1}, {x + 16, y + 16, 0, c, 1, 1},
                                     {x, y + 16, 0, c, 0, 1},      {x, y, 0, c, 0, 0}};
            v.insert(v.end(), q, q + 6);
        }
    }
    return v;
}

// This thread's CPU time, in ms.
double ThreadMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

// The raw side: the same quads from one buffer update a frame, then a bind
// and a draw per run of one texture.
struct RawQuads {
    rawgl::Quads raw;
    GLuint tex[2] = {};
    int32_t textures;

    explicit RawQuads(int32_t textureCount) : textures(textureCount) {
        raw.Make(kSize, kSize);
        for (int32_t k = 0; k < 2; ++k) tex[k] = rawgl::Texture(kTexSide, kTexSide, TexturePixels(k).data());
    }
    ~RawQuads() {
        glDeleteTextures(2, tex);
        raw.Free();
    }
    void Frame() {
        const std::vector<SVertexTex>& quads = Quads();
        // A texture run: consecutive quads of one texture.
        const int32_t run = textures == 1 ? kQuads : 1;
        BeginFrame();
        const rawgl::DeviceBindings device;
        glUseProgram(raw.program);
        glBindVertexArray(raw.vao);
        glBindBuffer(GL_ARRAY_BUFFER, raw.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(SVertexTex)), quads.data(),
                     GL_STREAM_DRAW);
        for (int32_t i = 0; i < kQuads; i += run) {
            glBindTexture(GL_TEXTURE_2D, tex[(i / run) % textures]);
            glDrawArrays(GL_TRIANGLES, 6 * i, 6 * run);
        }
        device.Restore();
        End_Frame(false);
        glFinish();
    }
};

// state.range(0): feed method; state.range(1): textures alternated (1 or 2).
void BM_SpritesThroughTheBatcher(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    GR_Batch_SetMethod(static_cast<int32_t>(state.range(0)));
    const int32_t textures = static_cast<int32_t>(state.range(1));
    int32_t ids[2];
    DeviceTexture* tex[2];
    for (int32_t k = 0; k < 2; ++k) {
        const std::vector<uint32_t> px = TexturePixels(k);
        ids[k] = GR_Texture_CreateFromData(kTexSide, kTexSide, px.data(), kTexSide * kTexSide * 4);
        tex[k] = GR_Texture_GetDeviceTexture(ids[k]);
    }
    if (!tex[0] || !tex[1]) {
        state.SkipWithError("no device texture");
        return;
    }
    RawQuads raw(textures);
    const SVertexTex* src = Quads().data();
    auto frame = [&] {
        BeginFrame();
        for (int32_t i = 0; i < kQuads; ++i) {
            void* p = GR_AllocVerts(PR_TRIANGLELIST, tex[i % textures], 24, 6);
            if (p) std::memcpy(p, src + 6 * i, 6 * sizeof(SVertexTex));
        }
        End_Frame(false);
        glFinish();
    };
    // The first frames compile the driver's shader variants; they are not
    // what a running game pays each frame.
    for (int32_t i = 0; i < kWarmUpFrames; ++i) frame(), raw.Frame();
    double ms = 0, rawMs = 0;
    int32_t draws = 0;
    for (auto _ : state) {
        double t = ThreadMs();
        frame();
        ms += ThreadMs() - t;
        draws = GR_Batch_DrawCalls();
        t = ThreadMs();
        raw.Frame();
        rawMs += ThreadMs() - t;
    }
    const double frames = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kQuads);
    state.counters["cpu_ms"] = ms / frames;
    state.counters["raw_cpu_ms"] = rawMs / frames;
    state.counters["x_raw"] = ms / rawMs;
    state.counters["draws/frame"] = draws;
    GR_Batch_SetMethod(0);
    for (int32_t id : ids) GR_Texture_Free(id);
}

}  // namespace

BENCHMARK(BM_SpritesThroughTheBatcher)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->ArgNames({"method", "textures"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK_MAIN();
