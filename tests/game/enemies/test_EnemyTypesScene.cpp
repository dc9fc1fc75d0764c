// The scene of the 36 level-mode types (TypesScene.h) in the booted game, in rm_level_mode, with the game's
// own return from below the room (MovementWorld.h): its state hashes at frames 60, 600 and 1800 are the
// committed golden values, and two boots give the same ones. The types set themselves up, move, fire and
// come back from below the room as they go.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "MovementWorld.h"
#include "TypesScene.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(ready);

namespace {

constexpr std::array<int32_t, 3> kFrames = {60, 600, 1800};

// The scene's state after each of kFrames frames. A change in what the types' set-ups and steps, their
// patterns, shots and return (or the engine under them) do changes these values; the commit that changes
// them says why. To update: run this test and take the values the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0xd4ac7bbd2bce595d, 0xacc3e13d90ca1ca1, 0xa9e1e83e3bce843b};

std::array<uint64_t, 3> RunScene() {
    std::array<uint64_t, 3> hashes{};
    movementtest::World world(true);
    world.game().SeedFromTheFakeClock();
    if (!world.Start()) {
        ADD_FAILURE() << nebulatest::Game::Log();
        return hashes;
    }
    world.StopDrawing();
    const typesscene::Ids ids = typesscene::Build();
    world.Frames(1);
    // Every type set itself up in its first step.
    for (const double id : ids.enemies) {
        CInstance* e = nebula::FindInstance(id);
        EXPECT_NE(e, nullptr);
        if (e != nullptr) {
            EXPECT_EQ(nebula::Get(e, var::ready).Real(), 1) << e->objectIndex;
        }
    }
    int32_t frame = 1;
    size_t shots = 0, markers = 0;
    for (size_t k = 0; k < kFrames.size(); ++k) {
        while (frame < kFrames[k]) {
            frame += world.Frames(1);
            shots = std::max(shots, nebulatest::Game::Instances(nebula::obj_enemyweapon_1).size());
            markers = std::max(markers, nebulatest::Game::Instances(nebula::obj_enemy_moveback).size());
        }
        hashes[k] = miniworld::StateHash();
    }
    // The scene is at work: shots fly and enemies come back from below the room.
    EXPECT_GT(shots, 10u);
    EXPECT_GT(markers, 0u);
    EXPECT_EQ(nebulatest::Game::Log().find("ERROR in"), std::string::npos) << nebulatest::Game::Log();
    return hashes;
}

TEST(EnemyTypesScene, StateHashesAtFrames60600And1800AreGoldenAndTheSameWhenBootedTwice) {
    const std::array<uint64_t, 3> first = RunScene();
    const std::array<uint64_t, 3> second = RunScene();
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first[k], second[k]);
        EXPECT_EQ(first[k], kGolden[k]) << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first[k];
    }
}

}  // namespace
