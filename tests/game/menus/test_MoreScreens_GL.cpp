// The level and hardcore selections, the extras strip, an enemy list and the end of the credits drawn by the
// game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun boots it, with the star
// field hidden. Texts are checked against PIL's measure within 2 pixels with their colours, sprites by the
// box of their lit pixels. Each frame is written as more_screens_<name>.png in the working folder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "ScreenFrameGL.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaCode.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(instance_create);
NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_VARIABLE(visible);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(skin_pos);
NEBULA_VARIABLE(scroll);
NEBULA_VARIABLE(view_yview);

namespace {

using namespace screengl;

CInstance* First(int32_t object) {
    for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next) {
        if (p->objectIndex == object && !p->MarkedOrDeactivated()) return p;
    }
    return nullptr;
}

// The title colour of the frame just drawn.
Rgb HueColour() {
    CInstance* controller = First(nebula::obj_main_control);
    EXPECT_NE(controller, nullptr);
    if (controller == nullptr) return kWhite;
    return FromColour(
        nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {nebula::Get(controller, var::hue), 255, 255}).Real());
}

// The next frame with the cycling hue near yellow, bright enough for every glyph edge to count as lit.
void BrightFrame() {
    CInstance* controller = First(nebula::obj_main_control);
    ASSERT_NE(controller, nullptr);
    nebula::Set(controller, var::hue, 40);
    Run_TestRunFrames(1);
}

void Go(int32_t room, int32_t frames) {
    nebula::Call(nullptr, nullptr, fn::room_goto, {room});
    Run_TestRunFrames(frames);
    ASSERT_EQ(Room_CurrentIndex(), room);
}

