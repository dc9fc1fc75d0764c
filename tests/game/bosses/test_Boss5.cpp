// Boss 5 of level 25 and its sixteen segments in the booted game, put in rm_level_mode as the level-25 stage
// puts the boss (at (512, -64), scale 2, hue 144), frame by frame from a fixed seed, against boss5_model.py:
// the chain as the boss makes it and hangs it, the mode timeline with the settling shots and the bobbing of
// boss and segments, the turning bar below 2600 hit points with its shots along the turn, the orbit below
// 2400 with its ring of 60, its drop and the ring of segments firing their bursts away from the boss, the
// hits each mode refuses or takes, mode 4 with its pickup and its clock, and segments left without a boss.
// scr_sound_play is noted on its way through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "BossWorld.h"

void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(instance_number);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(timer_fire);
NEBULA_VARIABLE(distance);
NEBULA_VARIABLE(y_spd);
NEBULA_VARIABLE(rotate_dir);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;

const char* const kModel = "boss5_model.py";
std::vector<double> Model(const std::string& name) { return bosstest::ModelValue(kModel, name); }
double One(const std::string& name) {
    const std::vector<double> v = Model(name);
    return v.empty() ? -1 : v[0];
}

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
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
bool Alive(double id) { return nebula::FindInstance(id) != nullptr; }
// A ship's bullet laid on an instance, still, with the attack given.
double Bullet(CInstance* on, double atk) {
    const double id = nebula::InstanceCreate(nullptr, nullptr, Real(on, var::x), Real(on, var::y), nebula::obj_bullet);
    nebula::With(nullptr, nullptr, id, [atk](CInstance* self, CInstance*) { Set(self, var::atk, atk); });
    return id;
}
// Degrees in [0, 360).
double Wrap(double a) {
    a = std::fmod(a, 360);
    return a < 0 ? a + 360 : a;
}

// The standard shot falls and slows from its first frame (gravity 0.1, friction 0.05): read at the end of the
// frame it was made in, its speed is within 0.16 of what its creator gave and its direction within 0.6 degrees
// (at speed 12 and up).
constexpr double kSpeedSlack = 0.16, kTurnSlack = 0.6;
void ExpectLaunched(CInstance* s, double speed, double lo, double hi) {
    EXPECT_NEAR(Real(s, var::speed), speed, kSpeedSlack);
    EXPECT_GE(Real(s, var::direction), lo - kTurnSlack);
    EXPECT_LE(Real(s, var::direction), hi + kTurnSlack);
}

std::vector<double> g_Sounds;
void NoteSound(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    if (self != nullptr && self->objectIndex == nebula::obj_boss_5) g_Sounds.push_back(args.Real(0));
    qsl_Script_scr_sound_play(self, other, result, argc, argv);
}

class Boss5 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bosstest::ModelValues(kModel).empty());
        world_.game().Replace("scr_sound_play", NoteSound);
        ASSERT_TRUE(world_.Start());
        g_Sounds.clear();
    }
    // The boss put as the stage puts it, not yet set up.
    CInstance* Put() {
        const std::vector<double> ids =
            bosstest::PutBoss(25, {{nebula::obj_boss_5,
                                    bosstest::RoomWidth() / 2,
                                    -64,
                                    {{&var::scale, 2}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 144}}}});
        return ids.size() == 1 ? nebula::FindInstance(ids[0]) : nullptr;
    }
    int32_t Frames(int32_t n) { return world_.Frames(n); }
    // The segments in creation order.
    static std::vector<CInstance*> Segments() {
        std::vector<CInstance*> s = Game::Instances(nebula::obj_boss_5_segment);
        std::sort(s.begin(), s.end(), [](CInstance* a, CInstance* b) { return a->id < b->id; });
        return s;
    }
    // Put and run to the first frame of mode 2 plus extra frames.
    CInstance* ToBobbing(int32_t extra) {
        CInstance* b = Put();
        if (b == nullptr) return nullptr;
        Frames(static_cast<int32_t>(One("mode2_at")) + extra);
        return b;
    }
    bosstest::World world_;
};

