// Stage 16's wave 3 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it and played as the level plays it (waves 0 to 2 ended by scr_kill), in rm_level_mode on a
// grey room without the background stars, with the view raised by 384 over the band above the room where
// the wave is made (y -384 to 384). Its row of fifteen obj_enemy_1 runs through the hue circle by 8 a step
// from 64 down through red (the ninth, hue 0) into the negative hues (-8 shows as 248): each enemy's colour,
// a few steps after its creation, is its art (as drawn in the frame of its creation, before its first
// step tints it) times the colour of its hue at full saturation and value, worked out here from the hue
// alone. Wave 2 is ended well before (its explosions gone), a return marker holding the advance meanwhile.
// The frames are written as stage_16_wave_3_made.png and stage_16_wave_3.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "game/menus/ScreenFrameGL.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_kill);
NEBULA_FUNCTION(part_system_clear);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(ps_main);
NEBULA_VARIABLE(original_start_x);
NEBULA_VARIABLE(original_start_y);
NEBULA_VARIABLE(original_scale);
NEBULA_VARIABLE(yspeed);

namespace {

using screengl::Frame;
using screengl::H;
using screengl::W;

constexpr int kGrey = 0x40;
constexpr int kRaise = 384;  // the view's top at y -384

void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
CInstance* First(double object) {
    CInstance* first = nullptr;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) {
        first = self;
        return false;
    });
    return first;
}
std::vector<CInstance*> All(double object) {
    std::vector<CInstance*> out;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { out.push_back(self); });
    return out;
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
void Sturdy() {
    nebula::With(nullptr, nullptr, nebula::obj_player, [](CInstance* s, CInstance*) { nebula::Set(s, var::def, 1e9); });
}
bool Grey(const screengl::Rgb& c) {
    return std::abs(c.r - kGrey) <= 8 && std::abs(c.g - kGrey) <= 8 && std::abs(c.b - kGrey) <= 8;
}
double StillMarker() {
    const double id = nebula::InstanceCreate(nullptr, nullptr, 300, 400, nebula::obj_enemy_moveback);
    nebula::With(nullptr, nullptr, id, [](CInstance* s, CInstance*) {
        nebula::Set(s, var::original_start_x, 300);
        nebula::Set(s, var::original_start_y, -1e6);
        nebula::Set(s, var::original_scale, 1);
        nebula::Set(s, var::yspeed, 0);
    });
    return id;
}

// The mean colour of the pixels off the grey in a square about (cx, cy), and their number.
struct Mean {
    double r = 0, g = 0, b = 0;
    int n = 0;
};
Mean MeanOffGrey(const Frame& f, int cx, int cy, int half) {
    Mean m;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            if (x < 1 || y < 1 || x >= W - 1 || y >= H - 1) continue;
            const screengl::Rgb c = f.At(x, y);
            if (Grey(c)) continue;
            m.r += c.r;
            m.g += c.g;
            m.b += c.b;
            ++m.n;
        }
    if (m.n > 0) {
        m.r /= m.n;
        m.g /= m.n;
        m.b /= m.n;
    }
    return m;
}

// The colour of hue h (on the 0-255 circle, low 8 bits of its whole part) at full saturation and value:
// the six sectors of the colour wheel.
std::array<double, 3> HueColour(double h) {
    const int whole = static_cast<int>(std::trunc(h)) & 0xFF;
    const double deg = whole / 255.0 * 360.0;
    const double sector = deg / 60.0;
    const int k = static_cast<int>(std::floor(sector)) % 6;
    const double f = sector - std::floor(sector);
    const double up = 255 * f, down = 255 * (1 - f);
    switch (k) {
        case 0:
            return {255, up, 0};
        case 1:
            return {down, 255, 0};
        case 2:
            return {0, 255, up};
        case 3:
            return {0, down, 255};
        case 4:
            return {up, 0, 255};
        default:
            return {255, 0, down};
    }
}

TEST(Stages16To20GL, Stage16WaveThreesHueRampThroughRed) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({"quillrun"})) << miniworld::g_Log;
    nebula::SetGlobal(var::level, 16);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    CInstance* ctl = First(nebula::obj_level_control);
    ASSERT_NE(ctl, nullptr);
    nebula::SetGlobal(var::screenshake, 0);
    nebula::SetGlobal(var::wobble, 0);

    for (int k = 0; k < 900 && Real(ctl, var::wave) < 2; ++k) {
        Sturdy();
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    ASSERT_EQ(Real(ctl, var::wave), 2);
    const double marker = StillMarker();
    for (int k = 0; k < 300; ++k) {
        Sturdy();
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    ASSERT_TRUE(All(nebula::obj_enemy_parent).empty());
    ASSERT_EQ(Real(ctl, var::wave), 2);

    for (int32_t object : {nebula::obj_background_particle, nebula::obj_particle, nebula::obj_enemyweapon_parent,
                           nebula::obj_powerup_parent})
        DestroyAll(object);
    nebula::Call(nullptr, nullptr, fn::part_system_clear, {nebula::GetGlobal(var::ps_main)});
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
    nebula::Set(nullptr, var::view_yview, 0, -kRaise);
    DestroyAll(marker);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Real(ctl, var::wave), 3);
    // In creation order: from left to right as made.
    std::vector<CInstance*> row = All(nebula::obj_enemy_1);
    ASSERT_EQ(row.size(), 15u);
    std::sort(row.begin(), row.end(), [](CInstance* a, CInstance* b) { return Real(a, var::x) < Real(b, var::x); });
    const Frame made = screengl::Read("stage_16_wave_3_made");
    std::vector<Mean> art;
    for (CInstance* e : row) {
        art.push_back(
            MeanOffGrey(made, static_cast<int>(Real(e, var::x)), static_cast<int>(Real(e, var::y)) + kRaise, 18));
        ASSERT_GT(art.back().n, 40) << "drawn where it was made";
    }

    // The next step: each set up and tinted by its hue.
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const Frame tinted = screengl::Read("stage_16_wave_3");
    for (size_t k = 0; k < row.size(); ++k) {
        const double h = Real(row[k], var::hue);
        SCOPED_TRACE("obj_enemy_1 number " + std::to_string(k + 1) + ", hue " + std::to_string(h));
        EXPECT_EQ(h, 64 - 8.0 * static_cast<double>(k));
        const std::array<double, 3> tint = HueColour(h);
        const Mean m = MeanOffGrey(tinted, static_cast<int>(Real(row[k], var::x)),
                                   static_cast<int>(Real(row[k], var::y)) + kRaise, 18);
        ASSERT_GT(m.n, 20);
        EXPECT_NEAR(m.r, art[k].r * tint[0] / 255, 10);
        EXPECT_NEAR(m.g, art[k].g * tint[1] / 255, 10);
        EXPECT_NEAR(m.b, art[k].b * tint[2] / 255, 10);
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
