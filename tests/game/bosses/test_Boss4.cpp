// Boss 4 of level 20 in the booted game, put in rm_level_mode as its stage puts each wave (the saucer, then
// the two monsters), frame by frame from a fixed seed, against boss4_model.py: the saucer's set-up, fade-in,
// power-up taking, orbit with and without a ship, spins and their spirals, and its two wraps of image_angle;
// the monsters' set-up, bombs, modes, circle and death; the beam and the ball of mode 2 with their hue,
// bursts, end checks, and what they do to bullets and to the ship. scr_sound_play is noted on its way.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "BossWorld.h"

void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(rotate_dir);
NEBULA_VARIABLE(rotate_turn);
NEBULA_VARIABLE(rotate_timer);
NEBULA_VARIABLE(ang_to);
NEBULA_VARIABLE(ang);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(ypos);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_speed);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

constexpr double kShipX = 300, kShipY = 650;  // the model's ship

std::vector<double> Model(const std::string& name) { return bosstest::ModelValue("boss4_model.py", name); }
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
        if (!before.count(i->id)) made.push_back(i);
    }
    return made;
}
size_t Count(int32_t object) { return Game::Instances(object).size(); }

// The sounds asked for: (frame, sound, object that asked).
int g_Frame = 0;
struct Sound {
    int frame;
    double sound;
    int32_t object;
};
std::vector<Sound> g_Sounds;
void NoteSound(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    g_Sounds.push_back({g_Frame, args.Real(0), self != nullptr ? self->objectIndex : -1});
    qsl_Script_scr_sound_play(self, other, result, argc, argv);
}

// The saucer as the level-20 stage makes it: at the room's middle, scale 2.5, first 1, rainbow 0, hue 6.
std::vector<bosstest::Part> Saucer() {
    const double w = bosstest::RoomWidth();
    return {{nebula::obj_boss_4_ufo,
             w / 2,
             384,
             {{&var::scale, 2.5}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 6}}}};
}
// The monsters: both at the room's middle, numbered 1 and 2, scale 2, first 1, rainbow 0, hue 6.
std::vector<bosstest::Part> Monsters() {
    const double w = bosstest::RoomWidth();
    std::vector<bosstest::Part> parts;
    for (int n = 1; n <= 2; ++n) {
        parts.push_back({nebula::obj_boss_4_monster,
                         w / 2,
                         384,
                         {{&var::number, static_cast<double>(n)},
                          {&var::scale, 2},
                          {&var::first, 1},
                          {&var::rainbow, 0},
                          {&var::hue, 6}}});
    }
    return parts;
}

class Boss4 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bosstest::ModelValues("boss4_model.py").empty());
        world_.game().Replace("scr_sound_play", NoteSound);
        ASSERT_TRUE(world_.Start());
        g_Sounds.clear();
        g_Frame = 0;
    }
    CInstance* PutSaucer() {
        const std::vector<double> ids = bosstest::PutBoss(20, Saucer());
        return ids.size() == 1 ? nebula::FindInstance(ids[0]) : nullptr;
    }
    std::vector<CInstance*> PutMonsters() {
        std::vector<CInstance*> m;
        for (double id : bosstest::PutBoss(20, Monsters())) m.push_back(nebula::FindInstance(id));
        return m;
    }
    CInstance* Ship() {
        CInstance* s = bosstest::Ship(kShipX, kShipY);
        if (s != nullptr) {
            EXPECT_EQ(Real(s, var::x), kShipX);
            EXPECT_EQ(Real(s, var::y), kShipY);
        }
        return s;
    }
    int32_t Frames(int32_t n) {
        int32_t ran = 0;
        for (int32_t k = 0; k < n; ++k) {
            ++g_Frame;
            ran += world_.Frames(1);
        }
        return ran;
    }
    bosstest::World world_;
};

