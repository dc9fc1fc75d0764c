// Two moments drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun
// boots it, in rm_level_mode emptied and cleared to grey, without the background stars:
//  - pattern 159's spiral: an enemy sitting on the middle row after 60 steps of firing, its shots drawn where
//    they are, along one arm that turns clockwise outwards;
//  - a return marker mid-climb at about twice its size: its drawn width is the marker's scale times the width
//    of the same sprite drawn at scale 1 beside it.
// The frames are written as pattern_159_spiral.png and marker_climb.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "MovementScene.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_blend);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;  // each channel of the room's colour here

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
// Whether the pixel differs from the grey clear colour by more than 30 in a channel.
bool Drawn(const std::vector<uint32_t>& px, int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((p >> shift) & 0xFF) - kGrey) > 30) return true;
    }
    return false;
}
// The columns of drawn pixels within r of (cx, cy): their width, 0 for none.
int DrawnWidth(const std::vector<uint32_t>& px, double cx, double cy, int r) {
    int left = W, right = -1;
    for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y) {
        for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
            if (!Drawn(px, x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return right < left ? 0 : right - left + 1;
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
// The instances of object in the room.
std::vector<CInstance*> InstancesOf(double object) {
    std::vector<CInstance*> all;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { all.push_back(self); });
    return all;
}

// The play room emptied, grey, without the stars.
void EmptyGreyRoom() {
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    movementtest::ClearRoom();
    nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}

TEST(EnemyShotsAndReturnGL, Pattern159sShotsAreDrawnAlongOneArmAndAMarkerMidClimbAtItsScale) {
    support::TempSaveArea saveArea;
    EmptyGreyRoom();
    if (HasFatalFailure()) return;

    // The spiral: the enemy sits on the middle row and fires a shot a step, each turned from the last.
    const double enemy = movementtest::CreateEnemy(159, 512, 500, {}, std::nullopt, {});
    ASSERT_GE(enemy, 0);
    ASSERT_EQ(Run_TestRunFrames(60), 60);
    const std::vector<uint32_t> spiral = Frame("pattern_159_spiral.png");
    CInstance* e = nebula::FindInstance(enemy);
    ASSERT_NE(e, nullptr);
    const double ex = Real(e, var::x), ey = Real(e, var::y);
    EXPECT_EQ(ey, 384);
    // Each shot flies straight on from where it left, each turned from the one before, so the shots lie on
    // one arm: taken outwards from the enemy, the angle at which each lies turns one way only.
    std::vector<std::pair<double, double>> arm;  // distance, angle at the enemy
    int drawn = 0;
    for (CInstance* shot : InstancesOf(nebula::obj_enemyweapon_1)) {
        const double sx = Real(shot, var::x), sy = Real(shot, var::y);
        if (sx < 8 || sy < 8 || sx > W - 8 || sy > H - 8 || std::hypot(sx - ex, sy - ey) < 40) continue;
        bool here = false;
        for (int dy = -2; dy <= 2 && !here; ++dy) {
            for (int dx = -2; dx <= 2 && !here; ++dx) here = Drawn(spiral, int(sx) + dx, int(sy) + dy);
        }
        EXPECT_TRUE(here) << "no shot drawn at " << sx << ", " << sy;
        drawn += here ? 1 : 0;
        arm.emplace_back(std::hypot(sx - ex, sy - ey), std::atan2(ey - sy, sx - ex) * 180 / M_PI);
    }
    EXPECT_GE(drawn, 20);
    std::sort(arm.begin(), arm.end());
    double swept = 0, last = arm.empty() ? 0 : arm.front().second;
    for (size_t i = 1; i < arm.size(); ++i) {
        double turn = arm[i].second - last;
        while (turn > 180) turn -= 360;
        while (turn < -180) turn += 360;
        EXPECT_LE(turn, 0.5) << "shot " << i << " out along the arm turns back";
        swept += turn;
        last = arm[i].second;
    }
    EXPECT_LT(swept, -90) << "the arm turns through " << swept << " degrees";

    // The marker: an enemy below the room's bottom row returns; the marker swells while below row 512.
    movementtest::ClearRoom();
    const double returning = movementtest::CreateEnemy(8, 300, -64, {}, std::nullopt, {{"y", 800}});
    ASSERT_GE(returning, 0);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<CInstance*> markers = InstancesOf(nebula::obj_enemy_moveback);
    ASSERT_EQ(markers.size(), 1u);
    CInstance* marker = markers.front();
    // The same sprite at scale 1 beside it, as a reference.
    CInstance* reference =
        nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 800, 300, nebula::obj_enemyweapon_parent));
    ASSERT_NE(reference, nullptr);
    nebula::Set(reference, var::sprite_index, nebula::Get(marker, var::sprite_index));
    nebula::Set(reference, var::image_blend, nebula::Get(marker, var::image_blend));
    for (int i = 0; i < 60 && !(Real(marker, var::y) < 560 && Real(marker, var::image_xscale) > 1.8); ++i)
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    const double mx = Real(marker, var::x), my = Real(marker, var::y), scale = Real(marker, var::image_xscale);
    ASSERT_GT(scale, 1.8);
    ASSERT_GT(my, 200);
    const std::vector<uint32_t> climb = Frame("marker_climb.png");
    const int big = DrawnWidth(climb, mx, my, 90), one = DrawnWidth(climb, 800, 300, 60);
    ASSERT_GT(one, 8);
    EXPECT_NEAR(big, one * scale, 3) << "the marker at scale " << scale;
    EXPECT_NEAR(Real(marker, var::image_yscale), scale, 1e-9);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
