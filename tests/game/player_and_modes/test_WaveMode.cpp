// Wave mode in the booted game, against wave_model.py: the waves that seeded calls of scr_wave_mode start
// from each row of the tables (their values on the controller and on every new enemy, the row of enemies at
// its x, the patterns and sprites drawn), the holds (any enemy left, no ship), the score kept whole and a
// restart; and the wave enemy: its ten patterns over 120 steps, its weapons over 204 steps, its death with
// sound, score, ghost and the last enemy's drop, its exit at the bottom and its hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../menus/CallLog.h"
#include "ModeWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// Drives wave mode mostly by direct calls, with the mode's script, the movement scripts and the
// enemy's Step and Collision events called one at a time, and runs a frame only where the engine
// itself has to act. The fixture leaves a controller, a ship and no enemies; StartWave lets the
// game fill a wave, while Enemy builds a single one by hand. Expected rows, positions and drop
// chances are parsed from the text of wave_model.py. Destroyed instances are only marked until a
// frame runs, so they can still be read after their death.
void qsl_Object_obj_wave_enemy_Step_0(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Object_obj_wave_enemy_Collision_148(CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                             RValue** argv);

NEBULA_FUNCTION(scr_wave_mode);
NEBULA_FUNCTION(scr_wave_enemy_movement_init);
NEBULA_FUNCTION(scr_wave_enemy_movement_step);
NEBULA_FUNCTION(sprite_get_name);
NEBULA_FUNCTION(object_get_name);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(room_restart);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(count);
NEBULA_VARIABLE(hp_set);
NEBULA_VARIABLE(atk_set);
NEBULA_VARIABLE(def_set);
NEBULA_VARIABLE(position_set);
NEBULA_VARIABLE(scale_set);
NEBULA_VARIABLE(hue_set);
NEBULA_VARIABLE(rainbow_set);
NEBULA_VARIABLE(move_set);
NEBULA_VARIABLE(sprite_set);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(weapon);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(yspd);
NEBULA_VARIABLE(speed_multiplier);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(path_endaction);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using modetest::Count;
using modetest::Real;
using modetest::World;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

// The arguments go into the same string as the script's path, and the first word picks the table:
// waves, move or drops. The output comes back unparsed, and a failed run is reported here without
// ending the test.
std::string Model(const std::string& args) {
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/wave_model.py " + args);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
}

// Given a parent object it takes the children too, which the fixture needs: obj_enemy_parent has
// to clear the wave enemies as well as other kinds.
void DestroyAll(int32_t object) {
    nebula::With(nullptr, nullptr, object, [](CInstance* s, CInstance* o) { nebula::Call(s, o, fn::instance_destroy); });
}

// The model prints names and not numbers, so sprites and objects are turned into their names
// before they are compared.
std::string SpriteName(double sprite) {
    return nebula::CallValue(nullptr, nullptr, fn::sprite_get_name, {sprite}).Text();
}
std::string ObjectName(double object) {
    return nebula::CallValue(nullptr, nullptr, fn::object_get_name, {object}).Text();
}

// A set drops order and repeats, so the model's list can be compared with what turned up over many
// random starts. Blank text gives an empty set.
std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// The pick-ups alive, of every kind.
std::vector<CInstance*> Pickups() {
    // Ten kinds are listed although the drop pool has eight, so a pick-up from outside the pool is
    // found and counted as well.
    std::vector<CInstance*> out;
    for (int32_t o : {nebula::obj_powerup_triple_shot, nebula::obj_powerup_quintuple_shot, nebula::obj_powerup_wave,
                      nebula::obj_powerup_rotate_shot, nebula::obj_powerup_tornado, nebula::obj_powerup_double_attack,
                      nebula::obj_powerup_insanity, nebula::obj_powerup_clone, nebula::obj_powerup_health,
                      nebula::obj_powerup_split}) {
        for (CInstance* p : Game::Instances(o)) out.push_back(p);
    }
    return out;
}

// Every enemy shot gone, with the shot that a destroyed boss bomb leaves behind.
void ClearShots() {
    DestroyAll(nebula::obj_enemyweapon_parent);
    DestroyAll(nebula::obj_enemyweapon_parent);
}

// Runs the enemy's Step event alone. No frame passes, so the controller starts no new wave and
// nothing else moves between two calls.
void Step(CInstance* e) {
    RValue r{};
    qsl_Object_obj_wave_enemy_Step_0(e, e, r, 0, nullptr);
}

class WaveMode : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the boot, so the random draws made while the game starts are seeded too.
        world_.Seeded();
        ASSERT_TRUE(world_.Start());
        ASSERT_TRUE(world_.Enter(nebula::rm_wave_mode));
        ctl_ = World::Controller(nebula::obj_wave_control);
        ASSERT_NE(ctl_, nullptr);
        ship_ = Game::First(nebula::obj_player);
        ASSERT_NE(ship_, nullptr);
        // Entering the room has already made wave 0. Its enemies are removed so that a test begins
        // with an empty field, with the controller's wave still at 0.
        DestroyAll(nebula::obj_enemy_parent);
    }
    void TearDown() override { calllog::Stop(); }
    // One call of the mode with no enemy left and the controller's wave one short of w: wave w starts.
    std::vector<CInstance*> StartWave(double w) {
        DestroyAll(nebula::obj_enemy_parent);
        // The mode adds one to the wave when it starts the next, so wave 0 is reached from -1. The
        // enemies must be gone first, since a single one left holds the wave back.
        Set(ctl_, var::wave, w - 1);
        nebula::Call(ctl_, ctl_, fn::scr_wave_mode);
        return Game::Instances(nebula::obj_wave_enemy);
    }
    // A wave enemy as the spawner leaves it, in a wave of number w with pattern move: size, stats as a
    // formation's (a boss wave's with rof 50), colour still.
    CInstance* Enemy(double x, double y, double move, double w = 0, double scale = 1, double rof = 0,
                     double weapon = 0) {
        // The base stats give a score worth of 60 + 5 * 7 + 10 * 6 = 155 at scale 1. The death
        // test counts on this, as all three stats grow with the scale.
        CInstance* e = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, nebula::obj_wave_enemy));
        Set(e, var::sprite_index, nebula::spr_enemy_1);
        Set(e, var::scale, scale);
        Set(e, var::image_xscale, scale);
        Set(e, var::image_yscale, scale);
        Set(e, var::hp, 60 * scale);
        Set(e, var::atk, 7 * scale);
        Set(e, var::def, 6 * scale);
        Set(e, var::rof, rof);
        Set(e, var::tothp, 60 * scale);
        Set(e, var::weapon, weapon);
        Set(e, var::rainbow, 0);
        Set(e, var::hue, 40);
        // Wave and pattern have to be on the controller before the init script runs with it as
        // other: the enemy gets its move and its speed_multiplier there. The controller keeps this
        // wave afterwards.
        Set(ctl_, var::wave, w);
        Set(ctl_, var::move_set, move);
        nebula::Call(e, ctl_, fn::scr_wave_enemy_movement_init);
        return e;
    }
    // One frame, so that the destroyed instances are let go; the wave it starts is cleared again.
    void Purge() {
        // With no enemy left, this frame lets the controller start a wave of its own, which
        // changes its wave and fills the field.
        world_.Frames(1);
        for (CInstance* e : Game::Instances(nebula::obj_wave_enemy)) {
            // Spares the company enemy of the drop test, which has 1e9 hp, while the new wave's
            // enemies lie far below the limit.
            if (Real(e, var::hp) < 1e8) nebula::Call(e, e, fn::instance_destroy);
        }
        DestroyAll(nebula::obj_particle);
    }
    World world_;
    CInstance* ctl_ = nullptr;
    CInstance* ship_ = nullptr;
};

