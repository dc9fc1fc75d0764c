// Boss 7 and its shields in the booted game, put in rm_level_mode emptied as hardcore stage 5 puts it
// (Boss7Parts.h), frame by frame from a fixed seed, against boss_7_model.py: the set-up by level and its
// drawn targets; the entry, the shields 20 steps apart and the shielded sway, drift, wave and grenade pairs
// (the model given the targets the game drew); the three cycles with the shields killed and hp set by the
// test (the drops, the beam, the radial bursts, the power-up stripped, the one-hit end of a cycle into the
// final phase); no ship; the final phase's walls, fans, sweep and tint; the death's grenades; the shields'
// set-up, stepping, fade, colour and glide, with and without a boss. scr_sound_play is noted on its way
// through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Boss7Parts.h"
#include "BossWorld.h"

// The game's own sound script, called by the recorder that stands in for it.
void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(merge_colour);
NEBULA_FUNCTION(point_direction);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(state);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(shield_index);
NEBULA_VARIABLE(shield_dir);
NEBULA_VARIABLE(x_target);
NEBULA_VARIABLE(y_target);
NEBULA_VARIABLE(move_x);
NEBULA_VARIABLE(move_y);
NEBULA_VARIABLE(dir_prev);
NEBULA_VARIABLE(grenade_step);
NEBULA_VARIABLE(laser);
NEBULA_VARIABLE(laser_w);
NEBULA_VARIABLE(laser_w_max);
NEBULA_VARIABLE(laser_dir);
NEBULA_VARIABLE(laser_x);
NEBULA_VARIABLE(laser_y);
NEBULA_VARIABLE(laser_col);
NEBULA_VARIABLE(movement_timer);
NEBULA_VARIABLE(dir_arrow);
NEBULA_VARIABLE(index);
NEBULA_VARIABLE(dist_step);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(hit_end);
NEBULA_VARIABLE(xstart);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(ystart);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

const char kModel[] = "boss_7_model.py";

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }
std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* i : Game::Instances(object)) ids.insert(i->id);
    return ids;
}
std::vector<CInstance*> Since(int32_t object, const std::set<double>& before) {
    std::vector<CInstance*> made;
    for (CInstance* i : Game::Instances(object)) {
        if (!before.count(i->id) && !i->marked) made.push_back(i);
    }
    return made;
}
size_t Count(int32_t object) {
    size_t n = 0;
    for (CInstance* i : Game::Instances(object)) n += i->marked ? 0 : 1;
    return n;
}
void DestroyAll(int32_t object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}

// The model run with what the game drew given on its standard input.
std::map<std::string, std::vector<double>> RunModel(const std::string& input) {
    std::map<std::string, std::vector<double>> values;
    const RunResult run = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/game/bosses/" + kModel + " -", input);
    EXPECT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        std::vector<double>& v = values[name];
        while (words >> word) v.push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}
std::vector<double> Model(const std::string& name) { return bosstest::ModelValue(kModel, name); }
std::string Line(const std::string& name, const std::vector<double>& values) {
    std::ostringstream s;
    s.precision(17);
    s << name;
    for (double v : values) s << ' ' << v;
    return s.str() + "\n";
}

// The sounds the game's scripts asked for: (frame, object, sound).
struct Sound {
    int frame;
    int32_t object;
    double sound;
};
int g_Frame = 0;
std::vector<Sound> g_Sounds;
void NoteSound(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    g_Sounds.push_back({g_Frame, self != nullptr ? self->objectIndex : -1, args.Real(0)});
    qsl_Script_scr_sound_play(self, other, result, argc, argv);
}

class Boss7 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bosstest::ModelValues(kModel).empty());
        world_.game().Replace("scr_sound_play", NoteSound);
        ASSERT_TRUE(world_.Start());
        g_Sounds.clear();
        g_Frame = 0;
    }
    CInstance* Put(double level = 0) {
        const std::vector<double> ids = bosstest::PutBoss(level, bosstest::Boss7());
        return ids.size() == 1 ? nebula::FindInstance(ids[0]) : nullptr;
    }
    int32_t Frames(int32_t n) {
        int32_t ran = 0;
        for (int32_t k = 0; k < n; ++k) {
            ++g_Frame;
            ran += world_.Frames(1);
        }
        return ran;
    }
    // Frames until the boss's state is s (at most limit): the frames run.
    int UntilState(CInstance* b, double s, int limit = 400) {
        int n = 0;
        while (Real(b, var::state) != s && n < limit) {
            Frames(1);
            ++n;
        }
        EXPECT_LT(n, limit) << "state " << s;
        return n;
    }
    // The boss put and shielded: its shields raised, state 2.
    CInstance* Shielded() {
        CInstance* b = Put();
        if (b != nullptr) UntilState(b, 2);
        return b;
    }
    // The shields gone: the break in the next frame (with a ship).
    void Break(CInstance* b) {
        DestroyAll(nebula::obj_boss_7_shield);
        Frames(1);
        EXPECT_EQ(Real(b, var::state), 3);
    }
    bosstest::World world_;
};

