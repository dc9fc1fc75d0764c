// Two stages of level mode drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it and entered as the menus enter a level (global.level, then rm_level_mode), the room as
// the game draws it with its stars:
//  - stage 10's boss 2 entering: the head and its column of eight segments coming down on the centre line,
//    each drawn in its art's colour where it stands;
//  - stage 12's wave 4 (waves 0 to 3 ended with scr_kill): the X of thirteen obj_enemy_19 between the four
//    obj_enemy_18 at the corners of its square, each drawn in its art's colour under the tint of its hue.
// The frames are written as stage_10_entering.png and stage_12_wave_4.png in the working folder.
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
#include "game/NebulaCode.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_kill);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(scale_actual);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(object_index);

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
// The pixels within the box about (cx, cy) of half size h that are close to colour.
int Near(const std::vector<uint32_t>& px, double cx, double cy, int h, const Rgb& colour, double tolerance) {
    int n = 0;
    for (int y = static_cast<int>(cy) - h; y <= static_cast<int>(cy) + h; ++y)
        for (int x = static_cast<int>(cx) - h; x <= static_cast<int>(cx) + h; ++x)
            if (Distance(Pixel(px, x, y), colour) < tolerance) ++n;
    return n;
}

std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> out;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { out.push_back(self); });
    return out;
}
CInstance* Controller() {
    const std::vector<CInstance*> c = All(nebula::obj_level_control);
    return c.empty() ? nullptr : c.front();
}

// The level entered as the menus enter it; the ship kept whole.
void Enter(double level) {
    nebula::SetGlobal(var::level, level);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    ASSERT_NE(Controller(), nullptr);
    nebula::With(nullptr, nullptr, nebula::obj_player, [](CInstance* s, CInstance*) { nebula::Set(s, var::def, 1e9); });
}

// The art's colours (sprites.txt).
const Rgb kBoss2Art = {0x40, 0xff, 0x80}, kEnemy18Art = {0xff, 0x40, 0x80}, kEnemy19Art = {0xff, 0xc0, 0x40};

TEST(Stages6To15GL, Stage10sBossEnteringAndStage12sXOfInvaders) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    // Stage 10: the head through its turn at the top of the loop, the column behind it, its last segments
    // still sinking in on the centre line as tiny points.
    Enter(10);
    if (HasFatalFailure()) return;
    std::vector<CInstance*> parts = All(nebula::obj_boss_2);
    for (CInstance* s : All(nebula::obj_boss_2_segment)) parts.push_back(s);
    ASSERT_EQ(parts.size(), 9u);
    int n = 0;
    for (; n < 600 && Real(parts[0], var::y) < 300; ++n) ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_LT(n, 600);
    const std::vector<uint32_t> boss = Frame("stage_10_entering.png");
    int full = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        SCOPED_TRACE("part " + std::to_string(k));
        const double px = Real(parts[k], var::x), py = Real(parts[k], var::y);
        if (Real(parts[k], var::scale) < 1.99) continue;
        ++full;
        // Drawn at scale 2 in the art's colour where it stands: the head 64 by 96, a ring 64 by 64.
        EXPECT_GT(Near(boss, px, py, 32, kBoss2Art, 24), k == 0 ? 2000 : 800);
    }
    EXPECT_GE(full, 4);
    // Nothing of the boss's colour far from every part: the bottom half of the room holds only stars and
    // the ship.
    EXPECT_LT(Near(boss, 512, 560, 200, kBoss2Art, 24), 10);

    // Stage 12: waves 0 to 3 ended with scr_kill, then wave 4 until every one of its enemies has sunk past
    // its entry line and grown to its size; they are drawn where they stand, each in its tint.
    Enter(12);
    if (HasFatalFailure()) return;
    for (n = 0; n < 2400 && Real(Controller(), var::wave) < 4; ++n) {
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    ASSERT_EQ(Real(Controller(), var::wave), 4);
    std::vector<CInstance*> wave4 = All(nebula::obj_enemy_18);
    for (CInstance* e : All(nebula::obj_enemy_19)) wave4.push_back(e);
    ASSERT_EQ(wave4.size(), 17u);
    // The X's centre, the only obj_enemy_19 on the centre line, has sunk in and grown: the lower half of
    // the X and the lower corners of the square are in the room, the rest still sinks above it as points.
    CInstance* centre = nullptr;
    for (CInstance* e : wave4)
        if (Real(e, var::object_index) == nebula::obj_enemy_19 && Real(e, var::x) == 512) centre = e;
    ASSERT_NE(centre, nullptr);
    const auto grown = [](CInstance* e) {
        return nebula::Get(e, var::start).IsTrue() && Real(e, var::scale_actual) > 0 &&
               Real(e, var::scale) >= Real(e, var::scale_actual) - 1e-3;
    };
    for (n = 0; n < 900 && !grown(centre); ++n) ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_LT(n, 900);
    const std::vector<uint32_t> x = Frame("stage_12_wave_4.png");
    int drawn = 0;
    for (CInstance* e : wave4) {
        if (!grown(e)) continue;
        ++drawn;
        const bool big = Real(e, var::object_index) == nebula::obj_enemy_18;
        const double ex = Real(e, var::x), ey = Real(e, var::y);
        SCOPED_TRACE((big ? "obj_enemy_18 at (" : "obj_enemy_19 at (") + std::to_string(ex) + ", " +
                     std::to_string(ey) + ")");
        // Its art in its tint where it stands: an invader of 32 by 32 at its scale.
        const Rgb want = Tinted(big ? kEnemy18Art : kEnemy19Art, Real(e, var::image_blend));
        EXPECT_GT(Near(x, ex, ey, 32, want, 24), big ? 1000 : 200);
    }
    EXPECT_GE(drawn, 9);
    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
