// Bosses 1 and 3 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun
// boots it, in rm_level_mode emptied and cleared to grey, without the background stars, each put as its
// stage puts it (PutBoss.h):
//  - boss 1 in phase 2: drawn at scale 4 in its sprite's colour under the tint of hue 8;
//  - boss 3 on its course with its ring: the body rocked by its clock, the eight heads about it in their
//    hues, each between 96 and 160 pixels from it;
//  - the last head at scale 4 under a blue tint with the white flash of a refused hit: the flash is the
//    sprite untinted at its own size, a lit box of 32 by 32.
// The frames are written as boss_1_phase_2.png, boss_3_ring.png and boss_3_last_head.png in the working
// folder.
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
#include "PutBoss.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(alone);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;  // each channel of the room's colour here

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
Rgb Pixel(const std::vector<uint32_t>& px, double x, double y) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    if (ix < 0 || iy < 0 || ix >= W || iy >= H) return {-1, -1, -1};
    const uint32_t p = px[static_cast<size_t>(iy) * W + static_cast<size_t>(ix)];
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
// The sprite's colour under a tint.
Rgb Tinted(const Rgb& sprite, double blend) {
    const Rgb t = Channels(blend);
    return {sprite[0] * t[0] / 255, sprite[1] * t[1] / 255, sprite[2] * t[2] / 255};
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
// The box of the pixels with red above threshold: left, top, right, bottom (inclusive); all -1 for none.
std::array<int, 4> LitBox(const std::vector<uint32_t>& px, int threshold) {
    std::array<int, 4> box = {W, H, -1, -1};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (((px[static_cast<size_t>(y) * W + static_cast<size_t>(x)] >> 16) & 0xFF) <=
                static_cast<uint32_t>(threshold))
                continue;
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    }
    if (box[2] < 0) return {-1, -1, -1, -1};
    return box;
}

// The play room emptied, grey, without the stars.
void EmptyGreyRoom() {
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    enemyscene::ClearRoom();
    DestroyAll(nebula::obj_background_particle);
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}

const Rgb kBoss1Art = {0xff, 0x40, 0x40}, kBoss3Art = {0xff, 0xff, 0x40};

TEST(Boss1And3GL, Boss1InPhase2TheRingAboutTheRockingBodyAndTheLastHeadsUnscaledFlash) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    // Boss 1, its hit points under a third: phase 2, tinted by hue 8.
    EmptyGreyRoom();
    if (HasFatalFailure()) return;
    CInstance* b1 = nebula::FindInstance(bosstest::PutBoss(5, bosstest::Boss1())[0]);
    ASSERT_NE(b1, nullptr);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    nebula::Set(b1, var::hp, 200);
    ASSERT_EQ(Run_TestRunFrames(90), 90);
    ASSERT_EQ(Real(b1, var::stage), 2);
    const double tint = nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {8, 255, 255}).Real();
    ASSERT_EQ(Real(b1, var::image_blend), tint);
    const std::vector<uint32_t> phase2 = Frame("boss_1_phase_2.png");
    {
        // The body's colour at art pixel (4, 24) of the 32 by 32 sprite (origin 16, 16), drawn at 4.
        const double bx = Real(b1, var::x), by = Real(b1, var::y);
        const Rgb drawn = Pixel(phase2, bx + (4 - 16) * 4 + 2, by + (24 - 16) * 4 + 2);
        const Rgb expected = Tinted(kBoss1Art, tint);
        EXPECT_LT(Distance(drawn, expected), 12) << drawn[0] << " " << drawn[1] << " " << drawn[2];
        // Nothing beyond its 128 by 128.
        EXPECT_LT(Distance(Pixel(phase2, bx - 70, by), {kGrey, kGrey, kGrey}), 8);
        EXPECT_LT(Distance(Pixel(phase2, bx + 70, by), {kGrey, kGrey, kGrey}), 8);
    }

    // Boss 3 on its course, with its ring.
    EmptyGreyRoom();
    std::vector<CInstance*> parts;
    for (const double id : bosstest::PutBoss(15, bosstest::Boss3())) parts.push_back(nebula::FindInstance(id));
    ASSERT_EQ(parts.size(), 9u);
    ASSERT_EQ(Run_TestRunFrames(280), 280);
    CInstance* body = parts[0];
    ASSERT_EQ(Real(body, var::stage), 1);
    EXPECT_GT(std::fabs(Real(body, var::image_angle)), 8);  // rocked
    const std::vector<uint32_t> ring = Frame("boss_3_ring.png");
    const double bx = Real(body, var::x), by = Real(body, var::y);
    EXPECT_LT(Distance(Pixel(ring, bx, by + 40), Tinted(kBoss3Art, Real(body, var::image_blend))), 16);
    for (size_t k = 1; k < parts.size(); ++k) {
        SCOPED_TRACE("head " + std::to_string(k + 1));
        const double hx = Real(parts[k], var::x), hy = Real(parts[k], var::y);
        const double d = std::hypot(hx - bx, hy - by);
        EXPECT_GE(d, 96 - 1e-3);
        EXPECT_LE(d, 160 + 1e-3);
        // The middle row of the invader art is body at columns 3 and 4 (of 8): its own hue there.
        const Rgb drawn = Pixel(ring, hx + 1, hy + 1);
        EXPECT_LT(Distance(drawn, Tinted(kBoss3Art, Real(parts[k], var::image_blend))), 16)
            << drawn[0] << " " << drawn[1] << " " << drawn[2];
    }

    // The last head alone, at scale 4, still on its first animation frame (its art fills its 32 by 32),
    // under a blue tint, just after a refused hit.
    EmptyGreyRoom();
    bosstest::Part last = bosstest::Boss3()[8];
    last.x = 512;
    last.y = 384;
    last.fields.push_back({&var::scale, 4});
    CInstance* head = nebula::FindInstance(bosstest::PutBoss(15, {last})[0]);
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(Run_TestRunFrames(2), 2);
    ASSERT_EQ(Real(head, var::alone), 1);
    nebula::Set(head, var::image_speed, 0);
    nebula::Set(head, var::image_index, 0);
    nebula::Set(head, var::hue, 169);  // 170 in the step: blue, no red
    nebula::Set(head, var::white, 1);  // 0.875 in the step
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_NEAR(Real(head, var::white), 0.875, 1e-12);
    ASSERT_EQ(Real(head, var::scale), 4);
    const std::vector<uint32_t> flash = Frame("boss_3_last_head.png");
    const double hx = Real(head, var::x), hy = Real(head, var::y);
    // The grown head in blue across its 128 by 128, the flash bright in its middle only.
    const Rgb blue = Tinted(kBoss3Art, Real(head, var::image_blend));
    EXPECT_LT(blue[0], 40);
    EXPECT_LT(Distance(Pixel(flash, hx - 60, hy - 60), blue), 16);
    EXPECT_LT(Distance(Pixel(flash, hx + 60, hy - 60), blue), 16);
    const std::array<int, 4> box = LitBox(flash, 128);
    ASSERT_GE(box[0], 0);
    EXPECT_NEAR(box[2] - box[0] + 1, 32, 2);
    EXPECT_NEAR(box[3] - box[1] + 1, 32, 2);
    EXPECT_NEAR((box[0] + box[2] + 1) / 2.0, hx, 2);
    EXPECT_NEAR((box[1] + box[3] + 1) / 2.0, hy, 2);
    Rgb expected;
    for (int c = 0; c < 3; ++c) expected[c] = 0.875 * kBoss3Art[c] + 0.125 * blue[c];
    EXPECT_LT(Distance(Pixel(flash, hx - 14, hy - 14), expected), 16);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