// ---------------------------------------------------------------- the set-up and the shielded boss

TEST_F(Boss7, SetsItselfUpByLevelWithItsTargetsWithinTheMarginsOneStepAfterItIsPut) {
    for (const double level : {0.0, 29.0}) {
        SCOPED_TRACE("level " + std::to_string(level));
        world_.Clear();
        CInstance* b = Put(level);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Real(b, var::ready), 0);
        EXPECT_EQ(b->alarm[0], 1);
        ASSERT_EQ(Frames(1), 1);
        const std::vector<double> setup = Model("setup." + std::to_string(static_cast<int>(level)));
        ASSERT_EQ(setup.size(), 4u);
        EXPECT_DOUBLE_EQ(Real(b, var::hp), setup[0]);
        EXPECT_DOUBLE_EQ(Real(b, var::tothp), setup[1]);
        EXPECT_DOUBLE_EQ(Real(b, var::atk), setup[2]);
        EXPECT_DOUBLE_EQ(Real(b, var::def), setup[3]);
        EXPECT_EQ(Real(b, var::rof), 0);
        EXPECT_EQ(Real(b, var::image_xscale), 3);
        EXPECT_EQ(Real(b, var::image_blend), nebula::c_white);
        EXPECT_EQ(Real(b, var::ready), 1);
        EXPECT_EQ(Real(b, var::shield_dir), 1);
        EXPECT_EQ(Real(b, var::laser_w_max), 64);
        EXPECT_EQ(Real(b, var::dir_prev), -1);
        EXPECT_EQ(std::fabs(Real(b, var::dir_arrow)), 1);
        EXPECT_EQ(Real(b, var::laser), 0);
    }
    EXPECT_EQ(Model("setup.0"), (std::vector<double>{9000, 9000, 45, 18}));
    // The targets over many puts: whole numbers within 234-790 and between 132 and 252 (bounds crossed).
    const std::vector<double> margins = Model("margins");
    ASSERT_EQ(margins, (std::vector<double>{234, 252, 790, 132}));
    std::set<double> xs, ys;
    for (int k = 0; k < 40; ++k) {
        world_.Clear();
        CInstance* b = Put();
        ASSERT_NE(b, nullptr);
        Frames(1);
        const double xt = Real(b, var::x_target), yt = Real(b, var::y_target);
        EXPECT_EQ(xt, std::floor(xt));
        EXPECT_EQ(yt, std::floor(yt));
        EXPECT_TRUE(xt >= 234 && xt <= 790) << xt;
        EXPECT_TRUE(yt >= 132 && yt <= 252) << yt;
        xs.insert(xt);
        ys.insert(yt);
    }
    EXPECT_GT(xs.size(), 30u);
    EXPECT_GT(ys.size(), 20u);
}

