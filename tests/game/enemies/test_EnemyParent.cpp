// The enemy parent in the booted game, in rm_level_mode, frame by frame (EnemyWorld.h): the set-up against
// the model (enemy_model.py), the drawing at scale on the recording device, damage through the collision
// with a player's bullet, the parent's step over the return and step lists, and scr_enemy_step's death,
// shot timer and colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "EnemyWorld.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"

// Boots the game for each test, puts an enemy into a chosen state, lets time pass and compares the
// result with numbers from the model, looked up by name. Most tests follow one path: CreateEnemy,
// then SetUpEnemy, then Set to force single fields, then world_.Frames for whole frames or StepOf
// for a step of one enemy. Results come from the instance's variables, the global statistics and
// g_Calls, which logs sounds, particles, experience and rumbles in order. That log and the globals
// carry over between the cases of a loop, so the tests clear them or take a starting value before
// the action they measure.
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(event_perform_object);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

namespace {

using enemytest::Alive;
using enemytest::Count;
using enemytest::CreateEnemy;
using enemytest::g_Calls;
using enemytest::Model;
using enemytest::Real;
using enemytest::SetUpEnemy;
using enemytest::StepOf;
using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;

// Multiplied by the expected value for hit points, attack and defence, so the allowance grows with
// them; the modifier takes it as an absolute bound.
constexpr double kRelative = 1e-12;  // the model's exact values against the game's doubles

// Full saturation and value, so a tint depends on the hue alone. The game's own conversion gives
// the expected colour, which lets the tests compare tints exactly.
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }

class EnemyParent : public ::testing::Test {
  protected:
    // A fatal failure in SetUp keeps the test body from running, so no test touches a game that
    // did not start.
    void SetUp() override { ASSERT_TRUE(world_.Start()); }
    enemytest::World world_;
};

// ---------------------------------------------------------------- set-up

TEST_F(EnemyParent, CreateThenSetUpGiveTheStatisticsOfTheModel) {
    for (const char* name :
         {"tutorial", "level4", "level5", "level30", "level10_near", "level12", "kept", "rof_scale2"}) {
        SCOPED_TRACE(name);
        // Inputs in order: level, scale, the first flag, hit points and total to keep, then the
        // four arguments of SetUpEnemy. Outputs: modifier, hit points, total, attack, defence,
        // rof.
        const std::vector<double> in = Model(std::string("setup.") + name + ".in");
        const std::vector<double> out = Model(std::string("setup.") + name + ".out");
        ASSERT_EQ(in.size(), 9u);
        ASSERT_EQ(out.size(), 6u);
        // The level has to be in place before the enemy is created, because the modifier is
        // already checked before the set-up runs.
        SetGlobal(var::level, in[0]);
        CInstance* e = enemytest::CreateType(nebula::obj_enemy_1, 300, 200, in[1], in[2]);
        ASSERT_NE(e, nullptr);
        // Create, in its order's results.
        EXPECT_DOUBLE_EQ(Real(e, var::image_speed), static_cast<double>(static_cast<float>(2.0 / 60)));
        EXPECT_EQ(Real(e, var::ready), 0);
        EXPECT_EQ(e->alarm[0], 1);
        EXPECT_NEAR(Real(e, var::modifier), out[0], kRelative);
        // With the first flag off, the set-up keeps the hit points the enemy already has, so they
        // must be written before SetUpEnemy and not after it.
        if (in[2] < 0.5) {
            Set(e, var::hp, in[3]);
            Set(e, var::tothp, in[4]);
        }
        SetUpEnemy(e, in[5], in[6], in[7], in[8]);
        EXPECT_NEAR(Real(e, var::hp), out[1], out[1] * kRelative);
        EXPECT_NEAR(Real(e, var::tothp), out[2], out[2] * kRelative);
        EXPECT_NEAR(Real(e, var::atk), out[3], out[3] * kRelative);
        EXPECT_NEAR(Real(e, var::def), out[4], out[4] * kRelative);
        EXPECT_EQ(Real(e, var::rof), out[5]);
        EXPECT_EQ(Real(e, var::timer), 0);
        EXPECT_EQ(Real(e, var::ready), 1);
        // Compared at single precision: both sides are narrowed to float, so a scale that has no
        // exact float form still matches.
        EXPECT_FLOAT_EQ(Real(e, var::image_xscale), in[1]);
        EXPECT_FLOAT_EQ(Real(e, var::image_yscale), in[1]);
        nebula::Call(e, e, fn::instance_destroy);
    }
    // Level 4's 25 hit points are 25.8333..., not rounded.
    EXPECT_NE(Model("setup.level4.out")[1], 26);
}

