// What the mode controllers draw, by the game on the gl back end under a private Xvfb with llvmpipe, booted
// as quillrun boots it, without the background stars:
//  - rm_level_mode (the tutorial, so no pop-up), the view turned by 10 degrees: in the screen's corners,
//    outside the view, the edge bands in the controller's hue at alpha 0.5 along the view's edge, fading to
//    black 64 pixels out;
//  - the same room with red at 0.5: a black part of the room tinted (128, 0, 0), then fading as
//    0.5 x (11/12)^n;
//  - rm_endless_mode with its ship taken away: the game-over text, white, centred on (512, 192).
// The frames are written as game_mode_bands.png, game_mode_level.png (the view level again),
// game_mode_red.png and game_mode_game_over.png in the working folder.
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
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(red);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);

namespace {

constexpr int32_t W = 1024, H = 768;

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
Rgb Pixel(const std::vector<uint32_t>& px, int x, int y) {
    const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    return {static_cast<double>((p >> 16) & 0xFF), static_cast<double>((p >> 8) & 0xFF), static_cast<double>(p & 0xFF)};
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
double Brightest(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }
void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}

CInstance* First(double object) {
    CInstance* first = nullptr;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) {
        first = self;
        return false;
    });
    return first;
}

// room entered, without the stars, with no shake and no wobble.
void Enter(int32_t room) {
    nebula::SetGlobal(var::level, 0);
    nebula::Call(nullptr, nullptr, fn::room_goto, {room});
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), room);
    DestroyAll(nebula::obj_background_particle);
    nebula::SetGlobal(var::screenshake, 0);
    nebula::SetGlobal(var::wobble, 0);
}

TEST(GameModeGL, BandsInTheHueOutsideTheTurnedViewARedTintThatFadesAndTheGameOverText) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({"quillrun"})) << miniworld::g_Log;
    Enter(nebula::rm_level_mode);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run_TestRunFrames(30), 30);  // the ship flown in
    CInstance* ctl = First(nebula::obj_level_control);
    ASSERT_NE(ctl, nullptr);

    // The bands. With the wobble off the step takes an eighth off the angle: 10 when drawn.
    nebula::Set(nullptr, var::view_angle, 0, 10 / 0.875);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_NEAR(nebula::Get(nullptr, var::view_angle, 0).Real(), 10, 1e-9);
    const std::vector<uint32_t> bands = Frame("game_mode_bands.png");
    const Rgb colour = Channels(
        nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {nebula::Get(ctl, var::hue), 255, 255}).Real());
    // Every lit pixel of the four corners (inside the main controller's one-pixel GUI frame, and away from
    // the HUD's bars at the bottom left) is the band colour at some strength up to half: half along the
    // view's edge, fading to black outwards.
    const std::array<std::array<int, 2>, 4> corners = {{{2, 2}, {W - 3, 2}, {2, H - 3}, {W - 3, H - 3}}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(std::to_string(corner[0]) + "," + std::to_string(corner[1]));
        const int sx = corner[0] < W / 2 ? 1 : -1, sy = corner[1] < H / 2 ? 1 : -1;
        double strongest = 0;
        int lit = 0, off = 0, faint = 0, strong = 0;
        for (int dy = 0; dy < 140; ++dy) {
            for (int dx = 0; dx < 260; ++dx) {
                const int x = corner[0] + sx * dx, y = corner[1] + sy * dy;
                if (x < 40 && y > 640) continue;  // the HUD
                const Rgb p = Pixel(bands, x, y);
                if (Brightest(p) < 6) continue;
                ++lit;
                const double k = Brightest(p) / Brightest(colour);
                const Rgb want = {colour[0] * k, colour[1] * k, colour[2] * k};
                if (Distance(p, want) > 3) ++off;
                strongest = std::max(strongest, k);
                faint += k < 0.25 ? 1 : 0;
                strong += k > 0.4 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 1000);
        EXPECT_LT(off, lit / 100 + 1);
        EXPECT_NEAR(strongest * Brightest(colour), 0.5 * Brightest(colour), 2);
        EXPECT_GT(faint, 20);
        EXPECT_GT(strong, 100);
    }
    // With the view level the same corners are black.
    nebula::Set(nullptr, var::view_angle, 0, 0);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> level = Frame("game_mode_level.png");
    for (const auto& corner : corners) {
        const int sx = corner[0] < W / 2 ? 1 : -1, sy = corner[1] < H / 2 ? 1 : -1;
        for (int d = 0; d < 40; ++d)
            EXPECT_LT(Brightest(Pixel(level, corner[0] + sx * (d + 40), corner[1] + sy * d)), 6);
    }

    // The red flash: set to 0.5 once the step has faded it.
    nebula::Set(ctl, var::red, 0.5 * 12 / 11);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_NEAR(nebula::Get(ctl, var::red).Real(), 0.5, 1e-12);
    std::vector<uint32_t> red = Frame("game_mode_red.png");
    const int rx = 200, ry = 300;  // black room, away from the ship and the HUD
    for (int n = 0; n <= 12; ++n) {
        SCOPED_TRACE(n);
        if (n > 0) {
            ASSERT_EQ(Run_TestRunFrames(1), 1);
            int32_t bw = W, bh = H;
            red.clear();
            ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &red));
        }
        const double want = 255 * 0.5 * std::pow(11.0 / 12.0, n);
        const Rgb p = Pixel(red, rx, ry);
        EXPECT_NEAR(p[0], want, 2);
        EXPECT_LE(p[1], 2);
        EXPECT_LE(p[2], 2);
    }

    // The game-over text of endless mode: the scores set after the mode's start (which sets the score to 0),
    // and the ship that the start made taken away.
    Enter(nebula::rm_endless_mode);
    if (HasFatalFailure()) return;
    nebula::SetGlobal(var::score_endless, 4321);
    nebula::SetGlobal(var::highscore_endless, 98765);
    DestroyAll(nebula::obj_player);
    ASSERT_EQ(Run_TestRunFrames(2), 2);
    const std::vector<uint32_t> over = Frame("game_mode_game_over.png");
    int left = W, right = -1, top = H, bottom = -1;
    int64_t white = 0;
    for (int y = 4; y < H / 2 + 100; ++y) {
        for (int x = 4; x < W - 4; ++x) {
            const Rgb p = Pixel(over, x, y);
            if (std::min({p[0], p[1], p[2]}) < 128) continue;
            ++white;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(white, 500);
    EXPECT_NEAR((left + right + 1) * 0.5, 512, 4);
    EXPECT_NEAR((top + bottom + 1) * 0.5, 192, 6);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
