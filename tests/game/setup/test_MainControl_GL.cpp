// The main controller's GUI layer drawn by the game on the gl back end under a private Xvfb with llvmpipe,
// booted as quillrun boots it, the star field hidden so that only the GUI layer lights the corner: the frame
// in the hue's colour (against Python's colorsys), the keyboard hint's place, the gamepad hint's sprites in
// the mode selection, and no hint in the hardcore selection. Each frame is written as main_control_<room>.png
// in the working folder.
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
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(visible);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(gamepad_mode);

namespace {

constexpr int32_t W = 1024, H = 768;

struct Rgb {
    int r, g, b;
};
struct Frame {
    std::vector<uint32_t> px;
    Rgb At(int x, int y) const {
        const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    bool Lit(int x, int y) const {
        const Rgb c = At(x, y);
        return c.r > 40 || c.g > 40 || c.b > 40;
    }
};

// The room entered, n frames run, the back buffer read and written as a PNG.
Frame Show(int32_t room, int frames, const char* name) {
    nebula::Call(nullptr, nullptr, fn::room_goto, {room});
    Run_TestRunFrames(frames);
    EXPECT_EQ(Room_CurrentIndex(), room);
    Frame f;
    int32_t bw = W, bh = H;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &f.px));
    EXPECT_EQ(f.px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng(std::string("main_control_") + name + ".png", f.px, W, H);
    if (f.px.size() != static_cast<size_t>(W) * H) f.px.assign(static_cast<size_t>(W) * H, 0);
    return f;
}

// Python's colorsys for hue h of 255 at full saturation and value, in 0..255 channels.
Rgb HueColour(double h) {
    const RunResult r = RunProgram(support::Python(), "-c \"import colorsys; print(' '.join(str(round(c * 255)) for c in "
                                                      "colorsys.hsv_to_rgb(" +
                                                          std::to_string(h) + " / 255, 1, 1)))\"");
    Rgb c{-1, -1, -1};
    EXPECT_EQ(std::sscanf(r.out.c_str(), "%d %d %d", &c.r, &c.g, &c.b), 3) << r.out;
    return c;
}

// The lit pixels' bounding box within a region: {x0, y0, x1, y1} inclusive, all -1 when none is lit.
std::array<int, 4> LitBox(const Frame& f, int x0, int y0, int x1, int y1) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!f.Lit(x, y)) continue;
            if (box[0] < 0) box = {x, y, x, y};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    }
    return box;
}

// A gamepad button sprite (origin at its top-left) w x h at (x, y): its outline's top and bottom rows are lit
// and centred on the sprite, the rows just above and below are dark. (The hint's texts overlap the sprites'
// sides, never these rows.)
void ExpectButtonAt(const Frame& f, int x, int y, int w, int h, const char* what) {
    SCOPED_TRACE(what);
    const auto litRange = [&](int row) {
        std::array<int, 2> r{-1, -1};
        for (int i = x - 10; i <= x + w + 10; ++i) {
            if (f.At(i, row).g < 100) continue;
            if (r[0] < 0) r[0] = i;
            r[1] = i;
        }
        return r;
    };
    for (const int row : {y, y + h - 1}) {
        const std::array<int, 2> r = litRange(row);
        EXPECT_GE(r[0], 0) << "row " << row;
        EXPECT_NEAR((r[0] + r[1]) / 2.0, x + (w - 1) / 2.0, 1.5) << "row " << row;
        EXPECT_EQ(f.At((r[0] + r[1]) / 2, row).g, 0xD0) << "row " << row;  // the outline's grey
    }
    for (const int row : {y - 1, y + h}) EXPECT_EQ(litRange(row)[0], -1) << "row " << row;
}

TEST(MainControlGL, TheFrameTakesTheHueAndTheHintsSitInTheCornerOfTheirScreen) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                 [](CInstance* self, CInstance*) { nebula::Set(self, var::visible, 0); });  // the star field hidden
    // The controller of the current room (a room change carries it over as a new record).
    const auto controller = [] {
        for (CInstance* p = Instance_CurrentRoom()->active->first; p != nullptr; p = p->next) {
            if (p->objectIndex == nebula::obj_main_control) return p;
        }
        return static_cast<CInstance*>(nullptr);
    };
    ASSERT_NE(controller(), nullptr);

    // The main menu in keyboard mode, faded in: the frame and the arrow-keys text.
    nebula::SetGlobal(var::gamepad_mode, 0);
    nebula::SetGlobal(var::main_alpha, 1);
    const Frame menu = Show(nebula::rm_menu, 40, "menu");
    ASSERT_NE(controller(), nullptr);
    const Rgb want = HueColour(nebula::Get(controller(), var::hue).Real());
    for (const auto& [x, y] : {std::pair{100, 0}, {512, 0}, {900, 0}, {0, 100}, {0, 400}, {0, 700}, {1023, 100},
                               {1023, 400}, {1023, 600}, {100, 767}, {512, 767}, {700, 767}}) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        const Rgb c = menu.At(x, y);
        EXPECT_NEAR(c.r, want.r, 1);
        EXPECT_NEAR(c.g, want.g, 1);
        EXPECT_NEAR(c.b, want.b, 1);
    }
    const std::array<int, 4> text = LitBox(menu, 600, 600, 1020, 765);
    EXPECT_NEAR(text[2], 1008, 2);
    // The text's box ends at 752; its last line ("and Z to select.") has no descender, so its glyphs end at
    // the baseline, the font's descent (3 rows) above.
    EXPECT_GE(text[3], 752 - 5);
    EXPECT_LE(text[3], 752);
    EXPECT_LT(text[0], 1008 - 80);  // the longer line, "Use the arrow keys", 18 characters of 5 pixels
    EXPECT_GT(text[1], 700);

    // The mode selection in gamepad mode: the select-and-back set.
    nebula::SetGlobal(var::gamepad_mode, 1);
    const Frame modes = Show(nebula::rm_mode_select, 2, "mode_select");
    ExpectButtonAt(modes, W - 127, H - 110, 32, 32, "stick");
    ExpectButtonAt(modes, W - 38, H - 106, 24, 24, "face1");
    ExpectButtonAt(modes, W - 182, H - 36, 24, 24, "face2");

    // The hardcore selection: no hint at all in the corner, the frame alone (its list of levels stands in the
    // middle, left of x 600).
    const Frame hardcore = Show(nebula::rm_hardcore_select, 2, "hardcore_select");
    EXPECT_EQ(LitBox(hardcore, 600, 500, 1021, 765), (std::array<int, 4>{-1, -1, -1, -1}));

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
