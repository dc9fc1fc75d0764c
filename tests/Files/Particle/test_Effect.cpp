// The simple effects in the game the program's start-up boots (ParticleGame.h,
// a 320 x 240 room at speed 30): their lazy systems and types, the speed
// factor, the particles each recipe makes and where, every recipe's type
// fields against the recipe table, their systems' depths among the
// instances, the room start's clearing, and the effect systems' ids after a
// second boot and after a script destroys one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Particle/Effect_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "ParticleFixture.h"

namespace particletest {
namespace {

// Starts simple effects in a running game and reads back the systems, types and particles they
// leave. An effect whose first argument is true puts its particles in the system at depth 100000,
// and false puts them in the one at -100000, so a test reads the side it asked for. A recipe
// writes its type's fields and makes its particles at the moment of the call, using the speed
// factor in force then, so the rates have to be set before the effect. Particles pile up over
// successive effects until a clear, a room start or a new boot, which is why the loops clear first
// or look only at the last particle.
constexpr int32_t kW = 320, kH = 240;

class EffectTest : public ParticleTest {
  protected:
    // The room speed and measured frame rate the factor reads.
    static void Rates(int32_t roomSpeed, int32_t fps) {
        // Both are direct writes to the live game, so this is for use once a room is current. It
        // changes nothing in types already styled: only an effect created afterwards sees the new
        // factor.
        Room_Current()->m_speed = roomSpeed;
        g_Run.fps = fps;
    }
    // The result of the lookup is dereferenced unchecked, so this and Above() need an effect to
    // have been created first. Before that, or after the system is destroyed, the id is -1.
    static const CParticleSystem& Below() { return *ParticleSystem_Get(Effect_BelowSystem()); }
    static const CParticleSystem& Above() { return *ParticleSystem_Get(Effect_AboveSystem()); }
};

// Adds up the existence flags of ids 0 to 99. A system with a higher id would go uncounted, which
// is no matter for the handful made here.
int32_t SystemCount() {
    int32_t n = 0;
    for (int32_t i = 0; i < 100; ++i) n += ParticleSystem_Exists(i);
    return n;
}

TEST_F(EffectTest, TheFirstEffectOfAnyKindMakesTwoSystemsAndThirtyFiveTypes) {
    ASSERT_EQ(SystemCount(), 0);
    ASSERT_FALSE(ParticleType_Exists(0));
    // Kind 99 has no recipe, so this call shows the lazy creation alone: both systems and all the
    // types appear although nothing is emitted.
    Effect_Create(true, 99, 10, 10, 0, 0);
    EXPECT_EQ(SystemCount(), 2);
    EXPECT_EQ(Below().depth, 100000.0f);
    EXPECT_EQ(Above().depth, -100000.0f);
    EXPECT_TRUE(Below().automaticUpdate && Below().automaticDraw && Above().automaticUpdate && Above().automaticDraw);
    for (int32_t slot = 0; slot < kEffectTypeCount; ++slot) {
        // Slot and type id coincide only because the type table was empty, as asserted above. When
        // a script has made a type first, the ids shift, so code must go through Effect_Type
        // rather than use the slot as an id.
        EXPECT_EQ(Effect_Type(slot), slot) << "the first free slots, in order";
        EXPECT_TRUE(ParticleType_Exists(slot));
    }
    EXPECT_TRUE(Below().particles.empty() && Above().particles.empty()) << "kind 99 makes no particles";
    // Creating a type is the probe for the next free id: the effects hold 0 to 34, so this gets
    // 35. The probe itself stays in the table, so the one after the second effect gets 36 if that
    // effect added no types of its own.
    EXPECT_EQ(ParticleType_Create(), 35);
    // Made once: a second effect reuses them.
    Effect_Create(false, EF_RING, 0, 0, 1, 0);
    EXPECT_EQ(SystemCount(), 2);
    EXPECT_EQ(ParticleType_Create(), 36);
}

TEST_F(EffectTest, TheSpeedFactorFollowsTheRoomSpeedAndTheMeasuredRate) {
    // The cases pin down three rules. The factor is 30 over the room speed while the measured rate
    // keeps close to it, so 60 at 55 still gives 30 / 60 = 0.5. When the rate lags further it is
    // 30 over the rate: 60 at 50 gives 30 / 50 = 0.6. It does not rise above 1, so 60 at 25 gives
    // 1 and not 1.2, and zero speed and rate also give 1.
    const struct {
        int32_t speed, fps;
        float f;
    } kCases[] = {{60, 60, 0.5f}, {30, 10, 1},    {30, 200, 1},         {60, 25, 1},      {60, 45, 30.0f / 45},
                  {60, 55, 0.5f}, {60, 50, 0.6f}, {31, 31, 30.0f / 31}, {120, 100, 0.3f}, {0, 0, 1}};
    for (const auto& c : kCases) {
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(c.speed, c.fps), c.f) << c.speed << " " << c.fps;
        Rates(c.speed, c.fps);
        EXPECT_FLOAT_EQ(Effect_SpeedFactor(), c.f) << "from the room and the rate start-up installed";
    }
    // Without the installed rate the factor is 1; the next boot installs it.
    Effect_SetFrameRate(nullptr);
    // With the rate installed these values give 0.5, as the first case shows, so a result of 1 can
    // only come from the missing rate.
    Rates(60, 60);
    EXPECT_EQ(Effect_SpeedFactor(), 1.0f);
}

TEST_F(EffectTest, ASmallExplosionAtHalfSpeedMakesTwentyOuterParticlesThenABlackInnerOne) {
    Rates(60, 60);
    Effect_Create(false, EF_EXPLOSION, 50, 60, 0, 0x00FF00);
    const std::vector<CParticle>& p = Above().particles;
    ASSERT_EQ(p.size(), 21u);
    // The index split relies on creation order: the outer burst is appended first and the single
    // inner particle last. Speed 1 and a life of 20 to 30 are the small outer recipe at factor
    // 0.5.
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(p[i].type, Effect_Type(0));
        EXPECT_FLOAT_EQ(p[i].speed, 1.0f);
        EXPECT_GE(p[i].life, 20);
        EXPECT_LE(p[i].life, 30);
        EXPECT_EQ(p[i].colour, 0x00FF00);
        EXPECT_EQ(p[i].x, 50.0f);
        EXPECT_EQ(p[i].y, 60.0f);
    }
    EXPECT_EQ(p[20].type, Effect_Type(1));
    // The inner particle is black whatever colour the caller passes; the green given above reaches
    // only the outer ones. Its life is exact because the minimum and maximum are both 30.
    EXPECT_EQ(p[20].colour, 0);
    EXPECT_EQ(p[20].life, 30);
    EXPECT_TRUE(Below().particles.empty());
}

