// A scene of one enemy per path, steering, orbit, bounce and firing pattern, with a ship standing where it is
// placed, in the booted game in rm_level_mode with the game's own return from below the room (MovementWorld.h): the
// scene's state hashes at frames 120, 600 and 1200 are the committed golden values, and two boots give the
// same ones. The enemies fire, launch homing shots and return from below the room as they go.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MovementWorld.h"
#include "support/StateHash.h"

namespace {

constexpr std::array<int32_t, 3> kFrames = {120, 600, 1200};

// The scene's state after each of kFrames frames. A change in what the patterns, the shots they fire, the
// homing shot or the return (or the engine under them) do changes these values; the commit that changes them
// says why. To update: run this test and take the values the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0xe1c339449082c27f, 0x63779b1267ab80ab, 0x229b7a8c9ff8cf66};

struct Start {
    int32_t object;
    double pattern, x, y;
    std::vector<std::pair<std::string, double>> pre;
};

const std::vector<Start>& Starts() {
    using namespace nebula;
    static const std::vector<Start> kStarts = {
        {obj_enemy_1, 6, 64, -32, {}},
        {obj_enemy_1, 7, 960, -32, {}},
        {obj_enemy_1, 9, 200, -32, {{"spd", 3}}},
        {obj_enemy_1, 10, 512, 64, {}},
        {obj_enemy_1, 11, 800, -32, {{"spd", 3}}},
        {obj_enemy_1, 15, 300, -64, {}},
        {obj_enemy_1, 16, 512, -32, {}},
        {obj_enemy_1, 21, 700, -32, {{"pth_index", pth_movement_13}, {"spd", 4}}},
        {obj_enemy_1, 24, 400, -32, {{"pth_index", pth_movement_3}}},
        {obj_enemy_1, 26, 150, -32, {}},
        {obj_enemy_1, 30, 600, -32, {}},
        {obj_enemy_1, 102, 820, -32, {}},
        {obj_enemy_1, 110, 200, -128, {}},
        {obj_enemy_1, 111, 800, -128, {}},
        {obj_enemy_1, 148, 100, 64, {}},
        {obj_enemy_1, 149, 900, 64, {}},
        {obj_enemy_1, 152, 300, -96, {}},
        {obj_enemy_1, 155, 700, -96, {}},
        {obj_enemy_1, 158, 512, -64, {}},
        {obj_enemy_1, 162, 250, -64, {}},
        {obj_enemy_1, 165, -200, 160, {}},
        {obj_enemy_1, 100, 450, -32, {}},
        {obj_enemy_1, 104, 100, 200, {}},
        {obj_enemy_1, 105, 880, 100, {}},
        {obj_enemy_1, 141, 600, 300, {}},
        {obj_enemy_1, 142, 350, 150, {}},
        {obj_enemy_47, 147, 512, 200, {}},
        {obj_enemy_1, 144, 512, 100, {{"number", 0}}},
        {obj_enemy_1, 144, 512, 100, {{"number", 5}}},
        {obj_enemy_1, 157, 60, 60, {}},
        {obj_enemy_60, 160, 512, 0, {{"number", 0}}},
        {obj_enemy_60, 160, 512, 0, {{"number", 1}}},
        {obj_enemy_60, 160, 512, 0, {{"number", 2}}},
        {obj_enemy_1, 159, 150, -32, {}},
        {obj_enemy_1, 161, 870, -32, {}},
        {obj_enemy_1, 164, 400, -32, {}},
        {obj_enemy_1, 167, 650, -32, {}},
    };
    return kStarts;
}

std::array<uint64_t, 3> RunScene() {
    std::array<uint64_t, 3> hashes{};
    movementtest::World world(true);
    world.game().SeedFromTheFakeClock();
    if (!world.Start()) {
        ADD_FAILURE() << nebulatest::Game::Log();
        return hashes;
    }
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {106});
    nebula::SetGlobal(var::level, 0);
    movementtest::CreateShip(480, 680);
    for (const Start& s : Starts()) movementtest::CreateEnemyOf(s.object, s.pattern, s.x, s.y, s.pre, std::nullopt, {});
    int32_t frame = 0;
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
    EXPECT_GT(shots, 50u);
    EXPECT_GT(markers, 0u);
    EXPECT_EQ(nebulatest::Game::Log().find("ERROR in"), std::string::npos) << nebulatest::Game::Log();
    return hashes;
}

TEST(EnemyPatternScene, StateHashesAtFrames120600And1200AreGoldenAndTheSameWhenBootedTwice) {
    const std::array<uint64_t, 3> first = RunScene();
    const std::array<uint64_t, 3> second = RunScene();
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first[k], second[k]);
        EXPECT_EQ(first[k], kGolden[k]) << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first[k];
    }
}

}  // namespace
