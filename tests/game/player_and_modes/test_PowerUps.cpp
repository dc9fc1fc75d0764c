// The ten pick-ups in the booted game: one grab of each by a test-made ship in level and endless mode (the
// globals, powerups_grabbed, the sound, the floating text and its font and colour, the burst of ten sparks),
// the cases of the timers (a pattern replacing another, an infinite pick-up before a normal one, double
// attack beside a running clone, health at full hit points), "ach_useless" through the store's log, and the
// fall: growth, insanity's pulse against powerup_model.py, and the end below the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PickupWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_FUNCTION(make_colour_rgb);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(add);
NEBULA_VARIABLE(y);

namespace {

using nebula::GetGlobal;
using nebula::SetGlobal;
using nebulatest::Game;
using pickuptest::Count;
using pickuptest::g_Popups;
using pickuptest::Real;
using pickuptest::World;

std::string Model(const std::string& args) {
    const RunResult run = RunProgram(support::Python(),
                                     support::SourceDir() + "/tests/game/player_and_modes/powerup_model.py " + args);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
}
// One line of the model's output, "name v1 v2 ...", by name.
std::vector<double> ModelLine(const std::string& out, const std::string& name) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first != name) continue;
        std::vector<double> v;
        for (std::string w; words >> w;) v.push_back(std::strtod(w.c_str(), nullptr));
        return v;
    }
    ADD_FAILURE() << "no line " << name;
    return {};
}

// A pick-up made by hand as a stage script makes one: time and infinite_powerup set after its Create. At full
// size at once (its box the ship's size, whatever it touches first), where the ship is.
CInstance* Pickup(int32_t object, double x, double y, double time, double infinite = 0, bool full = true) {
    CInstance* p = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, object));
    nebula::Set(p, var::time, time);
    nebula::Set(p, var::infinite_powerup, infinite);
    if (full && object != nebula::obj_powerup_insanity) {
        nebula::Set(p, var::image_xscale, 1);
        nebula::Set(p, var::image_yscale, 1);
    }
    return p;
}

struct Globals {
    double powerup, poweruptime, infinite, attack, attacktime, clone, clone_time;
};
Globals ReadGlobals() {
    return {GetGlobal(var::powerup).Real(),   GetGlobal(var::poweruptime).Real(), GetGlobal(var::infinite_powerup).Real(),
            GetGlobal(var::attack).Real(),    GetGlobal(var::attacktime).Real(),  GetGlobal(var::clone).Real(),
            GetGlobal(var::clone_time).Real()};
}
void SetGlobals(const Globals& g) {
    SetGlobal(var::powerup, g.powerup);
    SetGlobal(var::poweruptime, g.poweruptime);
    SetGlobal(var::infinite_powerup, g.infinite);
    SetGlobal(var::attack, g.attack);
    SetGlobal(var::attacktime, g.attacktime);
    SetGlobal(var::clone, g.clone);
    SetGlobal(var::clone_time, g.clone_time);
}

class PowerUps : public ::testing::Test {
  protected:
    void TearDown() override { calllog::Stop(); }
    // Boots into room with a still ship at (512, 600); the sound, the store's unlocks logged from here.
    void Boot(int32_t room, nebulatest::Store store = nebulatest::Store::kAbsent) {
        // No stage wave and no endless enemy: what hits the ship or plays a sound is the pickup's alone.
        world_.Idle({"scr_level_mode", "scr_endless_mode"});
        ASSERT_TRUE(world_.Start(store));
        ASSERT_TRUE(world_.Enter(room));
        ship_ = World::Ship();
        calllog::Start({"audio_play_sound", "steam_set_achievement"});
        g_Popups.clear();
    }
    // The sounds played since the log started, by sound index.
    static std::vector<double> Sounds() {
        std::vector<double> out;
        for (const calllog::Call& c : calllog::Of("audio_play_sound")) out.push_back(c.N(0));
        return out;
    }
    static std::vector<std::string> Unlocks() {
        std::vector<std::string> out;
        for (const calllog::Call& c : calllog::Of("steam_set_achievement")) out.push_back(c.T(0));
        return out;
    }
    World world_;
    CInstance* ship_ = nullptr;
};

// ---------------------------------------------------------------- one grab of each