void HoldPowerUp() {
    nebula::SetGlobal(var::powerup, 2);
    nebula::SetGlobal(var::poweruptime, 300);
    nebula::SetGlobal(var::infinite_powerup, 1);
}
void ExpectNoPowerUp() {
    EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), 0);
    EXPECT_EQ(nebula::GetGlobal(var::poweruptime).Real(), 0);
    EXPECT_EQ(nebula::GetGlobal(var::infinite_powerup).Real(), 0);
}

// ------------------------------------------------------------------ the saucer

TEST_F(Boss4, TheSaucerTakesThePowerUpTwiceFadesInOver40StepsAndIsSetUpAt2875) {
    HoldPowerUp();
    CInstance* u = PutSaucer();
    ASSERT_NE(u, nullptr);
    ExpectNoPowerUp();
    EXPECT_EQ(Real(u, var::image_alpha), 0);
    EXPECT_EQ(Real(u, var::ready), 0);
    EXPECT_EQ(u->alarm[0], 1);
    EXPECT_EQ(u->alarm[1], 480);
    EXPECT_EQ(u->alarm[2], 900);
    EXPECT_EQ(Real(u, var::rotate_turn), 1);
    HoldPowerUp();  // picked up again between the Create and the set-up
    ASSERT_EQ(Frames(1), 1);
    ExpectNoPowerUp();
    const std::vector<double> setup = Model("ufo.setup"), alpha = Model("ufo.alpha");
    ASSERT_EQ(setup.size(), 4u);
    EXPECT_EQ(Real(u, var::hp), setup[0]);
    EXPECT_EQ(Real(u, var::tothp), setup[0]);
    EXPECT_EQ(Real(u, var::atk), setup[1]);
    EXPECT_EQ(Real(u, var::def), setup[2]);
    EXPECT_EQ(Real(u, var::rof), setup[3]);
    ASSERT_EQ(alpha.size(), 41u);
    EXPECT_NEAR(Real(u, var::image_alpha), alpha[0], 1e-6);
    for (size_t n = 1; n < alpha.size(); ++n) {
        if (n == 20) {
            // Still half faded: a bullet on it hurts it all the same.
            EXPECT_NEAR(Real(u, var::image_alpha), 0.5, 1e-6);
            const double hp = Real(u, var::hp);
            nebula::InstanceCreate(nullptr, nullptr, Real(u, var::x), Real(u, var::y), nebula::obj_bullet);
            ASSERT_EQ(Frames(1), 1);
            EXPECT_LT(Real(u, var::hp), hp);
        } else {
            ASSERT_EQ(Frames(1), 1);
        }
        EXPECT_NEAR(Real(u, var::image_alpha), alpha[n], 1e-6) << "frame " << n + 1;
    }
    EXPECT_GE(Real(u, var::image_alpha), 1);  // opaque from frame 41 on
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(u, var::image_alpha), 1);
}

TEST_F(Boss4, InOrbitTheSaucerFollowsTheModelWithAShipAndWithNone) {
    for (const std::string name : {"ship", "noship"}) {
        SCOPED_TRACE(name);
        world_.Clear();
        if (name == "ship") ASSERT_NE(Ship(), nullptr);
        CInstance* u = PutSaucer();
        ASSERT_NE(u, nullptr);
        const std::vector<double> xs = Model("ufo.orbit." + name + ".x"), ys = Model("ufo.orbit." + name + ".y"),
                                  angs = Model("ufo.orbit." + name + ".angle");
        ASSERT_EQ(xs.size(), 300u);
        const double ang_to = Real(u, var::ang_to);
        std::vector<double> bombs;
        for (size_t n = 0; n < xs.size(); ++n) {
            const std::set<double> before = Ids(nebula::obj_boss_4_ufo_bomb);
            ASSERT_EQ(Frames(1), 1);
            for (size_t k = Since(nebula::obj_boss_4_ufo_bomb, before).size(); k > 0; --k) bombs.push_back(n + 1);
            EXPECT_NEAR(Real(u, var::x), xs[n], 1e-3) << "frame " << n + 1;
            EXPECT_NEAR(Real(u, var::y), ys[n], 1e-3) << "frame " << n + 1;
            EXPECT_NEAR(Real(u, var::image_angle), angs[n], 1e-3) << "frame " << n + 1;
            if (HasFailure()) break;
        }
        // With no ship the wanted angle keeps its first value (the Create's, straight down + 90).
        if (name == "noship") EXPECT_EQ(Real(u, var::ang_to), ang_to);
        EXPECT_EQ(bombs, Model("ufo.orbit." + name + ".bombs"));
    }
}

