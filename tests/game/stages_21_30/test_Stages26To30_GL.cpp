// Stages 26 and 30 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, the levels entered in rm_level_mode as the menus enter them:
//  - stage 26's wave 0: the six side enemies flying in from both edges, three from each, each drawn where
//    it is, a pair at each height in the pair's own tint;
//  - stage 30 once boss 6 and its halves are ended: the first frame of the ending, which draws nothing of
//    its own yet (its text waits two seconds) under the flash of the halves' end, the ship drawn over it;
//    then, 400 steps on, its "Congratulations!" at the room's centre among the fireworks.
// The frames are written as stage_26_wave_0.png, stage_30_ending_first.png and stage_30_ending_text.png in
// the working folder.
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
NEBULA_FUNCTION(random_set_seed);
NEBULA_FUNCTION(scr_kill);
NEBULA_FUNCTION(instance_exists);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(text_alpha);
NEBULA_VARIABLE(start);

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
    if (x < 0 || y < 0 || x >= W || y >= H) return {-1, -1, -1};
    const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    return {static_cast<double>((p >> 16) & 0xFF), static_cast<double>((p >> 8) & 0xFF), static_cast<double>(p & 0xFF)};
}
double Brightest(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1) {
    double most = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Rgb c = Pixel(px, x, y);
            most = std::max(most, std::max(c[0], std::max(c[1], c[2])));
        }
    return most;
}
// The count of pixels in the box near white (all channels above 200).
int Whitish(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Rgb c = Pixel(px, x, y);
            n += c[0] > 200 && c[1] > 200 && c[2] > 200;
        }
    return n;
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
std::vector<CInstance*> All(double object) {
    std::vector<CInstance*> all;
    nebula::With(nullptr, nullptr, object, [&all](CInstance* self, CInstance*) { all.push_back(self); });
    return all;
}
bool Exists(double object) { return nebula::CallValue(nullptr, nullptr, fn::instance_exists, {object}).IsTrue(); }
void Sturdy() {
    nebula::With(nullptr, nullptr, nebula::obj_player,
                 [](CInstance* self, CInstance*) { nebula::Set(self, var::def, 1e9); });
}
void Enter(double level) {
    nebula::SetGlobal(var::level, level);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    Sturdy();
}

TEST(Stages26To30GL, Stage26SideEnemiesAndStage30Ending) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    Run_TestRunFrames(2);
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {1});  // the same fireworks in every run

    // Stage 26, wave 0: run until all six have come in a little way, each on the side it came from.
    Enter(26);
    if (HasFatalFailure()) return;
    std::vector<CInstance*> side = All(nebula::obj_enemy_21);
    ASSERT_EQ(side.size(), 6u);
    std::vector<bool> fromLeft;
    for (CInstance* p : side) fromLeft.push_back(Real(p, var::x) < 0);
    EXPECT_EQ(std::count(fromLeft.begin(), fromLeft.end(), true), 3);
    const auto entering = [&] {
        for (size_t k = 0; k < side.size(); ++k) {
            const double x = Real(side[k], var::x);
            if (fromLeft[k] ? !(x > 24 && x < 256) : !(x < W - 24 && x > W - 256)) return false;
        }
        return true;
    };
    int32_t ran = 0;
    while (!entering() && ran < 300) ran += Run_TestRunFrames(1);
    ASSERT_TRUE(entering()) << "after " << ran << " frames";
    const std::vector<uint32_t> wave0 = Frame("stage_26_wave_0.png");
    std::vector<Rgb> colours;
    for (size_t k = 0; k < side.size(); ++k) {
        SCOPED_TRACE("enemy " + std::to_string(k));
        const int x = static_cast<int>(Real(side[k], var::x)), y = static_cast<int>(Real(side[k], var::y));
        // Drawn there: lit pixels about the instance on the black of space.
        EXPECT_GT(Brightest(wave0, x - 12, y - 12, x + 12, y + 12), 90);
        colours.push_back(Pixel(wave0, x, y));
    }
    // The two at each height share their hue; the three heights have three.
    for (size_t k = 0; k < 6; ++k) {
        for (size_t j = k + 1; j < 6; ++j) {
            const bool sameHeight = Real(side[k], var::y) == Real(side[j], var::y);
            EXPECT_EQ(colours[k] == colours[j], sameHeight) << k << " and " << j;
        }
    }

    // Stage 30: the boss and its halves ended, the ending's first frame.
    Enter(30);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Exists(nebula::obj_boss_6));
    for (int32_t n = 0; n < 200 && !Exists(nebula::obj_ending); ++n) {
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        Run_TestRunFrames(1);
    }
    ASSERT_TRUE(Exists(nebula::obj_ending));
    ASSERT_FALSE(Exists(nebula::obj_enemy_parent));
    const std::vector<uint32_t> first = Frame("stage_30_ending_first.png");
    // The halves' end still flashes over the room; the ending itself draws nothing before its start, and
    // the ship is drawn over the flash.
    CInstance* ending = All(nebula::obj_ending).at(0);
    EXPECT_EQ(Real(ending, var::start), 0);
    CInstance* ship = All(nebula::obj_player).at(0);
    const Rgb hull = Pixel(first, static_cast<int>(Real(ship, var::x)), static_cast<int>(Real(ship, var::y)));
    EXPECT_GT(hull[1], hull[2] + 60) << hull[0] << " " << hull[1] << " " << hull[2];

    // Two seconds on its text fades in; 400 steps in it is nearly whole.
    ASSERT_EQ(Run_TestRunFrames(400), 400);
    EXPECT_GT(Real(ending, var::text_alpha), 0.95);
    const std::vector<uint32_t> text = Frame("stage_30_ending_text.png");
    EXPECT_GT(Whitish(text, W / 2 - 200, H / 2 - 24, W / 2 + 200, H / 2 + 24), 500);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