// ---------------------------------------------------------------------------------------------- waves

TEST_F(WaveMode, EachWaveRowGivesItsCountStatsPlacesPatternsAndSpritesToTheControllerAndEveryEnemy) {
    // Formation rows at both ends, boss rows at both bounds, the clamps past 80 and 160.
    const std::vector<int> waves = {0,  4,  8,  9,  10, 14, 18, 20, 24, 29, 30, 34, 39, 40, 44, 45, 49, 54,
                                    55, 59, 64, 65, 69, 70, 74, 75, 78, 79, 80, 84, 89, 90, 94, 199, 200};
    // All 35 waves go into one run of the script, which answers with one line for each in the same
    // order.
    std::string args = "waves";
    for (int w : waves) args += " " + std::to_string(w);
    std::istringstream table(Model(args));
    const std::set<double> hues = {8, 16, 64, 80, 96, 136, 144, 160, 176, 192, 208, 224, 240};
    for (int w : waves) {
        std::string line;
        ASSERT_TRUE(std::getline(table, line));
        // A line reads "wave kind count hp atk def scale rof worth|patterns|sprites", so the first
        // and the last bar cut it into three parts.
        const size_t bar1 = line.find('|'), bar2 = line.rfind('|');
        std::istringstream head(line.substr(0, bar1));
        int wave, count;
        std::string kind;
        double hp, atk, def, scale, rof, worth;
        head >> wave >> kind >> count >> hp >> atk >> def >> scale >> rof >> worth;
        ASSERT_EQ(wave, w);
        const std::set<std::string> moves = Words(line.substr(bar1 + 1, bar2 - bar1 - 1));
        const std::set<std::string> sprites = Words(line.substr(bar2 + 1));
        const bool boss = kind == "boss";
        SCOPED_TRACE("wave " + std::to_string(w) + " " + kind);

        std::set<std::string> seenMoves, seenSprites, seenWeapons;
        std::set<double> seenSides, seenRainbows;
        // Side, pattern, sprite and colour are drawn at random. The sets below must end up equal
        // to the model's, so there have to be enough starts for each value to turn up, and one
        // value outside the list fails too.
        for (int run = 0; run < 250; ++run) {
            const std::vector<CInstance*> made = StartWave(w);
            ASSERT_EQ(Real(ctl_, var::wave), w);
            ASSERT_EQ(made.size(), static_cast<size_t>(count));
            if (!boss) {
                ASSERT_EQ(Real(ctl_, var::count), count);
            }
            ASSERT_EQ(Real(ctl_, var::hp_set), hp);
            ASSERT_EQ(Real(ctl_, var::atk_set), atk);
            ASSERT_EQ(Real(ctl_, var::def_set), def);
            ASSERT_DOUBLE_EQ(Real(ctl_, var::scale_set), scale);
            // A formation's side is -1 for left or 1 for right of the centre. For a boss the
            // controller's value is not read.
            const double side = boss ? 0 : Real(ctl_, var::position_set);
            const double move = Real(ctl_, var::move_set), sprite = Real(ctl_, var::sprite_set);
            const double hue = Real(ctl_, var::hue_set), rainbow = Real(ctl_, var::rainbow_set);
            // The pattern is cast to int so that it is written as the model writes it, "100" and
            // not "100.000000".
            seenMoves.insert(std::to_string(static_cast<int>(move)));
            seenSprites.insert(SpriteName(sprite));
            seenSides.insert(side);
            seenRainbows.insert(rainbow);
            if (boss) {
                ASSERT_EQ(hue, 0);
                ASSERT_EQ(rainbow, 1);
            } else {
                ASSERT_EQ(hues.count(hue), 1u) << hue;
            }
            // One scaled sprite width apart on one side, the nearest one width from the centre; a boss alone
            // at the centre.
            const double width = boss ? 0 : made.empty() ? 0 : 32 * scale * side;
            std::vector<double> xs, expectedXs;
            for (int n = 1; n <= count; ++n) expectedXs.push_back(512 + n * width);
            for (CInstance* e : made) {
                xs.push_back(Real(e, var::x));
                ASSERT_EQ(Real(e, var::y), -128);
                ASSERT_EQ(Real(e, var::sprite_index), sprite);
                ASSERT_DOUBLE_EQ(Real(e, var::scale), scale);
                ASSERT_FLOAT_EQ(Real(e, var::image_xscale), scale);  // kept in single precision
                ASSERT_FLOAT_EQ(Real(e, var::image_yscale), scale);
                ASSERT_FLOAT_EQ(Real(e, var::image_speed), 2.0 / 60);  // kept in single precision
                // The controller holds the row's plain values and each enemy gets them times its
                // scale; rof below is taken over unscaled.
                ASSERT_DOUBLE_EQ(Real(e, var::hp), hp * scale);
                ASSERT_DOUBLE_EQ(Real(e, var::tothp), hp * scale);
                ASSERT_DOUBLE_EQ(Real(e, var::atk), atk * scale);
                ASSERT_DOUBLE_EQ(Real(e, var::def), def * scale);
                ASSERT_EQ(Real(e, var::rof), rof);
                ASSERT_EQ(Real(e, var::ready), 1);
                ASSERT_EQ(Real(e, var::timer), 0);
                ASSERT_EQ(Real(e, var::rainbow), rainbow);
                ASSERT_EQ(Real(e, var::hue), hue);
                ASSERT_EQ(Real(e, var::move), move);
                // The speed grows evenly up to wave 75 and stays there: 1 at wave 0, 1.4 at wave
                // 30, 2 from wave 75 on.
                ASSERT_DOUBLE_EQ(Real(e, var::speed_multiplier), 1 + std::min(1.0, w / 75.0));
                // The worth is taken from the scaled stats and rounded down once, after the sum.
                ASSERT_EQ(std::floor(Real(e, var::tothp) + 5 * Real(e, var::atk) + 10 * Real(e, var::def)), worth);
                if (boss) seenWeapons.insert(ObjectName(Real(e, var::weapon)));
            }
            // On the left side the expected places run downwards, and the order of the instances
            // need not be that of the row, so both lists are sorted before they are compared.
            std::sort(xs.begin(), xs.end());
            std::sort(expectedXs.begin(), expectedXs.end());
            for (size_t i = 0; i < xs.size(); ++i) ASSERT_FLOAT_EQ(xs[i], expectedXs[i]);
        }
        EXPECT_EQ(seenMoves, moves);
        EXPECT_EQ(seenSprites, sprites);
        // The weapon is checked for bosses alone, and side and rainbow for formations alone,
        // because a boss has no side and its rainbow is fixed at 1.
        if (boss) {
            EXPECT_EQ(seenWeapons, (std::set<std::string>{"obj_bomb", "obj_boss_6_bomb", "obj_enemyweapon_1"}));
        } else {
            EXPECT_EQ(seenSides, (std::set<double>{-1, 1}));
            EXPECT_EQ(seenRainbows, (std::set<double>{0, 1}));
        }
    }
}

