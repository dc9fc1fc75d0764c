// Sprites per second on the gl back end (llvmpipe without a GPU): frames of
// N moving, alpha-blended 32 x 32 sprites of one texture page (N = 1,000,
// 5,000, 20,000), drawn through CSprite::DrawSimple and CSprite::Draw (view
// culling, the page-entry drawers, the batcher), beside the same quads in raw
// OpenGL: computed on the CPU each frame, one buffer upload and one draw with
// a minimal texture-times-colour program. The two kinds of frame alternate,
// so both see the same load; each ends with glFinish, so the figures include
// the rasterising. Wall-clock time (the rasterising runs on llvmpipe's own
// threads): "ms" and "raw_ms" a frame, "x_raw" their ratio;
// "per_60fps_frame" is how many such sprites fit in a 1/60 s frame at the
// engine's rate.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../Graphics/RawGL.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr int32_t kW = 640, kH = 480, kPage = 64, kSide = 32;

bool Device() {
    static bool made = false;
    if (!made) {
        GR_Window_Create(kW, kH);
        made = GR_Window_Exists() && GR_D3D_Init(kW, kH, 0);
        if (made) GR_SetViewArea(0, 0, kW, kH, 0);
        // As start-up does: batches bind their device textures.
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
    }
    return made;
}

// A page whose top-left 32 x 32 frame fades from opaque to clear.
std::vector<uint32_t> PagePixels() {
    std::vector<uint32_t> px(kPage * kPage);
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x)
            px[y * kPage + x] = uint32_t(255 - x * 3) << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40;
    return px;
}

// Positions and velocities; each frame moves every sprite, wrapping inside
// the view so nothing is culled.
struct Mover {
    float x, y, vx, vy;
};
std::vector<Mover> Movers(int64_t n) {
    std::vector<Mover> m;
    uint32_t seed = 4242;
    for (int64_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        m.push_back({float((seed >> 8) % kW), float((seed >> 18) % kH), float(seed % 7) - 3, float(seed % 5) - 2});
    }
    return m;
}
void Step(std::vector<Mover>& m) {
    for (Mover& s : m) {
        s.x += s.vx;
        s.y += s.vy;
        if (s.x < 0) s.x += kW;
        if (s.x >= kW) s.x -= kW;
        if (s.y < 0) s.y += kH;
        if (s.y >= kH) s.y -= kH;
    }
}

void BeginFrame() {
    Start_Frame();
    GR_SetBlendMode(0);
    GR_Draw_Clear(0xFF000000u);
    GraphicsFlush();
}

using rawgl::Clock;

// The raw side: the same movers as quads from one buffer upload and draw.
struct RawSprites {
    rawgl::Quads raw;
    GLuint tex = 0;
    std::vector<Mover> movers;
    std::vector<SVertexTex> quads;

    explicit RawSprites(int64_t n) : movers(Movers(n)), quads(6 * static_cast<size_t>(n)) {
        raw.Make(kW, kH);
        static std::vector<uint32_t> pixels = PagePixels();
        tex = rawgl::Texture(kPage, kPage, pixels.data());
    }
    ~RawSprites() {
        glDeleteTextures(1, &tex);
        raw.Free();
    }
    void Frame() {
        const float uv = float(kSide) / kPage, h = kSide / 2.0f;
        const uint32_t col = Colour_ToVertexColour(0xC0FFC0, 0.5f);
        Step(movers);
        BeginFrame();
        SVertexTex* v = quads.data();
        for (const Mover& s : movers) {
            const float l = s.x - h, t = s.y - h, r = s.x + h, b = s.y + h;
            v[0] = {l, t, 0, col, 0, 0};
            v[1] = {r, t, 0, col, uv, 0};
            v[2] = {r, b, 0, col, uv, uv};
            v[3] = v[2];
            v[4] = {l, b, 0, col, 0, uv};
            v[5] = v[0];
            v += 6;
        }
        // The device's blending (source alpha, inverse source alpha) is on.
        raw.Draw(tex, quads);
        End_Frame(false);
        glFinish();
    }
};

// state.range(1): 0 DrawSimple, 1 Draw (colour and half alpha).
void BM_SpriteDraw(benchmark::State& state) {
    if (!Device()) {
        state.SkipWithError("no device");
        return;
    }
    static std::vector<uint32_t> pixels = PagePixels();
    const int32_t id = GR_Texture_CreateFromData(kPage, kPage, pixels.data(), kPage * kPage * 4);
    if (!GR_Texture_Exists(id) || GR_Texture_GetDeviceTexture(id) == nullptr) {
        state.SkipWithError("no device texture");
        return;
    }
    TPageEntry e{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, static_cast<int16_t>(id)};
    CSprite sprite;
    sprite.frameCount = 1;
    sprite.width = sprite.height = kSide;
    sprite.xOrigin = sprite.yOrigin = kSide / 2;
    sprite.cullRadius = 23;
    sprite.name = "spr_bench";
    sprite.pageEntries.push_back(&e);
    std::vector<Mover> movers = Movers(state.range(0));
    RawSprites raw(state.range(0));
    const bool ext = state.range(1) != 0;
    auto frame = [&] {
        Step(movers);
        BeginFrame();
        if (ext)
            for (const Mover& m : movers) sprite.Draw(0, m.x, m.y, 1, 1, 0, 0xC0FFC0, 0.5f);
        else
            for (const Mover& m : movers) sprite.DrawSimple(0, m.x, m.y);
        End_Frame(false);
        glFinish();
    };
    // Untimed: the first upload, and the frames in which the batcher grows
    // its buffers to the scene.
    for (int i = 0; i < 20; ++i) frame(), raw.Frame();
    double ms = 0, rawMs = 0;
    int32_t draws = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        frame();
        ms += rawgl::MsSince(t);
        draws = GR_Batch_DrawCalls();
        t = Clock::now();
        raw.Frame();
        rawMs += rawgl::MsSince(t);
    }
    const double frames = static_cast<double>(state.iterations());
    const double n = frames * double(state.range(0));
    state.counters["ms"] = ms / frames;
    state.counters["raw_ms"] = rawMs / frames;
    state.counters["x_raw"] = ms / rawMs;
    state.counters["per_60fps_frame"] = n / 60.0 / (ms / 1000.0);
    state.counters["draws/frame"] = draws;
    sprite.pageEntries.clear();
    GR_Texture_Free(id);
}

}  // namespace

BENCHMARK(BM_SpriteDraw)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->ArgNames({"sprites", "ext"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK_MAIN();
