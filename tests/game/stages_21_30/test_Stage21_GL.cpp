// Stage 21's wave 2 drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as
// quillrun boots it and played as the level plays it (waves 0 and 1 ended by scr_kill), in rm_level_mode on
// a grey room without the background stars. The wave is made above the room's top edge, and its flanks
// break formation as soon as they move, so the frame is the one of its creation with the view raised by 384
// (the band from y -384 to 384): the three diamonds stand side by side as the stage lays them out, the
// right flank the left's mirror image about the centre line and the centre diamond between them, each
// enemy drawn where it was made. Wave 1 is ended well before (its explosions gone), a return marker holding
// the advance meanwhile. The frame is written as stage_21_wave_2.png in the working folder.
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

// A return marker that stays where it is put: it holds the advance until it is destroyed.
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

// The lit box (pixels off the grey) within a region of the frame, inclusive bounds: {x0, y0, x1, y1}.
std::array<int, 4> OffGreyBox(const Frame& f, int x0, int y0, int x1, int y1) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (Grey(f.At(x, y))) continue;
            if (box[0] < 0) box = {x, y, x, y};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
        }
    return box;
}

TEST(Stage21GL, WaveTwosThreeDiamonds) {
    constexpr int kRaise = 384;  // the view's top at y -384
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({"quillrun"})) << miniworld::g_Log;
    nebula::SetGlobal(var::level, 21);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    CInstance* ctl = First(nebula::obj_level_control);
    ASSERT_NE(ctl, nullptr);
    nebula::SetGlobal(var::screenshake, 0);
    nebula::SetGlobal(var::wobble, 0);

    // Wave 0 ended as soon as it is made; wave 1 ended with the marker holding wave 2 back.
    for (int k = 0; k < 600 && Real(ctl, var::wave) < 1; ++k) {
        Sturdy();
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    ASSERT_EQ(Real(ctl, var::wave), 1);
    const double marker = StillMarker();
    for (int k = 0; k < 300; ++k) {
        Sturdy();
        nebula::Call(nullptr, nullptr, fn::scr_kill);
        ASSERT_EQ(Run_TestRunFrames(1), 1);
    }
    ASSERT_TRUE(All(nebula::obj_enemy_parent).empty());
    ASSERT_EQ(Real(ctl, var::wave), 1);

    // The room cleared of what the fights left, the view raised, the marker gone: wave 2 comes in the next
    // frame's controller step and is drawn where it was made.
    for (double object :
         {static_cast<double>(nebula::obj_background_particle), static_cast<double>(nebula::obj_particle),
          static_cast<double>(nebula::obj_enemyweapon_parent), static_cast<double>(nebula::obj_powerup_parent)})
        DestroyAll(object);
    nebula::Call(nullptr, nullptr, fn::part_system_clear, {nebula::GetGlobal(var::ps_main)});
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
    nebula::Set(nullptr, var::view_yview, 0, -kRaise);
    DestroyAll(marker);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Real(ctl, var::wave), 2);
    const std::vector<CInstance*> wave = All(nebula::obj_enemy_parent);
    ASSERT_EQ(wave.size(), 51u);
    const Frame f = screengl::Read("stage_21_wave_2");

    // Each enemy drawn at its point (the view's y is the room's + 384).
    for (CInstance* e : wave) {
        const int ex = static_cast<int>(Real(e, var::x)), ey = static_cast<int>(Real(e, var::y)) + kRaise;
        SCOPED_TRACE("enemy at " + std::to_string(ex) + ", " + std::to_string(ey - kRaise));
        ASSERT_TRUE(ex > 8 && ex < W - 8 && ey > 8 && ey < H - 8);
        EXPECT_NE(OffGreyBox(f, ex - 6, ey - 6, ex + 6, ey + 6)[0], -1);
    }
    // The three diamonds: apart, side by side, the flanks mirrored about the centre line, the centre
    // diamond four grid steps tall on each side of its middle row (y -192) and the flanks two (y -144).
    const auto left = OffGreyBox(f, 40, 2, 330, H / 2 + 40);
    const auto centre = OffGreyBox(f, 331, 2, 692, H / 2 + 40);
    const auto right = OffGreyBox(f, 693, 2, W - 41, H / 2 + 40);
    for (const auto& box : {left, centre, right}) ASSERT_NE(box[0], -1);
    EXPECT_NEAR((left[0] + left[2]) / 2.0, 512 - 320, 4);
    EXPECT_NEAR((right[0] + right[2]) / 2.0, 512 + 320, 4);
    EXPECT_NEAR((centre[0] + centre[2]) / 2.0, 512, 4);
    EXPECT_NEAR(left[0] + right[2], 2 * 512, 4);
    EXPECT_NEAR(left[2] + right[0], 2 * 512, 4);
    EXPECT_NEAR((centre[1] + centre[3]) / 2.0, -192 + kRaise, 4);
    EXPECT_NEAR((left[1] + left[3]) / 2.0, -144 + kRaise, 4);
    EXPECT_NEAR((right[1] + right[3]) / 2.0, -144 + kRaise, 4);
    EXPECT_NEAR(centre[2] - centre[0], 2 * 144 + (left[2] - left[0]) - 2 * 96, 8) << "the same art at both ends";
    // Nothing between the diamonds: the gaps along their middle rows are grey.
    EXPECT_EQ(OffGreyBox(f, 288 + 18, -144 + kRaise - 4, 416 - 18, -144 + kRaise + 4)[0], -1);
    EXPECT_EQ(OffGreyBox(f, 608 + 18, -144 + kRaise - 4, 736 - 18, -144 + kRaise + 4)[0], -1);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
