// The shots of bosses 2, 4 and 5 (obj_boss_2_weapon, obj_boss_4_ufo_bomb, obj_boss_5_weapon) in the booted
// game, in rm_level_mode emptied, made by the test as their bosses make them, frame by frame from a fixed
// seed, against boss2_model.py: their Create values in order, boss 2's aimed shot and its end with no ship,
// the saucer bomb's weave and aim, the fire trails, the absorbing of the player's shots, the bursts on the
// ship after the ship's own damage, and the end outside the room. scr_sound_play and scr_particle_create are
// noted on their way through (what the caller held then, and how many particles there were).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Boss2Parts.h"
#include "BossWorld.h"

void qsl_Script_scr_sound_play(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_particle_create(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dir_point);
NEBULA_VARIABLE(dir_add);
NEBULA_VARIABLE(target_x);
NEBULA_VARIABLE(target_y);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(hit);

namespace {

using boss2test::Model;
using nebula::Get;
using nebula::Set;
using nebulatest::Game;

double Real(CInstance* i, const nebula::Variable& v) { return Get(i, v).Real(); }
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }
CInstance* Create(double object, double x, double y) {
    return nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, object));
}
bool Alive(double id) {
    const CInstance* p = nebula::FindInstance(id);
    return p != nullptr && !p->marked;
}
void DestroyAll(int32_t object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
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
size_t Particles() {
    return Game::Instances(nebula::obj_particle).size() + Game::Instances(nebula::obj_particle_gray).size();
}

// What passed through the two scripts, in order.
struct Sound {
    double n;
    int32_t object;
    double imageSpeed;  // the caller's image_speed then
    size_t particles;
};
struct Burst {
    double kind, blend;
    int32_t object;
};
std::vector<Sound> g_Sounds;
std::vector<Burst> g_Bursts;
void NoteSound(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    if (self != nullptr) {
        g_Sounds.push_back({args.Real(0), self->objectIndex, Real(self, var::image_speed), Particles()});
    }
    qsl_Script_scr_sound_play(self, other, result, argc, argv);
}
void NoteBurst(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    const nebula::Args args(argc, argv);
    if (self != nullptr) g_Bursts.push_back({args.Real(0), Real(self, var::image_blend), self->objectIndex});
    qsl_Script_scr_particle_create(self, other, result, argc, argv);
}

constexpr int32_t kShots[] = {nebula::obj_boss_2_weapon, nebula::obj_boss_4_ufo_bomb, nebula::obj_boss_5_weapon};

class BossShots : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(boss2test::ModelValues().empty());
        world_.game().Replace("scr_sound_play", NoteSound);
        world_.game().Replace("scr_particle_create", NoteBurst);
        ASSERT_TRUE(world_.Start(111));
        nebula::SetGlobal(var::level, 0);
        g_Sounds.clear();
        g_Bursts.clear();
    }
    // A shot held still where it is made (the bomb keeps weaving its heading).
    CInstance* Still(int32_t object, double x, double y) {
        CInstance* s = Create(object, x, y);
        if (s != nullptr) Set(s, var::speed, 0);
        return s;
    }
    int32_t Frames(int32_t n) { return world_.Frames(n); }
    bosstest::World world_;
};

TEST_F(BossShots, EachShotsCreateSetsItsAttackColourAnimationScaleAndAngleInItsRanges) {
    ASSERT_NE(bosstest::Ship(512, 700), nullptr);
    std::set<double> hues;
    for (int h = 0; h < 255; ++h) hues.insert(Hsv(h));
    const struct {
        int32_t object;
        double lo, hi, imageSpeed, scale;
    } rows[] = {{nebula::obj_boss_2_weapon, 1.5, 3, 0.2, 1},
                {nebula::obj_boss_4_ufo_bomb, 2, 5, 0.2, 2.5},
                {nebula::obj_boss_5_weapon, 3, 5, 0.75, 0.5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.object);
        std::set<double> atks, blends, angles;
        for (int k = 0; k < 200; ++k) {
            CInstance* s = Create(row.object, 300, 300);
            ASSERT_NE(s, nullptr);
            const double a = Real(s, var::atk);
            EXPECT_GE(a, row.lo);
            EXPECT_LE(a, row.hi);
            atks.insert(a);
            EXPECT_FLOAT_EQ(Real(s, var::image_speed), row.imageSpeed);
            EXPECT_EQ(Real(s, var::image_xscale), row.scale);
            EXPECT_EQ(Real(s, var::image_yscale), row.scale);
            const double blend = Real(s, var::image_blend);
            if (row.object == nebula::obj_boss_2_weapon) {
                EXPECT_EQ(blend, Hsv(8));
            } else {
                EXPECT_TRUE(hues.count(blend)) << blend;
            }
            blends.insert(blend);
            const double angle = Real(s, var::image_angle);
            if (row.object == nebula::obj_boss_5_weapon) {
                EXPECT_GE(angle, 0);
                EXPECT_LT(angle, 360);
                angles.insert(angle);
                // Its segment gives it speed and direction; its Create none.
                EXPECT_EQ(Real(s, var::speed), 0);
            } else {
                EXPECT_EQ(angle, 0);
            }
            nebula::Call(s, s, fn::instance_destroy);
        }
        EXPECT_GT(atks.size(), 150u);
        if (row.object != nebula::obj_boss_2_weapon) EXPECT_GT(blends.size(), 50u);
        if (row.object == nebula::obj_boss_5_weapon) EXPECT_GT(angles.size(), 150u);
    }
}

