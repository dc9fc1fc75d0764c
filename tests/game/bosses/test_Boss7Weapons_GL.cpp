// Boss 7's weapons drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, in rm_level_mode emptied and cleared to grey, without the background stars, each by
// the engine's default drawing:
//  - a column of 18 arrows 16 steps along pth_boss_7_arrow_r (an obj_boss_7 above the room stands in for
//    the boss): each drawn where it is in its own hue, faded in as far as it has come, the hues a band from
//    red at the top to green at the bottom;
//  - a grenade's ring of projectiles 30 steps after its explosion: each drawn where it is in the one colour
//    of the explosion, the whole ring turned one way from where it set out.
// The frames are written as boss_7_arrows.png and boss_7_projectiles.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../enemies/EnemyScene.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(dir_arrow);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(turn_dir);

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
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    if (ix < 0 || iy < 0 || ix >= W || iy >= H) return {-1, -1, -1};
    const uint32_t p = px[static_cast<size_t>(iy) * W + static_cast<size_t>(ix)];
    return {static_cast<double>((p >> 16) & 0xFF), static_cast<double>((p >> 8) & 0xFF),
            static_cast<double>(p & 0xFF)};
}
// A colour 0x00BBGGRR as red, green, blue.
Rgb Channels(double colour) {
    const auto c = static_cast<uint32_t>(colour);
    return {static_cast<double>(c & 0xFF), static_cast<double>((c >> 8) & 0xFF), static_cast<double>((c >> 16) & 0xFF)};
}
double Distance(const Rgb& a, const Rgb& b) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(a[c] - b[c]));
    return d;
}
// The hue of a colour in degrees, 0 to below 360.
double Hue(const Rgb& c) {
    const double hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
    if (hi == lo) return 0;
    double h;
    if (hi == c[0]) {
        h = 60 * (c[1] - c[2]) / (hi - lo);
    } else if (hi == c[1]) {
        h = 60 * (2 + (c[2] - c[0]) / (hi - lo));
    } else {
        h = 60 * (4 + (c[0] - c[1]) / (hi - lo));
    }
    return h < 0 ? h + 360 : h;
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
std::vector<CInstance*> InstancesOf(double object) {
    std::vector<CInstance*> all;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { all.push_back(self); });
    return all;
}
CInstance* Create(double object, double x, double y) {
    return nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, x, y, object));
}
void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}

// The play room emptied, grey, without the stars.
void EmptyGreyRoom() {
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    enemyscene::ClearRoom();
    DestroyAll(nebula::obj_background_particle);
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}

TEST(Boss7WeaponsGL, AColumnOfArrowsShowsABandOfHuesAndAGrenadesProjectilesARingInOneColour) {
    support::TempSaveArea saveArea;
    EmptyGreyRoom();
    if (HasFatalFailure()) return;

    // The column, as the boss makes one, its sprite's own colour (255, 255, 128) tinted by each hue.
    CInstance* boss = Create(nebula::obj_boss_7, 512, -400);
    ASSERT_NE(boss, nullptr);
    nebula::Set(boss, var::dir_arrow, 1);
    boss->alarm[0] = -1;  // a stand-in: never set up, so it stays above the room and its dir_arrow stays
    std::vector<CInstance*> arrows;
    for (int i = 0; i < 18; ++i) arrows.push_back(Create(nebula::obj_boss_7_arrow, 512, 8 + 24 * i));
    ASSERT_EQ(Run_TestRunFrames(16), 16);
    const std::vector<uint32_t> column = Frame("boss_7_arrows.png");
    const Rgb sprite = {255, 255, 128};
    int checked = 0;
    double lastHue = -1;
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        CInstance* a = arrows[static_cast<size_t>(i)];
        const double ax = Real(a, var::x), ay = Real(a, var::y), alpha = Real(a, var::image_alpha);
        EXPECT_GT(ax, 690);
        EXPECT_LT(ax, 710);
        if (ay < 8) continue;  // the top one runs above the room here
        const Rgb tint = Channels(nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {(8 + 24 * i) * 0.25, 255, 255}).Real());
        Rgb expected;
        for (int c = 0; c < 3; ++c) expected[c] = alpha * sprite[c] * tint[c] / 255 + (1 - alpha) * kGrey;
        const Rgb drawn = Pixel(column, ax, ay);
        EXPECT_LT(Distance(drawn, expected), 16) << drawn[0] << " " << drawn[1] << " " << drawn[2];
        // Down the column the hue only grows.
        const double hue = Hue(drawn);
        EXPECT_GT(hue, lastHue);
        lastHue = hue;
        ++checked;
        // Nothing drawn a column's width to either side.
        EXPECT_LT(Distance(Pixel(column, ax - 40, ay), {kGrey, kGrey, kGrey}), 8);
        EXPECT_LT(Distance(Pixel(column, ax + 40, ay), {kGrey, kGrey, kGrey}), 8);
    }
    EXPECT_GE(checked, 17);
    EXPECT_LT(lastHue, 160);  // green at the bottom
    EXPECT_GT(lastHue, 100);

    // The ring: the grenade explodes where it lies; its shake pulse goes at once, so that the view stays.
    enemyscene::ClearRoom();
    Run_TestRunFrames(1);
    CInstance* g = Create(nebula::obj_boss_7_grenade, 512, 384);
    ASSERT_NE(g, nullptr);
    nebula::Call(g, g, fn::instance_destroy);
    DestroyAll(nebula::obj_screenshake_instance);
    std::vector<CInstance*> ring = InstancesOf(nebula::obj_boss_7_projectile);
    ASSERT_GE(ring.size(), 8u);
    ASSERT_LE(ring.size(), 12u);
    std::sort(ring.begin(), ring.end(), [](const CInstance* a, const CInstance* b) { return a->id < b->id; });
    const double colour = Real(ring[0], var::image_blend), turn = Real(ring[0], var::turn_dir);
    ASSERT_EQ(Run_TestRunFrames(30), 30);
    const std::vector<uint32_t> burst = Frame("boss_7_projectiles.png");
    const Rgb one = Channels(colour);
    for (size_t i = 0; i < ring.size(); ++i) {
        SCOPED_TRACE(i);
        CInstance* p = ring[i];
        const double px = Real(p, var::x), py = Real(p, var::y);
        EXPECT_LT(Distance(Pixel(burst, px, py), one), 24);
        // Where it lies about the explosion, against the heading it set out on: turned the ring's way.
        double turned = std::atan2(384 - py, px - 512) * 180 / M_PI - 360.0 * static_cast<double>(i) / ring.size();
        while (turned > 180) turned -= 360;
        while (turned < -180) turned += 360;
        EXPECT_GT(turned * turn, 0) << turned;
        EXPECT_GT(std::fabs(turned), 5);
        EXPECT_LT(std::fabs(turned), 30);
        EXPECT_GT(std::hypot(px - 512, py - 384), 80);
    }

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
