// The keyboard controls screen while it captures row 1, the gamepad controls screen with the pictures of A
// and Start, and the statistics page scrolled to its last section, drawn by the game on the gl back end
// under a private Xvfb with llvmpipe, booted as quillrun boots it, with the star field hidden. Texts are
// checked against PIL's measure within 2 pixels with their colours, pictures by the box of their lit pixels.
// Each frame is written as controls_<name>.png in the working folder.
#include <gtest/gtest.h>

#include <array>
#include <string>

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
NEBULA_FUNCTION(keyboard_key_press);
NEBULA_FUNCTION(keyboard_key_release);
NEBULA_FUNCTION(window_set_fullscreen);
NEBULA_FUNCTION(instance_create);
NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_VARIABLE(visible);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(key_change);
NEBULA_VARIABLE(view_yview);

namespace {

using namespace screengl;

CInstance* First(int32_t object) {
    for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next) {
        if (p->objectIndex == object && !p->MarkedOrDeactivated()) return p;
    }
    return nullptr;
}

// A key tapped through the window layer: down for two frames, up for two.
void Tap(double key) {
    nebula::Call(nullptr, nullptr, fn::keyboard_key_press, {key});
    Run_TestRunFrames(2);
    nebula::Call(nullptr, nullptr, fn::keyboard_key_release, {key});
    Run_TestRunFrames(2);
}

// The next frame with the cycling hue near yellow, bright enough for every glyph edge to count as lit; the
// colour of the titles in it.
Rgb BrightFrame() {
    CInstance* controller = First(nebula::obj_main_control);
    EXPECT_NE(controller, nullptr);
    if (controller == nullptr) return kWhite;
    nebula::Set(controller, var::hue, 40);
    Run_TestRunFrames(1);
    return FromColour(
        nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {nebula::Get(controller, var::hue), 255, 255}).Real());
}

class ControlsGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
        nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                     [](CInstance* self, CInstance*) { nebula::Set(self, var::visible, 0); });  // the stars hidden
        nebula::SetGlobal(var::gamepad_mode, 0);
        nebula::Call(nullptr, nullptr, fn::window_set_fullscreen, {0});
        Run_TestRunFrames(5);
    }
    void TearDown() override {
        realboot::Shutdown();
        XvfbEnvironment::ExpectNoGlErrors();
    }
    void Go(int32_t room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        Run_TestRunFrames(2);
        ASSERT_EQ(Room_CurrentIndex(), room);
    }
    support::TempSaveArea saveArea_;
};

TEST_F(ControlsGL, TheKeyboardScreenCapturingRowOneShowsThePromptAndTheOtherBindings) {
    ASSERT_NO_FATAL_FAILURE(Go(nebula::rm_settings));
    CInstance* menu = First(nebula::obj_settings);
    ASSERT_NE(menu, nullptr);
    nebula::Set(menu, var::selected, 4);
    Tap(90);
    CInstance* screen = First(nebula::obj_settings_controls_keyboard);
    ASSERT_NE(screen, nullptr);
    nebula::Set(screen, var::selected, 1);
    Tap(90);
    ASSERT_EQ(nebula::Get(screen, var::key_change).Real(), 0);
    Run_TestRunFrames(40);  // the scales settled
    const Rgb title = BrightFrame();
    const Frame f = Read("controls_keyboard");
    ExpectText(f, "Keyboard Controls", kBig, 2.5, 512, 128, title);
    ExpectText(f, "Back", kNormal, 1, 512, 288, kWhite);
    ExpectText(f, "<Press a key>", kNormal, 2, 512, 336, kWhite);
    const char* const labels[] = {"Move right:", "Move up:", "Move down:", "Shoot:", "Pause:"};
    const char* const names[] = {"<Right>", "<Up>", "<Down>", "<Z>", "<Escape>"};
    for (int i = 2; i <= 6; ++i) {
        ExpectText(f, labels[i - 2], kNormal, 1, 504, 288 + 48 * i, kWhite, Align::kRight, false, 0, 511);
        ExpectText(f, names[i - 2], kNormal, 1, 520, 288 + 48 * i, kWhite, Align::kLeft, false, 512, 899);
    }
}

