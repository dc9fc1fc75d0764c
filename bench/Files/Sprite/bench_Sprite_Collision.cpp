// Precise tests per second for two overlapping ring sprites (32 x 32, masks
// made by the loader), turned and scaled: the inner ring (turned -45 degrees,
// scale 0.8) sits in the hollow of the outer one (turned 30 degrees, scale
// 1.5), so the pairwise test maps every pixel of the boxes' intersection and
// finds no meeting; scaled 1.2 it meets the outer ring. Beside them, in the
// same run, a loop that reads the same two masks' bytes once per pixel of the
// same intersection (no mapping), the floor any per-pixel test stands on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Sprite/Sprite_Class.h"

namespace {

constexpr int32_t kSide = 32, kCentre = 200;

// A ring of outer radius 15.5 and inner 10 pixels about the frame centre.
std::vector<uint32_t> RingPixels() {
    std::vector<uint32_t> px(kSide * kSide);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - kSide / 2 + 0.5, y - kSide / 2 + 0.5);
            px[static_cast<size_t>(y * kSide + x)] = d < 15.5 && d >= 10 ? 0xFF2060C0u : 0u;
        }
    return px;
}

struct Rings {
    CSprite outer, inner;
    SpriteBox outerBox{kCentre - 34, kCentre - 34, kCentre + 34, kCentre + 34};
    SpriteBox innerBox{kCentre - 18, kCentre - 18, kCentre + 18, kCentre + 18};
    bool ok = false;
};

Rings& Scene() {
    static Rings r;
    static bool made = false;
    if (!made) {
        made = true;
        const std::vector<uint32_t> px = RingPixels();
        r.outer.LoadFromPixels(px.data(), kSide, kSide, 1, true, true, false, 16, 16, true);
        r.inner.LoadFromPixels(px.data(), kSide, kSide, 1, true, true, false, 16, 16, true);
        r.ok = r.outer.MasksPresent() && r.inner.MasksPresent();
    }
    return r;
}

bool Test(const Rings& r, float innerScale) {
    return r.outer.PreciseCollision(0, r.outerBox, kCentre, kCentre, 1.5f, 1.5f, 30.0f, &r.inner, 0, r.innerBox,
                                    kCentre, kCentre, innerScale, innerScale, -45.0f);
}

// Arg 0: the inner ring in the hollow (a full scan, no meeting); 1: scaled
// to meet the outer ring.
void BM_PreciseCollisionTurnedScaled(benchmark::State& state) {
    Rings& r = Scene();
    const bool meets = state.range(0) != 0;
    const float scale = meets ? 1.2f : 0.8f;
    if (!r.ok || Test(r, scale) != meets) {
        state.SkipWithError("the rings do not meet as the case says");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Test(r, scale));
    state.SetItemsProcessed(state.iterations());
}

// The same intersection's pixel count, one byte of each mask read per pixel.
void BM_MaskBytesLoop(benchmark::State& state) {
    Rings& r = Scene();
    if (!r.ok) {
        state.SkipWithError("no masks");
        return;
    }
    const std::vector<uint8_t>& a = r.outer.masks[0];
    const std::vector<uint8_t>& b = r.inner.masks[0];
    const int32_t l = r.innerBox.left, t = r.innerBox.top, rt = r.innerBox.right, bt = r.innerBox.bottom;
    for (auto _ : state) {
        uint32_t both = 0;
        for (int32_t x = l; x <= rt; ++x) {
            for (int32_t y = t; y <= bt; ++y) {
                const size_t at = static_cast<size_t>((y - t) % kSide * kSide + (x - l) % kSide);
                both += a[at] & b[at];
            }
        }
        benchmark::DoNotOptimize(both);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PreciseCollisionTurnedScaled)->Arg(0)->Arg(1)->ArgName("meets")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaskBytesLoop)->Unit(benchmark::kMicrosecond);
