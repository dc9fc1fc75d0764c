// Boss 7's grenade, projectile and arrow in the booted game, in rm_level_mode emptied, frame by frame from a
// fixed seed, against boss7_weapons_model.py (which reads the arrow's paths back from the game's own block):
// the grenade's throws with their bounces, its ticking, its fuse and a creator's own fuse, its rings of
// shots, its explosion and its touch; the projectile's turning, speeding flight and its end; the arrow's
// sweep on either path, its straight flight after it, its hue, fade and burst, with boss 7's dir_arrow
// turned on the way and with no boss 7 at all. An obj_boss_7 stands in for the boss, dir_arrow set by hand.
// The game's scripts run as they are; scr_particle_create and audio_play_sound are noted on the way through
// (the colour a burst saw, the sounds that started).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "../enemies/EnemyScene.h"
#include "Files/Code/Code_Function.h"
#include "game/NebulaLink.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

// The game's own burst, called by the recorder that stands in for it.
void qsl_Script_scr_particle_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(event_perform);
NEBULA_FUNCTION(audio_stop_all);
NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(turn_dir);
NEBULA_VARIABLE(shoot_dir);
NEBULA_VARIABLE(dir_arrow);
NEBULA_VARIABLE(intensity);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(path_position);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(level);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

// ----------------------------------------------------------------- the model

// boss7_weapons_model.py's values by name, run once over a copy of the linked block taken before the first
// boot; empty when it could not run.
const std::map<std::string, std::vector<double>>& Model() {
    static std::map<std::string, std::vector<double>> values;
    if (!values.empty()) return values;
    char path[] = "/tmp/boss7_block_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return values;
    FILE* f = fdopen(fd, "wb");
    const bool written = fwrite(nebula::Block(), 1, nebula::BlockLength(), f) == nebula::BlockLength();
    fclose(f);
    EXPECT_TRUE(written);
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/bosses/boss7_weapons_model.py " + path);
    unlink(path);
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
std::vector<double> Model(const std::string& name) {
    const auto& all = Model();
    const auto it = all.find(name);
    EXPECT_NE(it, all.end()) << name;
    return it == all.end() ? std::vector<double>{} : it->second;
}

// ----------------------------------------------------------------- recorders

// What happened, in order: "burst" for a scr_particle_create, "play <sound>" for a sound that started.
struct Noted {
    std::vector<std::string> order;
    std::vector<double> burstBlend;  // the caller's image_blend at each burst
    std::vector<double> burstKind;
    std::vector<double> plays, priorities;
    void Clear() { *this = Noted{}; }
};
Noted g_Noted;

void NoteBurst(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    // The trails that the standard shots and the bullets leave every step are not what these tests watch.
    if (self != nullptr && self->objectIndex != nebula::obj_bullet && self->objectIndex != nebula::obj_enemyweapon_1) {
        g_Noted.order.push_back("burst");
        g_Noted.burstBlend.push_back(Get(self, var::image_blend).Real());
        g_Noted.burstKind.push_back(args.Real(0));
    }
    qsl_Script_scr_particle_create(self, other, result, argc, argv);
}

BuiltinProc g_EnginePlay = nullptr;
void NotePlay(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    g_EnginePlay(result, self, other, argc, args);
    g_Noted.order.push_back("play " + std::to_string(static_cast<int>(nebula::NumberOf(args[0]))));
    g_Noted.plays.push_back(nebula::NumberOf(args[0]));
    g_Noted.priorities.push_back(nebula::NumberOf(args[1]));
}

// ----------------------------------------------------------------- helpers

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }
CInstance* Create(double object, double x, double y) {
    return nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, object));
}
bool Alive(double id) {
    const CInstance* p = nebula::FindInstance(id);
    return p != nullptr && !p->marked;
}
void Destroy(CInstance* i) { nebula::Call(i, i, fn::instance_destroy); }
void DestroyAll(int32_t object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* i : Game::Instances(object)) ids.insert(i->id);
    return ids;
}
// The instances of object made since the ids before, in the order they were made.
std::vector<CInstance*> Since(int32_t object, const std::set<double>& before) {
    std::vector<CInstance*> made;
    for (CInstance* i : Game::Instances(object)) {
        if (!before.count(i->id)) made.push_back(i);
    }
    std::sort(made.begin(), made.end(), [](const CInstance* a, const CInstance* b) { return a->id < b->id; });
    return made;
}
size_t Particles() {
    return Game::Instances(nebula::obj_particle).size() + Game::Instances(nebula::obj_particle_gray).size();
}

