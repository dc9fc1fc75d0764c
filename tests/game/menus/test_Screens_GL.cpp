// The first screens drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, with the star field hidden: the splash screen's warning and its studio screen at timer
// 50, the main menu with "Play" grown to 3, and the mode selection with hardcore mode locked. Each text's lit
// box is PIL's measure of that text (text_box.py: the font's face and size at the drawn scale, centred on the
// drawn point) within 2 pixels, and its glyph pixels have the text's colour. Each frame is written as
// first_screens_<name>.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
#include "game/menus/ScreenFrameGL.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(visible);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(view_rot);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(mode_selected);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(bg_alpha);
NEBULA_VARIABLE(size);

namespace {

using namespace screengl;

CInstance* First(int32_t object) {
    for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next) {
        if (p->objectIndex == object && !p->MarkedOrDeactivated()) return p;
    }
    return nullptr;
}

TEST(FirstScreensGL, TheSplashTheMainMenuAndTheModeSelectionShowTheirTextsInPlace) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                 [](CInstance* self, CInstance*) { nebula::Set(self, var::visible, 0); });  // the star field hidden
    nebula::SetGlobal(var::gamepad_mode, 0);

    // The warning: "WARNING" at scale 2 about (512, 208), the keyboard wording below, centred at y 608.
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_splash_screen});
    Run_TestRunFrames(3);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_splash_screen);
    const Frame warning = Read("first_screens_warning");
    ExpectText(warning, "WARNING", kBig, 2, 512, 208, kWhite);
    const std::array<int, 4> wording = LitBox(warning, 0, 560, W - 1, 660);
    const std::array<double, 4> first = Measure("Press Escape to quit the game immediately.", kBig, 1, 512, 0);
    EXPECT_NEAR(wording[0], first[0], 2);
    EXPECT_NEAR(wording[2], first[2], 2);
    EXPECT_LT(wording[1], 590);
    EXPECT_GT(wording[3], 626);

    // The studio screen at timer 50: the logo centred at (512, 384), "A game by" at y 224.
    CInstance* splash = First(nebula::obj_splash_screen);
    ASSERT_NE(splash, nullptr);
    nebula::Set(splash, var::warning, 0);
    nebula::Set(splash, var::timer, 49);
    nebula::Set(splash, var::bg_alpha, std::pow(0.9375, 49));
    Run_TestRunFrames(1);
    ASSERT_EQ(nebula::Get(splash, var::timer).Real(), 50);
    const Frame studio = Read("first_screens_studio");
    const std::array<double, 2> logo = Centre(studio, 300, 250, 724, 518);
    EXPECT_NEAR(logo[0], 512, 2);
    EXPECT_NEAR(logo[1], 384, 2);
    // The studio screen sets no vertical alignment: the one in effect is what the main controller's GUI pass
    // left at the end of the frame before, the top, so "A game by" hangs from y 224.
    ExpectText(studio, "A game by", kBig, 1, 512, 224, kWhite, Align::kCenter, true);
    EXPECT_EQ(LitBox(studio, 0, 0, W - 1, 200), (std::array<int, 4>{-1, -1, -1, -1}));  // no warning left

    // The main menu, faded in, "Play" grown to 3, the view held straight for the frame read.
    nebula::SetGlobal(var::main_alpha, 1);
    nebula::SetGlobal(var::selected, 0);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_menu});
    Run_TestRunFrames(80);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_menu);
    CInstance* controller = First(nebula::obj_main_control);
    ASSERT_NE(controller, nullptr);
    nebula::Set(controller, var::view_rot, 359);
    nebula::Set(nullptr, var::view_angle, 0, 0);
    Run_TestRunFrames(1);
    const Frame menu = Read("first_screens_main_menu");
    const std::array<double, 2> game = Centre(menu, 200, 90, 824, 230);
    EXPECT_NEAR(game[0], 512, 2);
    EXPECT_NEAR(game[1], 160, 2);
    CInstance* obj = First(nebula::obj_menu);
    ASSERT_NE(obj, nullptr);
    ASSERT_NEAR(nebula::Get(obj, var::size, 0).Real(), 3, 1e-6);
    const char* const items[] = {"Play", "Settings", "Leaderboards", "Statistics", "Extras", "Credits", "Save & Quit"};
    for (int i = 0; i < 7; ++i) ExpectText(menu, items[i], kNormal, i == 0 ? 3 : 1, 512, 288 + 48 * i, kWhite);

    // The mode selection, hardcore mode locked and "Back" highlighted: the title in the hue's colour, "???" in
    // red.
    nebula::SetGlobal(var::hardcore_unlocked, 0);
    nebula::SetGlobal(var::mode_selected, 0);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_mode_select});
    Run_TestRunFrames(40);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_mode_select);
    const Frame modes = Read("first_screens_mode_select");
    controller = First(nebula::obj_main_control);
    ASSERT_NE(controller, nullptr);
    const uint32_t c = static_cast<uint32_t>(
        nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {nebula::Get(controller, var::hue), 255, 255}).Real());
    ExpectText(modes, "Select Game Mode", kBig, 2.5, 512, 128,
               Rgb{static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)});
    ExpectText(modes, "???", kNormal, 1, 512, 384, Rgb{255, 0, 0});
    ExpectText(modes, "Back", kNormal, 2, 512, 288, kWhite);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
