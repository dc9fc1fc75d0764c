// Boss 7 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun boots
// it, in rm_level_mode emptied and cleared to grey, without the background stars, put as hardcore stage 5
// puts it (Boss7Parts.h):
//  - the shielded boss with its three shields: each shield's ring drawn about its place in its sprite's
//    colour under hue 162, the body white-tinted in its own colour;
//  - the open beam at full width: every lit pixel of the beam's colour within 2 px of the strip that
//    boss_7_model.py works out (1280 long from laser_x, laser_y along laser_dir, 32 × 0.8 to 32 × 1.2 wide,
//    the flicker), and the strip lit along its middle;
//  - an arrow wall with the gap (k 2), 16 steps on its way: each arrow lit where it is, nothing between the
//    two runs.
// The frames are written as boss_7_shielded.png, boss_7_beam.png and boss_7_wall.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Boss7Parts.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_FUNCTION(scr_particle_system_clear);
NEBULA_VARIABLE(laser);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(state);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(laser_w);
NEBULA_VARIABLE(laser_x);
NEBULA_VARIABLE(laser_y);
NEBULA_VARIABLE(laser_dir);
NEBULA_VARIABLE(laser_col);
NEBULA_VARIABLE(movement_timer);
NEBULA_VARIABLE(image_alpha);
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
std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> found;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { found.push_back(self); });
    return found;
}
// The shots, bombs, grenades and projectiles of the fight so far put out of the room (deactivated: not
// drawn, and not set off as destroying them would), and the particles cleared, so that the picture holds
// the boss's own drawing (and the few particles of its last step).
void Unclutter() {
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_clear);
    for (const int32_t object : {nebula::obj_enemyweapon_1, nebula::obj_flying_bomb, nebula::obj_boss_7_grenade,
                                 nebula::obj_boss_7_projectile}) {
        nebula::Call(nullptr, nullptr, fn::instance_deactivate_object, {object});
    }
}
// The pixels of px within radius of (cx, cy) that are within 16 of colour.
int CountNear(const std::vector<uint32_t>& px, double cx, double cy, double radius, const Rgb& colour) {
    int n = 0;
    for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y) {
        for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x) {
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius) continue;
            if (Distance(Pixel(px, x, y), colour) < 16) ++n;
        }
    }
    return n;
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
// Frames until the boss's state is s: false when it did not come.
bool UntilState(CInstance* b, double s) {
    for (int n = 0; n < 400; ++n) {
        if (Real(b, var::state) == s) return true;
        Run_TestRunFrames(1);
    }
    return false;
}

const Rgb kShieldArt = {0x40, 0xa0, 0xff}, kBodyArt = {0x40, 0xff, 0xff};

