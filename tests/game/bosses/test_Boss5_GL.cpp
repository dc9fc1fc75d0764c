// Boss 5 and its segments drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it, in rm_level_mode emptied and cleared to grey, without the background stars, the boss put
// as the level-25 stage puts it:
//  - the hanging chain once faded in: each segment in its own hue at its place;
//  - the turning bar below 2600 hit points: the segments on one line through the boss;
//  - the ring about the boss in its orbit, the boss under its white flash;
//  - the grown boss of mode 4 at scale 4: a lit box of 192 by 256.
// The frames are written as boss_5_chain.png, boss_5_bar.png, boss_5_ring.png and boss_5_final.png in the
// working folder.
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
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(timer_fire);
NEBULA_VARIABLE(image_alpha);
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
// The box of the pixels with red above threshold, the room's outermost 2 pixels left out: left, top, right, bottom
// (inclusive); all -1 for none.
std::array<int, 4> LitBox(const std::vector<uint32_t>& px, int threshold) {
    std::array<int, 4> box = {W, H, -1, -1};
    // Inside a margin of 2: the room's edge may carry a one-pixel frame of its own.
    for (int y = 2; y < H - 2; ++y) {
        for (int x = 2; x < W - 2; ++x) {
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

const Rgb kBoss5Art = {0xff, 0x40, 0xc0};

std::vector<CInstance*> Segments() {
    std::vector<CInstance*> s;
    nebula::With(nullptr, nullptr, nebula::obj_boss_5_segment,
                 [&s](CInstance* self, CInstance*) { s.push_back(self); });
    return s;
}
// Each segment's middle drawn in its own tint.
void ExpectSegmentsDrawn(const std::vector<uint32_t>& px) {
    for (CInstance* s : Segments()) {
        const Rgb drawn = Pixel(px, Real(s, var::x), Real(s, var::y));
        if (drawn[0] < 0) continue;  // outside the room
        EXPECT_LT(Distance(drawn, Tinted(kBoss5Art, Real(s, var::image_blend))), 24)
            << Real(s, var::number) << ": " << drawn[0] << " " << drawn[1] << " " << drawn[2];
    }
}

TEST(Boss5GL, TheChainTheBarTheRingAboutTheFlashingBossAndTheGrownBoss) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;
    EmptyGreyRoom();
    if (HasFatalFailure()) return;
    const std::vector<double> ids =
        bosstest::PutBoss(25, {{nebula::obj_boss_5,
                                bosstest::RoomWidth() / 2,
                                -64,
                                {{&var::scale, 2}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 144}}}});
    CInstance* b = nebula::FindInstance(ids[0]);
    ASSERT_NE(b, nullptr);
    // Made at step 65, placed 15 later, the outermost faded in some 60 steps after its delay of 58.5.
    ASSERT_EQ(Run_TestRunFrames(260), 260);
    ASSERT_EQ(Segments().size(), 16u);
    for (CInstance* s : Segments()) EXPECT_GT(Real(s, var::image_alpha), 0.99);
    DestroyAll(nebula::obj_enemyweapon_1);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> chain = Frame("boss_5_chain.png");
    ExpectSegmentsDrawn(chain);

    nebula::Set(b, var::hp, 2599);
    ASSERT_EQ(Run_TestRunFrames(60), 60);
    DestroyAll(nebula::obj_enemyweapon_1);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> bar = Frame("boss_5_bar.png");
    ExpectSegmentsDrawn(bar);

    nebula::Set(b, var::hp, 2399);
    ASSERT_EQ(Run_TestRunFrames(150), 150);
    ASSERT_EQ(Real(b, var::mode), 3);
    DestroyAll(nebula::obj_enemyweapon_1);
    DestroyAll(nebula::obj_boss_5_weapon);
    nebula::Set(b, var::white, 1.0 / 0.875);  // 1 after this step's fade
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> ring = Frame("boss_5_ring.png");
    ExpectSegmentsDrawn(ring);
    {
        // The white copy at full strength over the tinted boss: its art's own colour, untinted.
        const Rgb drawn = Pixel(ring, Real(b, var::x), Real(b, var::y) + 8);
        EXPECT_LT(Distance(drawn, kBoss5Art), 24) << drawn[0] << " " << drawn[1] << " " << drawn[2];
    }

    DestroyAll(nebula::obj_boss_5_segment);
    ASSERT_EQ(Run_TestRunFrames(100), 100);
    ASSERT_EQ(Real(b, var::mode), 4);
    ASSERT_NEAR(Real(b, var::scale), 4, 1e-3);
    DestroyAll(nebula::obj_enemyweapon_1);
    DestroyAll(nebula::obj_powerup_parent);
    nebula::Set(b, var::timer_fire, 0);  // between attacks: no new shots this step
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> final = Frame("boss_5_final.png");
    const std::array<int, 4> box = LitBox(final, 128);
    ASSERT_GE(box[0], 0);
    EXPECT_NEAR(box[2] - box[0] + 1, 192, 4);
    EXPECT_NEAR(box[3] - box[1] + 1, 256, 4);
    EXPECT_NEAR((box[0] + box[2] + 1) / 2.0, Real(b, var::x), 4);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
