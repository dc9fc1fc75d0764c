// The settings menu, the screen settings' full-screen switch and the pause menu drawn by the game on the gl
// back end under a private Xvfb (a 1280 x 1024 screen, so that full screen differs from the 1024 x 768
// window) with llvmpipe, booted as quillrun boots it, with the star field hidden and keys posted through the
// window layer. Each text's lit box is PIL's measure of that text within 2 pixels (ScreenFrameGL.h), in its
// colour; the window's size is xwininfo's, the display's the device's back buffer. Each frame is written as settings_<name>.png in the working folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "ScreenFrameGL.h"
#include "TextRecorder.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaCode.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(keyboard_key_press);
NEBULA_FUNCTION(keyboard_key_release);
NEBULA_FUNCTION(window_set_fullscreen);
NEBULA_FUNCTION(window_get_fullscreen);
NEBULA_FUNCTION(display_get_gui_width);
NEBULA_FUNCTION(scr_pause);
NEBULA_VARIABLE(visible);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(size);

namespace {

using namespace screengl;

CInstance* First(int32_t object) {
    for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next) {
        if (p->objectIndex == object && !p->MarkedOrDeactivated()) return p;
    }
    return nullptr;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        pclose(p);
    }
    return out;
}
int Field(const std::string& text, const char* name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? -99999 : std::atoi(text.c_str() + at + std::strlen(name));
}
std::string GameWindow() { return Output("xwininfo -name 'Nebula Raid' 2>&1"); }
// Frames until the game window has that size by xwininfo, for at most two seconds.
bool SizeBecomes(int w, int h) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        Run_TestRunFrames(1);
        const std::string info = GameWindow();
        if (Field(info, "Width:") == w && Field(info, "Height:") == h) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// A key tapped through the window layer: down for two frames, up for two.
void Tap(double key) {
    nebula::Call(nullptr, nullptr, fn::keyboard_key_press, {key});
    Run_TestRunFrames(2);
    nebula::Call(nullptr, nullptr, fn::keyboard_key_release, {key});
    Run_TestRunFrames(2);
}

Rgb TitleColour() {
    CInstance* controller = First(nebula::obj_main_control);
    EXPECT_NE(controller, nullptr);
    if (controller == nullptr) return kWhite;
    return FromColour(static_cast<uint32_t>(
        nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {nebula::Get(controller, var::hue), 255, 255}).Real()));
}

class SettingsGL : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
        menutest::TextRecorder::Start();
        nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                     [](CInstance* self, CInstance*) { nebula::Set(self, var::visible, 0); });  // the stars hidden
        nebula::SetGlobal(var::gamepad_mode, 0);
        // The start-up switched to full screen: the screens are read in the 1024 x 768 window.
        nebula::Call(nullptr, nullptr, fn::window_set_fullscreen, {0});
        ASSERT_TRUE(SizeBecomes(W, H)) << GameWindow();
    }
    void TearDown() override {
        menutest::TextRecorder::Stop();
        realboot::Shutdown();
        XvfbEnvironment::ExpectNoGlErrors();
    }
    support::TempSaveArea saveArea_;
};

TEST_F(SettingsGL, TheSettingsMenuShowsItsTitleInTheHueAndItsItemsFortyEightPixelsApart) {
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_settings});
    Run_TestRunFrames(40);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_settings);
    const Frame f = Read("settings_menu");
    ExpectText(f, "Settings", kBig, 2.5, 512, 128, TitleColour());
    const char* const items[] = {"Back", "Audio settings", "Screen settings", "Other settings", "Keyboard controls",
                                 "Reset progress"};
    for (int i = 0; i < 6; ++i) ExpectText(f, items[i], kNormal, i == 0 ? 2 : 1, 512, 288 + 48 * i, kWhite);
    // The reset question is drawn at opacity 0: nothing below the list (the main controller's input hints
    // stand in the corner, right of x 900).
    EXPECT_EQ(LitBox(f, 0, 610, 900, H - 1), (std::array<int, 4>{-1, -1, -1, -1}));
}

