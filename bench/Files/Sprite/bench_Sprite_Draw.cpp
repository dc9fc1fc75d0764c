// CSprite::Draw's CPU cost per sprite on the recording device (which keeps no
// vertex bytes here): 10,000 draws a frame of one frame of a page sprite,
// inside the view (culling test passed) and outside it (culled), beside the
// same quads from GR_TPE_DrawExt called directly, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/Graphics/test/GraphicsFake.h"

namespace {

constexpr int32_t kSize = 256, kSprites = 10000;

// The sprite holds the address of entry, so the two must stay together and the object must not be
// copied or moved.
struct Setup {
    bool ok = false;
    TPageEntry entry{};
    CSprite sprite;
};

// Built on the first call and shared by both benchmarks. made is set before the device is opened,
// so a failure is not tried again: ok stays false and Frames skips with an error.
Setup& Scene() {
    static Setup s;
    static bool made = false;
    if (!made) {
        made = true;
        GR_Window_Create(kSize, kSize);
        if (!GR_Window_Exists() || !GR_D3D_Init(kSize, kSize, 0)) return s;
        GraphicsFake_KeepVertexBytes(false);
        GR_SetViewArea(0, 0, kSize, kSize, 0);
        std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
        const int32_t id = GR_Texture_CreateFromData(64, 64, px.data(), 64 * 64 * 4);
        s.entry = TPageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(id)};
        s.sprite.frameCount = 1;
        s.sprite.width = s.sprite.height = 32;
        s.sprite.xOrigin = s.sprite.yOrigin = 16;
        // Reaches the corners from the central origin: 16 * sqrt(2) is about 22.6, rounded up.
        s.sprite.cullRadius = 23;
        s.sprite.name = "spr_bench";
        s.sprite.pageEntries.push_back(&s.entry);
        s.ok = GR_Texture_Exists(id);
    }
    return s;
}

// x and y in turn, two per sprite, from a fixed seed so that every run and both benchmarks draw at
// the same places. The shift drops the generator's low bits, which repeat soonest; the first value
// is 57, and all lie in 0 to 255.
const std::vector<float>& Positions() {
    static std::vector<float> v;
    if (v.empty()) {
        uint32_t seed = 777;
        for (int32_t i = 0; i < 2 * kSprites; ++i) {
            seed = seed * 1103515245u + 12345u;
            v.push_back(static_cast<float>((seed >> 8) % kSize));
        }
    }
    return v;
}

// The draw call is a template parameter, so the compiler can inline it and add no indirect call to
// the cost per sprite. Frame start, flush and end are timed too, spread over 10,000 draws.
template <typename F>
void Frames(benchmark::State& state, F draw) {
    Setup& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<float>& p = Positions();
    for (auto _ : state) {
        Start_Frame();
        for (int32_t i = 0; i < kSprites; ++i) draw(s, p[2 * i], p[2 * i + 1]);
        GraphicsFlush();
        End_Frame(false);
        // Emptied every frame, or the recording would grow with the iteration count.
        Graphics_ClearRecording();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// state.range(0): 1 draws every sprite 10,000 pixels off the view.
void BM_SpriteDraw(benchmark::State& state) {
    // Moves x to 10,000 to 10,255, far beyond the 256-pixel view even with the cull radius of 23.
    const float off = state.range(0) ? 10000.0f : 0.0f;
    Frames(state, [off](Setup& s, float x, float y) { s.sprite.Draw(0, x + off, y, 1, 1, 15, 0x80FF80, 0.5f); });
}

void BM_TPE_DrawExt(benchmark::State& state) {
    // The same 15 degrees that BM_SpriteDraw passes, here in radians (about 0.262); the origin 16,
    // 16 is given by hand to match the sprite's.
    const float a = 15.0f * 3.1415927f / 180.0f;
    Frames(state, [a](Setup& s, float x, float y) { GR_TPE_DrawExt(&s.entry, 16, 16, x, y, 1, 1, a, 0x80FF80, 0.5f); });
}

}  // namespace

BENCHMARK(BM_SpriteDraw)->Arg(0)->Arg(1)->ArgName("culled")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TPE_DrawExt)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
