// Particle systems: ageing, death and removal, spawns (with their chances and
// the chains that must end), emitters and their regions, motion under
// gravity and increments, the limit on a system's particles, the settings a
// clear resets, and drawing on the recording device (order, early ends,
// sprite frames, the blending and filtering a draw leaves behind).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/RenderStateCache.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "ParticleFixture.h"

namespace particletest {
namespace {

using SystemTest = ParticleTest;

// A type of that life (min = max) and, when given, speed.
int32_t TypeOfLife(int32_t life, float speed = 0) {
    // Equal limits take chance out of life and speed, so the tests can state exact ages and
    // positions. Zero and negative lives are passed on as they are, which some tests depend on.
    const int32_t t = ParticleType_Create();
    ParticleType_Life(t, life, life);
    ParticleType_Speed(t, speed, speed, 0, 0);
    return t;
}

int32_t CountOfType(int32_t s, int32_t type) {
    int32_t n = 0;
    // Each comparison adds 0 or 1. The tests use this where parents and their spawns share a
    // system and the total count would mix them.
    for (const CParticle& p : Particles(s)) n += p.type == type;
    return n;
}

// Each dying type leaves one marker at its death, so the marker's position shows how many moves
// the particle made.
TEST_F(SystemTest, AParticleDiesInTheUpdateItsAgeReachesItsLifeBeforeItMoves) {
    const int32_t marker = TypeOfLife(50);
    const int32_t s = ParticleSystem_Create();
    struct Case {
        // A life of n above 0 outlives n - 1 updates, because the age is raised before it is
        // compared. Zero and negative lives end in the first update, just as a life of 1 does.
        int32_t life;
        int32_t updatesLived;  // updates after which it is still there
    } cases[] = {{1, 0}, {0, 0}, {-5, 0}, {2, 1}, {4, 3}};
    for (const Case& k : cases) {
        // The marker lives 50 updates, so the one from the previous case has to be cleared away
        // for the count of 1 to hold.
        ParticleSystem_ClearParticles(s);
        const int32_t t = TypeOfLife(k.life, 3);
        ParticleType_Direction(t, 0, 0, 0, 0);
        ParticleType_Death(t, 1, marker);
        ParticleSystem_CreateParticles(s, 10, 20, t, 1);
        // Runs one update past the last one survived, so both the staying and the dying are seen.
        for (int32_t u = 1; u <= k.updatesLived + 1; ++u) {
            ParticleSystem_Update(s);
            const bool alive = CountOfType(s, t) == 1;
            EXPECT_EQ(alive, u <= k.updatesLived) << "life " << k.life << " update " << u;
        }
        ASSERT_EQ(CountOfType(s, marker), 1) << "life " << k.life;
        // The death spawn is made where the particle last was: moved 3 a
        // step for every update it outlived, not in its last one.
        const CParticle& spawn = Particles(s).back();
        // With a life of 4 the particle moves in three updates and dies in the fourth, so the
        // marker stands at 10 + 3 * 3 = 19. The marker has no speed and stays where it was made.
        EXPECT_EQ(spawn.x, 10.0f + 3.0f * float(k.updatesLived)) << "life " << k.life;
        EXPECT_EQ(spawn.y, 20.0f);
        ParticleType_Destroy(t);
    }
}

// The lifeless particle stands third of six, so the number of quads tells from which end the
// drawing came: two before it, three after it.
TEST_F(SystemTest, AParticleWithoutLifeEndsTheDrawingOfItsSystemWhereItIsReached) {
    const int32_t good = TypeOfLife(10), dead = TypeOfLife(0);
    ParticleType_Shape(good, 1);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 10, 10, good, 2);
    ParticleSystem_CreateParticles(s, 20, 10, dead, 1);
    ParticleSystem_CreateParticles(s, 30, 10, good, 3);
    EXPECT_EQ(DrawSystem(s).size(), 2u) << "old to new: the two before it";
    ParticleSystem_DrawOrder(s, false);
    EXPECT_EQ(DrawSystem(s).size(), 3u) << "new to old: the three after it";
    // The update removes the lifeless particle and the other five live on, so nothing cuts the
    // drawing short any more.
    ParticleSystem_Update(s);
    EXPECT_EQ(DrawSystem(s).size(), 5u) << "it died in the update";
}

// A negative number -n means one particle with a chance of 1 in n, rolled separately for each
// death or burst. The test compares totals over many trials with the binomial mean.
TEST_F(SystemTest, NegativeSpawnNumbersAndBurstsMakeOneWithAChanceOfOneInTheirMagnitude) {
    const int32_t spawn = TypeOfLife(100);
    struct Case {
        const char* what;
        int32_t number;
        bool burst;
        int32_t trials;
    } cases[] = {{"death -1", -1, false, 4000},
                 {"death -4", -4, false, 4000},
                 {"burst -3", -3, true, 3000},
                 {"burst -1", -1, true, 500},
                 {"death 3", 3, false, 100}};
    for (const Case& k : cases) {
        const int32_t s = ParticleSystem_Create();
        int32_t made = 0;
        if (k.burst) {
            const int32_t e = ParticleEmitter_Create(s);
            ParticleEmitter_Region(s, e, 0, 10, 0, 10, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
            // No update runs in this branch, so nothing made by a burst can age or die before it
            // is counted.
            for (int32_t i = 0; i < k.trials; ++i) ParticleEmitter_Burst(s, e, spawn, k.number);
            made = ParticleSystem_ParticleCount(s);
        } else {
            const int32_t dying = TypeOfLife(1);
            ParticleType_Death(dying, k.number, spawn);
            // All the trial particles have a life of 1 and die in the single update that follows,
            // each rolling for its own spawn.
            ParticleSystem_CreateParticles(s, 0, 0, dying, k.trials);
            ParticleSystem_Update(s);
            EXPECT_EQ(CountOfType(s, dying), 0) << k.what;
            made = CountOfType(s, spawn);
        }
        const double p = k.number > 0 ? 1.0 : 1.0 / -k.number;
        // For -4 and 4000 trials the mean is 1000 and sigma about 27.4, so up to 82 off is
        // accepted. For -1 and 3 the chance is 1 and sigma 0, so the count must be exactly the
        // mean.
        const double mean = k.trials * (k.number > 0 ? k.number : p), sigma = std::sqrt(k.trials * p * (1 - p));
        EXPECT_NEAR(made, mean, 3 * sigma + 1e-9) << k.what;
        ParticleSystem_Destroy(s);
    }
}

TEST_F(SystemTest, AStepSpawnOfTheParticlesOwnTypeMakesNothingAndIsReportedOncePerParticlePerStep) {
    const int32_t t = TypeOfLife(100);
    // A step spawn of the type itself would double the system on every update; it is refused when
    // the particle's step comes, not when the type is set up.
    ParticleType_Step(t, 2, t);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 0, 0, t, 5);
    for (int step = 1; step <= 3; ++step) {
        ParticleSystem_Update(s);
        EXPECT_EQ(ParticleSystem_ParticleCount(s), 5);
        // Five particles each report once an update, so the total goes 5, 10, 15. It also shows
        // that g_Reports starts empty for this test.
        EXPECT_EQ(g_Reports.size(), size_t(5 * step));
    }
    for (const std::string& r : g_Reports)
        EXPECT_NE(r.find("a particle cannot spawn another of the same type"), std::string::npos) << r;
    // A death spawn of its own type is allowed.
    ParticleType_Step(t, 0, t);
    ParticleType_Death(t, 2, t);
    // With a life of 1 the particle dies in the next update, which is what sets off the death
    // spawn.
    ParticleType_Life(t, 1, 1);
    ParticleSystem_ClearParticles(s);
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    ParticleSystem_Update(s);
    EXPECT_EQ(g_Reports.size(), 15u);
}

// Spawns made in an update's ageing pass age in it but spawn only from the
// next update on, so chains through spawns end within every update.
TEST_F(SystemTest, SpawnChainsEndWithinAnUpdate) {
    // The three parts share one system and clear it between them. Each states an exact count after
    // an update, which would be larger if new spawns could spawn in the pass that made them.
    const int32_t s = ParticleSystem_Create();
    // Each of a pair spawns one of the other every step: the count doubles.
    const int32_t a = TypeOfLife(100), b = TypeOfLife(100);
    ParticleType_Step(a, 1, b);
    ParticleType_Step(b, 1, a);
    ParticleSystem_CreateParticles(s, 0, 0, a, 1);
    for (int32_t u = 1; u <= 6; ++u) {
        ParticleSystem_Update(s);
        // Every particle present when the update begins adds one, so the counts run 2, 4, 8 up to
        // 64 after six updates.
        EXPECT_EQ(ParticleSystem_ParticleCount(s), 1 << u) << "update " << u;
    }
    // A type that makes itself at death with a life of 1: the first
    // generation's children die in the same pass without children.
    ParticleSystem_ClearParticles(s);
    const int32_t self = TypeOfLife(1);
    // The two particles die and make three each. Those six age to 1 in the same pass and die too,
    // but leave no children, so the system ends empty instead of growing for ever.
    ParticleType_Death(self, 3, self);
    ParticleSystem_CreateParticles(s, 0, 0, self, 2);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    // Without a cycle the second generation comes an update later.
    ParticleSystem_ClearParticles(s);
    // A chain of three types shows the delay: the first update makes one d and no e, the second
    // makes another d from c and the first e from the older d.
    const int32_t c = TypeOfLife(100), d = TypeOfLife(100), e = TypeOfLife(100);
    ParticleType_Step(c, 1, d);
    ParticleType_Step(d, 1, e);
    ParticleSystem_CreateParticles(s, 0, 0, c, 1);
    ParticleSystem_Update(s);
    EXPECT_EQ(CountOfType(s, d), 1);
    EXPECT_EQ(CountOfType(s, e), 0);
    EXPECT_EQ(Particles(s).back().age, 1) << "made in the ageing pass, aged in it";
    ParticleSystem_Update(s);
    EXPECT_EQ(CountOfType(s, d), 2);
    EXPECT_EQ(CountOfType(s, e), 1);
}

// Bursts 3000 particles for each pair of shape and distribution, scales their positions to the
// unit square and tests them against the shape's own formula.
TEST_F(SystemTest, EmitterRegionsHoldTheirPointsForEveryDistribution) {
    const int32_t t = TypeOfLife(100);
    const int32_t s = ParticleSystem_Create();
    const int32_t e = ParticleEmitter_Create(s);
    struct Case {
        int32_t shape;
        // The lambdas capture nothing, so they convert to plain function pointers. Their limits
        // allow a little rounding: the ellipse has radius 0.5, so 0.25 becomes 0.2501. A line runs
        // along the diagonal where u equals v, and the unnamed shape 7 must behave as a rectangle.
        bool (*inside)(float u, float v);
    } cases[] = {
        {PS_SHAPE_ELLIPSE,
         [](float u, float v) { return (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) <= 0.2501f; }},
        {PS_SHAPE_DIAMOND, [](float u, float v) { return std::fabs(u - 0.5f) + std::fabs(v - 0.5f) <= 0.5001f; }},
        {PS_SHAPE_LINE, [](float u, float v) { return std::fabs(u - v) < 1e-5f; }},
        {PS_SHAPE_RECTANGLE, [](float u, float v) { return u >= 0 && u <= 1 && v >= 0 && v <= 1; }},
        {7, [](float u, float v) { return u >= 0 && u <= 1 && v >= 0 && v <= 1; }},
    };
    for (const Case& k : cases)
        for (int32_t d : {PS_DISTR_LINEAR, PS_DISTR_GAUSSIAN, PS_DISTR_INVGAUSSIAN}) {
            // Particles of the previous pair must go first, as the count and the extremes below
            // are meant for one pair only.
            ParticleSystem_ClearParticles(s);
            ParticleEmitter_Region(s, e, 0, 100, 0, 50, k.shape, d);
            ParticleEmitter_Burst(s, e, t, 3000);
            ASSERT_EQ(ParticleSystem_ParticleCount(s), 3000);
            float umin = 1, umax = 0;
            for (const CParticle& p : Particles(s)) {
                // The region is 100 wide and 50 high, so these divisions bring both coordinates to
                // 0 to 1.
                const float u = p.x / 100, v = p.y / 50;
                EXPECT_TRUE(k.inside(u, v))
                    << "shape " << k.shape << " distribution " << d << " at " << p.x << "," << p.y;
                umin = std::min(umin, u), umax = std::max(umax, u);
            }
            // A region that put all its points in one spot would pass the inside test, so the
            // spread is checked too. The gaussian crowds the middle and rarely reaches the ends,
            // hence its looser limits of 0.3 and 0.7.
            EXPECT_LT(umin, d == PS_DISTR_GAUSSIAN ? 0.3f : 0.05f) << "shape " << k.shape << " distribution " << d;
            EXPECT_GT(umax, d == PS_DISTR_GAUSSIAN ? 0.7f : 0.95f) << "shape " << k.shape << " distribution " << d;
        }
}

// One coordinate of each point is uniform and the other inverse gaussian, so
// points crowd two opposite edges and not the corners more than that.
TEST_F(SystemTest, AnInverseGaussianRectanglePilesItsParticlesAtTheEdges) {
    const int32_t t = TypeOfLife(100);
    const int32_t s = ParticleSystem_Create();
    const int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Region(s, e, 0, 100, 0, 50, PS_SHAPE_RECTANGLE, PS_DISTR_INVGAUSSIAN);
    const int32_t n = 20000;
    ParticleEmitter_Burst(s, e, t, n);
    int32_t nearEdge = 0, nearCorner = 0, nearLeftOrRight = 0;
    for (const CParticle& p : Particles(s)) {
        const float u = p.x / 100, v = p.y / 50;
        // The distance to the nearer of two opposite edges is compared with 0.1, so each flag
        // covers both sides at once.
        const bool eu = std::min(u, 1 - u) < 0.1f, ev = std::min(v, 1 - v) < 0.1f;
        nearEdge += eu || ev;
        nearCorner += eu && ev;
        nearLeftOrRight += eu;
    }
    // Within 0.1 of an edge: a uniform coordinate 0.2 of the time, an inverse
    // gaussian one (the cut normal within 0.6 of 0) q of the time.
    const double q = std::erf(0.6 / std::sqrt(2.0)) / std::erf(3 / std::sqrt(2.0));
    // A point misses every edge only if both coordinates do: 1 - 0.8 * 0.547 is about 0.562. A
    // corner needs both, 0.2 * 0.453 or about 0.091. The left and right edges average the two
    // kinds of coordinate, about 0.326.
    const double pEdge = 1 - 0.8 * (1 - q), pCorner = 0.2 * q, pSide = 0.5 * 0.2 + 0.5 * q;
    // Each count may be off by four standard deviations of a binomial: for the edges about 11240
    // expected, give or take 280.
    for (auto [got, want] : {std::pair{nearEdge, pEdge}, {nearCorner, pCorner}, {nearLeftOrRight, pSide}})
        EXPECT_NEAR(got, n * want, 4 * std::sqrt(n * want * (1 - want))) << want;
    EXPECT_GT(nearEdge, n * 0.5) << "a uniform rectangle puts 36% there";
}

// Three particles with different forces share a system and are followed by index. All live 100
// updates, so places 0, 1 and 2 stay theirs over the ten updates.
TEST_F(SystemTest, GravityTurnsAndSpeedsAParticleAndASpeedIncrementStopsItAtZero) {
    const int32_t falling = TypeOfLife(100, 2);
    ParticleType_Direction(falling, 0, 0, 0, 0);
    // Direction 270 is down the screen, where y grows. The particle starts to the right at speed
    // 2, so after one update it points about 14 degrees below that, near 346.
    ParticleType_Gravity(falling, 0.5f, 270);
    const int32_t braking = TypeOfLife(100, 3);
    ParticleType_Direction(braking, 180, 180, 0, 0);
    ParticleType_Speed(braking, 3, 3, -1, 0);
    // Gravity straight against the motion: no motion left, direction kept.
    const int32_t stopped = TypeOfLife(100, 1);
    ParticleType_Direction(stopped, 0, 0, 0, 0);
    // A pull of -1 along direction 0 is a pull of 1 to the left, which cancels the speed of 1
    // exactly in the first update.
    ParticleType_Gravity(stopped, -1, 0);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 100, 100, falling, 1);
    ParticleSystem_CreateParticles(s, 100, 100, braking, 1);
    ParticleSystem_CreateParticles(s, 100, 100, stopped, 1);
    // A copy, not a reference: the update changes the particle in place, and the old values are
    // needed to compare with.
    CParticle before = Particles(s)[0];
    for (int u = 1; u <= 10; ++u) {
        ParticleSystem_Update(s);
        const CParticle& f = Particles(s)[0];
        EXPECT_GT(f.x, before.x) << u;
        EXPECT_GT(f.y, before.y) << "down the screen " << u;
        EXPECT_GT(f.speed, before.speed) << u;
        EXPECT_GT(f.direction, 270.0f) << u;
        // The starting direction 0 is the same as 360, and is read as 360 so that the first turn
        // downwards also counts as a decrease.
        EXPECT_LT(f.direction, before.direction == 0 ? 360.0f : before.direction) << "turning towards 270 " << u;
        before = f;
        const CParticle& b = Particles(s)[1];
        // The increment of -1 gives speeds 2, 1, 0 and then stays at 0; a negative speed would
        // send the particle back.
        EXPECT_EQ(b.speed, std::max(0.0f, 3.0f - u));
        // The speed falls before the move. The formula gives 98 after one update and 97 after two,
        // and from the third on the particle rests at 97.
        EXPECT_EQ(b.x, 100.0f - (u >= 3 ? 3.0f : 3.0f * u - u * (u - 1) / 2.0f - u))
            << "moves left 2 then 1, then never back " << u;
        const CParticle& z = Particles(s)[2];
        // Only the first update is checked, as gravity goes on pulling afterwards and the particle
        // does not stay at rest.
        if (u == 1) {
            EXPECT_EQ(z.speed, 0.0f);
            EXPECT_EQ(z.direction, 0.0f) << "kept";
            EXPECT_EQ(z.x, 100.0f);
        }
    }
}

