// The menu input scripts in the booted game, with keys and pad states injected step by step: the repeat
// timetable of a held direction (at once, after 30 steps, then every 5), which input decides (the keyboard
// over the d-pad over the stick, left and up over right and down), the stick's dead band, the pad ignored in
// keyboard mode, a reversal keeping its stage, and confirm and back only in the step they go down.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../NebulaTest.h"
#include "MenuInput.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_hor);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(timer_h);
NEBULA_VARIABLE(stage_h);
NEBULA_VARIABLE(timer_v);
NEBULA_VARIABLE(stage_v);

namespace {

using menutest::Input;
using nebula::CallValue;
using nebulatest::Game;

constexpr int32_t kLeft = nebula::vk_left, kRight = nebula::vk_right, kUp = nebula::vk_up, kDown = nebula::vk_down;
constexpr int32_t kZ = 90, kEnter = 13, kSpace = 32, kEscape = nebula::vk_escape;

// Some steps of one input.
struct Phase {
    int steps;
    Input in;
};
struct Case {
    const char* name;
    bool padMode;
    const nebula::Function& script;
    std::vector<Phase> phases;
    std::vector<std::pair<int, double>> moves;  // (step, result) of every step whose result is not 0
};

class MenuInput : public ::testing::Test {
  protected:
    void SetUp() override {
        menutest::PadAtBoot(game_);
        ASSERT_TRUE(game_.Start()) << Game::Log();
        // A room with no screen of its own; the scripts run in the main controller's instance.
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_music_select});
        game_.Frames(1);
        self_ = Game::First(nebula::obj_main_control);
        ASSERT_NE(self_, nullptr);
        ASSERT_TRUE(nebula::GetGlobal(var::gamepad_mode).IsTrue());
        ASSERT_EQ(nebula::GetGlobal(var::gamepad_id).Real(), 0);
    }
    // The case's steps: its input, then one call of its script; the steps whose result is not 0.
    std::vector<std::pair<int, double>> Run(const Case& c) {
        player_.Release();
        player_.Release();
        nebula::SetGlobal(var::gamepad_mode, c.padMode ? 1 : 0);
        CallValue(self_, self_, fn::scr_menu_control_init);
        std::vector<std::pair<int, double>> moves;
        int step = 0;
        for (const Phase& p : c.phases) {
            for (int i = 0; i < p.steps; ++i, ++step) {
                player_.Apply(p.in);
                const double r = CallValue(self_, self_, c.script).Real();
                if (r != 0) moves.emplace_back(step, r);
            }
        }
        return moves;
    }
    Game game_;
    menutest::Player player_{game_};
    CInstance* self_ = nullptr;
};

Input Keys(std::initializer_list<int32_t> keys) { return Input{keys, 0, 0, 0}; }
Input Pad(uint16_t buttons, double stickX = 0, double stickY = 0) { return Input{{}, buttons, stickX, stickY}; }

