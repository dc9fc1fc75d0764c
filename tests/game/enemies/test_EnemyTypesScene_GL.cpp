// The scene of the 36 level-mode types (TypesScene.h) drawn by the game on the gl back end under a private
// Xvfb with llvmpipe, booted as quillrun boots it (its block, its functions, its references), with the
// particle objects (which have no events yet) hidden and the room cleared to grey. At frame 240 each type
// that stands apart from everything else is drawn as its sprite's frame (read back from the build's texture
// page by enemy_art.py) scaled by its scale, turned by its image_angle and tinted by its image_blend, the hue
// its set-up and step gave it: every screen pixel well inside an opaque cell of the frame is the sprite's
// colour times the tint, every one well outside the figure the grey. The frame is written as
// enemy_types_scene_240.png in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Top/Quillon_Game.h"
#include "TypesScene.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(object_set_visible);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(image_blend);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int32_t kGrey = 0x40;  // each channel of the room's colour here

struct Art {
    std::map<std::string, std::vector<std::string>> frames;  // "spr_enemy_<n>.<frame>" -> 32 rows
    std::map<std::string, std::vector<int>> colours;         // "spr_enemy_<n>" -> r, g, b
};

// The build's media folder, beside this program's folder.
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

struct Rgb {
    int r, g, b;
};
Rgb Pixel(const std::vector<uint32_t>& px, int x, int y) {
    const uint32_t p = px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

struct Seen {
    int32_t object;
    double x, y, scale, angle, blend, frame;
};
std::vector<Seen> Instances() {
    std::vector<Seen> out;
    InstanceRoomView* room = Instance_CurrentRoom();
    for (CInstance* p = room != nullptr && room->active != nullptr ? room->active->first : nullptr; p != nullptr;
         p = p->next) {
        if (p->MarkedOrDeactivated()) continue;
        out.push_back({p->objectIndex, nebula::Get(p, var::x).Real(), nebula::Get(p, var::y).Real(),
                       nebula::Get(p, var::scale).Real(), nebula::Get(p, var::image_angle).Real(),
                       nebula::Get(p, var::image_blend).Real(), nebula::Get(p, var::image_index).Real()});
    }
    return out;
}

// Whether the frame is opaque at sprite coordinates (u, v), and whether every point within d of it agrees.
bool Opaque(const std::vector<std::string>& rows, double u, double v) {
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    if (i < 0 || j < 0 || j >= static_cast<int>(rows.size()) || i >= static_cast<int>(rows[0].size())) return false;
    return rows[static_cast<size_t>(j)][static_cast<size_t>(i)] == '#';
}
int Cover(const std::vector<std::string>& rows, double u, double v, double d) {
    int opaque = 0;
    for (const double du : {-d, 0.0, d}) {
        for (const double dv : {-d, 0.0, d}) opaque += Opaque(rows, u + du, v + dv) ? 1 : 0;
    }
    return opaque;  // 9: well inside, 0: well outside
}

TEST(EnemyTypesSceneGL, AtFrame240EachTypeApartIsItsFrameAtScaleTurnedAndTinted) {
    const Art art = ReadArt();
    ASSERT_EQ(art.colours.size(), 36u);
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({}, Quillon_FillGameLinkRecord)) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    movementtest::ClearRoom();
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
    for (const int32_t particle : {nebula::obj_particle, nebula::obj_particle_gray})
        nebula::Call(nullptr, nullptr, fn::object_set_visible, {particle, 0});
    typesscene::Build();
    Run_TestRunFrames(240);

    int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
    ASSERT_EQ(bw, W);
    ASSERT_EQ(bh, H);
    std::vector<uint32_t> px;
    ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng("enemy_types_scene_240.png", px, W, H);

    const std::vector<Seen> all = Instances();
    int checked = 0, turned = 0, scaled = 0;
    for (const Seen& s : all) {
        if (s.object < nebula::obj_enemy_1 || s.object > nebula::obj_enemy_36) continue;
        const double reach = 24 * s.scale;  // half the sprite's diagonal, and a little more
        if (s.x < reach || s.y < reach || s.x > W - reach || s.y > H - reach) continue;
        const bool apart = std::all_of(all.begin(), all.end(), [&](const Seen& o) {
            // Apart from the other types, the ship and the bombs; a small shot may cross it (below).
            const bool type = o.object >= nebula::obj_enemy_1 && o.object <= nebula::obj_enemy_36;
            const bool big = o.object == nebula::obj_player || o.object == nebula::obj_bomb ||
                             o.object == nebula::obj_bomb_explosion || o.object == nebula::obj_enemy_moveback;
            if (&o == &s || (!type && !big)) return true;
            return std::hypot(o.x - s.x, o.y - s.y) > reach + 24 * std::max(1.0, o.scale);
        });
        // A stream of shots aimed at the ship, or the sparks of the shots spent on it, through the figure cover
        // more than a stray shot's few pixels.
        const auto crossing = std::count_if(all.begin(), all.end(), [&](const Seen& o) {
            const bool small = o.object == nebula::obj_enemyweapon_1 || o.object == nebula::obj_enemy_18_weapon ||
                               o.object == nebula::obj_particle_gray_effect;
            return small && std::hypot(o.x - s.x, o.y - s.y) < reach + 8;
        });
        if (!apart || crossing > 1) continue;
        const std::string sprite = "spr_enemy_" + std::to_string(s.object - nebula::obj_enemy_1 + 1);
        SCOPED_TRACE(::testing::Message()
                     << sprite << " at " << s.x << ", " << s.y << ", scale " << s.scale << ", angle " << s.angle);
        const auto frame = art.frames.find(sprite + "." + std::to_string(static_cast<int>(std::floor(s.frame)) % 2));
        ASSERT_NE(frame, art.frames.end());
        const std::vector<int>& c = art.colours.at(sprite);
        const uint32_t blend = static_cast<uint32_t>(s.blend);
        const Rgb want = {c[0] * static_cast<int>(blend & 0xFF) / 255,
                          c[1] * static_cast<int>((blend >> 8) & 0xFF) / 255,
                          c[2] * static_cast<int>((blend >> 16) & 0xFF) / 255};
        const double a = s.angle * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
        int inside = 0, outside = 0, wrongInside = 0, wrongOutside = 0;
        for (int y = static_cast<int>(s.y - reach); y <= static_cast<int>(s.y + reach); ++y) {
            for (int x = static_cast<int>(s.x - reach); x <= static_cast<int>(s.x + reach); ++x) {
                // The screen pixel's centre in the sprite's own coordinates: turned back by the angle
                // (counter-clockwise on the screen, y down) and scaled back, about the origin (16, 16).
                const double dx = x + 0.5 - s.x, dy = y + 0.5 - s.y;
                const double u = (dx * ca - dy * sa) / s.scale + 16, v = (dx * sa + dy * ca) / s.scale + 16;
                const int cover = Cover(frame->second, u, v, 1.0 / s.scale + 0.25);
                const Rgb p = Pixel(px, x, y);
                if (cover == 9) {
                    ++inside;
                    if (std::abs(p.r - want.r) > 8 || std::abs(p.g - want.g) > 8 || std::abs(p.b - want.b) > 8)
                        ++wrongInside;
                } else if (cover == 0) {
                    ++outside;
                    if (std::abs(p.r - kGrey) > 8 || std::abs(p.g - kGrey) > 8 || std::abs(p.b - kGrey) > 8)
                        ++wrongOutside;
                }
            }
        }
        EXPECT_GT(inside, 40);
        EXPECT_GT(outside, 40);
        // A shot, its trail or a star of the background may cross a few pixels; the figure itself is whole.
        EXPECT_LE(wrongInside, inside / 20) << wrongInside << " of " << inside << " inside";
        EXPECT_LE(wrongOutside, outside / 10) << wrongOutside << " of " << outside << " outside";
        ++checked;
        if (std::fabs(std::remainder(s.angle, 360)) > 5) ++turned;
        if (s.scale > 1) ++scaled;
    }
    EXPECT_GE(checked, 8);
    EXPECT_GE(turned, 1);
    EXPECT_GE(scaled, 1);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