TEST_F(Boss7, EntersRaisesItsShieldsThenSwaysDriftsAndThrowsGrenadePairsAsTheModel) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    std::vector<double> xs, ys, angles, xts, yts, shieldFrames, states;
    struct Throw {
        int frame;
        double direction, speed, x, y;
    };
    std::vector<Throw> throws;
    int state1 = 0, state2 = 0;
    std::vector<CInstance*> shields;
    for (int n = 1; n <= 2000 && (state2 == 0 || n <= state2 + 600); ++n) {
        const std::set<double> shieldsBefore = Ids(nebula::obj_boss_7_shield);
        const std::set<double> grenadesBefore = Ids(nebula::obj_boss_7_grenade);
        ASSERT_EQ(Frames(1), 1);
        xs.push_back(Real(b, var::x));
        ys.push_back(Real(b, var::y));
        angles.push_back(Real(b, var::image_angle));
        const double xt = Real(b, var::x_target), yt = Real(b, var::y_target);
        if (xts.empty() || xts.back() != xt) xts.push_back(xt);
        if (yts.empty() || yts.back() != yt) yts.push_back(yt);
        if (state1 == 0 && Real(b, var::state) == 1) state1 = n;
        if (state2 == 0 && Real(b, var::state) == 2) state2 = n;
        for (CInstance* s : Since(nebula::obj_boss_7_shield, shieldsBefore)) {
            shieldFrames.push_back(n);
            shields.push_back(s);
            // Made at the boss, the index it was given in order, invisible until it fades in.
            EXPECT_EQ(Real(s, var::index), static_cast<double>(shields.size() - 1));
            EXPECT_EQ(Real(s, var::scale), 3);
            EXPECT_EQ(Real(s, var::hue), 162);
            EXPECT_EQ(Real(s, var::image_alpha), 0);
            EXPECT_EQ(Real(s, var::x), Real(b, var::x));
            EXPECT_EQ(Real(s, var::y), Real(b, var::y));
        }
        for (CInstance* g : Since(nebula::obj_boss_7_grenade, grenadesBefore)) {
            throws.push_back({n, Real(g, var::direction), Real(g, var::speed), Real(g, var::xstart), Real(g, var::ystart)});
        }
        // Bullets that do nothing, and no ship: the shields stand.
        EXPECT_EQ(Real(b, var::hp), 9000);
    }
    ASSERT_GT(state2, 0);
    EXPECT_EQ(shields.size(), 3u);
    const auto model = RunModel(Line("x_targets", xts) + Line("y_targets", yts));
    auto value = [&](const std::string& name) {
        const auto it = model.find(name);
        EXPECT_NE(it, model.end()) << name;
        return it == model.end() ? std::vector<double>{} : it->second;
    };
    // The entry, the shields 20 steps apart, state 2 twenty steps after the third.
    EXPECT_EQ(value("entry.state1"), std::vector<double>{static_cast<double>(state1)});
    // It passed 382 in the frame before, and snapped to 384.
    EXPECT_LT(ys[state1 - 3], 382);
    EXPECT_GE(ys[state1 - 2], 382);
    EXPECT_EQ(ys[state1 - 1], 384);
    EXPECT_EQ(shieldFrames, value("entry.shields"));
    EXPECT_EQ(shieldFrames, (std::vector<double>{state1 + 1.0, state1 + 21.0, state1 + 41.0}));
    EXPECT_EQ(value("entry.state2"), std::vector<double>{static_cast<double>(state2)});
    EXPECT_EQ(state2, state1 + 61);
    // Every frame's position and angle, over the entry and 600 shielded frames.
    const std::vector<double> mx = value("run.x"), my = value("run.y"), ma = value("run.angle");
    ASSERT_EQ(mx.size(), xs.size());
    for (size_t n = 0; n < xs.size(); ++n) {
        EXPECT_FLOAT_EQ(xs[n], mx[n]) << "frame " << n + 1;
        EXPECT_FLOAT_EQ(ys[n], my[n]) << "frame " << n + 1;
        EXPECT_NEAR(angles[n], ma[n], 1e-4) << "frame " << n + 1;
        if (HasFailure()) break;
    }
    // The drift found its target (within 1e-10) and drew a new one some hundreds of steps on.
    const std::vector<double> retargets = value("run.x_retargets");
    EXPECT_EQ(xts.size(), retargets.size() + 1);
    for (double f : retargets) EXPECT_GT(f, state2 + 300.0);
    // The grenades: a pair 60 apart then 360, from 78 out at 225 or 315, the second to the other side.
    const std::vector<double> frames = value("run.grenade.frames"), which = value("run.grenade.which");
    ASSERT_EQ(throws.size(), frames.size());
    ASSERT_GE(throws.size(), 4u);
    EXPECT_EQ(frames[0], state2 + 60.0);
    EXPECT_EQ(frames[1] - frames[0], 60);
    EXPECT_EQ(frames[2] - frames[1], 360);
    const std::vector<double> x225 = value("run.grenade.x225"), y225 = value("run.grenade.y225"),
                              x315 = value("run.grenade.x315"), y315 = value("run.grenade.y315");
    for (size_t k = 0; k < throws.size(); ++k) {
        SCOPED_TRACE("grenade " + std::to_string(k));
        EXPECT_EQ(throws[k].frame, frames[k]);
        // Thrown at 8 in the alarm pass, slowed by its own Step of the same frame.
        EXPECT_FLOAT_EQ(throws[k].speed, 8 - 0.05);
        ASSERT_TRUE(throws[k].direction == 225 || throws[k].direction == 315);
        if (which[k] == 2) EXPECT_NE(throws[k].direction, throws[k - 1].direction);
        const bool left = throws[k].direction == 225;
        EXPECT_FLOAT_EQ(throws[k].x, left ? x225[k] : x315[k]);
        EXPECT_FLOAT_EQ(throws[k].y, left ? y225[k] : y315[k]);
    }
    // The shields step together 300 steps apart once the set is raised.
    EXPECT_EQ(shields[0]->alarm[1], shields[2]->alarm[1]);
}

TEST_F(Boss7, BulletsHurtItOnlyWithItsBeamOpenOrInTheFinalPhaseAndItsTintSaysSo) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(bosstest::Ship(512, 700), nullptr);
    // The controller's hue as the boss read it: the controller's Step comes after the boss's.
    double hue = 0;
    auto shoot = [&]() {
        const double hp = Real(b, var::hp);
        hue = nebula::GetTarget(nebula::obj_main_control, var::hue).Real();
        CInstance* bullet =
            nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, Real(b, var::x), Real(b, var::y), nebula::obj_bullet));
        EXPECT_NE(bullet, nullptr);
        if (bullet != nullptr) Set(bullet, var::atk, 20);  // a scratch on a shield it may touch
        Frames(1);
        DestroyAll(nebula::obj_bullet);
        return Real(b, var::hp) < hp;
    };
    auto white = [&]() { return Real(b, var::image_blend) == nebula::c_white; };
    auto rainbow = [&]() { return Real(b, var::image_blend) == Hsv(2 * hue); };
    Frames(1);
    // Entering (state 0), raising shields (1), shielded (2): no harm, white.
    for (const double s : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE("state " + std::to_string(s));
        UntilState(b, s);
        for (int k = 0; k < 5 && Real(b, var::state) == s; ++k) {
            EXPECT_FALSE(shoot());
            EXPECT_TRUE(white());
        }
    }
    // The beam open: harm, the rainbow.
    UntilState(b, 2);
    Break(b);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(shoot());
        EXPECT_TRUE(rainbow());
    }
    // The cycle's end: state 1 again, no harm, white.
    Set(b, var::hp, 7000);
    Frames(1);
    EXPECT_EQ(Real(b, var::state), 1);
    EXPECT_FALSE(shoot());
    EXPECT_TRUE(white());
    // The final phase, shielded or not: harm, the rainbow.
    UntilState(b, 2);
    Set(b, var::stage, 3);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(shoot());
        EXPECT_TRUE(rainbow());
    }
}