TEST_F(BossShots, ABoss2ShotSoundsFirstAndFliesAt12TowardsWhereTheShipWasAndWithNoShipIsGoneInItsCreate) {
    const std::vector<double> start = Model("shot.start"), ship = Model("shot.ship"), after = Model("shot.after10");
    CInstance* s = bosstest::Ship(ship[0], ship[1]);
    ASSERT_NE(s, nullptr);
    CInstance* shot = Create(nebula::obj_boss_2_weapon, start[0], start[1]);
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(g_Sounds.size(), 1u);
    EXPECT_EQ(g_Sounds[0].n, 6);
    EXPECT_EQ(g_Sounds[0].imageSpeed, 1);  // the sound comes before the rest: the animation still the default
    EXPECT_FLOAT_EQ(Real(shot, var::image_speed), 0.2);
    EXPECT_EQ(Real(shot, var::speed), 12);
    EXPECT_NEAR(Real(shot, var::direction), Model("shot.direction")[0], 1e-4);
    // The ship moves away: the shot keeps its line.
    s->SetPosition(100, 700);
    ASSERT_EQ(Frames(10), 10);
    ASSERT_TRUE(Alive(shot->id));
    EXPECT_NEAR(Real(shot, var::x), after[0], 1e-2);
    EXPECT_NEAR(Real(shot, var::y), after[1], 1e-2);
    EXPECT_NEAR(Real(shot, var::direction), Model("shot.direction")[0], 1e-4);

    // No ship: the sound, once, and nothing left after its Create.
    nebula::Call(s, s, fn::instance_destroy);
    ASSERT_EQ(Frames(1), 1);
    g_Sounds.clear();
    const std::set<double> before = Ids(nebula::obj_boss_2_weapon);
    const double id = nebula::InstanceCreate(nullptr, nullptr, 512, 300, nebula::obj_boss_2_weapon);
    EXPECT_FALSE(Alive(id));
    ASSERT_EQ(g_Sounds.size(), 1u);
    EXPECT_EQ(g_Sounds[0].n, 6);
    EXPECT_EQ(g_Sounds[0].object, nebula::obj_boss_2_weapon);
    ASSERT_EQ(Frames(1), 1);
    EXPECT_TRUE(Since(nebula::obj_boss_2_weapon, before).empty());
}