TEST_F(EffectTest, FireworksShareOneTypeSoALargeOneRestylesASmallOne) {
    Rates(60, 60);
    const int32_t kCounts[3] = {75, 150, 250};
    for (int32_t size = 0; size < 3; ++size) {
        // Without the clear the counts would add up over the sizes: 75, then 225, then 475.
        Effect_Clear();
        Effect_Create(true, EF_FIREWORK, 100, 100, size, 0xFF);
        EXPECT_EQ(Below().particles.size(), size_t(kCounts[size])) << size;
        for (const CParticle& q : Below().particles) EXPECT_EQ(q.type, Effect_Type(13));
    }
    Effect_Clear();
    Effect_Create(true, EF_FIREWORK, 100, 100, 0, 0xFF);
    // One step ages the small burst without ending it, since its shortest life is 30 steps, so its
    // particles are still there when the large one arrives.
    ParticleSystem_Update(Effect_BelowSystem());
    EXPECT_FLOAT_EQ(ParticleType_Get(Effect_Type(13))->gravityAmount, 0.05f);
    Effect_Create(true, EF_FIREWORK, 100, 100, 2, 0xFF);
    // Index 0 belongs to the small burst because new particles are appended. It carries the type's
    // id rather than its own copy of the gravity, so the rise from 0.05 to 0.17 * 0.5 = 0.085
    // applies to it as well.
    EXPECT_EQ(Below().particles[0].type, Effect_Type(13)) << "the small one's particle";
    EXPECT_FLOAT_EQ(ParticleType_Get(Effect_Type(13))->gravityAmount, 0.17f * 0.5f);
}