TEST_F(ControlsGL, TheGamepadScreenShowsTheStickAndThePicturesOfAAndStart) {
    ASSERT_NO_FATAL_FAILURE(Go(nebula::rm_settings));
    CInstance* menu = First(nebula::obj_settings);
    ASSERT_NE(menu, nullptr);
    nebula::Call(menu, menu, fn::instance_create, {0, 0, nebula::obj_settings_controls_gamepad});
    nebula::Call(menu, menu, fn::instance_deactivate_object, {nebula::obj_settings});
    Run_TestRunFrames(40);
    ASSERT_NE(First(nebula::obj_settings_controls_gamepad), nullptr);
    const Rgb title = BrightFrame();
    const Frame f = Read("controls_gamepad");
    ExpectText(f, "Gamepad Controls", kBig, 2.5, 512, 128, title);
    ExpectText(f, "Back", kNormal, 2, 512, 288, kWhite);
    ExpectText(f, "Move:", kNormal, 1, 504, 344, kWhite, Align::kRight, false, 0, 511);
    ExpectText(f, "Shoot:", kNormal, 1, 504, 400, kWhite, Align::kRight, false, 0, 511);
    ExpectText(f, "Pause:", kNormal, 1, 504, 456, kWhite, Align::kRight, false, 0, 511);
    // The pictures from x 520, their tops where the rows' middles less half their heights fall: the stick
    // 32 x 32 from y 328, A 24 x 24 from 388, Start 46 x 18 from 447. Each lies within its frame and fills
    // it but for a margin.
    const struct {
        const char* name;
        int x0, y0, w, h;
    } pictures[] = {{"stick", 520, 328, 32, 32}, {"A", 520, 388, 24, 24}, {"Start", 520, 447, 46, 18}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        const std::array<int, 4> box = LitBox(f, 512, p.y0 - 4, 620, p.y0 + p.h + 3);
        ASSERT_GE(box[0], 0);
        EXPECT_GE(box[0], p.x0);
        EXPECT_GE(box[1], p.y0);
        EXPECT_LE(box[2], p.x0 + p.w);
        EXPECT_LE(box[3], p.y0 + p.h);
        EXPECT_NEAR((box[0] + box[2]) / 2.0, p.x0 + p.w / 2.0, 2);
        EXPECT_NEAR((box[1] + box[3]) / 2.0, p.y0 + p.h / 2.0, 2);
        EXPECT_GE(box[2] - box[0], p.w - 8);
    }
}

TEST_F(ControlsGL, TheStatisticsAtTheLastSectionShowTheProgressRowsEitherSideOfTheMiddle) {
    ASSERT_NO_FATAL_FAILURE(Go(nebula::rm_statistics));
    CInstance* stats = First(nebula::obj_statistics);
    ASSERT_NE(stats, nullptr);
    nebula::Set(stats, var::selected, 6);
    Run_TestRunFrames(400);
    ASSERT_NEAR(nebula::Get(stats, var::view_yview, 0).Real(), 744, 0.01);
    const Rgb hue = BrightFrame();
    const Frame f = Read("controls_statistics");
    // On the screen 744 above the room: the wave mode's section from y 192, the progress from 288.
    ExpectText(f, "Wave Mode", kNormal, 1, 512, 192, hue);
    ExpectText(f, "Highscore:", kNormal, 1, 496, 240, kWhite, Align::kRight, false, 0, 511);
    ExpectText(f, "0", kNormal, 1, 528, 240, kWhite, Align::kLeft, false, 512, 899);
    ExpectText(f, "Overall progress", kNormal, 2, 512, 288, hue);
    const char* const labels[] = {"Achievement progress:", "Level Mode progress:", "??? progress:", "Total progress:"};
    for (int k = 0; k < 4; ++k) {
        ExpectText(f, labels[k], kNormal, 1, 496, 336 + 24 * k, kWhite, Align::kRight, false, 0, 511);
        ExpectText(f, "0%", kNormal, 1, 528, 336 + 24 * k, kWhite, Align::kLeft, false, 512, 899);
    }
    // Nothing below the last row.
    EXPECT_EQ(LitBox(f, 0, 430, 899, H - 1), (std::array<int, 4>{-1, -1, -1, -1}));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
