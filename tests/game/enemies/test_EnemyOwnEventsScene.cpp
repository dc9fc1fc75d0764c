// The scenes of the types with events of their own (OwnEventsScene.h) in the booted game, with the game's own
// return from below the room (MovementWorld.h): the level scene in rm_level_mode and stage H7's types in
// rm_hardcore_mode. Each scene's state hashes at frames 120, 600 and 1800 are the committed golden values, and
// two boots give the same ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "MovementWorld.h"
#include "OwnEventsScene.h"
#include "support/StateHash.h"

namespace {

constexpr std::array<int32_t, 3> kFrames = {120, 600, 1800};

// The scenes' state after each of kFrames frames. A change in what these types' events, the patterns and
// shots they use, or the engine under them do changes these values; the commit that changes them says why.
// To update: run this test and take the values the failure prints.
constexpr std::array<uint64_t, 3> kLevelGolden = {0x73b5eb9b28353aee, 0x0ae6fa60d0b6b6f0, 0xf8864eefcb0a6b4b};
constexpr std::array<uint64_t, 3> kHardcoreGolden = {0xb209312c992fe79e, 0xcb8661095e074a4e, 0xc7e6c4afe53c4484};

struct Seen {
    std::array<uint64_t, 3> hashes{};
    size_t shots = 0, bombs = 0;
};

Seen RunScene(bool hardcore) {
    Seen seen;
    movementtest::World world(true);
    world.game().SeedFromTheFakeClock();
    if (!world.Start()) {
        ADD_FAILURE() << nebulatest::Game::Log();
        return seen;
    }
    if (hardcore) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_hardcore_mode});
        world.Frames(1);
        EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_hardcore_mode);
        world.Clear();
    }
    world.StopDrawing();
    owneventsscene::Build(hardcore ? owneventsscene::HardcoreScene() : owneventsscene::LevelScene(),
                          hardcore ? 118 : 116);
    int32_t frame = 0;
    for (size_t k = 0; k < kFrames.size(); ++k) {
        while (frame < kFrames[k]) {
            frame += world.Frames(1);
            seen.shots = std::max(seen.shots, nebulatest::Game::Instances(nebula::obj_enemyweapon_1).size() +
                                                  nebulatest::Game::Instances(nebula::obj_enemy_18_weapon).size());
            seen.bombs = std::max(seen.bombs, nebulatest::Game::Instances(nebula::obj_bomb).size() +
                                                  nebulatest::Game::Instances(nebula::obj_bomb_explosion).size());
        }
        seen.hashes[k] = miniworld::StateHash();
    }
    EXPECT_EQ(nebulatest::Game::Log().find("ERROR in"), std::string::npos) << nebulatest::Game::Log();
    return seen;
}

void ExpectGolden(bool hardcore, const std::array<uint64_t, 3>& golden) {
    const Seen first = RunScene(hardcore);
    const Seen second = RunScene(hardcore);
    // The scene is at work: shots fly and bombs fall.
    EXPECT_GT(first.shots, 20u);
    EXPECT_GT(first.bombs, 0u);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], golden[k])
            << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first.hashes[k];
    }
}

TEST(EnemyOwnEventsScene, TheLevelScenesStateHashesAtFrames120600And1800AreGoldenAndTheSameWhenBootedTwice) {
    ExpectGolden(false, kLevelGolden);
}

TEST(EnemyOwnEventsScene, TheHardcoreScenesStateHashesAtFrames120600And1800AreGoldenAndTheSameWhenBootedTwice) {
    ExpectGolden(true, kHardcoreGolden);
}

}  // namespace