TEST_F(EffectTest, SmokeIsScatteredWithinItsSpreadAndSmokeRisingGoesUp) {
    const struct { int32_t count, spread; } kSizes[3] = {{6, 5}, {11, 15}, {16, 30}};
    for (int32_t kind : {EF_SMOKE, EF_SMOKEUP})
        for (int32_t size = 0; size < 3; ++size) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " size " << size);
            Effect_Clear();
            Effect_Create(false, kind, 100, 80, size, 0x808080);
            const std::vector<CParticle>& p = Above().particles;
            ASSERT_EQ(p.size(), size_t(kSizes[size].count));
            const float r = static_cast<float>(kSizes[size].spread);
            bool spread = false;
            for (const CParticle& q : p) {
                // The range is half open: size 0 has a spread of 5, so x lies in 95 to 104 around
                // 100 and 105 is not reached. The same holds for y around 80.
                EXPECT_GE(q.x, 100 - r);
                EXPECT_LT(q.x, 100 + r);
                EXPECT_GE(q.y, 80 - r);
                EXPECT_LT(q.y, 80 + r);
                EXPECT_EQ(q.x, static_cast<int32_t>(q.x)) << "whole steps from the integer draws";
                spread |= q.x != p[0].x || q.y != p[0].y;
            }
            // The bounds alone would also pass if all the particles sat on the centre, so at least
            // one has to differ from the first.
            EXPECT_TRUE(spread);
            // The heights are copied out because p refers to the system's live vector, which the
            // update below changes in place.
            std::vector<float> before;
            for (const CParticle& q : p) before.push_back(q.y);
            ParticleSystem_Update(Effect_AboveSystem());
            for (size_t i = 0; i < p.size(); ++i) {
                // The room speed is left at 30 here, so the factor is 1 and the slowest rise is 3
                // a step, twice the 1.5 the table lists for factor 0.5. The limit of 2.9 leaves
                // room for rounding; y grows downwards, so rising makes it smaller.
                if (kind == EF_SMOKEUP)
                    EXPECT_LT(p[i].y, before[i] - 2.9f) << "up at 3 or more a step";
                else
                    EXPECT_EQ(p[i].y, before[i]) << "plain smoke stays";
            }
        }
}

TEST_F(EffectTest, RainAndSnowFallFromABandAboveTheRoomWhateverThePosition) {
    const struct {
        int32_t kind, counts[3];
        float shift;
    } kCases[] = {{EF_RAIN, {2, 5, 9}, 0}, {EF_SNOW, {1, 3, 7}, -60}};
    for (const auto& c : kCases)
        for (int32_t size = 0; size < 3; ++size) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << size);
            // A small effect makes only one or two particles at random places, so a single round
            // could miss a position outside the band. Forty rounds make such a miss unlikely.
            for (int32_t round = 0; round < 40; ++round) {
                Effect_Clear();
                // The position is far outside the 320 x 240 room, so a recipe that used it would
                // fail the bounds below.
                Effect_Create(true, c.kind, 5000, 5000, size, 0xFFFFFF);
                const std::vector<CParticle>& p = Below().particles;
                ASSERT_EQ(p.size(), size_t(c.counts[size]));
                for (const CParticle& q : p) {
                    EXPECT_GE(q.x, c.shift);
                    // For a room 320 wide the band is 1.2 * 320 = 384 across: 0 to 384 for rain,
                    // and -60 to 324 for snow with its shift.
                    EXPECT_LT(q.x, 1.2f * kW + c.shift);
                    EXPECT_GE(q.y, -30.0f);
                    EXPECT_LT(q.y, -10.0f);
                }
            }
        }
}