// A grenade as a boss throws one: made, then its direction and its speed; alarm0 >= 0 is a fuse that its
// creator sets as well.
CInstance* Throw(double x, double y, double direction, double speed, double alarm0 = -1) {
    CInstance* g = Create(nebula::obj_boss_7_grenade, x, y);
    if (g == nullptr) return nullptr;
    nebula::With(nullptr, nullptr, g->id, [&](CInstance* self, CInstance*) {
        Set(self, var::direction, direction);
        Set(self, var::speed, speed);
        if (alarm0 >= 0) Set(self, var::alarm, 0, alarm0);
    });
    return g;
}

// The stand-in for boss 7, above the room, out of the way: its dir_arrow set by hand, its set-up (Alarm 0)
// cleared, so it never readies and its Step does nothing.
CInstance* Boss(double dirArrow) {
    CInstance* b = Create(nebula::obj_boss_7, 512, -400);
    if (b != nullptr) Set(b, var::dir_arrow, dirArrow);
    if (b != nullptr) Set(b, var::alarm, 0, -1);
    return b;
}

// A ship where the test places it, with the defence given: what a shot costs it is atk - def / 5.
CInstance* Ship(double x, double y, double def) {
    CInstance* s = nebula::FindInstance(enemyscene::CreateShip(x, y));
    if (s != nullptr) Set(s, var::def, def);
    return s;
}

class Boss7Weapons : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(Model().empty());  // from the block as linked, before a boot
        game_.Replace("scr_particle_create", NoteBurst);
        ASSERT_TRUE(game_.Start()) << Game::Log();
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
        game_.Frames(1);
        ASSERT_EQ(Game::Room(), nebula::rm_level_mode);
        enemyscene::ClearRoom();
        nebula::SetGlobal(var::level, 0);
        game_.Frames(1);
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find("audio_play_sound", &id));
        Code_Function_Get(id, nullptr, &g_EnginePlay, nullptr, nullptr);
        Code_Function_Replace("audio_play_sound", NotePlay);
        nebula::Call(nullptr, nullptr, fn::random_set_seed, {114});
        g_Noted.Clear();
    }
    int32_t Frames(int32_t n) { return game_.Frames(n); }
    Game game_;
};

// ---------------------------------------------------------------- the grenade

TEST_F(Boss7Weapons, AGrenadeIsMadeStillAtScale2WithItsRandomRingStartAndItsFirstRingDue) {
    std::set<double> starts;
    for (int n = 0; n < 20; ++n) {
        CInstance* g = Create(nebula::obj_boss_7_grenade, 512, 384);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(Real(g, var::image_speed), 0);
        EXPECT_EQ(Real(g, var::scale), 2);
        EXPECT_EQ(Real(g, var::image_xscale), 2);
        EXPECT_EQ(Real(g, var::image_yscale), 2);
        EXPECT_EQ(Real(g, var::sprite_width), 32);
        EXPECT_EQ(Real(g, var::atk), 15);
        const double s = Real(g, var::shoot_dir);
        EXPECT_EQ(s, std::floor(s));
        EXPECT_GE(s, 0);
        EXPECT_LT(s, 360);
        starts.insert(s);
        EXPECT_EQ(g->alarm[1], 5);
        EXPECT_EQ(g->alarm[0], -1);
        EXPECT_EQ(Real(g, var::speed), 0);
        EXPECT_EQ(Real(g, var::image_alpha), 1);
    }
    EXPECT_GT(starts.size(), 10u);
}

