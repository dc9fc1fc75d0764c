// The game's particle system and bursts in the booted game (rm_endless_mode, emptied): the eight types as
// scr_particle_system_init makes them, for several seeds; each burst kind by its callers, counted by the
// particles it leaves in ps_main with their type, place and colour; the system's destroy and clear, and a
// room restart after them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Files/Particle/Particle_Main.h"
#include "ShipWorld.h"

// The checks drive the game's own scripts by name through nebula::Call and then read the engine's
// particle tables directly, so nothing here depends on drawing. The globals hold the ids that init
// hands out, and they are looked up again at each use because a new init can change them. A test
// makes a caller instance, bursts one kind from it, and inspects the particles left in the live
// list along with the screen-shake instances. Particles stay in that list between bursts, so a
// test that counts them more than once clears the system in between.
NEBULA_FUNCTION(scr_particle_system_init);
NEBULA_FUNCTION(scr_particle_system_destroy);
NEBULA_FUNCTION(scr_particle_system_clear);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(room_restart);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(ps_main);
NEBULA_VARIABLE(pt_particle);
NEBULA_VARIABLE(pt_death_gore);
NEBULA_VARIABLE(pt_fire);
NEBULA_VARIABLE(pt_beam_1);
NEBULA_VARIABLE(pt_beam_2);
NEBULA_VARIABLE(pt_beam_3);
NEBULA_VARIABLE(pt_bullet);
NEBULA_VARIABLE(pt_boss);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(intensity);
NEBULA_VARIABLE(xx);
NEBULA_VARIABLE(zz);
NEBULA_VARIABLE(side);
NEBULA_VARIABLE(laser_x);
NEBULA_VARIABLE(laser_y);

namespace {

using nebula::GetGlobal;
using shiptest::World;

// Script globals are reals, so an id has to be cast before the engine's lookup functions can take
// it.
int32_t Id(const nebula::Variable& v) { return static_cast<int32_t>(GetGlobal(v).Real()); }
// A missing type fails the test without stopping it. The static blank type then stands in, so the
// returned reference stays valid and the later field checks run against default values.
const CParticleType& Type(const nebula::Variable& v) {
    const CParticleType* t = ParticleType_Get(Id(v));
    EXPECT_NE(t, nullptr);
    static const CParticleType none{};
    return t != nullptr ? *t : none;
}
// Returns the engine's own vector by reference, not a snapshot: a later burst or clear shows
// through it. With no system it yields an empty list, so a count of zero alone does not prove that
// the system exists.
const std::vector<CParticle>& Live() {
    static const std::vector<CParticle> none;
    const CParticleSystem* s = ParticleSystem_Get(Id(var::ps_main));
    return s != nullptr ? s->particles : none;
}

// A booted game in the emptied play room with the particle system made (the random generator seeded).
class Particles : public ::testing::Test {
  protected:
    // The fatal asserts matter here: if the game does not start or the system is not made,
    // GoogleTest skips the test body, which would otherwise work on ids that lead nowhere.
    void SetUp() override {
        ASSERT_TRUE(world_.Start());
        nebula::Call(nullptr, nullptr, fn::scr_particle_system_init);
        ASSERT_TRUE(ParticleSystem_Exists(Id(var::ps_main)));
    }
    // A caller with no events of its own: obj_tutorial at (x, y), spr_particle (16 × 16) scaled to size ×
    // size, its scale and blend as given.
    CInstance* Caller(double size = 16, double scale = 1, double blend = 0x30c0ff, double object = nebula::obj_tutorial,
                      double x = 300, double y = 200) {
        // InstanceCreate gives an id, and FindInstance turns it into the pointer that the setters
        // and Burst need. The variables are set after creation, so they replace whatever creation
        // gave them.
        CInstance* c = nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, object));
        EXPECT_NE(c, nullptr);
        nebula::Set(c, var::sprite_index, nebula::spr_particle);
        // size is in pixels and spr_particle is 16 wide, so 64 becomes an image scale of 4. The
        // separate variable scale is independent of it; the tests vary the two apart.
        nebula::Set(c, var::image_xscale, size / 16);
        nebula::Set(c, var::image_yscale, size / 16);
        nebula::Set(c, var::scale, scale);
        nebula::Set(c, var::image_blend, blend);
        return c;
    }
    // The caller is passed as both self and other. kind is a double, as scripts pass it, so a
    // fractional kind can be tested too.
    static void Burst(CInstance* c, double kind) { nebula::Call(c, c, fn::scr_particle_create, {kind}); }
    static size_t Pulses() { return shiptest::Count(nebula::obj_screenshake_instance); }
    // The intensity of the last shake instance in the engine's list, or -1 when there is none,
    // which no expected intensity here equals.
    static double LastPulse() {
        const auto all = nebulatest::Game::Instances(nebula::obj_screenshake_instance);
        return all.empty() ? -1 : nebula::Get(all.back(), var::intensity).Real();
    }
    // Rays come in three types, and a volley counts as three particles in the totals below: 13
    // volleys are 39 particles, 20 are 60.
    static bool IsBeam(int32_t type) {
        return type == Id(var::pt_beam_1) || type == Id(var::pt_beam_2) || type == Id(var::pt_beam_3);
    }
    // GoogleTest builds a new fixture object for each test, so every test has its own world and
    // leaves no particles or callers to the next.
    World world_;
};