// A stand-in for sprite_get_width: every sprite 48 pixels wide.
void Width48(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    // Lets go of whatever the result held before a plain number is written over it.
    result.Free();
    result.kind = KIND_REAL;
    result.val = 48;
}

TEST_F(WaveMode, EightEnemiesOfA48WideSpriteAtScale125EndTheRow480PixelsFromTheCentre) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("sprite_get_width", &id));
    // Keeps the engine's own function so that it can be put back after the wave is made.
    BuiltinProc engine = nullptr;
    Code_Function_Get(id, nullptr, &engine, nullptr, nullptr);
    Code_Function_Replace("sprite_get_width", Width48);
    const std::vector<CInstance*> made = StartWave(200);
    // Put back before the first ASSERT, since a failure there would leave the test at once with
    // the replacement still in place.
    Code_Function_Replace("sprite_get_width", engine);
    ASSERT_EQ(made.size(), 8u);
    double nearest = 1e9, farthest = 0;
    for (CInstance* e : made) {
        nearest = std::min(nearest, std::fabs(Real(e, var::x) - 512));
        farthest = std::max(farthest, std::fabs(Real(e, var::x) - 512));
    }
    // One width is 48 * 1.25 = 60, so the eight stand 60, 120 and so on up to 8 * 60 = 480 from
    // the centre, the last at x 992 or 32. Distances are used because the side is random.
    EXPECT_EQ(nearest, 60);
    EXPECT_EQ(farthest, 480);
}