// ---------------------------------------------------------------- the cycles

TEST_F(Boss7, EachBreakDropsItsEndlessPickupOpensTheBeamAndEachCycleEndsInItsRadialBurst) {
    CInstance* ship = bosstest::Ship(512, 700);
    ASSERT_NE(ship, nullptr);
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    const int32_t drops[] = {nebula::obj_powerup_wave, nebula::obj_powerup_tornado, nebula::obj_powerup_triple_shot};
    const double out = Model("laser_out")[0];
    EXPECT_EQ(out, 52);
    for (int stage = 0; stage < 3; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        UntilState(b, 2);
        const double shieldDir = Real(b, var::shield_dir);
        std::map<int32_t, std::set<double>> before;
        for (const int32_t d : drops) before[d] = Ids(d);
        Break(b);
        // The drop of its stage alone, at (512, -32), endless.
        for (const int32_t d : drops) {
            const std::vector<CInstance*> made = Since(d, before[d]);
            ASSERT_EQ(made.size(), d == drops[stage] ? 1u : 0u);
            if (made.empty()) continue;
            EXPECT_EQ(Real(made[0], var::infinite_powerup), 1);
            EXPECT_EQ(Real(made[0], var::x), 512);
            EXPECT_EQ(Real(made[0], var::y), -32);
            DestroyAll(d);
        }
        EXPECT_EQ(Real(b, var::stage), stage + 1);
        EXPECT_EQ(Real(b, var::shield_dir), -shieldDir);
        EXPECT_EQ(Real(b, var::shield_index), 0);
        if (stage == 2) {
            // The third break starts the final phase.
            Frames(1);
            EXPECT_EQ(Real(b, var::movement_timer), 1);
            break;
        }
        // The beam opens by a half a step to 64 after 128 steps, 52 out along its direction, at dir - 90.
        for (int n = 1; n <= 140; ++n) {
            Frames(1);
            DestroyAll(nebula::obj_flying_bomb);
            EXPECT_EQ(b->alarm[2], -1);  // no grenades while exposed
            EXPECT_EQ(Real(b, var::laser), 1);
            EXPECT_EQ(Real(b, var::laser_w), std::min(64.0, 0.5 * n)) << n;
            const double dir = Real(b, var::laser_dir);
            EXPECT_DOUBLE_EQ(dir, Real(b, var::dir) - 90);
            const double dx = Real(b, var::laser_x) - Real(b, var::x), dy = Real(b, var::laser_y) - Real(b, var::y);
            EXPECT_NEAR(std::hypot(dx, dy), out, 1e-4) << n;
            EXPECT_NEAR(std::atan2(-dy, dx) * 180 / M_PI, dir, 1e-3) << n;
            EXPECT_LE(std::fabs(Real(b, var::dir)), 15.0 * (stage + 1) + 1e-9);
        }
        // The end of the cycle at 7000, then 5000: the sound, the burst, the power-up gone, the shields anew.
        nebula::SetGlobal(var::powerup, 4);
        nebula::SetGlobal(var::poweruptime, 300);
        Set(b, var::hp, 9000 - 2000 * (stage + 1) + 1);
        Frames(1);
        EXPECT_EQ(Real(b, var::state), 3) << "above the threshold";
        const std::set<double> shots = Ids(nebula::obj_enemyweapon_1);
        g_Sounds.clear();
        Set(b, var::hp, 9000 - 2000 * (stage + 1));
        Frames(1);
        EXPECT_EQ(Real(b, var::state), 1);
        EXPECT_EQ(Real(b, var::laser), 0);
        EXPECT_EQ(Real(b, var::laser_w), 0);
        bool sounded = false;
        for (const Sound& s : g_Sounds) sounded |= s.object == nebula::obj_boss_7 && s.sound == 7;
        EXPECT_TRUE(sounded);
        std::vector<double> directions;
        for (CInstance* s : Since(nebula::obj_enemyweapon_1, shots)) {
            directions.push_back(Real(s, var::direction));
            EXPECT_GE(Real(s, var::speed), 12 - Real(s, var::friction));  // a frame of the shot's friction
            EXPECT_LE(Real(s, var::speed), 24);
            EXPECT_EQ(Real(s, var::gravity), 0);
        }
        std::sort(directions.begin(), directions.end());
        const size_t n = 45 * static_cast<size_t>(stage + 1);
        ASSERT_EQ(directions.size(), n);
        for (size_t i = 0; i < n; ++i) EXPECT_FLOAT_EQ(directions[i], i * 360.0 / n);
        EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), 0);
        EXPECT_EQ(nebula::GetGlobal(var::poweruptime).Real(), 0);
        DestroyAll(nebula::obj_enemyweapon_1);
        // The shields again, the first in the next frame.
        Frames(1);
        EXPECT_EQ(Count(nebula::obj_boss_7_shield), 1u);
    }
}

