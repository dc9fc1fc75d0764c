// Particle types: the table's ids, defaults and reset, what a type makes its
// particles look like (shape or sprite, size, colour modes, alphas), a type
// destroyed under live particles, and the range draws against the densities
// of their loops (particle_random_oracle.py) and HSV colours against Python's
// colorsys (tests/Files/Graphics/colour_oracle.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Colour.h"
#include "ParticleFixture.h"
#include "support/RunProgram.h"

namespace particletest {
namespace {

using TypeTest = ParticleTest;

// Walks the table through three states. With slots 0 to 2 filled and 1 freed, the next ids are 1
// and then 3. After 0 and 2 are freed, the next id is 0, which leaves 2 as the one free slot for
// the invalid id loop below.
TEST_F(TypeTest, IdsReuseTheFirstFreeSlotAndOtherwiseTakeTheSlotCount) {
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(1);
    EXPECT_FALSE(ParticleType_Exists(1));
    EXPECT_EQ(ParticleType_Create(), 1) << "the destroyed slot";
    EXPECT_EQ(ParticleType_Create(), 3) << "no free slot: the slot count";
    ParticleType_Destroy(0);
    ParticleType_Destroy(2);
    EXPECT_EQ(ParticleType_Create(), 0) << "the lowest free slot first";
    // Invalid ids change nothing and answer false.
    for (int32_t bad : {-1, 2, 4, 1000, INT32_MIN, INT32_MAX}) {
        // The ids cover a negative number, the freed slot 2, the slot count 4 and both ends of the
        // integer range, so a bounds check alone is not enough: slot 2 lies inside the table and
        // must still be refused.
        ParticleType_Destroy(bad);
        ParticleType_Reset(bad);
        ParticleType_Size(bad, 5, 5, 0, 0);
        ParticleType_Color3(bad, 1, 2, 3);
        EXPECT_FALSE(ParticleType_Exists(bad)) << bad;
        EXPECT_EQ(ParticleType_Get(bad), nullptr) << bad;
    }
    // The live types must still have the default size of 1. Had one of the calls above reached a
    // neighbouring slot, sizeMin would read 5 here.
    for (int32_t id : {0, 1, 3}) EXPECT_EQ(ParticleType_Get(id)->sizeMin, 1.0f) << id;
    ParticleType_DeleteAll();
    EXPECT_FALSE(ParticleType_Exists(0));
    EXPECT_EQ(ParticleType_Create(), 0);
}

TEST_F(TypeTest, ClearRestoresTheDefaultsButKeepsAdditiveAndTheLastThreeColourValues) {
    const int32_t t = ParticleType_Create();
    // A copy, not a reference, because the setters and the reset below change the type in place
    // and the defaults are needed again for the final comparison.
    const CParticleType fresh = *ParticleType_Get(t);
    EXPECT_EQ(fresh.sprite, -1);
    EXPECT_TRUE(fresh.animate);
    EXPECT_EQ(fresh.lifeMin, 100);
    EXPECT_EQ(fresh.gravityDirection, 270.0f);
    EXPECT_EQ(fresh.colour[0], 0xFFFFFF);
    EXPECT_EQ(fresh.colour[3], 0) << "a new type's values 4-6 start at 0";
    EXPECT_FALSE(fresh.additive);
    // The setters up to the reset move fields away from their defaults, so a field the reset
    // forgets shows up in the comparison at the end.
    ParticleType_Sprite(t, 0, false, true, true);
    ParticleType_Size(t, 2, 3, 0.5f, 0.25f);
    ParticleType_Life(t, 7, 9);
    ParticleType_Gravity(t, 0.5f, 90);
    ParticleType_ColorRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_Alpha3(t, 0.1f, 0.2f, 0.3f);
    ParticleType_Blend(t, true);
    ParticleType_Reset(t);
    const CParticleType& c = *ParticleType_Get(t);
    EXPECT_TRUE(c.additive) << "clear keeps additive blending";
    EXPECT_EQ(c.colour[3], 4);
    EXPECT_EQ(c.colour[4], 5);
    EXPECT_EQ(c.colour[5], 6);
    // The expected state is the saved defaults plus the four exceptions. memcmp then compares the
    // whole struct byte by byte, so a field added to it later is covered without a change here.
    CParticleType expect = fresh;
    expect.additive = true;
    expect.colour[3] = 4, expect.colour[4] = 5, expect.colour[5] = 6;
    EXPECT_EQ(std::memcmp(&c, &expect, sizeof c), 0) << "every other field back to its default";
}

TEST_F(TypeTest, ColourSettersSetTheirModeAndValuesFromTheFirstAndKeepTheRest) {
    const int32_t t = ParticleType_Create();
    ParticleType_ColorRGB(t, 11, 12, 13, 14, 15, 16);
    // The order of the cases matters, because each row's expected values include what earlier rows
    // left behind. The mix row, for example, sets two values and still expects 303 from the three
    // colour row before it. The sixth HSV value, -6, must be stored as given, not clamped or
    // masked.
    struct Case {
        void (*set)(int32_t);
        int32_t mode;
        int32_t values[6];
    } cases[] = {
        {[](int32_t t) { ParticleType_Color1(t, 101); }, PT_COLOUR_ONE, {101, 12, 13, 14, 15, 16}},
        {[](int32_t t) { ParticleType_Color2(t, 102, 202); }, PT_COLOUR_TWO, {102, 202, 13, 14, 15, 16}},
        {[](int32_t t) { ParticleType_Color3(t, 103, 203, 303); }, PT_COLOUR_THREE, {103, 203, 303, 14, 15, 16}},
        {[](int32_t t) { ParticleType_ColorMix(t, 104, 204); }, PT_COLOUR_MIX, {104, 204, 303, 14, 15, 16}},
        {[](int32_t t) { ParticleType_ColorHSV(t, 1, 2, 3, 4, 5, -6); }, PT_COLOUR_HSV, {1, 2, 3, 4, 5, -6}},
    };
    for (const Case& k : cases) {
        k.set(t);
        const CParticleType& c = *ParticleType_Get(t);
        EXPECT_EQ(c.colourMode, k.mode);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(c.colour[i], k.values[i]) << "mode " << k.mode << " value " << i;
    }
    // Two alphas fill three fields: the middle one becomes the mean, (1 + 0) / 2 = 0.5. The single
    // alpha call after it must reach the third field as well, overwriting the end value just set.
    ParticleType_Alpha2(t, 1, 0);
    EXPECT_EQ(ParticleType_Get(t)->alpha2, 0.5f);
    ParticleType_Alpha1(t, 0.25f);
    EXPECT_EQ(ParticleType_Get(t)->alpha3, 0.25f);
}

TEST_F(TypeTest, ARangeWhoseMaximumIsNotAboveItsMinimumGivesTheMinimumWithoutADraw) {
    for (int32_t d : {0, 1, 2, 7}) {
        for (auto [lo, hi] : {std::pair{0.4f, 0.3f}, {5.0f, 5.0f}, {-1.0f, -3.0f}, {2.0f, NAN}}) {
            // To show that no random number was used up, the generator is seeded, the range call
            // made and the next value kept. After seeding again, the first value must be that same
            // one. A hidden draw would have moved the sequence on by one. The NAN maximum belongs
            // here because no comparison with it is true.
            Random_SetSeed(99);
            EXPECT_EQ(Particle_Random(lo, hi, d), lo) << lo << " " << hi << " distribution " << d;
            const uint32_t next = Random_Next();
            Random_SetSeed(99);
            EXPECT_EQ(next, Random_Next()) << "no value was drawn";
        }
    }
    const int32_t t = ParticleType_Create();
    // The same rule seen through creation: a reversed size range of 0.4 to 0.3 gives all 50
    // particles exactly 0.4.
    ParticleType_Size(t, 0.4f, 0.3f, 0, 0);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 10, 10, t, 50);
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 50);
    for (const CParticle& p : Particles(s)) EXPECT_EQ(p.size, 0.4f);
}