TEST_F(EffectTest, ASmallStarHasSizeFourTenths) {
    Effect_Create(false, EF_STAR, 0, 0, 0, 0);
    ASSERT_EQ(Above().particles.size(), 1u);
    // The table gives this type a size minimum of 0.4 and a maximum of 0.3. With the range
    // reversed like that, the particle must still start at the minimum.
    EXPECT_FLOAT_EQ(Above().particles[0].size, 0.4f);
}

// The type of each recipe slot after its effect at F = 0.5 (room speed 60 at
// 60 frames a second; the room 240 high), from the recipe table. Fields not
// named in a recipe hold a new type's defaults.
struct Fields {
    // The rows of kRecipes fill this struct by position. A field added, removed or moved here
    // shifts the values after it, often without a compile error, so the table has to change with
    // it.
    int32_t shape;
    float sizeMin, sizeMax, sizeIncr;
    float speedMin, speedMax, speedIncr;
    float dirMin, dirMax, dirWiggle;
    float orientMin, orientMax;
    bool relative;
    float a1, a2, a3;
    float xs, ys;
    // Lives are counted in steps. Rain's 96 steps at 3.5 a step cover 336 pixels, more than the
    // room's 240 rows and the 30 above it.
    int32_t lifeMin, lifeMax;
    float gravity;
};
struct Recipe {
    // The slot is an index for Effect_Type, not a type id. An explosion has two rows per size
    // because one call styles two types, while firework, rain and snow repeat one slot because
    // their sizes share a type.
    int32_t kind, size, slot;
    Fields f;
};
// clang-format off
const Recipe kRecipes[] = {
    // explosion: outer then inner, each size
    {EF_EXPLOSION, 0, 0, {10, 0.1f, 0.1f, 0.025f, 1, 1, -0.05f, 0, 360, 0, 0, 360, false, 0.6f, 0.3f, 0, 1, 1, 20, 30, 0}},
    {EF_EXPLOSION, 0, 1, {10, 0.1f, 0.1f, 0.05f, 0, 0, 0, 0, 0, 0, 0, 360, false, 0.8f, 0.4f, 0, 1, 1, 30, 30, 0}},
    {EF_EXPLOSION, 1, 2, {10, 0.3f, 0.3f, 0.05f, 2, 2, -0.09f, 0, 360, 0, 0, 360, false, 0.6f, 0.3f, 0, 1, 1, 24, 34, 0}},
    {EF_EXPLOSION, 1, 3, {10, 0.3f, 0.3f, 0.1f, 0, 0, 0, 0, 0, 0, 0, 360, false, 0.8f, 0.4f, 0, 1, 1, 34, 34, 0}},
    {EF_EXPLOSION, 2, 4, {10, 0.4f, 0.4f, 0.1f, 3.5f, 3.5f, -0.1f, 0, 360, 0, 0, 360, false, 0.6f, 0.3f, 0, 1, 1, 30, 40, 0}},
    {EF_EXPLOSION, 2, 5, {10, 0.4f, 0.4f, 0.2f, 0, 0, 0, 0, 0, 0, 0, 360, false, 0.8f, 0.4f, 0, 1, 1, 40, 40, 0}},
    {EF_RING, 0, 6, {6, 0, 0, 0.075f, 0, 0, 0, 0, 0, 0, 0, 0, false, 1, 0.5f, 0, 1, 1, 20, 24, 0}},
    {EF_RING, 1, 7, {6, 0, 0, 0.125f, 0, 0, 0, 0, 0, 0, 0, 0, false, 1, 0.5f, 0, 1, 1, 26, 30, 0}},
    {EF_RING, 2, 8, {6, 0, 0, 0.2f, 0, 0, 0, 0, 0, 0, 0, 0, false, 1, 0.5f, 0, 1, 1, 36, 40, 0}},
    {EF_ELLIPSE, 0, 9, {6, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0, false, 1, 0.5f, 0, 1, 0.5f, 20, 24, 0}},
    {EF_ELLIPSE, 1, 10, {6, 0, 0, 0.175f, 0, 0, 0, 0, 0, 0, 0, 0, false, 1, 0.5f, 0, 1, 0.5f, 26, 30, 0}},
    {EF_ELLIPSE, 2, 11, {6, 0, 0, 0.3f, 0, 0, 0, 0, 0, 0, 0, 0, false, 1, 0.5f, 0, 1, 0.5f, 36, 40, 0}},
    {EF_FIREWORK, 0, 13, {8, 0.1f, 0.2f, 0, 0.25f, 1.5f, 0, 0, 360, 0, 0, 0, false, 1, 0.7f, 0.4f, 1, 1, 30, 50, 0.05f}},
    {EF_FIREWORK, 1, 13, {8, 0.1f, 0.2f, 0, 0.25f, 3, 0, 0, 360, 0, 0, 0, false, 1, 0.7f, 0.4f, 1, 1, 40, 60, 0.075f}},
    {EF_FIREWORK, 2, 13, {8, 0.1f, 0.2f, 0, 0.25f, 4, 0, 0, 360, 0, 0, 0, false, 1, 0.7f, 0.4f, 1, 1, 60, 80, 0.085f}},
    {EF_SMOKE, 0, 15, {10, 0.2f, 0.4f, -0.005f, 0, 0, 0, 0, 0, 0, 0, 0, false, 0.4f, 0.2f, 0, 1, 1, 50, 50, 0}},
    {EF_SMOKE, 1, 16, {10, 0.4f, 0.7f, -0.005f, 0, 0, 0, 0, 0, 0, 0, 0, false, 0.4f, 0.2f, 0, 1, 1, 60, 60, 0}},
    {EF_SMOKE, 2, 17, {10, 0.4f, 1, -0.005f, 0, 0, 0, 0, 0, 0, 0, 0, false, 0.4f, 0.2f, 0, 1, 1, 100, 100, 0}},
    {EF_SMOKEUP, 0, 18, {10, 0.2f, 0.4f, -0.005f, 1.5f, 2, 0, 90, 90, 0, 0, 0, false, 0.4f, 0.2f, 0, 1, 1, 50, 50, 0}},
    {EF_SMOKEUP, 1, 19, {10, 0.4f, 0.7f, -0.005f, 2.5f, 3, 0, 90, 90, 0, 0, 0, false, 0.4f, 0.2f, 0, 1, 1, 60, 60, 0}},
    {EF_SMOKEUP, 2, 20, {10, 0.4f, 1, -0.005f, 3, 3.5f, 0, 90, 90, 0, 0, 0, false, 0.4f, 0.2f, 0, 1, 1, 100, 100, 0}},
    {EF_STAR, 0, 21, {4, 0.4f, 0.3f, -0.01f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 40, 40, 0}},
    {EF_STAR, 1, 22, {4, 0.75f, 0.75f, -0.015f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 50, 50, 0}},
    {EF_STAR, 2, 23, {4, 1.2f, 1.2f, -0.02f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 60, 60, 0}},
    {EF_SPARK, 0, 24, {9, 0.4f, 0.4f, -0.01f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 40, 40, 0}},
    {EF_SPARK, 1, 25, {9, 0.75f, 0.75f, -0.015f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 50, 50, 0}},
    {EF_SPARK, 2, 26, {9, 1.2f, 1.2f, -0.02f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 60, 60, 0}},
    {EF_FLARE, 0, 27, {8, 0.4f, 0.4f, -0.01f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 40, 40, 0}},
    {EF_FLARE, 1, 28, {8, 0.75f, 0.75f, -0.015f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 50, 50, 0}},
    {EF_FLARE, 2, 29, {8, 1.2f, 1.2f, -0.02f, 0, 0, 0, 0, 0, 0, 0, 360, false, 1, 1, 1, 1, 1, 60, 60, 0}},
    {EF_CLOUD, 0, 30, {10, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0.3f, 0, 1, 0.5f, 200, 200, 0}},
    {EF_CLOUD, 1, 31, {10, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0.3f, 0, 1, 0.5f, 200, 200, 0}},
    {EF_CLOUD, 2, 32, {10, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0.3f, 0, 1, 0.5f, 200, 200, 0}},
    {EF_RAIN, 0, 33, {3, 0.2f, 0.3f, 0, 3.5f, 3.5f, 0, 260, 260, 0, 0, 0, true, 0.4f, 0.4f, 0.4f, 1, 1, 96, 96, 0}},
    {EF_RAIN, 1, 33, {3, 0.2f, 0.3f, 0, 3.5f, 3.5f, 0, 260, 260, 0, 0, 0, true, 0.4f, 0.4f, 0.4f, 1, 1, 96, 96, 0}},
    {EF_RAIN, 2, 33, {3, 0.2f, 0.3f, 0, 3.5f, 3.5f, 0, 260, 260, 0, 0, 0, true, 0.4f, 0.4f, 0.4f, 1, 1, 96, 96, 0}},
    {EF_SNOW, 0, 34, {13, 0.1f, 0.25f, 0, 1.25f, 1.5f, 0, 240, 300, 20, 0, 360, false, 0.6f, 0.6f, 0.6f, 1, 1, 240, 240, 0}},
    {EF_SNOW, 1, 34, {13, 0.1f, 0.25f, 0, 1.25f, 1.5f, 0, 240, 300, 20, 0, 360, false, 0.6f, 0.6f, 0.6f, 1, 1, 240, 240, 0}},
    {EF_SNOW, 2, 34, {13, 0.1f, 0.25f, 0, 1.25f, 1.5f, 0, 240, 300, 20, 0, 360, false, 0.6f, 0.6f, 0.6f, 1, 1, 240, 240, 0}},
};
// clang-format on

