// The gamepad scripts in the booted game on the input layer's scripted pads: which pad becomes active with
// its dead zone and threshold, the wait for a gp_face1 press, the axis as a direction, and rumble with its
// stop timer on obj_main_control.
#include <gtest/gtest.h>

#include <vector>

#include "../NebulaTest.h"
#include "Files/Code/Code_Function.h"
#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/test/WindowFake.h"

NEBULA_FUNCTION(scr_gamepad_init);
NEBULA_FUNCTION(scr_gamepad_wait);
NEBULA_FUNCTION(scr_gamepad_axis_hor);
NEBULA_FUNCTION(scr_gamepad_axis_ver);
NEBULA_FUNCTION(scr_gamepad_vibrate_start);
NEBULA_FUNCTION(scr_gamepad_vibrate_stop);
NEBULA_FUNCTION(gamepad_get_axis_deadzone);
NEBULA_FUNCTION(gamepad_get_button_threshold);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(alarm);

namespace {

using nebula::CallValue;
using nebula::GetGlobal;
using nebula::Value;
using nebulatest::Game;

constexpr uint16_t kFace1 = 0x1000;  // the pad button gp_face1 reads

class Gamepad : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Start()) << Game::Log();
        self_ = Game::First(nebula::obj_init);
        ASSERT_NE(self_, nullptr);
    }
    Value Call(const nebula::Function& fn, std::initializer_list<Value> args = {}) {
        return CallValue(self_, self_, fn, args);
    }
    // The pads of the slots present, as the next step reads them: a pad plugged in or out makes the window
    // system tell the window that its devices changed, which has the engine look for pads again.
    void Pads(const std::vector<int>& present, uint16_t buttons = 0) {
        for (int i = 0; i < 4; ++i) {
            InputPadState s;
            s.buttons = buttons;
            InputFake_SetPad(i, std::find(present.begin(), present.end(), i) != present.end(), s);
        }
        WindowFake_PushMessage(WM_DEVICECHANGE, 0, 0);
        game_.Frames(1);
    }
    Game game_;
    CInstance* self_ = nullptr;
};

// The start-up's own call, with the pads there from the start.
TEST(GamepadAtStart, TheFirstConnectedPadBecomesActiveElseTheKeyboardIsUsed) {
    struct Case {
        const char* what;
        bool support;
        std::vector<int> pads;
        double mode, id;
    };
    const Case cases[] = {
        {"two pads: the lower index", true, {0, 1}, 1, 0},
        {"two pads past the first slot", true, {2, 3}, 1, 2},
        {"no pad: the keyboard", true, {}, 0, -1},
        {"no pad support: the keyboard", false, {0}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game;
        game.AtBoot([&c] {
            InputFake_SetPadSupport(c.support);
            for (int i : c.pads) InputFake_SetPad(i, true);
        });
        ASSERT_TRUE(game.Start()) << Game::Log();
        game.Frames(1);  // the first step takes the pads' "discovered" system events
        EXPECT_EQ(GetGlobal(var::gamepad_mode).Real(), c.mode);
        EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), c.id);
        if (c.id >= 0) {
            auto call = [](const nebula::Function& fn, double pad) {
                return CallValue(nullptr, nullptr, fn, {pad}).Real();
            };
            EXPECT_FLOAT_EQ(call(fn::gamepad_get_axis_deadzone, c.id), 0.2f);
            EXPECT_FLOAT_EQ(call(fn::gamepad_get_button_threshold, c.id), 0.5f);
            // The pad after it keeps the engine's own settings.
            EXPECT_FLOAT_EQ(call(fn::gamepad_get_axis_deadzone, c.id + 1), 0.0f);
        }
    }
}

TEST_F(Gamepad, WaitingTakesOnlyAPadWhoseFace1WasJustPressed) {
    // Start-up found no pad. The main controller takes a pad that comes while the keyboard is used; the wait
    // is looked at from the keyboard's state.
    ASSERT_EQ(GetGlobal(var::gamepad_id).Real(), -1);
    const auto keyboard = [] {
        nebula::SetGlobal(var::gamepad_mode, 0);
        nebula::SetGlobal(var::gamepad_id, -1);
    };
    Pads({1, 2});
    keyboard();
    Call(fn::scr_gamepad_wait);
    EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), -1);  // connected, nothing pressed
    Pads({1, 2}, kFace1);                              // both press it
    keyboard();
    Call(fn::scr_gamepad_wait);
    EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), 1);
    EXPECT_EQ(GetGlobal(var::gamepad_mode).Real(), 0);  // the mode is the caller's to change
    EXPECT_FLOAT_EQ(Call(fn::gamepad_get_axis_deadzone, {1}).Real(), 0.2f);
    EXPECT_FLOAT_EQ(Call(fn::gamepad_get_button_threshold, {1}).Real(), 0.5f);
    // Still held: no longer just pressed, so the active pad stays.
    nebula::SetGlobal(var::gamepad_id, 3);
    game_.Frames(1);
    Call(fn::scr_gamepad_wait);
    EXPECT_EQ(GetGlobal(var::gamepad_id).Real(), 3);
}