// Whether the system's first particle is drawn as the given shape (a quad
// over the whole shape texture) or, shape -1, as a sprite frame.
void ExpectDrawnAs(int32_t s, int32_t shape, const char* what) {
    const std::vector<DrawnQuad> q = DrawSystem(s);
    // The system must hold exactly one particle, since one quad is expected. A failed ASSERT
    // leaves only this helper, and the calling test goes on, so the text in what is needed to tell
    // which call failed.
    ASSERT_EQ(q.size(), 1u) << what;
    if (shape >= 0) {
        EXPECT_EQ(q[0].texture, ShapeHandle(shape)) << what;
        EXPECT_EQ(q[0].v[0].u, 0.0f) << what;
        EXPECT_EQ(q[0].v[2].u, 1.0f) << what;
        EXPECT_EQ(q[0].v[2].v, 1.0f) << what;
    } else {
        // The texture must differ from every shape's texture, and the bottom edge must stop at one
        // frame's height within the page, where a shape's quad would run to 1.
        for (int32_t k = 0; k < kParticleShapeCount; ++k) EXPECT_NE(q[0].texture, ShapeHandle(k)) << what;
        EXPECT_EQ(q[0].v[2].v, float(kFrameH) / kPage) << what << ": a frame of the sprite's page";
    }
}