TEST_F(Boss7Weapons, ThrownGrenadesSlideBounceAtTheEdgesAndExplodeAsTheModelHasIt) {
    const int throws = static_cast<int>(Model("grenade.throws")[0]);
    ASSERT_EQ(throws, 5);
    // What each throw shows of the bounces: the fewest reversals of hspeed and of vspeed over its frames.
    const int leastFlips[][2] = {{1, 1}, {2, 1}, {1, 1}, {0, 0}, {19, 0}};
    for (int k = 0; k < throws; ++k) {
        SCOPED_TRACE("throw " + std::to_string(k));
        const std::string row = "grenade." + std::to_string(k) + ".";
        const std::vector<double> start = Model(row + "start");
        const std::vector<double> mx = Model(row + "x"), my = Model(row + "y"), mh = Model(row + "hspeed"),
                                  mv = Model(row + "vspeed"), ms = Model(row + "speed");
        const int explodes = static_cast<int>(Model(row + "explodes")[0]);
        CInstance* g = Throw(start[0], start[1], start[2], start[3], start[4]);
        ASSERT_NE(g, nullptr);
        const double id = g->id, half = Real(g, var::sprite_width) * 0.5;
        int flips[2] = {0, 0}, modelFlips[2] = {0, 0};
        double lastX = Real(g, var::x), lastY = Real(g, var::y), lastH = Real(g, var::hspeed),
               lastV = Real(g, var::vspeed);
        const double h0 = lastH, v0 = lastV;
        for (size_t n = 0; n < mx.size(); ++n) {
            SCOPED_TRACE("frame " + std::to_string(n + 1));
            ASSERT_EQ(Frames(1), 1);
            ASSERT_TRUE(Alive(id));
            const double h = Real(g, var::hspeed), v = Real(g, var::vspeed);
            EXPECT_NEAR(Real(g, var::x), mx[n], 1e-3);
            EXPECT_NEAR(Real(g, var::y), my[n], 1e-3);
            EXPECT_NEAR(h, mh[n], 1e-4);
            EXPECT_NEAR(v, mv[n], 1e-4);
            EXPECT_NEAR(Real(g, var::speed), ms[n], 1e-4);
            // A reversal exactly when the position before the step lay beyond an edge, half the drawn
            // size in.
            const bool beyondX = lastX - half < 0 || lastX > 1024 - half, beyondY = lastY - half < 0 || lastY > 768 - half;
            // (A speed that has just run out leaves both components 0.)
            if (lastH != 0 && h != 0) {
                EXPECT_EQ(h * lastH < 0, beyondX);
            }
            if (lastV != 0 && v != 0) {
                EXPECT_EQ(v * lastV < 0, beyondY);
            }
            flips[0] += h * lastH < 0;
            flips[1] += v * lastV < 0;
            modelFlips[0] += mh[n] * (n > 0 ? mh[n - 1] : h0) < 0;  // the throw's own components first
            modelFlips[1] += mv[n] * (n > 0 ? mv[n - 1] : v0) < 0;
            lastX = Real(g, var::x), lastY = Real(g, var::y), lastH = h, lastV = v;
        }
        EXPECT_EQ(flips[0], modelFlips[0]);
        EXPECT_EQ(flips[1], modelFlips[1]);
        EXPECT_GE(flips[0], leastFlips[k][0]);
        EXPECT_GE(flips[1], leastFlips[k][1]);
        if (leastFlips[k][0] == 0) {  // lying still, beyond the edge: never
            EXPECT_EQ(flips[0], 0);
        }
        // The slow one has run out of speed: a hair below 0, where it stays.
        if (k == 4) {
            EXPECT_LT(Real(g, var::speed), 0);
            EXPECT_GT(Real(g, var::speed), -1e-4);
        }
        // On to the explosion, in the model's frame.
        for (int n = static_cast<int>(mx.size()) + 1; n < explodes; ++n) {
            ASSERT_EQ(Frames(1), 1);
            ASSERT_TRUE(Alive(id)) << n;
        }
        ASSERT_EQ(Frames(1), 1);
        EXPECT_FALSE(Alive(id)) << explodes;
        DestroyAll(nebula::obj_boss_7_projectile);
        DestroyAll(nebula::obj_enemyweapon_1);
        Frames(1);
    }
}

