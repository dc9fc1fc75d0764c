// The ship's scripted scene (ShipScene.h) drawn by the game on the gl back end under a private Xvfb with
// llvmpipe, booted as quillrun boots it (its block, its functions, its references) and playing back the
// scene's recording that ship_model.py writes. At frame 600 the ship keeps still with fire held: its box is
// centred on its (x, y) in the skin's colour, and its bullets' streaks stand above it. The after-images have
// no events yet and are not shown. The frame is written as ship_scene_600.png in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "ShipScene.h"
#include "Top/Quillon_Game.h"
#include "Win32/QuillonM.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(image_angle);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int32_t kShotFrame = 600;

struct Rgb {
    int r, g, b;
};
Rgb Pixel(const std::vector<uint32_t>& px, int x, int y) {
    const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}
// The first skin's green over the ship sprite's light grey (224), and the bullets' yellow.
bool ShipGreen(const Rgb& c) { return c.g > 150 && c.r > 60 && c.r < c.g - 60 && c.b < 40; }
bool BulletYellow(const Rgb& c) { return c.r > 200 && c.g > 180 && c.b > 30 && c.b < 120; }

TEST(ShipSceneGL, AtFrame600TheShipIsCentredOnItsPlaceInItsSkinColourUnderItsBullets) {
    support::TempSaveArea saveArea;
    const std::string recording = testing::TempDir() + std::to_string(getpid()) + "_ship_scene_gl.rec";
    const RunResult made =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/ship_model.py scene " +
                                          recording + " " + std::to_string(kShotFrame + 10));
    ASSERT_EQ(made.code, 0) << made.out;
    ASSERT_TRUE(gameboot::Boot({"quillrun", "-playback", recording})) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_endless_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_endless_mode);
    const double id = shipscene::Build();
    for (int32_t frame = 2; frame <= kShotFrame; ++frame) {
        shipscene::AtFrame(frame);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    CInstance* ship = nebula::FindInstance(id);
    ASSERT_NE(ship, nullptr);
    const double sx = nebula::Get(ship, var::x).Real(), sy = nebula::Get(ship, var::y).Real();
    EXPECT_EQ(nebula::Get(ship, var::hspeed).Real(), 0);
    EXPECT_EQ(nebula::Get(ship, var::vspeed).Real(), 0);
    EXPECT_EQ(nebula::Get(ship, var::image_angle).Real(), 0);

    int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
    ASSERT_EQ(bw, W);
    ASSERT_EQ(bh, H);
    std::vector<uint32_t> px;
    ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng("ship_scene_600.png", px, W, H);

    // The ship's box: the green pixels within 40 of its place. The 44 x 32 sprite's origin is (22, 16), so
    // the box's middle lies half a pixel up and left of (x, y).
    int left = W, right = -1, top = H, bottom = -1;
    for (int y = static_cast<int>(sy) - 40; y <= static_cast<int>(sy) + 40; ++y) {
        for (int x = static_cast<int>(sx) - 40; x <= static_cast<int>(sx) + 40; ++x) {
            if (x < 0 || y < 0 || x >= W || y >= H || !ShipGreen(Pixel(px, x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left) << "no ship at " << sx << ", " << sy;
    EXPECT_NEAR((left + right) / 2.0 + 0.5, sx, 1);
    EXPECT_NEAR((top + bottom) / 2.0 + 0.5, sy, 1);
    EXPECT_NEAR(right - left + 1, 44, 2);
    EXPECT_NEAR(bottom - top + 1, 32, 2);
    // Its body in the skin's colour times the sprite's grey: 126, 253, 0 at 224 / 255.
    const Rgb body = Pixel(px, static_cast<int>(sx) - 10, static_cast<int>(sy) + 4);
    EXPECT_NEAR(body.r, 126 * 224 / 255.0, 3);
    EXPECT_NEAR(body.g, 253 * 224 / 255.0, 3);
    EXPECT_NEAR(body.b, 0, 3);
    // The bullets' streaks above it, and none below.
    int above = 0, below = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = static_cast<int>(sx) - 60; x <= static_cast<int>(sx) + 60; ++x) {
            if (!BulletYellow(Pixel(px, x, y))) continue;
            if (y < sy - 24) ++above;
            if (y > sy + 16) ++below;
        }
    }
    EXPECT_GT(above, 200);
    EXPECT_EQ(below, 0);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