TEST_F(BossShots, ASaucerBombWeavesAboutItsAimLineWithTheOffsetsOfTheModelOnEitherSideAndLeavesAFireTrail) {
    const std::vector<double> start = Model("bomb.start");
    const std::vector<double> noShipAim = Model("bomb.noship.dir_point");
    std::map<double, int> sides;
    for (int trial = 0; trial < 40 && sides.size() < 2; ++trial) {
        CInstance* b = Create(nebula::obj_boss_4_ufo_bomb, start[0], start[1]);
        ASSERT_NE(b, nullptr);
        // No ship: at the middle of the bottom edge.
        EXPECT_EQ(Real(b, var::target_x), 512);
        EXPECT_EQ(Real(b, var::target_y), 768);
        const double dp = Real(b, var::dir_point);
        EXPECT_NEAR(dp, noShipAim[0], 1e-4);  // point_direction in single precision
        const double side = Real(b, var::dir) - dp;
        ASSERT_TRUE(std::fabs(side - 20) < 1e-9 || std::fabs(side + 20) < 1e-9) << side;
        EXPECT_EQ(Real(b, var::dir_add), 0);
        EXPECT_EQ(Real(b, var::speed), 15);
        EXPECT_NEAR(Real(b, var::direction), std::fmod(Real(b, var::dir) + 360, 360), 1e-4);
        if (sides[side > 0 ? 20 : -20]++ > 0) {
            nebula::Call(b, b, fn::instance_destroy);
            continue;
        }
        SCOPED_TRACE(side > 0 ? "plus" : "minus");
        const std::vector<double> offsets = Model(side > 0 ? "bomb.plus.offsets" : "bomb.minus.offsets");
        ASSERT_EQ(offsets.size(), 48u);
        double x = Real(b, var::x), y = Real(b, var::y);
        for (size_t n = 0; n < 24; ++n) {
            g_Bursts.clear();
            ASSERT_EQ(Frames(1), 1);
            ASSERT_TRUE(Alive(b->id)) << n;
            EXPECT_NEAR(Real(b, var::dir) - dp, offsets[n], 1e-9) << n;
            const double heading = Real(b, var::dir);
            EXPECT_NEAR(Real(b, var::direction), std::fmod(heading + 360, 360), 1e-4) << n;
            EXPECT_NEAR(Real(b, var::image_angle), Real(b, var::direction), 1e-4) << n;
            // At 15 along the heading of the step.
            x += 15 * std::cos(heading * M_PI / 180);
            y -= 15 * std::sin(heading * M_PI / 180);
            EXPECT_NEAR(Real(b, var::x), x, 0.05) << n;
            EXPECT_NEAR(Real(b, var::y), y, 0.05) << n;
            EXPECT_EQ(Real(b, var::speed), 15);
            // One fire particle in its colour a step.
            ASSERT_EQ(g_Bursts.size(), 1u) << n;
            EXPECT_EQ(g_Bursts[0].kind, 0);
            EXPECT_EQ(g_Bursts[0].blend, Real(b, var::image_blend));
        }
        nebula::Call(b, b, fn::instance_destroy);
    }
    EXPECT_EQ(sides.size(), 2u);
    // The model's sequence repeats after 22 steps: 20 again at 23 and 24, then 18.8.
    const std::vector<double> plus = Model("bomb.plus.offsets");
    EXPECT_NEAR(plus[22], 20, 1e-9);
    EXPECT_NEAR(plus[23], 20, 1e-9);
    EXPECT_NEAR(plus[24], 18.8, 1e-9);

    // With a ship, it aims at the ship as it was.
    ASSERT_NE(bosstest::Ship(800, 650), nullptr);
    CInstance* b = Create(nebula::obj_boss_4_ufo_bomb, 200, 100);
    EXPECT_EQ(Real(b, var::target_x), 800);
    EXPECT_EQ(Real(b, var::target_y), 650);
    EXPECT_NEAR(Real(b, var::dir_point), std::atan2(-(650.0 - 100), 800.0 - 200) * 180 / M_PI + 360, 1e-4);
}

TEST_F(BossShots, Boss5sShotLeavesAFireTrailInItsColourEveryStep) {
    CInstance* s = Create(nebula::obj_boss_5_weapon, 400, 300);
    ASSERT_NE(s, nullptr);
    for (int n = 0; n < 10; ++n) {
        g_Bursts.clear();
        ASSERT_EQ(Frames(1), 1);
        ASSERT_EQ(g_Bursts.size(), 1u);
        EXPECT_EQ(g_Bursts[0].kind, 0);
        EXPECT_EQ(g_Bursts[0].object, nebula::obj_boss_5_weapon);
        EXPECT_EQ(g_Bursts[0].blend, Real(s, var::image_blend));
    }
}

// A bullet on each kind: sound 3, 15 to 24 particles of the shot's colour where the bullet was, the bullet
// gone; boss 5's shot gone one time in two.
TEST_F(BossShots, APlayerShotIsAbsorbedIntoParticlesOfTheShotsColourAndOnlyBoss5sShotMayGoWithIt) {
    ASSERT_NE(bosstest::Ship(100, 700), nullptr);  // so that boss 2's shot lives
    const std::vector<double> survive = Model("boss5.survive");
    for (const int32_t object : kShots) {
        SCOPED_TRACE(object);
        const int trials = object == nebula::obj_boss_5_weapon ? 400 : 60;
        int survived = 0;
        std::set<size_t> counts;
        for (int k = 0; k < trials; ++k) {
            CInstance* s = Still(object, 500, 300);
            ASSERT_NE(s, nullptr);
            const double id = s->id, blend = Real(s, var::image_blend);
            const double bullet = nebula::InstanceCreate(nullptr, nullptr, 500, 300, nebula::obj_bullet);
            const std::set<double> before = Ids(nebula::obj_particle);
            const size_t gray = Game::Instances(nebula::obj_particle_gray).size();
            g_Sounds.clear();
            ASSERT_EQ(Frames(1), 1);
            EXPECT_FALSE(Alive(bullet));
            ASSERT_EQ(g_Sounds.size(), 1u);
            EXPECT_EQ(g_Sounds[0].n, 3);
            EXPECT_EQ(g_Sounds[0].object, object);
            const std::vector<CInstance*> made = Since(nebula::obj_particle, before);
            EXPECT_GE(made.size(), 15u);
            EXPECT_LE(made.size(), 24u);
            counts.insert(made.size());
            for (CInstance* p : made) EXPECT_EQ(Real(p, var::image_blend), blend);
            EXPECT_EQ(Game::Instances(nebula::obj_particle_gray).size(), gray);
            if (Alive(id)) {
                ++survived;
                nebula::Call(s, s, fn::instance_destroy);
            }
            DestroyAll(nebula::obj_particle);
            ASSERT_EQ(Frames(1), 1);
            if (HasFailure()) return;
        }
        if (object == nebula::obj_boss_5_weapon) {
            EXPECT_NEAR(survived, survive[0], survive[1]);
        } else {
            EXPECT_EQ(survived, trials);
        }
        EXPECT_GT(counts.size(), 5u);
    }
}

