// The steering, orbit and bounce patterns and the firing patterns in the booted game, in rm_level_mode, frame
// by frame (MovementWorld.h), through the edge cases their descriptions list: the descent and the ring of
// 100 and its single homing shot, the pull of 105, the walls of 142, the rings of 144 and 160, the bounce of
// 141, and the shots of 159, 161, 164 and 167.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "MovementWorld.h"

NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_blend);

namespace {

using movementtest::Read;
using nebula::Get;
using nebula::Set;
using nebulatest::Game;

// Each test gets a fixture of its own, and so a freshly booted world: instances, timers and
// globals left by one test do not reach the next.
class EnemyOrbitAndFiring : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion here leaves SetUp and keeps the test body from running, so the lines
        // below and the tests can count on a booted, emptied level room.
        ASSERT_TRUE(world_.Start());
        world_.StopDrawing();
        // Set before a test creates its first enemy, because Create reads global.level for its
        // modifier.
        nebula::SetGlobal(var::level, 0);
    }

    // An enemy of object on pattern, set up as the model's starts are (MovementScene.h), with values put
    // before (pre) and after (post) the set-up; the instance.
    static CInstance* Enemy(double object, double pattern, double x, double y,
                            std::vector<std::pair<std::string, double>> pre = {},
                            std::vector<std::pair<std::string, double>> post = {}) {
        const double id = movementtest::Create(object, x, y);
        // The order matters: pre goes in before the set-up, so that the set-up can use it (the
        // ring patterns take their number this way), and post goes in after it, so that a value
        // such as hspeed is not overwritten by the pattern's own. Unlike in CreateEnemyOf, a
        // "level" in pre gets no special treatment here and would be written to the enemy.
        nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance* other) {
            Set(self, var::alarm, 0, -1);
            Set(self, var::scale, 1);
            Set(self, var::first, 1);
            for (const auto& [name, value] : pre) movementtest::Write(self, name, value);
            nebula::Call(self, other, fn::scr_enemy_init, {50, 5, 2, 0});
            nebula::Call(self, other, fn::scr_enemy_movement_set, {pattern});
            for (const auto& [name, value] : post) movementtest::Write(self, name, value);
        });
        return nebula::FindInstance(id);
    }
    // The game's own point_direction, so that expected angles follow the same convention as the
    // shots' direction: degrees, with 270 pointing down the screen.
    static double Direction(double x1, double y1, double x2, double y2) {
        return nebula::CallValue(nullptr, nullptr, fn::point_direction, {x1, y1, x2, y2}).Real();
    }
    static size_t Count(int32_t object) { return Game::Instances(object).size(); }

    movementtest::World world_;
};

// ---------------------------------------------------------------- 100

TEST_F(EnemyOrbitAndFiring, Pattern100DescendsPastRow128ThenCirclesTheShip) {
    movementtest::CreateShip(480, 680);
    CInstance* e = Enemy(nebula::obj_enemy_1, 100, 300, 128);
    ASSERT_NE(e, nullptr);
    world_.Frames(1);
    // Exactly on row 128 it keeps descending.
    EXPECT_EQ(Read(e, "rotate"), 0);
    EXPECT_EQ(Read(e, "vspeed"), 4);
    EXPECT_EQ(Read(e, "y"), 132);
    // The row is tested before the move: the first step saw y 128 and moved on to 132, so only
    // this second step finds the enemy past the row, stops it and starts the circling.
    world_.Frames(1);
    EXPECT_EQ(Read(e, "rotate"), 1);
    EXPECT_EQ(Read(e, "vspeed"), 0);
    EXPECT_EQ(Read(e, "dir"), 1.5);
    // The radius swings between about 288 and 96 around 192.
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 400; ++i) {
        world_.Frames(1);
        lo = std::min(lo, Read(e, "dist"));
        hi = std::max(hi, Read(e, "dist"));
    }
    EXPECT_NEAR(lo, 96, 4);
    EXPECT_NEAR(hi, 288, 1);
}

TEST_F(EnemyOrbitAndFiring, Pattern100WithoutAShipStandsOnRow128WithItsRadiusSwinging) {
    CInstance* e = Enemy(nebula::obj_enemy_1, 100, 300, 100);
    ASSERT_NE(e, nullptr);
    world_.Frames(9);  // 100 + 8 x 4 = 132: below the row after the eighth step, stopped in the ninth
    EXPECT_EQ(Read(e, "rotate"), 1);
    const double y = Read(e, "y"), x = Read(e, "x");
    EXPECT_EQ(y, 132);
    const double dist = Read(e, "dist");
    world_.Frames(50);
    EXPECT_EQ(Read(e, "x"), x);
    EXPECT_EQ(Read(e, "y"), y);
    // Only the radius goes on changing without a ship; the position above is compared exactly, as
    // nothing may move the enemy.
    EXPECT_NE(Read(e, "dist"), dist);
}