// A request that would take the count past INT32_MAX is refused as a whole, not cut down to what
// still fits, so the three particles made first stay the only ones.
TEST_F(SystemTest, ASystemTakesNoParticlesPastTheLargestCount) {
    const int32_t t = TypeOfLife(100);
    const int32_t s = ParticleSystem_Create();
    const int32_t e = ParticleEmitter_Create(s);
    ParticleSystem_CreateParticles(s, 0, 0, t, 3);
    ParticleSystem_CreateParticles(s, 0, 0, t, INT32_MAX);
    // With three present this goes over the limit by exactly one, the closest case. An addition in
    // 32 bits would wrap to a negative total here and let the request through.
    ParticleSystem_CreateParticlesColour(s, 0, 0, t, 0xFF, INT32_MAX - 2);
    ParticleEmitter_Burst(s, e, t, INT32_MAX - 1);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 3);
    for (const CParticle& p : Particles(s)) EXPECT_EQ(p.colour, 0xFFFFFF) << "the colour variant recoloured nothing";
    ParticleSystem_CreateParticles(s, 0, 0, t, 0);
    // A negative number makes nothing when particles are created directly. The one-in-n chance
    // belongs to spawns, bursts and streams.
    ParticleSystem_CreateParticles(s, 0, 0, t, -7);
    ParticleEmitter_Burst(s, e, t, 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 3);
}