TEST_F(Boss7Weapons, AGrenadeTicksLightsItsFuseOnceAtFullSpeedAndFiresTurningRingsUntilItExplodes) {
    CInstance* g = Create(nebula::obj_boss_7_grenade, 512, 384);
    ASSERT_NE(g, nullptr);
    Set(g, var::shoot_dir, 350);  // as a creator may: the rings at 352, 354, 356, 358 and 0
    const double id = g->id;
    const std::vector<double> ticks = Model("fuse.image_speed"), fuse = Model("fuse.alarm0");
    const std::vector<double> ringFrames = Model("rings.frames");
    const int explodes = static_cast<int>(Model("fuse.explodes")[0]);
    ASSERT_EQ(explodes, 151);
    ASSERT_EQ(ringFrames, (std::vector<double>{5, 35, 65, 95, 125}));
    ASSERT_EQ(ticks.size(), static_cast<size_t>(explodes - 1));
    size_t ring = 0;
    for (int n = 1; n < explodes; ++n) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
        ASSERT_EQ(Frames(1), 1);
        ASSERT_TRUE(Alive(id));
        EXPECT_FLOAT_EQ(Real(g, var::image_speed), ticks[n - 1]);
        EXPECT_EQ(g->alarm[0], fuse[n - 1]);
        const std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, before);
        if (ring < ringFrames.size() && n == ringFrames[ring]) {
            // Six, 60 apart from the ring's turn, flying straight at 12 with the shot's own friction: 11.95
            // after the frame's motion.
            const std::vector<double> directions = Model("rings." + std::to_string(ring));
            ASSERT_EQ(shots.size(), 6u);
            for (size_t i = 0; i < shots.size(); ++i) {
                EXPECT_EQ(Real(shots[i], var::direction), directions[i]) << i;
                EXPECT_FLOAT_EQ(Real(shots[i], var::speed), Model("rings.speed_after_a_frame")[0]) << i;
                EXPECT_EQ(Real(shots[i], var::gravity), 0) << i;
                EXPECT_FLOAT_EQ(Real(shots[i], var::friction), 0.05) << i;
            }
            ++ring;
        } else {
            EXPECT_TRUE(shots.empty());
        }
    }
    EXPECT_EQ(ring, ringFrames.size());
    EXPECT_FLOAT_EQ(ticks[99], 0.1);  // full speed after 100 steps
    EXPECT_EQ(fuse[99], -1);
    EXPECT_EQ(fuse[100], 50);  // the fuse lit in step 101
    g_Noted.Clear();
    ASSERT_EQ(Frames(1), 1);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(g_Noted.burstKind, std::vector<double>{3});

    // One ring made at once, on a grenade of its own: the shots at 12 exactly, and the next ring 30 steps on.
    CInstance* h = Create(nebula::obj_boss_7_grenade, 300, 300);
    Set(h, var::shoot_dir, 100);
    const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
    nebula::Call(h, h, fn::event_perform, {2, 1});
    const std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, before);
    ASSERT_EQ(shots.size(), 6u);
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(Real(shots[i], var::direction), std::fmod(102 + 60 * static_cast<double>(i), 360)) << i;
        EXPECT_EQ(Real(shots[i], var::speed), 12) << i;
        EXPECT_EQ(Real(shots[i], var::gravity), 0) << i;
        EXPECT_EQ(Real(shots[i], var::x), 300) << i;
    }
    EXPECT_EQ(Real(h, var::shoot_dir), 102);
    EXPECT_EQ(h->alarm[1], 30);
}

TEST_F(Boss7Weapons, TheTenGrenadesOfABossesDeathKeepTheirCreatorsFusesAndExplodeOneAfterAnother) {
    const std::vector<double> alarms = Model("death.alarm0"), explodes = Model("death.explodes");
    ASSERT_EQ(explodes, (std::vector<double>{10, 18, 24, 30, 36, 40, 44, 46, 48, 50}));
    std::vector<double> ids;
    for (int i = 0; i < 10; ++i) {
        CInstance* g = Create(nebula::obj_boss_7_grenade, 200 + 60 * i, 300 + 10 * i);
        ASSERT_NE(g, nullptr);
        Set(g, var::image_alpha, 0);
        Set(g, var::alarm, 0, (8 - i / 2.5) * i + 10);
        EXPECT_EQ(g->alarm[0], alarms[i]) << i;
        ids.push_back(g->id);
    }
    std::vector<double> ended(10, 0);
    for (int n = 1; n <= 50; ++n) {
        ASSERT_EQ(Frames(1), 1);
        for (size_t i = 0; i < ids.size(); ++i) {
            CInstance* g = nebula::FindInstance(ids[i]);
            if (ended[i] == 0 && !Alive(ids[i])) ended[i] = n;
            if (!Alive(ids[i])) continue;
            EXPECT_EQ(Real(g, var::x), 200 + 60 * static_cast<double>(i));  // they do not move
            EXPECT_EQ(Real(g, var::y), 300 + 10 * static_cast<double>(i));
        }
        if (n == 5) {  // the first rings
            EXPECT_EQ(Game::Instances(nebula::obj_enemyweapon_1).size(), 60u);
        }
    }
    EXPECT_EQ(ended, explodes);
}

