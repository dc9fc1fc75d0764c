// The ship's damage, death and won level in the booted game (rm_endless_mode, emptied): the shot and body
// collision events run on a test-made ship with def 8 against test-made shots and bodies whose atk and
// ready are set by hand, and the boss laser; the death sequence's instances; the completion and the
// fly-off; the ghost's and the shake pulse's lifetimes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShipWorld.h"

NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(hit);
NEBULA_VARIABLE(hit_end);
NEBULA_VARIABLE(hittimer);
NEBULA_VARIABLE(red);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(completed);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(intensity);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(screenshake_intensity);
NEBULA_VARIABLE(laser);
NEBULA_VARIABLE(laser_w);
NEBULA_VARIABLE(image_angle);

void qsl_Object_obj_player_Collision_147(CInstance*, CInstance*, RValue&, int32_t, RValue**);
void qsl_Object_obj_player_Collision_1(CInstance*, CInstance*, RValue&, int32_t, RValue**);

namespace {

using shiptest::Real;
using shiptest::World;

// A booted game with the ship flown in at (512, 640), def 8, hp 100, and the room's controller (no events).
class ShipDamage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Start());
        world_.Frames(27);
        ship_ = world_.ship();
        ASSERT_NE(ship_, nullptr);
        ASSERT_FALSE(nebula::Get(ship_, var::start_move).IsTrue());
        nebula::Set(ship_, var::def, 8);
        nebula::Set(ship_, var::hp, 100);
        nebula::SetGlobal(var::damage_taken, 0);
        controller_ = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_endless_control));
        ASSERT_NE(controller_, nullptr);
        nebula::Set(controller_, var::red, 0);
    }
    // A shot (an obj_enemyweapon_parent child) or a body (an obj_enemy_parent child) away from the ship.
    CInstance* Attacker(double object, double atk, double ready = 1) {
        CInstance* a = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 100, 100, object));
        EXPECT_NE(a, nullptr);
        nebula::Set(a, var::atk, atk);
        nebula::Set(a, var::ready, ready);
        return a;
    }
    void Shot(CInstance* a) {
        RValue r{};
        qsl_Object_obj_player_Collision_147(ship_, a, r, 0, nullptr);
    }
    void Body(CInstance* a) {
        RValue r{};
        qsl_Object_obj_player_Collision_1(ship_, a, r, 0, nullptr);
    }
    double Hp() const { return Real(ship_, var::hp); }
    World world_;
    CInstance* ship_ = nullptr;
    CInstance* controller_ = nullptr;
};

TEST_F(ShipDamage, AShotCostsAtkLessAFifthOfTheDefenceAndOnlyWhenThatIsNotNegative) {
    struct Case {
        double atk, cost;
        bool flash;
    };
    const Case cases[] = {{10, 8.4, true}, {1.6, 0, true}, {1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atk);
        nebula::Set(ship_, var::hit, 0);
        nebula::Set(ship_, var::hit_end, 30);
        nebula::Set(controller_, var::red, 0);
        const double hp = Hp(), taken = nebula::GetGlobal(var::damage_taken).Real();
        Shot(Attacker(nebula::obj_enemyweapon_1, c.atk));
        EXPECT_NEAR(Hp(), hp - c.cost, 1e-9);
        EXPECT_NEAR(nebula::GetGlobal(var::damage_taken).Real(), taken + c.cost, 1e-9);
        EXPECT_EQ(Real(ship_, var::hit), c.flash ? 1 : 0);
        EXPECT_EQ(Real(ship_, var::hit_end), c.flash ? 4 : 30);
        EXPECT_EQ(Real(controller_, var::red), c.flash ? 0.5 : 0);
    }
}

TEST_F(ShipDamage, BodiesHurtOnceAPerFlashAndNotWhenNotReady) {
    Body(Attacker(nebula::obj_enemy_1, 10, 0));  // not ready
    EXPECT_EQ(Real(ship_, var::hit), 0);
    EXPECT_EQ(Hp(), 100);
    Body(Attacker(nebula::obj_enemy_1, 10));
    Body(Attacker(nebula::obj_enemy_1, 10));  // the same step: the flash blocks it
    EXPECT_NEAR(Hp(), 91.6, 1e-9);
    EXPECT_EQ(Real(ship_, var::hit_end), 30);
    EXPECT_EQ(Real(controller_, var::red), 0.5);
    // A body that costs nothing still protects for 30 steps; hit drops on the 31st Step.
    nebula::Set(ship_, var::hit, 0);
    nebula::Set(ship_, var::hittimer, 0);
    Body(Attacker(nebula::obj_enemy_1, 1));
    EXPECT_NEAR(Hp(), 91.6, 1e-9);
    world_.Frames(30);
    EXPECT_EQ(Real(ship_, var::hit), 1);
    world_.Frames(1);
    EXPECT_EQ(Real(ship_, var::hit), 0);
}