// The test stands the saucer at the middle with image_angle 0 the step before each spin, so that the model
// starts it there too.
TEST_F(Boss4, EachSpinTurnsTheOtherWayAndFires180ShotsFromTheUndersideWithNoBombs) {
    ASSERT_NE(Ship(), nullptr);
    CInstance* u = PutSaucer();
    ASSERT_NE(u, nullptr);
    for (const std::string spin : {"spin1", "spin2"}) {
        SCOPED_TRACE(spin);
        const int first = static_cast<int>(Model("ufo." + spin + ".first").at(0));
        while (g_Frame < first - 1) ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(u, var::rotate), 0);
        Set(u, var::x, 512);
        Set(u, var::y, 384);
        Set(u, var::image_angle, 0);
        const std::vector<double> dirs = Model("ufo." + spin + ".rotate_dir"), shots = Model("ufo." + spin + ".moved"),
                                  speeds = Model("ufo." + spin + ".moved_speed");
        ASSERT_EQ(dirs.size(), 5u);
        ASSERT_EQ(shots.size(), 180u);
        const std::vector<int> at = {59, 60, 120, 179, 180};
        std::vector<double> directions;
        const double timer = Real(u, var::timer);
        const size_t bombs = Count(nebula::obj_boss_4_ufo_bomb);
        for (int n = 1; n <= 180; ++n) {
            const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
            ASSERT_EQ(Frames(1), 1);
            if (n == 1) {
                EXPECT_EQ(Real(u, var::rotate), 1);
                EXPECT_EQ(Real(u, var::rotate_turn), Model("ufo." + spin + ".turn").at(0));
            }
            for (size_t k = 0; k < at.size(); ++k) {
                if (at[k] == n) EXPECT_NEAR(Real(u, var::rotate_dir), dirs[k], 1e-12) << "spin step " << n;
            }
            const std::vector<CInstance*> made = Since(nebula::obj_enemyweapon_1, before);
            ASSERT_EQ(made.size(), 1u) << "spin step " << n;
            // Seen after the frame, the shot's own first motion step (friction, gravity) has acted on it.
            EXPECT_NEAR(Real(made[0], var::speed), speeds.at(n - 1), 1e-4);
            directions.push_back(Real(made[0], var::direction));
            EXPECT_EQ(Real(u, var::timer), timer);
        }
        EXPECT_EQ(Count(nebula::obj_boss_4_ufo_bomb), bombs);
        for (size_t n = 0; n < shots.size(); ++n) EXPECT_NEAR(directions[n], shots[n], 1e-4) << "shot " << n + 1;
        EXPECT_EQ(Real(u, var::rotate), 0);
        EXPECT_EQ(u->alarm[1], 480);
    }
}

// image_angle is wrapped with strict bounds while spinning, with inclusive ones (both tried) in orbit.
TEST_F(Boss4, TheSpinWrapsStrictlyAndTheOrbitInclusively) {
    struct Case {
        bool spin;
        double before, after;
    };
    const Case cases[] = {{true, 360, 360}, {true, -360, -360}, {true, 360.5, 0.5}, {true, 0, 0},
                          {false, 360, 360}, {false, 0, 360},   {false, 720, 360}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spin ? "spin " : "orbit ") + std::to_string(c.before));
        world_.Clear();
        CInstance* u = PutSaucer();
        ASSERT_NE(u, nullptr);
        ASSERT_EQ(Frames(1), 1);
        if (c.spin) {
            // Holding at full speed in the middle of a spin, the speed made 0.
            Set(u, var::rotate, 1);
            Set(u, var::rotate_timer, 70);
            Set(u, var::rotate_dir, 0);
        } else {
            Set(u, var::ang_to, c.before);  // no ship: no turn
        }
        Set(u, var::image_angle, c.before);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(u, var::image_angle), c.after);
    }
}