// One textured vertex of the batcher (x, y, z, ARGB colour, u, v).
struct Vertex {
    // The fields must match the batcher's vertex byte for byte, since DrawnQuads copies raw bytes
    // into them: 12 for the position, 4 for the colour and 8 for u and v, 24 in all. The size also
    // serves as the filter on the stride.
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The box of each quad (two triangles, six vertices) drawn since the recording was cleared, with its colour.
struct Quad {
    float left, top, right, bottom;
    uint32_t colour;
};
// Flushes first, so that vertices still waiting in the batch reach the recording before it is
// read.
std::vector<Quad> DrawnQuads() {
    GraphicsFlush();
    std::vector<Quad> quads;
    for (const GraphicsCall& c : Graphics_Recording()) {
        // Draws with another vertex size cannot be read as Vertex and are passed over.
        if (c.kind != GraphicsCall::kDraw || c.stride != sizeof(Vertex)) continue;
        // Each quad takes 6 * 24 = 144 bytes, so a draw of 288 bytes gives quads at offsets 0 and
        // 144. The bound leaves out an incomplete group at the end.
        for (size_t at = 0; at + 6 * sizeof(Vertex) <= c.bytes.size(); at += 6 * sizeof(Vertex)) {
            // The box starts inside out, so the first vertex replaces all four sides.
            Quad q{1e9f, 1e9f, -1e9f, -1e9f, 0};
            for (int k = 0; k < 6; ++k) {
                Vertex v;
                // Copied rather than cast, because a byte buffer promises neither the alignment
                // nor the type of a Vertex.
                std::memcpy(&v, &c.bytes[at + k * sizeof(Vertex)], sizeof v);
                q.left = std::min(q.left, v.x);
                q.top = std::min(q.top, v.y);
                q.right = std::max(q.right, v.x);
                q.bottom = std::max(q.bottom, v.y);
                // The last of the six vertices decides the colour, which is enough for a quad of
                // one tint.
                q.colour = v.colour;
            }
            quads.push_back(q);
        }
    }
    return quads;
}

TEST_F(EnemyParent, TheDrawIsAtScaleWhateverTheImageScalesHold) {
    // Scale 2, rainbow off and hue 96: the hue stands still, so the tint expected below is the
    // same after any number of frames.
    CInstance* e = CreateEnemy(nebula::obj_enemy_1, 300, 200, 2, 1, 0, 96);
    SetUpEnemy(e, 10, 1, 1, 0);
    world_.Frames(1);
    // A script changes the image scales; the drawing keeps scale (a 32 x 32 sprite, centred: 64 x 64).
    Set(e, var::image_xscale, 1);
    Set(e, var::image_yscale, 0.5);
    // Drops the draws of the earlier frame, so that the count of one below speaks for a single
    // frame.
    Graphics_ClearRecording();
    world_.Frames(1);
    const double blend = Hsv(96);
    int found = 0;
    for (const Quad& q : DrawnQuads()) {
        // Picks out the enemy by its centre, within half a pixel of (300, 200); other quads of the
        // frame do not matter here.
        if (std::fabs((q.left + q.right) / 2 - 300) > 0.5f || std::fabs((q.top + q.bottom) / 2 - 200) > 0.5f) continue;
        ++found;
        EXPECT_FLOAT_EQ(q.right - q.left, 64);
        EXPECT_FLOAT_EQ(q.bottom - q.top, 64);
        // The tint of scr_enemy_step, opaque: ARGB from the script colour 0x00BBGGRR.
        const uint32_t bgr = static_cast<uint32_t>(blend);
        // Swaps red and blue and sets full alpha: a script colour of 0x00112233 becomes
        // 0xFF332211.
        const uint32_t argb = 0xFF000000u | ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
        EXPECT_EQ(q.colour, argb);
    }
    // Without this count the test would pass when nothing was drawn at the enemy's place, as the
    // loop would then check nothing.
    EXPECT_EQ(found, 1);
    Graphics_ClearRecording();
}

// ---------------------------------------------------------------- damage

class EnemyDamage : public EnemyParent {
  protected:
    // A bullet of attack atk on the enemy, through one frame's collision pass; its id.
    double Shoot(CInstance* enemy, double atk) {
        // Placed on the enemy's own origin, so the two overlap in the very next collision pass.
        CInstance* b = enemytest::Create(nebula::obj_bullet, Real(enemy, var::x), Real(enemy, var::y));
        EXPECT_NE(b, nullptr);
        Set(b, var::atk, atk);
        // Read before the frame, because the bullet may be destroyed during it; afterwards callers
        // ask for it by id and do not use the pointer.
        const double id = b->id;
        world_.Frames(1);
        return id;
    }
};

TEST_F(EnemyDamage, ABulletCostsItsAttackLessAFifthOfTheDefencePlusATenth) {
    CInstance* e = CreateEnemy(nebula::obj_enemy_1, 300, 300, 1, 1, 0, 40);
    SetUpEnemy(e, 1000, 1, 0, 0);
    world_.Frames(1);
    for (int i = 0; i < 7; ++i) {
        const std::vector<double> c = Model("damage." + std::to_string(i));
        ASSERT_EQ(c.size(), 4u);
        SCOPED_TRACE(::testing::Message() << "atk " << c[0] << ", def " << c[1]);
        // Defence, hit points and the statistic are written anew for each row, so one hit's loss
        // does not run into the next.
        Set(e, var::def, c[1]);
        Set(e, var::hp, 1000);
        // Starting at 50 rather than 0 shows that the damage is added to the statistic and does
        // not replace it.
        SetGlobal(var::damage_dealt, 50);
        g_Calls.Clear();
        const double bullet = Shoot(e, c[0]);
        // The third value of the row is the loss in hit points, the fourth the gain of the
        // statistic; they are checked apart.
        EXPECT_NEAR(1000 - Real(e, var::hp), c[2], 1e-12);
        EXPECT_NEAR(GetGlobal(var::damage_dealt).Real() - 50, c[3], 1e-12);
        // A hit sound, then the bullet tinted in the enemy's colour, burst while it lived, and gone.
        EXPECT_EQ(g_Calls.order, "sound;particle;");
        ASSERT_EQ(g_Calls.sounds.size(), 1u);
        EXPECT_EQ(g_Calls.sounds[0].args, std::vector<double>{3});
        ASSERT_EQ(g_Calls.particles.size(), 1u);
        EXPECT_EQ(g_Calls.particles[0].args, std::vector<double>{2});
        EXPECT_EQ(g_Calls.particles[0].id, bullet);
        EXPECT_EQ(g_Calls.particles[0].callerBlend, Hsv(40));
        EXPECT_FALSE(g_Calls.particles[0].callerMarked);
        EXPECT_FALSE(Alive(bullet));
    }
}

TEST_F(EnemyDamage, AHitCountsOnceSetUpAndWhileTheLowerHalfReachesIntoTheRoom) {
    struct Case {
        // The point tested must lie below the room's top edge at 0. Scale 1 at y -20 gives -20 +
        // 16 = -4, no hit; y -10 gives 6, a hit. Scale 2 at y -60 gives -60 + 64 = 4, a hit, and
        // -70 gives -6, none. At y -16 the point is exactly 0, which does not count. The row at y
        // 300 fails only for want of the set-up.
        double scale, y;
        bool ready, counts;
    };
    // A 32-pixel sprite: the point tested lies 16 * scale * scale below the origin.
    const Case cases[] = {{1, -20, true, false}, {1, -10, true, true},   {2, -60, true, true},
                          {2, -70, true, false}, {1, 300, false, false}, {1, -16, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", y " << c.y << (c.ready ? "" : ", not ready"));
        CInstance* e = CreateEnemy(nebula::obj_enemy_7, 500, c.y, c.scale);
        if (c.ready) SetUpEnemy(e, 100, 1, 0, 0);
        // Written for both kinds of row, so an enemy that was not set up starts from the same 100.
        Set(e, var::hp, 100);
        g_Calls.Clear();
        const double bullet = Shoot(e, 5);
        // Attack 5 against defence 0 costs 5 - 0 + 0.1 = 5.1.
        EXPECT_NEAR(Real(e, var::hp), c.counts ? 100 - 5.1 : 100, 1e-12);
        EXPECT_FALSE(Alive(bullet));  // a fully shown enemy at scale 1 or more spends it by its own event anyway
        EXPECT_EQ(g_Calls.sounds.size(), c.counts ? 1u : 0u);
        nebula::Call(e, e, fn::instance_destroy);
        // Reached with a live bullet only if the expectation above failed; removing it keeps it
        // from striking the next row's enemy.
        if (Alive(bullet)) nebula::Call(nebula::FindInstance(bullet), nullptr, fn::instance_destroy);
        world_.Frames(1);
    }
}

TEST_F(EnemyDamage, HitPointsFallFarBelowZeroAndTheEnemyDiesInItsNextStep) {
    CInstance* e = CreateEnemy(nebula::obj_enemy_1, 300, 300);
    SetUpEnemy(e, 10, 1, 10, 0);
    Set(e, var::hp, 0.05);
    const double id = e->id;
    Shoot(e, 100);
    // The collision only lowers the hit points. Death is decided in the enemy's step, so it
    // outlives the frame of the hit.
    ASSERT_TRUE(Alive(id));
    // Defence 10 takes off 2, so the hit costs 98.1 and leaves 0.05 - 98.1 = -98.05, with no stop
    // at zero.
    EXPECT_NEAR(Real(e, var::hp), 0.05 - (100 - 2 + 0.1), 1e-12);
    EXPECT_TRUE(g_Calls.xp.empty());
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(g_Calls.xp.size(), 1u);
}

// ---------------------------------------------------------------- the parent's step

TEST_F(EnemyParent, TheParentsStepRunsTheReturnAndTheSharedStepForItsListsOnly) {
    using namespace nebula;
    // The types on which the parent's step is expected to call the return movement.
    const std::set<int32_t> returns = {
        obj_enemy_1,  obj_enemy_2,  obj_enemy_3,  obj_enemy_4,  obj_enemy_5,  obj_enemy_6,  obj_enemy_9,  obj_enemy_11,
        obj_enemy_12, obj_enemy_13, obj_enemy_22, obj_enemy_23, obj_enemy_29, obj_enemy_32, obj_enemy_33, obj_enemy_35,
        obj_enemy_37, obj_enemy_38, obj_enemy_46, obj_enemy_53, obj_enemy_54, obj_enemy_64};
    // The types that get the shared step from the parent. The two lists overlap without either
    // holding the other: obj_enemy_9 is only in the first, obj_enemy_7 only in the second.
    std::set<int32_t> steps = {obj_enemy_1,  obj_enemy_2,  obj_enemy_3,  obj_enemy_4,  obj_enemy_5,  obj_enemy_6,
                               obj_enemy_7,  obj_enemy_11, obj_enemy_12, obj_enemy_13, obj_enemy_14, obj_enemy_15,
                               obj_enemy_17, obj_enemy_23, obj_enemy_31, obj_enemy_32, obj_enemy_33, obj_enemy_35};
    // Walks object ids, so it depends on the order in which the objects are numbered.
    for (int32_t o = obj_enemy_37; o <= obj_enemy_67; ++o) steps.insert(o);  // every hardcore type
    ASSERT_EQ(returns.size(), 22u);
    // A set drops a repeated entry silently, so the sizes guard the lists. Of the 48, 18 are
    // written out by name and the range has to bring the other 30.
    ASSERT_EQ(steps.size(), 48u);
    // Every child of the parent: the types, the mode enemies and the bosses.
    std::vector<int32_t> children;
    // Relies on the children having consecutive ids from obj_boss_1 to obj_music_enemy_1.
    for (int32_t o = obj_boss_1; o <= obj_music_enemy_1; ++o) children.push_back(o);
    // A global switch of the test world that outlives this test, hence set back after the loop.
    enemytest::g_TypesFire = false;
    for (const int32_t o : children) {
        SCOPED_TRACE(o);
        CInstance* e = CreateEnemy(o, 300, 300, 1, 1, 1, 0);  // rainbow: each shared step turns the hue
        ASSERT_NE(e, nullptr);
        g_Calls.Clear();
        nebula::With(nullptr, nullptr, e->id, [](CInstance* self, CInstance* other) {
            // Event 3 with number 0 is GameMaker's normal Step. Naming obj_enemy_parent runs the
            // parent's version on the child, and doing so without a frame keeps other events out
            // of the counts.
            nebula::Call(self, other, fn::event_perform_object, {obj_enemy_parent, 3, 0});
        });
        EXPECT_EQ(g_Calls.movement.size(), 1u);
        // The count in a set is 0 or 1, so it serves directly as the expected number of calls.
        EXPECT_EQ(g_Calls.moveback.size(), returns.count(o));
        // The hue began at 0, and one shared step of a rainbow enemy adds 1; a hue still at 0
        // means the shared step did not run.
        EXPECT_EQ(Real(e, var::hue), steps.count(o) ? 1 : 0);
        nebula::Call(e, e, fn::instance_destroy);
    }
    enemytest::g_TypesFire = true;
}

// ---------------------------------------------------------------- death

TEST_F(EnemyParent, DeathPlaysTheSoundOfItsSizeAndCountsExperienceStatisticAndBursts) {
    for (int i = 0; i < 8; ++i) {
        // Each row holds the scale, the sound's argument and, for the rumble test further down,
        // the rumble's length and strength.
        const std::vector<double> c = Model("death." + std::to_string(i));
        ASSERT_EQ(c.size(), 4u);
        SCOPED_TRACE(::testing::Message() << "scale " << c[0]);
        CInstance* e = CreateEnemy(nebula::obj_enemy_1, 300, 300, c[0]);
        SetUpEnemy(e, 10, 1, 1, 0);
        // Exactly 0 is the edge: an enemy with no hit points left dies, without having to fall
        // below.
        Set(e, var::hp, 0);
        const double id = e->id;
        const double killed = GetGlobal(var::enemies_killed).Real();
        g_Calls.Clear();
        world_.Frames(1);
        EXPECT_FALSE(Alive(id));
        EXPECT_EQ(g_Calls.order, "sound;xp;particle;particle;");
        ASSERT_EQ(g_Calls.sounds.size(), 1u);
        EXPECT_EQ(g_Calls.sounds[0].args, std::vector<double>{c[1]});
        ASSERT_EQ(g_Calls.xp.size(), 1u);
        EXPECT_EQ(g_Calls.xp[0].id, id);  // the experience of this enemy
        EXPECT_TRUE(g_Calls.xp[0].args.empty());
        ASSERT_EQ(g_Calls.particles.size(), 2u);
        EXPECT_EQ(g_Calls.particles[0].args, std::vector<double>{3});
        EXPECT_EQ(g_Calls.particles[1].args, std::vector<double>{1});
        EXPECT_EQ(g_Calls.particles[0].id, id);
        EXPECT_FALSE(g_Calls.particles[1].callerMarked);  // the bursts come before the destroy
        EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), killed + 1);
    }
}