// On the ship (defence 0): the ship's event takes atk first (its hit sound while no particle has come), then
// the shot bursts into its pieces, each an obj_particle or an obj_particle_gray, and is gone.
TEST_F(BossShots, TouchingTheShipBurstsAShotInto15Or45PiecesAfterTheShipsDamage) {
    const std::vector<double> pieces = Model("touch.pieces");
    ASSERT_EQ(pieces, (std::vector<double>{15, 45, 15}));
    CInstance* ship = bosstest::Ship(500, 600);
    ASSERT_NE(ship, nullptr);
    Set(ship, var::def, 0);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(kShots[k]);
        Set(ship, var::hp, 1000);
        CInstance* s = Still(kShots[k], 500, 600);
        ASSERT_NE(s, nullptr);
        const double id = s->id, a = Real(s, var::atk), taken = nebula::GetGlobal(var::damage_taken).Real();
        const std::set<double> plain = Ids(nebula::obj_particle), gray = Ids(nebula::obj_particle_gray);
        const size_t particles = Particles();
        g_Sounds.clear();
        ASSERT_EQ(Frames(1), 1);
        EXPECT_FALSE(Alive(id));
        EXPECT_NEAR(Real(ship, var::hp), 1000 - a, 1e-9);
        EXPECT_NEAR(nebula::GetGlobal(var::damage_taken).Real(), taken + a, 1e-9);
        ASSERT_EQ(g_Sounds.size(), 1u);
        EXPECT_EQ(g_Sounds[0].n, 4);
        EXPECT_EQ(g_Sounds[0].object, nebula::obj_player);
        EXPECT_EQ(g_Sounds[0].particles, particles);  // the damage before the burst
        const size_t plainMade = Since(nebula::obj_particle, plain).size(),
                     grayMade = Since(nebula::obj_particle_gray, gray).size();
        EXPECT_EQ(plainMade + grayMade, static_cast<size_t>(pieces[k]));
        EXPECT_GT(plainMade, 0u);
        EXPECT_GT(grayMade, 0u);
        for (CInstance* p : Since(nebula::obj_particle, plain)) {
            EXPECT_EQ(Real(p, var::x), 500);
            EXPECT_EQ(Real(p, var::y), 600);
        }
        DestroyAll(nebula::obj_particle);
        DestroyAll(nebula::obj_particle_gray);
        Set(ship, var::hit, 0);
        ASSERT_EQ(Frames(1), 1);
    }
}

// Flying right at 12 from near the right edge: alive while its box still overlaps the room, gone in the
// frame whose motion takes the box past the edge. The bomb made beyond the edge goes in its first frame.
TEST_F(BossShots, AShotIsGoneInTheOutsideRoomPassOfTheFrameThatTakesItOut) {
    ASSERT_NE(bosstest::Ship(100, 700), nullptr);
    for (const int32_t object : {nebula::obj_boss_2_weapon, nebula::obj_boss_5_weapon}) {
        SCOPED_TRACE(object);
        CInstance* s = Create(object, 980, 384);
        ASSERT_NE(s, nullptr);
        Set(s, var::direction, 0);
        Set(s, var::speed, 12);
        const double id = s->id;
        int n = 0;
        for (; n < 20; ++n) {
            const double left = Real(s, var::bbox_left) + 12;  // after the frame's motion
            ASSERT_EQ(Frames(1), 1);
            EXPECT_EQ(Alive(id), left <= 1024) << n;
            if (!Alive(id)) break;
        }
        EXPECT_GT(n, 2);
        EXPECT_LT(n, 20);
    }
    CInstance* b = Create(nebula::obj_boss_4_ufo_bomb, -100, 384);
    ASSERT_NE(b, nullptr);
    const double outside = b->id;
    const double inside = Still(nebula::obj_boss_4_ufo_bomb, 500, 384)->id;
    ASSERT_EQ(Frames(1), 1);
    EXPECT_FALSE(Alive(outside));
    EXPECT_TRUE(Alive(inside));
}

}  // namespace