TEST_F(Boss4, TheSaucerDropsAPickupEvery15SecondsAndCountsAsAnEnemyWhenKilled) {
    CInstance* u = PutSaucer();
    ASSERT_NE(u, nullptr);
    const int32_t kinds[] = {nebula::obj_powerup_wave, nebula::obj_powerup_triple_shot,
                             nebula::obj_powerup_quintuple_shot};
    std::vector<int> frames;
    for (int n = 1; n <= 1800; ++n) {
        size_t before = 0;
        for (int32_t k : kinds) before += Count(k);
        ASSERT_EQ(Frames(1), 1);
        size_t after = 0;
        for (int32_t k : kinds) after += Count(k);
        for (size_t m = before; m < after; ++m) frames.push_back(n);
    }
    EXPECT_EQ(frames, (std::vector<int>{900, 1800}));
    const double enemies = nebula::GetGlobal(var::enemies_killed).Real();
    const double bosses = nebula::GetGlobal(var::bosses_killed).Real();
    Set(u, var::hp, 0);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Count(nebula::obj_boss_4_ufo), 0u);
    EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), enemies + 1);
    EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), bosses);
}

// ------------------------------------------------------------------ the monsters

TEST_F(Boss4, TheMonstersAreSetUpOppositeAndBombInTurn) {
    const std::vector<CInstance*> m = PutMonsters();
    ASSERT_EQ(m.size(), 2u);
    ASSERT_NE(m[0], nullptr);
    ASSERT_NE(m[1], nullptr);
    EXPECT_EQ(m[0]->alarm[1], 600);
    std::vector<double> bombs;
    std::vector<double> numbers;
    for (int n = 1; n <= 181; ++n) {
        const std::set<double> before = Ids(nebula::obj_boss_4_ufo_bomb);
        ASSERT_EQ(Frames(1), 1);
        if (n == 1) {
            const std::vector<double> setup = Model("monster.setup");
            for (CInstance* i : m) {
                EXPECT_EQ(Real(i, var::hp), setup.at(0));
                EXPECT_EQ(Real(i, var::tothp), setup.at(0));
                EXPECT_EQ(Real(i, var::atk), setup.at(1));
                EXPECT_EQ(Real(i, var::def), setup.at(2));
                EXPECT_EQ(Real(i, var::rof), setup.at(3));
            }
            EXPECT_EQ(Real(m[0], var::ang), 0 + 2);  // set up at 0 and 180, then one step of 2
            EXPECT_EQ(Real(m[1], var::ang), 180 + 2);
        }
        for (CInstance* b : Since(nebula::obj_boss_4_ufo_bomb, before)) {
            bombs.push_back(n);
            // Made at its monster and flown 15 pixels since; the monsters are 256 apart.
            const double d1 = std::hypot(Real(b, var::x) - Real(m[0], var::x), Real(b, var::y) - Real(m[0], var::y));
            const double d2 = std::hypot(Real(b, var::x) - Real(m[1], var::x), Real(b, var::y) - Real(m[1], var::y));
            numbers.push_back(d1 < d2 ? 1 : 2);
        }
    }
    EXPECT_EQ(bombs, Model("monster.ship.first_bombs"));
    EXPECT_EQ(numbers, Model("monster.ship.first_bomb_numbers"));
}

