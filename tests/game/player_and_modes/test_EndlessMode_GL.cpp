// Endless mode drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun
// boots it and playing back the recording of the endless playback (endless_model.py), with the ship kept
// alive (its hit points topped up every frame) so that the HUD shows the score, and the view kept still (no
// shake, no wobble). At frame 6000 of the room:
// every endless enemy that stands clear of every other drawn instance and of the HUD's corner is drawn as
// its sprite's art colour times its image_blend, inside its box at its scale and spanning at least half of
// it; and the HUD's score line shows the best and the running score as they stand. The frame is written as
// endless_6000.png in the working folder.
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

#include "../menus/CallLog.h"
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
NEBULA_FUNCTION(string);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(visible);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_bottom);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int32_t kShotFrame = 6000;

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

struct Box {
    double left, top, right, bottom;
    bool Meets(const Box& o, double margin) const {
        return left - margin <= o.right && o.left <= right + margin && top - margin <= o.bottom &&
               o.top <= bottom + margin;
    }
};
Box BoxOf(CInstance* i) {
    using nebula::Get;
    return {Get(i, var::bbox_left).Real(), Get(i, var::bbox_top).Real(), Get(i, var::bbox_right).Real(),
            Get(i, var::bbox_bottom).Real()};
}

TEST(EndlessModeGL, AtFrame6000EachClearEnemyIsDrawnInItsBoxAtItsScaleAndTintAndTheHudShowsTheScore) {
    support::TempSaveArea saveArea;
    const std::map<std::string, Rgb> art = ArtColours();
    ASSERT_GT(art.size(), 46u);
    const std::string recording = testing::TempDir() + std::to_string(getpid()) + "_endless_gl.rec";
    const RunResult made =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/endless_model.py playback " +
                                          recording + " " + std::to_string(kShotFrame + 10));
    ASSERT_EQ(made.code, 0) << made.out;
    ASSERT_TRUE(gameboot::Boot({"quillrun", "-playback", recording})) << miniworld::g_Log;
    // The view stays put: no shake, no wobble.
    nebula::SetGlobal(var::screenshake, 0);
    nebula::SetGlobal(var::wobble, 0);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_endless_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_endless_mode);
    for (int32_t frame = 2; frame <= kShotFrame; ++frame) {
        nebula::With(nullptr, nullptr, nebula::obj_player, [](CInstance* s, CInstance*) {
            nebula::Set(s, var::hp, nebula::Get(s, var::tothp));
        });
        if (frame == kShotFrame) calllog::Start({"draw_text_transformed"});
        ASSERT_EQ(Run_TestRunFrames(1), 1) << frame;
    }
    int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
    ASSERT_EQ(bw, W);
    ASSERT_EQ(bh, H);
    std::vector<uint32_t> px;
    ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng("endless_6000.png", px, W, H);

    // The HUD's numbers: the best, then the running score.
    const std::string want = std::string(nebula::CallValue(nullptr, nullptr, fn::string,
                                                           {nebula::GetGlobal(var::highscore_endless)})
                                             .Text()) +
                             "##" +
                             nebula::CallValue(nullptr, nullptr, fn::string, {nebula::GetGlobal(var::score_endless)})
                                 .Text();
    bool hud = false;
    for (const calllog::Call& c : calllog::Of("draw_text_transformed")) hud = hud || (c.N(0) == 144 && c.T(2) == want);
    EXPECT_TRUE(hud) << want;
    EXPECT_GT(nebula::GetGlobal(var::score_endless).Real(), 0);
    calllog::Stop();

    // Every drawn instance's box, the enemies apart.
    std::vector<std::pair<CInstance*, Box>> drawn, enemies;
    nebula::With(nullptr, nullptr, nebula::all, [&](CInstance* s, CInstance*) {
        if (nebula::Get(s, var::sprite_index).Real() < 0 || !nebula::Get(s, var::visible).IsTrue()) return;
        drawn.push_back({s, BoxOf(s)});
        if (s->objectIndex == nebula::obj_endless_enemy) enemies.push_back({s, BoxOf(s)});
    });
    const Box hudCorner{0, 0, 320, 80};
    int checked = 0;
    for (const auto& [e, box] : enemies) {
        if (box.left < 2 || box.top < 2 || box.right > W - 3 || box.bottom > H - 3 || box.Meets(hudCorner, 4)) continue;
        bool clear = nebula::Get(e, var::image_alpha).Real() == 1;
        for (const auto& [o, other] : drawn) clear = clear && (o == e || !box.Meets(other, 4));
        if (!clear) continue;
        const std::string name =
            nebula::CallValue(nullptr, nullptr, fn::sprite_get_name, {nebula::Get(e, var::sprite_index)}).Text();
        ASSERT_EQ(art.count(name), 1u) << name;
        const Rgb blend = Channels(nebula::Get(e, var::image_blend).Real());
        Rgb tint;
        for (int c = 0; c < 3; ++c) tint[c] = art.at(name)[c] * blend[c] / 255;
        SCOPED_TRACE(name + " at scale " + std::to_string(nebula::Get(e, var::scale).Real()));
        int left = W, right = -1, top = H, bottom = -1, inside = 0, outside = 0;
        for (int y = static_cast<int>(box.top) - 3; y <= static_cast<int>(box.bottom) + 3; ++y) {
            for (int x = static_cast<int>(box.left) - 3; x <= static_cast<int>(box.right) + 3; ++x) {
                if (Distance(Pixel(px, x, y), tint) > 8) continue;
                const bool in = x >= box.left - 1 && x <= box.right + 1 && y >= box.top - 1 && y <= box.bottom + 1;
                (in ? inside : outside) += 1;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GT(inside, 0) << "not drawn in its tint";
        EXPECT_EQ(outside, 0) << "box " << box.left << " " << box.top << " " << box.right << " " << box.bottom
                              << " drawn " << left << " " << top << " " << right << " " << bottom;
        const double w = box.right - box.left + 1, h = box.bottom - box.top + 1;
        EXPECT_GE(right - left + 1, w / 2);
        EXPECT_GE(bottom - top + 1, h / 2);
        ++checked;
    }
    std::printf("%zu enemies, %d clear of the rest and checked\n", enemies.size(), checked);
    EXPECT_GE(checked, 3);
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