TEST_F(Boss7, TheShipsBeamTestTakesHoldOnlyOnceTheBeamIsWiderThan4) {
    CInstance* ship = bosstest::Ship(512, 700);
    ASSERT_NE(ship, nullptr);
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    Break(b);
    // The ship kept on the line the ship's test draws: 300 pixels from the boss along image_angle - 90.
    int first = 0;
    std::vector<double> widths;
    for (int n = 1; n <= 40 && first == 0; ++n) {
        const double a = (Real(b, var::image_angle) - 90) * M_PI / 180;
        ship->SetPosition(static_cast<float>(Real(b, var::x) + 300 * std::cos(a)),
                          static_cast<float>(Real(b, var::y) - 300 * std::sin(a)));
        Set(ship, var::hit_end, 0);
        widths.push_back(Real(b, var::laser_w));
        Frames(1);
        DestroyAll(nebula::obj_flying_bomb);
        if (Real(ship, var::hit_end) == 5) first = n;
    }
    // The ship steps after the boss and sees the width of its frame: 4.5 in the ninth, the first wider
    // than 4, and no hit at 4 in the eighth.
    ASSERT_EQ(first, 9);
    EXPECT_EQ(widths[first - 1], 4);
    EXPECT_EQ(Real(b, var::laser_w), 4.5);
}

TEST_F(Boss7, OneHitTo900EndsTheCycleAndStartsTheFinalPhaseWithNewShieldsInOneFrame) {
    ASSERT_NE(bosstest::Ship(512, 700), nullptr);
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    Break(b);
    Set(b, var::hp, 7500);
    Frames(1);
    const std::set<double> shots = Ids(nebula::obj_enemyweapon_1);
    Set(b, var::hp, 900);
    Frames(1);
    EXPECT_EQ(Real(b, var::state), 1);
    EXPECT_EQ(Real(b, var::stage), 3);
    EXPECT_EQ(Since(nebula::obj_enemyweapon_1, shots).size(), 45u);
    DestroyAll(nebula::obj_enemyweapon_1);
    // The final phase runs with a new set of shields about the boss, which stays open to bullets.
    Frames(70);
    EXPECT_EQ(Count(nebula::obj_boss_7_shield), 3u);
    EXPECT_EQ(Real(b, var::state), 2);
    EXPECT_EQ(Real(b, var::movement_timer), 70);
    EXPECT_NE(Real(b, var::image_blend), nebula::c_white);
    EXPECT_GT(Count(nebula::obj_boss_7_arrow), 0u);
}

TEST_F(Boss7, WithNoShipThereIsNoBreakAndTheFinalPhaseOnlyCountsAndTurnsItsArrowSide) {
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    DestroyAll(nebula::obj_boss_7_shield);
    Frames(100);
    EXPECT_EQ(Real(b, var::state), 2);
    EXPECT_EQ(Real(b, var::stage), 0);
    Set(b, var::stage, 3);
    const double x = Real(b, var::x), y = Real(b, var::y), angle = Real(b, var::image_angle);
    const double side = Real(b, var::dir_arrow);
    const std::set<double> shots = Ids(nebula::obj_enemyweapon_1);
    std::vector<int> flips;
    for (int n = 1; n <= 960; ++n) {
        const double before = Real(b, var::dir_arrow);
        Frames(1);
        if (Real(b, var::dir_arrow) != before) flips.push_back(n);
        EXPECT_EQ(Real(b, var::x), x);
        EXPECT_EQ(Real(b, var::y), y);
        EXPECT_EQ(Real(b, var::image_angle), angle);
        if (HasFailure()) break;
    }
    EXPECT_EQ(flips, (std::vector<int>{480, 960}));
    EXPECT_EQ(Real(b, var::dir_arrow), side);
    EXPECT_EQ(Count(nebula::obj_boss_7_arrow), 0u);
    EXPECT_TRUE(Since(nebula::obj_enemyweapon_1, shots).empty());
}

TEST_F(Boss7, ItsSharedStepAndSoItsDeathRunOnlyPastState1) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    Frames(1);
    const double id = b->id;
    // No hit points left while it enters and raises its shields: it lives on until the frame that makes it
    // shielded, whose Step runs the shared step after the state.
    Set(b, var::hp, 0);
    int death = 0;
    double last = -1;
    for (int n = 1; n <= 400 && death == 0; ++n) {
        Frames(1);
        CInstance* i = nebula::FindInstance(id);
        if (i == nullptr || i->marked) {
            death = n;
        } else {
            last = Real(i, var::state);
            EXPECT_LE(last, 1) << n;
        }
    }
    ASSERT_GT(death, 60);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(Count(nebula::obj_boss_7_grenade), 10u);
}