TEST_F(Boss4, TheMonstersCircleAndChangeModeAsTheModelSaysWithAShipAndWithNone) {
    for (const std::string name : {"ship", "noship"}) {
        SCOPED_TRACE(name);
        world_.Clear();
        if (name == "ship") ASSERT_NE(Ship(), nullptr);
        const std::vector<CInstance*> m = PutMonsters();
        ASSERT_EQ(m.size(), 2u);
        std::vector<std::vector<double>> xs, ys;
        for (int k = 1; k <= 2; ++k) {
            xs.push_back(Model("monster." + name + ".x" + std::to_string(k)));
            ys.push_back(Model("monster." + name + ".y" + std::to_string(k)));
            ASSERT_EQ(xs.back().size(), 1020u);
        }
        std::vector<double> changes;
        double mode = 1;
        for (int n = 1; n <= 1020; ++n) {
            ASSERT_EQ(Frames(1), 1);
            for (int k = 0; k < 2; ++k) {
                EXPECT_NEAR(Real(m[k], var::x), xs[k][n - 1], 1e-3) << "frame " << n << " monster " << k + 1;
                EXPECT_NEAR(Real(m[k], var::y), ys[k][n - 1], 1e-3) << "frame " << n << " monster " << k + 1;
                EXPECT_GE(Real(m[k], var::xpos), 160 - 10.2);
                EXPECT_LE(Real(m[k], var::xpos), 864 + 10.2);
            }
            if (Real(m[0], var::mode) != mode) {
                mode = Real(m[0], var::mode);
                changes.push_back(n);
            }
            EXPECT_EQ(Real(m[1], var::mode), mode);
            if (HasFailure()) break;
        }
        EXPECT_EQ(changes, Model("monster." + name + ".modes"));
    }
}

// ------------------------------------------------------------------ the beam and the ball

// A standard shot's direction and speed as set at its making, from what they are after its first motion step
// (friction 0.05 off the speed, then gravity 0.1 straight down), read from its hspeed and vspeed.
std::pair<double, double> AsMade(CInstance* shot) {
    const double hs = Real(shot, var::hspeed), vs = Real(shot, var::vspeed) - 0.1;
    double d = std::atan2(-vs, hs) * 180 / M_PI;
    if (d < 0) d += 360;
    return {d, std::hypot(hs, vs) + 0.05};
}
double Wrap360(double d) { return std::fmod(std::fmod(d, 360) + 360, 360); }