TEST_F(EffectTest, EveryRecipeSetsItsTypeAsTheTableSays) {
    // The table holds values already scaled by 0.5, so the rows match only at these rates.
    Rates(60, 60);
    for (const Recipe& r : kRecipes) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << " size " << r.size << " slot " << r.slot);
        // Medium effects go below and the small and large ones above, so both systems are used.
        // Nothing is cleared between rows, hence the checks on back() at the end.
        Effect_Create(r.size == 1, r.kind, 160, 120, r.size, 0xABCDEF);
        // The type has to be read before the next row runs, because the next size of a shared slot
        // overwrites the same fields.
        const CParticleType& t = *ParticleType_Get(Effect_Type(r.slot));
        const Fields& f = r.f;
        EXPECT_EQ(t.shape, f.shape);
        EXPECT_EQ(t.sprite, -1);
        EXPECT_FLOAT_EQ(t.sizeMin, f.sizeMin);
        EXPECT_FLOAT_EQ(t.sizeMax, f.sizeMax);
        EXPECT_FLOAT_EQ(t.sizeIncrement, f.sizeIncr);
        EXPECT_EQ(t.sizeWiggle, 0);
        EXPECT_FLOAT_EQ(t.speedMin, f.speedMin);
        EXPECT_FLOAT_EQ(t.speedMax, f.speedMax);
        EXPECT_FLOAT_EQ(t.speedIncrement, f.speedIncr);
        EXPECT_EQ(t.speedWiggle, 0);
        EXPECT_EQ(t.directionMin, f.dirMin);
        EXPECT_EQ(t.directionMax, f.dirMax);
        EXPECT_EQ(t.directionIncrement, 0);
        EXPECT_EQ(t.directionWiggle, f.dirWiggle);
        EXPECT_EQ(t.orientationMin, f.orientMin);
        EXPECT_EQ(t.orientationMax, f.orientMax);
        EXPECT_EQ(t.orientationIncrement, 0);
        EXPECT_EQ(t.orientationWiggle, 0);
        EXPECT_EQ(t.orientationRelative, f.relative);
        EXPECT_FLOAT_EQ(t.alpha1, f.a1);
        EXPECT_FLOAT_EQ(t.alpha2, f.a2);
        EXPECT_FLOAT_EQ(t.alpha3, f.a3);
        EXPECT_EQ(t.xscale, f.xs);
        EXPECT_EQ(t.yscale, f.ys);
        EXPECT_EQ(t.lifeMin, f.lifeMin);
        EXPECT_EQ(t.lifeMax, f.lifeMax);
        EXPECT_FLOAT_EQ(t.gravityAmount, f.gravity);
        // Checked for all the rows, including the ones with no gravity, where the direction has no
        // effect but must still be the default.
        EXPECT_EQ(t.gravityDirection, 270);
        EXPECT_EQ(t.colourMode, PT_COLOUR_ONE);
        EXPECT_FALSE(t.additive);
        const CParticleSystem& s = r.size == 1 ? Below() : Above();
        ASSERT_FALSE(s.particles.empty());
        EXPECT_EQ(s.particles.back().colour, r.kind == EF_EXPLOSION ? 0 : 0xABCDEF);
        // Explosion types come in pairs with the outer one on an even slot, and the inner particle
        // is made last. Setting the low bit leads both rows of a pair to the inner slot: 4 | 1 and
        // 5 | 1 are both 5.
        EXPECT_EQ(s.particles.back().type, Effect_Type(r.slot | (r.kind == EF_EXPLOSION ? 1 : 0)));
    }
}