TEST_F(Boss7Weapons, AnExplosionSoundsBurstsInARandomColourAndRingsEightToTwelveProjectilesTurningOneWay) {
    std::set<double> hues;
    for (int h = 0; h < 255; ++h) hues.insert(Hsv(h));
    std::map<size_t, int> counts;
    std::map<double, int> turns;
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        CInstance* g = Create(nebula::obj_boss_7_grenade, 512, 384);
        ASSERT_NE(g, nullptr);
        const std::set<double> before = Ids(nebula::obj_boss_7_projectile);
        const std::set<double> pulses = Ids(nebula::obj_screenshake_instance);
        g_Noted.Clear();
        Destroy(g);
        EXPECT_EQ(g_Noted.order, (std::vector<std::string>{"play " + std::to_string(nebula::snd_explosion_3), "burst"}));
        EXPECT_EQ(g_Noted.priorities, std::vector<double>{90});
        ASSERT_EQ(g_Noted.burstBlend.size(), 1u);
        const double blend = g_Noted.burstBlend[0];
        EXPECT_TRUE(hues.count(blend)) << blend;
        EXPECT_EQ(g_Noted.burstKind, std::vector<double>{3});
        // The burst's shake pulse at the grenade's scale.
        const std::vector<CInstance*> pulse = Since(nebula::obj_screenshake_instance, pulses);
        ASSERT_EQ(pulse.size(), 1u);
        EXPECT_EQ(Real(pulse[0], var::intensity), 2);
        const std::vector<CInstance*> ring = Since(nebula::obj_boss_7_projectile, before);
        ASSERT_GE(ring.size(), 8u);
        ASSERT_LE(ring.size(), 12u);
        ++counts[ring.size()];
        const std::vector<double> directions = Model("explosion." + std::to_string(ring.size()));
        const double turn = Real(ring[0], var::turn_dir);
        EXPECT_TRUE(turn == 2 || turn == -2) << turn;
        ++turns[turn];
        for (size_t i = 0; i < ring.size(); ++i) {
            EXPECT_EQ(Real(ring[i], var::direction), directions[i]) << i;
            EXPECT_EQ(Real(ring[i], var::turn_dir), turn) << i;
            EXPECT_EQ(Real(ring[i], var::speed), 2) << i;
            EXPECT_EQ(Real(ring[i], var::image_blend), blend) << i;
            EXPECT_EQ(Real(ring[i], var::atk), 8) << i;
            EXPECT_EQ(Real(ring[i], var::x), 512) << i;
            EXPECT_EQ(Real(ring[i], var::y), 384) << i;
        }
        DestroyAll(nebula::obj_boss_7_projectile);
        DestroyAll(nebula::obj_screenshake_instance);
        if (trial % 50 == 49) {
            nebula::Call(nullptr, nullptr, fn::audio_stop_all);
            Frames(1);
        }
    }
    EXPECT_EQ(counts.size(), 5u);  // every count from 8 to 12
    EXPECT_EQ(turns.size(), 2u);
}