TEST_F(WaveMode, NoWaveStartsWhileAnyEnemyIsLeftOrWithoutTheShipAndTheScoreStaysWholeWithTheBest) {
    // The room's Create made wave 0, which the fixture cleared: the first step starts wave 1.
    EXPECT_EQ(Real(ctl_, var::wave), 0);
    // A whole frame, so here it is the controller's own step that calls the mode, unlike the
    // direct calls further down.
    world_.Frames(1);
    EXPECT_EQ(Real(ctl_, var::wave), 1);
    EXPECT_EQ(Count(nebula::obj_wave_enemy), static_cast<size_t>(4));
    world_.Frames(5);
    EXPECT_EQ(Real(ctl_, var::wave), 1) << "its enemies are still there";

    // A leftover of another kind holds the next wave back as long as it lives.
    DestroyAll(nebula::obj_wave_enemy);
    // An endless enemy is no wave enemy, so this shows that the hold looks at enemies of other
    // kinds as well. Its alarm 0 is switched off with -1.
    CInstance* other = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 300, 300, nebula::obj_endless_enemy));
    other->SetAlarm(0, -1);
    for (int i = 0; i < 20; ++i) nebula::Call(ctl_, ctl_, fn::scr_wave_mode);
    EXPECT_EQ(Real(ctl_, var::wave), 1);
    EXPECT_EQ(Count(nebula::obj_wave_enemy), 0u);
    nebula::Call(other, other, fn::instance_destroy);
    // The same call that did nothing twenty times now starts wave 2, so the leftover alone was in
    // the way.
    nebula::Call(ctl_, ctl_, fn::scr_wave_mode);
    EXPECT_EQ(Real(ctl_, var::wave), 2);

    // The enemies of wave 2 are alive during these calls, so no wave starts and only the score
    // work shows: 120.75 becomes 120 and lifts the best from 100, while 80 leaves it at 120.
    SetGlobal(var::highscore_wave, 100);
    SetGlobal(var::score_wave, 120.75);
    nebula::Call(ctl_, ctl_, fn::scr_wave_mode);
    EXPECT_EQ(GetGlobal(var::score_wave).Real(), 120);
    EXPECT_EQ(GetGlobal(var::highscore_wave).Real(), 120);
    SetGlobal(var::score_wave, 80);
    nebula::Call(ctl_, ctl_, fn::scr_wave_mode);
    EXPECT_EQ(GetGlobal(var::highscore_wave).Real(), 120);

    // No ship: no wave, but the score is still kept whole and the best raised.
    World::KillShip();
    // With the enemies gone too, the missing ship is the only thing left that can hold the wave
    // back.
    DestroyAll(nebula::obj_enemy_parent);
    SetGlobal(var::score_wave, 500.5);
    for (int i = 0; i < 20; ++i) nebula::Call(ctl_, ctl_, fn::scr_wave_mode);
    EXPECT_EQ(Real(ctl_, var::wave), 2);
    EXPECT_EQ(Count(nebula::obj_wave_enemy), 0u);
    EXPECT_EQ(GetGlobal(var::highscore_wave).Real(), 500);

    // A restart: the score from 0, the best kept, wave 0 made at once.
    nebula::Call(ctl_, ctl_, fn::room_restart);
    // The restart is carried out by the frame, which replaces the room's instances, so the
    // controller has to be fetched again before it is read.
    world_.Frames(1);
    ctl_ = World::Controller(nebula::obj_wave_control);
    ASSERT_NE(ctl_, nullptr);
    EXPECT_EQ(GetGlobal(var::score_wave).Real(), 0);
    EXPECT_EQ(GetGlobal(var::highscore_wave).Real(), 500);
    EXPECT_EQ(Real(ctl_, var::wave), 0);
    EXPECT_EQ(Count(nebula::obj_wave_enemy), 4u);
    EXPECT_EQ(modetest::g_Noted.popups.back(), "Wave Mode!");
}

// ------------------------------------------------------------------------------------------- movement

