// The level-mode advance (scr_level_mode) and the spawn routine in the booted game, with instances placed by
// hand: what holds a wave and what does not, the pause opening in the controller's own step, the won level,
// levels without a stage script, waves without a case, and creates that make nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../menus/MenuInput.h"
#include "StageWorld.h"

NEBULA_FUNCTION(instance_create);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_level_tutorial);
NEBULA_FUNCTION(scr_level_1);
NEBULA_FUNCTION(scr_level_2);
NEBULA_FUNCTION(scr_level_3);
NEBULA_FUNCTION(scr_level_4);
NEBULA_FUNCTION(scr_level_5);
NEBULA_VARIABLE(kb_pause);
NEBULA_VARIABLE(original_start_x);
NEBULA_VARIABLE(original_start_y);
NEBULA_VARIABLE(original_scale);
NEBULA_VARIABLE(yspeed);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(first);

namespace {

using nebulatest::Game;
using stagetest::StageWorld;

size_t Count(int32_t object) { return Game::Instances(object).size(); }

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

double Place(double object, double x, double y) { return nebula::InstanceCreate(nullptr, nullptr, x, y, object); }

void Destroy(double id) {
    nebula::With(nullptr, nullptr, id, [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
}

// A return marker that stays where it is put: its enemy would come back far above the room, and it climbs
// at speed 0.
double StillMarker() {
    const double id = Place(nebula::obj_enemy_moveback, 300, 400);
    nebula::With(nullptr, nullptr, id, [](CInstance* s, CInstance*) {
        nebula::Set(s, var::original_start_x, 300);
        nebula::Set(s, var::original_start_y, -1e6);
        nebula::Set(s, var::original_scale, 1);
        nebula::Set(s, var::yspeed, 0);
    });
    return id;
}

// Stage 1's wave 0 is one enemy. With it killed and a thing placed beside it, the wave moves on in the frame
// after the enemy's last one, or never while the thing stands; once the thing is gone, in the next frame.
TEST(StageAdvance, WhatHoldsAWaveAndWhatDoesNot) {
    const struct {
        const char* name;
        int32_t object;
        bool holds;
    } cases[] = {
        {"a falling pickup", nebula::obj_powerup_triple_shot, false},
        {"an enemy shot", nebula::obj_enemyweapon_1, false},
        {"an enemy coming back", nebula::obj_enemy_moveback, true},
        {"the ending", nebula::obj_ending, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(1));
        ASSERT_EQ(StageWorld::Wave(), 0);
        const double thing = c.object == nebula::obj_enemy_moveback ? StillMarker() : Place(c.object, 300, 200);
        ASSERT_GE(thing, 0);
        for (int n = 0; n < 40 && StageWorld::Wave() == 0; ++n) {
            StageWorld::Kill();
            world.Step();
        }
        if (!c.holds) {
            ASSERT_EQ(StageWorld::Wave(), 1);
            ASSERT_EQ(world.run().waves.size(), 2u);
            EXPECT_EQ(world.run().waves[1].frame, world.run().waves[1].enemyUntil + 1);
            EXPECT_NE(nebula::FindInstance(thing), nullptr) << "the thing left before the wave moved on";
            continue;
        }
        EXPECT_EQ(StageWorld::Wave(), 0);
        EXPECT_EQ(Count(nebula::obj_enemy_1), 0u);
        EXPECT_EQ(world.run().waves.size(), 1u);
        Destroy(thing);
        world.Step();
        EXPECT_EQ(StageWorld::Wave(), 1);
        ASSERT_EQ(world.run().waves.size(), 2u);
        EXPECT_EQ(world.run().waves[1].frame, world.frame());
        EXPECT_EQ(world.run().waves[1].made.size(), 3u);
    }
}

// The pause key pressed while wave 0's enemy stands: in that step the controller's mode step opens the menu,
// which deactivates every enemy, and then the advance finds no enemy but the menu, so the wave stays. The
// menu closed, the enemy counts again.
TEST(StageAdvance, ThePauseOpeningInTheControllersStepHoldsTheWave) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(1));
    world.Step(5);
    ASSERT_EQ(Count(nebula::obj_enemy_1), 1u);
    menutest::Player player(world.game());
    const int32_t key = static_cast<int32_t>(nebula::Get(StageWorld::Controller(), var::kb_pause).Real());
    player.Send({{key}, 0, 0, 0});
    int opened = -1;
    for (int n = 0; n < 4 && opened < 0; ++n) {
        world.Step();
        if (Count(nebula::obj_pause) == 1) opened = world.frame();
    }
    ASSERT_GE(opened, 0) << "the pause menu did not open";
    EXPECT_EQ(Count(nebula::obj_enemy_1), 0u) << "the enemy is deactivated";
    EXPECT_EQ(world.run().waves.size(), 1u);
    player.Send({});
    world.Step(3);
    EXPECT_EQ(world.run().waves.size(), 1u);
    nebula::With(nullptr, nullptr, nebula::obj_pause,
                 [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
}

// After the closing wave: 100 more steps with the room empty move nothing and make nothing.
TEST(StageAdvance, AfterTheWinNothingMoves) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(5));
    ASSERT_TRUE(world.DriveToWin());
    ASSERT_EQ(StageWorld::Wave(), 1);
    const size_t waves = world.run().waves.size();
    world.Step(100);
    EXPECT_EQ(StageWorld::Wave(), 1);
    EXPECT_EQ(StageWorld::Win(), 1);
    EXPECT_EQ(world.run().waves.size(), waves);
    EXPECT_TRUE(world.run().loose.empty());
}

// A level without a stage script: the wave still rises by one a step, nothing is made, and the level is
// named once for the controller.
TEST(StageAdvance, ALevelWithoutAStageScriptRaisesTheWaveOnly) {
    for (const double level : {31.0, -1.0, 30.999}) {
        SCOPED_TRACE(level);
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        const size_t logged = Occurrences(Game::Log(), "no stage script for level");
        ASSERT_TRUE(world.Enter(level));
        EXPECT_EQ(StageWorld::Wave(), 0);
        world.Step(10);
        if (level == 30.999) {
            // Truncated to 30, whose stage script is still the build's stub: no message of ours.
            EXPECT_EQ(Occurrences(Game::Log(), "no stage script for level"), logged);
            continue;
        }
        EXPECT_EQ(StageWorld::Wave(), 10);
        EXPECT_EQ(Count(nebula::obj_enemy_parent), 0u);
        for (const auto& w : world.run().waves) EXPECT_TRUE(w.made.empty()) << w.wave;
        EXPECT_EQ(world.run().waves.size(), 11u);
        const std::string name = "no stage script for level " + std::string(level > 0 ? "31" : "-1");
        EXPECT_EQ(Occurrences(Game::Log(), name), 1u) << Game::Log();
    }
}

// Each script called with a wave that has no case makes nothing and leaves win alone; the wave is truncated
// toward zero, so a fraction above the closing wave closes the stage.
TEST(StageAdvance, AWaveWithoutACaseDoesNothing) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(-1));  // a controller whose own advance makes nothing
    CInstance* ctl = StageWorld::Controller();
    const nebula::Function* scripts[] = {&fn::scr_level_tutorial, &fn::scr_level_1, &fn::scr_level_2,
                                         &fn::scr_level_3,        &fn::scr_level_4, &fn::scr_level_5};
    const int closing[] = {5, 5, 6, 5, 5, 1};
    for (int s = 0; s < 6; ++s) {
        for (const double wave : {6.0, -1.0, -1.5, 7.0, 1e9}) {
            if (wave == 6.0 && s == 2) continue;  // stage 2's closing wave
            SCOPED_TRACE("stage " + std::to_string(s) + " wave " + std::to_string(wave));
            world.run().loose.clear();
            nebula::Set(ctl, var::wave, wave);
            nebula::Set(ctl, var::win, 0.25);
            nebula::Call(ctl, ctl, *scripts[s]);
            EXPECT_TRUE(world.run().loose.empty());
            EXPECT_EQ(StageWorld::Win(), 0.25);
        }
        // The closing wave, given as a fraction above it: win set, nothing made.
        world.run().loose.clear();
        nebula::Set(ctl, var::wave, closing[s] + 0.9);
        nebula::Set(ctl, var::win, 0);
        nebula::Call(ctl, ctl, *scripts[s]);
        EXPECT_TRUE(world.run().loose.empty()) << "stage " << s;
        EXPECT_EQ(StageWorld::Win(), 1) << "stage " << s;
    }
    nebula::Set(ctl, var::win, 1);
}