TEST_F(Particles, InitMakesTheSystemAndTheEightTypesAsTheTableGivesThemForEverySeed) {
    for (double seed : {5.0, 98.0, 1234.0}) {
        SCOPED_TRACE(seed);
        // The system from SetUp, or from the previous seed, has to go first; otherwise init would
        // run on top of it. The seed is set before init because init itself draws some of the
        // types' values.
        nebula::Call(nullptr, nullptr, fn::scr_particle_system_destroy);
        nebula::Call(nullptr, nullptr, fn::random_set_seed, {seed});
        nebula::Call(nullptr, nullptr, fn::scr_particle_system_init);
        ASSERT_TRUE(ParticleSystem_Exists(Id(var::ps_main)));
        // The row points at the global and not at an id, since the ids are known only after this
        // pass's init. The pointer also supplies the name for the failure trace.
        struct Row {
            const nebula::Variable* type;
            int32_t sprite, lifeMin, lifeMax;
            float sizeMin, sizeMax, alpha1, alpha3;
            bool additive;
        };
        // alpha3 is the end value of part_type_alpha2; the default alpha is 1 throughout.
        const Row rows[] = {
            {&var::pt_particle, nebula::spr_particle, 20, 20, 1, 1, 1, 0, true},
            {&var::pt_death_gore, nebula::spr_invader_gore, 240, 240, 1, 1, 1, 1, false},
            {&var::pt_fire, nebula::spr_enemyweapon_1, 20, 20, 1.5f, 2.5f, 1, 0, true},
            {&var::pt_beam_1, nebula::spr_beam, 20, 40, 1, 1.5f, 0.25f, 0, true},
            {&var::pt_beam_2, nebula::spr_beam, 20, 40, 1, 1.5f, 0.25f, 0, true},
            {&var::pt_beam_3, nebula::spr_beam, 15, 45, 0.9f, 1.6f, 0.25f, 0, true},
            {&var::pt_bullet, nebula::spr_bullet, 6, 8, 1, 1, 0.5f, 0, true},
            {&var::pt_boss, -1, 20, 20, 1, 1, 0.5f, 0, false},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.type->Name());
            ASSERT_TRUE(ParticleType_Exists(Id(*r.type)));
            const CParticleType& t = Type(*r.type);
            EXPECT_EQ(t.sprite, r.sprite);
            // pt_boss has no sprite after init (-1), so the sprite flags are checked only for the
            // other types. Its sprite arrives with a burst of kind 6.
            if (r.sprite >= 0) {
                EXPECT_FALSE(t.animate);
                EXPECT_FALSE(t.stretch);
                EXPECT_TRUE(t.random);
            }
            EXPECT_EQ(t.lifeMin, r.lifeMin);
            EXPECT_EQ(t.lifeMax, r.lifeMax);
            EXPECT_FLOAT_EQ(t.sizeMin, r.sizeMin);
            EXPECT_FLOAT_EQ(t.sizeMax, r.sizeMax);
            EXPECT_EQ(t.sizeIncrement, 0);
            EXPECT_EQ(t.sizeWiggle, 0);
            EXPECT_FLOAT_EQ(t.alpha1, r.alpha1);
            EXPECT_FLOAT_EQ(t.alpha3, r.alpha3);
            EXPECT_EQ(t.additive, r.additive);
        }
        // From here on come values that differ between types. Those drawn at random are held to a
        // range, with a small margin for float rounding at the ends.
        const CParticleType& spark = Type(var::pt_particle);
        EXPECT_GE(spark.xscale, 1.0f - 1e-6f);
        EXPECT_LE(spark.xscale, 1.2f + 1e-6f);
        EXPECT_GE(spark.yscale, 0.5f - 1e-6f);
        EXPECT_LE(spark.yscale, 0.7f + 1e-6f);
        // The minimum is fixed at 8 while the maximum may lie anywhere from 6 to 10, so it can
        // come out below the minimum. The two are therefore checked separately and never against
        // each other.
        EXPECT_FLOAT_EQ(spark.speedMin, 8);
        EXPECT_GE(spark.speedMax, 6 - 1e-5f);
        EXPECT_LE(spark.speedMax, 10 + 1e-5f);
        const CParticleType& gore = Type(var::pt_death_gore);
        EXPECT_GE(gore.gravityAmount, 0.2f - 1e-6f);
        EXPECT_LE(gore.gravityAmount, 0.3f + 1e-6f);
        EXPECT_FLOAT_EQ(gore.gravityDirection, 270);
        EXPECT_FLOAT_EQ(gore.speedMin, 2);
        EXPECT_FLOAT_EQ(gore.speedMax, 10);
        EXPECT_FLOAT_EQ(gore.directionMax, 360);
        EXPECT_FLOAT_EQ(gore.orientationMax, 360);
        // The spin is one of four set values, not a range. All four are exact in binary floating
        // point, so looking them up in a set of floats is reliable.
        EXPECT_TRUE(std::set<float>({-1, -0.5f, 0.5f, 1}).count(gore.orientationIncrement)) << gore.orientationIncrement;
        EXPECT_FALSE(gore.orientationRelative);
        const CParticleType& fire = Type(var::pt_fire);
        EXPECT_FLOAT_EQ(fire.speedMin, 0);
        EXPECT_FLOAT_EQ(fire.speedMax, 1);
        EXPECT_FLOAT_EQ(fire.directionMax, 360);
        // The first beam type turns one way, the second the other way, and the third may do
        // either, so the allowed ranges differ in sign.
        const struct {
            const nebula::Variable* type;
            float lo, hi;
        } spins[] = {{&var::pt_beam_1, 0.5f, 1}, {&var::pt_beam_2, -1, -0.5f}, {&var::pt_beam_3, -1, 1}};
        for (const auto& s : spins) {
            const CParticleType& b = Type(*s.type);
            EXPECT_FLOAT_EQ(b.directionMax, 360);
            EXPECT_FLOAT_EQ(b.orientationMax, 360);
            EXPECT_GE(b.orientationIncrement, s.lo - 1e-6f);
            EXPECT_LE(b.orientationIncrement, s.hi + 1e-6f);
            EXPECT_EQ(b.orientationWiggle, 0);
            EXPECT_FALSE(b.orientationRelative);
        }
    }
}

