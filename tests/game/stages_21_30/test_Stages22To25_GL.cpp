// Stages 22 and 24 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun
// boots it, each level entered in rm_level_mode as the menus enter it (wave 0 made by the controller's
// Create), the background stars removed and the room cleared to grey:
//  - stage 22 wave 0's column of thirty obj_enemy_7 entering down the centre line, each in its own hue;
//  - stage 24 wave 3's V of five obj_enemy_13 (waves 0-2 ended by scr_kill), the point lowest.
// Each enemy in the room is looked for as pixels of its art under its own tint about its place. The frames
// are written as stage_22_column.png and stage_24_v.png in the working folder.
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
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(scr_kill);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;  // each channel of the room's colour here

using Rgb = std::array<double, 3>;

// The art colours of the two enemy types' sprites.
const Rgb kEnemy7Art = {0xa0, 0xff, 0x40};
const Rgb kEnemy13Art = {0x40, 0xff, 0xc0};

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
// A colour 0x00BBGGRR as red, green, blue.
Rgb Channels(double colour) {
    const auto c = static_cast<uint32_t>(colour);
    return {static_cast<double>(c & 0xFF), static_cast<double>((c >> 8) & 0xFF), static_cast<double>((c >> 16) & 0xFF)};
}
double Distance(const Rgb& a, const Rgb& b) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(a[c] - b[c]));
    return d;
}
Rgb Tinted(const Rgb& art, double blend) {
    const Rgb t = Channels(blend);
    return {art[0] * t[0] / 255, art[1] * t[1] / 255, art[2] * t[2] / 255};
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
std::vector<CInstance*> All(double object) {
    std::vector<CInstance*> out;
    nebula::With(nullptr, nullptr, object, [&out](CInstance* self, CInstance*) { out.push_back(self); });
    return out;
}
// Pixels within 12 of its centre drawn in the instance's art colour under its tint (within 24 per channel).
int TintedPixels(const std::vector<uint32_t>& px, CInstance* e, const Rgb& art) {
    const Rgb want = Tinted(art, Real(e, var::image_blend));
    const int cx = static_cast<int>(std::floor(Real(e, var::x))), cy = static_cast<int>(std::floor(Real(e, var::y)));
    int n = 0;
    for (int y = cy - 12; y <= cy + 12; ++y) {
        for (int x = cx - 12; x <= cx + 12; ++x) {
            const Rgb p = Pixel(px, x, y);
            if (p[0] >= 0 && Distance(p, want) < 24) ++n;
        }
    }
    return n;
}
bool Inside(CInstance* e) {
    const double x = Real(e, var::x), y = Real(e, var::y);
    return x >= 16 && x < W - 16 && y >= 16 && y < H - 16;
}

// global.level, then the play room as the menus enter it; the stars gone and the room grey.
void Enter(double level) {
    nebula::SetGlobal(var::level, level);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    DestroyAll(nebula::obj_background_particle);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}
double Wave() { return nebula::GetTarget(nebula::obj_level_control, var::wave).Real(); }
// The room's shots gone, then one frame, so that the next frame holds few of them.
void FewShots() {
    DestroyAll(nebula::obj_enemyweapon_parent);
    DestroyAll(nebula::obj_background_particle);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
}

TEST(Stages22To25GL, Stage22RainbowColumnAndStage24V) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    Enter(22);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Wave(), 0);
    ASSERT_EQ(Run_TestRunFrames(150), 150);
    FewShots();
    if (HasFatalFailure()) return;
    const std::vector<uint32_t> column = Frame("stage_22_column.png");
    {
        int inside = 0;
        std::vector<double> hues;
        for (CInstance* e : All(nebula::obj_enemy_7)) {
            if (!Inside(e)) continue;
            ++inside;
            hues.push_back(Real(e, var::hue));
            EXPECT_NEAR(Real(e, var::image_xscale), 1, 1e-6);
            EXPECT_GE(TintedPixels(column, e, kEnemy7Art), 20)
                << "obj_enemy_7 at (" << Real(e, var::x) << ", " << Real(e, var::y) << ") hue " << Real(e, var::hue);
        }
        EXPECT_GE(inside, 5) << "the column has entered";
        // A rainbow: the enemies in the room show different hues.
        std::sort(hues.begin(), hues.end());
        EXPECT_GT(std::unique(hues.begin(), hues.end()) - hues.begin(), 4);
    }

    Enter(24);
    if (HasFatalFailure()) return;
    for (int guard = 0; Wave() < 3 && guard < 2000; ++guard) {
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    ASSERT_EQ(Wave(), 3);
    ASSERT_EQ(All(nebula::obj_enemy_13).size(), 5u);
    // The V enters the room by its own movement.
    for (int guard = 0; guard < 600; ++guard) {
        const std::vector<CInstance*> v = All(nebula::obj_enemy_13);
        if (std::all_of(v.begin(), v.end(), Inside)) break;
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    FewShots();
    if (HasFatalFailure()) return;
    const std::vector<uint32_t> vee = Frame("stage_24_v.png");
    std::vector<CInstance*> v = All(nebula::obj_enemy_13);
    ASSERT_EQ(v.size(), 5u);
    std::sort(v.begin(), v.end(), [](CInstance* a, CInstance* b) { return Real(a, var::x) < Real(b, var::x); });
    for (CInstance* e : v) {
        EXPECT_TRUE(Inside(e)) << Real(e, var::x) << ", " << Real(e, var::y);
        EXPECT_GE(TintedPixels(vee, e, kEnemy13Art), 20)
            << "obj_enemy_13 at (" << Real(e, var::x) << ", " << Real(e, var::y) << ") hue " << Real(e, var::hue);
    }
    // The point lowest, the arms rising to either side.
    EXPECT_GT(Real(v[2], var::y), Real(v[1], var::y));
    EXPECT_GT(Real(v[1], var::y), Real(v[0], var::y));
    EXPECT_GT(Real(v[2], var::y), Real(v[3], var::y));
    EXPECT_GT(Real(v[3], var::y), Real(v[4], var::y));

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
