// Skeleton sprites per second of play: kInstances guards (a region and a
// mesh, two bounding polygons, a 1.5 s animation) in a world booted through
// the program's start-up, each posed and drawn once a frame for 30 frames
// through CSprite::Draw as the room renderer calls it (DrawingInstance set,
// the animation update event performed), on the recording device keeping no
// vertex bytes. Beside it, in the same run, the kit's update of the same
// number of skeletons alone: advance the track a frame, apply, world
// transform, bounds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"
#include "SpriteChunk.h"
#include "support/MiniWorld.h"
#include "support/SkeletonSprites.h"

namespace {

constexpr int32_t kInstances = 200, kFrames = 30;

struct Scene {
    miniworld::MiniWorld world;
    std::vector<CInstance*> guards;
    bool ok = false;
};

Scene& World() {
    static Scene s;
    static bool made = false;
    if (made) return s;
    made = true;
    setenv("QUILL_TEST_SOURCE_DIR", QUILL_SOURCE_DIR, 0);
    assetwriter::AssetWriter w;
    assetwriter::Sprite guard{.name = "spr_guard", .width = 32, .height = 64};
    guard.specialKind = 2;
    guard.skeletonText = support::SkeletonFixture("guard.json");
    guard.atlasText = support::SkeletonFixture("guard.atlas");
    guard.pageWidth = guard.pageHeight = support::kGuardPage;  // no page image: the cost is the CPU's
    assetwriter::SetSpriteChunks(w, {guard}, {});
    w.AddObject({.name = "obj_guard", .sprite = 0});
    w.AddRoom(miniworld::EmptyRoom());
    if (!s.world.Start(w)) return s;
    GraphicsFake_KeepVertexBytes(false);
    for (int32_t i = 0; i < kInstances; ++i)
        s.guards.push_back(Command_CreateInstance(0, float(20 + (i * 37) % 600), float(40 + (i * 53) % 400)));
    s.ok = Sprite_Data(0) != nullptr && Sprite_Data(0)->skeleton != nullptr;
    return s;
}

void BM_PosedAndDrawnThroughSpriteDraw(benchmark::State& state) {
    Scene& s = World();
    if (!s.ok) {
        state.SkipWithError("no world");
        return;
    }
    const CSprite* sprite = Sprite_Data(0);
    int32_t frame = 0;
    for (auto _ : state) {
        for (int32_t f = 0; f < kFrames; ++f, ++frame) {
            for (CInstance* g : s.guards) {
                DrawingInstance = g;
                sprite->Draw(frame, g->x, g->y, 1, 1, 0, 0xFFFFFF, 1);
            }
            DrawingInstance = nullptr;
            GraphicsFlush();
            Graphics_ClearRecording();
        }
    }
    state.SetItemsProcessed(state.iterations() * kInstances * kFrames);
}

void BM_KitUpdateAlone(benchmark::State& state) {
    Scene& s = World();
    if (!s.ok) {
        state.SkipWithError("no world");
        return;
    }
    qsk::SkeletonData& data = *Sprite_Data(0)->skeleton->Data();
    qsk::AnimationStateData mixes(data);
    std::vector<std::unique_ptr<qsk::Skeleton>> skeletons;
    std::vector<std::unique_ptr<qsk::AnimationState>> states;
    std::vector<qsk::Bounds> bounds(kInstances);
    for (int32_t i = 0; i < kInstances; ++i) {
        skeletons.push_back(std::make_unique<qsk::Skeleton>(data));
        states.push_back(std::make_unique<qsk::AnimationState>(mixes));
        states.back()->SetAnimation(0, data.animations.front().get(), true);
        skeletons.back()->x = s.guards[size_t(i)]->x;
        skeletons.back()->y = s.guards[size_t(i)]->y;
    }
    qsk::SetYDown(true);
    for (auto _ : state) {
        for (int32_t f = 0; f < kFrames; ++f) {
            for (int32_t i = 0; i < kInstances; ++i) {
                states[size_t(i)]->Update(1.0f / kFrames);
                states[size_t(i)]->Apply(*skeletons[size_t(i)]);
                skeletons[size_t(i)]->UpdateWorldTransform();
                bounds[size_t(i)].Update(*skeletons[size_t(i)], true);
            }
        }
        benchmark::DoNotOptimize(bounds.data());
    }
    state.SetItemsProcessed(state.iterations() * kInstances * kFrames);
}

}  // namespace

BENCHMARK(BM_PosedAndDrawnThroughSpriteDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitUpdateAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