TEST_F(Boss5, StandsUntilItsSetUpThenHas3200HitPoints) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Real(b, var::ready), 0);
    EXPECT_EQ(b->alarm[0], 1);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_EQ(Real(b, var::hp), 3200);
    EXPECT_EQ(Real(b, var::tothp), 3200);
    EXPECT_EQ(Real(b, var::atk), 32);
    EXPECT_EQ(Real(b, var::def), 16);
    EXPECT_EQ(Real(b, var::mode), 0);
    EXPECT_EQ(Real(b, var::ready), 1);
    EXPECT_EQ(Real(b, var::y), -64 + (192 + 64) / 16.0);  // its first Step in the same frame
}

TEST_F(Boss5, MakesSixteenSegmentsAfter65StepsAndHangsThemAsTheTable) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    const int made = static_cast<int>(One("made_at"));
    ASSERT_EQ(made, 65);
    Frames(made - 1);
    EXPECT_TRUE(Segments().empty());
    EXPECT_EQ(Real(b, var::mode), 0);
    Frames(1);
    EXPECT_EQ(Real(b, var::mode), 1);
    EXPECT_EQ(Real(b, var::y), 192);  // set there; mode 1 runs from the next step
    ASSERT_EQ(Segments().size(), 16u);
    EXPECT_EQ(g_Sounds, (std::vector<double>{6}));
    for (CInstance* s : Segments()) {
        EXPECT_EQ(s->alarm[0], 15);
        EXPECT_EQ(Real(s, var::image_alpha), 0);
        EXPECT_EQ(Real(s, var::y), 176);
    }
    Frames(14);
    for (CInstance* s : Segments()) EXPECT_EQ(Real(s, var::ready), 0);
    Frames(1);
    ASSERT_EQ(static_cast<int>(One("placed_at")), made + 15);
    // The chain's printed table (y after the placement, distance, fade delay), left then right of each pair.
    const double printed[8][3] = {{297.85, 105.85, 58.5}, {257.84, 65.84, 52},   {222.94, 30.94, 45.5},
                                  {194.54, 2.54, 39},     {176.44, 15.56, 32.5}, {190.91, 1.09, 26},
                                  {218.10, 26.10, 19.5},  {252.12, 60.12, 13}};
    const std::vector<CInstance*> segs = Segments();
    ASSERT_EQ(segs.size(), 16u);
    for (size_t k = 0; k < segs.size(); ++k) {
        CInstance* s = segs[k];
        SCOPED_TRACE("segment " + std::to_string(k));
        const std::vector<double> row = Model("seg." + std::to_string(k));
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(Real(s, var::ready), 1);
        EXPECT_EQ(Real(s, var::number), row[0]);
        EXPECT_EQ(Real(s, var::x), row[1]);
        EXPECT_EQ(Real(s, var::scale), row[2]);
        EXPECT_EQ(Real(s, var::hue), row[3]);
        EXPECT_EQ(Real(s, var::hp), 150 * row[2] * 1);  // a segment's multiplier is its scale
        // Its first Step ran in the frame of its placement: one bob step and one step off the delay.
        const double placed = Real(s, var::y) - Real(s, var::y_spd);
        EXPECT_NEAR(placed, row[4], 1e-4);  // y is single precision: placed + y_spd was rounded
        EXPECT_EQ(Real(s, var::distance), row[5]);
        EXPECT_EQ(Real(s, var::timer) + 1, row[6]);
        const double* p = printed[k / 2];
        EXPECT_NEAR(placed, p[0], 0.01);
        EXPECT_NEAR(Real(s, var::distance), p[1], 0.01);
        EXPECT_NEAR(row[6], p[2], 0.01);
        EXPECT_EQ(Real(s, var::mode), 0);
    }
}