// Instances at 99999, 0 and -99999 with the sprite; a star below, a spark
// above.
TEST_F(EffectTest, TheBelowSystemDrawsBehindEveryInstanceAndTheAboveSystemInFront) {
    world_.Stop();
    ASSERT_TRUE(world_.Start(Game(kW, kH, 0, {{40, 40, 99999, 0}, {60, 40, 0, 0}, {80, 40, -99999, 0}})));
    Effect_Create(true, EF_STAR, 10, 10, 1, 0xFFFFFF);
    Effect_Create(false, EF_SPARK, 10, 10, 1, 0xFFFFFF);
    // Drops the draws recorded so far, so that the order read below is that of one frame.
    Graphics_ClearRecording();
    ASSERT_EQ(world_.Frames(1), 1);
    EXPECT_EQ(DrawOrder(), "S4 I40 I60 I80 S9");
}

// A second room; a script's system at depth 0 beside the effects.
TEST_F(EffectTest, ARoomStartClearsEveryEffectParticleAndKeepsAScriptsOwn) {
    world_.Stop();
    assetwriter::AssetWriter game = Game(kW, kH, 0);
    game.AddRoom({.name = "rm_next", .width = kW, .height = kH, .speed = 30});
    ASSERT_TRUE(world_.Start(game));
    const int32_t own = ParticleSystem_Create();
    const int32_t t = ParticleType_Create();
    // A life of 1000 steps outlasts the frames run here, so a missing particle would mean it was
    // cleared and not that it expired.
    ParticleType_Life(t, 1000, 1000);
    ParticleSystem_CreateParticles(own, 0, 0, t, 4);
    Effect_Create(true, EF_CLOUD, 10, 10, 0, 0);
    Effect_Create(false, EF_SMOKE, 10, 10, 2, 0);
    // Makes sure there is something to clear; otherwise the empty checks after the room change
    // would prove nothing.
    ASSERT_GT(Below().particles.size() + Above().particles.size(), 0u);
    Run_GotoRoom(1);
    ASSERT_EQ(world_.Frames(2), 2);
    ASSERT_EQ(Room_CurrentIndex(), 1);
    EXPECT_TRUE(Below().particles.empty());
    EXPECT_TRUE(Above().particles.empty());
    EXPECT_EQ(ParticleSystem_ParticleCount(own), 4);
}