TEST_F(EnemyParent, BossesCountInBossesKilledAndEveryOtherDeathInEnemiesKilled) {
    using namespace nebula;
    struct Case {
        int32_t object;
        bool boss;
    };
    // Being a boss by name does not decide the counter: obj_boss_8 and the parts of bosses belong
    // with the ordinary enemies.
    const Case cases[] = {{obj_boss_1, true},         {obj_boss_2, true},          {obj_boss_3, true},
                          {obj_boss_5, true},         {obj_boss_6, true},          {obj_boss_7, true},
                          {obj_boss_8, false},        {obj_boss_2_segment, false}, {obj_boss_4_ufo, false},
                          {obj_boss_7_shield, false}, {obj_enemy_36, false},       {obj_endless_enemy, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        CInstance* e = CreateEnemy(c.object, 300, 300, 4);
        SetUpEnemy(e, 10, 1, 1, 0);
        Set(e, var::hp, -1);
        // The statistics keep growing from row to row, so each row measures from its own start.
        // Both are checked, which also catches a death counted twice or in the wrong place.
        const double enemies = GetGlobal(var::enemies_killed).Real(), bosses = GetGlobal(var::bosses_killed).Real();
        StepOf(e, noone);
        EXPECT_EQ(GetGlobal(var::bosses_killed).Real(), bosses + (c.boss ? 1 : 0));
        EXPECT_EQ(GetGlobal(var::enemies_killed).Real(), enemies + (c.boss ? 0 : 1));
        // Lets the dying enemy go before the next row creates its own in the same spot.
        world_.Frames(1);
    }
}

TEST_F(EnemyParent, TheFadingCopyTakesTheEnemysLookAndStandsStill) {
    CInstance* e = CreateEnemy(nebula::obj_enemy_2, 321, 123, 1.5);
    SetUpEnemy(e, 10, 1, 1, 0);
    // The values set here differ from one another and from a fresh instance's, and the vertical
    // scale has the opposite sign to the horizontal, so a field left out or mixed up in the copy
    // shows.
    Set(e, var::image_index, 1);
    Set(e, var::image_angle, 30);
    Set(e, var::image_yscale, -1.5);
    Set(e, var::hp, 0);
    // With none there beforehand, the single ghost found after the frame must be this enemy's.
    ASSERT_EQ(Count(nebula::obj_death), 0u);
    world_.Frames(1);
    const std::vector<CInstance*> ghosts = Game::Instances(nebula::obj_death);
    ASSERT_EQ(ghosts.size(), 1u);
    CInstance* g = ghosts[0];
    EXPECT_EQ(Real(g, var::x), 321);
    EXPECT_EQ(Real(g, var::y), 123);
    EXPECT_EQ(Real(g, var::sprite_index), nebula::spr_enemy_2);
    EXPECT_FLOAT_EQ(Real(g, var::image_index), 1 + 2.0f / 60);  // the frame it showed, advanced that step
    EXPECT_EQ(Real(g, var::image_xscale), 1.5);
    EXPECT_EQ(Real(g, var::image_yscale), -1.5);
    EXPECT_EQ(Real(g, var::image_angle), 30);
    EXPECT_EQ(Real(g, var::image_speed), 0);
    // This play room has no mode controller, so the ghost goes at its own first Step (the game there has
    // ended): it is not read after that.
    world_.Frames(1);
    EXPECT_EQ(Count(nebula::obj_death), 0u);
}

TEST_F(EnemyParent, TheRumbleFollowsTheSizeOnlyWithGamepadModeAndVibrationOn) {
    struct Case {
        double gamepadMode, vibration;
        bool rumbles;
    };
    // Both settings act as switches that are on above one half: 0.5 counts as off and 0.6 as on.
    // The vibration of 0.6 does not weaken the rumble, as the strength expected is the same as
    // with 1.
    const Case cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {0.5, 1, false}, {1, 0.6, true}};
    const std::vector<double> size = Model("death.6");  // scale -2
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "gamepad_mode " << c.gamepadMode << ", vibration " << c.vibration);
        SetGlobal(var::gamepad_mode, c.gamepadMode);
        SetGlobal(var::vibration, c.vibration);
        // A number other than 0, so that its return as the first argument of the rumble shows it
        // was read from here.
        SetGlobal(var::gamepad_id, 2);
        CInstance* e = CreateEnemy(nebula::obj_enemy_1, 300, 300, size[0]);
        SetUpEnemy(e, 10, 1, 1, 0);
        Set(e, var::hp, 0);
        g_Calls.Clear();
        world_.Frames(1);
        if (!c.rumbles) {
            EXPECT_TRUE(g_Calls.rumbles.empty());
            // The log is empty in these rows, so there is no first rumble to look into.
            continue;
        }
        ASSERT_EQ(g_Calls.rumbles.size(), 1u);
        EXPECT_EQ(g_Calls.order, "sound;xp;particle;particle;rumble;");
        const std::vector<double>& a = g_Calls.rumbles[0].args;
        ASSERT_EQ(a.size(), 4u);
        EXPECT_EQ(a[0], 2);
        EXPECT_NEAR(a[1], size[2], 1e-12);  // 7.5 steps
        EXPECT_NEAR(a[2], size[3], 1e-12);  // at 1/6 on both motors
        EXPECT_NEAR(a[3], size[3], 1e-12);
    }
}