TEST_F(Boss5, SettlesIn7StepsWith7ShotsThenBobsAsTheModelWithEverySegment) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    Frames(65);
    const int settle = static_cast<int>(One("mode2_at")) - 65;
    ASSERT_EQ(settle, 7);
    for (int f = 0; f < settle; ++f) {
        const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
        Frames(1);
        const std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, before);
        ASSERT_EQ(shots.size(), 1u) << f;
        ExpectLaunched(shots[0], 16, 260, 280);
    }
    EXPECT_EQ(Real(b, var::mode), 2);
    const std::vector<double> boss = Model("bob.boss_y");
    ASSERT_EQ(boss.size(), 400u);
    std::vector<std::vector<double>> seg(16);
    for (int k = 0; k < 16; ++k) seg[k] = Model("bob.seg_y." + std::to_string(k));
    double low = 1e9, high = -1e9;
    int turns = 0;
    for (int f = 0; f < 400; ++f) {
        ASSERT_EQ(Frames(1), 1);
        ASSERT_EQ(Real(b, var::y), boss[f]) << "frame " << f;
        low = std::min(low, boss[f]);
        high = std::max(high, boss[f]);
        if (f > 0 && (boss[f] - 192) * (boss[f - 1] - 192) < 0) ++turns;
        const std::vector<CInstance*> segs = Segments();
        ASSERT_EQ(segs.size(), 16u);
        for (int k = 0; k < 16; ++k) ASSERT_EQ(Real(segs[k], var::y), seg[k][f]) << "frame " << f << " segment " << k;
    }
    EXPECT_NEAR(low, 116, 3);
    EXPECT_NEAR(high, 270, 1);
    EXPECT_NEAR(turns, 8, 1);  // two crossings of row 192 a period of about 100 steps
    EXPECT_EQ(Real(b, var::mode), 2);
}

TEST_F(Boss5, Below2600TheSegmentsTurnAsOneBarFiringAlongTheTurnEvery15Steps) {
    CInstance* b = ToBobbing(100);
    ASSERT_NE(b, nullptr);
    Set(b, var::hp, 2599);
    std::set<double> before;
    for (int f = 0; f < 60; ++f) {
        before = Ids(nebula::obj_enemyweapon_1);
        Frames(1);
    }
    const std::vector<double> boss = Model("bar.boss"), xs = Model("bar.x"), ys = Model("bar.y");
    ASSERT_EQ(xs.size(), 16u);
    EXPECT_NEAR(Real(b, var::x), boss[0], 1e-9);
    EXPECT_NEAR(Real(b, var::y), boss[1], 1e-9);
    EXPECT_EQ(Real(b, var::mode), 2);  // still bobbing, and still hurt
    const std::vector<CInstance*> segs = Segments();
    ASSERT_EQ(segs.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(Real(segs[k], var::rotate_dir), 180);
        EXPECT_NEAR(Real(segs[k], var::x), xs[k], 1e-6) << k;
        EXPECT_NEAR(Real(segs[k], var::y), ys[k], 1e-6) << k;
        // On its side of the boss, at its radius along the turn (rotate_dir 180: right-hand ones to the left).
        const double r = (Real(segs[k], var::number) <= 0 ? -144 : 96) + Real(segs[k], var::number) * 48;
        EXPECT_GE(std::fabs(r), 144);
        EXPECT_LE(std::fabs(r), 480);
    }
    // rotate_dir 180 is a multiple of 45: each segment fired one shot in the last frame, along the turn.
    // Given gravity 0 they fly straight; number 8's shot starts above the room (row -28) and is gone at once.
    std::vector<CInstance*> shots = Since(nebula::obj_enemyweapon_1, before);
    ASSERT_EQ(shots.size(), 15u);
    int up = 0, down = 0;
    for (CInstance* s : shots) {
        EXPECT_NEAR(Real(s, var::speed), 20 - 0.05, 1e-5);  // one step of friction (single precision), no gravity
        const double d = Wrap(Real(s, var::direction));
        if (d == 270) ++up;   // 180 + 90: the right-hand segments
        if (d == 90) ++down;  // 180 - 90: the left-hand ones
    }
    EXPECT_EQ(up, 7);
    EXPECT_EQ(down, 8);
    // None in the 14 steps after.
    before = Ids(nebula::obj_enemyweapon_1);
    Frames(14);
    EXPECT_TRUE(Since(nebula::obj_enemyweapon_1, before).empty());
    before = Ids(nebula::obj_enemyweapon_1);
    Frames(1);
    EXPECT_EQ(Real(b, var::mode), 2);
    // rotate_dir 225: one shot a segment, along the turn (those made outside the room are gone at once).
    const std::vector<CInstance*> next = Since(nebula::obj_enemyweapon_1, before);
    EXPECT_GE(next.size(), 12u);
    EXPECT_LE(next.size(), 16u);
    for (CInstance* s : next) {
        const double d = Wrap(Real(s, var::direction));
        EXPECT_TRUE(d == 315 || d == 135) << d;
    }
}

