// The final boss drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun
// boots it, in rm_level_mode emptied and cleared to grey, without the background stars, put as hardcore stage
// 10 puts it and given a stage's state after its set-up (Boss8Scene.h):
//  - the pendulum (stage 2) with its cannon fans: the swinging body in hue 80, fans of projectiles in hue 80
//    below it;
//  - the loops (stage 6, under 3000 hit points) with a colour fan and an aimed burst, the third sprite in hue
//    188;
//  - the spin (stage 8): the cross stream and the spiral bursts in hues 32, 192 and 80 about the body in hue 8;
//  - the third sprite alone, unturned: a lit box of 320 by 256 (80 by 64 at scale 4).
// The frames are written as boss_8_pendulum.png, boss_8_loops.png, boss_8_spin.png and boss_8_size.png in the
// working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Boss8Scene.h"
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
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(ang_spd);
NEBULA_VARIABLE(shoot_timer);
NEBULA_VARIABLE(rotate);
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
Rgb Tinted(const Rgb& sprite, double blend) {
    const Rgb t = Channels(blend);
    return {sprite[0] * t[0] / 255, sprite[1] * t[1] / 255, sprite[2] * t[2] / 255};
}
double Hsv(double hue) { return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {hue, 255, 255}).Real(); }
// The pixels within 24 per channel of colour, in rows top to bottom.
int Count(const std::vector<uint32_t>& px, const Rgb& colour, int top = 0, int bottom = H) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < W; ++x) n += Distance(Pixel(px, x, y), colour) < 24 ? 1 : 0;
    }
    return n;
}
// The box of the pixels with red above threshold: left, top, right, bottom (inclusive); all -1 for none.
// The frame's outermost 8 pixels are left out: the view's edge is drawn there.
std::array<int, 4> LitBox(const std::vector<uint32_t>& px, int threshold) {
    std::array<int, 4> box = {W, H, -1, -1};
    for (int y = 8; y < H - 8; ++y) {
        for (int x = 8; x < W - 8; ++x) {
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
    nebula::With(nullptr, nullptr, nebula::obj_background_particle,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}

// The instances of object in the room.
std::vector<CInstance*> InstancesOf(int32_t object) {
    std::vector<CInstance*> out;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { out.push_back(self); });
    return out;
}

CInstance* InState(const std::vector<bosstest::Setting>& settings) {
    return bosstest::PutBoss8InState([](int n) { Run_TestRunFrames(n); }, settings);
}

// The sprites' art colours (generate.py): the body of spr_boss_8_1 and of spr_boss_8_3.
const Rgb kArt1 = {0xff, 0x20, 0x20}, kArt3 = {0xff, 0xa0, 0x20};

TEST(Boss8GL, ThePendulumsFansTheLoopsColourFanTheSpinsStreamsAndTheSpriteAtScale4) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    // The pendulum, 20 frames in: fans from the left cannon at shoot_timer 0 and 15.
    EmptyGreyRoom();
    if (HasFatalFailure()) return;
    ASSERT_NE(bosstest::Ship(300, 650), nullptr);
    CInstance* b = InState({{&var::x, 512}, {&var::y, 124}, {&var::stage, 1}, {&var::hp, 10000}});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Run_TestRunFrames(21), 21);
    ASSERT_EQ(nebula::Get(b, var::stage).Real(), 2);
    EXPECT_GT(std::fabs(nebula::Get(b, var::image_angle).Real()), 10);
    const std::vector<uint32_t> pendulum = Frame("boss_8_pendulum.png");
    EXPECT_LT(Distance(Pixel(pendulum, b->x, b->y), Tinted(kArt1, Hsv(80))), 16);
    EXPECT_GT(Count(pendulum, Channels(Hsv(80)), static_cast<int>(b->y) + 110, H), 400);

    // The loops under 3000 hit points, 28 steps after the right colour fan and the left aimed burst.
    EmptyGreyRoom();
    ASSERT_NE(bosstest::Ship(300, 650), nullptr);
    b = InState({{&var::x, 300}, {&var::y, 600}, {&var::hspeed, 6}, {&var::vspeed, -6}, {&var::stage, 4},
                 {&var::hp, 3000}});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Run_TestRunFrames(53), 53);
    ASSERT_EQ(nebula::Get(b, var::stage).Real(), 6);
    ASSERT_EQ(Run_TestRunFrames(58), 58);
    EXPECT_EQ(nebula::Get(b, var::shoot_timer).Real(), 58);
    EXPECT_EQ(b->spriteIndex, nebula::spr_boss_8_3);
    const std::vector<uint32_t> loops = Frame("boss_8_loops.png");
    EXPECT_LT(Distance(Pixel(loops, b->x, b->y), Tinted(kArt3, Hsv(188))), 16);
    // Each projectile of the fan clear of the body in its own colour (a white orb under its blend).
    const std::vector<CInstance*> fan = InstancesOf(nebula::obj_boss_7_projectile);
    EXPECT_EQ(fan.size(), 5u);
    int seen = 0;
    for (CInstance* p : fan) {
        if (std::hypot(p->x - b->x, p->y - b->y) < 210) continue;
        ++seen;
        const Rgb drawn = Pixel(loops, p->x, p->y), expected = Channels(nebula::Get(p, var::image_blend).Real());
        EXPECT_LT(Distance(drawn, expected), 24) << drawn[0] << " " << drawn[1] << " " << drawn[2];
    }
    EXPECT_GE(seen, 3);

    // The spin, 150 frames in: the cross stream and spirals of every kind still in the room.
    EmptyGreyRoom();
    b = InState({{&var::x, 512}, {&var::y, 384}, {&var::stage, 8}, {&var::shoot_timer, 0}, {&var::rotate, 0},
                 {&var::hp, 1000}});
    ASSERT_NE(b, nullptr);
    nebula::Set(b, var::sprite_index, nebula::spr_boss_8_3);
    nebula::Set(b, var::image_blend, Hsv(8));
    ASSERT_EQ(Run_TestRunFrames(150), 150);
    const std::vector<uint32_t> spin = Frame("boss_8_spin.png");
    EXPECT_LT(Distance(Pixel(spin, 512, 384), Tinted(kArt3, Hsv(8))), 16);
    EXPECT_GT(Count(spin, Channels(Hsv(192))), 200);
    EXPECT_GT(Count(spin, Channels(Hsv(80))), 200);

    // The third sprite alone, unturned, at scale 4: 320 by 256 about the boss's centre.
    EmptyGreyRoom();
    b = InState({{&var::x, 512}, {&var::y, 384}, {&var::stage, -3}, {&var::hp, 1000}});
    ASSERT_NE(b, nullptr);
    nebula::Set(b, var::sprite_index, nebula::spr_boss_8_3);
    nebula::Set(b, var::image_blend, Hsv(8));
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> size = Frame("boss_8_size.png");
    const std::array<int, 4> box = LitBox(size, 100);
    ASSERT_GE(box[0], 0);
    EXPECT_NEAR(box[2] - box[0] + 1, 320, 4);
    EXPECT_NEAR(box[3] - box[1] + 1, 256, 4);
    EXPECT_NEAR((box[0] + box[2] + 1) / 2.0, 512, 4);
    EXPECT_NEAR((box[1] + box[3] + 1) / 2.0, 384, 4);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