// Covers ids just past the end and negative ones, for systems and for types. The whole log is
// compared, so a message too many fails as well as a missing one.
TEST_F(SystemTest, CreatingParticlesInAMissingSystemOrOfAMissingTypeSaysSoAndMakesNone) {
    const int32_t t = TypeOfLife(10);
    const int32_t s = ParticleSystem_Create();
    // The log must start empty, since it is compared as a whole below.
    miniworld::g_Log.clear();
    ParticleSystem_CreateParticles(s + 1, 0, 0, t, 4);
    ParticleSystem_CreateParticlesColour(-1, 0, 0, t, 0, 4);
    ParticleSystem_CreateParticles(s, 0, 0, t + 1, 4);
    // The colour variant reports under the same name as the plain call, which is why the expected
    // text has no name of its own for it.
    ParticleSystem_CreateParticlesColour(s, 0, 0, -2, 0, 4);
    ParticleEmitter_Stream(s + 5, 0, t, 1);
    EXPECT_EQ(miniworld::g_Log,
              "part_particles_create :: particle system does not exist!\n"
              "part_particles_create :: particle system does not exist!\n"
              "part_particles_create :: particle type does not exist!\n"
              "part_particles_create :: particle type does not exist!\n"
              "part_emitter_stream :: particle system does not exist!\n");
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(s + 1), 0);
    EXPECT_EQ(ParticleEmitter_Create(s + 1), -1);
    // Bursting a missing type or from a missing emitter makes nothing and
    // says nothing.
    const std::string said = miniworld::g_Log;
    const int32_t e = ParticleEmitter_Create(s);
    ParticleEmitter_Burst(s, e, t + 9, 5);
    ParticleEmitter_Burst(s, e + 1, t, 5);
    ParticleEmitter_Burst(s + 1, e, t, 5);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
    EXPECT_EQ(miniworld::g_Log, said);
}