TEST_F(Boss4, OneBeamChargesBallsThatBurstAsTheModelSaysThroughAWholeMode2) {
    const std::vector<CInstance*> m = PutMonsters();
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(Frames(599), 599);
    EXPECT_EQ(Count(nebula::obj_boss_4_monster_laser), 0u);
    double beam = -1;
    std::vector<double> balls, bursts;
    // Mode 2 from frame 600 until Alarm 2, set by Alarm 1 in the same frame and counted down at once.
    const std::vector<double> modes = Model("monster.noship.modes");
    ASSERT_EQ(modes.size(), 3u);
    ASSERT_EQ(modes[0], 600);
    const int end = static_cast<int>(modes[1]);
    for (int n = 600; n <= end; ++n) {
        const std::set<double> ball_ids = Ids(nebula::obj_laser_ball), shot_ids = Ids(nebula::obj_enemyweapon_1);
        g_Sounds.clear();
        ASSERT_EQ(Frames(1), 1);
        const std::vector<CInstance*> beams = Game::Instances(nebula::obj_boss_4_monster_laser);
        if (n == end) {
            EXPECT_TRUE(beams.empty());  // the mode over: gone after that end step
            EXPECT_EQ(Count(nebula::obj_laser_ball), 0u);
            EXPECT_TRUE(Since(nebula::obj_enemyweapon_1, shot_ids).empty());
            break;
        }
        ASSERT_EQ(beams.size(), 1u) << "frame " << n;
        if (beam < 0) beam = beams[0]->id;
        EXPECT_EQ(beams[0]->id, beam);
        // Its hue after k end steps is 2k, and the colour comes round again every 128.
        const double k = n - 599;
        EXPECT_EQ(Real(beams[0], var::hue), 2 * k);
        EXPECT_EQ(Real(beams[0], var::image_blend), Hsv(2 * k));
        EXPECT_EQ(Hsv(2 * k), Hsv(2 * k + 256));
        // On the first monster's centre, along its angle.
        EXPECT_EQ(Real(beams[0], var::x), static_cast<float>(Real(m[0], var::xpos)));
        EXPECT_NEAR(Wrap360(Real(beams[0], var::image_angle) - Real(m[0], var::ang) + 180) - 180, 0, 1e-3);
        EXPECT_GE(Real(beams[0], var::image_yscale), 0.9);
        EXPECT_LE(Real(beams[0], var::image_yscale), 1.1);
        for (size_t b = Since(nebula::obj_laser_ball, ball_ids).size(); b > 0; --b) balls.push_back(n);
        const std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, shot_ids);
        if (!shots.empty()) {
            bursts.push_back(n);
            ASSERT_EQ(shots.size(), 60u) << "frame " << n;
            std::set<long> directions;
            for (CInstance* shot : shots) {
                const auto [d, v] = AsMade(shot);
                directions.insert(std::lround(Wrap360(d + 1e-3) * 1000));
                EXPECT_GE(v, 12 - 1e-3);
                EXPECT_LT(v, 24 + 1e-3);
            }
            std::set<long> expected;
            for (int i = 0; i < 60; ++i) expected.insert(i * 6 * 1000 + 1);
            // Each within 0.001 of its i * 6 (the sets of the rounded values).
            std::set<long> rounded;
            for (long d : directions) rounded.insert((d + 500) / 1000 * 1000 + 1);
            EXPECT_EQ(rounded, expected);
            bool logged = false;
            for (const Sound& s : g_Sounds) logged |= s.sound == 7 && s.object == nebula::obj_laser_ball;
            EXPECT_TRUE(logged) << "frame " << n;
        }
        // The ball grows from 0.025 by 0.025 in each of its end steps.
        for (CInstance* ball : Game::Instances(nebula::obj_laser_ball)) {
            EXPECT_EQ(Real(ball, var::atk), 2);
            EXPECT_GE(Real(ball, var::image_xscale), 0.025 - 1e-9);
        }
    }
    EXPECT_EQ(balls, Model("laser.noship.balls"));
    EXPECT_EQ(bursts, Model("laser.noship.bursts"));
}

TEST_F(Boss4, OneMonsterKilledInMode2EndsBeamAndBallWithoutABurstAndTheLastCountsOnce) {
    const std::vector<CInstance*> m = PutMonsters();
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(Frames(650), 650);
    ASSERT_EQ(Count(nebula::obj_boss_4_monster_laser), 1u);
    ASSERT_EQ(Count(nebula::obj_laser_ball), 1u);
    const double bosses = nebula::GetGlobal(var::bosses_killed).Real();
    const double enemies = nebula::GetGlobal(var::enemies_killed).Real();
    CInstance* survivor = m[0];
    const double x = Real(m[1], var::x);
    Set(m[1], var::hp, 0);
    g_Sounds.clear();
    std::set<double> shot_ids = Ids(nebula::obj_enemyweapon_1);
    const std::set<double> ghost_ids = Ids(nebula::obj_death);
    ASSERT_EQ(Frames(1), 1);
    // It moved once more, then died: sound 1, a still ghost of its look at scale 2.
    EXPECT_EQ(Count(nebula::obj_boss_4_monster), 1u);
    EXPECT_EQ(Count(nebula::obj_boss_4_monster_laser), 0u);
    EXPECT_EQ(Count(nebula::obj_laser_ball), 0u);
    EXPECT_TRUE(Since(nebula::obj_enemyweapon_1, shot_ids).empty());  // no burst
    const std::vector<CInstance*> ghosts = Since(nebula::obj_death, ghost_ids);
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_NE(Real(ghosts[0], var::x), x);
    EXPECT_EQ(Real(ghosts[0], var::sprite_index), nebula::spr_boss_4_monster);
    EXPECT_EQ(Real(ghosts[0], var::image_xscale), 2);
    EXPECT_EQ(Real(ghosts[0], var::image_yscale), 2);
    EXPECT_EQ(Real(ghosts[0], var::image_speed), 0);
    std::vector<double> sounds;
    for (const Sound& s : g_Sounds) {
        if (s.object == nebula::obj_boss_4_monster) sounds.push_back(s.sound);
        EXPECT_NE(s.sound, 7);
    }
    EXPECT_EQ(sounds, (std::vector<double>{1}));
    EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), bosses);
    EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), enemies);
    // The survivor streams one shot a step along its angle, at 15, and never makes a beam.
    for (int n = 652; n <= 700; ++n) {
        shot_ids = Ids(nebula::obj_enemyweapon_1);
        ASSERT_EQ(Frames(1), 1);
        const std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, shot_ids);
        ASSERT_EQ(shots.size(), 1u) << "frame " << n;
        const auto [d, v] = AsMade(shots[0]);
        EXPECT_NEAR(Wrap360(d - Real(survivor, var::ang) + 180) - 180, 0, 1e-3) << "frame " << n;
        EXPECT_NEAR(v, 15, 1e-3);
        EXPECT_EQ(Count(nebula::obj_boss_4_monster_laser), 0u);
    }
    // Brought to 0, it still moves and fires once more in its last step; only now a boss is counted.
    Set(survivor, var::hp, 0);
    const double sx = Real(survivor, var::x);
    shot_ids = Ids(nebula::obj_enemyweapon_1);
    const std::set<double> first_ghost = Ids(nebula::obj_death);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Since(nebula::obj_enemyweapon_1, shot_ids).size(), 1u);
    EXPECT_EQ(Count(nebula::obj_boss_4_monster), 0u);
    EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), bosses + 1);
    EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), enemies);
    const std::vector<CInstance*> last = Since(nebula::obj_death, first_ghost);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NE(Real(last[0], var::x), sx);
}

