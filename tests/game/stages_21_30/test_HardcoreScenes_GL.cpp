// Two hardcore waves drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, with scr_kill clearing the waves before them: stage 1's wave 2 (boss-sized obj_enemy_40
// over a column of sixteen obj_enemy_39 at the room's centre) and stage 7's wave 4 (rows of obj_enemy_57
// coming in over the top and bottom edges and columns over the left and right ones). The enemies are
// tinted by their hues at full saturation, so their pixels are the strongly coloured ones: stage 1's are
// drawn where the column's enemies stand, about x = 512; stage 7's come in from all four sides. Stage 7's room is lit by the
// explosions of the wave before, so there the instances' places are checked. The frames are written as
// hardcore_1_wave_2.png and hardcore_7_wave_4.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaCode.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_kill);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

namespace {

constexpr int32_t W = 1024, H = 768;

double Wave() {
    double wave = -99;
    nebula::With(nullptr, nullptr, nebula::obj_hardcore_control, [&wave](CInstance* s, CInstance*) {
        wave = nebula::Get(s, var::wave).Real();
    });
    return wave;
}

void Sturdy() {
    nebula::With(nullptr, nullptr, nebula::obj_player, [](CInstance* s, CInstance*) { nebula::Set(s, var::def, 1e9); });
}

// The hardcore stage entered, its waves before `wave` cleared with scr_kill; true once `wave` stands.
bool ReachWave(double stage, double wave) {
    nebula::SetGlobal(var::hardcore, stage);
    nebula::SetGlobal(var::level, 0);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_hardcore_mode});
    Run_TestRunFrames(1);
    if (Room_CurrentIndex() != nebula::rm_hardcore_mode) return false;
    for (int n = 0; n < 4000 && Wave() < wave; ++n) {
        Sturdy();
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        Run_TestRunFrames(1);
    }
    Sturdy();
    return Wave() == wave;
}

std::vector<uint32_t> Frame(const std::string& name) {
    int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
    std::vector<uint32_t> px;
    EXPECT_EQ(bw, W);
    EXPECT_EQ(bh, H);
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    if (px.size() != static_cast<size_t>(W) * H) px.assign(static_cast<size_t>(W) * H, 0);
    support::WriteFramePng(name, px, W, H);
    return px;
}

// The strongly coloured pixels (channels more than 96 apart) in [x0, x1) x [y0, y1).
int Coloured(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int j = std::max(0, y0); j < std::min(H, y1); ++j) {
        for (int i = std::max(0, x0); i < std::min(W, x1); ++i) {
            const uint32_t p = px[static_cast<size_t>(j) * W + static_cast<size_t>(i)];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (std::max({r, g, b}) - std::min({r, g, b}) > 96) ++n;
        }
    }
    return n;
}

TEST(HardcoreScenesGL, StageOneColumnAndStageSevenFromAllFourSides) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    Run_TestRunFrames(2);

    // Stage 1, wave 2: once four or more of the column's obj_enemy_39 are in view (the ship's fire thins the
    // column, so its length varies from run to run), each of them is drawn where it stands, on the centre
    // line, and the band to the left of the column stays dark.
    ASSERT_TRUE(ReachWave(1, 2));
    std::vector<std::pair<double, double>> inView;
    for (int n = 0; n < 240 && inView.size() < 4; ++n) {
        Sturdy();
        Run_TestRunFrames(1);
        inView.clear();
        nebula::With(nullptr, nullptr, nebula::obj_enemy_39, [&inView](CInstance* s, CInstance*) {
            const double x = nebula::Get(s, var::x).Real(), y = nebula::Get(s, var::y).Real();
            if (y > 24 && y < H - 24) inView.emplace_back(x, y);
        });
    }
    ASSERT_GE(inView.size(), 4u) << "the column never came into view";
    {
        const std::vector<uint32_t> px = Frame("hardcore_1_wave_2.png");
        for (const auto& [x, y] : inView) {
            SCOPED_TRACE(::testing::Message() << "obj_enemy_39 at " << x << ", " << y);
            EXPECT_NEAR(x, 512, 48);
            const int xi = static_cast<int>(x), yi = static_cast<int>(y);
            EXPECT_GE(Coloured(px, xi - 12, yi - 12, xi + 12, yi + 12), 20);
        }
        std::printf("stage 1: %zu in view, left band %d\n", inView.size(), Coloured(px, 100, 0, 172, 360));
        EXPECT_LE(Coloured(px, 100, 0, 172, 360), 400);
    }

    // Stage 7, wave 4, 20 frames in: the upper and lower rows and the two columns (17 each) are still at the
    // four edges they come in over. The explosions of the cleared wave light the room, so the check is on
    // the instances' places; the picture is written for a reader's eye.
    ASSERT_TRUE(ReachWave(7, 4));
    Run_TestRunFrames(20);
    Sturdy();
    Frame("hardcore_7_wave_4.png");
    int top = 0, bottom = 0, left = 0, right = 0;
    nebula::With(nullptr, nullptr, nebula::obj_enemy_57, [&](CInstance* s, CInstance*) {
        const double x = nebula::Get(s, var::x).Real(), y = nebula::Get(s, var::y).Real();
        top += y < 96;
        bottom += y > H - 128;
        left += x < 64;
        right += x > W - 64;
    });
    std::printf("stage 7: top %d, bottom %d, left %d, right %d\n", top, bottom, left, right);
    EXPECT_GE(top, 10);
    EXPECT_GE(bottom, 10);
    EXPECT_GE(left, 10);
    EXPECT_GE(right, 10);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