// The spawn routine on an object that does not exist: -1, nothing stored (the controller that called keeps
// its own scale, hue and time), the object named once however often it is asked for; and the fields
// of a made instance in the order given, through the with-block and through the id alike.
TEST(StageAdvance, TheSpawnRoutineStoresOnlyOnWhatItMade) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(-1));
    CInstance* ctl = StageWorld::Controller();
    const size_t logged = Occurrences(Game::Log(), "no instance of object 99999");
    const double before[] = {nebula::Get(ctl, var::scale).Real(), nebula::Get(ctl, var::hue).Real(),
                             nebula::Get(ctl, var::time).Real()};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(nebula::stage::Spawn(ctl, ctl, 10, 20, 99999, {{&var::scale, 2}, {&var::hue, -48}}), -1);
        EXPECT_EQ(nebula::stage::SpawnById(ctl, ctl, 10, 20, 99999, {{&var::time, 5}}), -1);
    }
    EXPECT_EQ(Occurrences(Game::Log(), "no instance of object 99999"), logged + 1) << Game::Log();
    EXPECT_EQ(nebula::Get(ctl, var::scale).Real(), before[0]);
    EXPECT_EQ(nebula::Get(ctl, var::hue).Real(), before[1]);
    EXPECT_EQ(nebula::Get(ctl, var::time).Real(), before[2]);
    ASSERT_EQ(world.run().loose.size(), 6u);
    EXPECT_FALSE(world.run().loose[0].made);

    for (const bool byId : {false, true}) {
        world.run().loose.clear();
        const auto spawn = byId ? nebula::stage::SpawnById : nebula::stage::Spawn;
        const double id = spawn(ctl, ctl, 100.3, -64, nebula::obj_enemy_2,
                                {{&var::scale, 3}, {&var::first, 1}, {&var::hue, 256}, {&var::hue, -8}});
        CInstance* made = nebula::FindInstance(id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(nebula::Get(made, var::scale).Real(), 3);
        EXPECT_EQ(nebula::Get(made, var::hue).Real(), -8);  // the later store wins
        ASSERT_EQ(world.run().loose.size(), 1u);
        const stagetest::Made& m = world.run().loose[0];
        EXPECT_EQ(m.object, "obj_enemy_2");
        EXPECT_EQ(m.x, 100.3f);
        EXPECT_EQ(m.fields.size(), 4u);
        EXPECT_EQ(m.fields[2].first, "hue");
        Destroy(id);
    }
}

}  // namespace