// One particle serves throughout and no update runs between the checks, so a change to the type
// must show on a live particle at the next draw.
TEST_F(TypeTest, ASpriteThatExistsIsDrawnAndAShapeSetAfterItOrASpriteNamingNothingDrawsTheShape) {
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_Create();
    ParticleType_Shape(t, 4);
    ParticleSystem_CreateParticles(s, 100, 100, t, 1);
    // Handles of 0 would make the texture comparisons in ExpectDrawnAs meaningless, so the test
    // stops here if a shape has no texture.
    for (int32_t k = 0; k < kParticleShapeCount; ++k) ASSERT_NE(ShapeHandle(k), 0u) << k;
    ExpectDrawnAs(s, 4, "shape 4");
    ParticleType_Sprite(t, 0, true, false, false);
    EXPECT_EQ(ParticleType_Get(t)->shape, 4) << "the sprite leaves the shape";
    ExpectDrawnAs(s, -1, "sprite 0");
    ParticleType_Shape(t, 6);
    EXPECT_EQ(ParticleType_Get(t)->sprite, -1);
    ExpectDrawnAs(s, 6, "shape after sprite");
    // Shape 6 is still set from the step before, so it is what must appear when the sprite index
    // names nothing, whether the index is positive or negative.
    for (int32_t missing : {1, 57, -3}) {
        ParticleType_Sprite(t, missing, true, false, false);
        ExpectDrawnAs(s, 6, "a sprite index naming nothing");
    }
}

TEST_F(TypeTest, AlphaTwoFadesFromOneThroughAHalfAtHalfLifeToZeroAtDeath) {
    const int32_t t = ParticleType_Create();
    ParticleType_Alpha2(t, 1, 0);
    ParticleType_Life(t, 10, 10);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    EXPECT_EQ(Particles(s)[0].alpha, 1.0f) << "birth";
    for (int i = 0; i < 5; ++i) ParticleSystem_Update(s);
    EXPECT_EQ(Particles(s)[0].age, 5);
    EXPECT_FLOAT_EQ(Particles(s)[0].alpha, 0.5f) << "half life";
    const CParticleType& type = *ParticleType_Get(t);
    // The function is called directly for age 10 of 10, because a particle that reaches its life
    // is removed by that update and can't be read from the system.
    EXPECT_FLOAT_EQ(Particle_ComputeAlpha(type, 10, 10), 0.0f) << "death";
    EXPECT_FLOAT_EQ(Particle_ComputeAlpha(type, 0, 10), 1.0f);
    // A life of 0 gives no fraction of life to blend by, so the result must be the middle alpha,
    // here 0.5, and not the outcome of a division by zero.
    EXPECT_FLOAT_EQ(Particle_ComputeAlpha(type, 3, 0), 0.5f) << "no life: the middle alpha";
}

