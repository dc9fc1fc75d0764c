// The room renderer's depth merge on the recording device: instances at mixed
// depths and 1,000 tiles merged highest depth first, with hooks that draw
// nothing (so the figure is the walk itself), beside a plain walk over the
// same sorted instance list and tile array in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_Room.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "support/MiniWorld.h"

namespace {

constexpr int32_t kTiles = 1000;
int64_t g_drawn = 0;

// A room of n instances of three objects (depths 10, 0, -10) and kTiles tiles
// at depths between them, booted through the program's start-up.
bool World(int32_t n) {
    static miniworld::MiniWorld world;
    static int32_t made = -1;
    if (made == n) return true;
    world.Stop();
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    assetwriter::AssetWriter w;
    w.AddBackground({.name = "bg"});
    int32_t objects[3];
    for (int32_t k = 0; k < 3; ++k)
        objects[k] = w.AddObject({.name = "o" + std::to_string(k), .sprite = 0, .depth = 10 - 10 * k});
    assetwriter::Room r = miniworld::EmptyRoom();
    for (int32_t i = 0; i < n; ++i) r.instances.push_back({.x = i % 640, .y = (i / 640) % 480, .object = objects[i % 3]});
    for (int32_t t = 0; t < kTiles; ++t)
        r.tiles.push_back({.x = (t * 37) % 640, .y = (t * 53) % 480, .background = 0, .width = 32, .height = 32,
                           .depth = 15 - 10 * (t % 3)});
    w.AddRoom(r);
    if (!world.Start(w)) return false;
    made = n;
    // Hooks that only count: what is measured is the merge.
    RoomRendererHooks h;
    h.spriteExists = [](int32_t s) { return s >= 0; };
    h.drawSpriteSimple = [](int32_t, int32_t, float, float) { ++g_drawn; };
    h.backgroundExists = [](int32_t b) { return b >= 0; };
    h.drawBackgroundPart = [](int32_t, float, float, float, float, float, float, float, float, int32_t, float) {
        ++g_drawn;
    };
    GR_SetRoomRendererHooks(h);
    Room_Current()->SortTiles();
    return true;
}

void BM_DepthMerge(benchmark::State& state) {
    if (!World(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the game did not start");
        return;
    }
    const GR_Rect rect{0, 0, 640, 480};
    for (auto _ : state) GR_DrawInstancesTilesParticles(rect);
    benchmark::DoNotOptimize(g_drawn);
    state.SetItemsProcessed(state.iterations() * (state.range(0) + kTiles));
}

// The same lists walked one after the other with the same visibility tests:
// what any walk over them costs.
void BM_PlainWalkOfTheSortedLists(benchmark::State& state) {
    if (!World(static_cast<int32_t>(state.range(0)))) {
        state.SkipWithError("the game did not start");
        return;
    }
    CRoom* room = Room_Current();
    for (auto _ : state) {
        for (CInstance* i = room->m_active.last; i != nullptr; i = i->previous)
            if (!i->deactivated && !i->marked && i->visible) g_drawn += i->depth > 0;
        for (const RoomTile& t : room->m_tiles)
            if (t.visible) g_drawn += t.x < 640;
    }
    benchmark::DoNotOptimize(g_drawn);
    state.SetItemsProcessed(state.iterations() * (state.range(0) + kTiles));
}

}  // namespace

BENCHMARK(BM_DepthMerge)->Arg(1000)->Arg(5000)->Arg(20000)->ArgName("instances")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWalkOfTheSortedLists)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->ArgName("instances")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
