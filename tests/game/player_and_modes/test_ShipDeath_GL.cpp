// The ship's death drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, in rm_endless_mode emptied but for its controller (hidden, with the shake off and its
// game standing by) and the background stars: the ship flown in, moved to (512, 384) and killed there. Five
// frames after, rays and sparks in the ship's colour fill the middle of the screen; 300 frames after, only
// the stars are left; and the stars move with the view: moving view 0 down by 300 pixels leaves them where
// they were on the screen, less their fall.
// The frames are written as ship_death_5.png, ship_death_300.png and ship_death_view.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "ShipScene.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(visible);

namespace {

constexpr int32_t W = 1024, H = 768;

// The game's name/function table with the controller's game standing by: no game set up, no mode step, no
// mode name popping up (the frames show the death and the stars alone).
std::vector<ZZNameFunction> g_Table;
void Nothing(CInstance*, CInstance*, RValue&, int32_t, RValue**) {}
void FillWithControllerStandingBy(ZZLinkRecord* record) {
    Quillon_FillGameLinkRecord(record);
    g_Table.assign(kNebulaFunctions, kNebulaFunctions + kNebulaFunctionCount);
    for (ZZNameFunction& entry : g_Table) {
        for (const char* script : {"qsl_Script_scr_game_mode_init", "qsl_Script_scr_game_mode_step",
                                   "qsl_Script_scr_endless_mode_init", "qsl_Script_scr_endless_mode",
                                   "qsl_Script_scr_basic_popup_create"}) {
            if (std::string(entry.name) == script) entry.function = Nothing;
        }
    }
    record->functions = g_Table.data();
}

struct Rgb {
    int r, g, b;
};
struct Frame {
    std::vector<uint32_t> px;
    Rgb At(int x, int y) const {
        const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
};
Frame Read(const char* png) {
    Frame f;
    int32_t bw = W, bh = H;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &f.px));
    EXPECT_EQ(f.px.size(), static_cast<size_t>(W) * H);
    if (f.px.size() == static_cast<size_t>(W) * H) support::WriteFramePng(png, f.px, W, H);
    return f;
}
// The first skin's green (126, 253, 0), added over black by the glowing effects: green well above red, no blue.
bool ShipGreen(const Rgb& c) { return c.g > 90 && c.g > c.r + 40 && c.b < 60; }
bool Lit(const Rgb& c) { return c.r > 40 || c.g > 40 || c.b > 40; }

// Lit pixels inside the one-pixel GUI frame the main controller draws round the screen.
struct LitPixels {
    int64_t count = 0;
};
LitPixels CountLit(const Frame& f) {
    LitPixels l;
    for (int y = 2; y < H - 2; ++y) {
        for (int x = 2; x < W - 2; ++x) {
            if (!Lit(f.At(x, y))) continue;
            ++l.count;
        }
    }
    return l;
}

TEST(ShipDeathGL, RaysAndSparksInTheShipsColourThenOnlyTheStarsWhichMoveWithTheView) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({"quillrun"}, FillWithControllerStandingBy)) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_endless_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_endless_mode);
    const double id = shipscene::Build();
    CInstance* controller =
        nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_endless_control));
    ASSERT_NE(controller, nullptr);
    // The controller's shake off (it would also put the view back at (0, 0) every step) and its drawing
    // hidden (the game-over text once the ship is gone): the frames show the death and the stars alone.
    nebula::SetGlobal(var::screenshake, 0);
    nebula::Set(controller, var::visible, 0);
    ASSERT_EQ(Run_TestRunFrames(30), 30);  // the fly-in
    CInstance* ship = nebula::FindInstance(id);
    ASSERT_NE(ship, nullptr);
    nebula::Set(ship, var::x, 512);
    nebula::Set(ship, var::y, 384);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    nebula::Set(ship, var::hp, -1);

    ASSERT_EQ(Run_TestRunFrames(5), 5);
    ASSERT_EQ(nebula::FindInstance(id), nullptr) << "the ship did not die";
    const Frame five = Read("ship_death_5.png");
    // Green glow round the place of death, out to where the fastest rays and sparks have come by now.
    int64_t near = 0, far = 0;
    for (int y = 184; y < 584; ++y) {
        for (int x = 312; x < 712; ++x) {
            if (!ShipGreen(five.At(x, y))) continue;
            const double d = std::hypot(x + 0.5 - 512, y + 0.5 - 384);
            if (d < 40) ++near;
            else ++far;
        }
    }
    EXPECT_GT(near, 400);
    EXPECT_GT(far, 400);
    const LitPixels deathLit = CountLit(five);

    ASSERT_EQ(Run_TestRunFrames(295), 295);
    const Frame late = Read("ship_death_300.png");
    const LitPixels starsLit = CountLit(late);
    // 54 stars of at most 6 x 6 texels at scale 0.67, and nothing green left round the middle.
    EXPECT_GT(starsLit.count, 20);
    EXPECT_LT(starsLit.count, 54 * 25);
    EXPECT_LT(starsLit.count * 4, deathLit.count);
    int64_t green = 0;
    for (int y = 284; y < 484; ++y) {
        for (int x = 412; x < 612; ++x) green += ShipGreen(late.At(x, y)) ? 1 : 0;
    }
    EXPECT_LT(green, 40);  // a star or two of that hue at most

    // View 0 moved down by 300: the stars keep their place on the screen, less one step's fall of at most
    // 3.35 pixels (a star that passes the view's bottom starts again at its top); had they stayed in the
    // room they would all have risen by 300. Nearly every lit pixel after the move lies at most 4 rows
    // below one lit before it.
    nebula::Set(controller, var::view_yview, 0, 300);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const Frame moved = Read("ship_death_view.png");
    int64_t lit = 0, followed = 0;
    for (int y = 2; y < H - 2; ++y) {
        for (int x = 2; x < W - 2; ++x) {
            if (!Lit(moved.At(x, y))) continue;
            ++lit;
            bool before = false;
            for (int dy = 0; dy <= 4 && !before; ++dy) {
                for (int dx = -1; dx <= 1 && !before; ++dx) {
                    const int bx = x + dx, by = y - dy;
                    before = bx >= 0 && by >= 0 && bx < W && Lit(late.At(bx, by));
                }
            }
            followed += before ? 1 : 0;
        }
    }
    EXPECT_NEAR(static_cast<double>(lit), static_cast<double>(starsLit.count), starsLit.count * 0.3);
    EXPECT_GT(followed * 10, lit * 8) << followed << " of " << lit << " lit pixels lie where a star was";

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