TEST_F(TypeTest, AThreeColourParticleIsTheSecondColourAtHalfLifeAndTheThirdInItsLastStep) {
    const int32_t t = ParticleType_Create();
    const int32_t c1 = 0x0000FF, c2 = 0x102030, c3 = 0xE0D0C0;
    ParticleType_Color3(t, c1, c2, c3);
    ParticleType_Life(t, 1000, 1000);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 0, 0, t, 1);
    EXPECT_EQ(Particles(s)[0].colour, c1);
    for (int i = 0; i < 500; ++i) ParticleSystem_Update(s);
    EXPECT_EQ(Particles(s)[0].colour, c2);
    // Brings the age to 999 of 1000. A straight blend would stand at 0.998 of the second half,
    // with the low channel at 48 + 144 * 0.998 = 191.7 against 192 in c3, so cutting off the
    // fraction there would miss the third colour by one.
    for (int i = 500; i < 999; ++i) ParticleSystem_Update(s);
    ASSERT_EQ(Particles(s)[0].age, 999);
    EXPECT_EQ(Particles(s)[0].colour, c3);
    // Works on a copy whose age is set to its life, since the next update removes the real
    // particle.
    CParticle at = Particles(s)[0];
    at.age = at.life;
    Particle_ComputeColour(&at);
    EXPECT_EQ(at.colour, c3);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
}

TEST_F(TypeTest, BirthColoursOfFixedModesStayAndBlendedModesAreRecolouredEveryUpdate) {
    struct Case {
        const char* name;
        void (*set)(int32_t);
        bool recoloured;
    } cases[] = {
        {"one", [](int32_t t) { ParticleType_Color1(t, 0x123456); }, false},
        {"rgb", [](int32_t t) { ParticleType_ColorRGB(t, 0, 255, 10, 200, 50, 60); }, false},
        {"hsv", [](int32_t t) { ParticleType_ColorHSV(t, 0, 255, 100, 255, 30, 255); }, false},
        {"mix", [](int32_t t) { ParticleType_ColorMix(t, 0x0000FF, 0xFF0000); }, false},
        {"two", [](int32_t t) { ParticleType_Color2(t, 0x0000FF, 0xFF0000); }, true},
        {"three", [](int32_t t) { ParticleType_Color3(t, 0x0000FF, 0x00FF00, 0xFF0000); }, true},
    };
    for (const Case& k : cases) {
        const int32_t t = ParticleType_Create();
        k.set(t);
        ParticleType_Life(t, 40, 40);
        const int32_t s = ParticleSystem_Create();
        ParticleSystem_CreateParticles(s, 0, 0, t, 20);
        // Five particles are given their colour outright and sit at indices 20 to 24. That colour
        // lasts under the fixed modes, but under the blended ones the first update must replace
        // it.
        ParticleSystem_CreateParticlesColour(s, 0, 0, t, 0x00ABCD, 5);
        std::vector<int32_t> birth;
        for (const CParticle& p : Particles(s)) birth.push_back(p.colour);
        for (size_t i = 20; i < 25; ++i) EXPECT_EQ(birth[i], 0x00ABCD) << k.name << ": the colour given";
        if (k.recoloured) {
            for (size_t i = 0; i < 20; ++i) EXPECT_EQ(birth[i], 0x0000FF) << k.name << ": born c1";
        } else {
            // Mode one gives the same colour to all 20, so its bound of 0 holds trivially. The
            // drawn modes must show more than 10 different colours among 20.
            EXPECT_GT(std::set<int32_t>(birth.begin(), birth.begin() + 20).size(), k.name[0] == 'o' ? 0u : 10u)
                << k.name << ": drawn per particle";
        }
        std::vector<int32_t> last = birth;
        // Twelve updates of a life of 40 keep the particles alive, so the indices still match
        // those in birth. They also stay in the first half of the three colour blend, where a
        // channel moves by about 255 / 20 = 12.75 an update, enough to change the colour at each
        // step.
        for (int step = 1; step <= 12; ++step) {
            ParticleSystem_Update(s);
            for (size_t i = 0; i < 25; ++i) {
                const int32_t now = Particles(s)[i].colour;
                if (k.recoloured)
                    EXPECT_NE(now, last[i]) << k.name << " particle " << i << " update " << step;
                else
                    EXPECT_EQ(now, birth[i]) << k.name << " particle " << i << " update " << step;
                last[i] = now;
            }
        }
        ParticleSystem_Destroy(s);
        ParticleType_Destroy(t);
    }
}