// ---------------------------------------------------------------- the final phase

TEST_F(Boss7, TheFinalPhaseBuildsItsWallsFiresItsFansAndSweepsAsTheModel) {
    const double sx = 300, sy = 650;
    CInstance* ship = bosstest::Ship(sx, sy);
    ASSERT_NE(ship, nullptr);
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    DestroyAll(nebula::obj_boss_7_grenade);  // their rings are not the fans
    Set(b, var::stage, 3);
    std::ostringstream final;
    final.precision(17);
    final << "final " << Real(b, var::x) << ' ' << Real(b, var::y) << ' ' << sx << ' ' << sy << "\n";
    const auto model = RunModel(final.str());
    const auto value = [&](const std::string& name) {
        const auto it = model.find(name);
        EXPECT_NE(it, model.end()) << name;
        return it == model.end() ? std::vector<double>{} : it->second;
    };
    const std::vector<double> mx = value("final.x"), my = value("final.y"), ma = value("final.angle"),
                              mWalls = value("final.walls"), mFans = value("final.fans"), aims = value("final.aims");
    ASSERT_EQ(mx.size(), 960u);
    std::vector<std::vector<double>> rows;
    for (int k = 0; k < 4; ++k) rows.push_back(value("wall." + std::to_string(k)));
    std::vector<double> walls, fans, timers;
    std::set<int> kinds;
    for (int n = 1; n <= 960; ++n) {
        ship->SetPosition(static_cast<float>(sx), static_cast<float>(sy));
        const std::set<double> arrowsBefore = Ids(nebula::obj_boss_7_arrow);
        const std::set<double> shotsBefore = Ids(nebula::obj_enemyweapon_1);
        g_Sounds.clear();
        const double hue = nebula::GetTarget(nebula::obj_main_control, var::hue).Real();
        ASSERT_EQ(Frames(1), 1);
        EXPECT_FLOAT_EQ(Real(b, var::x), mx[n - 1]) << n;
        EXPECT_FLOAT_EQ(Real(b, var::y), my[n - 1]) << n;
        EXPECT_NEAR(Real(b, var::image_angle), ma[n - 1], 1e-4) << n;
        EXPECT_EQ(Real(b, var::image_blend), Hsv(2 * hue)) << n;  // the controller steps after the boss
        const std::vector<CInstance*> arrows = Since(nebula::obj_boss_7_arrow, arrowsBefore);
        if (!arrows.empty()) {
            walls.push_back(n);
            timers.push_back(Real(b, var::movement_timer));
            std::vector<double> heights;
            for (CInstance* a : arrows) {
                heights.push_back(Real(a, var::ystart));
                EXPECT_EQ(Real(a, var::xstart), 512);
            }
            std::sort(heights.begin(), heights.end());
            const auto row = std::find(rows.begin(), rows.end(), heights);
            EXPECT_NE(row, rows.end()) << "frame " << n;
            if (row != rows.end()) kinds.insert(static_cast<int>(row - rows.begin()));
        }
        const std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, shotsBefore);
        if (!shots.empty()) {
            fans.push_back(n);
            ASSERT_EQ(shots.size(), 8u) << n;
            const size_t k = fans.size() - 1;
            ASSERT_LT(k, aims.size());
            // The direction each was given, before the frame's pull of the shot's own gravity (down).
            const auto given = [](CInstance* shot) {
                const double d = std::atan2(-(Real(shot, var::vspeed) - Real(shot, var::gravity)), Real(shot, var::hspeed));
                return std::fmod(d * 180 / M_PI + 360, 360);
            };
            // One turn r for the fan: from 12 degrees to one side of the ship to 9 to the other.
            const double r = given(shots[0]) - (aims[k] - 12);
            EXPECT_LE(std::fabs(r), 15 + 1e-3);
            for (size_t i = 0; i < shots.size(); ++i) {
                EXPECT_NEAR(given(shots[i]), aims[k] + (static_cast<double>(i) - 4) * 3 + r, 2e-3);
                EXPECT_GE(Real(shots[i], var::speed), 20 - Real(shots[i], var::friction));
                EXPECT_LE(Real(shots[i], var::speed), 24);
            }
            bool sounded = false;
            for (const Sound& s : g_Sounds) sounded |= s.object == nebula::obj_boss_7 && s.sound == 7;
            EXPECT_TRUE(sounded) << n;
            DestroyAll(nebula::obj_enemyweapon_1);
        }
        if (n % 60 == 59) DestroyAll(nebula::obj_boss_7_arrow);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(walls, mWalls);
    EXPECT_EQ(timers, (std::vector<double>{60, 120, 180, 0, 60, 120, 180, 0}));
    EXPECT_EQ(fans, mFans);
    EXPECT_EQ(fans.size(), 12u);
    EXPECT_GE(kinds.size(), 2u);  // irandom(3) picks among the rows
}