TEST_F(PowerUps, EachOfTheTenGivesItsPowerUpTextColourSoundBurstAndCountInLevelAndEndlessMode) {
    struct Row {
        int32_t object;
        const char* text;
        double r, g, b;      // the text's colour as red, green, blue; r < 0: make_colour_hsv(144, 255, 255)
        double powerup;      // the fire pattern after the grab (the one before: 7 for 100 s, which no pick-up gives)
        double attack, clone;
        bool healed;
    };
    const Row rows[] = {
        {nebula::obj_powerup_triple_shot, "Triple Shotgun!", 255, 255, 0, 1, 1, 0, false},
        {nebula::obj_powerup_quintuple_shot, "Quintuple Shotgun!", 0, 0, 255, 2, 1, 0, false},
        {nebula::obj_powerup_double_attack, "Double Attack!", 255, 0, 0, 7, 2, 0, false},
        {nebula::obj_powerup_rotate_shot, "Rotating Shotgun!", 0, 255, 0, 3, 1, 0, false},
        {nebula::obj_powerup_tornado, "Tornado Shotgun!", 255, 160, 64, 4, 1, 0, false},
        {nebula::obj_powerup_wave, "Wave Shotgun!", 255, 111, 255, 5, 1, 0, false},
        {nebula::obj_powerup_insanity, "INSANITY!", 0, 0, 0, 6, 1, 0, false},
        {nebula::obj_powerup_clone, "Clone Powerup!", -1, 0, 0, 7, 1, 1, false},
        {nebula::obj_powerup_health, "Health Restore!", 255, 0, 0, 7, 1, 0, true},
        {nebula::obj_powerup_split, "Split Shotgun!", 225, 191, 0, 8, 1, 0, false},
    };
    for (const int32_t room : {nebula::rm_level_mode, nebula::rm_endless_mode}) {
        Boot(room);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.text) + (room == nebula::rm_level_mode ? " in level mode" : " in endless mode"));
            SetGlobals({7, 100, 0, 1, 0, 0, 0});
            nebula::Set(ship_, var::tothp, 150);
            nebula::Set(ship_, var::hp, 40);
            const double grabbed = GetGlobal(var::powerups_grabbed).Real();
            const size_t sparks = Count(nebula::obj_particle);
            calllog::g_Calls.clear();
            g_Popups.clear();
            const double id = Pickup(row.object, 512, 598, 12)->id;
            world_.Frames(1);  // its Step, then the touch in the collision pass
            EXPECT_EQ(nebula::FindInstance(id), nullptr) << "the pick-up destroys itself";
            const Globals g = ReadGlobals();
            EXPECT_EQ(g.powerup, row.powerup);
            const bool pattern = row.powerup != 7;
            // The room controller's Step (before the touch) counted the old time down by a step.
            if (pattern)
                EXPECT_EQ(g.poweruptime, 12);
            else
                EXPECT_NEAR(g.poweruptime, 100 - 1.0 / 60, 1e-9);
            EXPECT_EQ(g.attack, row.attack);
            EXPECT_EQ(g.attacktime, row.attack == 2 ? 12 : 0);
            EXPECT_EQ(g.clone, row.clone);
            EXPECT_EQ(g.clone_time, row.clone == 1 ? 12 : 0);
            EXPECT_EQ(g.infinite, 0);
            EXPECT_EQ(Real(ship_, var::hp), row.healed ? 150 : 40);
            EXPECT_EQ(GetGlobal(var::powerups_grabbed).Real(), grabbed + 1);
            EXPECT_EQ(Sounds(), std::vector<double>{nebula::snd_powerup});
            ASSERT_EQ(g_Popups.size(), 1u);
            EXPECT_EQ(g_Popups[0].text, row.text);
            EXPECT_EQ(g_Popups[0].font, nebula::fnt_big);
            const double colour =
                row.r < 0 ? nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {144, 255, 255}).Real()
                          : nebula::CallValue(nullptr, nullptr, fn::make_colour_rgb, {row.r, row.g, row.b}).Real();
            EXPECT_EQ(g_Popups[0].colour, colour);
            // Ten new sparks (the old ones of earlier rows live 20 steps; none of them went in this step).
            EXPECT_EQ(Count(nebula::obj_particle), sparks + 10);
            EXPECT_TRUE(Unlocks().empty());
            world_.Frames(25);  // the sparks gone
        }
        calllog::Stop();
    }
}

// ---------------------------------------------------------------- the timers