TEST_F(WaveMode, TheTenPatternsAtWaves0And75FollowTheModelFor120Steps) {
    const struct {
        int pattern;
        double x;
    } cases[] = {{0, 300},   {0, 700},   {0, 512},   {1, 200},   {1, 800},   {2, 400},   {3, 300},  {3, 700},
                 {4, 160},   {4, 900},   {4, 512},   {100, 512}, {100, 800}, {101, 512}, {101, 200}, {102, 512},
                 {103, 512}, {104, 300}};
    const std::map<int, std::set<double>> paths = {{102, {nebula::pth_wave_1, nebula::pth_wave_2}},
                                                   {103, {nebula::pth_wave_3, nebula::pth_wave_4}},
                                                   {104, {nebula::pth_wave_5}}};
    calllog::Start({"path_start"});
    // The two ends of the speed range: the multiplier is 1 at wave 0 and 2 at wave 75.
    for (double w : {0.0, 75.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.pattern) + " from " + std::to_string(c.x) + " at wave " + std::to_string(w));
            std::istringstream model(Model("move " + std::to_string(c.pattern) + " " + std::to_string(c.x) + " -128 " +
                                           std::to_string(w) + " 120"));
            // Cleared before the enemy is made, so a path started too early, by the init script,
            // would be counted as well.
            calllog::g_Calls.clear();
            CInstance* e = Enemy(c.x, -128, c.pattern, w);
            EXPECT_EQ(Real(e, var::move), c.pattern);
            EXPECT_EQ(Real(e, var::speed_multiplier), w > 0 ? 2 : 1);
            int steps = 0;
            // One step of the script for each pair the model prints. For a path pattern the model
            // stops where the path begins, so steps may end below 120. Positions must match
            // exactly.
            for (double mx, my; model >> mx >> my;) {
                nebula::Call(e, e, fn::scr_wave_enemy_movement_step);
                ++steps;
                ASSERT_EQ(Real(e, var::x), mx) << steps;
                ASSERT_EQ(Real(e, var::y), my) << steps;
            }
            // Patterns below 102 are moved by the script over the full 120 steps and must not
            // start a path at all.
            if (c.pattern < 102) {
                EXPECT_EQ(steps, 120);
                EXPECT_TRUE(calllog::g_Calls.empty());
            } else {
                // The dive stops at row 96 and the path starts there, once, from where the enemy stands.
                EXPECT_GE(Real(e, var::y), 96);
                ASSERT_EQ(calllog::g_Calls.size(), 1u);
                EXPECT_EQ(Real(e, var::yspd), 0);
                EXPECT_EQ(paths.at(c.pattern).count(Real(e, var::path_index)), 1u);
                // This makes 4 at wave 0 and 8 at wave 75.
                EXPECT_EQ(Real(e, var::path_speed), 4 * Real(e, var::speed_multiplier));
                EXPECT_EQ(Real(e, var::path_endaction), 1);
                // Goes on to step 120 to show that an enemy already on its path does not start it
                // again, which would throw it back to the beginning.
                for (int i = steps; i < 120; ++i) nebula::Call(e, e, fn::scr_wave_enemy_movement_step);
                EXPECT_EQ(calllog::g_Calls.size(), 1u) << "started once";
            }
            nebula::Call(e, e, fn::instance_destroy);
        }
    }
}

TEST_F(WaveMode, Pattern1SwingsFrom144RightTo145LeftOfItsColumnEvery68StepsAndPaths102And103ComeBothWays) {
    // Made at x 400, which stays in xstart as the column while x swings around it.
    CInstance* e = Enemy(400, -128, 1);
    EXPECT_EQ(Real(e, var::xstart), 400);
    // Opens with the offset before the first step, so that index i holds the offset after step i.
    std::vector<double> offs = {144};
    for (int step = 1; step <= 300; ++step) {
        nebula::Call(e, e, fn::scr_wave_enemy_movement_step);
        offs.push_back(Real(e, var::x) - 400);
    }
    EXPECT_EQ(*std::max_element(offs.begin(), offs.end()), 144);
    EXPECT_EQ(*std::min_element(offs.begin(), offs.end()), -145);
    std::vector<size_t> peaks;  // the steps of the right-hand turns
    for (size_t i = 1; i + 1 < offs.size(); ++i) {
        // A turn is a value above the one before and not below the one after. A flat top such as
        // 143, 144, 144, 143 thus counts once, at its first 144. In 300 steps there is room for
        // four swings of 68.
        if (offs[i] > offs[i - 1] && offs[i] >= offs[i + 1]) peaks.push_back(i);
    }
    ASSERT_GE(peaks.size(), 3u);
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_EQ(peaks[i] - peaks[i - 1], 68u);

    std::map<int, std::set<double>> seen;
    for (int i = 0; i < 80; ++i) {
        for (int pattern : {102, 103}) {
            // Row 92 lies just above row 96, where the path starts, so a single step is enough to
            // have path_index drawn.
            CInstance* d = Enemy(512, 92, pattern);
            nebula::Call(d, d, fn::scr_wave_enemy_movement_step);
            // Each pattern picks one of two paths at random; 80 tries let both turn up.
            seen[pattern].insert(Real(d, var::path_index));
            nebula::Call(d, d, fn::instance_destroy);
        }
    }
    EXPECT_EQ(seen[102], (std::set<double>{nebula::pth_wave_1, nebula::pth_wave_2}));
    EXPECT_EQ(seen[103], (std::set<double>{nebula::pth_wave_3, nebula::pth_wave_4}));
}

// --------------------------------------------------------------------------------------------- weapons