TEST_F(TypeTest, RgbBirthColoursTakeEachChannelFromItsRange) {
    const int32_t t = ParticleType_Create();
    ParticleType_ColorRGB(t, 10, 20, 100, 101, 250, 255);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 0, 0, t, 400);
    std::set<int32_t> reds;
    for (const CParticle& p : Particles(s)) {
        // Red is in the low byte, green in the next and blue in the third. A draw is cut to a
        // whole number, so the maximum is not reached: 10 to 20 gives 10 to 19, and 100 to 101
        // gives only 100.
        const int32_t r = p.colour & 0xFF, g = (p.colour >> 8) & 0xFF, b = (p.colour >> 16) & 0xFF;
        EXPECT_TRUE(r >= 10 && r < 20) << r;
        EXPECT_EQ(g, 100) << "a range of one: its truncated draw";
        EXPECT_TRUE(b >= 250 && b < 255) << b;
        reds.insert(r);
    }
    // All ten reds from 10 to 19 must turn up. Four hundred particles make about 40 of each if the
    // draw is even.
    EXPECT_EQ(reds.size(), 10u);
}

// make_colour_hsv's rule through the particles' HSV mode (ranges of one
// value) against colorsys; a value Python puts within single precision's
// reach of a rounding boundary may be one step off.
TEST_F(TypeTest, HsvBirthColoursEqualColorsysAfterRounding) {
    const std::string lines =
        CaptureOutput(support::Python() + " " + support::SourceDir() + "/tests/Files/Graphics/colour_oracle.py");
    std::istringstream in(lines);
    std::string line;
    const int32_t t = ParticleType_Create();
    const int32_t s = ParticleSystem_Create();
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind;
        int hsv[3], rgb[3];
        double raw[3];
        l >> kind >> hsv[0] >> hsv[1] >> hsv[2] >> rgb[0] >> rgb[1] >> rgb[2] >> raw[0] >> raw[1] >> raw[2];
        // Lines of another kind, or with fewer than the ten fields, are skipped. The count after
        // the loop keeps this from hiding empty output.
        if (!l || kind != "hsv") continue;
        // Equal minimum and maximum give the exact value without a draw, so the particle's colour
        // depends only on the oracle's numbers.
        ParticleType_ColorHSV(t, hsv[0], hsv[0], hsv[1], hsv[1], hsv[2], hsv[2]);
        ParticleSystem_ClearParticles(s);
        ParticleSystem_CreateParticles(s, 0, 0, t, 1);
        const int32_t c = Particles(s)[0].colour;
        // The offsets are multiples of 256 and leave the low 8 bits as they were, below zero too:
        // 10 - 512 = -502, whose low byte is again 10.
        EXPECT_EQ(static_cast<uint32_t>(c), Colour_MakeHSV(hsv[0] + 256, hsv[1] - 512, hsv[2] + 1024))
            << "only the low 8 bits count";
        for (int k = 0; k < 3; ++k) {
            const int got = (c >> (8 * k)) & 0xFF;
            // Raw values within 0.0001 of a whole number get a tolerance of one step. With
            // 127.99995, single precision may land on the other side of 128; a raw value of 127.4
            // must match exactly.
            const bool boundary = std::fabs(raw[k] - std::round(raw[k])) < 1e-4;
            EXPECT_LE(std::abs(got - rgb[k]), boundary ? 1 : 0) << line << " channel " << k;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 192) << "the colorsys oracle did not run";
}

