// Three moments of the types with events of their own, drawn by the game on the gl back end under a private
// Xvfb with llvmpipe, booted as quillrun boots it, in rm_level_mode emptied and cleared to grey, without the
// background stars:
//  - obj_enemy_18's large ring ten steps after it left: its 18 shots drawn where they are, in the shot's
//    orange, on a circle about the enemy, with the grey between them;
//  - obj_enemy_51 trembling at counter 120: its figure drawn 3 pixels off its place on each axis, against the
//    same figure drawn still at counter 10;
//  - obj_enemy_25 rocking: its sprite's frame (read back from the build's texture page by enemy_art.py)
//    turned by its image_angle and tinted by its image_blend, the unturned frame not matching.
// The frames are written as enemy_18_ring.png, enemy_51_still.png, enemy_51_tremble.png and enemy_25_rock.png
// in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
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
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(path_end);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(timer_shoot);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int kGrey = 0x40;  // each channel of the room's colour here

struct Rgb {
    int r, g, b;
};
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
    const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}
bool Near(const Rgb& p, const Rgb& q, int d) {
    return std::abs(p.r - q.r) <= d && std::abs(p.g - q.g) <= d && std::abs(p.b - q.b) <= d;
}
// Whether the pixel differs from the grey clear colour by more than 30 in a channel.
bool Drawn(const std::vector<uint32_t>& px, int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    return !Near(Pixel(px, x, y), {kGrey, kGrey, kGrey}, 30);
}
// The centre of the box of drawn pixels within r of (cx, cy).
std::pair<double, double> DrawnCentre(const std::vector<uint32_t>& px, double cx, double cy, int r) {
    int left = W, right = -1, top = H, bottom = -1;
    for (int y = static_cast<int>(cy) - r; y <= static_cast<int>(cy) + r; ++y) {
        for (int x = static_cast<int>(cx) - r; x <= static_cast<int>(cx) + r; ++x) {
            if (!Drawn(px, x, y)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return {(left + right + 1) / 2.0, (top + bottom + 1) / 2.0};
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
std::vector<CInstance*> InstancesOf(double object) {
    std::vector<CInstance*> all;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { all.push_back(self); });
    return all;
}
// The tint of a script colour 0x00BBGGRR on a flat colour.
Rgb Tinted(const std::vector<int>& c, double colour) {
    const uint32_t blend = static_cast<uint32_t>(colour);
    return {c[0] * static_cast<int>(blend & 0xFF) / 255, c[1] * static_cast<int>((blend >> 8) & 0xFF) / 255,
            c[2] * static_cast<int>((blend >> 16) & 0xFF) / 255};
}

// The level sprites' frames and flat colours, from the build's texture page.
struct Art {
    std::map<std::string, std::vector<std::string>> frames;  // "spr_enemy_<n>.<frame>" -> rows of '#' and '.'
    std::map<std::string, std::vector<int>> colours;         // "spr_enemy_<n>" -> r, g, b
};
std::string MediaFolder() {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/')) + "/../src/game/media";
}
Art ReadArt() {
    Art art;
    const RunResult run = RunProgram(
        support::Python(), "'" + support::SourceDir() + "/tests/game/enemies/enemy_art.py' '" + MediaFolder() + "'");
    EXPECT_EQ(run.code, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, word;
        words >> key;
        if (key.rfind("art.", 0) == 0) {
            while (words >> word) art.frames[key.substr(4)].push_back(word);
        } else if (key.rfind("colour.", 0) == 0) {
            int v = 0;
            while (words >> v) art.colours[key.substr(7)].push_back(v);
        }
    }
    return art;
}
// How many of the nine points within d of sprite coordinates (u, v) are opaque in the frame.
int Cover(const std::vector<std::string>& rows, double u, double v, double d) {
    int opaque = 0;
    for (const double du : {-d, 0.0, d}) {
        for (const double dv : {-d, 0.0, d}) {
            const int i = static_cast<int>(std::floor(u + du)), j = static_cast<int>(std::floor(v + dv));
            if (i < 0 || j < 0 || j >= static_cast<int>(rows.size()) || i >= static_cast<int>(rows[0].size())) continue;
            opaque += rows[static_cast<size_t>(j)][static_cast<size_t>(i)] == '#' ? 1 : 0;
        }
    }
    return opaque;
}
// Of the pixels well inside the frame turned by angle about (x, y) (origin 16, 16), the share that is colour;
// of those well outside, the share that is grey.
std::pair<double, double> Match(const std::vector<uint32_t>& px, const std::vector<std::string>& rows, double x,
                                double y, double angle, const Rgb& colour) {
    const double a = angle * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
    int inside = 0, outside = 0, goodInside = 0, goodOutside = 0;
    for (int py = static_cast<int>(y) - 26; py <= static_cast<int>(y) + 26; ++py) {
        for (int qx = static_cast<int>(x) - 26; qx <= static_cast<int>(x) + 26; ++qx) {
            const double dx = qx + 0.5 - x, dy = py + 0.5 - y;
            const double u = dx * ca - dy * sa + 16, v = dx * sa + dy * ca + 16;
            const int cover = Cover(rows, u, v, 1.25);
            const Rgb p = Pixel(px, qx, py);
            if (cover == 9) {
                ++inside;
                goodInside += Near(p, colour, 8) ? 1 : 0;
            } else if (cover == 0) {
                ++outside;
                goodOutside += Near(p, {kGrey, kGrey, kGrey}, 8) ? 1 : 0;
            }
        }
    }
    return {inside > 0 ? static_cast<double>(goodInside) / inside : 0,
            outside > 0 ? static_cast<double>(goodOutside) / outside : 0};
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

// An enemy as a stage script creates it; it sets itself up one step later.
CInstance* CreateType(double object, double x, double y, double hue) {
    const double id = movementtest::Create(object, x, y);
    CInstance* e = nebula::FindInstance(id);
    if (e == nullptr) return nullptr;
    nebula::Set(e, var::scale, 1);
    nebula::Set(e, var::first, 1);
    nebula::Set(e, var::rainbow, 0);
    nebula::Set(e, var::hue, hue);
    return e;
}

TEST(EnemyOwnEventsGL, Type18sLargeRingType51TremblingAndType25sRockingSprite) {
    const Art art = ReadArt();
    ASSERT_EQ(art.colours.count("spr_enemy_19"), 1u);
    ASSERT_EQ(art.colours.count("spr_enemy_25"), 1u);
    support::TempSaveArea saveArea;
    EmptyGreyRoom();
    if (HasFatalFailure()) return;

    // 18's large ring: started in its first step; the ring leaves in its 300th started step, and is drawn ten
    // steps later.
    CInstance* e18 = CreateType(nebula::obj_enemy_18, 512, 382, 0);
    ASSERT_NE(e18, nullptr);
    nebula::Set(e18, var::pth_index, nebula::pth_movement_13);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Real(e18, var::start), 1);
    // Taken off its path, so that it stays where it started.
    nebula::With(nullptr, nullptr, e18->id,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::path_end); });
    ASSERT_EQ(Run_TestRunFrames(310), 310);
    const std::vector<uint32_t> ring = Frame("enemy_18_ring.png");
    const double ex = Real(e18, var::x), ey = Real(e18, var::y);
    const Rgb orange = Tinted(art.colours.at("spr_enemy_19"),
                              nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv, {20, 255, 255}).Real());
    int large = 0;
    for (CInstance* s : InstancesOf(nebula::obj_enemy_18_weapon)) {
        if (Real(s, var::sprite_index) != nebula::spr_enemy_19) continue;
        ++large;
        const double sx = Real(s, var::x), sy = Real(s, var::y);
        EXPECT_NEAR(std::hypot(sx - ex, sy - ey), 12 * 11, 1) << "the ring about the enemy";
        EXPECT_TRUE(Near(Pixel(ring, static_cast<int>(sx), static_cast<int>(sy)), orange, 12))
            << "no orange shot drawn at " << sx << ", " << sy;
        // Between this shot and the next one round the ring (10 degrees on), the grey.
        const double a = std::atan2(ey - sy, sx - ex) + 10 * M_PI / 180;
        const int mx = static_cast<int>(ex + 132 * std::cos(a)), my = static_cast<int>(ey - 132 * std::sin(a));
        EXPECT_FALSE(Drawn(ring, mx, my)) << "drawn between the shots at " << mx << ", " << my;
    }
    EXPECT_EQ(large, 18);
    movementtest::ClearRoom();
    ASSERT_EQ(Run_TestRunFrames(1), 1);

    // 51 on row 128 without a ship stands where it is: still at counter 10, trembling at 120.
    CInstance* e51 = CreateType(nebula::obj_enemy_51, 512, 128, 120);
    ASSERT_NE(e51, nullptr);
    ASSERT_EQ(Run_TestRunFrames(10), 10);
    ASSERT_EQ(Real(e51, var::timer_shoot), 10);
    const std::vector<uint32_t> still = Frame("enemy_51_still.png");
    const auto [sx, sy] = DrawnCentre(still, 512, 128, 40);
    nebula::Set(e51, var::timer_shoot, 119);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Real(e51, var::timer_shoot), 120);
    const std::vector<uint32_t> tremble = Frame("enemy_51_tremble.png");
    const auto [tx, ty] = DrawnCentre(tremble, 512, 128, 40);
    EXPECT_NEAR(std::fabs(tx - sx), 3, 0.6) << tx << " against " << sx;
    EXPECT_NEAR(std::fabs(ty - sy), 3, 0.6) << ty << " against " << sy;
    movementtest::ClearRoom();
    ASSERT_EQ(Run_TestRunFrames(1), 1);

    // 25 eight steps in, turned by about 19 degrees.
    CInstance* e25 = CreateType(nebula::obj_enemy_25, 512, 384, 200);
    ASSERT_NE(e25, nullptr);
    ASSERT_EQ(Run_TestRunFrames(8), 8);
    const std::vector<uint32_t> rock = Frame("enemy_25_rock.png");
    const double angle = Real(e25, var::image_angle);
    EXPECT_GT(angle, 15);
    const Rgb tint = Tinted(art.colours.at("spr_enemy_25"), Real(e25, var::image_blend));
    const auto frame = art.frames.find("spr_enemy_25." + std::to_string(static_cast<int>(Real(e25, var::image_index))));
    ASSERT_NE(frame, art.frames.end());
    const auto [in, out] = Match(rock, frame->second, Real(e25, var::x), Real(e25, var::y), angle, tint);
    EXPECT_GT(in, 0.95);
    EXPECT_GT(out, 0.95);
    const auto [inFlat, outFlat] = Match(rock, frame->second, Real(e25, var::x), Real(e25, var::y), 0, tint);
    EXPECT_LT(std::min(inFlat, outFlat), 0.9) << "the unturned frame matches as well";

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