TEST_F(Boss5, Below2400TheOrbitOpensWithItsRingDropAndTheRingOfSegments) {
    CInstance* b = ToBobbing(100);
    ASSERT_NE(b, nullptr);
    Set(b, var::hp, 2399);
    g_Sounds.clear();
    const std::set<double> shotsBefore = Ids(nebula::obj_enemyweapon_1);
    Frames(1);
    EXPECT_EQ(Real(b, var::mode), 3);
    EXPECT_EQ(g_Sounds, (std::vector<double>{7}));  // snd_explosion_laser
    std::vector<CInstance*> ring;
    for (CInstance* s : Since(nebula::obj_enemyweapon_1, shotsBefore)) {
        if (Real(s, var::speed) >= 12 && Real(s, var::speed) <= 24) ring.push_back(s);
    }
    ASSERT_EQ(ring.size(), 60u);
    // One shot near each i × 6 (a step of gravity turns it by less than 0.6 degrees).
    std::vector<int> at(60, 0);
    for (CInstance* s : ring) {
        const double d = Wrap(Real(s, var::direction) + kTurnSlack);
        const int i = static_cast<int>(d / 6);
        EXPECT_LT(d - i * 6, 2 * kTurnSlack);
        ++at[static_cast<size_t>(i)];
    }
    EXPECT_EQ(at, std::vector<int>(60, 1));
    const std::vector<CInstance*> drops = Game::Instances(nebula::obj_powerup_triple_shot);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(Real(drops[0], var::infinite_powerup), 1);
    EXPECT_EQ(Real(drops[0], var::x), 512);
    for (CInstance* s : Segments()) {
        EXPECT_EQ(Real(s, var::mode), 1);
        // Given |number × 10|, then one step of it in the same frame (number 8's 81 is past 80: back to 0).
        const double n = std::fabs(Real(s, var::number) * 10) + 1;
        EXPECT_EQ(Real(s, var::timer_fire), n > 80 ? 0 : n);
    }
    // The bursts, frame by frame against the model, each shot straight away from the boss at 16.
    const std::vector<CInstance*> segs = Segments();
    std::vector<std::vector<double>> fires(16);
    for (int k = 0; k < 16; ++k) fires[k] = Model("ring.fires." + std::to_string(k));
    for (int f = 1; f < 243; ++f) {
        const std::set<double> before = Ids(nebula::obj_boss_5_weapon);
        Frames(1);
        size_t expected = 0;
        for (int k = 0; k < 16; ++k) expected += std::count(fires[k].begin(), fires[k].end(), f);
        const std::vector<CInstance*> made = Since(nebula::obj_boss_5_weapon, before);
        ASSERT_EQ(made.size(), expected) << "frame " << f;
        for (CInstance* s : made) {
            EXPECT_EQ(Real(s, var::speed), 16);
            const double from = nebula::CallValue(nullptr, nullptr, fn::point_direction,
                                                  {Get(b, var::x), Get(b, var::y), Get(s, var::x), Get(s, var::y)})
                                    .Real();
            EXPECT_NEAR(std::cos((from - Real(s, var::direction)) * 3.14159265358979 / 180), 1, 1e-6);
        }
        if (f == 119) {
            const std::vector<double> xs = Model("ring.x"), ys = Model("ring.y"), boss = Model("ring.boss");
            // Within a few single-precision steps (the built-in lengthdir rounds its own way).
            EXPECT_NEAR(Real(b, var::x), boss[0], 1e-3);
            EXPECT_NEAR(Real(b, var::y), boss[1], 1e-3);
            for (int k = 0; k < 16; ++k) {
                EXPECT_NEAR(Real(segs[k], var::x), xs[k], 1e-3);
                EXPECT_NEAR(Real(segs[k], var::y), ys[k], 1e-3);
            }
        }
    }
    // 11 shots a burst, 81 frames apart; number 8 one shot on the first frame before its first full burst.
    EXPECT_EQ(fires[1].front(), 0);
    EXPECT_EQ(fires[1][1], 71);
    EXPECT_EQ(fires[0].size(), 33u);
}