// The projectiles of the explosion lie on the ship: the collision pass's later pair of the projectile and
// the ship (each pair of the pass counts as a pass of its own for new instances) spends them at once, each
// costing 8 - 10 / 5 and bursting into 15 particles. The ring is what lives on and what was spent.
TEST_F(Boss7Weapons, TouchingAGrenadeCostsTheShipItsAtkFirstAndSetsOffTheWholeExplosion) {
    CInstance* ship = Ship(512, 600, 10);
    ASSERT_NE(ship, nullptr);
    const double hp = Real(ship, var::hp), taken = nebula::GetGlobal(var::damage_taken).Real();
    CInstance* g = Throw(512, 600, 0, 0);
    const double id = g->id;
    const std::set<double> before = Ids(nebula::obj_boss_7_projectile);
    const size_t particles = Particles();
    g_Noted.Clear();
    ASSERT_EQ(Frames(1), 1);
    EXPECT_FALSE(Alive(id));
    const std::vector<CInstance*> ring = Since(nebula::obj_boss_7_projectile, before);
    const size_t spent = (Particles() - particles) / 15;
    EXPECT_EQ((Particles() - particles) % 15, 0u);
    EXPECT_GE(ring.size() + spent, 8u);
    EXPECT_LE(ring.size() + spent, 12u);
    EXPECT_EQ(Real(ship, var::hp), hp - 13 - 6 * static_cast<double>(spent));  // 15 - 10 / 5 first
    EXPECT_EQ(nebula::GetGlobal(var::damage_taken).Real(), taken + 13 + 6 * static_cast<double>(spent));
    std::vector<std::string> order = {"play " + std::to_string(nebula::snd_hit_2),
                                      "play " + std::to_string(nebula::snd_explosion_3), "burst"};
    order.insert(order.end(), spent, "play " + std::to_string(nebula::snd_hit_2));
    EXPECT_EQ(g_Noted.order, order);
    for (CInstance* p : ring) {
        EXPECT_EQ(Real(p, var::image_blend), g_Noted.burstBlend.at(0));
    }
}

// ---------------------------------------------------------------- the projectile