TEST_F(Particles, AnExplosionOfScaleTwoAtSixtyFourPixelsIsThirteenVolleysAndOnePulseOfTwo) {
    CInstance* c = Caller(64, 2, 0x2040ff);
    Burst(c, 3);
    // 13 volleys of three rays. The assert is fatal because an empty list would let the loop below
    // pass without checking a particle.
    ASSERT_EQ(Live().size(), 39u);
    for (const CParticle& p : Live()) {
        EXPECT_TRUE(IsBeam(p.type));
        EXPECT_EQ(p.colour, 0x2040ff);
        EXPECT_FLOAT_EQ(p.x, 300);
        EXPECT_FLOAT_EQ(p.y, 200);
    }
    // The whole explosion gives a single shake, not one per volley, and its intensity is the
    // caller's scale of 2, not its image scale of 4.
    EXPECT_EQ(Pulses(), 1u);
    EXPECT_DOUBLE_EQ(LastPulse(), 2);
}

TEST_F(Particles, GoreOfAScaleOneSixteenPixelCallerIsTwoToFourAndEveryCountIsSeen) {
    std::set<size_t> seen;
    // Each pass sets its own seed, so the counts repeat from run to run. Callers from earlier
    // passes stay in the room, but only the new one bursts, and the clear keeps the count to that
    // burst.
    for (int seed = 0; seed < 200; ++seed) {
        nebula::Call(nullptr, nullptr, fn::random_set_seed, {seed});
        nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
        Burst(Caller(16, 1), 1);
        const size_t n = Live().size();
        ASSERT_GE(n, 2u);
        ASSERT_LE(n, 4u);
        for (const CParticle& p : Live()) EXPECT_EQ(p.type, Id(var::pt_death_gore));
        seen.insert(n);
    }
    // Equality with the full set needs 2, 3 and 4 each to turn up at least once in the 200 seeds,
    // so a draw that never reached one end would fail.
    EXPECT_EQ(seen, (std::set<size_t>{2, 3, 4}));
    EXPECT_FLOAT_EQ(Type(var::pt_death_gore).xscale, 1);
}