// Follows emitter slots through being destroyed and reused, then counts what each update streams.
// The type lives 1000 updates, so in the 400 run here no death disturbs the counts.
TEST_F(SystemTest, EmittersReuseDestroyedSlotsAndStreamEveryUpdate) {
    const int32_t t = TypeOfLife(1000);
    const int32_t s = ParticleSystem_Create();
    EXPECT_EQ(ParticleEmitter_Create(s), 0);
    EXPECT_EQ(ParticleEmitter_Create(s), 1);
    EXPECT_EQ(ParticleEmitter_Create(s), 2);
    ParticleEmitter_Destroy(s, 1);
    EXPECT_FALSE(ParticleEmitter_Exists(s, 1));
    // The free slot is filled before the list grows, so index 1 comes back first and only the next
    // emitter gets 3. An id kept after a destroy can thus come to mean another emitter.
    EXPECT_EQ(ParticleEmitter_Create(s), 1) << "the destroyed emitter's index";
    EXPECT_EQ(ParticleEmitter_Create(s), 3);
    // A stream on a destroyed slot is kept but does not fire; the existing
    // ones fire every update, a negative one now and then.
    ParticleEmitter_Destroy(s, 3);
    ParticleEmitter_Stream(s, 3, t, 50);
    ParticleEmitter_Region(s, 0, 10, 20, 30, 40, PS_SHAPE_RECTANGLE, PS_DISTR_LINEAR);
    ParticleEmitter_Stream(s, 0, t, 3);
    ParticleEmitter_Stream(s, 2, t, -2);
    // Index 9 was never created. The call must do nothing, and the count of 3 or 4 an update would
    // show it if it did.
    ParticleEmitter_Stream(s, 9, t, 9);
    int32_t chance = 0;
    for (int32_t u = 1; u <= 400; ++u) {
        const int32_t before = ParticleSystem_ParticleCount(s);
        ParticleSystem_Update(s);
        const int32_t made = ParticleSystem_ParticleCount(s) - before;
        // Emitter 0 gives 3 every time and emitter 2, with -2, gives one more half of the time.
        // The 50 set on the destroyed slot 3 would break this at once.
        ASSERT_TRUE(made == 3 || made == 4) << u;
        chance += made - 3;
        if (u == 100) {
            for (const CParticle& p : Particles(s)) {
                // Age 0 picks out this update's particles. Emitter 2 was given no region, and the
                // limit on x keeps its particles at lower positions out of the check.
                if (p.age == 0 && p.x >= 10) {
                    EXPECT_TRUE(p.x < 20 && p.y >= 30 && p.y < 40);
                }
            }
            // Clearing the particles leaves the emitters and their streams alone, as the counts in
            // the remaining 300 updates confirm.
            ParticleSystem_ClearParticles(s);
        }
    }
    // 400 rolls at one half give 200 on average with a standard deviation of 10, so three
    // deviations are allowed.
    EXPECT_NEAR(chance, 200, 3 * 10);
    EXPECT_EQ(Particles(s).back().age, 0) << "streamed after the ageing";
    // Clearing an emitter stops its stream but keeps its slot in use, unlike destroying it.
    ParticleEmitter_Clear(s, 0);
    EXPECT_TRUE(ParticleEmitter_Exists(s, 0));
    const int32_t before = ParticleSystem_ParticleCount(s);
    ParticleEmitter_Destroy(s, 2);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), before) << "cleared and destroyed: nothing streams";
    // Destroying all of them empties the slots, so numbering begins at 0 again.
    ParticleEmitter_DestroyAll(s);
    EXPECT_FALSE(ParticleEmitter_Exists(s, 0));
    EXPECT_EQ(ParticleEmitter_Create(s), 0);
}

