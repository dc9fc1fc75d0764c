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
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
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

constexpr int32_t W = 1024, H = 768;
constexpr int kBig = 14, kNormal = 12;  // fnt_big's and fnt_normal's sizes

struct Rgb {
    int r, g, b;
};
struct Frame {
    std::vector<uint32_t> px;
    Rgb At(int x, int y) const {
        const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    // A grey level above 64, as text_box.py counts lit.
    bool Lit(int x, int y) const {
        const Rgb c = At(x, y);
        return (c.r * 299 + c.g * 587 + c.b * 114) / 1000 > 64;
    }
};

Frame Read(const char* name) {
    Frame f;
    int32_t bw = W, bh = H;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &f.px));
    EXPECT_EQ(f.px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng(std::string("first_screens_") + name + ".png", f.px, W, H);
    if (f.px.size() != static_cast<size_t>(W) * H) f.px.assign(static_cast<size_t>(W) * H, 0);
    return f;
}

// The lit pixels' box within a region, PIL's way: {left, top, right + 1, bottom + 1}; all -1 when none.
std::array<int, 4> LitBox(const Frame& f, int x0, int y0, int x1, int y1) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = std::max(y0, 1); y <= std::min(y1, H - 2); ++y) {
        for (int x = std::max(x0, 1); x <= std::min(x1, W - 2); ++x) {  // inside the GUI frame
            if (!f.Lit(x, y)) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    }
    return box;
}

// PIL's measure (text_box.py).
enum class Align { kMiddle, kTop };
std::array<double, 4> Measure(const std::string& text, int size, double scale, double cx, double cy,
                              Align align = Align::kMiddle) {
    const RunResult r = RunProgram(support::Python(), support::SourceDir() + "/tests/game/menus/text_box.py " +
                                                          std::to_string(size) + " " + std::to_string(scale) + " " +
                                                          std::to_string(cx) + " " + std::to_string(cy) + " '" + text +
                                                          "'" + (align == Align::kTop ? " top" : ""));
    std::array<double, 4> box{};
    EXPECT_EQ(std::sscanf(r.out.c_str(), "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]), 4) << r.out;
    return box;
}

// The text's lit box in the band of its line equals PIL's measure within 2 pixels, and its glyph pixels are
// the colour want (each pixel's channels in want's proportions: the glyphs' smoothed edges are darker).
void ExpectText(const Frame& f, const std::string& text, int size, double scale, double cx, double cy, Rgb want,
                Align align = Align::kMiddle) {
    SCOPED_TRACE(text);
    const std::array<double, 4> pil = Measure(text, size, scale, cx, cy, align);
    const int half = static_cast<int>(std::ceil(size * scale * 0.75));
    const int mid = static_cast<int>(align == Align::kTop ? cy + half * 2 / 3 : cy);
    const std::array<int, 4> lit = LitBox(f, 0, mid - half, W - 1, mid + half);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(lit[k], pil[k], 2) << "edge " << k;
    int matching = 0, glyph = 0;
    for (int y = std::max(lit[1], 0); y < lit[3]; ++y) {
        for (int x = std::max(lit[0], 0); x < lit[2]; ++x) {
            const Rgb c = f.At(x, y);
            const int top = std::max({c.r, c.g, c.b});
            if (top < 128) continue;
            ++glyph;
            const auto near = [&](int got, int wanted) { return std::abs(got * 255 / top - wanted) <= 24; };
            matching += near(c.r, want.r) && near(c.g, want.g) && near(c.b, want.b);
        }
    }
    EXPECT_GT(glyph, 10);
    EXPECT_GE(matching, glyph * 9 / 10) << matching << " of " << glyph;
}

// The lit box's centre within a region.
std::array<double, 2> Centre(const Frame& f, int x0, int y0, int x1, int y1) {
    const std::array<int, 4> b = LitBox(f, x0, y0, x1, y1);
    return {(b[0] + b[2]) / 2.0, (b[1] + b[3]) / 2.0};
}

constexpr Rgb kWhite{255, 255, 255};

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
    const Frame warning = Read("warning");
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
    const Frame studio = Read("studio");
    const std::array<double, 2> logo = Centre(studio, 300, 250, 724, 518);
    EXPECT_NEAR(logo[0], 512, 2);
    EXPECT_NEAR(logo[1], 384, 2);
    // The studio screen sets no vertical alignment: the one in effect is what the main controller's GUI pass
    // left at the end of the frame before, the top, so "A game by" hangs from y 224.
    ExpectText(studio, "A game by", kBig, 1, 512, 224, kWhite, Align::kTop);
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
    const Frame menu = Read("main_menu");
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
    const Frame modes = Read("mode_select");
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
