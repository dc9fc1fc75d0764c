// The movement scene (MovementScene.h: a ship standing where it is placed and one enemy per swing, glide and
// hop pattern) in the booted game, in rm_level_mode: the enemies stand where the model (movement_model.py) puts them at
// frames 60, 300 and 600, the scene's state hashes at those frames are the committed golden values, and two
// boots give the same ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "MovementWorld.h"
#include "support/StateHash.h"

namespace {

constexpr std::array<int32_t, 3> kFrames = {60, 300, 600};

// The scene's state after each of kFrames frames. A change in what the patterns (or the engine under them)
// do changes these values; the commit that changes them says why. To update: run this test and take the
// values the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0x3a4743c6d561f78e, 0xacc12d6e9a81039c, 0x8f0aaf03dd8fa926};

std::array<uint64_t, 3> RunScene() {
    std::array<uint64_t, 3> hashes{};
    movementtest::World world;
    world.game().SeedFromTheFakeClock();
    if (!world.Start()) {
        ADD_FAILURE() << nebulatest::Game::Log();
        return hashes;
    }
    const movementtest::SceneIds ids = movementtest::BuildScene();
    const auto& scene = movementtest::Model().scene;
    EXPECT_EQ(ids.enemies.size(), scene.size());
    int32_t frame = 0;
    for (size_t k = 0; k < kFrames.size(); ++k) {
        frame += world.Frames(kFrames[k] - frame);
        EXPECT_EQ(frame, kFrames[k]);
        hashes[k] = miniworld::StateHash();
        for (size_t i = 0; i < ids.enemies.size() && i < scene.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << scene[i].name << " at frame " << frame);
            CInstance* e = nebula::FindInstance(ids.enemies[i]);
            EXPECT_NE(e, nullptr);
            if (e == nullptr) continue;
            const auto& [x, y] = scene[i].at.at(frame);
            EXPECT_NEAR(movementtest::Read(e, "x"), x, 1e-9);
            EXPECT_NEAR(movementtest::Read(e, "y"), y, 1e-9);
        }
    }
    return hashes;
}

TEST(EnemyMovementScene, StateHashesAtFrames60300And600AreGoldenAndTheSameWhenBootedTwice) {
    ASSERT_TRUE(movementtest::Model().ok);
    const std::array<uint64_t, 3> first = RunScene();
    const std::array<uint64_t, 3> second = RunScene();
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first[k], second[k]);
        EXPECT_EQ(first[k], kGolden[k]) << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first[k];
    }
}

}  // namespace