TEST_F(SystemTest, ClearResetsEverySettingAndFreesParticlesAndEmitters) {
    const int32_t t = TypeOfLife(100);
    const int32_t s = ParticleSystem_Create();
    // Every setting is moved away from its default first, so that a setting the clear forgets is
    // noticed.
    ParticleSystem_DrawOrder(s, false);
    ParticleSystem_Depth(s, -40);
    ParticleSystem_Position(s, 12, -7);
    ParticleSystem_AutomaticUpdate(s, false);
    ParticleSystem_AutomaticDraw(s, false);
    ParticleSystem_CreateParticles(s, 0, 0, t, 10);
    ParticleEmitter_Stream(s, ParticleEmitter_Create(s), t, 2);
    ParticleSystem_Clear(s);
    const CParticleSystem& c = *ParticleSystem_Get(s);
    EXPECT_TRUE(c.oldToNew);
    EXPECT_EQ(c.depth, 0.0f);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_TRUE(c.automaticUpdate);
    EXPECT_TRUE(c.automaticDraw);
    EXPECT_TRUE(c.particles.empty());
    EXPECT_TRUE(c.emitters.empty());
    EXPECT_FALSE(ParticleEmitter_Exists(s, 0));
    ParticleSystem_Destroy(s);
    EXPECT_FALSE(ParticleSystem_Exists(s));
    // The destroyed system's id is given out again, so a stale id can come to refer to a new
    // system.
    EXPECT_EQ(ParticleSystem_Create(), s);
    // These are a negative id, the first id past the end and the largest one. All calls must
    // ignore them, without a crash and without creating a system.
    for (int32_t bad : {-1, s + 1, INT32_MAX}) {
        ParticleSystem_Clear(bad);
        ParticleSystem_Depth(bad, 3);
        ParticleSystem_Update(bad);
        ParticleSystem_Draw(bad);
        EXPECT_FALSE(ParticleSystem_Exists(bad));
        EXPECT_EQ(ParticleSystem_ParticleCount(bad), 0);
        EXPECT_EQ(ParticleSystem_Get(bad), nullptr);
    }
}