TEST_F(WaveMode, OverA204StepsABossEnemyFiresFourTimesByItsWeaponWithAShipAndAFormationNever) {
    // The ship is set to a fixed place because the bomb's speed and the boss bomb's aim are worked
    // out from it.
    Set(ship_, var::x, 700);
    Set(ship_, var::y, 640);
    const struct {
        const char* name;
        double rof, weapon;
        int32_t shot;
    } cases[] = {{"ring", 50, nebula::obj_enemyweapon_1, nebula::obj_enemyweapon_1},
                 {"bomb", 50, nebula::obj_bomb, nebula::obj_bomb},
                 {"boss bomb", 50, nebula::obj_boss_6_bomb, nebula::obj_boss_6_bomb},
                 {"formation", 0, nebula::obj_enemyweapon_1, nebula::obj_enemyweapon_1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearShots();
        // Scale 2 and the pattern 999 leave only the slow drift downwards, so x stays at 300 for
        // the whole run.
        CInstance* e = Enemy(300, 100, 999, 0, 2, c.rof, c.weapon);  // 999: the drift alone
        std::vector<int> fired;
        for (int step = 1; step <= 204; ++step) {
            Step(e);
            const std::vector<CInstance*> shots = Game::Instances(c.shot);
            // Shots are cleared after each firing, so any found here were made in this very step
            // and still stand where the enemy is.
            if (shots.empty()) continue;
            fired.push_back(step);
            const double x = Real(e, var::x), y = Real(e, var::y);
            std::set<double> directions;
            for (CInstance* s : shots) {
                EXPECT_EQ(Real(s, var::x), x);
                EXPECT_EQ(Real(s, var::y), y);
                // Rounded to a millionth, so that a tiny error in an angle does not make a new
                // member of the set or miss the whole degrees it is compared with.
                directions.insert(std::round(Real(s, var::direction) * 1e6) / 1e6);
                if (c.shot == nebula::obj_enemyweapon_1) {
                    EXPECT_FLOAT_EQ(Real(s, var::speed), 16);
                }
                if (c.shot == nebula::obj_bomb) {
                    // The sideways speed covers the distance to the ship in 48 steps: from x 300
                    // it is 400 / 48, about 8.33.
                    EXPECT_FLOAT_EQ(Real(s, var::hspeed), (700 - x) / 48);  // kept in single precision
                }
                if (c.shot == nebula::obj_boss_6_bomb) {
                    const double aim = nebula::CallValue(nullptr, nullptr, fn::point_direction, {x, y, 700, 640}).Real();
                    // A plain difference will do, since the ship lies to the lower right: the aim
                    // goes from about 309 degrees at step 51 to about 320 at step 204, and 15 more
                    // does not reach 360.
                    EXPECT_LE(std::fabs(Real(s, var::direction) - aim), 15);
                    EXPECT_FLOAT_EQ(Real(s, var::speed), 20);
                }
            }
            if (c.shot == nebula::obj_enemyweapon_1) {
                std::set<double> ring;
                // The angles 0, 20 and so on up to 340 make the 18 shots of the full ring.
                for (int d = 0; d < 360; d += 20) ring.insert(d);
                EXPECT_EQ(shots.size(), 18u);
                EXPECT_EQ(directions, ring);
            } else {
                EXPECT_EQ(shots.size(), 1u);
            }
            ClearShots();
        }
        if (c.rof > 0) {
            // With rof 50 a shot comes every 51 steps, as the timer has to pass the value and not
            // just reach it; 4 * 51 = 204 is why the run has that length.
            EXPECT_EQ(fired, (std::vector<int>{51, 102, 153, 204}));
        } else {
            EXPECT_TRUE(fired.empty());
            // With rof 0 the timer does not even start to count.
            EXPECT_EQ(Real(e, var::timer), 0);
        }
        nebula::Call(e, e, fn::instance_destroy);
    }

    // The boss bomb's aim spreads over the whole 30 degrees.
    CInstance* e = Enemy(300, 100, 999, 0, 2, 0, nebula::obj_boss_6_bomb);
    double low = 0, high = 0;
    for (int i = 0; i < 300; ++i) {
        // With rof 1 and the timer already at 1, the next step takes it past the value, so each
        // pass fires exactly one bomb.
        Set(e, var::rof, 1);
        Set(e, var::timer, 1);
        Step(e);
        const std::vector<CInstance*> bombs = Game::Instances(nebula::obj_boss_6_bomb);
        ASSERT_EQ(bombs.size(), 1u);
        const double aim = nebula::CallValue(nullptr, nullptr, fn::point_direction,
                                             {Real(e, var::x), Real(e, var::y), 700, 640})
                               .Real();
        // The two extremes start at 0 and only widen. The bounds of 13 leave some room, because
        // 300 random draws need not touch 15 itself.
        low = std::min(low, Real(bombs[0], var::direction) - aim);
        high = std::max(high, Real(bombs[0], var::direction) - aim);
        ClearShots();
        // Undoes the drift, so the shot is fired from the same place in each pass.
        Set(e, var::y, 100);
    }
    EXPECT_LT(low, -13);
    EXPECT_GT(high, 13);

    // Without the ship the timer stands still and nothing fires.
    World::KillShip();
    Set(e, var::rof, 50);
    Set(e, var::timer, 10);
    // Counting from 10, a hundred steps would pass 50 long before the end, so a timer that still
    // ran would both show and fire.
    for (int i = 0; i < 100; ++i) Step(e);
    EXPECT_EQ(Real(e, var::timer), 10);
    EXPECT_EQ(Count(nebula::obj_boss_6_bomb), 0u);
}

// ---------------------------------------------------------------------------------------- death, drops

TEST_F(WaveMode, ADeathSoundsBySizeScoresItsWorthOnlyWithAShipAndLeavesAFrozenGhost) {
    calllog::Start({"audio_play_sound"});
    SetGlobal(var::powerup, 1);  // no drop in the way
    // The case without the ship has to come last, since the ship is not brought back within the
    // test.
    const struct {
        double scale;
        int32_t sound;
        bool ship;
    } cases[] = {{1.25, nebula::snd_explosion_1, true},
                 {2, nebula::snd_explosion_2, true},
                 {4, nebula::snd_explosion_3, true},
                 {2.05, nebula::snd_explosion_2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + (c.ship ? " with the ship" : " without"));
        if (!c.ship) World::KillShip();
        CInstance* e = Enemy(400, 300, 999, 0, c.scale);
        // A frame other than 0, so the ghost's image_index shows that it was copied from the
        // enemy.
        Set(e, var::image_index, 1);
        // Scale 1.25 gives 155 * 1.25 = 193.75 and so 193 points; scale 2 gives 310 and scale 4
        // gives 620.
        const double worth = std::floor(155 * c.scale);
        SetGlobal(var::score_wave, 1000);
        const double killed = GetGlobal(var::enemies_killed).Real();
        const size_t ghosts = Count(nebula::obj_death);
        Set(e, var::hp, 0);
        calllog::g_Calls.clear();
        Step(e);
        // The instance is marked and no longer counts as alive, but is not let go before a frame
        // runs, so the pointer can still be read.
        EXPECT_TRUE(e->marked);
        const std::vector<calllog::Call> sounds = calllog::Of("audio_play_sound");
        ASSERT_FALSE(sounds.empty());
        // The first sound must be the one chosen by size; others may follow it.
        EXPECT_EQ(sounds[0].N(0), c.sound);
        EXPECT_EQ(GetGlobal(var::score_wave).Real(), c.ship ? 1000 + worth : 1000);
        EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), c.ship ? killed + 1 : killed);
        ASSERT_EQ(Count(nebula::obj_death), ghosts + 1);
        // Ghosts of the earlier cases are still there, since no frame runs between them, so the
        // last one in the list is taken.
        CInstance* ghost = Game::Instances(nebula::obj_death).back();
        EXPECT_EQ(Real(ghost, var::x), 400);
        EXPECT_EQ(Real(ghost, var::sprite_index), nebula::spr_enemy_1);
        EXPECT_EQ(Real(ghost, var::image_index), 1);
        EXPECT_FLOAT_EQ(Real(ghost, var::image_xscale), c.scale);
        EXPECT_FLOAT_EQ(Real(ghost, var::image_yscale), c.scale);
        EXPECT_EQ(Real(ghost, var::image_speed), 0);
    }
}