TEST_F(SettingsGL, TwoFullScreenConfirmsTakeTheWindowToTheScreenAndBackWithTheTextFollowing) {
    const std::string root = Output("xwininfo -root 2>&1");
    const int sw = Field(root, "Width:"), sh = Field(root, "Height:");
    ASSERT_EQ(sw, 1280) << root;
    ASSERT_EQ(sh, 1024) << root;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_settings});
    Run_TestRunFrames(2);
    CInstance* menu = First(nebula::obj_settings);
    ASSERT_NE(menu, nullptr);
    nebula::Set(menu, var::selected, 2);
    Tap(90);  // "Screen settings"
    CInstance* screen = First(nebula::obj_settings_screen);
    ASSERT_NE(screen, nullptr);
    nebula::Set(screen, var::selected, 1);
    Run_TestRunFrames(1);
    ASSERT_NE(menutest::TextRecorder::Drawn("Fullscreen - Off"), nullptr);
    const struct {
        bool full;
        int w, h;
        const char* line;
    } steps[] = {{true, sw, sh, "Fullscreen - On"}, {false, W, H, "Fullscreen - Off"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.line);
        Tap(90);
        EXPECT_EQ(nebula::CallValue(nullptr, nullptr, fn::window_get_fullscreen).IsTrue(), s.full);
        // The display is rebuilt at the screen's size and back. The X window itself follows only where a
        // window manager answers the full-screen request (this server has none): back in the window it is
        // 1024 x 768 by xwininfo again.
        Run_TestRunFrames(3);
        EXPECT_EQ(GR_DeviceState().backWidth, s.w);
        EXPECT_EQ(GR_DeviceState().backHeight, s.h);
        if (!s.full) {
            EXPECT_TRUE(SizeBecomes(W, H)) << GameWindow();
        }
        EXPECT_NE(GameWindow().find("IsViewable"), std::string::npos) << GameWindow();
        menutest::TextRecorder::Clear();
        Run_TestRunFrames(1);
        EXPECT_NE(menutest::TextRecorder::Drawn(s.line), nullptr);
        EXPECT_EQ(nebula::CallValue(nullptr, nullptr, fn::display_get_gui_width).Real(), 1024);
    }
}

TEST_F(SettingsGL, ThePauseMenuShowsTheLogoTitleItemsAndTheOpenQuestion) {
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(2);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    CInstance* controller = First(nebula::obj_level_control);
    ASSERT_NE(controller, nullptr);
    nebula::Call(controller, controller, fn::scr_pause);
    CInstance* pause = First(nebula::obj_pause);
    ASSERT_NE(pause, nullptr);
    nebula::Set(pause, var::warning, 1);  // the question open, "No" chosen, "Resume" highlighted
    Run_TestRunFrames(60);
    const Frame f = Read("settings_pause");
    const std::array<double, 2> logo = Centre(f, 200, 60, 824, 196);
    EXPECT_NEAR(logo[0], 512, 2);
    EXPECT_NEAR(logo[1], 128, 2);
    ExpectText(f, "Paused", kBig, 2.5, 512, 288, TitleColour());
    const char* const items[] = {"Resume", "Settings", "Exit"};
    for (int i = 0; i < 3; ++i) ExpectText(f, items[i], kNormal, i == 0 ? 3 : 1, 512, 368 + 64 * i, kWhite);
    ExpectText(f, "Yes", kNormal, 1, 384, 656, kWhite, Align::kCenter, false, 0, 511);
    ExpectText(f, "No", kNormal, 2, 640, 656, kWhite, Align::kCenter, false, 512, W - 1);
    // The question stands in the band about y 592, centred.
    const std::array<int, 4> question = LitBox(f, 0, 560, W - 1, 624);
    const std::array<double, 4> first = Measure("Are you sure you want to exit the current level?", kNormal, 1, 512, 0);
    EXPECT_NEAR(question[0], first[0], 2);
    EXPECT_NEAR(question[2], first[2], 2);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1280x1024x24"));
    return RUN_ALL_TESTS();
}
