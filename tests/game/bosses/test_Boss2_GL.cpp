// Boss 2 and the saucer bomb drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted
// as quillrun boots it, in rm_level_mode emptied and cleared to grey, without the background stars:
//  - the snake in its loop: the nine parts put as the level-10 stage puts them (Boss2Parts.h), all on the
//    loop and grown, each drawn at scale 2 in its sprite's colour (the segments white-blended, untouched);
//  - the head alone in its last band near scale 5, firing at a ship: drawn at scale as 160 by 240 in the
//    fire sprite's colour under the tint of hue 8, its shots about it;
//  - a saucer bomb weaving towards the ship, the game's particle system made again for its fire trail:
//    the bomb drawn at 2.5 times its 8 by 8 in its colour, the trail lit behind it.
// The frames are written as boss_2_loop.png, boss_2_rage.png and boss_4_ufo_bomb.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Boss2Parts.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_particle_system_init);
NEBULA_FUNCTION(instance_number);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(movement);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_blend);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;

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
Rgb Tinted(const Rgb& sprite, double blend) {
    const Rgb t = Channels(blend);
    return {sprite[0] * t[0] / 255, sprite[1] * t[1] / 255, sprite[2] * t[2] / 255};
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
// The pixels within the box about (cx, cy) of half sizes hw, hh that are close to colour.
int Near(const std::vector<uint32_t>& px, double cx, double cy, int hw, int hh, const Rgb& colour, double tolerance) {
    int n = 0;
    for (int y = static_cast<int>(cy) - hh; y <= static_cast<int>(cy) + hh; ++y) {
        for (int x = static_cast<int>(cx) - hw; x <= static_cast<int>(cx) + hw; ++x) {
            if (Distance(Pixel(px, x, y), colour) < tolerance) ++n;
        }
    }
    return n;
}
// The box of the pixels that are not the room's grey: left, top, right, bottom; all -1 for none.
std::array<int, 4> LitBox(const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1) {
    std::array<int, 4> box = {W, H, -1, -1};
    for (int y = std::max(0, y0); y <= std::min(H - 1, y1); ++y) {
        for (int x = std::max(0, x0); x <= std::min(W - 1, x1); ++x) {
            if (Distance(Pixel(px, x, y), {kGrey, kGrey, kGrey}) < 24) continue;
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    }
    if (box[2] < 0) return {-1, -1, -1, -1};
    return box;
}

double Shots() { return nebula::CallValue(nullptr, nullptr, fn::instance_number, {nebula::obj_boss_2_weapon}).Real(); }

void EmptyGreyRoom() {
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    enemyscene::ClearRoom();
    DestroyAll(nebula::obj_background_particle);
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}

// The art's colours (sprites.txt): the head's plain and firing sprites and the segments' ring.
const Rgb kNormalArt = {0x40, 0xff, 0x80}, kFireArt = {0xff, 0x80, 0x40}, kSegmentArt = {0x40, 0xff, 0x80};

TEST(Boss2GL, TheSnakeInItsLoopTheHeadRagingAtScale5AndASaucerBombWeavingWithItsTrail) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    // The snake, all nine on the loop and grown back to 2.
    EmptyGreyRoom();
    if (HasFatalFailure()) return;
    std::vector<CInstance*> parts;
    for (const double id : bosstest::PutBoss(10, boss2test::Boss2())) parts.push_back(nebula::FindInstance(id));
    ASSERT_EQ(parts.size(), 9u);
    ASSERT_EQ(Run_TestRunFrames(330), 330);
    for (CInstance* p : parts) {
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(Real(p, var::movement), 1);
        ASSERT_NEAR(Real(p, var::scale), 2, 1e-3);
    }
    ASSERT_EQ(Real(parts[0], var::sprite_index), nebula::spr_boss_2_normal);
    const std::vector<uint32_t> loop = Frame("boss_2_loop.png");
    for (size_t k = 0; k < parts.size(); ++k) {
        SCOPED_TRACE("part " + std::to_string(k));
        const double px = Real(parts[k], var::x), py = Real(parts[k], var::y);
        // Its art in its colour within its drawn size (32 by 48 or 32 by 32, at 2), and some of it.
        const int hh = k == 0 ? 48 : 32;
        EXPECT_GT(Near(loop, px, py, 32, hh, k == 0 ? kNormalArt : kSegmentArt, 20), 100);
    }
    {
        // The head at 2: 96 high down its middle column (its neighbour lies to the side).
        const double hx = Real(parts[0], var::x), hy = Real(parts[0], var::y);
        const std::array<int, 4> column = LitBox(loop, static_cast<int>(hx) - 2, static_cast<int>(hy) - 70,
                                                 static_cast<int>(hx) + 2, static_cast<int>(hy) + 70);
        ASSERT_GE(column[0], 0);
        EXPECT_NEAR(column[3] - column[1] + 1, 96, 3);
    }
    // The room's grey well below the loop.
    EXPECT_LT(Distance(Pixel(loop, 512, 600), {kGrey, kGrey, kGrey}), 8);

    // The head alone in its last band, near scale 5, firing at a ship.
    EmptyGreyRoom();
    CInstance* head = nebula::FindInstance(bosstest::PutBoss(10, {boss2test::Boss2()[0]})[0]);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(bosstest::Ship(512, 700), nullptr);
    ASSERT_EQ(Run_TestRunFrames(60), 60);
    nebula::Set(head, var::hp, 1000);
    int n = 0;
    for (; n < 600; ++n) {
        ASSERT_EQ(Run_TestRunFrames(1), 1);
        if (n > 200 && Real(head, var::sprite_index) == nebula::spr_boss_2_fire && Shots() >= 6) break;
    }
    ASSERT_LT(n, 600);
    nebula::Set(head, var::image_speed, 0);
    nebula::Set(head, var::image_index, 0);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_NEAR(Real(head, var::scale), 5, 1e-3);
    const std::vector<uint32_t> rage = Frame("boss_2_rage.png");
    {
        const double hx = Real(head, var::x), hy = Real(head, var::y);
        const Rgb red = Tinted(kFireArt, Real(head, var::image_blend));
        EXPECT_GT(Near(rage, hx, hy, 80, 120, red, 20), 4000);
        // 160 wide across its middle row, 240 high down a column clear of its shots.
        const std::array<int, 4> row = LitBox(rage, static_cast<int>(hx) - 100, static_cast<int>(hy) - 2,
                                              static_cast<int>(hx) + 100, static_cast<int>(hy) + 2);
        ASSERT_GE(row[0], 0);
        EXPECT_NEAR(row[2] - row[0] + 1, 160, 4);
        const std::array<int, 4> column = LitBox(rage, static_cast<int>(hx) + 38, static_cast<int>(hy) - 140,
                                                 static_cast<int>(hx) + 42, static_cast<int>(hy) + 140);
        ASSERT_GE(column[0], 0);
        EXPECT_NEAR(column[3] - column[1] + 1, 240, 4);
        EXPECT_GE(Shots(), 6);
    }

    // A saucer bomb weaving towards the ship, with its trail.
    EmptyGreyRoom();
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_init);
    ASSERT_NE(bosstest::Ship(700, 700), nullptr);
    CInstance* bomb =
        nebula::FindInstance(nebula::InstanceCreate(nullptr, nullptr, 300, 60, nebula::obj_boss_4_ufo_bomb));
    ASSERT_NE(bomb, nullptr);
    ASSERT_EQ(Run_TestRunFrames(16), 16);
    const std::vector<uint32_t> weave = Frame("boss_4_ufo_bomb.png");
    {
        const double bx = Real(bomb, var::x), by = Real(bomb, var::y);
        // The bomb itself: lit within its 20 by 20 at its place.
        const std::array<int, 4> box = LitBox(weave, static_cast<int>(bx) - 12, static_cast<int>(by) - 12,
                                              static_cast<int>(bx) + 12, static_cast<int>(by) + 12);
        ASSERT_GE(box[0], 0);
        // The trail: lit pixels back along where it came from, between the start and the bomb.
        const std::array<int, 4> trail = LitBox(weave, 0, 0, W - 1, static_cast<int>(by) - 30);
        ASSERT_GE(trail[0], 0);
        EXPECT_LT(trail[1], 120);
    }

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