TEST_F(PowerUps, ATripleShotOverThreeSecondsOfQuintupleGivesTheTripleForItsOwnFullTime) {
    Boot(nebula::rm_endless_mode);
    SetGlobals({2, 3, 0, 1, 0, 0, 0});
    Pickup(nebula::obj_powerup_triple_shot, 512, 598, 10);
    world_.Frames(1);
    EXPECT_EQ(GetGlobal(var::powerup).Real(), 1);
    EXPECT_EQ(GetGlobal(var::poweruptime).Real(), 10);
}

TEST_F(PowerUps, AfterAnInfinitePickupANormalOneSetsItsTimeButItsPatternNeverRunsOut) {
    Boot(nebula::rm_level_mode);  // the level controller counts the times down
    Pickup(nebula::obj_powerup_rotate_shot, 512, 598, 0, 1);
    world_.Frames(1);
    EXPECT_EQ(GetGlobal(var::powerup).Real(), 3);
    EXPECT_EQ(GetGlobal(var::infinite_powerup).Real(), 1);
    EXPECT_EQ(GetGlobal(var::poweruptime).Real(), 0);
    Pickup(nebula::obj_powerup_wave, 512, 598, 5, 0);
    world_.Frames(1);
    EXPECT_EQ(GetGlobal(var::powerup).Real(), 5);
    EXPECT_EQ(GetGlobal(var::poweruptime).Real(), 5);
    EXPECT_EQ(GetGlobal(var::infinite_powerup).Real(), 1) << "never cleared by a grab";
    world_.Frames(20 * 60);
    ASSERT_NE(Game::First(nebula::obj_player), nullptr);
    EXPECT_EQ(GetGlobal(var::powerup).Real(), 5);
    EXPECT_EQ(GetGlobal(var::poweruptime).Real(), 5) << "stands still while infinite";
}

TEST_F(PowerUps, HealthAtFullHitPointsChangesNothingButCountsSoundsAndShowsItsText) {
    Boot(nebula::rm_endless_mode);
    nebula::Set(ship_, var::tothp, 200);
    nebula::Set(ship_, var::hp, 200);
    SetGlobals({4, 6, 0, 2, 3, 1, 2});
    const double grabbed = GetGlobal(var::powerups_grabbed).Real();
    Pickup(nebula::obj_powerup_health, 512, 598, 10);
    world_.Frames(1);
    const Globals g = ReadGlobals();
    // The endless controller's countdown of the step alone.
    EXPECT_EQ(g.powerup, 4);
    EXPECT_NEAR(g.poweruptime, 6 - 1.0 / 60, 1e-9);
    EXPECT_EQ(g.attack, 2);
    EXPECT_NEAR(g.attacktime, 3 - 1.0 / 60, 1e-9);
    EXPECT_EQ(g.clone, 1);
    EXPECT_NEAR(g.clone_time, 2 - 1.0 / 60, 1e-9);
    EXPECT_EQ(Real(ship_, var::hp), 200);
    EXPECT_EQ(GetGlobal(var::powerups_grabbed).Real(), grabbed + 1);
    EXPECT_EQ(Sounds(), std::vector<double>{nebula::snd_powerup});
    ASSERT_EQ(g_Popups.size(), 1u);
    EXPECT_EQ(g_Popups[0].text, "Health Restore!");
}

TEST_F(PowerUps, DoubleAttackLastsItsTimeInSecondsAndLeavesARunningCloneAlone) {
    Boot(nebula::rm_level_mode);
    SetGlobals({0, 0, 0, 1, 0, 1, 30});
    Pickup(nebula::obj_powerup_double_attack, 512, 598, 4);
    world_.Frames(1);
    EXPECT_EQ(GetGlobal(var::attack).Real(), 2);
    EXPECT_EQ(GetGlobal(var::attacktime).Real(), 4);
    EXPECT_EQ(GetGlobal(var::clone).Real(), 1);
    EXPECT_NEAR(GetGlobal(var::clone_time).Real(), 30 - 1.0 / 60, 1e-9) << "the controller's countdown only";
    world_.Frames(4 * 60 - 2);  // a little short of 4 s of the controller's countdown
    EXPECT_EQ(GetGlobal(var::attack).Real(), 2);
    world_.Frames(4);
    EXPECT_EQ(GetGlobal(var::attack).Real(), 1);
    EXPECT_EQ(GetGlobal(var::attacktime).Real(), 0);
    EXPECT_EQ(GetGlobal(var::clone).Real(), 1);
}

