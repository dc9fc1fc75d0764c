// The co-op lobby drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, without the background stars, with player 1 joined on the keyboard: the two boxes'
// white outlines with their corners where the lobby puts them (within a pixel), "Player 1" in red and
// "Player 2" in blue above them, the red ship at (360, 384) with the red "Ready" below it, the keyboard's
// picture above player 1's box and none above player 2's, player 2's one-line prompt with the button
// picture after "Press", and no start prompt. The frame is written as coop_lobby.png in the
// working folder.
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
NEBULA_VARIABLE(player_controls);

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
double Distance(const Rgb& a, const Rgb& b) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(a[c] - b[c]));
    return d;
}

// What a pixel is: full white (outlines, text), the pictures' art grey #d0d0d0 as drawn, or a strong red
// or blue (the texts in those colours, and the ship's art #e0e0e0 blended red).
bool White(const Rgb& c) { return Distance(c, {255, 255, 255}) <= 8; }
bool Light(const Rgb& c) { return std::min({c[0], c[1], c[2]}) > 150; }  // white text, smoothed
bool Grey(const Rgb& c) { return Distance(c, {208, 208, 208}) <= 8; }
bool Red(const Rgb& c) { return c[0] > 150 && c[1] < 40 && c[2] < 40; }
bool Blue(const Rgb& c) { return c[2] > 150 && c[0] < 40 && c[1] < 40; }