// While both live only number 1 drops; a lone monster drops, whichever it is.
TEST_F(Boss4, TheCalmDropsOnePickupFromNumber1WhileBothLiveAndFromALoneMonster) {
    struct Case {
        int killed;  // 0: none, else the number killed at frame 100
        std::vector<double> drops;
    };
    const Case cases[] = {{0, Model("monster.noship.drops")}, {1, {899}}, {2, {899}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("killed " + std::to_string(c.killed));
        world_.Clear();
        const std::vector<CInstance*> m = PutMonsters();
        ASSERT_EQ(m.size(), 2u);
        std::vector<double> drops;
        for (int n = 1; n <= 1020; ++n) {
            if (n == 100 && c.killed > 0) Set(m[c.killed - 1], var::hp, 0);
            const size_t before = Count(nebula::obj_powerup_triple_shot) + Count(nebula::obj_powerup_quintuple_shot);
            ASSERT_EQ(Frames(1), 1);
            const size_t after = Count(nebula::obj_powerup_triple_shot) + Count(nebula::obj_powerup_quintuple_shot);
            for (size_t k = before; k < after; ++k) drops.push_back(n);
        }
        EXPECT_EQ(drops, c.drops);
    }
}

TEST_F(Boss4, BulletsOnTheBeamBurstIntoItsColourAndAShipOnItIsHitEveryStep) {
    const std::vector<CInstance*> m = PutMonsters();
    ASSERT_EQ(m.size(), 2u);
    ASSERT_EQ(Frames(605), 605);
    const std::vector<CInstance*> beams = Game::Instances(nebula::obj_boss_4_monster_laser);
    ASSERT_EQ(beams.size(), 1u);
    CInstance* beam = beams[0];
    // A point of the beam 40 pixels from its centre, as it lies now (the collisions come before its end step).
    const auto OnBeam = [&](double along) {
        const double a = Real(beam, var::image_angle) * M_PI / 180;
        return std::pair<double, double>{Real(beam, var::x) + along * std::cos(a),
                                         Real(beam, var::y) - along * std::sin(a)};
    };
    std::set<size_t> counts;
    for (int k = 0; k < 8; ++k) {
        const auto [bx, by] = OnBeam(k % 2 ? 40 : -40);
        const double bullet = nebula::InstanceCreate(nullptr, nullptr, bx, by, nebula::obj_bullet);
        nebula::With(nullptr, nullptr, bullet, [](CInstance* self, CInstance*) {
            Set(self, var::speed, 0);
        });
        const double blend = Real(beam, var::image_blend);
        ASSERT_EQ(Count(nebula::obj_laser_ball), 1u);
        const double spark = Real(Game::Instances(nebula::obj_laser_ball)[0], var::image_blend);
        const std::set<double> before = Ids(nebula::obj_particle);
        g_Sounds.clear();
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(nebula::FindInstance(bullet) == nullptr || nebula::FindInstance(bullet)->marked, true);
        // The bullet's burst, besides the ball's 2 sparks of its own colour.
        const std::vector<CInstance*> made = Since(nebula::obj_particle, before);
        size_t burst = 0, sparks = 0;
        for (CInstance* p : made) {
            burst += Real(p, var::image_blend) == blend;
            sparks += Real(p, var::image_blend) == spark;
        }
        EXPECT_EQ(burst + sparks, made.size());
        EXPECT_EQ(sparks, 2u);
        EXPECT_GE(burst, 15u);
        EXPECT_LE(burst, 24u);
        counts.insert(burst);
        EXPECT_TRUE(g_Sounds.empty());
        ASSERT_EQ(Count(nebula::obj_boss_4_monster_laser), 1u);
    }
    EXPECT_GT(counts.size(), 1u);
    // The ship kept on the beam: 10 pieces and a hit in every step of contact.
    CInstance* ship = bosstest::Ship(100, 700);
    ASSERT_NE(ship, nullptr);
    Set(ship, var::def, 0);
    Set(ship, var::hp, 1e9);
    for (int k = 0; k < 10; ++k) {
        const auto [sx, sy] = OnBeam(-40);
        Set(ship, var::x, sx);
        Set(ship, var::y, sy);
        const size_t pieces = Count(nebula::obj_particle) + Count(nebula::obj_particle_gray);
        const double taken = nebula::GetGlobal(var::damage_taken).Real();
        ASSERT_EQ(Frames(1), 1);
        EXPECT_GE(Count(nebula::obj_particle) + Count(nebula::obj_particle_gray), pieces + 10) << "step " << k;
        EXPECT_GT(nebula::GetGlobal(var::damage_taken).Real(), taken) << "step " << k;
        ASSERT_EQ(Count(nebula::obj_boss_4_monster_laser), 1u);
    }
}

// The beam that finds the mode over still makes a ball when none is there; that ball ends in its own first
// end step, after its 2 sparks, with no burst.
TEST_F(Boss4, TheBallMadeAsTheModeEndsGoesInItsFirstEndStepWithoutABurst) {
    const std::vector<CInstance*> m = PutMonsters();
    ASSERT_EQ(m.size(), 2u);
    const int end = static_cast<int>(Model("monster.noship.modes").at(1));
    ASSERT_EQ(Frames(end - 1), end - 1);
    ASSERT_EQ(Count(nebula::obj_laser_ball), 1u);
    nebula::With(nullptr, nullptr, nebula::obj_laser_ball,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    std::set<double> balls = Ids(nebula::obj_laser_ball);
    ASSERT_EQ(Frames(1), 1);  // Alarm 2: mode 3; the beam ends, but makes a ball first
    EXPECT_EQ(Count(nebula::obj_boss_4_monster_laser), 0u);
    ASSERT_EQ(Since(nebula::obj_laser_ball, balls).size(), 1u);
    const std::set<double> sparks = Ids(nebula::obj_particle), shots = Ids(nebula::obj_enemyweapon_1);
    g_Sounds.clear();
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Count(nebula::obj_laser_ball), 0u);
    EXPECT_EQ(Since(nebula::obj_particle, sparks).size(), 2u);
    EXPECT_TRUE(Since(nebula::obj_enemyweapon_1, shots).empty());
    for (const Sound& s : g_Sounds) EXPECT_NE(s.sound, 7);
}

}  // namespace