// The script's first system, then an effect, then a room start.
void ScriptSystemAndEffectStayApart(miniworld::MiniWorld& world, int32_t expectedScriptSystem) {
    // This type is made before the effect, so on an empty table it takes id 0 and pushes the
    // effect types up by one.
    const int32_t t = ParticleType_Create();
    ParticleType_Life(t, 1000, 1000);
    const int32_t mine = ParticleSystem_Create();
    EXPECT_EQ(mine, expectedScriptSystem);
    ParticleSystem_CreateParticles(mine, 5, 5, t, 3);
    Effect_Create(true, EF_RING, 10, 10, 0, 0);
    Effect_Create(false, EF_RING, 10, 10, 0, 0);
    EXPECT_NE(Effect_BelowSystem(), mine);
    EXPECT_NE(Effect_AboveSystem(), mine);
    EXPECT_TRUE(ParticleSystem_Exists(Effect_BelowSystem()));
    EXPECT_TRUE(ParticleSystem_Exists(Effect_AboveSystem()));
    // An effect system would sit at 100000 or -100000. Depth 0 shows that the effects did not
    // adopt the script's system through a remembered id.
    EXPECT_EQ(ParticleSystem_Get(mine)->depth, 0.0f);
    EXPECT_EQ(ParticleSystem_ParticleCount(mine), 3) << "no effect particle in the script's system";
    Run_GotoRoom(0);
    // A failed ASSERT in this helper returns from the helper only; the calling test carries on
    // with its own checks.
    ASSERT_EQ(world.Frames(2), 2);
    EXPECT_EQ(ParticleSystem_ParticleCount(mine), 3) << "the room start leaves the script's particles";
    EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 0);
}