TEST_F(EnemyParent, AnEnemyNotSetUpDoesNotDieUntilAStepAfterItsSetUp) {
    CInstance* e = CreateEnemy(nebula::obj_enemy_1, 300, 300, 1, 0);
    Set(e, var::hp, 0);
    // Created with the first flag off, the enemy keeps the values it has at the set-up, so both
    // have to be given by hand.
    Set(e, var::tothp, 10);
    const double id = e->id;
    // Five steps at 0 hit points without dying: the death check waits for the set-up.
    world_.Frames(5);
    ASSERT_TRUE(Alive(id));
    EXPECT_TRUE(g_Calls.xp.empty());
    SetUpEnemy(e, 10, 1, 1, 0);  // first 0: hp stays 0
    EXPECT_EQ(Real(e, var::hp), 0);
    ASSERT_TRUE(Alive(id));
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
}

// ---------------------------------------------------------------- the shot timer

// The steps among 1 .. n after the set-up in which a standard shot was fired (by obj_enemy_8, through its
// step).
std::vector<int> FiringSteps(enemytest::World& world, int n) {
    // Instance ids tell new shots from those seen in earlier steps. Shots left over from before
    // the call would be counted in step 1, so the caller must clear them first; two new shots in
    // one step give that step twice.
    std::set<double> seen;
    std::vector<int> steps;
    for (int step = 1; step <= n; ++step) {
        world.Frames(1);
        for (CInstance* s : Game::Instances(nebula::obj_enemyweapon_1)) {
            if (seen.insert(s->id).second) steps.push_back(step);
        }
    }
    return steps;
}

