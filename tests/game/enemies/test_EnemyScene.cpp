// The scripted enemy scene (EnemyScene.h) in the booted game, in rm_level_mode, with the scripts of the
// other areas as recorders (EnemyWorld.h): its state hashes at frames 60, 180 and 300 are the committed
// golden values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "EnemyScene.h"
#include "EnemyWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(modifier);

namespace {

constexpr std::array<int32_t, 3> kFrames = {60, 180, 300};

// The scene's state after each of kFrames frames. A change in what the enemies, their shots and bombs (or the
// engine under them) do changes these values; the commit that changes them says why. To update: run this
// test and take the values the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0x50650fabcd2a541a, 0xe0c206591a7ee846, 0xd8a85b5649e39fdd};

std::array<uint64_t, 3> RunScene() {
    std::array<uint64_t, 3> hashes{};
    enemytest::World world;
    world.game().SeedFromTheFakeClock();
    if (!world.Start()) {
        ADD_FAILURE() << nebulatest::Game::Log();
        return hashes;
    }
    const enemyscene::Ids ids = enemyscene::Build();
    int32_t frame = 0;
    world.Frames(1);
    ++frame;
    // The saucer's own Create, unlike the parent's, gives it no modifier (it is set up on its boss level by
    // scale alone); off a boss level, as here, the set-up multiplies by it, so the scene gives it the
    // parent's value for this level, 1.
    nebula::With(nullptr, nullptr, ids.enemies.back(),
                 [](CInstance* self, CInstance*) { nebula::Set(self, var::modifier, 1); });
    enemyscene::SetUpScene(ids);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        frame += world.Frames(kFrames[k] - frame);
        EXPECT_EQ(frame, kFrames[k]);
        hashes[k] = miniworld::StateHash();
        // The scene is at work: the enemies stand and fire, their shots fly.
        for (const double enemy : ids.enemies) EXPECT_TRUE(enemytest::Alive(enemy)) << frame;
        EXPECT_GT(enemytest::Count(nebula::obj_enemyweapon_1), 10u) << frame;
        EXPECT_GT(enemytest::Count(nebula::obj_enemy_18_weapon), 0u) << frame;
    }
    return hashes;
}

TEST(EnemyScene, StateHashesAtFrames60180And300AreGoldenAndTheSameWhenBootedTwice) {
    const std::array<uint64_t, 3> first = RunScene();
    const std::array<uint64_t, 3> second = RunScene();
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first[k], second[k]);
        EXPECT_EQ(first[k], kGolden[k]) << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first[k];
    }
}

}  // namespace