TEST_F(EffectTest, AfterASecondBootAScriptsFirstSystemIsNotTakenForAnEffectSystem) {
    Effect_Create(true, EF_RING, 10, 10, 0, 0);
    // The id matters: 0 is also what a script's first system gets after the next boot, so an id
    // kept across boots would point at that system.
    ASSERT_EQ(Effect_BelowSystem(), 0);
    world_.Stop();
    ASSERT_TRUE(world_.Start(Game(kW, kH, 0)));
    EXPECT_EQ(Effect_BelowSystem(), -1);
    EXPECT_EQ(Effect_AboveSystem(), -1);
    EXPECT_EQ(Effect_Type(0), -1) << "the types go with their table";
    ScriptSystemAndEffectStayApart(world_, 0);
    EXPECT_EQ(Effect_Type(0), 1) << "made again after the script's type";
}

TEST_F(EffectTest, AnEffectSystemDestroyedByAScriptIsMadeAgainByTheNextEffect) {
    Effect_Create(true, EF_RING, 10, 10, 0, 0);
    const int32_t below = Effect_BelowSystem();
    ParticleSystem_Destroy(below);
    EXPECT_EQ(Effect_BelowSystem(), -1);
    EXPECT_NE(Effect_AboveSystem(), -1) << "the other one stays";
    // The script's new system takes the id just freed, which makes this the same clash as after a
    // second boot, but within one game.
    ScriptSystemAndEffectStayApart(world_, below);
    EXPECT_EQ(ParticleSystem_Get(Effect_BelowSystem())->depth, 100000.0f);
    // Deleting every system or type forgets them too.
    ParticleSystem_DeleteAll();
    EXPECT_EQ(Effect_BelowSystem(), -1);
    EXPECT_EQ(Effect_AboveSystem(), -1);
    ParticleType_DeleteAll();
    EXPECT_EQ(Effect_Type(0), -1);
    Effect_Create(false, 99, 0, 0, 0, 0);
    // The last slot getting id 34 shows that all 35 types were made anew and that numbering
    // restarted at 0 once the table was emptied.
    EXPECT_EQ(Effect_Type(34), 34);
}

}  // namespace
}  // namespace particletest