TEST_F(ShipDamage, AShotDuringABodysFlashEndsItAtTheNextStepOnceTheTimerIsAtFour) {
    Body(Attacker(nebula::obj_enemy_1, 10));
    world_.Frames(10);  // hittimer 10 of 30
    ASSERT_EQ(Real(ship_, var::hit), 1);
    ASSERT_EQ(Real(ship_, var::hittimer), 10);
    Shot(Attacker(nebula::obj_enemyweapon_1, 10));
    EXPECT_EQ(Real(ship_, var::hit_end), 4);
    EXPECT_EQ(Real(ship_, var::hittimer), 10);  // not reset
    world_.Frames(1);
    EXPECT_EQ(Real(ship_, var::hit), 0);
    EXPECT_EQ(Real(ship_, var::hittimer), 0);
}

TEST_F(ShipDamage, TheLaserOfWidth64CostsFourAtMostEverySixSteps) {
    // Boss 7 above the ship, its beam straight down through it: a quarter turn clockwise of its angle 0. Its
    // set-up (Alarm 0) is cleared, so its own events leave the beam as set here.
    CInstance* boss = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 100, nebula::obj_boss_7));
    ASSERT_NE(boss, nullptr);
    boss->alarm[0] = -1;
    nebula::Set(boss, var::image_angle, 0);
    nebula::Set(boss, var::laser, 1);
    nebula::Set(boss, var::laser_w, 64);
    std::vector<int32_t> ticks;
    for (int32_t step = 1; step <= 60; ++step) {
        const double hp = Hp();
        world_.Frames(1);
        if (Hp() == hp) continue;
        EXPECT_NEAR(hp - Hp(), 4, 1e-9) << step;
        EXPECT_EQ(Real(ship_, var::hit_end), 5) << step;
        EXPECT_EQ(Real(controller_, var::red), 0.5) << step;
        nebula::Set(controller_, var::red, 0);
        ticks.push_back(step);
    }
    EXPECT_EQ(ticks, (std::vector<int32_t>{1, 7, 13, 19, 25, 31, 37, 43, 49, 55}));
    EXPECT_NEAR(nebula::GetGlobal(var::damage_taken).Real(), 40, 1e-9);
}

TEST_F(ShipDamage, AfterAWinShotsNoLongerHurtButBodiesDoAndTheEndingStopsBoth) {
    CInstance* level = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_level_control));
    nebula::Set(level, var::win, 1);
    Shot(Attacker(nebula::obj_enemyweapon_1, 10));
    EXPECT_EQ(Hp(), 100);
    Body(Attacker(nebula::obj_enemy_1, 10));
    EXPECT_NEAR(Hp(), 91.6, 1e-9);
    nebula::Set(ship_, var::hit, 0);
    nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_ending);
    Body(Attacker(nebula::obj_enemy_1, 10));
    nebula::Set(level, var::win, 0);
    Shot(Attacker(nebula::obj_enemyweapon_1, 10));
    EXPECT_NEAR(Hp(), 91.6, 1e-9);
    EXPECT_EQ(Real(ship_, var::hit), 0);
}

TEST_F(ShipDamage, TheDeathOfTheShipLeavesSparksDebrisAGhostAndOneDeath) {
    const double deaths = nebula::GetGlobal(var::deaths).Real();
    const size_t sparks = shiptest::Count(nebula::obj_particle);
    nebula::Set(ship_, var::hp, -1);
    world_.Frames(1);
    EXPECT_EQ(shiptest::Count(nebula::obj_player), 0u);
    EXPECT_EQ(shiptest::Count(nebula::obj_particle) - sparks, 76u);
    const size_t debris = shiptest::Count(nebula::obj_invader_gore);
    EXPECT_GE(debris, 7u);
    EXPECT_LE(debris, 9u);
    EXPECT_EQ(shiptest::Count(nebula::obj_death), 1u);
    EXPECT_EQ(nebula::GetGlobal(var::deaths).Real(), deaths + 1);
    // The ghost fades over 100 steps; it goes at once when the room's controller is gone.
    CInstance* ghost = nebulatest::Game::Instances(nebula::obj_death).front();
    EXPECT_NEAR(Real(ghost, var::image_alpha), 1, 1e-9);
    world_.Frames(1);
    EXPECT_NEAR(Real(ghost, var::image_alpha), 0.99, 1e-6);  // a float
    nebula::Call(controller_, controller_, fn::instance_destroy);
    world_.Frames(1);
    EXPECT_EQ(shiptest::Count(nebula::obj_death), 0u);
}