TEST_F(SystemTest, TheDrawOrderPutsTheNewestOrTheOldestOnTop) {
    const int32_t t = TypeOfLife(100);
    ParticleType_Shape(t, 2);
    const int32_t s = ParticleSystem_Create();
    // The particles stand at x 10, 30, 50 and 70, so the position of a quad tells which particle
    // it came from.
    for (int i = 0; i < 4; ++i) ParticleSystem_CreateParticles(s, 10.0f + 20 * i, 50, t, 1);
    for (bool oldToNew : {true, false}) {
        ParticleSystem_DrawOrder(s, oldToNew);
        const std::vector<DrawnQuad> q = DrawSystem(s);
        ASSERT_EQ(q.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const int made = oldToNew ? i : 3 - i;  // drawn later is on top
            // The first corner lies 32 left of the particle. Oldest first, quad 0 is at 10 - 32 =
            // -22; newest first, it belongs to the last one made and is at 70 - 32 = 38.
            EXPECT_EQ(q[size_t(i)].v[0].x, 10.0f + 20 * made - 32) << oldToNew << " " << i;
        }
    }
}

// Runs each mix of types with filtering off and on. The early ends matter most, since a draw that
// stops halfway must still put the state back.
TEST_F(SystemTest, EveryDrawLeavesNormalBlendingAndTheFilteringItFound) {
    const int32_t normal = TypeOfLife(10), additive = TypeOfLife(10), lifeless = TypeOfLife(0), odd = TypeOfLife(10);
    ParticleType_Blend(additive, true);
    ParticleType_Blend(lifeless, true);
    // Shape 14 lies outside the table of shapes, so reaching this particle ends the drawing just
    // as a lifeless one does.
    ParticleType_Shape(odd, 14);
    ParticleType_Blend(odd, true);
    // The call switches when a particle's blending differs from what it
    // switched to last (normal at its start): after a script's additive
    // mode the first normal particles are still drawn additively.
    struct Case {
        const char* what;
        int32_t blendBefore;
        std::vector<int32_t> types;
        // The length is also the number of quads expected, so {true} for three particles means the
        // drawing stopped after the first.
        std::vector<bool> drawnAdditive;
    } cases[] = {
        {"empty", 1, {}, {}},
        {"additive then normal", 0, {additive, normal, additive}, {true, false, true}},
        {"after a script's additive mode", 1, {normal, additive, normal}, {true, true, false}},
        {"ending at a particle without life", 0, {additive, lifeless, normal}, {true}},
        {"ending at a shape outside the table", 0, {normal, additive, odd, normal}, {false, true}},
        {"a type that no longer exists", 0, {additive, 99}, {true}},
    };
    for (const Case& k : cases)
        for (bool interpolation : {false, true}) {
            const int32_t s = ParticleSystem_Create();
            for (int32_t type : k.types) ParticleSystem_CreateParticles(s, 40, 40, type, 1);
            // Set to a known value before each draw; the draw may change it for its own use but
            // must leave this value behind.
            GR_SetTextureInterpolation(interpolation);
            const std::vector<DrawnQuad> q = DrawSystem(s, k.blendBefore);
            ASSERT_EQ(q.size(), k.drawnAdditive.size()) << k.what;
            for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i].additive, k.drawnAdditive[i]) << k.what << " " << i;
            // The pair 5 and 6 is what the test takes for normal blending. It must be in force
            // after every case, even when nothing was drawn and additive mode was on before.
            EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_SRCBLEND), 5u) << k.what;
            EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_DESTBLEND), 6u) << k.what;
            EXPECT_EQ(GR_GetTextureInterpolation(), interpolation) << k.what;
            ParticleSystem_Destroy(s);
        }
    // The setting outlives this test, so it is put back for those that follow.
    GR_SetTextureInterpolation(false);
}