TEST_F(EnemyOrbitAndFiring, TwoPattern100EnemiesNeverHaveTwoHomingShotsInTheAir) {
    movementtest::CreateShip(480, 680);
    // Both start at the same height and so pass row 128 in the same step (33 x 4 = 132), which has
    // them circling, and ready to fire, together.
    Enemy(nebula::obj_enemy_1, 100, 300, 0);
    Enemy(nebula::obj_enemy_1, 100, 700, 0);
    size_t most = 0;
    for (int i = 0; i < 4000; ++i) {
        world_.Frames(1);
        most = std::max(most, Count(nebula::obj_weapon_follow));
    }
    // Equality checks two things: at least one homing shot was seen, and no frame ended with two.
    EXPECT_EQ(most, 1u);
}

// ---------------------------------------------------------------- steering, walls, rings, bounce

TEST_F(EnemyOrbitAndFiring, Pattern105SwingsUpAndDownThroughTheMiddleOfItsStartColumn) {
    CInstance* e = Enemy(nebula::obj_enemy_1, 105, 100, 100);
    ASSERT_NE(e, nullptr);
    bool below = false, backAbove = false;
    double fastest = 0;
    for (int i = 0; i < 300; ++i) {
        world_.Frames(1);
        EXPECT_NEAR(Read(e, "x"), 100, 0.01);
        fastest = std::max(fastest, Get(e, var::speed).Real());
        if (Read(e, "y") > 384) below = true;
        // Counts only after the enemy has been below the middle row; it starts at y 100, so
        // without that condition the first frame would already pass.
        if (below && Read(e, "y") < 384) backAbove = true;
    }
    EXPECT_TRUE(below);
    EXPECT_TRUE(backAbove);
    EXPECT_LE(fastest, 7 + 1e-6);
}

TEST_F(EnemyOrbitAndFiring, Pattern142OutsideTheLeftWallIsTurnedOnlyWhenMovingLeftAtHalfItsSpeed) {
    // Separate rows for the two enemies, and hspeed given after the set-up. The first is already
    // moving back in and goes from -50 to -48. The second is turned from -2 to 1 before the motion
    // of the same step, so it ends at -49 and not at -52.
    CInstance* in = Enemy(nebula::obj_enemy_1, 142, -50, 300, {}, {{"hspeed", 2}});
    CInstance* out = Enemy(nebula::obj_enemy_1, 142, -50, 400, {}, {{"hspeed", -2}});
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    world_.Frames(1);
    EXPECT_EQ(Read(in, "hspeed"), 2);
    EXPECT_EQ(Read(in, "x"), -48);
    EXPECT_EQ(Read(out, "hspeed"), 1);
    EXPECT_EQ(Read(out, "x"), -49);
}

TEST_F(EnemyOrbitAndFiring, Pattern144StandsOnTheRingAboutEnemy47ByItsNumber) {
    movementtest::Create(nebula::obj_enemy_47, 512, 300);
    // The start at (100, 100) plays no part in the result: the first step puts each enemy on the
    // ring, number 0 at 512 + 96 = 608 and number 9 at 324 degrees, which is 9 x 36.
    CInstance* zero = Enemy(nebula::obj_enemy_1, 144, 100, 100, {{"number", 0}});
    CInstance* nine = Enemy(nebula::obj_enemy_1, 144, 100, 100, {{"number", 9}});
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(nine, nullptr);
    world_.Frames(1);
    // The set-up's dist 96 and dir 0 in the first step.
    EXPECT_EQ(Read(zero, "x"), 608);
    EXPECT_EQ(Read(zero, "y"), 300);
    EXPECT_NEAR(Direction(512, 300, Read(nine, "x"), Read(nine, "y")), 324, 1e-3);
    EXPECT_NEAR(std::hypot(Read(nine, "x") - 512, Read(nine, "y") - 300), 96, 1e-3);
}