TEST_F(Particles, ABombTakesARandomHueAndOneAndAHalfTimesItsSizeBeforeItsRaysAndForAnUnknownKindToo) {
    // Kind 3 is the explosion; 9 and 5 emit nothing. The bomb's colour and scale must change in
    // all three cases, which shows that this step does not depend on the kind.
    for (double kind : {3.0, 9.0, 5.0}) {
        SCOPED_TRACE(kind);
        nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
        CInstance* bomb = Caller(16, 1, 0x123456, nebula::obj_bomb);
        nebula::Set(bomb, var::image_blend, 0x123456);
        nebula::Set(bomb, var::scale, 1);
        Burst(bomb, kind);
        const double blend = nebula::Get(bomb, var::image_blend).Real();
        EXPECT_NE(blend, 0x123456);
        EXPECT_DOUBLE_EQ(nebula::Get(bomb, var::scale).Real(), 1.5);
        if (kind == 3) {
            // 20 volleys for a flying bomb only; a bomb has round(2 × 32 / 24) = 3.
            ASSERT_EQ(Live().size(), 9u);
            // The rays carry the new blend, not 0x123456, so the colour must be changed before
            // they are emitted.
            for (const CParticle& p : Live()) EXPECT_EQ(p.colour, static_cast<int32_t>(blend));
        } else {
            EXPECT_TRUE(Live().empty());
        }
    }
}

