// Motion and look over 200 updates, and the quads drawn after each, against
// particle_motion_model.py: particles of four types with speed, direction
// and orientation increments and wiggles, gravity (down, up, sideways and
// none), growing and shrinking sizes, two- and three-colour blends and three
// alphas, some dying on the way. The model starts from the birth values read
// back from the system, so the generator is not modelled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ParticleFixture.h"

namespace particletest {
namespace {

using MotionTest = ParticleTest;

// The first two numbers of each group of four only decide how particles are born. The model is
// sent just the increment and wiggle, since it gets the birth values from the particles
// themselves.
struct TypeSettings {
    float speed[4], direction[4], orientation[4], size[4];
    bool relative;
    // Gravity is the amount followed by its direction in degrees, so {0.01f, 90} pulls up the
    // screen.
    float gravity[2];
    float scale[2];
    int32_t life[2];
    int32_t mode;  // PT_COLOUR_TWO or PT_COLOUR_THREE, else one colour
    int32_t colours[3];
    float alphas[3];
    int32_t shape;
};

// One row a type: speed, direction, orientation and size {min, max,
// increment, wiggle}, relative, gravity, scale, life, colours, alphas, shape.
// clang-format off
const TypeSettings kTypes[] = {
    {{1, 2, -0.005f, 0.4f}, {0, 360, 1.2f, 15}, {0, 90, 3, 20}, {0.3f, 0.6f, 0.001f, 0.1f}, false, {0.02f, 250},
     {1, 0.5f}, {150, 250}, PT_COLOUR_TWO, {0x2040F0, 0xF08010, 0}, {1, 0.3f, 0}, 1},
    {{0.5f, 1, 0.01f, 0.9f}, {0, 360, 0, 40}, {10, 20, -1, 5}, {0.2f, 0.25f, -0.002f, 0.03f}, true, {0, 0},
     {0.75f, 1.25f}, {120, 260}, PT_COLOUR_THREE, {0xFF0000, 0x00FF00, 0x0000FF}, {0.2f, 1, 0.5f}, 3},
    {{1.5f, 2, -0.05f, 0.2f}, {270, 300, 0.5f, 3}, {0, 0, 0, 0}, {1, 1, 0, 0.2f}, false, {0.01f, 90},
     {1, 1}, {300, 300}, PT_COLOUR_ONE, {0x808080, 0, 0}, {0.6f, 0.6f, 0.6f}, 7},
    {{1, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0.005f, 0}, {0.5f, 0.5f, 0, 0}, true, {0.01f, 180},
     {2, 0.25f}, {180, 220}, PT_COLOUR_THREE, {0x000000, 0xFFFFFF, 0x336699}, {1, 0.5f, 0.25f}, 2},
};
// clang-format on

std::string Num(double v) {
    char buf[40];
    // Nine significant digits keep a float's exact value through the text, so no difference can
    // come from the job file.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}
std::string List(std::initializer_list<double> values) {
    std::string s = "[";
    // The opening bracket alone has length 1, so the comma is put before every value but the
    // first.
    for (double v : values) s += (s.size() > 1 ? ", " : "") + Num(v);
    return s + "]";
}

// One line of the model: the state after an update and the quad drawn then.
struct ModelLine {
    // The fields stand in the order the model prints them and the test reads them. The corner
    // array holds four x, y pairs in order round the quad.
    int update, index, age;
    double x, y, speed, direction, angle, size;
    int64_t colour;
    double alpha;
    double corner[8];
    uint64_t vertexColour;
};

// Builds the system and writes its birth state to a job file, has the model compute all 200
// updates at once, then steps the real system and compares it line by line with the model's
// output.
TEST_F(MotionTest, TwoHundredUpdatesAndTheirQuadsEqualTheSinglePrecisionModel) {
    constexpr int32_t kUpdates = 200;
    // Both offsets are exact in binary, and not being zero they let the corner checks catch a draw
    // that leaves the system's position out.
    constexpr float kSystemX = 7.5f, kSystemY = -3.25f;
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_Position(s, kSystemX, kSystemY);
    // Only the test's own calls may advance or draw the system; an extra automatic update would
    // put it out of step with the model's lines.
    ParticleSystem_AutomaticUpdate(s, false);
    ParticleSystem_AutomaticDraw(s, false);
    std::string types;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        const TypeSettings& k = kTypes[i];
        const int32_t t = ParticleType_Create();
        // The id must equal the row number, because the texture check looks up kTypes by p.type
        // and the model receives the types as a list in row order.
        ASSERT_EQ(t, int32_t(i));
        ParticleType_Shape(t, k.shape);
        ParticleType_Speed(t, k.speed[0], k.speed[1], k.speed[2], k.speed[3]);
        ParticleType_Direction(t, k.direction[0], k.direction[1], k.direction[2], k.direction[3]);
        ParticleType_Orientation(t, k.orientation[0], k.orientation[1], k.orientation[2], k.orientation[3], k.relative);
        ParticleType_Size(t, k.size[0], k.size[1], k.size[2], k.size[3]);
        ParticleType_Gravity(t, k.gravity[0], k.gravity[1]);
        ParticleType_Scale(t, k.scale[0], k.scale[1]);
        ParticleType_Life(t, k.life[0], k.life[1]);
        if (k.mode == PT_COLOUR_TWO)
            ParticleType_Color2(t, k.colours[0], k.colours[1]);
        else if (k.mode == PT_COLOUR_THREE)
            ParticleType_Color3(t, k.colours[0], k.colours[1], k.colours[2]);
        else
            ParticleType_Color1(t, k.colours[0]);
        // All rows use the three-alpha form. A constant alpha is written as three equal values, as
        // in the third row's 0.6.
        ParticleType_Alpha3(t, k.alphas[0], k.alphas[1], k.alphas[2]);
        types += std::string(i ? ", " : "") + "{\"speed\": " + List({k.speed[2], k.speed[3]}) +
                 ", \"direction\": " + List({k.direction[2], k.direction[3]}) +
                 ", \"orientation\": " + List({k.orientation[2], k.orientation[3]}) +
                 ", \"relative\": " + (k.relative ? "true" : "false") + ", \"size\": " + List({k.size[2], k.size[3]}) +
                 ", \"gravity\": " + List({k.gravity[0], k.gravity[1]}) +
                 ", \"scale\": " + List({k.scale[0], k.scale[1]}) + ", \"mode\": " + std::to_string(k.mode) +
                 ", \"colours\": [" + std::to_string(k.colours[0]) + ", " + std::to_string(k.colours[1]) + ", " +
                 std::to_string(k.colours[2]) + "], \"alphas\": " + List({k.alphas[0], k.alphas[1], k.alphas[2]}) + "}";
        // Six particles a type make 24 in all, each type at its own spot: row 1 starts at 160,
        // 115.5. No update has run yet, so what is read next is the birth state.
        ParticleSystem_CreateParticles(s, 150.0f + 10 * float(i), 120.5f - 5 * float(i), t, 6);
    }
    std::string particles;
    for (const CParticle& p : Particles(s)) {
        particles += std::string(particles.empty() ? "" : ", ") + "{\"type\": " + std::to_string(p.type) +
                     ", \"life\": " + std::to_string(p.life) + ", \"x\": " + Num(p.x) + ", \"y\": " + Num(p.y) +
                     ", \"speed\": " + Num(p.speed) + ", \"direction\": " + Num(p.direction) +
                     ", \"angle\": " + Num(p.angle) + ", \"colour\": " + std::to_string(p.colour) +
                     ", \"alpha\": " + Num(p.alpha) + ", \"size\": " + Num(p.size) +
                     ", \"random\": " + std::to_string(p.random) + "}";
    }
    const std::string path = TempPath();
    {
        // The block ends the stream's life, which flushes and closes the job file before the model
        // is started on it.
        std::ofstream job(path);
        job << "{\"updates\": " << kUpdates << ", \"system\": " << List({kSystemX, kSystemY}) << ", \"types\": ["
            << types << "], \"particles\": [" << particles << "]}\n";
    }
    std::istringstream model(RunPython("particle_motion_model.py", path));
    std::remove(path.c_str());
    std::vector<ModelLine> lines;
    for (std::string text; std::getline(model, text);) {
        std::istringstream l(text);
        ModelLine m{};
        l >> m.update >> m.index >> m.age >> m.x >> m.y >> m.speed >> m.direction >> m.angle >> m.size >> m.colour >>
            m.alpha;
        for (double& c : m.corner) l >> c;
        l >> m.vertexColour;
        // A line with a missing or unreadable field leaves the stream failed and stops the test,
        // showing the text, instead of comparing against zeros.
        ASSERT_TRUE(l) << text;
        lines.push_back(m);
    }
    ASSERT_FALSE(lines.empty()) << "the model did not run";
    // This index runs on through all updates and is never reset: the model prints one line per
    // living particle, update by update.
    size_t at = 0;
    int32_t deaths = 0, clamped = 0;
    double worst = 0;
    for (int32_t u = 1; u <= kUpdates; ++u) {
        const int32_t before = ParticleSystem_ParticleCount(s);
        ParticleSystem_Update(s);
        // No type here spawns others and nothing is created in the loop, so a drop in the count is
        // exactly the number of deaths.
        deaths += before - ParticleSystem_ParticleCount(s);
        const std::vector<DrawnQuad> quads = DrawSystem(s);
        const std::vector<CParticle>& ps = Particles(s);
        // One quad per particle is what lets quads[i] be compared with ps[i]. It also relies on
        // the system drawing in stored order.
        ASSERT_EQ(quads.size(), ps.size()) << "update " << u;
        for (size_t i = 0; i < ps.size(); ++i, ++at) {
            ASSERT_LT(at, lines.size());
            const ModelLine& m = lines[at];
            const CParticle& p = ps[i];
            ASSERT_EQ(m.update, u);
            // These stop the test at once, because after one particle too many or too few every
            // later line would be compared with the wrong particle.
            ASSERT_EQ(m.index, int(i)) << "update " << u << ": the model kept another set of particles";
            const std::string where = "update " + std::to_string(u) + " particle " + std::to_string(i);
            EXPECT_EQ(p.age, m.age) << where;
            // A float minus a double is a double, so all three entries have the one type std::max
            // needs for a list. The value is only recorded in the test report.
            worst = std::max({worst, std::fabs(p.x - m.x), std::fabs(p.y - m.y)});
            // Neighbouring floats between 128 and 256 are about 0.000015 apart, so 1e-4 allows
            // some six steps of rounding at these positions. Ages and colours must match exactly,
            // and the corners get a wider 1e-3.
            EXPECT_NEAR(p.x, m.x, 1e-4) << where;
            EXPECT_NEAR(p.y, m.y, 1e-4) << where;
            EXPECT_NEAR(p.speed, m.speed, 1e-5) << where;
            EXPECT_NEAR(p.direction, m.direction, 1e-4) << where;
            EXPECT_NEAR(p.angle, m.angle, 1e-4) << where;
            EXPECT_NEAR(p.size, m.size, 1e-6) << where;
            EXPECT_EQ(p.colour, m.colour) << where;
            EXPECT_NEAR(p.alpha, m.alpha, 1e-6) << where;
            // By its increment alone, a size of 0.2 in the second row falls by 0.002 an update and
            // reaches 0 after 100 updates, before the row's shortest life of 120.
            clamped += p.size == 0.0f;
            const DrawnQuad& q = quads[i];
            // A quad is drawn as two triangles sharing the edge from corner 2 to corner 0. Vertex
            // 3, for example, is corner 2 again and is checked against m.corner[4] and
            // m.corner[5].
            const int corner[6] = {0, 1, 2, 2, 3, 0};
            for (int v = 0; v < 6; ++v) {
                EXPECT_NEAR(q.v[v].x, m.corner[2 * corner[v]], 1e-3) << where << " vertex " << v;
                EXPECT_NEAR(q.v[v].y, m.corner[2 * corner[v] + 1], 1e-3) << where << " vertex " << v;
                EXPECT_EQ(q.v[v].colour, m.vertexColour) << where << " vertex " << v;
            }
            EXPECT_EQ(q.texture, ShapeHandle(kTypes[p.type].shape)) << where;
        }
    }
    // Every line has to be used up, or the model kept particles that the system had already
    // removed.
    EXPECT_EQ(at, lines.size());
    // This and the next check make sure the settings really reach deaths and clamping; without
    // them a change to the table could quietly drop both from the test.
    EXPECT_GT(deaths, 3) << "some particles die on the way";
    EXPECT_GT(clamped, 0) << "a shrinking size stops at 0";
    RecordProperty("worst_position_difference", Num(worst));
}

}  // namespace
}  // namespace particletest