TEST_F(EnemyOrbitAndFiring, Pattern160SpacesTheRingByTheNumberOfEnemy60Alive) {
    // Ids are kept instead of pointers because one of the enemies is destroyed halfway; each look
    // finds the instances again.
    std::vector<double> ids;
    for (int n = 0; n < 4; ++n) {
        CInstance* e = Enemy(nebula::obj_enemy_60, 160, 512, 100, {{"number", n}});
        ASSERT_NE(e, nullptr);
        ids.push_back(e->id);
    }
    // The angles of the first count enemies about the middle of the room. Every one of them must
    // still exist, since the instance found is read without a check; hence 3 after the last enemy
    // is destroyed.
    const auto angles = [&](size_t count) {
        std::vector<double> out;
        for (size_t i = 0; i < count; ++i) {
            CInstance* e = nebula::FindInstance(ids[i]);
            out.push_back(Direction(512, 384, Read(e, "x"), Read(e, "y")));
        }
        return out;
    };
    world_.Frames(150);
    const std::vector<double> four = angles(4);
    // Adding 1 before the fmod and taking it off after keeps an angle just under 360 close to 0:
    // 359.8 becomes 360.8, then 0.8, then -0.2, which is within 1 of the 0 expected for number 0.
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(std::fmod(four[n] + 1, 360) - 1, 90 * n, 1) << n;
    // The highest number goes, so 0 to 2 remain without a gap and the spacing should widen from
    // 360 / 4 = 90 to 360 / 3 = 120.
    nebula::With(nullptr, nullptr, ids[3],
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    world_.Frames(150);
    const std::vector<double> three = angles(3);
    for (int n = 0; n < 3; ++n) EXPECT_NEAR(std::fmod(three[n] + 1, 360) - 1, 120 * n, 1) << n;
}

TEST_F(EnemyOrbitAndFiring, Pattern141OnTheCentreLineBouncesVerticallyOnly) {
    CInstance* e = Enemy(nebula::obj_enemy_1, 141, 512, 300);
    ASSERT_NE(e, nullptr);
    std::set<double> ys;
    for (int i = 0; i < 400; ++i) {
        world_.Frames(1);
        EXPECT_EQ(Read(e, "x"), 512);
        ys.insert(Read(e, "yspd"));
    }
    // The set holds each distinct yspd seen, so this demands that both directions occur and that a
    // bounce never changes the size of the speed.
    EXPECT_EQ(ys, (std::set<double>{-3, 3}));
}

// ---------------------------------------------------------------- firing

TEST_F(EnemyOrbitAndFiring, Pattern159BelowTheMiddleRowSitsOnItAndFiresInItsFirstStep) {
    CInstance* e = Enemy(nebula::obj_enemy_1, 159, 300, 500);
    ASSERT_NE(e, nullptr);
    world_.Frames(1);
    EXPECT_EQ(Read(e, "y"), 384);
    EXPECT_EQ(Read(e, "spd"), 0.25);
    const std::vector<CInstance*> shots = Game::Instances(nebula::obj_enemyweapon_1);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(Get(shots[0], var::direction).Real()), 270.25f);
    EXPECT_FLOAT_EQ(static_cast<float>(Get(shots[0], var::speed).Real()), 10);
    world_.Frames(9);
    // One shot a step: the first from above and nine more, without a ship in the room.
    EXPECT_EQ(Count(nebula::obj_enemyweapon_1), 10u);
}

TEST_F(EnemyOrbitAndFiring, Pattern161ThrowsEvery61StepsAndAtOnceWhenAShipReturns) {
    CInstance* e = Enemy(nebula::obj_enemy_1, 161, 300, 0);
    ASSERT_NE(e, nullptr);
    world_.Frames(100);
    EXPECT_EQ(Read(e, "timer_bomb"), 100);
    EXPECT_EQ(Count(nebula::obj_flying_bomb), 0u);
    movementtest::CreateShip(480, 680);
    // The timer went on past 60 while there was nobody to throw at, so the first step with a ship
    // throws at once and starts the count again.
    world_.Frames(1);
    EXPECT_EQ(Read(e, "timer_bomb"), 0);
    EXPECT_EQ(Count(nebula::obj_flying_bomb), 1u);
    world_.Frames(60);
    EXPECT_EQ(Read(e, "timer_bomb"), 60);
    // The 61st step after the throw; the timer back at 0 stands for the next one.
    world_.Frames(1);
    EXPECT_EQ(Read(e, "timer_bomb"), 0);
}