TEST_F(MenuInput, DirectionsRepeatAndDecideAsTheTableSays) {
    using namespace menutest;
    const std::vector<Case> cases = {
        {"right held over steps 0-40",
         false,
         fn::scr_menu_hor,
         {{41, Keys({kRight})}},
         {{0, 1}, {30, 1}, {35, 1}, {40, 1}}},
        {"right held over steps 0-29", false, fn::scr_menu_hor, {{30, Keys({kRight})}}, {{0, 1}}},
        {"right held over steps 0-30", false, fn::scr_menu_hor, {{31, Keys({kRight})}}, {{0, 1}, {30, 1}}},
        {"down held for one step", false, fn::scr_menu_ver, {{1, Keys({kDown})}, {5, Keys({})}}, {{0, 1}}},
        {"released for one step, then pressed",
         false,
         fn::scr_menu_hor,
         {{3, Keys({kLeft})}, {1, Keys({})}, {2, Keys({kLeft})}},
         {{0, -1}, {4, -1}}},
        {"left with right", false, fn::scr_menu_hor, {{1, Keys({kLeft, kRight})}}, {{0, -1}}},
        {"up with down", false, fn::scr_menu_ver, {{1, Keys({kUp, kDown})}}, {{0, -1}}},
        {"the right arrow against a left stick", true, fn::scr_menu_hor, {{1, Input{{kRight}, 0, -1, 0}}}, {{0, 1}}},
        {"the d-pad's left against a right stick", true, fn::scr_menu_hor, {{1, Pad(kPadLeft, 1)}}, {{0, -1}}},
        {"the d-pad's down", true, fn::scr_menu_ver, {{1, Pad(kPadDown)}}, {{0, 1}}},
        {"a stick at 0.2", true, fn::scr_menu_hor, {{40, Pad(0, 0.2)}}, {}},
        {"a stick at 0.2 up", true, fn::scr_menu_ver, {{40, Pad(0, 0, 0.2)}}, {}},
        {"a stick at 0.5", true, fn::scr_menu_hor, {{31, Pad(0, 0.5)}}, {{0, 1}, {30, 1}}},
        {"a stick pushed down", true, fn::scr_menu_ver, {{1, Pad(0, 0, -0.6)}}, {{0, 1}}},
        {"keyboard mode: the stick and the d-pad", false, fn::scr_menu_hor, {{40, Pad(kPadRight, 1)}}, {}},
        {"keyboard mode: the d-pad's up", false, fn::scr_menu_ver, {{40, Pad(kPadUp)}}, {}},
        // The first move the other way waits the stage's delay: 5 steps in stage 2, 30 in stage 1.
        {"a reversal in stage 2",
         false,
         fn::scr_menu_hor,
         {{31, Keys({kRight})}, {6, Keys({kLeft})}},
         {{0, 1}, {30, 1}, {35, -1}}},
        {"a reversal in stage 1",
         false,
         fn::scr_menu_hor,
         {{1, Keys({kRight})}, {30, Keys({kLeft})}},
         {{0, 1}, {30, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c), c.moves);
    }
}

TEST_F(MenuInput, ConfirmAndBackOnlyInTheStepTheyGoDown) {
    using namespace menutest;
    const std::vector<Case> cases = {
        {"Z held", false, fn::scr_menu_select, {{10, Keys({kZ})}}, {{0, 1}}},
        {"Z twice", false, fn::scr_menu_select, {{2, Keys({kZ})}, {1, Keys({})}, {1, Keys({kZ})}}, {{0, 1}, {3, 1}}},
        {"Enter and Space do not confirm", false, fn::scr_menu_select, {{3, Keys({kEnter, kSpace})}}, {}},
        {"Enter and Space do not go back", false, fn::scr_menu_back, {{3, Keys({kEnter, kSpace})}}, {}},
        {"Z does not go back", false, fn::scr_menu_back, {{3, Keys({kZ})}}, {}},
        {"Escape held", false, fn::scr_menu_back, {{10, Keys({kEscape})}}, {{0, 1}}},
        {"face1 held", true, fn::scr_menu_select, {{10, Pad(kFace1)}}, {{0, 1}}},
        {"face2 held", true, fn::scr_menu_back, {{10, Pad(kFace2)}}, {{0, 1}}},
        {"Z in gamepad mode", true, fn::scr_menu_select, {{3, Keys({kZ})}}, {{0, 1}}},
        {"keyboard mode: face1", false, fn::scr_menu_select, {{3, Pad(kFace1)}}, {}},
        {"keyboard mode: face2", false, fn::scr_menu_back, {{3, Pad(kFace2)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c), c.moves);
    }
}

TEST_F(MenuInput, TheAxesKeepTheirOwnStateAndInitResetsIt) {
    player_.Release();
    nebula::SetGlobal(var::gamepad_mode, 0);
    CallValue(self_, self_, fn::scr_menu_control_init);
    // A diagonal: both axes move in one step, and each counts on.
    for (int step = 0; step < 3; ++step) {
        player_.Apply(Keys({kRight, kUp}));
        const double h = CallValue(self_, self_, fn::scr_menu_hor).Real();
        const double v = CallValue(self_, self_, fn::scr_menu_ver).Real();
        EXPECT_EQ(h, step == 0 ? 1 : 0) << step;
        EXPECT_EQ(v, step == 0 ? -1 : 0) << step;
    }
    EXPECT_EQ(nebula::Get(self_, var::timer_h).Real(), 2);
    EXPECT_EQ(nebula::Get(self_, var::stage_h).Real(), 1);
    EXPECT_EQ(nebula::Get(self_, var::timer_v).Real(), -2);
    EXPECT_EQ(nebula::Get(self_, var::stage_v).Real(), 1);
    // Steps that skip a script leave its axis as it was.
    player_.Apply(Keys({kRight, kUp}));
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_ver).Real(), 0);
    EXPECT_EQ(nebula::Get(self_, var::timer_h).Real(), 2);
    EXPECT_EQ(nebula::Get(self_, var::timer_v).Real(), -3);
    CallValue(self_, self_, fn::scr_menu_control_init);
    for (const nebula::Variable* v : {&var::timer_h, &var::stage_h, &var::timer_v, &var::stage_v})
        EXPECT_EQ(nebula::Get(self_, *v).Real(), 0) << v->Name();
    // After the reset a held direction moves at once again.
    player_.Apply(Keys({kRight, kUp}));
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_hor).Real(), 1);
}

TEST_F(MenuInput, OnlyThePadOfGamepadIdCounts) {
    using namespace menutest;
    player_.Release();
    CallValue(self_, self_, fn::scr_menu_control_init);
    // Pad 0 pressed while pad 1 is the active one: nothing.
    nebula::SetGlobal(var::gamepad_id, 1);
    player_.Apply(Pad(kPadRight | kPadDown | kFace1 | kFace2, 1, -1));
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_hor).Real(), 0);
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_ver).Real(), 0);
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_select).Real(), 0);
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_back).Real(), 0);
    // Pad 0 active again: the same press counts.
    player_.Release();
    nebula::SetGlobal(var::gamepad_id, 0);
    player_.Apply(Pad(kPadRight | kPadDown | kFace1 | kFace2, 1, -1));
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_hor).Real(), 1);
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_ver).Real(), 1);
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_select).Real(), 1);
    EXPECT_EQ(CallValue(self_, self_, fn::scr_menu_back).Real(), 1);
}

}  // namespace