TEST_F(Particles, SparksAreFifteenToTwentyFourAndTheBulletTrailTurnsToTheCallersAngle) {
    std::set<size_t> counts;
    for (int seed = 0; seed < 40; ++seed) {
        nebula::Call(nullptr, nullptr, fn::random_set_seed, {seed});
        nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
        Burst(Caller(), 2);
        counts.insert(Live().size());
        for (const CParticle& p : Live()) EXPECT_EQ(p.type, Id(var::pt_particle));
    }
    // A std::set is ordered, so its first and last elements are the smallest and largest counts
    // seen. Asking for at least five different counts rules out a nearly constant draw without
    // requiring all ten values.
    EXPECT_GE(*counts.begin(), 15u);
    EXPECT_LE(*counts.rbegin(), 24u);
    EXPECT_GT(counts.size(), 4u);
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
    CInstance* c = Caller(16, 1, 0xffffff);
    nebula::Set(c, var::image_angle, 37.5);
    Burst(c, 4.9);  // truncated to 4
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(Live()[0].type, Id(var::pt_bullet));
    // The burst writes the caller's angle into the shared bullet type as well as giving it to the
    // particle, so pt_bullet keeps the angle of the latest caller after the burst.
    EXPECT_FLOAT_EQ(Live()[0].angle, 37.5f);
    EXPECT_FLOAT_EQ(Type(var::pt_bullet).orientationMin, 37.5f);
    EXPECT_TRUE(Type(var::pt_bullet).orientationRelative);
    EXPECT_FLOAT_EQ(Type(var::pt_bullet).xscale, 1);
    EXPECT_FLOAT_EQ(Type(var::pt_bullet).yscale, 3);
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
    // There is no clear between these two bursts, so the list holds both in the order they were
    // emitted: fire first, then boss.
    Burst(c, 0);
    Burst(c, 6);
    ASSERT_EQ(Live().size(), 2u);
    EXPECT_EQ(Live()[0].type, Id(var::pt_fire));
    EXPECT_EQ(Live()[1].type, Id(var::pt_boss));
    // Kind 6 fills in what init left open. The sprite is spr_boss_1 although this caller shows
    // spr_particle, and the scale is 4 although the caller's image scale is 1.
    EXPECT_EQ(Type(var::pt_boss).sprite, nebula::spr_boss_1);
    EXPECT_TRUE(Type(var::pt_boss).animate);
    EXPECT_FLOAT_EQ(Type(var::pt_boss).xscale, 4);
}

// Boss 6's cannon bursts at its muzzle, 120 pixels out at image_angle less 110 degrees (side 1) or 130
// (side 2), with 20 volleys of rays whatever its size; boss 7 bursts at its laser point.
TEST_F(Particles, BossSixsCannonBurstsAtItsMuzzleByItsSideAndBossSevenAtItsLaserPoint) {
    for (double side : {1.0, 2.0}) {
        SCOPED_TRACE(side);
        nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
        CInstance* cannon = Caller(64, 3, 0x40ff80, nebula::obj_boss_6_cannon, 500, 300);
        nebula::Set(cannon, var::image_angle, 30);
        nebula::Set(cannon, var::side, side);
        Burst(cannon, 3);
        // Side 1 gives 30 - 110 = -80 degrees and side 2 gives 30 - 130 = -100. Room y grows
        // downwards, so the sine is subtracted: the muzzles are near (520.8, 418.2) and (479.2,
        // 418.2).
        const double a = (30 - ((side - 1) * 20 + 110)) * M_PI / 180;
        const float px = static_cast<float>(500 + 120 * std::cos(a)), py = static_cast<float>(300 - 120 * std::sin(a));
        ASSERT_EQ(Live().size(), 60u);
        for (const CParticle& p : Live()) {
            EXPECT_TRUE(IsBeam(p.type));
            EXPECT_EQ(p.colour, 0x40ff80);
            // The expected point is worked out here with its own trigonometry and rounded to
            // float, so it is compared with a tolerance and not exactly.
            EXPECT_NEAR(p.x, px, 1e-3);
            EXPECT_NEAR(p.y, py, 1e-3);
        }
        // The shake comes from the cannon's own place, at its scale.
        EXPECT_DOUBLE_EQ(LastPulse(), 3);
    }
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
    // The boss stands at (512, 100), far from its laser point, so a burst at the instance's own
    // position could not pass.
    CInstance* boss = Caller(16, 1, 0xffffff, nebula::obj_boss_7, 512, 100);
    nebula::Set(boss, var::laser_x, 700);
    nebula::Set(boss, var::laser_y, 650);
    Burst(boss, 0);
    ASSERT_EQ(Live().size(), 1u);
    EXPECT_EQ(Live()[0].type, Id(var::pt_fire));
    EXPECT_FLOAT_EQ(Live()[0].x, 700);
    EXPECT_FLOAT_EQ(Live()[0].y, 650);
}