// The axis value the pad reads, as the axis scripts see it (the engine's own reading of a pad's thumb is
// quantised to 1/32768, and its dead zone rescales what lies outside it).
double g_Axis = 0;
void ScriptedAxisValue(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    result.kind = KIND_REAL;
    result.val = g_Axis;
}

TEST_F(Gamepad, TheAxisIsADirectionBeyondAFifthEitherWay) {
    BuiltinProc engine = nullptr;
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("gamepad_axis_value", &id));
    Code_Function_Get(id, nullptr, &engine, nullptr, nullptr);
    Code_Function_Replace("gamepad_axis_value", ScriptedAxisValue);
    struct Case {
        double axis, direction;
    };
    const Case cases[] = {{0.2, 0}, {0.2001, 1}, {-0.2001, -1}, {-0.2, 0}, {1, 1}, {-1, -1}, {0, 0}, {0.2 + 1e-11, 0}};
    for (const Case& c : cases) {
        g_Axis = c.axis;
        EXPECT_EQ(Call(fn::scr_gamepad_axis_hor, {0, nebula::gp_axislh}).Real(), c.direction) << c.axis;
        EXPECT_EQ(Call(fn::scr_gamepad_axis_ver, {0, nebula::gp_axislv}).Real(), c.direction) << c.axis;
    }
    Code_Function_Replace("gamepad_axis_value", engine);
    // On the pad itself, past the dead zone the active pad has: the left stick right and down (the pad's
    // thumb reads up as positive, the engine's vertical axis down), then left and up.
    Pads({0});
    Call(fn::scr_gamepad_init);
    struct Stick {
        int16_t x, y;
        double hor, ver;
    };
    for (const Stick& k : {Stick{20000, -30000, 1, 1}, Stick{-20000, 30000, -1, -1}, Stick{6000, 0, 0, 0}}) {
        InputPadState s;
        s.thumbLX = k.x;
        s.thumbLY = k.y;
        InputFake_SetPad(0, true, s);
        game_.Frames(1);
        EXPECT_EQ(Call(fn::scr_gamepad_axis_hor, {0, nebula::gp_axislh}).Real(), k.hor) << k.x;
        EXPECT_EQ(Call(fn::scr_gamepad_axis_ver, {0, nebula::gp_axislv}).Real(), k.ver) << k.y;
        EXPECT_EQ(Call(fn::scr_gamepad_axis_hor, {0, nebula::gp_axisrh}).Real(), 0);
    }
}

TEST_F(Gamepad, ALaterShorterRumbleIsStrongerAtOnceAndNeverEndsTheLongerOneSooner) {
    Pads({0});
    Call(fn::scr_gamepad_init);
    CInstance* controller = Game::First(nebula::obj_main_control);
    ASSERT_NE(controller, nullptr);
    Call(fn::scr_gamepad_vibrate_start, {0, 30, 0.5, 0.5});
    EXPECT_EQ(controller->alarm[0], 30);
    game_.Frames(1);
    ASSERT_FALSE(InputFake_Rumbles().empty());
    EXPECT_EQ(InputFake_Rumbles().back().left, 32767);
    EXPECT_EQ(InputFake_Rumbles().back().right, 32767);
    game_.Frames(2);
    // Three steps of the controller's countdown, which its alarm event drives, leave 27.
    nebula::Set(controller, var::alarm, 0, 27);
    Call(fn::scr_gamepad_vibrate_start, {0, 10, 1, 1});
    EXPECT_EQ(controller->alarm[0], 27);
    InputFake_Rumbles().clear();
    game_.Frames(1);
    ASSERT_EQ(InputFake_Rumbles().size(), 1u);
    EXPECT_EQ(InputFake_Rumbles()[0].index, 0);
    EXPECT_EQ(InputFake_Rumbles()[0].left, 65535);
    EXPECT_EQ(InputFake_Rumbles()[0].right, 65535);
    // A longer request lengthens it; the stop turns both motors off.
    Call(fn::scr_gamepad_vibrate_start, {0, 45, 1, 0});
    EXPECT_EQ(controller->alarm[0], 45);
    Call(fn::scr_gamepad_vibrate_stop, {0});
    InputFake_Rumbles().clear();
    game_.Frames(1);
    ASSERT_EQ(InputFake_Rumbles().size(), 1u);
    EXPECT_EQ(InputFake_Rumbles()[0].left, 0);
    EXPECT_EQ(InputFake_Rumbles()[0].right, 0);
}

}  // namespace