TEST_F(ShipDamage, ThePulseLastsFiftyStepsAndAddsFiveTimesItsTimerAndIntensityWhileTheSettingIsOn) {
    for (double setting : {1.0, 0.5}) {
        SCOPED_TRACE(setting);
        nebula::SetGlobal(var::screenshake, setting);
        CInstance* p = nebula::FindInstance(
            nebula::InstanceCreate(nullptr, nullptr, 10, 10, nebula::obj_screenshake_instance));
        nebula::Set(p, var::intensity, 2);
        const double id = p->id;
        nebula::SetGlobal(var::screenshake_intensity, 0);
        world_.Frames(1);
        EXPECT_NEAR(nebula::GetGlobal(var::screenshake_intensity).Real(), setting > 0.5 ? 2 * 5 * 0.98 : 0, 1e-9);
        world_.Frames(48);
        EXPECT_TRUE(shiptest::Alive(id));
        world_.Frames(1);
        EXPECT_FALSE(shiptest::Alive(id));
    }
}

// The red flash of a hit goes to the controller of the room the ship is in: each of the six play rooms with
// all six controllers (no events) present, and none of them in rm_menu.
TEST(ShipRedFlash, AHitReddensTheControllerOfItsPlayRoomOnlyAndNoneInTheMenu) {
    using namespace nebula;
    const int32_t controllers[] = {obj_level_control, obj_hardcore_control, obj_endless_control,
                                   obj_wave_control,  obj_coop_control,     obj_music_control};
    const struct {
        int32_t room, controller;
    } cases[] = {{rm_level_mode, obj_level_control},
                 {rm_hardcore_mode, obj_hardcore_control},
                 {rm_endless_mode, obj_endless_control},
                 {rm_wave_mode, obj_wave_control},
                 {rm_coop_mode, obj_coop_control},
                 {rm_music_mode, obj_music_control},
                 {rm_menu, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        World world;
        ASSERT_TRUE(world.Start("", c.room));
        CInstance* ship = world.ship();
        ASSERT_NE(ship, nullptr);
        std::vector<CInstance*> made;
        for (int32_t object : controllers) {
            made.push_back(FindInstance(InstanceCreate(nullptr, nullptr, 0, 0, object)));
            Set(made.back(), var::red, 0);
        }
        CInstance* shot = FindInstance(InstanceCreate(nullptr, nullptr, 100, 100, obj_enemyweapon_1));
        Set(shot, var::atk, 10);
        RValue r{};
        qsl_Object_obj_player_Collision_147(ship, shot, r, 0, nullptr);
        EXPECT_EQ(Real(ship, var::hit), 1);
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(Real(made[i], var::red), controllers[i] == c.controller ? 0.5 : 0) << controllers[i];
        }
    }
}

// In rm_level_mode with the level controller's win set by hand: the completion once, in the first End Step;
// the ship stops, then climbs 0.1 pixels per step faster up to 12, and closes a sixteenth of its distance to
// the room's centre a step: vspeed and x after each step as ship_model.py's fly-off gives them.
TEST(ShipWin, TheWonLevelIsRecordedOnceAndTheShipFliesOffUpwardsToTheCentre) {
    const std::vector<double> vspeed = shiptest::Model("flyoff.vspeed"), x = shiptest::Model("flyoff.x");
    ASSERT_EQ(vspeed.size(), 130u);
    ASSERT_EQ(x.size(), vspeed.size());
    World world;
    int calls = 0;
    world.game().Replace("scr_level_completed", [&](CInstance*, CInstance*, RValue&, int32_t, RValue**) { ++calls; });
    // The controller made below stands by for its win alone: no start of a game, no step (which would
    // advance the level once the ship is above the top).
    for (const char* script : {"scr_game_mode_init", "scr_game_mode_step"})
        world.game().Replace(script, [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
    ASSERT_TRUE(world.Start("", nebula::rm_level_mode));
    world.Frames(27);
    CInstance* ship = world.ship();
    ASSERT_NE(ship, nullptr);
    CInstance* level = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_level_control));
    ASSERT_NE(level, nullptr);
    nebula::Set(ship, var::x, 200);
    nebula::Set(level, var::win, 1);
    for (size_t step = 0; step < vspeed.size(); ++step) {
        world.Frames(1);
        if (step == 0) {
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(Real(ship, var::completed), 1);
        }
        ASSERT_EQ(Real(ship, var::vspeed), vspeed[step]) << step + 1;
        ASSERT_EQ(Real(ship, var::x), x[step]) << step + 1;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(vspeed.back(), -12);
    EXPECT_NEAR(x.back(), 512, 0.1);
}

}  // namespace
