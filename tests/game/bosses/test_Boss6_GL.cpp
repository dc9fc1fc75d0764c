// Boss 6 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun boots
// it, in rm_level_mode emptied and cleared to grey, without the background stars, put as its stage puts it
// (Boss6Parts.h):
//  - the shielded boss with both cannons raised (their swing at its top): the boss at scale 5 under the tint
//    of hue 96, each cannon's bar at scale 4 across its arm, turned by its image_angle, mirrored by its side;
//  - a ring of mode 4: every shot drawn where it is, about the boss;
//  - the two halves drifting, each under its own tint, the -1 half mirrored;
//  - a bomb at its largest (3.25), drawn additively: on the grey its colour is the sum, not the art.
// The frames are written as boss_6_shielded.png, boss_6_ring.png, boss_6_halves.png and boss_6_bomb.png in
// the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Boss6Parts.h"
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
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(pos_step);
NEBULA_VARIABLE(follow_timer);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_xscale);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;

using Rgb = std::array<double, 3>;
const Rgb kGreyRgb = {kGrey, kGrey, kGrey};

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
std::vector<CInstance*> All(double object) {
    std::vector<CInstance*> all;
    nebula::With(nullptr, nullptr, object, [&all](CInstance* self, CInstance*) { all.push_back(self); });
    return all;
}
void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
// Where the sprite's pixel (lx, ly), counted from its origin, lands for an instance at (x, y) drawn at
// (sx, sy) and turned by angle degrees counter-clockwise.
std::array<double, 2> Drawn(double x, double y, double lx, double ly, double sx, double sy, double angle) {
    const double a = angle * M_PI / 180, px = lx * sx, py = ly * sy;
    return {x + px * std::cos(a) + py * std::sin(a), y - px * std::sin(a) + py * std::cos(a)};
}
std::string Text(const Rgb& c) {
    return std::to_string(static_cast<int>(c[0])) + " " + std::to_string(static_cast<int>(c[1])) + " " +
           std::to_string(static_cast<int>(c[2]));
}

void EmptyGreyRoom() {
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    enemyscene::ClearRoom();
    DestroyAll(nebula::obj_background_particle);
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
}
// Everything gone, also what the destroys made.
void EmptyAgain() {
    for (int k = 0; k < 5; ++k) {
        enemyscene::ClearRoom();
        Run_TestRunFrames(1);
    }
}

const Rgb kBossArt = {0xff, 0x80, 0x40}, kCannonArt = {0xc0, 0xc0, 0xc0}, kBombArt = {0xff, 0xc0, 0x00};