// Hurt below 2400 while settling, it takes the damage and keeps settling; the orbit opens only on its first
// step of mode 2.
TEST_F(Boss5, HurtBelow2400WhileSettlingItOpensTheOrbitOnItsFirstStepOfMode2) {
    CInstance* b = Put();
    ASSERT_NE(b, nullptr);
    Frames(66);
    ASSERT_EQ(Real(b, var::mode), 1);
    Bullet(b, 1000);
    Frames(1);
    const double hurt = Real(b, var::hp);
    EXPECT_LT(hurt, 3200);
    Set(b, var::hp, 2000);
    const int mode2 = static_cast<int>(One("mode2_at"));
    Frames(mode2 - 67);
    EXPECT_EQ(Real(b, var::mode), 2);
    EXPECT_TRUE(Game::Instances(nebula::obj_powerup_triple_shot).empty());
    Frames(1);
    EXPECT_EQ(Real(b, var::mode), 3);
    EXPECT_EQ(Game::Instances(nebula::obj_powerup_triple_shot).size(), 1u);
    // The segments were sent into the orbit before their own set-up (15 steps after they were made): the set-up
    // keeps them there, in the mode in which bullets hurt them, so the boss can be beaten.
    const std::vector<CInstance*> segments = Segments();
    ASSERT_EQ(segments.size(), 16u);
    Frames(static_cast<int32_t>(One("placed_at")) + 5 - (mode2 + 1));
    for (CInstance* s : segments) {
        EXPECT_EQ(Real(s, var::ready), 1);
        EXPECT_EQ(Real(s, var::mode), 1);
    }
}

TEST_F(Boss5, InTheOrbitABulletOnlyFlashesTheBossAndAChainSegmentDestroysItUnhurt) {
    CInstance* b = ToBobbing(20);
    ASSERT_NE(b, nullptr);
    // The chain first: the segment refuses and spends the bullet itself.
    CInstance* s = Segments()[14];
    Frames(60);  // faded in
    const double shp = Real(s, var::hp);
    const double sb = Bullet(s, 1000);
    Frames(1);
    EXPECT_FALSE(Alive(sb));
    EXPECT_EQ(Real(s, var::hp), shp);
    EXPECT_GT(Real(s, var::white), 0.8);
    // The boss in its orbit.
    Set(b, var::hp, 2399);
    Frames(2);
    ASSERT_EQ(Real(b, var::mode), 3);
    Bullet(b, 1000);
    Frames(1);
    EXPECT_EQ(Real(b, var::hp), 2399);
    EXPECT_EQ(Real(b, var::white), 1);
    Frames(1);
    EXPECT_EQ(Real(b, var::white), 0.875);
}