TEST_F(EnemyOrbitAndFiring, Pattern164AtTheLeftMarginKeepsItsSpeedAndDropsSmallBlueShots) {
    // obj_enemy_1's sprite is 32 wide: the margin is at 16.
    CInstance* e = Enemy(nebula::obj_enemy_1, 164, 16, 100, {}, {{"hspeed", -4}});
    ASSERT_NE(e, nullptr);
    // At exactly 16 the enemy is not yet past the margin, so it keeps -4 and moves to 12; the next
    // step finds it beyond and turns it.
    world_.Frames(1);
    EXPECT_EQ(Read(e, "hspeed"), -4);
    world_.Frames(1);
    EXPECT_EQ(Read(e, "hspeed"), 4);
    size_t seen = 0;
    std::set<double> counted;
    const double blue = nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {144, 255, 255}).Real();
    for (int i = 0; i < 120; ++i) {
        world_.Frames(1);
        for (CInstance* s : Game::Instances(nebula::obj_enemy_18_weapon)) {
            // A shot stays in the room for many frames; insert reports whether its id is new, so
            // each shot is checked and counted once.
            if (!counted.insert(s->id).second) continue;
            ++seen;
            EXPECT_FLOAT_EQ(static_cast<float>(Get(s, var::image_xscale).Real()), 0.75f);
            EXPECT_EQ(Get(s, var::sprite_index).Real(), nebula::spr_enemy_56);
            EXPECT_EQ(Get(s, var::image_blend).Real(), blue);
        }
    }
    // One step in six on average: 20 in 120 steps, give or take.
    EXPECT_GT(seen, 5u);
    // The bounds are wide because the shots come at random and this test sets no seed.
    EXPECT_LT(seen, 45u);
}

TEST_F(EnemyOrbitAndFiring, Pattern167FiresItsRingOf60Every91StepsAndAimedShotsOnlyWithAShip) {
    CInstance* e = Enemy(nebula::obj_enemy_1, 167, 300, 100);
    ASSERT_NE(e, nullptr);
    // The standard shots made since the last look.
    std::set<double> known;
    // Each call also marks what it returns as known, so a call must follow every stretch of frames
    // whose shots are to be told apart from later ones.
    const auto fresh = [&] {
        std::vector<CInstance*> out;
        for (CInstance* s : Game::Instances(nebula::obj_enemyweapon_1)) {
            if (known.insert(s->id).second) out.push_back(s);
        }
        return out;
    };
    world_.Frames(90);
    EXPECT_TRUE(fresh().empty());
    EXPECT_EQ(Read(e, "timer"), 90);
    world_.Frames(1);
    EXPECT_EQ(Read(e, "hue"), 92);
    const std::vector<CInstance*> ring = fresh();
    ASSERT_EQ(ring.size(), 60u);
    // Six degrees apart: the shots' own pull (their Create's gravity) has turned each by under a degree in
    // the motion pass of that step.
    std::vector<int> near(60, 0);
    for (CInstance* s : ring) {
        const double d = Get(s, var::direction).Real();
        // The nearest of the 60 places. The remainder brings a direction just under 360 back to
        // place 0: 359.8 / 6 rounds to 60, and 60 % 60 is 0.
        const int i = static_cast<int>(std::lround(d / 6)) % 60;
        // The difference wrapped into -180 to 180: for 359.8 at place 0, 899.8 leaves 179.8, and
        // less 180 that is -0.2.
        EXPECT_LT(std::fabs(std::fmod(d - 6 * i + 540, 360) - 180), 1) << d;
        ++near[static_cast<size_t>(i)];
    }
    // Exactly one shot at each place; the count of 60 alone would also pass with two shots on one
    // place and a gap elsewhere.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(near[static_cast<size_t>(i)], 1) << i;
    const double angle = Read(e, "image_angle");
    // Steps 92 to 181, all without a shot; the next ring is due in step 182, twice 91.
    world_.Frames(90);
    EXPECT_TRUE(fresh().empty());
    EXPECT_EQ(Read(e, "hue"), 2);
    EXPECT_EQ(Read(e, "image_angle"), angle);
    // With a ship: one aimed shot a step, beside the next ring.
    movementtest::CreateShip(480, 680);
    world_.Frames(1);
    EXPECT_EQ(Read(e, "hue"), 92);
    // The ring's 60 and the one aimed shot. The call also marks them as known, so that the next
    // one returns only the following step's shot.
    EXPECT_EQ(fresh().size(), 61u);
    world_.Frames(1);
    const std::vector<CInstance*> aimed = fresh();
    ASSERT_EQ(aimed.size(), 1u);
    const double towards = Direction(Read(e, "x"), Read(e, "y"), 480, 680);
    // Wrapped as for the ring, so that an aim on either side of the ship gives a small signed
    // angle, allowed up to 10 degrees each way.
    const double off = std::fmod(Get(aimed[0], var::direction).Real() - towards + 540, 360) - 180;
    EXPECT_LE(std::fabs(off), 10 + 1e-3);
    EXPECT_FLOAT_EQ(static_cast<float>(Get(aimed[0], var::speed).Real()), 12);
}

}  // namespace