TEST_F(PowerUps, WithWinSetUselessIsUnlockedInLevelAndHardcoreModeAndNeverInEndlessMode) {
    struct Case {
        int32_t room, controller;
        bool won, unlocks;
    };
    const Case cases[] = {
        {nebula::rm_level_mode, nebula::obj_level_control, true, true},
        {nebula::rm_level_mode, nebula::obj_level_control, false, false},
        {nebula::rm_hardcore_mode, nebula::obj_hardcore_control, true, true},
        {nebula::rm_endless_mode, nebula::obj_endless_control, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + (c.won ? " won" : " not won"));
        Boot(c.room, nebulatest::Store::kPresent);
        CInstance* controller = Game::First(c.controller);
        ASSERT_NE(controller, nullptr);
        nebula::Set(controller, var::win, c.won ? 1 : 0);
        Pickup(nebula::obj_powerup_split, 512, 598, 10);
        world_.Frames(1);
        EXPECT_EQ(GetGlobal(var::powerup).Real(), 8) << "grabbed";
        // (A won stage without a hit unlocks another one through the achievements' checker.)
        const std::vector<std::string> sent = Unlocks();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "ach_useless"), c.unlocks ? 1 : 0);
        calllog::Stop();
    }
}

// ---------------------------------------------------------------- the fall

TEST_F(PowerUps, ANormalPickupGrowsBySixteenthsAndFallsTwoPixelsAStepInsanityPulsesAsTheModelSays) {
    Boot(nebula::rm_endless_mode);
    const std::string out = Model("grow 64");
    const std::vector<double> normal = ModelLine(out, "normal"), insanity = ModelLine(out, "insanity");
    ASSERT_EQ(normal.size(), 64u);
    ASSERT_EQ(insanity.size(), 64u);
    CInstance* a = Pickup(nebula::obj_powerup_clone, 100, 100, 10, 0, false);
    CInstance* b = Pickup(nebula::obj_powerup_insanity, 900, 100, 10, 0, false);
    EXPECT_FLOAT_EQ(Real(a, var::image_xscale), 0.01f);
    EXPECT_EQ(Real(b, var::image_xscale), 0.5);
    EXPECT_EQ(Real(b, var::add), 0);
    for (int step = 1; step <= 64; ++step) {
        world_.Frames(1);
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(Real(a, var::image_xscale), normal[static_cast<size_t>(step - 1)]);
        ASSERT_EQ(Real(a, var::image_yscale), normal[static_cast<size_t>(step - 1)]);
        ASSERT_EQ(Real(b, var::image_xscale), insanity[static_cast<size_t>(step - 1)]);
        ASSERT_EQ(Real(b, var::image_yscale), insanity[static_cast<size_t>(step - 1)]);
        ASSERT_EQ(Real(b, var::y), 100 + 3 * step);
        ASSERT_EQ(Real(b, var::image_angle), 6 * step);
        if (step == 60) {
            EXPECT_NEAR(Real(a, var::image_xscale), 1 - 0.99 * std::pow(15.0 / 16.0, 60), 1e-6);
            EXPECT_EQ(Real(a, var::y), 220);
            EXPECT_EQ(Real(a, var::image_angle), 240);
        }
    }
}

TEST_F(PowerUps, OneMadeBelowTheLineIsGoneInItsFirstStepAndOneLeftAloneIsGoneWithNoEffectPastIt) {
    Boot(nebula::rm_endless_mode);
    SetGlobals({0, 0, 0, 1, 0, 0, 0});
    const double grabbed = GetGlobal(var::powerups_grabbed).Real();
    const double low = Pickup(nebula::obj_powerup_tornado, 100, 900, 10)->id;
    // 768 + 64 = 832: y 832 after 66 steps (still there), 834 after 67.
    const double alone = Pickup(nebula::obj_powerup_tornado, 100, 700, 10)->id;
    world_.Frames(1);
    EXPECT_EQ(nebula::FindInstance(low), nullptr);
    ASSERT_NE(nebula::FindInstance(alone), nullptr);
    world_.Frames(65);
    ASSERT_NE(nebula::FindInstance(alone), nullptr);
    EXPECT_EQ(Real(nebula::FindInstance(alone), var::y), 832);
    world_.Frames(1);
    EXPECT_EQ(nebula::FindInstance(alone), nullptr);
    EXPECT_EQ(GetGlobal(var::powerup).Real(), 0);
    EXPECT_EQ(GetGlobal(var::powerups_grabbed).Real(), grabbed);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(g_Popups.empty());
}

}  // namespace