// ---------------------------------------------------------------- the death

TEST_F(Boss7, ItsDeathSetsOffTenInvisibleGrenadesOneAfterAnotherAndClearsTheArrows) {
    ASSERT_NE(bosstest::Ship(512, 700), nullptr);
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    Set(b, var::stage, 3);
    Frames(61);  // the first wall
    ASSERT_GT(Count(nebula::obj_boss_7_arrow), 0u);
    const std::set<double> before = Ids(nebula::obj_boss_7_grenade);
    const double boss = b->id;
    Set(b, var::hp, 0);
    Frames(1);
    EXPECT_EQ(nebula::FindInstance(boss), nullptr);
    EXPECT_EQ(Count(nebula::obj_boss_7_arrow), 0u);
    const std::vector<CInstance*> made = Since(nebula::obj_boss_7_grenade, before);
    ASSERT_EQ(made.size(), 10u);
    std::vector<double> ids;
    for (CInstance* g : made) {
        EXPECT_EQ(Real(g, var::image_alpha), 0);
        ids.push_back(g->id);
    }
    std::vector<double> gone;
    for (int n = 1; n <= 60; ++n) {
        Frames(1);
        for (double& id : ids) {
            if (id >= 0 && nebula::FindInstance(id) == nullptr) {
                gone.push_back(n);
                id = -1;
            }
        }
        EXPECT_EQ(Count(nebula::obj_boss_7_arrow), 0u);
    }
    std::sort(gone.begin(), gone.end());
    // The frame of the death counts as the grenades' first step: alarm n goes off n frames after it.
    EXPECT_EQ(gone, Model("death.alarms"));
}

// ---------------------------------------------------------------- the shields

TEST_F(Boss7, AShieldIsSetUpAtScale3InItsHueFadesInAndTurnsRedAsItLosesHitPoints) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    UntilState(b, 1);
    Frames(1);
    ASSERT_EQ(Count(nebula::obj_boss_7_shield), 1u);
    CInstance* s = Game::First(nebula::obj_boss_7_shield);
    EXPECT_EQ(Real(s, var::ready), 0);
    Frames(1);
    const std::vector<double> setup = Model("shield.setup");
    EXPECT_EQ(Real(s, var::hp), setup[0]);
    EXPECT_EQ(Real(s, var::tothp), setup[1]);
    EXPECT_EQ(Real(s, var::atk), setup[2]);
    EXPECT_EQ(Real(s, var::def), setup[3]);
    EXPECT_EQ(Real(s, var::ready), 1);
    EXPECT_EQ(Real(s, var::image_blend), Hsv(162));
    // The fade: 1 - (5/6)^n after n steps (the first step with ready).
    const std::vector<double> alpha = Model("shield.alpha"), formula = Model("shield.alpha_formula");
    EXPECT_FLOAT_EQ(Real(s, var::image_alpha), alpha[0]);
    for (size_t n = 2; n <= alpha.size(); ++n) {
        Frames(1);
        EXPECT_FLOAT_EQ(Real(s, var::image_alpha), alpha[n - 1]) << n;
        EXPECT_NEAR(Real(s, var::image_alpha), formula[n - 1], 1e-6) << n;
    }
    // The colour: each channel halfway between red and the hue's colour at half the hit points, as a
    // python merge_colour has it; red at the last hit point's edge.
    const double own = Hsv(162);
    for (const double part : {0.5, 0.25, 1.0 / 600}) {
        SCOPED_TRACE("hp share " + std::to_string(part));
        Set(s, var::hp, Real(s, var::tothp) * part);
        Frames(1);
        const auto merged = RunModel(Line("merge", {nebula::c_red, own, part}));
        ASSERT_EQ(merged.count("merge"), 1u);
        EXPECT_EQ(Real(s, var::image_blend), merged.at("merge")[0]);
    }
}

TEST_F(Boss7, ShieldsStepAroundTheRingByShieldDirWithTheTruncatedRemainder) {
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    std::vector<CInstance*> shields = Game::Instances(nebula::obj_boss_7_shield);
    ASSERT_EQ(shields.size(), 3u);
    CInstance* s = shields[0];
    ASSERT_EQ(Real(s, var::index), 0);
    for (const auto& [dir, start, name] :
         {std::tuple{1.0, 0.0, "shield.index.up"}, std::tuple{-1.0, 2.0, "shield.index.down"}}) {
        SCOPED_TRACE(name);
        Set(b, var::shield_dir, dir);
        Set(s, var::index, start);
        std::vector<double> seen;
        const std::vector<double> want = Model(name);
        while (seen.size() < want.size()) {
            const double before = Real(s, var::index);
            const int left = s->alarm[1];
            ASSERT_GT(left, 0);
            Frames(left);
            EXPECT_EQ(s->alarm[1], 300);
            seen.push_back(Real(s, var::index));
            EXPECT_NE(Real(s, var::index), before);
            // Every shield steps in the same frame.
            EXPECT_EQ(shields[1]->alarm[1], 300);
        }
        EXPECT_EQ(seen, want);
    }
}