TEST_F(Boss5, EverySegmentKilledGivesMode4AndAHealthPickupThenItsClockSetsTheAttacks) {
    CInstance* b = ToBobbing(20);
    ASSERT_NE(b, nullptr);
    Set(b, var::hp, 2399);
    Frames(2);
    const double enemies = nebula::GetGlobal(var::enemies_killed).Real();
    for (CInstance* s : Segments()) Set(s, var::hp, 0);
    Frames(1);
    EXPECT_TRUE(Segments().empty());
    EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), enemies + 16);
    Frames(1);
    EXPECT_EQ(Real(b, var::mode), 4);
    EXPECT_EQ(Game::Instances(nebula::obj_powerup_health).size(), 1u);
    struct Case {
        double hp;
        const char* model;
    };
    for (const Case c : {Case{2400, "final.cycle.2400"}, Case{1, "final.cycle.1"}}) {
        SCOPED_TRACE(c.hp);
        Set(b, var::hp, c.hp);
        Set(b, var::timer_fire, 0);
        std::vector<int> bursts;
        int streamFrames = 0;
        const double x = Real(b, var::x);
        for (int f = 1; bursts.size() < 2 && f < 400; ++f) {
            const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
            Frames(1);
            const std::vector<CInstance*> made = Since(nebula::obj_enemyweapon_1, before);
            if (made.size() == 48) {
                bursts.push_back(f);
                for (CInstance* s : made) ExpectLaunched(s, 20, 195, 345);
            } else if (made.size() == 3) {
                ++streamFrames;
                for (CInstance* s : made) ExpectLaunched(s, 48, 265, 275);
            } else {
                EXPECT_EQ(made.size(), 0u);
            }
        }
        ASSERT_EQ(bursts.size(), 2u);
        EXPECT_EQ(bursts[1] - bursts[0], One(c.model));
        EXPECT_GT(streamFrames, 0);
        EXPECT_EQ(Real(b, var::x), x);  // no ship: it stays put
    }
    EXPECT_NEAR(Real(b, var::scale), 4, 1e-3);
    // With a ship it follows it sideways between attacks.
    Set(b, var::timer_fire, 0);
    Set(b, var::hp, 2400);
    bosstest::Ship(100, 700);
    const double x = Real(b, var::x);
    Frames(1);
    EXPECT_LT(Real(b, var::x), x);
    // Its death counts as a boss kill.
    const double bosses = nebula::GetGlobal(var::bosses_killed).Real();
    Set(b, var::hp, 0);
    Frames(1);
    EXPECT_EQ(Game::Instances(nebula::obj_boss_5).size(), 0u);
    EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), bosses + 1);
}

TEST_F(Boss5, SegmentsLeftWithoutTheBossStandStillButCanBeDestroyed) {
    CInstance* b = ToBobbing(200);  // every segment faded in
    ASSERT_NE(b, nullptr);
    const double boss = b->id;
    nebula::With(nullptr, nullptr, boss,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    Frames(1);
    ASSERT_FALSE(Alive(boss));
    std::vector<CInstance*> segs = Segments();
    ASSERT_EQ(segs.size(), 16u);
    std::vector<double> xs, ys;
    for (CInstance* s : segs) xs.push_back(Real(s, var::x)), ys.push_back(Real(s, var::y));
    const std::set<double> before = Ids(nebula::obj_enemyweapon_1);
    Frames(30);
    for (size_t k = 0; k < segs.size(); ++k) {
        EXPECT_EQ(Real(segs[k], var::x), xs[k]);
        EXPECT_EQ(Real(segs[k], var::y), ys[k]);
    }
    EXPECT_TRUE(Since(nebula::obj_enemyweapon_1, before).empty());
    // A bullet on each now hurts; enough of them clear the room of enemies.
    for (int round = 0; round < 20 && !Segments().empty(); ++round) {
        for (CInstance* s : Segments()) Bullet(s, 1000);
        Frames(1);
    }
    EXPECT_TRUE(Segments().empty());
    EXPECT_EQ(nebula::CallValue(nullptr, nullptr, fn::instance_number, {nebula::obj_enemy_parent}).Real(), 0);
}

}  // namespace
