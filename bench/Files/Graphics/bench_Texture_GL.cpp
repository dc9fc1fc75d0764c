// Sprites per second on the gl back end (llvmpipe without a GPU): frames of
// 10,000 textured 16 x 16 sprites drawn with GR_TPE_DrawExt from one page
// entry (unrotated, then rotated), through the batcher and the device
// textures, beside the same textured quads in raw OpenGL in the same run:
// the quads computed on the CPU each frame, one buffer upload and one draw
// with a minimal texture-times-colour program. Each frame ends with
// glFinish, so the figures include the rasterising.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "RawGL.h"

namespace {

constexpr int32_t kSize = 256, kSprites = 10000, kPage = 64;

struct Sprite {
    float x, y, angle;
    int32_t colour;
};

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

std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> px(kPage * kPage);
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x) px[y * kPage + x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8;
    return px;
}

const std::vector<Sprite>& Sprites(bool rotated) {
    static std::vector<Sprite> v[2];
    std::vector<Sprite>& s = v[rotated];
    if (s.empty()) {
        uint32_t seed = 12345;
        for (int32_t i = 0; i < kSprites; ++i) {
            seed = seed * 1103515245u + 12345u;
            s.push_back(
                {static_cast<float>((seed >> 8) % (kSize - 16)), static_cast<float>((seed >> 20) % (kSize - 16)),
                 rotated ? static_cast<float>(seed % 628) / 100.0f : 0.0f, static_cast<int32_t>(seed & 0xFFFFFF)});
        }
    }
    return s;
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

// state.range(0): rotated sprites.
void BM_SpritesDrawExt(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    static std::vector<uint32_t> pixels = PagePixels();
    const int32_t id = GR_Texture_CreateFromData(kPage, kPage, pixels.data(), kPage * kPage * 4);
    TPageEntry e{8, 8, 16, 16, 0, 0, 16, 16, 16, 16, static_cast<int16_t>(id)};
    if (!GR_Texture_Exists(id) || GR_Texture_GetDeviceTexture(id) == nullptr) {
        state.SkipWithError("no device texture");
        return;
    }
    const std::vector<Sprite>& sprites = Sprites(state.range(0) != 0);
    auto frame = [&] {
        BeginFrame();
        for (const Sprite& s : sprites) GR_TPE_DrawExt(&e, 8, 8, s.x, s.y, 1, 1, s.angle, s.colour, 0.5f);
        End_Frame(false);
        glFinish();
    };
    // Untimed: the first upload, and the frames in which the batcher grows
    // its buffers to the scene.
    for (int i = 0; i < 30; ++i) frame();
    for (auto _ : state) frame();
    state.SetItemsProcessed(state.iterations() * kSprites);
    state.counters["draws/frame"] = GR_Batch_DrawCalls();
    GR_Texture_Free(id);
}

void BM_SpritesRawGL(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    rawgl::Quads raw;
    raw.Make(kSize, kSize);
    static std::vector<uint32_t> pixels = PagePixels();
    const GLuint tex = rawgl::Texture(kPage, kPage, pixels.data());
    const std::vector<Sprite>& sprites = Sprites(state.range(0) != 0);
    std::vector<SVertexTex> quads(6 * sprites.size());
    const float ul = 8.0f / kPage, ur = 24.0f / kPage;
    for (auto _ : state) {
        BeginFrame();
        SVertexTex* v = quads.data();
        for (const Sprite& s : sprites) {
            const float c = std::cos(s.angle), sn = std::sin(s.angle);
            const float px[4] = {-8, 8, 8, -8}, py[4] = {-8, -8, 8, 8};
            float X[4], Y[4];
            for (int k = 0; k < 4; ++k) {
                X[k] = s.x + c * px[k] + sn * py[k];
                Y[k] = s.y - sn * px[k] + c * py[k];
            }
            const uint32_t col = Colour_ToVertexColour(s.colour, 0.5f);
            v[0] = {X[0], Y[0], 0, col, ul, ul};
            v[1] = {X[1], Y[1], 0, col, ur, ul};
            v[2] = {X[2], Y[2], 0, col, ur, ur};
            v[3] = v[2];
            v[4] = {X[3], Y[3], 0, col, ul, ur};
            v[5] = v[0];
            v += 6;
        }
        raw.Draw(tex, quads);
        End_Frame(false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    glDeleteTextures(1, &tex);
    raw.Free();
}

}  // namespace

BENCHMARK(BM_SpritesDrawExt)->Arg(0)->Arg(1)->ArgName("rotated")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SpritesRawGL)->Arg(0)->Arg(1)->ArgName("rotated")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
