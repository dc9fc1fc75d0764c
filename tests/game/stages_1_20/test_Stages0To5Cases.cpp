// The tutorial's own statements and the edge cases of stages 4 and 5 in the booted game: the message faded
// in anew at each wave and the triple shot taken away before wave 4's enemy, a tutorial without its message
// object, the pickup of wave 3 taken before and after wave 4 starts, stage 4 in a room 800 wide, stage
// 5's closing wave in the step after the boss is gone, and stage 3's room width read anew for each create.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageWorld.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

namespace {

using nebulatest::Game;
using stagetest::StageWorld;

size_t Count(int32_t object) { return Game::Instances(object).size(); }
double Global(const nebula::Variable& v) { return nebula::GetGlobal(v).Real(); }

// Every message object's alpha, in list order.
std::vector<double> Alphas() {
    std::vector<double> out;
    for (CInstance* t : Game::Instances(nebula::obj_tutorial)) out.push_back(nebula::Get(t, var::alpha).Real());
    return out;
}

// The pickup put on the ship until it is taken (at most 30 frames): true when it was.
bool Take(StageWorld& world, CInstance* pickup) {
    CInstance* ship = Game::First(nebula::obj_player);
    if (ship == nullptr) return false;
    for (int n = 0; n < 30; ++n) {
        if (Count(nebula::obj_powerup_triple_shot) == 0) return true;
        nebula::Set(pickup, var::x, nebula::Get(ship, var::x));
        nebula::Set(pickup, var::y, nebula::Get(ship, var::y));
        world.Step();
    }
    return Count(nebula::obj_powerup_triple_shot) == 0;
}

// Waves 1 to 5 begin with the message at alpha 0 (seen at each wave's first create, and right after the
// closing wave's call), and wave 4's enemy comes after the shot power-up and its time are cleared.
TEST(Tutorial, EachWaveFadesTheMessageInAndWave4ClearsTheShotFirst) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    std::vector<std::string> seen;
    world.OnSpawn([&](const stagetest::Made&) {
        const double wave = StageWorld::Wave();
        if (wave < 1 || StageWorld::Controller() == nullptr) return;
        const std::vector<double> a = Alphas();
        seen.push_back("wave " + std::to_string(static_cast<int>(wave)) + " alpha " +
                       (a.size() == 1 ? std::to_string(a[0]) : "?") +
                       (wave == 4 ? " powerup " + std::to_string(Global(var::powerup)) + " time " +
                                        std::to_string(Global(var::poweruptime))
                                  : ""));
    });
    world.AfterAdvance([&](CInstance*, int32_t, bool moved) {
        if (moved && StageWorld::Wave() == 5) {
            const std::vector<double> a = Alphas();
            seen.push_back("wave 5 alpha " + (a.size() == 1 ? std::to_string(a[0]) : "?"));
        }
    });
    ASSERT_TRUE(world.Enter(0));
    // The message has faded in part of the way before each wave; the shot power-up is held when wave 4 comes.
    world.BeforeAdvance([](CInstance*, int32_t) {
        if (StageWorld::Wave() == 3) {
            nebula::SetGlobal(var::powerup, 1);
            nebula::SetGlobal(var::poweruptime, 7.5);
        }
    });
    world.Step(20);
    ASSERT_GT(Alphas().at(0), 0.3);
    ASSERT_TRUE(world.DriveToWin());
    const std::vector<std::string> expected = {
        "wave 1 alpha 0.000000", "wave 2 alpha 0.000000", "wave 3 alpha 0.000000",
        "wave 3 alpha 0.000000", "wave 3 alpha 0.000000", "wave 3 alpha 0.000000",
        "wave 3 alpha 0.000000", "wave 3 alpha 0.000000", "wave 4 alpha 0.000000 powerup 0.000000 time 0.000000",
        "wave 5 alpha 0.000000"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(StageWorld::Win(), 1);
}

// With the message object gone, waves 1 to 5 still come and the tutorial is won, with no error.
TEST(Tutorial, WithoutItsMessageObjectTheStageRunsToItsEnd) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(0));
    ASSERT_EQ(Count(nebula::obj_tutorial), 1u);
    nebula::With(nullptr, nullptr, nebula::obj_tutorial,
                 [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
    ASSERT_TRUE(world.DriveToWin());
    EXPECT_EQ(StageWorld::Wave(), 5);
    EXPECT_EQ(world.run().Counts(), (std::vector<size_t>{2, 1, 1, 6, 1, 0}));
    EXPECT_EQ(Count(nebula::obj_tutorial), 0u);
    EXPECT_EQ(Game::Log().find("Unable to find"), std::string::npos) << Game::Log();
}

// Wave 3's triple shot taken while its enemies stand is gone when wave 4 starts, seconds left or not; one
// still falling when wave 4 starts can still be taken then, and keeps its 10 seconds through wave 4.
TEST(Tutorial, TheTripleShotOfWave3) {
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "taken in wave 3" : "taken in wave 4");
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(0));
        while (StageWorld::Wave() < 3 && world.frame() < 200) {
            StageWorld::Kill();
            world.Step();
        }
        ASSERT_EQ(StageWorld::Wave(), 3);
        CInstance* pickup = Game::First(nebula::obj_powerup_triple_shot);
        ASSERT_NE(pickup, nullptr);
        if (before) {
            ASSERT_TRUE(Take(world, pickup));
            ASSERT_EQ(StageWorld::Wave(), 3);
            EXPECT_EQ(Global(var::powerup), 1);
            EXPECT_GT(Global(var::poweruptime), 9);
        }
        while (StageWorld::Wave() < 4 && world.frame() < 400) {
            StageWorld::Kill();
            world.Step();
        }
        ASSERT_EQ(StageWorld::Wave(), 4);
        EXPECT_EQ(Global(var::powerup), 0);
        EXPECT_EQ(Global(var::poweruptime), 0);
        if (before) continue;
        pickup = Game::First(nebula::obj_powerup_triple_shot);
        ASSERT_NE(pickup, nullptr) << "the pickup is still falling";
        ASSERT_TRUE(Take(world, pickup));
        EXPECT_EQ(Global(var::powerup), 1);
        world.Step(60);  // wave 4's enemy stands
        ASSERT_EQ(StageWorld::Wave(), 4);
        EXPECT_EQ(Global(var::powerup), 1);
        EXPECT_GT(Global(var::poweruptime), 8);
        ASSERT_TRUE(world.DriveToWin());
        EXPECT_EQ(Global(var::powerup), 1);
    }
}

