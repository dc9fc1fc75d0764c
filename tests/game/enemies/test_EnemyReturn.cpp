// The return from below the room in the booted game, in rm_level_mode, frame by frame, with the game's own
// scr_enemy_moveback (MovementWorld.h): when an enemy returns, its marker's climb and the enemy it re-creates,
// the group returns by object and scale, and the members whose hit points are used up, which die in their
// own Step instead of returning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MovementWorld.h"

NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(yspeed);
NEBULA_VARIABLE(original_start_y);
NEBULA_VARIABLE(image_xscale);

namespace {

using movementtest::Alive;
using movementtest::Read;
using nebula::Get;
using nebula::Set;
using nebulatest::Game;

// Each test gets its own booted game, because the world is a member of the fixture. The tests
// place enemies with Enemy(), adjust them with Put(), run whole frames, then judge the outcome by
// which ids are alive, how many markers exist and the kill count.
class EnemyReturn : public ::testing::Test {
  protected:
    void SetUp() override {
        // If the boot fails, this assertion ends SetUp and the test body is not run, so the tests
        // can rely on a started world.
        ASSERT_TRUE(world_.Start());
        world_.StopDrawing();
        nebula::SetGlobal(var::level, 0);
        // Killed() is compared with absolute numbers, so the count has to start from 0.
        nebula::SetGlobal(var::enemies_killed, 0);
    }
    // An enemy of object set up on pattern 8 (no motion of its own) at (x, y), of that scale; its id.
    static double Enemy(double object, double x, double y, double scale = 1) {
        const double id = movementtest::Create(object, x, y);
        nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance* other) {
            // -1 turns alarm 0 off, so its event cannot run in a later frame on top of the set-up
            // done by hand here.
            Set(self, var::alarm, 0, -1);
            Set(self, var::scale, scale);
            Set(self, var::first, 1);
            nebula::Call(self, other, fn::scr_enemy_init, {50, 5, 2, 0});
            nebula::Call(self, other, fn::scr_enemy_movement_set, {8});
        });
        // The id is handed out, not the instance, because the tests ask Alive() about enemies that
        // a frame may have destroyed.
        return id;
    }
    static void Put(double id, const char* name, double value) {
        movementtest::Write(nebula::FindInstance(id), name, value);
    }
    static size_t Markers() { return Game::Instances(nebula::obj_enemy_moveback).size(); }
    static double Killed() { return nebula::GetGlobal(var::enemies_killed).Real(); }

    movementtest::World world_{true};
};

// The bound is strict: y = 768 stays and 768.5 returns. The marker's x of 600 shows which of the
// two left, and a return adds nothing to the kill count.
TEST_F(EnemyReturn, AnEnemyReturnsOnlyOnceItIsBelowTheRoomsBottomRow) {
    const double at = Enemy(nebula::obj_enemy_1, 300, 768);
    const double below = Enemy(nebula::obj_enemy_1, 600, 768.5);
    world_.Frames(1);
    EXPECT_TRUE(Alive(at));
    EXPECT_FALSE(Alive(below));
    ASSERT_EQ(Markers(), 1u);
    EXPECT_EQ(Read(Game::First(nebula::obj_enemy_moveback), "x"), 600);
    EXPECT_EQ(Killed(), 0);
}

TEST_F(EnemyReturn, ADeadEnemyBelowTheRoomLeavesNoMarkerAndIsCountedOnce) {
    const double id = Enemy(nebula::obj_enemy_1, 300, 800);
    Put(id, "hp", 0);
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
    // A second frame would show a late marker or a second count for the same death.
    world_.Frames(1);
    EXPECT_EQ(Markers(), 0u);
    EXPECT_EQ(Killed(), 1);
}

