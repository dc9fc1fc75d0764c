// The tutorial's message and the ending's text drawn by the game on the gl back end under a private Xvfb
// with llvmpipe, booted as quillrun boots it, in the level room without the background stars and without the
// stage advance (the test makes the message object and the ending itself):
//  - the first message, keyboard: its lit box centred on the view's centre (512, 384);
//  - in gamepad mode, the stick and the right shoulder's frame 1 (gp_shoot 32774): the frame less the same
//    message drawn without pictures (gamepad_mode 0.9 gives the gamepad text, and pictures need 1) holds
//    the two pictures alone, hanging from (336, 332) and (564, 336); at wave 1 the two modes draw the same;
//  - the ending at step 400, its fireworks cleared before the frame: white "Congratulations!" centred on
//    (512, 384), its box PIL's measure of the text at twice fnt_big, and twice its one-scale box.
// The frames are written as tutorial_keys.png, tutorial_pad.png, tutorial_pad_bare.png and ending.png.
#include <gtest/gtest.h>

#include <array>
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
NEBULA_FUNCTION(ds_map_replace);
NEBULA_FUNCTION(part_system_clear);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(ps_main);

namespace {

// The game's name/function table with the stage advance doing nothing: the test makes the message object
// and the ending itself, in a room that the tutorial's waves leave empty.
std::vector<ZZNameFunction> g_Table;
void NoStage(CInstance*, CInstance*, RValue&, int32_t, RValue**) {}
void FillWithoutStage(ZZLinkRecord* record) {
    Quillon_FillGameLinkRecord(record);
    g_Table.assign(kNebulaFunctions, kNebulaFunctions + kNebulaFunctionCount);
    for (ZZNameFunction& entry : g_Table) {
        if (std::string(entry.name) == "qsl_Script_scr_level_mode") entry.function = NoStage;
    }
    record->functions = g_Table.data();
}

using screengl::Frame;
using screengl::H;
using screengl::W;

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
void Bind(const char* key, double value) {
    nebula::Call(nullptr, nullptr, fn::ds_map_replace, {nebula::GetGlobal(var::controls), key, value});
}

// The lit box of what a differs from b in a region (inclusive bounds), PIL's way; all -1 when none.
std::array<int, 4> DiffBox(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const screengl::Rgb p = a.At(x, y), q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) < 48) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    }
    return box;
}

TEST(TutorialEndingGL, TheMessageAndItsPicturesAndTheEndingsTextWhereTheyBelong) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({"quillrun"}, FillWithoutStage)) << miniworld::g_Log;
    nebula::SetGlobal(var::level, 0);  // the tutorial: no pop-up of the level's number
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    DestroyAll(nebula::obj_background_particle);
    nebula::SetGlobal(var::screenshake, 0);
    nebula::SetGlobal(var::wobble, 0);
    ASSERT_EQ(Run_TestRunFrames(30), 30);  // the ship flown in, below the message
    CInstance* ctl = First(nebula::obj_level_control);
    ASSERT_NE(ctl, nullptr);

    // The first message with the cursor keys and Z.
    Bind("kb_left", 37);
    Bind("kb_right", 39);
    Bind("kb_up", 38);
    Bind("kb_down", 40);
    Bind("kb_shoot", 90);
    Bind("gp_move", 0);
    Bind("gp_shoot", nebula::gp_shoulderr);
    nebula::Set(ctl, var::wave, 0);
    const double id = nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_tutorial);
    CInstance* tutorial = nebula::FindInstance(id);
    ASSERT_NE(tutorial, nullptr);
    ASSERT_EQ(Run_TestRunFrames(100), 100);
    ASSERT_EQ(nebula::Get(tutorial, var::alpha).Real(), 1);
    const Frame keys = screengl::Read("tutorial_keys");
    const std::array<int, 4> message = screengl::LitBox(keys, 40, 100, W - 41, 600);
    EXPECT_NEAR((message[0] + message[2]) / 2.0, 512, 2);
    EXPECT_NEAR((message[1] + message[3]) / 2.0, 384, 2);
    EXPECT_GT(message[3] - message[1], 150) << "eleven lines of 15 pixels";

    // Gamepad mode: the pictures, against the same text without them.
    nebula::SetGlobal(var::gamepad_mode, 1);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const Frame pad = screengl::Read("tutorial_pad");
    nebula::SetGlobal(var::gamepad_mode, 0.9);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const Frame bare = screengl::Read("tutorial_pad_bare");
    const std::array<int, 4> stick = DiffBox(pad, bare, 40, 100, 450, 600);
    const std::array<int, 4> shoulder = DiffBox(pad, bare, 451, 100, W - 41, 600);
    EXPECT_NEAR(stick[0], 336, 2);
    EXPECT_NEAR(stick[1], 332, 2);
    EXPECT_LE(stick[2], 336 + 32);
    EXPECT_LE(stick[3], 332 + 32);
    EXPECT_NEAR(shoulder[0], 564, 2);
    EXPECT_NEAR(shoulder[1], 336, 2);
    EXPECT_LE(shoulder[2], 564 + 46);
    EXPECT_LE(shoulder[3], 336 + 24);
    // Nothing else differs.
    EXPECT_EQ(DiffBox(pad, bare, 40, 100, W - 41, 330), (std::array<int, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(DiffBox(pad, bare, 40, 370, W - 41, 600), (std::array<int, 4>{-1, -1, -1, -1}));

    // Wave 1: no pictures in either mode.
    nebula::Set(ctl, var::wave, 1);
    nebula::SetGlobal(var::gamepad_mode, 1);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const Frame wave1 = screengl::Read("tutorial_wave1");
    nebula::SetGlobal(var::gamepad_mode, 0.9);
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    const Frame wave1Bare = screengl::Read("tutorial_wave1_bare");
    EXPECT_EQ(DiffBox(wave1, wave1Bare, 40, 100, W - 41, 600), (std::array<int, 4>{-1, -1, -1, -1}));
    nebula::SetGlobal(var::gamepad_mode, 0);
    DestroyAll(nebula::obj_tutorial);

    // The ending at step 400, its sparks, shards and rays cleared before the frame's own step.
    nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_ending);
    ASSERT_EQ(Run_TestRunFrames(399), 399);
    for (const int32_t o : {nebula::obj_particle, nebula::obj_particle_gray, nebula::obj_particle_gray_effect,
                            nebula::obj_ending_effect})
        DestroyAll(o);
    nebula::Call(nullptr, nullptr, fn::part_system_clear, {nebula::GetGlobal(var::ps_main)});
    ASSERT_EQ(Run_TestRunFrames(1), 1);  // step 400: no firework (394, then 440)
    const Frame ending = screengl::Read("ending");
    screengl::ExpectText(ending, "Congratulations!", screengl::kBig, 2, 512, 384, screengl::kWhite);
    const std::array<double, 4> one = screengl::Measure("Congratulations!", screengl::kBig, 1, 512, 384);
    const std::array<int, 4> lit = screengl::LitBox(ending, 40, 300, W - 41, 470);
    EXPECT_NEAR((lit[0] + lit[2]) / 2.0, 512, 2);
    EXPECT_NEAR((lit[1] + lit[3]) / 2.0, 384, 2);
    EXPECT_NEAR(lit[2] - lit[0], 2 * (one[2] - one[0]), 2);
    EXPECT_NEAR(lit[3] - lit[1], 2 * (one[3] - one[1]), 2);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
