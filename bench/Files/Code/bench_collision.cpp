// Instance-pair collision tests per second: 300 moving instances, each
// tested against 60 others every frame, with rectangular and with precise
// masks, beside a plain C++ loop of box overlaps over the same counts.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/InstanceAssets.h"

namespace {

// Times stepping moving instances and testing them for overlap against a fixed set of others. A
// Scene is built outside the timed loop and each iteration runs one Frame, so positions carry over
// from one iteration to the next. The flag given to Scene shapes the sprite, the one given to
// Frame goes to CollisionInstance, and both benchmarks pass the same value to the two. The
// baseline repeats the start positions and the border rule on PlainBox records, without the
// engine.
constexpr int kMoving = 300;
constexpr int kOthers = 60;

// A 16 x 16 sprite whose precise mask is a filled disc.
int32_t AddSprite(bool precise) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    s->frameCount = 1;
    s->width = s->height = 16;
    s->xOrigin = s->yOrigin = 8;
    s->bboxRight = s->bboxBottom = 15;
    s->preciseCollision = precise;
    std::vector<uint8_t> mask(256);
    for (int y = 0; y < 16; ++y) {
        // Cells are stored row by row, and a cell is set when it lies within 8 of (7.5, 7.5). In
        // row 0, x = 5 gives 6.25 + 56.25 = 62.5 and is set, while x = 4 gives 68.5 and stays
        // empty.
        for (int x = 0; x < 16; ++x) mask[y * 16 + x] = (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 64 ? 1 : 0;
    }
    s->masks.push_back(mask);
    return s->index;
}

struct Scene {
    std::vector<CInstance*> moving, others;
    explicit Scene(bool precise) {
        support::InstallInstanceAssets();
        Sprite_Init();
        const int32_t sprite = AddSprite(precise);
        int32_t id = 100000;
        // Spread over a 640 x 480 room so some pairs overlap every frame.
        for (int i = 0; i < kMoving; ++i) {
            // 37 shares no factor with 640, nor 53 with 480, so no two moving instances start at
            // the same x or the same y.
            auto* p =
                new CInstance(static_cast<float>((i * 37) % 640), static_cast<float>((i * 53) % 480), id++, -1, false);
            p->SetSpriteIndex(sprite);
            p->SetDirection(static_cast<float>(i * 7 % 360));
            p->SetSpeed(2);
            moving.push_back(p);
        }
        for (int i = 0; i < kOthers; ++i) {
            auto* p =
                new CInstance(static_cast<float>((i * 101) % 640), static_cast<float>((i * 67) % 480), id++, -1, false);
            p->SetSpriteIndex(sprite);
            p->SetImageAngle(static_cast<float>(i * 13 % 360));
            others.push_back(p);
        }
    }
    ~Scene() {
        // Instances go before the sprites are set up again, because they refer to their sprite by
        // index.
        for (CInstance* p : moving) delete p;
        for (CInstance* p : others) delete p;
        Sprite_Init();
    }
    // One frame: every moving instance steps, then meets every other.
    int64_t Frame(bool precise) {
        int64_t hits = 0;
        for (CInstance* p : moving) {
            float nx = p->x + p->hspeed, ny = p->y + p->vspeed;
            // A step that would leave the room is taken backwards instead, and the speed keeps its
            // sign. An instance at the border therefore shuttles there: with hspeed 2, x = 639
            // goes to 637, then back to 639.
            if (nx < 0 || nx > 640) nx = p->x - p->hspeed;
            if (ny < 0 || ny > 480) ny = p->y - p->vspeed;
            p->SetPosition(nx, ny);
            for (CInstance* o : others) hits += p->CollisionInstance(o, precise) ? 1 : 0;
        }
        return hits;
    }
};

void BM_CollisionInstanceRectangular(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) benchmark::DoNotOptimize(scene.Frame(false));
    // One iteration counts as 300 * 60 = 18,000 tests, so the rate is per pair and not per frame.
    state.SetItemsProcessed(state.iterations() * kMoving * kOthers);
}
BENCHMARK(BM_CollisionInstanceRectangular);

void BM_CollisionInstancePrecise(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) benchmark::DoNotOptimize(scene.Frame(true));
    state.SetItemsProcessed(state.iterations() * kMoving * kOthers);
}
BENCHMARK(BM_CollisionInstancePrecise);

// Baseline: the same motion and box overlaps over plain records, boxes
// recomputed on every move.
struct PlainBox {
    float x, y, hspeed, vspeed;
    int32_t l, t, r, b;
    void Update() {
        // The origin sits 8 in from the left and the right edge is inclusive: x = 100 gives l = 92
        // and r = 107, 16 pixels wide.
        l = static_cast<int32_t>(x) - 8;
        t = static_cast<int32_t>(y) - 8;
        r = l + 15;
        b = t + 15;
    }
};

void BM_BaselinePlainBoxes(benchmark::State& state) {
    std::vector<PlainBox> moving(kMoving), others(kOthers);
    for (int i = 0; i < kMoving; ++i) {
        moving[i] =
            PlainBox{static_cast<float>((i * 37) % 640), static_cast<float>((i * 53) % 480), 1.4f, -1.4f, 0, 0, 0, 0};
        moving[i].Update();
    }
    for (int i = 0; i < kOthers; ++i) {
        others[i] = PlainBox{static_cast<float>((i * 101) % 640), static_cast<float>((i * 67) % 480), 0, 0, 0, 0, 0, 0};
        others[i].Update();
    }
    for (auto _ : state) {
        int64_t hits = 0;
        for (PlainBox& p : moving) {
            float nx = p.x + p.hspeed, ny = p.y + p.vspeed;
            if (nx < 0 || nx > 640) nx = p.x - p.hspeed;
            if (ny < 0 || ny > 480) ny = p.y - p.vspeed;
            p.x = nx;
            p.y = ny;
            p.Update();
            // The + 1 makes the inclusive edges count as touching: with p.r = 107, a box with l =
            // 107 overlaps and one with l = 108 does not.
            for (const PlainBox& o : others) hits += (o.l < p.r + 1 && p.l < o.r + 1 && o.t < p.b + 1 && p.t < o.b + 1);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kMoving * kOthers);
}
BENCHMARK(BM_BaselinePlainBoxes);

}  // namespace

BENCHMARK_MAIN();