TEST_F(EnemyReturn, AMarkerClimbsSwellingAndShrinkingAndRecreatesTheEnemyInItsHundredthStep) {
    // Created at -64 and only then moved to 800, so that its start row lies above the room and
    // differs from the row it leaves from.
    const double id = Enemy(nebula::obj_enemy_1, 300, -64);
    Put(id, "y", 800);
    Put(id, "hp", 12);
    nebula::With(nullptr, nullptr, id, [](CInstance* self, CInstance*) { Set(self, var::tothp, 40); });
    world_.Frames(1);
    ASSERT_EQ(Markers(), 1u);
    CInstance* m = Game::First(nebula::obj_enemy_moveback);
    // The climb from 800 to -64 is 864 pixels, which over 100 steps gives 8.64 a step.
    EXPECT_NEAR(Get(m, var::yspeed).Real(), 8.64, 1e-12);
    EXPECT_EQ(Get(m, var::original_start_y).Real(), -64);
    double biggest = 0;
    for (int step = 1; step < 100; ++step) {
        // The row is read before the frame, because the size change in a step is judged by where
        // the marker stood when the step began: growing below row 512, shrinking above row 128,
        // steady between.
        const double y = Read(m, "y"), before = Get(m, var::image_xscale).Real();
        world_.Frames(1);
        // This also guards the reads through m, which are valid only while the marker exists.
        ASSERT_EQ(Markers(), 1u) << step;
        const double after = Get(m, var::image_xscale).Real();
        if (y > 512) {
            EXPECT_GT(after, before) << step;
        } else if (y < 128) {
            EXPECT_LT(after, before) << step;
        } else {
            EXPECT_EQ(after, before) << step;
        }
        biggest = std::max(biggest, after);
    }
    // (15/16)^33 is about 0.119, so the peak is near 1.88 and 1.85 leaves a small margin.
    EXPECT_GT(biggest, 1.85);  // 2 - (15/16)^33 after the 33 steps above row 512
    EXPECT_EQ(Game::Instances(nebula::obj_enemy_1).size(), 0u);
    world_.Frames(1);  // its 100th step
    EXPECT_EQ(Markers(), 0u);
    CInstance* back = Game::First(nebula::obj_enemy_1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Read(back, "x"), 300);
    EXPECT_EQ(Read(back, "y"), -64);
    EXPECT_EQ(Read(back, "hp"), 12);
    EXPECT_EQ(Get(back, var::tothp).Real(), 40);
    // Enemy() set first to 1, so 0 here is not a value left over from the helper.
    EXPECT_EQ(Get(back, var::first).Real(), 0);
}

// Only a is below the room, yet b and c go with it from inside. The fourth has the same object but
// scale 2, so it stays, leaving three markers.
TEST_F(EnemyReturn, AFormationReturnsAsAGroupOfItsObjectAndScale) {
    const double a = Enemy(nebula::obj_enemy_5, 200, 800);
    const double b = Enemy(nebula::obj_enemy_5, 400, 300);
    const double c = Enemy(nebula::obj_enemy_5, 600, 100);
    const double big = Enemy(nebula::obj_enemy_5, 800, 300, 2);
    world_.Frames(1);
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(Alive(b));
    EXPECT_FALSE(Alive(c));
    EXPECT_TRUE(Alive(big));
    EXPECT_EQ(Markers(), 3u);
}

TEST_F(EnemyReturn, Enemy3SendsBackEnemy35OfItsScale) {
    const double three = Enemy(nebula::obj_enemy_3, 200, 800);
    const double partner = Enemy(nebula::obj_enemy_35, 400, 300);
    // Scale 1.5 against the 1 of the enemy below, so this one must stay.
    const double other = Enemy(nebula::obj_enemy_35, 600, 300, 1.5);
    world_.Frames(1);
    EXPECT_FALSE(Alive(three));
    EXPECT_FALSE(Alive(partner));
    EXPECT_TRUE(Alive(other));
    EXPECT_EQ(Markers(), 2u);
}

TEST_F(EnemyReturn, AGroupMemberWithoutHitPointsDiesInItsOwnStepInsteadOfReturning) {
    const double dead = Enemy(nebula::obj_enemy_5, 400, 300);
    const double below = Enemy(nebula::obj_enemy_5, 200, -64);
    Put(below, "y", 800);
    Put(dead, "hp", 0);
    // Two frames give the member without hit points time to die in its own Step, and the single
    // marker left belongs to the other enemy.
    world_.Frames(2);
    EXPECT_FALSE(Alive(dead));
    EXPECT_FALSE(Alive(below));
    EXPECT_EQ(Markers(), 1u);
    EXPECT_EQ(Killed(), 1);
}

TEST_F(EnemyReturn, AReturnedEnemy38ShowsFrame1AndAReturnedEnemy29KeepsItsSpd) {
    const double e38 = Enemy(nebula::obj_enemy_38, 300, -64);
    const double e29 = Enemy(nebula::obj_enemy_29, 600, -64);
    Put(e38, "y", 800);
    Put(e29, "y", 800);
    // Written after Enemy() has run the set-up scripts, so they cannot overwrite it.
    Put(e29, "spd", 7.5);
    // One frame for the enemies to leave, then the marker's 100 steps.
    world_.Frames(101);
    EXPECT_EQ(Markers(), 0u);
    CInstance* back38 = Game::First(nebula::obj_enemy_38);
    CInstance* back29 = Game::First(nebula::obj_enemy_29);
    ASSERT_NE(back38, nullptr);
    ASSERT_NE(back29, nullptr);
    EXPECT_EQ(Read(back38, "image_index"), 1);
    EXPECT_EQ(Read(back29, "spd"), 7.5);
}

}  // namespace