TEST_F(Particles, TheEndingGivesNinetySixRaysAtItsEffectPointInManyHuesAndAPulseOfOneAndAHalf) {
    CInstance* ending = Caller(16, 1, 0xffffff, nebula::obj_ending);
    nebula::Set(ending, var::xx, 640);
    nebula::Set(ending, var::zz, 96);
    Burst(ending, 3);
    // 32 volleys of three rays. The caller is only 16 pixels at scale 1, as the bomb was, and the
    // bomb gave 9 particles, so this count is particular to the ending.
    ASSERT_EQ(Live().size(), 96u);
    std::set<int32_t> hues;
    for (const CParticle& p : Live()) {
        EXPECT_TRUE(IsBeam(p.type));
        EXPECT_FLOAT_EQ(p.x, 640);
        EXPECT_FLOAT_EQ(p.y, 96);
        hues.insert(p.colour);
    }
    // A lower bound and not an exact count, so hues that happen to coincide do not fail the test.
    EXPECT_GE(hues.size(), 20u);
    EXPECT_DOUBLE_EQ(nebula::Get(ending, var::scale).Real(), 1.5);
    // The pulse has the raised scale, 1.5, not the 1 that the caller started with, so the scale
    // must be changed before the shake is made.
    EXPECT_DOUBLE_EQ(LastPulse(), 1.5);
}

TEST_F(Particles, AfterDestroyNoKindEmitsButTheExplosionStillPulsesAndARestartPilesNothingUp) {
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_destroy);
    EXPECT_FALSE(ParticleSystem_Exists(Id(var::ps_main)));
    for (const nebula::Variable* t : {&var::pt_particle, &var::pt_death_gore, &var::pt_fire, &var::pt_beam_1,
                                      &var::pt_beam_2, &var::pt_beam_3, &var::pt_bullet, &var::pt_boss})
        EXPECT_FALSE(ParticleType_Exists(Id(*t))) << t->Name();
    CInstance* c = Caller(64, 2);
    // All six kinds run with no system and no types. Exactly one pulse afterwards also shows that
    // kind 3 is the only one of them that shakes the screen.
    for (double kind : {0, 1, 2, 3, 4, 6}) Burst(c, kind);
    EXPECT_EQ(Pulses(), 1u);
    EXPECT_DOUBLE_EQ(LastPulse(), 2);
    // Destroying and clearing again finds nothing and does nothing.
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_destroy);
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
    // A restart after init and destroy: the new room's init makes one system, as the first did.
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_init);
    // The id is kept because the next init overwrites ps_main, and the scan at the end needs it as
    // a reference.
    const int32_t first = Id(var::ps_main);
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_destroy);
    EXPECT_FALSE(ParticleSystem_Exists(first));
    nebula::Call(nullptr, nullptr, fn::room_restart);
    // A room restart is carried out by the game loop and not inside the call, so one frame has to
    // run before init is called again.
    world_.Frames(1);
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_init);
    int32_t systems = 0;
    // The scan starts at 0 and goes a little past the earlier id, so a system left over in that
    // range would raise the count above one.
    for (int32_t id = 0; id <= first + 8; ++id) systems += ParticleSystem_Exists(id) ? 1 : 0;
    EXPECT_EQ(systems, 1);
}

TEST_F(Particles, ClearRemovesTheLiveParticlesAndKeepsTheSystemAndTypes) {
    Burst(Caller(64, 2), 3);
    // Without live particles at this point, the empty list after the clear would prove nothing.
    ASSERT_FALSE(Live().empty());
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
    EXPECT_TRUE(Live().empty());
    EXPECT_TRUE(ParticleSystem_Exists(Id(var::ps_main)));
    EXPECT_TRUE(ParticleType_Exists(Id(var::pt_boss)));
}

}  // namespace