// The frame a sprite type draws: the start frame, plus the age (animate), or
// plus the share of the life passed times the frame count (animate and
// stretch), taken modulo the frames; all in 64 bits, so a skeleton sprite's
// 2^31 - 1 frames do not wrap.
std::vector<SpriteRendererCall> g_SkeletonCalls;

// First compares the frames of an ordinary sprite with a table, then random start frames, then the
// frame numbers handed to a skeleton renderer, where 32-bit arithmetic would overflow.
TEST_F(SystemTest, SpriteFramesFollowTheAgeOrTheLifeAndAreComputedWithoutWrapping) {
    struct Case {
        bool animate, stretch;
        int32_t life;
        // With a life of 8 and four frames, stretched, age 3 gives 3 * 4 / 8 = 1 and age 4 gives
        // 2. The life of 3 has only three entries, because the particle is gone in the third
        // update.
        std::vector<int32_t> frames;  // drawn at birth and after each update
    } cases[] = {
        {false, false, 8, {0, 0, 0, 0, 0}},
        {true, false, 8, {0, 1, 2, 3, 0}},
        {true, true, 8, {0, 0, 1, 1, 2}},
        {true, true, 3, {0, 1, 2}},
    };
    const int32_t s = ParticleSystem_Create();
    for (const Case& k : cases) {
        const int32_t t = TypeOfLife(k.life);
        ParticleType_Sprite(t, 0, k.animate, k.stretch, false);
        ParticleSystem_ClearParticles(s);
        ParticleSystem_CreateParticles(s, 100, 100, t, 1);
        for (size_t u = 0; u < k.frames.size(); ++u) {
            // The first entry is the frame at birth, so no update comes before it.
            if (u > 0) ParticleSystem_Update(s);
            const std::vector<DrawnQuad> q = DrawSystem(s);
            ASSERT_EQ(q.size(), 1u);
            // Frames lie side by side on the page, so the left texture coordinate shows the frame:
            // frame 2 starts at 2 * kFrameW / kPage.
            EXPECT_FLOAT_EQ(q[0].v[0].u, float(k.frames[u] * kFrameW) / kPage)
                << k.animate << k.stretch << " life " << k.life << " update " << u;
        }
        ParticleType_Destroy(t);
    }
    // Random start frames, taken modulo the four frames.
    const int32_t r = TypeOfLife(50);
    // Neither animated nor stretched, so the frame depends on the random start value alone,
    // however old the particle is.
    ParticleType_Sprite(r, 0, false, false, true);
    ParticleSystem_ClearParticles(s);
    ParticleSystem_CreateParticles(s, 100, 100, r, 40);
    const std::vector<DrawnQuad> q = DrawSystem(s);
    ASSERT_EQ(q.size(), 40u);
    for (size_t i = 0; i < q.size(); ++i)
        EXPECT_FLOAT_EQ(q[i].v[0].u, float(Particles(s)[i].image % kFrames * kFrameW) / kPage);
    // A skeleton sprite: frames are not limited.
    const int32_t skeleton = Sprite_CreateNew();
    Sprite_Data(skeleton)->kind = SPRITE_KIND_SKELETON;
    Sprite_Data(skeleton)->frameCount = SPRITE_SKELETON_FRAMES;
    // The callback captures nothing and therefore stores its calls in a variable outside the test.
    Sprite_SetSkeletonRenderer([](const CSprite*, const SpriteRendererCall& c) { g_SkeletonCalls.push_back(c); });
    const int32_t st = TypeOfLife(10);
    ParticleType_Sprite(st, skeleton, true, true, true);
    // The longest possible life is used with the unstretched animation, whose frame must follow
    // the age alone and not depend on the life.
    const int32_t plain = TypeOfLife(INT32_MAX);
    ParticleType_Sprite(plain, skeleton, true, false, true);
    ParticleSystem_ClearParticles(s);
    ParticleSystem_CreateParticles(s, 100, 100, st, 1);
    ParticleSystem_CreateParticles(s, 100, 100, plain, 1);
    for (int u = 0; u < 3; ++u) ParticleSystem_Update(s);
    // Emptied just before the draw, so that the two calls counted below come from this draw only.
    g_SkeletonCalls.clear();
    DrawSystem(s);
    // The renderer is taken away before anything is asserted, so a failure cannot leave it set for
    // later tests.
    Sprite_SetSkeletonRenderer(nullptr);
    ASSERT_EQ(g_SkeletonCalls.size(), 2u);
    const int64_t image = Particles(s)[0].image;
    // At age 3 of 10 the share is 3 * (2^31 - 1) / 10 = 644245094, and the product before the
    // division is about 6.4 * 10^9, too large for 32 bits. The modulo is left out here; it changes
    // nothing while the sum stays below the frame count.
    EXPECT_EQ(g_SkeletonCalls[0].frame, image + int64_t{3} * SPRITE_SKELETON_FRAMES / 10);
    EXPECT_EQ(g_SkeletonCalls[1].frame, Particles(s)[1].image + 3);
}

}  // namespace
}  // namespace particletest