// 100,000 draws of each distribution over a range, through the oracle's
// chi-square test.
TEST_F(TypeTest, RangeDrawsFollowTheDensitiesOfTheirLoops) {
    const std::string path = TempPath();
    {
        // The inner block closes the stream, and so flushes the file, before Python reads it.
        std::ofstream out(path);
        for (int32_t d : {0, 1, 2}) {
            // A different range for each distribution: -20 to 55, -13 to 56 and -6 to 57.
            const float lo = -20.0f + 7.0f * d, hi = 55.0f + d;
            out << d << " " << lo << " " << hi << "\n";
            char buf[32];
            for (int i = 0; i < 100000; ++i) {
                // Nine significant digits are enough to give back a float exactly, so the oracle
                // tests the values as drawn.
                std::snprintf(buf, sizeof buf, "%.9g\n", double(Particle_Random(lo, hi, d)));
                out << buf;
            }
            out << "end\n";
        }
    }
    const std::string verdict = RunPython("particle_random_oracle.py", path);
    std::remove(path.c_str());
    // One line per distribution is expected. Looking for FAIL alone would also pass if the script
    // had stopped early or printed nothing.
    EXPECT_EQ(std::count(verdict.begin(), verdict.end(), '\n'), 3) << verdict;
    EXPECT_EQ(verdict.find("FAIL"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("ok distribution 2"), std::string::npos) << verdict;
}

TEST_F(TypeTest, ADestroyedTypesParticlesAgeAndDieUnmovedUndrawnWithoutDeathSpawnsAndANewTypeTakesThemOver) {
    const int32_t spawned = ParticleType_Create();
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 2, 2, 0, 0);
    ParticleType_Life(t, 6, 6);
    ParticleType_Death(t, 3, spawned);
    ParticleType_Step(t, 1, spawned);
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 50, 50, t, 4);
    // Shows first that step spawning works, 4 + 4 = 8, so that its absence after the type is
    // destroyed means something. The system is then cleared and refilled to start again from age
    // 0.
    ParticleSystem_Update(s);
    ASSERT_EQ(ParticleSystem_ParticleCount(s), 8) << "four and their step spawns";
    ParticleSystem_ClearParticles(s);
    ParticleSystem_CreateParticles(s, 50, 50, t, 4);
    ParticleType_Destroy(t);
    for (int step = 1; step <= 3; ++step) {
        ParticleSystem_Update(s);
        ASSERT_EQ(ParticleSystem_ParticleCount(s), 4) << "no step spawns";
        for (const CParticle& p : Particles(s)) {
            EXPECT_EQ(p.age, step);
            EXPECT_EQ(p.x, 50.0f) << "not moved";
        }
    }
    EXPECT_TRUE(DrawSystem(s).empty()) << "not drawn";
    // A type made now takes the slot, and the particles with it.
    ASSERT_EQ(ParticleType_Create(), t);
    ParticleType_Shape(t, 1);
    ParticleType_Speed(t, 0, 0, 1, 0);
    // The fourth update since the particles were made. They take up movement again from x = 50,
    // where they had stood while the type was gone.
    ParticleSystem_Update(s);
    for (const CParticle& p : Particles(s)) EXPECT_GT(p.x, 50.0f) << "moved again under the new type";
    EXPECT_EQ(DrawSystem(s).size(), 4u);
    ParticleType_Destroy(t);
    // Updates five and six. The life of 6 stays with the particles from birth, although the type
    // that took the slot had the default life of 100. With the type gone again, the count must be
    // 0, where three death spawns from each of the four would have left 12.
    ParticleSystem_Update(s);
    ParticleSystem_Update(s);
    EXPECT_EQ(ParticleSystem_ParticleCount(s), 0) << "died at age 6";
    EXPECT_TRUE(g_Reports.empty());
}

}  // namespace
}  // namespace particletest