TEST(Boss6GL, TheShieldedBossWithItsCannonsARingOfMode4TheHalvesAndABombDrawnAdditively) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    // The shielded boss, 270 steps in: hovering, both arms at the top of their swing (pos_step 90).
    EmptyGreyRoom();
    if (HasFatalFailure()) return;
    std::vector<CInstance*> parts;
    for (const double id : bosstest::PutBoss(30, bosstest::Boss6())) parts.push_back(nebula::FindInstance(id));
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_EQ(Run_TestRunFrames(270), 270);
    for (CInstance* p : parts) {
        nebula::Set(p, var::image_speed, 0);
        nebula::Set(p, var::image_index, 0);
    }
    ASSERT_EQ(Real(parts[1], var::pos_step), 90);
    const std::vector<uint32_t> shielded = Frame("boss_6_shielded.png");
    {
        CInstance* b = parts[0];
        const double bx = Real(b, var::x), by = Real(b, var::y);
        // Between the eyes the body's colour under the shield's hue.
        const Rgb body = Pixel(shielded, bx + 0.5, by + 0.5);
        EXPECT_LT(Distance(body, Tinted(kBossArt, Real(b, var::image_blend))), 12) << Text(body);
        // 68 by 48 at scale 5: nothing beyond its 340 across but the cannons; grey above its top.
        EXPECT_LT(Distance(Pixel(shielded, bx, by - 130), kGreyRgb), 8);
        for (size_t k = 1; k < 3; ++k) {
            SCOPED_TRACE("cannon " + std::to_string(k));
            CInstance* c = parts[k];
            const double cx = Real(c, var::x), cy = Real(c, var::y), sx = Real(c, var::image_xscale);
            const double angle = Real(c, var::image_angle);
            EXPECT_NEAR(std::fabs(angle), 20, 1e-3) << "raised";
            // The middle of the bar, and just off its far side.
            const auto mid = Drawn(cx, cy, 10, 20, sx, 4, angle);
            const Rgb bar = Pixel(shielded, mid[0], mid[1]);
            EXPECT_LT(Distance(bar, Tinted(kCannonArt, Real(c, var::image_blend))), 12) << Text(bar);
            const auto off = Drawn(cx, cy, -3, 20, sx, 4, angle);
            EXPECT_LT(Distance(Pixel(shielded, off[0], off[1]), kGreyRgb), 8) << "mirrored by side";
        }
    }

    // Mode 4's rings: the third ring just made.
    EmptyAgain();
    CInstance* b = nebula::FindInstance(bosstest::PutBoss(30, bosstest::Boss6(false))[0]);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    b->alarm[1] = -1;
    nebula::Set(b, var::mode, 4);
    nebula::Set(b, var::hp, 900);
    nebula::Set(b, var::x, 512);
    nebula::Set(b, var::y, 300);
    // Still, at the end of a chase: the rings come next.
    nebula::Set(b, var::follow_timer, 299);
    ASSERT_NE(bosstest::Ship(60, 740), nullptr);
    int guard = 0;
    while (Real(b, var::follow_timer) != 331 && guard++ < 400) Run_TestRunFrames(1);
    ASSERT_EQ(Real(b, var::follow_timer), 331);
    ASSERT_EQ(Real(b, var::speed), 0);
    const std::vector<uint32_t> ring = Frame("boss_6_ring.png");
    size_t shots = 0, lit = 0;
    for (CInstance* s : All(nebula::obj_enemyweapon_1)) {
        ++shots;
        if (Distance(Pixel(ring, Real(s, var::x), Real(s, var::y)), kGreyRgb) > 30) ++lit;
    }
    EXPECT_GE(shots, 2u * 24u);  // the first ring partly out of the room already
    EXPECT_GE(lit, shots * 9 / 10) << "each shot drawn where it is";

    // The halves, 60 steps after the split.
    EmptyAgain();
    b = nebula::FindInstance(bosstest::PutBoss(30, bosstest::Boss6(false))[0]);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    b->alarm[1] = -1;
    nebula::Set(b, var::hp, 0);
    ASSERT_EQ(Run_TestRunFrames(60), 60);
    DestroyAll(nebula::obj_boss_6_bomb);
    DestroyAll(nebula::obj_enemyweapon_1);
    const std::vector<CInstance*> halves = All(nebula::obj_boss_6_half);
    ASSERT_EQ(halves.size(), 2u);
    for (CInstance* h : halves) {
        nebula::Set(h, var::image_speed, 0);
        nebula::Set(h, var::image_index, 0);
    }
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const std::vector<uint32_t> drift = Frame("boss_6_halves.png");
    for (CInstance* h : halves) {
        SCOPED_TRACE("half at x " + std::to_string(Real(h, var::x)));
        // Five points of its body (between the eyes and below them, of the 36 by 48 art drawn at 5); the
        // death's pieces may still cover one or two.
        int matching = 0;
        std::string seen;
        for (const auto& [lx, ly] : std::vector<std::array<double, 2>>{{0, 0}, {0, 10}, {0, 20}, {-14, 14}, {14, 14}}) {
            const Rgb body = Pixel(drift, Real(h, var::x) + lx * 5 + 0.5, Real(h, var::y) + ly * 5 + 0.5);
            if (Distance(body, Tinted(kBossArt, Real(h, var::image_blend))) < 12) ++matching;
            seen += Text(body) + "; ";
        }
        EXPECT_GE(matching, 3) << seen;
    }
    for (CInstance* h : halves) EXPECT_EQ(Real(h, var::image_xscale), 5 * Real(h, var::number));

    // A bomb at its largest, on its first frame of art.
    EmptyAgain();
    ASSERT_NE(bosstest::Ship(40, 740), nullptr);
    const double id = nebula::InstanceCreate(nullptr, nullptr, 512, 384, nebula::obj_boss_6_bomb);
    CInstance* bomb = nebula::FindInstance(id);
    ASSERT_NE(bomb, nullptr);
    nebula::Set(bomb, var::image_speed, 0);
    ASSERT_EQ(Run_TestRunFrames(9), 9);
    ASSERT_NEAR(nebula::Get(bomb, var::image_xscale).Real(), 3.25, 1e-5);
    const std::vector<uint32_t> big = Frame("boss_6_bomb.png");
    const Rgb centre = Pixel(big, Real(bomb, var::x) + 0.5, Real(bomb, var::y) + 0.5);
    Rgb sum;
    for (int c = 0; c < 3; ++c) sum[c] = std::min(255.0, kBombArt[c] + kGrey);
    EXPECT_LT(Distance(centre, sum), 8) << Text(centre);
    // 32 by 32 at 3.25: lit some 40 pixels out from the centre, grey beyond 60.
    EXPECT_GT(Distance(Pixel(big, Real(bomb, var::x) + 30, Real(bomb, var::y) + 0.5), kGreyRgb), 30);
    EXPECT_LT(Distance(Pixel(big, Real(bomb, var::x) + 60, Real(bomb, var::y) + 60), kGreyRgb), 8);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