TEST_F(WaveMode, BelowTheRoomItIsGoneWithoutScoreSoundOrGhost) {
    calllog::Start({"audio_play_sound"});
    // Scale 2: sprite_height holds the scale already, so the edge lies 32 * 2 * 2 / 2 = 64 below the room.
    const struct {
        // The edge is 768 + 64 = 832 and has to be passed: from 831 the drift leads to 832 and the
        // enemy stays, from 832 it leads to 833 and the enemy is gone.
        double y;
        bool gone;
    } cases[] = {{830, false}, {831, false}, {832, true}, {900, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        CInstance* e = Enemy(400, c.y, 999, 0, 2);  // one step's drift of 1 first
        SetGlobal(var::score_wave, 50);
        const size_t ghosts = Count(nebula::obj_death);
        calllog::g_Calls.clear();
        Step(e);
        EXPECT_EQ(e->marked, c.gone);
        EXPECT_EQ(GetGlobal(var::score_wave).Real(), 50);
        EXPECT_EQ(Count(nebula::obj_death), ghosts);
        EXPECT_TRUE(calllog::g_Calls.empty());
        nebula::Call(e, e, fn::instance_destroy);
    }
}

TEST_F(WaveMode, TheLastEnemyOfAFormationDropsByTheWaveChanceFromThePoolAndNeverOnABossWaveOrWithAPowerUp) {
    struct Case {
        const char* name;
        double wave, attack, clone, powerup;
        bool company;  // another enemy is left
        int deaths;
        bool drops;
    };
    const Case cases[] = {
        {"wave 45", 45, 1, 0, 0, false, 4000, true},  {"wave 0", 0, 1, 0, 0, false, 2000, true},
        {"wave 30", 30, 1, 0, 0, false, 1000, true},  {"double attack", 45, 2, 0, 0, false, 300, false},
        {"clone", 45, 1, 1, 0, false, 300, false},    {"power-up", 45, 1, 0, 3, false, 300, false},
        {"boss wave", 49, 1, 0, 0, false, 300, false}, {"not the last", 45, 1, 0, 0, true, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script prints the chance of a drop at this wave and then each kind with its share of
        // the drops.
        std::istringstream model(Model("drops " + std::to_string(c.wave)));
        double chance;
        model >> chance;
        std::map<std::string, double> share;
        std::string name;
        for (double s; model >> name >> s;) share[name] = s;
        ASSERT_EQ(share.size(), 8u);
        SetGlobal(var::attack, c.attack);
        SetGlobal(var::clone, c.clone);
        SetGlobal(var::powerup, c.powerup);
        CInstance* company = nullptr;
        if (c.company) {
            company = Enemy(100, 100, 999);
            // Its huge hp is what Purge knows it by. It must survive the frames, or the dying
            // enemy would become the last one.
            Set(company, var::hp, 1e9);
        }
        int drops = 0;
        std::map<std::string, int> kinds;
        bool valuesOk = true;
        for (int i = 0; i < c.deaths; ++i) {
            // Enemy sets the controller's wave each time, which is needed because the frame in
            // Purge may have started another wave.
            CInstance* e = Enemy(400 + i % 200, 300, 999, c.wave);
            Set(e, var::hp, -1);
            Step(e);
            const double x = Real(e, var::x), y = Real(e, var::y);  // after the step's drift
            const std::vector<CInstance*> got = Pickups();
            ASSERT_LE(got.size(), 1u);
            for (CInstance* p : got) {
                ++drops;
                ++kinds[ObjectName(p->objectIndex)];
                // Gathered into one flag, so a wrong value is reported once at the end and not for
                // thousands of pick-ups.
                const double t = Real(p, var::time);
                valuesOk = valuesOk && Real(p, var::x) == x && Real(p, var::y) == y && t >= 3 && t <= 6 &&
                           Real(p, var::infinite_powerup) == 0;
                nebula::Call(p, p, fn::instance_destroy);
            }
            DestroyAll(nebula::obj_death);
            // The dead instances pile up until a frame runs, but a frame also brings a new wave
            // and moves timers, so one is run only after every 50 deaths.
            if (i % 50 == 49) {
                Purge();
                // The frame's power-up timers may have cleared the globals.
                SetGlobal(var::attack, c.attack);
                SetGlobal(var::clone, c.clone);
                SetGlobal(var::powerup, c.powerup);
            }
        }
        if (company != nullptr) nebula::Call(company, company, fn::instance_destroy);
        EXPECT_TRUE(valuesOk) << "at the enemy, time 3-6, infinite_powerup 0";
        if (!c.drops) {
            EXPECT_EQ(drops, 0);
            continue;
        }
        const double expected = c.deaths * chance;
        // The bound is four standard deviations of a count of random hits. If the chance were a
        // quarter, 1000 deaths would give 250 drops, give or take 4 * sqrt(250 * 0.75), about 55.
        EXPECT_NEAR(drops, expected, 4 * std::sqrt(expected * (1 - chance)));
        // The shares are compared only in the longest run, where each kind has enough drops for
        // its bound to mean something.
        if (c.deaths < 4000) continue;
        for (const auto& [kind, s] : share) {
            SCOPED_TRACE(kind);
            const double want = drops * s;
            // The wider of 5 percent and four standard deviations counts, so common kinds are not
            // held to less than 5 percent and rare ones keep room for chance.
            EXPECT_NEAR(kinds[kind], want, std::max(0.05 * want, 4 * std::sqrt(want * (1 - s))));
        }
        // Reading kinds[kind] above has added any kind that did not drop with 0, so a size over 8
        // means that a kind outside the model's pool was dropped.
        EXPECT_EQ(kinds.size(), 8u);
    }
    // Puts the three globals back to values with no power-up active.
    SetGlobal(var::attack, 1);
    SetGlobal(var::clone, 0);
    SetGlobal(var::powerup, 0);
}

// ------------------------------------------------------------------------------------------------ hits

TEST_F(WaveMode, AHitCostsAttackLessAFifthOfDefencePlus001OrJust001AndTheBulletTakesTheEnemysColour) {
    calllog::Start({"audio_play_sound"});
    const struct {
        double atk, def, y, cost, dealt;
    } cases[] = {{15, 6, 300, 13.81, 13.81},   // 15 - 1.2 + 0.01
                 {1, 25, 300, 0.01, 0},        // below 5 + 0.01: the least
                 {1.01, 5, 300, 0.02, 0.02},   // at the threshold itself
                 {15, 6, -128, 13.81, 13.81}}; // above the room: hit all the same
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.atk) + " against " + std::to_string(c.def) + " at " + std::to_string(c.y));
        CInstance* e = Enemy(400, c.y, 999);
        Set(e, var::def, c.def);
        Set(e, var::hp, 100);
        Set(e, var::image_blend, 0x12ab34);
        CInstance* bullet = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 400, c.y, nebula::obj_bullet));
        ASSERT_NE(bullet, nullptr);
        Set(bullet, var::atk, c.atk);
        // Starts at 10 and not 0, so the test sees that damage is added to the total and does not
        // replace it.
        SetGlobal(var::damage_dealt, 10);
        calllog::g_Calls.clear();
        RValue r{};
        // The event is called with the bullet as other, so no overlap has to be found first and
        // the enemy does not move in between.
        qsl_Object_obj_wave_enemy_Collision_148(e, bullet, r, 0, nullptr);
        // Compared within 1e-9, since sums such as 15 - 1.2 + 0.01 are not exact in binary.
        EXPECT_NEAR(Real(e, var::hp), 100 - c.cost, 1e-9);
        // The least hit of 0.01 is taken from hp but not added to the total, so cost and dealt
        // differ in the second row alone.
        EXPECT_NEAR(GetGlobal(var::damage_dealt).Real(), 10 + c.dealt, 1e-9);
        EXPECT_EQ(Real(bullet, var::image_blend), 0x12ab34);
        EXPECT_TRUE(bullet->marked);
        EXPECT_EQ(calllog::Of("audio_play_sound").size(), 1u);
        nebula::Call(e, e, fn::instance_destroy);
    }
}

}  // namespace