TEST_F(Boss7Weapons, AProjectileSpeedsUpByATenthAndTurnsHalfItsTurnDirAStepAndIsGoneOutsideTheRoom) {
    const std::vector<double> start = Model("projectile.start"), formula = Model("projectile.formula.speed");
    const struct {
        const char* name;
        double turn, direction;
    } rows[] = {{"turning", 2, start[2]}, {"turning_back", -2, start[2]}, {"straight", 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string key = std::string("projectile.") + row.name + ".";
        CInstance* p = Create(nebula::obj_boss_7_projectile, start[0], start[1]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Real(p, var::atk), 8);
        EXPECT_EQ(Real(p, var::speed), 0);
        EXPECT_EQ(Real(p, var::direction), 0);
        Set(p, var::direction, row.direction);
        Set(p, var::turn_dir, row.turn);
        Set(p, var::speed, 2);
        const double id = p->id;
        const std::vector<double> mx = Model(key + "x"), my = Model(key + "y"), ms = Model(key + "speed"),
                                  md = Model(key + "direction");
        for (size_t t = 0; t < mx.size(); ++t) {
            SCOPED_TRACE(t + 1);
            ASSERT_EQ(Frames(1), 1);
            ASSERT_TRUE(Alive(id));
            EXPECT_NEAR(Real(p, var::x), mx[t], 1e-3);
            EXPECT_NEAR(Real(p, var::y), my[t], 1e-3);
            EXPECT_FLOAT_EQ(Real(p, var::speed), ms[t]);
            EXPECT_NEAR(Real(p, var::speed), formula[t], 1e-4);  // 2 + 0.1 t
            EXPECT_EQ(Real(p, var::direction), md[t]);
            EXPECT_EQ(Real(p, var::image_angle), Real(p, var::direction));
        }
        if (row.turn == 0) {
            // On, straight, out of the right edge: alive only while its box still overlaps the room.
            int n = 0;
            for (; n < 100 && Alive(id); ++n) {
                EXPECT_LE(Real(p, var::bbox_left), 1024);
                EXPECT_EQ(Real(p, var::y), start[1]);
                Frames(1);
            }
            EXPECT_FALSE(Alive(id));
            EXPECT_GT(n, 1);
        }
        DestroyAll(nebula::obj_boss_7_projectile);
        Frames(1);
    }
}

TEST_F(Boss7Weapons, AProjectileOrAnArrowOnTheShipBurstsIntoFifteenParticlesWithoutASound) {
    Ship(300, 600, 1e9);  // a defence no shot gets through: only the shot's own event acts
    for (const int32_t object : {nebula::obj_boss_7_projectile, nebula::obj_boss_7_arrow}) {
        SCOPED_TRACE(object);
        const double id = Create(object, 300, 600)->id;  // the arrow with no boss 7: it stays where it is
        const size_t particles = Particles();
        g_Noted.Clear();
        ASSERT_EQ(Frames(1), 1);
        EXPECT_FALSE(Alive(id));
        EXPECT_EQ(Particles() - particles, 15u);
        EXPECT_TRUE(g_Noted.order.empty());
    }
}

// ---------------------------------------------------------------- the arrow

TEST_F(Boss7Weapons, TheArrowPathsAreSmoothOpenOfPrecision4WithTheSixPointsOfTheSweep) {
    const double right[] = {0, 0, 608, -64, 608, 368, 544, 352, 512, 340, 480, 336};
    for (const char* side : {"r", "l"}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(Model(std::string("arrow.") + side + ".path"), (std::vector<double>{1, 0, 4, 6}));
        const std::vector<double> points = Model(std::string("arrow.") + side + ".points");
        ASSERT_EQ(points.size(), 12u);
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(points[i], (i % 2 == 0 && side[0] == 'l' ? -1 : 1) * right[i]) << i;
    }
}

TEST_F(Boss7Weapons, AnArrowSweepsAlongItsPathAsTheModelThenFliesStraightAcrossAndIsGone) {
    const std::vector<double> start = Model("arrow.start");
    std::vector<double> rightX;  // the engine's x on the right path, every 10 frames
    for (const double dirArrow : {1.0, -1.0}) {
        const std::string side = dirArrow == 1 ? "r" : "l";
        SCOPED_TRACE(side);
        const std::string key = "arrow." + side + ".";
        const std::vector<double> mx = Model(key + "x"), my = Model(key + "y"), heading = Model(key + "heading"),
                                  end = Model(key + "end");
        EXPECT_EQ(end, (std::vector<double>{dirArrow == 1 ? 992.0 : 32.0, 344}));
        Boss(dirArrow);
        CInstance* a = Create(nebula::obj_boss_7_arrow, start[0], start[1]);
        ASSERT_NE(a, nullptr);
        const double id = a->id;
        EXPECT_EQ(Real(a, var::atk), 8);
        EXPECT_EQ(Real(a, var::path_index), dirArrow == 1 ? nebula::pth_boss_7_arrow_r : nebula::pth_boss_7_arrow_l);
        EXPECT_EQ(Real(a, var::image_alpha), 0);
        EXPECT_EQ(Real(a, var::image_blend), Hsv(2));
        EXPECT_EQ(Real(a, var::direction), 0);
        bool leftTheRoom = false;
        size_t sample = 0;
        double direction = Real(a, var::direction);
        for (size_t n = 1; n <= mx.size(); ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            ASSERT_EQ(Frames(1), 1);
            ASSERT_TRUE(Alive(id));  // also while outside the room on its path
            EXPECT_EQ(Real(a, var::image_angle), direction);  // the heading of the frame before
            direction = Real(a, var::direction);
            EXPECT_EQ(Real(a, var::speed), 0);
            leftTheRoom |= Real(a, var::bbox_left) > 1024 || Real(a, var::bbox_right) < 0;
            if (n % 10 == 0 || n == mx.size()) {
                EXPECT_NEAR(Real(a, var::x), mx[n - 1], 0.5);
                EXPECT_NEAR(Real(a, var::y), my[n - 1], 0.5);
                double turn = std::fabs(direction - heading[n - 1]);
                EXPECT_LT(std::min(turn, 360 - turn), 1);
                // The left sweep is the right one's mirror about the room's middle.
                if (dirArrow == 1) rightX.push_back(Real(a, var::x));
                if (dirArrow == -1 && sample < rightX.size()) {
                    EXPECT_NEAR(Real(a, var::x), 1024 - rightX[sample], 0.5);
                }
                ++sample;
            }
        }
        EXPECT_TRUE(leftTheRoom);
        EXPECT_FLOAT_EQ(Real(a, var::x), end[0]);
        EXPECT_FLOAT_EQ(Real(a, var::y), end[1]);
        EXPECT_EQ(Real(a, var::path_index), -1);
        EXPECT_EQ(Real(a, var::path_position), 1);
        // Straight on at 12 against dir_arrow, level, pointing that way, and gone once off the room.
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(a, var::hspeed), -12 * dirArrow);
        EXPECT_EQ(Real(a, var::vspeed), 0);
        EXPECT_EQ(Real(a, var::direction), dirArrow == 1 ? 180 : 0);
        EXPECT_EQ(Real(a, var::x), end[0] - 12 * dirArrow);
        ASSERT_EQ(Frames(1), 1);
        EXPECT_EQ(Real(a, var::image_angle), dirArrow == 1 ? 180 : 0);
        int n = 0;
        for (; n < 120 && Alive(id); ++n) {
            EXPECT_TRUE(Real(a, var::bbox_right) >= 0 && Real(a, var::bbox_left) <= 1024);
            EXPECT_EQ(Real(a, var::y), end[1]);
            Frames(1);
        }
        EXPECT_FALSE(Alive(id));
        EXPECT_GT(n, 70);  // across the room
        DestroyAll(nebula::obj_boss_7);
        Frames(1);
    }
}

