// The hardcore advance (scr_hardcore_mode) and the stages' edge rows in the booted game: wave 0 made in the
// controller's Create before its first Step and its start pop-up; what holds a wave; hardcore levels
// without a stage; the drawn fields of obj_enemy_44 under two seeds; global.level making no difference;
// stage 1's column of hues and stage 10's boss below the room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../menus/MenuInput.h"
#include "HardcoreWorld.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(original_start_x);
NEBULA_VARIABLE(original_start_y);
NEBULA_VARIABLE(original_scale);
NEBULA_VARIABLE(yspeed);
NEBULA_VARIABLE(kb_pause);
NEBULA_FUNCTION(scr_hardcore_1);
NEBULA_FUNCTION(scr_hardcore_2);
NEBULA_FUNCTION(scr_hardcore_3);
NEBULA_FUNCTION(scr_hardcore_4);
NEBULA_FUNCTION(scr_hardcore_5);
NEBULA_FUNCTION(scr_hardcore_6);
NEBULA_FUNCTION(scr_hardcore_7);
NEBULA_FUNCTION(scr_hardcore_8);
NEBULA_FUNCTION(scr_hardcore_9);
NEBULA_FUNCTION(scr_hardcore_10);

namespace {

using hardcoretest::HardcoreWorld;
using nebulatest::Game;
using stagetest::Made;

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

// A return marker that stays where it is put: its enemy would come back far above the room, at speed 0.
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

const std::vector<Made>& WaveMade(const stagetest::Run& run, double wave) {
    static const std::vector<Made> none;
    for (const stagetest::WaveRecord& w : run.waves)
        if (w.wave == wave) return w.made;
    return none;
}

double Field(const Made& m, const std::string& name) {
    for (const auto& [n, v] : m.fields)
        if (n == name) return v;
    return -12345;
}

// The first call of the advance comes in frame 0 with wave -1, before any pop-up; after that frame wave 0
// stands and the start pop-up has been made, and the controller's Step has not yet run.
TEST(HardcoreAdvance, WaveZeroComesInTheCreateBeforeThePopup) {
    HardcoreWorld world;
    ASSERT_TRUE(world.Boot());
    struct First {
        bool seen = false;
        int32_t frame = -1;
        double wave = 0;
        size_t popups = 99;
    } first;
    world.BeforeAdvance([&first](CInstance* controller, int32_t frame) {
        if (first.seen) return;
        first = {true, frame, nebula::Get(controller, var::wave).Real(), Count(nebula::obj_basic_popup)};
    });
    ASSERT_TRUE(world.Enter(4));
    ASSERT_TRUE(first.seen);
    EXPECT_EQ(first.frame, 0);
    EXPECT_EQ(first.wave, -1);
    EXPECT_EQ(first.popups, 0u);
    EXPECT_EQ(world.advances(), 1) << "the controller's Step ran in frame 0";
    EXPECT_EQ(HardcoreWorld::Wave(), 0);
    EXPECT_EQ(Count(nebula::obj_basic_popup), 1u);
    ASSERT_EQ(world.run().waves.size(), 1u);
    EXPECT_EQ(world.run().waves[0].made.size(), 16u);
}

// Stage 1's wave 0 (two enemies) killed, with a thing placed beside them: the wave stays while a return
// marker stands, and moves on at once without it; a pickup holds nothing.
TEST(HardcoreAdvance, WhatHoldsAWave) {
    const struct {
        const char* name;
        int32_t object;
        bool holds;
    } cases[] = {
        {"nothing", -1, false},
        {"a falling pickup", nebula::obj_powerup_triple_shot, false},
        {"an enemy coming back", nebula::obj_enemy_moveback, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HardcoreWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(1));
        ASSERT_EQ(HardcoreWorld::Wave(), 0);
        double thing = -1;
        if (c.object == nebula::obj_enemy_moveback) thing = StillMarker();
        else if (c.object >= 0) thing = Place(c.object, 300, 200);
        if (c.object >= 0) ASSERT_GE(thing, 0);
        for (int n = 0; n < 60 && HardcoreWorld::Wave() == 0; ++n) {
            HardcoreWorld::Kill();
            world.Step();
        }
        ASSERT_NE(HardcoreWorld::Controller(), nullptr);
        if (!c.holds) {
            ASSERT_EQ(HardcoreWorld::Wave(), 1);
            ASSERT_EQ(world.run().waves.size(), 2u);
            EXPECT_EQ(world.run().waves[1].frame, world.run().waves[1].enemyUntil + 1);
            EXPECT_EQ(world.run().waves[1].made.size(), 3u);
            continue;
        }
        EXPECT_EQ(HardcoreWorld::Wave(), 0);
        EXPECT_EQ(Count(nebula::obj_enemy_37), 0u);
        EXPECT_EQ(world.run().waves.size(), 1u);
        if (c.object == nebula::obj_enemy_moveback) {
            Destroy(thing);
            world.Step();
            EXPECT_EQ(HardcoreWorld::Wave(), 1);
            ASSERT_EQ(world.run().waves.size(), 2u);
            EXPECT_EQ(world.run().waves[1].frame, world.frame());
        }
    }
}

// The pause key pressed while wave 0's enemies stand: in that step the controller's mode step opens the
// menu, which deactivates every enemy, and the advance that follows in the same step finds no enemy but the
// menu, so the wave stays.
TEST(HardcoreAdvance, ThePauseMenuHoldsTheWave) {
    HardcoreWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(1));
    world.Step(5);
    ASSERT_EQ(Count(nebula::obj_enemy_37), 2u);
    menutest::Player player(world.game());
    const int32_t key = static_cast<int32_t>(nebula::Get(HardcoreWorld::Controller(), var::kb_pause).Real());
    player.Send({{key}, 0, 0, 0});
    int opened = -1;
    for (int n = 0; n < 4 && opened < 0; ++n) {
        const int32_t advances = world.advances();
        world.Step();
        if (Count(nebula::obj_pause) == 1) {
            opened = world.frame();
            EXPECT_EQ(world.advances(), advances + 1) << "no advance ran in the step that opened the menu";
        }
    }
    ASSERT_GE(opened, 0) << "the pause menu did not open";
    EXPECT_EQ(Count(nebula::obj_enemy_37), 0u) << "the enemies are deactivated";
    EXPECT_EQ(world.run().waves.size(), 1u);
    player.Send({});
    world.Step(3);
    EXPECT_EQ(world.run().waves.size(), 1u);
    nebula::With(nullptr, nullptr, nebula::obj_pause,
                 [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
}

// A hardcore level with no stage: the wave rises every clear step, nothing is made, win never comes, and
// the console names the level once for the controller.
TEST(HardcoreAdvance, ALevelWithoutAStageRaisesTheWaveOnly) {
    for (const double level : {11.0, 0.0}) {
        SCOPED_TRACE("hardcore " + std::to_string(level));
        HardcoreWorld world;
        ASSERT_TRUE(world.Boot());
        const std::string line = "no hardcore stage for hardcore level " + std::to_string(static_cast<int>(level));
        const size_t before = Occurrences(Game::Log(), line);
        ASSERT_TRUE(world.Enter(level));
        EXPECT_EQ(HardcoreWorld::Wave(), 0);
        world.Step(10);
        EXPECT_EQ(HardcoreWorld::Wave(), 10);
        EXPECT_EQ(HardcoreWorld::Win(), 0);
        EXPECT_EQ(Count(nebula::obj_enemy_parent), 0u);
        for (const stagetest::WaveRecord& w : world.run().waves) EXPECT_TRUE(w.made.empty()) << w.wave;
        EXPECT_TRUE(world.run().loose.empty());
        EXPECT_EQ(Occurrences(Game::Log(), line), before + 1) << Game::Log();
    }
}

// Each stage script called on a controller whose wave is no case of it (-1 before the first, the wave after
// the closing one, one far past it): nothing is made and win stays 0. The controller is one of a
// level without a stage, so the advance makes nothing of its own.
TEST(HardcoreStages, AWaveWithoutACaseDoesNothing) {
    const nebula::Function* const stages[] = {&fn::scr_hardcore_1, &fn::scr_hardcore_2, &fn::scr_hardcore_3,
                                              &fn::scr_hardcore_4, &fn::scr_hardcore_5, &fn::scr_hardcore_6,
                                              &fn::scr_hardcore_7, &fn::scr_hardcore_8, &fn::scr_hardcore_9,
                                              &fn::scr_hardcore_10};
    const double closing[] = {5, 5, 5, 5, 1, 5, 5, 5, 5, 2};
    HardcoreWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(11));
    CInstance* const controller = HardcoreWorld::Controller();
    ASSERT_NE(controller, nullptr);
    for (size_t n = 0; n < 10; ++n) {
        for (const double wave : {-1.0, closing[n] + 1, 1e9}) {
            SCOPED_TRACE("hardcore stage " + std::to_string(n + 1) + ", wave " + std::to_string(wave));
            nebula::Set(controller, var::wave, wave);
            nebula::Call(controller, nullptr, *stages[n]);
            EXPECT_TRUE(world.run().loose.empty());
            EXPECT_EQ(nebula::Get(controller, var::win).Real(), 0);
        }
    }
    // The closing wave itself wins, with nothing made.
    nebula::Set(controller, var::wave, 5.75);
    nebula::Call(controller, nullptr, fn::scr_hardcore_1);
    EXPECT_TRUE(world.run().loose.empty());
    EXPECT_EQ(nebula::Get(controller, var::win).Real(), 1);
}

// One run of a stage to its win under a seed (none: the fake clock's), as the record's JSON.
std::string RunJson(double stage, const double* seed, double level = 0) {
    HardcoreWorld world;
    EXPECT_TRUE(world.Boot());
    EXPECT_TRUE(world.Enter(stage, level, seed));
    EXPECT_TRUE(world.DriveToWin());
    EXPECT_TRUE(world.Read());
    return world.Json();
}

stagetest::Run RunRecord(double stage, const double* seed) {
    HardcoreWorld world;
    EXPECT_TRUE(world.Boot());
    EXPECT_TRUE(world.Enter(stage, 0, seed));
    EXPECT_TRUE(world.DriveToWin());
    return world.run();
}

// Two seeds: stage 2's wave 4 and stage 3's wave 0 differ only in the rainbow and hue of obj_enemy_44 (and
// in some of them); every other wave, create, position, number and frame is the same. One seed twice gives
// the same record.
TEST(HardcoreStages, TwoSeedsDifferOnlyInTheDrawnFields) {
    const double seedA = 12345, seedB = 987654;
    for (const double stage : {2.0, 3.0}) {
        SCOPED_TRACE("hardcore stage " + std::to_string(static_cast<int>(stage)));
        const stagetest::Run a = RunRecord(stage, &seedA);
        const stagetest::Run a2 = RunRecord(stage, &seedA);
        const stagetest::Run b = RunRecord(stage, &seedB);
        EXPECT_EQ(stagetest::Json(a), stagetest::Json(a2));
        ASSERT_EQ(a.waves.size(), b.waves.size());
        size_t drawn = 0, differing = 0;
        for (size_t w = 0; w < a.waves.size(); ++w) {
            const auto& wa = a.waves[w];
            const auto& wb = b.waves[w];
            EXPECT_EQ(wa.wave, wb.wave);
            EXPECT_EQ(wa.frame, wb.frame);
            ASSERT_EQ(wa.made.size(), wb.made.size());
            for (size_t k = 0; k < wa.made.size(); ++k) {
                const Made& ma = wa.made[k];
                const Made& mb = wb.made[k];
                EXPECT_EQ(ma.object, mb.object);
                EXPECT_EQ(ma.x, mb.x);
                EXPECT_EQ(ma.y, mb.y);
                ASSERT_EQ(ma.fields.size(), mb.fields.size());
                const bool isDrawn = ma.object == "obj_enemy_44" && wa.wave == (stage == 2 ? 4 : 0);
                drawn += isDrawn;
                bool differs = false;
                for (size_t f = 0; f < ma.fields.size(); ++f) {
                    EXPECT_EQ(ma.fields[f].first, mb.fields[f].first);
                    const bool random = isDrawn && (ma.fields[f].first == "rainbow" || ma.fields[f].first == "hue");
                    if (random) {
                        differs = differs || ma.fields[f].second != mb.fields[f].second;
                        continue;
                    }
                    EXPECT_EQ(ma.fields[f].second, mb.fields[f].second) << ma.object << " " << ma.fields[f].first;
                }
                differing += differs;
            }
        }
        EXPECT_EQ(drawn, stage == 2 ? 10u : 20u);
        EXPECT_EQ(differing, drawn) << "a seed left some drawn enemy as it was";
    }
}

// global.level is no part of the hardcore schedule: 0 and 7 give the same record.
TEST(HardcoreStages, GlobalLevelChangesNothing) {
    EXPECT_EQ(RunJson(1, nullptr, 0), RunJson(1, nullptr, 7));
}

// Stage 1's wave 2: boss-sized obj_enemy_40 first, then sixteen obj_enemy_39 rising from y -320 to -80 in
// steps of 16, their hues 0, 192, 128, 64 in turn.
TEST(HardcoreStages, StageOneColumnOfHues) {
    const stagetest::Run run = RunRecord(1, nullptr);
    const std::vector<Made>& made = WaveMade(run, 2);
    ASSERT_EQ(made.size(), 17u);
    EXPECT_EQ(made[0].object, "obj_enemy_40");
    const double hues[] = {0, 192, 128, 64};
    for (size_t k = 1; k < made.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(made[k].object, "obj_enemy_39");
        EXPECT_EQ(made[k].y, -320 + 16 * static_cast<float>(k - 1));
        EXPECT_EQ(Field(made[k], "hue"), hues[(k - 1) % 4]);
    }
}

// Stage 10: boss 8 at the centre 480 below the 768-high room, the ending only once no enemy is left, then
// the win.
TEST(HardcoreStages, StageTenBossBelowTheRoomThenTheEnding) {
    HardcoreWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(10));
    ASSERT_EQ(nebula::Get(nullptr, var::room_height).Real(), 768);
    ASSERT_EQ(world.run().waves.size(), 1u);
    ASSERT_EQ(world.run().waves[0].made.size(), 1u);
    const Made& boss = world.run().waves[0].made[0];
    EXPECT_EQ(boss.object, "obj_boss_8");
    EXPECT_EQ(boss.x, 512);
    EXPECT_EQ(boss.y, 1248);
    // The last frame at whose end the ending stood.
    int32_t endingUntil = -1;
    ASSERT_TRUE(world.DriveToWin(20000, 3, [&world, &endingUntil] {
        if (Count(nebula::obj_ending) > 0) endingUntil = world.frame();
        HardcoreWorld::Kill();
    }));
    ASSERT_EQ(world.run().waves.size(), 3u);
    const stagetest::WaveRecord& ending = world.run().waves[1];
    ASSERT_EQ(ending.made.size(), 1u);
    EXPECT_EQ(ending.made[0].object, "obj_ending");
    EXPECT_TRUE(ending.made[0].fields.empty());
    EXPECT_EQ(ending.frame, ending.enemyUntil + 1);
    EXPECT_GT(endingUntil, ending.frame) << "the ending did not hold the advance";
    EXPECT_EQ(world.run().waves[2].frame, endingUntil + 1);
    EXPECT_TRUE(world.run().waves[2].made.empty());
}

}  // namespace