TEST_F(Boss7, OnAStillBossAShieldGlidesAnEighthOfTheWayToItsPlaceFacingAway) {
    // A boss that never sets up (its Alarm 0 cleared) at (512, 384), dir 0, and one shield of each index.
    const double bid = nebula::InstanceCreate(nullptr, nullptr, 512, 384, nebula::obj_boss_7);
    CInstance* b = nebula::FindInstance(bid);
    ASSERT_NE(b, nullptr);
    b->alarm[0] = -1;
    Set(b, var::dir, 0);
    std::map<int, CInstance*> shields;
    for (const int index : {0, 1, 2, -1, -2}) {
        CInstance* s = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 512, 384, nebula::obj_boss_7_shield));
        ASSERT_NE(s, nullptr);
        Set(s, var::index, index);
        Set(s, var::scale, 3);
        Set(s, var::first, 1);
        Set(s, var::image_alpha, 0);
        Set(s, var::hue, 162);
        shields[index] = s;
    }
    Frames(1);  // Alarm 0: the set-up; its Step places it
    for (auto& [index, s] : shields) {
        SCOPED_TRACE("index " + std::to_string(index));
        const std::string row = "shield.glide." + std::to_string(index) + ".";
        const std::vector<double> xs = Model(row + "x"), ys = Model(row + "y"), px = Model(row + "px"),
                                  py = Model(row + "py"), angles = Model(row + "angle");
        ASSERT_EQ(xs.size(), 60u);
        EXPECT_FLOAT_EQ(Real(s, var::x), xs[0]);
        EXPECT_FLOAT_EQ(Real(s, var::y), ys[0]);
    }
    for (size_t n = 1; n < 60; ++n) {
        std::map<int, std::pair<double, double>> before;
        for (auto& [index, s] : shields) before[index] = {Real(s, var::x), Real(s, var::y)};
        Frames(1);
        for (auto& [index, s] : shields) {
            const std::string row = "shield.glide." + std::to_string(index) + ".";
            const double x = Real(s, var::x), y = Real(s, var::y);
            EXPECT_FLOAT_EQ(x, Model(row + "x")[n]) << index << " " << n;
            EXPECT_FLOAT_EQ(y, Model(row + "y")[n]) << index << " " << n;
            EXPECT_NEAR(Real(s, var::image_angle), Model(row + "angle")[n], 1e-3) << index << " " << n;
            // Seven eighths of the distance to this step's place is left (up to the float stores).
            const double tx = Model(row + "px")[n], ty = Model(row + "py")[n];
            const double was = std::hypot(before[index].first - tx, before[index].second - ty);
            const double now = std::hypot(x - tx, y - ty);
            if (was > 1) EXPECT_NEAR(now / was, 0.875, 1e-4) << index << " " << n;
        }
        if (HasFailure()) break;
    }
    // -1 sits on place 2 and -2 on place 1.
    EXPECT_NEAR(Real(shields[-1], var::x), Real(shields[2], var::x), 1e-3);
    EXPECT_NEAR(Real(shields[-2], var::y), Real(shields[1], var::y), 1e-3);
}

TEST_F(Boss7, WithNoBossShieldsStayPutKeepFadingAndReArmEvery300StepsWithoutStepping) {
    CInstance* b = Shielded();
    ASSERT_NE(b, nullptr);
    std::vector<CInstance*> shields = Game::Instances(nebula::obj_boss_7_shield);
    ASSERT_EQ(shields.size(), 3u);
    CInstance* s = shields[2];
    Set(s, var::image_alpha, 0);
    nebula::Call(b, b, fn::instance_destroy);
    DestroyAll(nebula::obj_boss_7_grenade);
    Frames(1);
    ASSERT_EQ(Count(nebula::obj_boss_7), 0u);
    DestroyAll(nebula::obj_boss_7_grenade);
    const double x = Real(s, var::x), y = Real(s, var::y), angle = Real(s, var::image_angle);
    const double index = Real(s, var::index), distStep = Real(s, var::dist_step);
    double alpha = Real(s, var::image_alpha);
    int rearms = 0;
    for (int n = 1; n <= 900; ++n) {
        const int left = s->alarm[1];
        Frames(1);
        if (left == 1) {
            ++rearms;
            EXPECT_EQ(s->alarm[1], 300);
        }
        EXPECT_EQ(Real(s, var::x), x);
        EXPECT_EQ(Real(s, var::y), y);
        EXPECT_EQ(Real(s, var::image_angle), angle);
        EXPECT_EQ(Real(s, var::index), index);
        EXPECT_EQ(Real(s, var::dist_step), distStep);
        EXPECT_GE(Real(s, var::image_alpha), alpha);
        alpha = Real(s, var::image_alpha);
        if (HasFailure()) break;
    }
    EXPECT_EQ(rearms, 3);
    EXPECT_GT(alpha, 0.999);
}

}  // namespace