// Stage 4 in a room 800 wide from its first create on: the side enemies keep their distance to the edges
// (192 and 608 in waves 0 and 1, 128 and 672 in wave 4), the rest is about the centre 400.
TEST(Stage4, ARoom800WideKeepsTheSideEnemiesAtTheirEdges) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    world.BeforeAdvance([](CInstance*, int32_t frame) {
        if (frame == 0) nebula::Set(nullptr, var::room_width, 800);
    });
    ASSERT_TRUE(world.Enter(4));
    ASSERT_TRUE(world.DriveToWin());
    ASSERT_EQ(world.run().roomWidth, 800);
    const auto& waves = world.run().waves;
    ASSERT_EQ(waves.size(), 6u);
    auto xs = [&](size_t wave, const char* object) {
        std::vector<float> out;
        for (const auto& m : waves[wave].made)
            if (m.object == object) out.push_back(m.x);
        return out;
    };
    EXPECT_EQ(xs(0, "obj_enemy_4"), (std::vector<float>{192, 608}));
    EXPECT_EQ(xs(1, "obj_enemy_4"), (std::vector<float>{192, 608}));
    EXPECT_EQ(xs(1, "obj_enemy_2"), (std::vector<float>{400}));
    EXPECT_EQ(xs(4, "obj_enemy_4"), (std::vector<float>{128, 672}));
    EXPECT_TRUE(world.Read("stages_1_20/stage_reader.py", "stages_1_20/stages_0_5_tables.txt"));
}

// Stage 3's wave 0 reads room_width anew for each of its 29 creates: with the width changed after every
// create, each x is its offset from the centre (as the room 1024 wide gives it) about the width then.
TEST(Stage3, EachCreateReadsTheRoomWidthAnew) {
    std::vector<double> offsets;
    {
        StageWorld world;  // one world at a time: this one ends before the next boots
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(3));
        ASSERT_EQ(world.run().waves.size(), 1u);
        for (const auto& m : world.run().waves[0].made) offsets.push_back(m.x - 512.0);
    }
    ASSERT_EQ(offsets.size(), 29u);
    std::vector<double> widths;
    {
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        widths.push_back(1000);
        world.BeforeAdvance([](CInstance*, int32_t frame) {
            if (frame == 0) nebula::Set(nullptr, var::room_width, 1000);
        });
        world.OnSpawn([&](const stagetest::Made&) {
            widths.push_back(1000 + 8 * static_cast<double>(widths.size()));
            nebula::Set(nullptr, var::room_width, widths.back());
        });
        ASSERT_TRUE(world.Enter(3));
        const auto& made = world.run().waves.at(0).made;
        ASSERT_EQ(made.size(), 29u);
        for (size_t k = 0; k < made.size(); ++k)
            EXPECT_EQ(made[k].x, static_cast<float>(widths[k] * 0.5 + offsets[k])) << "create " << k;
        nebula::Set(nullptr, var::room_width, 1024);
    }
}

// Stage 5: nothing comes while boss 1 stands; the closing wave, which makes nothing, comes in the step after
// the boss's last frame.
TEST(Stage5, TheClosingWaveComesInTheStepAfterTheBossIsGone) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(5));
    ASSERT_EQ(Count(nebula::obj_boss_1), 1u);
    world.Step(30);  // the boss enters
    EXPECT_EQ(StageWorld::Wave(), 0);
    int32_t lastBoss = world.frame();
    while (StageWorld::Wave() == 0 && world.frame() < 200) {
        StageWorld::Kill();
        world.Step();
        if (Count(nebula::obj_boss_1) > 0) lastBoss = world.frame();
    }
    ASSERT_EQ(StageWorld::Wave(), 1);
    EXPECT_EQ(StageWorld::Win(), 1);
    ASSERT_EQ(world.run().waves.size(), 2u);
    EXPECT_EQ(world.run().waves[1].frame, lastBoss + 1);
    EXPECT_TRUE(world.run().waves[1].made.empty());
}

}  // namespace