TEST(Boss7GL, TheShieldedBossItsOpenBeamAndAnArrowWallWithItsGap) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot()) << miniworld::g_Log;

    // Shielded, the three shields faded in, before the first grenade.
    EmptyGreyRoom();
    if (HasFatalFailure()) return;
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {115});
    CInstance* b = nebula::FindInstance(bosstest::PutBoss(0, bosstest::Boss7())[0]);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(UntilState(b, 2));
    ASSERT_EQ(Run_TestRunFrames(40), 40);
    const std::vector<uint32_t> shielded = Frame("boss_7_shielded.png");
    const double hue162 = nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {162, 255, 255}).Real();
    const std::vector<CInstance*> shields = All(nebula::obj_boss_7_shield);
    ASSERT_EQ(shields.size(), 3u);
    for (CInstance* s : shields) {
        EXPECT_EQ(Real(s, var::image_blend), hue162);
        EXPECT_GT(Real(s, var::image_alpha), 0.99);
        const double sx = Real(s, var::x), sy = Real(s, var::y);
        // The ring's outline (15 px wide at scale 3) in the tinted colour about the shield's centre.
        EXPECT_GT(CountNear(shielded, sx, sy, 48, Tinted(kShieldArt, hue162)), 1000) << sx << " " << sy;
        // Still gliding after the drifting boss: about the ring of 128 ± 8, not on it.
        const double d = std::hypot(sx - Real(b, var::x), sy - Real(b, var::y));
        EXPECT_NEAR(d, 128, 45);
    }
    EXPECT_GT(CountNear(shielded, Real(b, var::x), Real(b, var::y), 60, kBodyArt), 500);

    // The beam open at full width, no shield, a ship out of its way at the top.
    CInstance* ship = bosstest::Ship(60, 40);
    ASSERT_NE(ship, nullptr);
    DestroyAll(nebula::obj_boss_7_shield);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Real(b, var::state), 3);
    ASSERT_EQ(Run_TestRunFrames(140), 140);
    Unclutter();
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    Unclutter();
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Real(b, var::laser_w), 64);
    const std::vector<uint32_t> beam = Frame("boss_7_beam.png");
    std::ostringstream in;
    in.precision(17);
    in << "beam " << Real(b, var::laser_x) << ' ' << Real(b, var::laser_y) << ' ' << Real(b, var::laser_dir) << "\n";
    const RunResult run = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/game/bosses/boss_7_model.py -", in.str());
    ASSERT_EQ(run.code, 0) << run.out;
    std::vector<double> strip;
    {
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string name;
            words >> name;
            if (name != "beam.strip") continue;
            double v;
            while (words >> v) strip.push_back(v);
        }
    }
    // The strip: its start, its unit direction along and across, its length, its narrowest and widest half.
    ASSERT_EQ(strip.size(), 7u);
    const double sx = strip[0], sy = strip[1], ux = strip[2], uy = strip[3], length = strip[4];
    const double narrow = strip[5], wide = strip[6];
    EXPECT_EQ(length, 1280);
    const Rgb colour = Channels(Real(b, var::laser_col));
    const double bx = Real(b, var::x), by = Real(b, var::y);
    int lit = 0, outside = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (Distance(Pixel(beam, x, y), colour) >= 16) continue;
            if (std::hypot(x - bx, y - by) < 110) continue;  // the body over the beam's start
            if (std::hypot(x - 60.0, y - 40.0) < 40) continue;  // the ship
            ++lit;
            const double px = x + 0.5 - sx, py = y + 0.5 - sy;
            const double along = px * ux + py * uy, across = std::fabs(-px * uy + py * ux);
            if (along < -2 || along > length + 2 || across > wide + 2) ++outside;
        }
    }
    EXPECT_GT(lit, 5000);
    EXPECT_EQ(outside, 0);
    // Lit along its middle, and as wide as the flicker allows, everywhere on the screen past the body.
    int samples = 0;
    for (double t = 80; t < length; t += 20) {
        const int x = static_cast<int>(std::floor(sx + ux * t)), y = static_cast<int>(std::floor(sy + uy * t));
        if (x < 2 || y < 2 || x >= W - 2 || y >= H - 2) continue;  // the view's border
        ++samples;
        EXPECT_LT(Distance(Pixel(beam, x, y), colour), 16) << t;
        double half = 0;
        for (double a = 0; a < wide + 4; a += 0.5) {
            const int ax = static_cast<int>(std::floor(sx + ux * t - uy * a)), ay = static_cast<int>(std::floor(sy + uy * t + ux * a));
            if (ax < 2 || ay < 2 || ax >= W - 2 || ay >= H - 2) break;
            if (Distance(Pixel(beam, ax, ay), colour) >= 16) break;
            half = a;
        }
        EXPECT_GE(half, narrow - 2.5) << t;  // 2 px, and half a pixel of the sampling
        EXPECT_LE(half, wide + 2) << t;
    }
    EXPECT_GT(samples, 10);

    // The final phase's walls until one has the gap (k 2), then 16 steps of it. Each try is one step: the
    // counter set to the step before a wall.
    // As the third break leaves it: the beam closed at the last cycle's end.
    nebula::Set(b, var::stage, 3);
    nebula::Set(b, var::laser, 0);
    nebula::Set(b, var::laser_w, 0);
    Unclutter();
    std::vector<CInstance*> arrows;
    for (int tries = 0; tries < 60 && arrows.size() != 12; ++tries) {
        DestroyAll(nebula::obj_boss_7_arrow);
        nebula::Set(b, var::movement_timer, 59);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
        arrows = All(nebula::obj_boss_7_arrow);
    }
    ASSERT_EQ(arrows.size(), 12u);
    for (int n = 0; n < 16; ++n) {
        Unclutter();
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    const std::vector<uint32_t> wall = Frame("boss_7_wall.png");
    std::sort(arrows.begin(), arrows.end(), [](CInstance* a, CInstance* c) { return Real(a, var::y) < Real(c, var::y); });
    const Rgb arrowArt = {0xff, 0xff, 0x80};
    int shown = 0;
    for (CInstance* a : arrows) {
        const double ax = Real(a, var::x), ay = Real(a, var::y);
        if (ay < 10 || ay > H - 10 || ax < 10 || ax > W - 10) continue;  // the sweep's top leaves the room
        ++shown;
        // Over the grey room at its alpha, 1 - (7/8)^16.
        const double alpha = Real(a, var::image_alpha);
        EXPECT_NEAR(alpha, 1 - std::pow(7.0 / 8, 16), 1e-5);
        const Rgb tinted = Tinted(arrowArt, Real(a, var::image_blend));
        Rgb over;
        for (int c = 0; c < 3; ++c) over[c] = alpha * tinted[c] + (1 - alpha) * kGrey;
        EXPECT_GT(CountNear(wall, ax, ay, 10, over), 20) << ax << " " << ay;
    }
    EXPECT_GE(shown, 9);
    // The gap: the 168 pixels between the sixth and the seventh arrow hold nothing but the grey room.
    const double gx = Real(arrows[5], var::x), top = Real(arrows[5], var::y), bottom = Real(arrows[6], var::y);
    EXPECT_NEAR(bottom - top, 168, 1e-3);
    for (double y = top + 20; y <= bottom - 20; y += 4) {
        for (double x = gx - 16; x <= gx + 16; x += 4) {
            EXPECT_LT(Distance(Pixel(wall, static_cast<int>(x), static_cast<int>(y)), {kGrey, kGrey, kGrey}), 8)
                << x << " " << y;
        }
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