TEST_F(Boss7Weapons, ArrowsOnTheirPathWhenTheBossTurnsLeaveBySideTheyCameFrom) {
    CInstance* boss = Boss(1);
    std::vector<double> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Create(nebula::obj_boss_7_arrow, 512, 8 + 24 * i)->id);
    const int steps = static_cast<int>(Model("arrow.r.steps")[0]);
    Frames(40);
    Set(boss, var::dir_arrow, -1);
    Frames(steps - 40 + 1);
    for (const double id : ids) {
        ASSERT_TRUE(Alive(id));
        CInstance* a = nebula::FindInstance(id);
        EXPECT_EQ(Real(a, var::hspeed), 12);
        EXPECT_EQ(Real(a, var::x), 992 + 12);
    }
    Frames(5);  // 992 + 72: the box beyond the right edge
    for (const double id : ids) EXPECT_FALSE(Alive(id));
}

TEST_F(Boss7Weapons, AnArrowTakesItsHueFromItsHeightFadesInAndWithNoBossNeverMoves) {
    const std::vector<double> hue = Model("arrow.hue"), alpha = Model("arrow.alpha"),
                              formula = Model("arrow.alpha_formula");
    ASSERT_EQ(hue, (std::vector<double>{2, 104}));
    CInstance* top = Create(nebula::obj_boss_7_arrow, 512, 8);
    CInstance* low = Create(nebula::obj_boss_7_arrow, 512, 416);
    EXPECT_EQ(Real(top, var::image_blend), Hsv(hue[0]));
    EXPECT_EQ(Real(low, var::image_blend), Hsv(hue[1]));
    EXPECT_EQ(Real(top, var::path_index), -1);
    for (size_t n = 1; n <= 200; ++n) {
        ASSERT_EQ(Frames(1), 1);
        for (CInstance* a : {top, low}) {
            ASSERT_TRUE(Alive(a->id)) << n;
            if (n <= alpha.size()) {
                EXPECT_FLOAT_EQ(Real(a, var::image_alpha), alpha[n - 1]) << n;
                EXPECT_NEAR(Real(a, var::image_alpha), formula[n - 1], 1e-6) << n;
            }
            EXPECT_EQ(Real(a, var::x), 512);
            EXPECT_EQ(Real(a, var::image_angle), 0);
            EXPECT_EQ(Real(a, var::hspeed), 0);
        }
    }
    EXPECT_EQ(Real(top, var::y), 8);
    EXPECT_EQ(Real(low, var::y), 416);

    // A boss gone before the path's end: the arrow stops there and stays. The stand-in is put out of the
    // room (deactivated) rather than destroyed, since boss 7's death clears every arrow.
    CInstance* boss = Boss(1);
    const double id = Create(nebula::obj_boss_7_arrow, 512, 200)->id;
    Frames(20);
    nebula::Call(nullptr, nullptr, fn::instance_deactivate_object, {boss->id});
    Frames(static_cast<int>(Model("arrow.r.steps")[0]) - 20 + 30);
    ASSERT_TRUE(Alive(id));
    CInstance* a = nebula::FindInstance(id);
    EXPECT_FLOAT_EQ(Real(a, var::x), 992);
    EXPECT_FLOAT_EQ(Real(a, var::y), 200 + 336);
    EXPECT_EQ(Real(a, var::hspeed), 0);
    EXPECT_EQ(Real(a, var::speed), 0);
}

}  // namespace