struct Box {
    int left = W, top = H, right = -1, bottom = -1, count = 0;
};
// The pixels of the kind within [x0, x1] x [y0, y1], and the box around them.
template <typename Kind>
Box Find(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1, Kind kind) {
    Box b;
    for (int y = std::max(0, y0); y <= std::min(H - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(W - 1, x1); ++x) {
            if (!kind(Pixel(px, x, y))) continue;
            ++b.count;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

TEST(CoopModeGL, TheLobbyWithPlayer1OnTheKeyboardShowsBothBoxesTheRedShipReadyAndPlayer2sPrompt) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({"quillrun"})) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_coop_mode});
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_coop_mode);
    nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    CInstance* lobby = nullptr;
    nebula::With(nullptr, nullptr, nebula::obj_coop_init, [&](CInstance* self, CInstance*) { lobby = self; });
    ASSERT_NE(lobby, nullptr);
    nebula::Set(lobby, var::player_controls, 0, 0);  // as Z leaves it
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> px = Frame("coop_lobby.png");
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);

    // The outlines: each box's four corners white within a pixel, its inside and outside next to the
    // corner dark. Player 1's box is (256, 320)-(464, 448), player 2's (560, 320)-(768, 448).
    for (const std::array<int, 4>& box : {std::array<int, 4>{256, 320, 464, 448}, {560, 320, 768, 448}}) {
        for (const int x : {box[0], box[2]}) {
            for (const int y : {box[1], box[3]}) {
                SCOPED_TRACE("corner " + std::to_string(x) + "," + std::to_string(y));
                EXPECT_GT(Find(px, x - 1, y - 1, x + 1, y + 1, White).count, 0);
                const int in = x == box[0] ? 1 : -1, down = y == box[1] ? 1 : -1;
                EXPECT_EQ(Find(px, x + 3 * in, y + 3 * down, x + 6 * in, y + 6 * down, White).count, 0) << "inside";
                EXPECT_EQ(Find(px, x - 6 * in, y - 6 * down, x - 3 * in, y - 3 * down, White).count, 0) << "outside";
            }
        }
        // Along each edge, not only at the corners.
        const int mx = (box[0] + box[2]) / 2, my = (box[1] + box[3]) / 2;
        EXPECT_GT(Find(px, mx, box[1] - 1, mx, box[1] + 1, White).count, 0);
        EXPECT_GT(Find(px, mx, box[3] - 1, mx, box[3] + 1, White).count, 0);
        EXPECT_GT(Find(px, box[0] - 1, my, box[0] + 1, my, White).count, 0);
        EXPECT_GT(Find(px, box[2] - 1, my, box[2] + 1, my, White).count, 0);
    }

    // The names: "Player 1" red and "Player 2" blue, each centred on its box's x at 344, in no other colour.
    const Box name1 = Find(px, 300, 330, 420, 358, Red), name2 = Find(px, 604, 330, 724, 358, Blue);
    ASSERT_GT(name1.count, 20);
    ASSERT_GT(name2.count, 20);
    EXPECT_NEAR((name1.left + name1.right) / 2.0, 360, 3);
    EXPECT_NEAR((name2.left + name2.right) / 2.0, 664, 3);
    EXPECT_NEAR((name2.top + name2.bottom) / 2.0, 344, 3);
    EXPECT_EQ(Find(px, 604, 330, 724, 358, Light).count, 0);

    // Player 1 joined: the red ship, 44 x 32 around (360, 384), and "Ready" in red centred on (360, 424).
    const Box ship = Find(px, 330, 362, 390, 406, Red);
    ASSERT_GT(ship.count, 100);
    EXPECT_GE(ship.left, 338);
    EXPECT_LE(ship.right, 381);
    EXPECT_GE(ship.top, 368);
    EXPECT_LE(ship.bottom, 399);
    EXPECT_NEAR((ship.left + ship.right + 1) / 2.0, 360, 1.5);
    const Box ready = Find(px, 320, 412, 400, 436, Red);
    ASSERT_GT(ready.count, 20);
    EXPECT_NEAR((ready.left + ready.right) / 2.0, 360, 3);
    EXPECT_NEAR((ready.top + ready.bottom) / 2.0, 424, 3);
    EXPECT_EQ(Find(px, 258, 322, 462, 446, Light).count, 0) << "no prompt in player 1's box";

    // The keyboard's picture (96 x 40 around (360, 236)) above player 1's box; nothing above player 2's.
    const Box keys = Find(px, 300, 200, 420, 270, Grey);
    ASSERT_GT(keys.count, 100);
    EXPECT_EQ(keys.left, 312);
    EXPECT_EQ(keys.right, 407);
    EXPECT_EQ(keys.top, 216);
    EXPECT_EQ(keys.bottom, 255);
    EXPECT_EQ(Find(px, 600, 200, 730, 280, [](const Rgb& c) { return std::max({c[0], c[1], c[2]}) > 40; }).count, 0);

    // Player 2's prompt: "Press  " on one line centred on (664, 408), the keyboard being player 1's, and the
    // button picture (24 x 24, its rim in the art grey) at (696, 396), after "Press" where the two spaces
    // leave room (the text's font is narrower than the picture's place assumes: a few pixels stay between).
    const Box button = Find(px, 680, 380, 740, 430, Grey);
    ASSERT_GT(button.count, 50);
    EXPECT_EQ(button.left, 696);
    EXPECT_EQ(button.top, 396);
    EXPECT_EQ(button.right, 719);
    EXPECT_EQ(button.bottom, 419);
    const Box press = Find(px, 600, 396, 695, 420, Light);
    ASSERT_GT(press.count, 20);
    EXPECT_NEAR((press.top + press.bottom) / 2.0, 408, 3);
    EXPECT_NEAR(press.left, 664 - 3.5 * 7, 4) << "the seven characters centred on 664";
    EXPECT_LT(press.right, button.left);
    EXPECT_LT(button.left - press.right, 24) << "the picture in the gap after the word";
    EXPECT_EQ(Find(px, 722, 380, 766, 446, Light).count, 0) << "nothing right of the picture";
    EXPECT_EQ(Find(px, 562, 362, 766, 394, Light).count, 0) << "one line only";
    EXPECT_EQ(Find(px, 562, 422, 766, 446, Light).count, 0) << "one line only";

    // Not both joined: no start prompt below the boxes.
    EXPECT_EQ(Find(px, 300, 480, 724, 530, [](const Rgb& c) { return std::max({c[0], c[1], c[2]}) > 40; }).count, 0);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