TEST(MoreScreensGL, TheSelectionsTheExtrasAnEnemyListAndTheCreditsDrawInPlace) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                 [](CInstance* self, CInstance*) { nebula::Set(self, var::visible, 0); });  // the star field hidden
    nebula::SetGlobal(var::gamepad_mode, 0);

    // The level selection on "Back", level 1 completed: the title in the hue's colour, "Level 1" ending at
    // x 488 on y 432, "Completed" from x 536, "Level 2" white, "Level 3" red.
    for (int n = 0; n <= 30; ++n) nebula::SetGlobal(var::level_completed, n, n == 1 ? 1 : 0);
    nebula::SetGlobal(var::level_selected, 1);
    Go(nebula::rm_level_select, 40);
    {
        BrightFrame();
        const Frame f = Read("more_screens_level_select");
        ExpectText(f, "Level Mode", kBig, 2.5, 512, 128, HueColour());
        ExpectText(f, "Back", kNormal, 2, 512, 288, kWhite);
        ExpectText(f, "Tutorial", kNormal, 1, 512, 352, kWhite);
        ExpectText(f, "Level 1", kNormal, 1, 488, 432, kWhite, Align::kRight, false, 0, 511);
        ExpectText(f, "Completed", kNormal, 1, 536, 432, kWhite, Align::kLeft, false, 512, W - 1);
        ExpectText(f, "Level 2", kNormal, 1, 488, 480, kWhite, Align::kRight, false, 0, 511);
        ExpectText(f, "Level 3", kNormal, 1, 488, 528, kRed, Align::kRight, false, 0, 511);
        EXPECT_EQ(LitBox(f, 512, 470, W - 1, 540), (std::array<int, 4>{-1, -1, -1, -1}));  // no "Completed" there
    }

    // The hardcore selection on "Back": "Hardcore 1" at y 384, "Hardcore 5" in the hue's colour at y 576.
    nebula::SetGlobal(var::hardcore_selected, 1);
    Go(nebula::rm_hardcore_select, 40);
    {
        BrightFrame();
        const Frame f = Read("more_screens_hardcore_select");
        ExpectText(f, "Hardcore Mode", kBig, 2.5, 512, 128, HueColour());
        ExpectText(f, "Hardcore 1", kNormal, 1, 512, 384, kWhite);
        ExpectText(f, "Hardcore 5", kNormal, 1, 512, 576, HueColour());
    }

    // The extras on the strip's row with skin 1 chosen: its ship (drawn as sub-image 1) grown to 2 in the
    // middle at y 360, skin 0 to its left, skins 2 and 3 to its right.
    nebula::SetGlobal(var::skin_unlocked, 5);
    nebula::SetGlobal(var::skin, 1);
    Go(nebula::rm_extras, 1);
    CInstance* extras = First(nebula::obj_extras);
    ASSERT_NE(extras, nullptr);
    nebula::Set(extras, var::selected, 1);
    Run_TestRunFrames(120);
    ASSERT_NEAR(nebula::Get(extras, var::skin_pos).Real(), 384, 0.01);
    {
        BrightFrame();
        const Frame f = Read("more_screens_extras");
        ExpectText(f, "Extras", kBig, 2.5, 512, 128, HueColour());
        ExpectText(f, "Back", kNormal, 1, 512, 288, kWhite);
        ExpectText(f, "Enemy list", kNormal, 1, 512, 432, kWhite);
        ExpectText(f, "Hardcore enemy list", kNormal, 1, 512, 480, kWhite);
        // The ships are 44 x 32 with their origin at (22, 16), here at scale 2; the chosen one at full
        // opacity in the middle, the others at a quarter, too dark to count as lit.
        const std::array<int, 4> ship = LitBox(f, 452, 300, 572, 420);
        ASSERT_GE(ship[0], 0);
        EXPECT_NEAR((ship[0] + ship[2]) / 2.0, 512, 2);
        EXPECT_NEAR((ship[1] + ship[3]) / 2.0, 360, 2);
        EXPECT_NEAR(ship[2] - ship[0], 88, 4);
        EXPECT_NEAR(ship[3] - ship[1], 64, 4);
        EXPECT_EQ(LitBox(f, 300, 300, 450, 420), (std::array<int, 4>{-1, -1, -1, -1}));
    }

    // The enemy list opened from the extras, on "Back": the row-1 enemy centred at (512, 384).
    nebula::Call(extras, extras, fn::instance_create, {0, 0, nebula::obj_enemy_list});
    nebula::Call(extras, extras, fn::instance_deactivate_object, {nebula::obj_extras});
    Run_TestRunFrames(30);
    ASSERT_NE(First(nebula::obj_enemy_list), nullptr);
    ASSERT_EQ(nebula::Get(nullptr, var::view_yview, 0).Real(), 0);
    {
        BrightFrame();
        const Frame f = Read("more_screens_enemy_list");
        ExpectText(f, "Enemy list", kBig, 2.5, 512, 128, HueColour());
        ExpectText(f, "Back", kNormal, 2, 512, 288, kWhite);
        const std::array<int, 4> enemy = LitBox(f, 462, 340, 562, 428);
        ASSERT_GE(enemy[0], 0);
        EXPECT_NEAR((enemy[0] + enemy[2]) / 2.0, 512, 1);
        EXPECT_GE(enemy[0], 496);
        EXPECT_LE(enemy[2], 528);
        EXPECT_GE(enemy[1], 368);
        EXPECT_LE(enemy[3], 400);
    }

    // The credits near their end, scroll at -700: the text block's last line, the seventeenth thanked name,
    // ends above "Thanks for playing!", which hangs from scroll + 1280 = 580 at scale 2 in the hue's colour.
    Go(nebula::rm_credits, 1);
    CInstance* credits = First(nebula::obj_credits);
    ASSERT_NE(credits, nullptr);
    nebula::Set(credits, var::scroll, -699);
    Run_TestRunFrames(1);
    ASSERT_EQ(nebula::Get(credits, var::scroll).Real(), -699.5);
    {
        BrightFrame();
        const Frame f = Read("more_screens_credits");
        ExpectText(f, "Thanks for playing!", kNormal, 2, 512, 580, HueColour(), Align::kCenter, true);
        const std::array<int, 4> block = LitBox(f, 0, 0, W - 1, 575);
        ASSERT_GE(block[0], 0);
        EXPECT_LT(block[3], 580);
        // The block's last lit line is the last name, centred.
        const std::array<int, 4> last = LitBox(f, 0, block[3] - 12, W - 1, block[3] - 1);
        const std::array<double, 4> pil = Measure("Oskar Lindqvist", kNormal, 1, 512, 0);
        EXPECT_NEAR(last[0], pil[0], 2);
        EXPECT_NEAR(last[2], pil[2], 2);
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
