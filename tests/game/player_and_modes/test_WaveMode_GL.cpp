// Wave mode drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun
// boots it and playing back the recording of the wave playback (wave_model.py), with the ship kept alive
// (its hit points topped up every frame) and the view kept still (no shake, no wobble). At the start of
// wave 0 and of wave 4 the new enemies are brought down into view at the x the spawner gave them (row 200
// for the row, 300 for the boss) and held to the drift alone for the frame that is drawn: each enemy is drawn
// as its sprite's art colour times its hue's colour, inside its box (a neighbour's box aside) at its scale around its x, the row one
// scaled width apart on one side of the centre, the boss at x 512. The frames are written as
// wave_0.png and wave_4.png in the working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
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
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(sprite_get_name);
NEBULA_FUNCTION(sprite_get_width);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_bottom);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);

namespace {

constexpr int32_t W = 1024, H = 768;

using Rgb = std::array<double, 3>;

Rgb Pixel(const std::vector<uint32_t>& px, int x, int y) {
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

// The art colour of each sprite, from the sprite manifest's "colour=#rrggbb".
std::map<std::string, Rgb> ArtColours() {
    std::map<std::string, Rgb> out;
    std::ifstream in(support::SourceDir() + "/src/game/assets/sprites.txt");
    for (std::string line; std::getline(in, line);) {
        const size_t name = line.find("name="), colour = line.find("colour=#");
        if (line.rfind("sprite ", 0) != 0 || name == std::string::npos || colour == std::string::npos) continue;
        const std::string n = line.substr(name + 5, line.find(' ', name) - name - 5);
        const unsigned long v = std::stoul(line.substr(colour + 8, 6), nullptr, 16);
        out[n] = {static_cast<double>((v >> 16) & 0xFF), static_cast<double>((v >> 8) & 0xFF),
                  static_cast<double>(v & 0xFF)};
    }
    return out;
}

std::vector<CInstance*> WaveEnemies() {
    std::vector<CInstance*> out;
    nebula::With(nullptr, nullptr, nebula::obj_wave_enemy, [&](CInstance* s, CInstance*) {
        if (!s->marked) out.push_back(s);
    });
    return out;
}

double R(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }

// The frame as drawn, written as a PNG.
std::vector<uint32_t> Shot(const std::string& png) {
    int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
    std::vector<uint32_t> px;
    EXPECT_EQ(bw, W);
    EXPECT_EQ(bh, H);
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    EXPECT_EQ(px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng(png, px, W, H);
    return px;
}

// Whether (x, y) lies in the box of an enemy other than e (a pixel's slack).
bool InAnother(const std::vector<CInstance*>& enemies, CInstance* e, int x, int y) {
    for (CInstance* o : enemies) {
        if (o != e && x >= R(o, var::bbox_left) - 1 && x <= R(o, var::bbox_right) + 1 && y >= R(o, var::bbox_top) - 1 &&
            y <= R(o, var::bbox_bottom) + 1) {
            return true;
        }
    }
    return false;
}

// Each enemy drawn in its tint inside its box (a pixel's slack), spanning at least half of it, centred on x.
void CheckDrawn(const std::vector<uint32_t>& px, const std::vector<CInstance*>& enemies,
                const std::map<std::string, Rgb>& art) {
    for (CInstance* e : enemies) {
        const std::string name = nebula::CallValue(nullptr, nullptr, fn::sprite_get_name, {R(e, var::sprite_index)}).Text();
        ASSERT_EQ(art.count(name), 1u) << name;
        const Rgb blend = Channels(R(e, var::image_blend));
        Rgb tint;
        for (int c = 0; c < 3; ++c) tint[c] = art.at(name)[c] * blend[c] / 255;
        SCOPED_TRACE(name + " at x " + std::to_string(R(e, var::x)));
        const double l = R(e, var::bbox_left), t = R(e, var::bbox_top), r = R(e, var::bbox_right),
                     b = R(e, var::bbox_bottom);
        int left = W, right = -1, top = H, bottom = -1, inside = 0, outside = 0;
        for (int y = std::max(0, static_cast<int>(t) - 3); y <= std::min(H - 1, static_cast<int>(b) + 3); ++y) {
            for (int x = std::max(0, static_cast<int>(l) - 3); x <= std::min(W - 1, static_cast<int>(r) + 3); ++x) {
                if (Distance(Pixel(px, x, y), tint) > 8) continue;
                const bool in = x >= l - 1 && x <= r + 1 && y >= t - 1 && y <= b + 1;
                if (!in && InAnother(enemies, e, x, y)) continue;  // the neighbour in the row
                (in ? inside : outside) += 1;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GT(inside, 0) << "not drawn in its tint";
        EXPECT_EQ(outside, 0);
        EXPECT_GE(right - left + 1, (r - l + 1) / 2);
        EXPECT_GE(bottom - top + 1, (b - t + 1) / 2);
        EXPECT_NEAR((left + right + 1) / 2.0, R(e, var::x), 2.5) << "drawn around its x";
    }
}

TEST(WaveModeGL, AtTheStartOfWaves0And4TheRowAndTheBossAreDrawnAtTheirXInTheirHue) {
    support::TempSaveArea saveArea;
    const std::map<std::string, Rgb> art = ArtColours();
    const std::string recording = testing::TempDir() + std::to_string(getpid()) + "_wave_gl.rec";
    const RunResult made =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/wave_model.py playback " +
                                          recording + " 20000");
    ASSERT_EQ(made.code, 0) << made.out;
    ASSERT_TRUE(gameboot::Boot({"quillrun", "-playback", recording})) << miniworld::g_Log;
    nebula::SetGlobal(var::screenshake, 0);
    nebula::SetGlobal(var::wobble, 0);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_wave_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_wave_mode);

    for (const int target : {0, 4}) {
        SCOPED_TRACE("wave " + std::to_string(target));
        // Up to the frame whose controller step started the wave (wave 0: the room's Create).
        int frames = 0;
        for (;;) {
            CInstance* ctl = nullptr;
            nebula::With(nullptr, nullptr, nebula::obj_wave_control, [&](CInstance* s, CInstance*) { ctl = s; });
            ASSERT_NE(ctl, nullptr);
            if (R(ctl, var::wave) == target) break;
            ASSERT_LT(++frames, 19000) << "wave never reached";
            nebula::With(nullptr, nullptr, nebula::obj_player, [](CInstance* s, CInstance*) {
                nebula::Set(s, var::hp, nebula::Get(s, var::tothp));
            });
            ASSERT_EQ(Run_TestRunFrames(1), 1);
        }
        const std::vector<CInstance*> enemies = WaveEnemies();
        ASSERT_EQ(enemies.size(), target == 4 ? 1u : 4u);
        // Into view at the spawner's x, the drift alone for the frame drawn.
        std::vector<double> xs;
        for (CInstance* e : enemies) {
            ASSERT_EQ(R(e, var::y), -128);
            xs.push_back(R(e, var::x));
            nebula::Set(e, var::y, target == 4 ? 299 : 199);
            nebula::Set(e, var::move, 999);
        }
        ASSERT_EQ(Run_TestRunFrames(1), 1);
        const std::vector<uint32_t> px = Shot("wave_" + std::to_string(target) + ".png");
        std::sort(xs.begin(), xs.end());
        if (target == 4) {
            EXPECT_EQ(xs[0], 512);
        } else {
            const double w = nebula::CallValue(nullptr, nullptr, fn::sprite_get_width,
                                               {R(enemies[0], var::sprite_index)})
                                 .Real() *
                             R(enemies[0], var::scale);
            const bool right = xs[0] > 512;
            for (int n = 1; n <= 4; ++n) EXPECT_EQ(xs[right ? n - 1 : 4 - n], 512 + (right ? n : -n) * w);
        }
        CheckDrawn(px, WaveEnemies(), art);
    }
    unlink(recording.c_str());
    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
