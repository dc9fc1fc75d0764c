// Boss 4 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun boots
// it, in rm_level_mode emptied and cleared to grey, without the background stars, each wave put as its stage
// puts it:
//  - the saucer in the middle of its first spin, with the spiral of its shots about it;
//  - the two monsters in mode 2 with the beam joining them and a half-grown ball at its centre. The beam,
//    drawn additively, lights the grey along the monsters' angle through their centre point, and stays
//    within its 16-pixel-thick box (at most 1.1 times) across it.
// The frames are written as boss_4_spin.png and boss_4_beam.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "PutBoss.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(ypos);
NEBULA_VARIABLE(ang);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_xscale);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;  // each channel of the room's colour here

using Rgb = std::array<double, 3>;

std::vector<uint32_t> Frame(const std::string& png) {
    int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
    EXPECT_EQ(bw, W);
    EXPECT_EQ(bh, H);
    std::vector<uint32_t> px;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    EXPECT_EQ(px.size(), static_cast<size_t>(W) * H);
    if (px.size() == static_cast<size_t>(W) * H) support::WriteFramePng(png, px, W, H);
    return px;
}
Rgb Pixel(const std::vector<uint32_t>& px, double x, double y) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= W || iy >= H) return {-1, -1, -1};
    const uint32_t p = px[static_cast<size_t>(iy) * W + static_cast<size_t>(ix)];
    return {static_cast<double>((p >> 16) & 0xFF), static_cast<double>((p >> 8) & 0xFF), static_cast<double>(p & 0xFF)};
}
// Brighter than the grey in some channel: lit by an additive draw (or anything drawn there).
bool Lit(const Rgb& c) { return std::max({c[0], c[1], c[2]}) > kGrey + 24; }
bool Grey(const Rgb& c) {
    for (double v : c) {
        if (std::fabs(v - kGrey) > 8) return false;
    }
    return true;
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}

// The play room emptied, grey, without the stars.
void EmptyGreyRoom() {
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    enemyscene::ClearRoom();
    DestroyAll(nebula::obj_background_particle);
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}

TEST(Boss4GL, TheSaucerMidSpinWithItsSpiralAndTheBeamJoiningTheMonstersWithAHalfGrownBall) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    // The saucer, 90 steps into its first spin.
    EmptyGreyRoom();
    if (HasFatalFailure()) return;
    CInstance* u = nebula::FindInstance(bosstest::PutBoss(
        20, {{nebula::obj_boss_4_ufo, 512, 384, {{&var::scale, 2.5}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 6}}}})[0]);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(Run_TestRunFrames(480 + 89), 480 + 89);
    ASSERT_EQ(Real(u, var::rotate), 1);
    const std::vector<uint32_t> spin = Frame("boss_4_spin.png");
    {
        const double ux = Real(u, var::x), uy = Real(u, var::y);
        // The saucer (its art under the dark red of hue 6, turned upright by the spin) over the grey.
        EXPECT_FALSE(Grey(Pixel(spin, ux, uy + 40)));
        EXPECT_TRUE(Grey(Pixel(spin, ux + 60, uy + 40)));
        // The spiral: shots on the circles about the saucer, out to far from it.
        int lit = 0;
        for (int r = 80; r <= 320; r += 10) {
            int on = 0;
            for (int a = 0; a < 360; a += 1) {
                on += !Grey(Pixel(spin, ux + r * std::cos(a * M_PI / 180), uy - r * std::sin(a * M_PI / 180)));
            }
            lit += on;
        }
        EXPECT_GT(lit, 20);
    }

    // The monsters in mode 2, 50 steps in: the beam with a ball of scale 1.275 at its centre. The sparks and
    // shots fly at random: seeded, so that the same few lie across the points looked at in every run.
    EmptyGreyRoom();
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {2});
    std::vector<CInstance*> m;
    for (int n = 1; n <= 2; ++n) {
        m.push_back(nebula::FindInstance(bosstest::PutBoss(
            20, {{nebula::obj_boss_4_monster,
                  512,
                  384,
                  {{&var::number, static_cast<double>(n)}, {&var::scale, 2}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 6}}}})[0]));
        ASSERT_NE(m.back(), nullptr);
    }
    ASSERT_EQ(Run_TestRunFrames(650), 650);
    ASSERT_EQ(Real(m[0], var::mode), 2);
    std::vector<CInstance*> beams;
    nebula::With(nullptr, nullptr, nebula::obj_boss_4_monster_laser,
                 [&](CInstance* self, CInstance*) { beams.push_back(self); });
    ASSERT_EQ(beams.size(), 1u);
    const std::vector<uint32_t> beam = Frame("boss_4_beam.png");
    const double cx = Real(beams[0], var::x), cy = Real(beams[0], var::y), a = Real(beams[0], var::image_angle);
    EXPECT_NEAR(cx, Real(m[0], var::xpos), 1e-3);
    EXPECT_NEAR(cy, Real(m[0], var::ypos), 1e-3);
    const double ux = std::cos(a * M_PI / 180), uy = -std::sin(a * M_PI / 180);  // along, y down
    const double vx = -uy, vy = ux;                                              // across
    // Lit along the axis away from the ball and the monsters (the art is a bright line down the middle of
    // its box); nothing of it beyond the box's edge, 8 (at most 8.8) across, + 2.
    // The ball's sparks and the shots fly about at random: of the 24 points beside the beam, a few may be
    // covered by one of them, not more.
    int beside = 0, off = 0;
    for (double t : {-100.0, -90.0, -80.0, -70.0, -60.0, -50.0, 50.0, 60.0, 70.0, 80.0, 90.0, 100.0}) {
        SCOPED_TRACE("along " + std::to_string(t));
        EXPECT_TRUE(Lit(Pixel(beam, cx + t * ux, cy + t * uy)));
        for (double side : {-12.0, 12.0}) {
            ++beside;
            off += !Grey(Pixel(beam, cx + t * ux + side * vx, cy + t * uy + side * vy));
        }
    }
    EXPECT_EQ(beside, 24);
    EXPECT_LE(off, 3);
    // Beyond the box's end (144 from the centre, 2 more for the edge) along the axis: grey, past the monsters.
    for (double t : {-190.0, 190.0}) EXPECT_TRUE(Grey(Pixel(beam, cx + t * ux, cy + t * uy)));

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
