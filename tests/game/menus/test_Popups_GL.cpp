// A notification box drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, in the main menu with the star field hidden and the room cleared to grey so that the
// black box shows: once it has slid into place, the box covers x 592-1008 and y 16-112, the white title
// starts at (672, 32) and the icon is centred at (630, 48). Its last frame is drawn at full alpha. The frame
// is written as popup_settled.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Top/Quillon_Game.h"
#include "Window/Xvfb.h"
#include "game/NebulaCode.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(visible);
NEBULA_FUNCTION(scr_popup_create);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(popup_alpha);
NEBULA_VARIABLE(main_alpha);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;

struct Rgb {
    int r, g, b;
};

TEST(PopupsGL, ASettledNoticeIsABlackBoxWithItsTitleAndItsIconInPlace) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                 [](CInstance* self, CInstance*) { nebula::Set(self, var::visible, 0); });  // the star field hidden
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_menu});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_menu);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
    nebula::SetGlobal(var::main_alpha, 0);  // the menu's hint stays out of the way
    const double colour = 0x00FF00;          // the icon's blend: green
    nebula::Call(nullptr, nullptr, fn::scr_popup_create, {nebula::spr_skin2, colour, "New skin!", "Unlocked blue skin"});
    Run_TestRunFrames(79);
    CInstance* box = nullptr;
    for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next) {
        if (p->objectIndex == nebula::obj_popup) box = p;
    }
    ASSERT_NE(box, nullptr);
    nebula::Set(box, var::popup_alpha, 1.005);  // this frame at full alpha
    Run_TestRunFrames(1);

    int32_t bw = W, bh = H;
    std::vector<uint32_t> px;
    ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng("popup_settled.png", px, W, H);
    const auto at = [&](int x, int y) {
        const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    };
    const auto black = [&](int x, int y) {
        const Rgb c = at(x, y);
        return c.r < 8 && c.g < 8 && c.b < 8;
    };
    const auto grey = [&](int x, int y) {
        const Rgb c = at(x, y);
        return std::abs(c.r - kGrey) < 8 && std::abs(c.g - kGrey) < 8 && std::abs(c.b - kGrey) < 8;
    };

    // The box: black at its corners and edges inside, the grey room just outside.
    for (const auto& [x, y] : {std::pair{594, 18}, {1006, 18}, {594, 110}, {1006, 110}, {800, 100}, {620, 100}}) {
        EXPECT_TRUE(black(x, y)) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{589, 60}, {1011, 60}, {800, 13}, {800, 115}}) {
        EXPECT_TRUE(grey(x, y)) << x << "," << y;
    }
    // The bright pixels of the title's band start at (672, 32): white text.
    std::array<int, 4> title{W, H, -1, -1};
    int white = 0;
    for (int y = 20; y < 52; ++y) {
        for (int x = 660; x < 1000; ++x) {
            const Rgb c = at(x, y);
            if (c.r < 128) continue;
            title = {std::min(title[0], x), std::min(title[1], y), std::max(title[2], x), std::max(title[3], y)};
            white += c.r > 200 && c.g > 200 && c.b > 200;
        }
    }
    EXPECT_NEAR(title[0], 672, 3);
    EXPECT_NEAR(title[1], 32, 4);
    EXPECT_GT(white, 20);
    // The icon: its lit pixels (the ship in the green blend) are centred at (630, 48).
    std::array<int, 4> icon{W, H, -1, -1};
    for (int y = 20; y < 80; ++y) {
        for (int x = 596; x < 668; ++x) {
            const Rgb c = at(x, y);
            if (c.g < 40) continue;
            EXPECT_LT(c.r, 8) << x << "," << y;  // only the blend's channel
            icon = {std::min(icon[0], x), std::min(icon[1], y), std::max(icon[2], x), std::max(icon[3], y)};
        }
    }
    EXPECT_NEAR((icon[0] + icon[2]) / 2.0, 630, 1.5);
    EXPECT_NEAR((icon[1] + icon[3]) / 2.0, 48, 1.5);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