TEST_F(EnemyParent, TheTimerFiresOnceEveryRofPlusOneStepsWhileTheShipExists) {
    // Timers stand still without a ship, so one must exist before the steps are counted.
    enemytest::CreateShip(900, 700);
    for (const char* rof : {"30", "1", "2.5"}) {
        SCOPED_TRACE(rof);
        const std::vector<double> model = Model(std::string("timer.") + rof);
        CInstance* e = CreateEnemy(nebula::obj_enemy_8, 100, 100);
        // The same text names the model's row and gives the value. With rof 30 the timer needs 30
        // steps to reach 30 and fires in the next, so the shots fall in steps 31, 62 and 93.
        SetUpEnemy(e, 10, 1, 1, std::strtod(rof, nullptr));
        const std::vector<int> steps = FiringSteps(world_, 100);
        EXPECT_EQ(std::vector<double>(steps.begin(), steps.end()), model);
        nebula::Call(e, e, fn::instance_destroy);
        // Removes the shots as well as the enemy, since FiringSteps would take any survivor for a
        // new shot of the next value.
        nebula::With(nullptr, nullptr, nebula::obj_enemyweapon_1,
                     [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
        world_.Frames(1);
    }
}

TEST_F(EnemyParent, RofZeroNeverMovesTheTimerAndWithoutAShipTimersStand) {
    CInstance* ship = enemytest::CreateShip(900, 700);
    CInstance* never = CreateEnemy(nebula::obj_enemy_8, 100, 100);
    SetUpEnemy(never, 10, 1, 1, 0);
    CInstance* e = CreateEnemy(nebula::obj_enemy_8, 200, 100);
    SetUpEnemy(e, 10, 1, 1, 30);
    world_.Frames(10);
    EXPECT_EQ(Real(never, var::timer), 0);
    EXPECT_EQ(Real(e, var::timer), 10);
    nebula::Call(ship, ship, fn::instance_destroy);
    // Long enough to matter: had the timer kept running from 10, it would have passed 30 and fired
    // within these frames.
    world_.Frames(40);
    // Still 10, so losing the ship pauses the count and does not reset it.
    EXPECT_EQ(Real(e, var::timer), 10);
    EXPECT_EQ(Count(nebula::obj_enemyweapon_1), 0u);
    enemytest::CreateShip(900, 700);
    world_.Frames(21);
    EXPECT_EQ(Real(e, var::timer), 0);  // 30 reached in the 20th step, fired in the 21st
    // One shot for two enemies, which also shows that the one with rof 0 did not fire.
    EXPECT_EQ(Count(nebula::obj_enemyweapon_1), 1u);
    EXPECT_EQ(Real(never, var::timer), 0);
}

TEST_F(EnemyParent, ADyingEnemyWhoseTimerIsDueStillFiresAndIsTinted) {
    enemytest::CreateShip(900, 700);
    CInstance* e = CreateEnemy(nebula::obj_enemy_8, 100, 100, 1, 1, 1, 50);
    SetUpEnemy(e, 10, 1, 1, 30);
    // Puts the timer at its limit and the hit points below zero, so that the shot and the death
    // fall due in the same step.
    Set(e, var::timer, 30);
    Set(e, var::hp, -3);
    const double id = e->id;
    // Taken as a single step, so the enemy can still be read afterwards; the frame at the end
    // shows that it really was dying.
    StepOf(e, nebula::obj_enemyweapon_1);
    EXPECT_EQ(Count(nebula::obj_enemyweapon_1), 1u);
    EXPECT_EQ(Real(e, var::timer), 0);
    EXPECT_EQ(Real(e, var::hue), 51);
    EXPECT_EQ(Real(e, var::image_blend), Hsv(51));
    world_.Frames(1);
    EXPECT_FALSE(Alive(id));
}

// ---------------------------------------------------------------- colour

TEST_F(EnemyParent, TheHueCyclesModulo256AndTheTintFollowsItEveryStepButForTheBossesOwnColours) {
    // 255 + 1 reaches 256 and wraps to 0, while 254.5 becomes 255.5 and stays, so the wrap comes
    // at 256 and not at 255. 10 simply becomes 11.
    for (const char* hue : {"255", "254.5", "10"}) {
        const std::vector<double> m = Model(std::string("hue.") + hue);
        SCOPED_TRACE(hue);
        // Before the set-up as after it.
        CInstance* e = CreateEnemy(nebula::obj_enemy_1, 300, 300, 1, 1, 1, m[0]);
        world_.Frames(1);
        EXPECT_EQ(Real(e, var::hue), m[1]);
        EXPECT_EQ(Real(e, var::image_blend), Hsv(m[1]));
        nebula::Call(e, e, fn::instance_destroy);
    }
    // Without rainbow the hue stays.
    CInstance* fixed = CreateEnemy(nebula::obj_enemy_1, 300, 300, 1, 1, 0, 200);
    world_.Frames(3);
    EXPECT_EQ(Real(fixed, var::hue), 200);
    using namespace nebula;
    for (const int32_t own : {obj_boss_2, obj_boss_2_segment, obj_boss_7, obj_boss_7_shield, obj_boss_8}) {
        SCOPED_TRACE(own);
        CInstance* b = CreateEnemy(own, 300, 300, 3, 1, 1, 10);
        // Red stands for a colour of the boss's own: the step must leave it alone, although the
        // hue still moves from 10 to 11.
        Set(b, var::image_blend, c_red);
        StepOf(b, noone);
        EXPECT_EQ(Real(b, var::image_blend), c_red);
        EXPECT_EQ(Real(b, var::hue), 11);
    }
    // The counterpart: obj_boss_1 does take the tint, so the exception belongs to the listed
    // objects and not to bosses as such. Rainbow is off, so the hue is still 10.
    CInstance* other = CreateEnemy(obj_boss_1, 300, 300, 3, 1, 0, 10);
    StepOf(other, noone);
    EXPECT_EQ(Real(other, var::image_blend), Hsv(10));
}

}  // namespace
