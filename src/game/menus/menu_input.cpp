// The five scripts every menu reads its input through: a step of movement on each axis with hold-to-repeat,
// and whether confirm or back went down in this step. The menu keys are fixed (the arrows, "Z" to confirm,
// Escape to go back); the player's rebindable controls play no part. A pad counts only while
// global.gamepad_mode is true, and then only the pad global.gamepad_id.
//
// State, in the calling instance (reals): timer_h / timer_v, the hold counter of an axis (negative while
// left or up is held, positive while right or down is); stage_h / stage_v, its repeat stage (0 nothing held,
// 1 first move made, 2 repeating). A held direction moves in the step it is first seen, again 30 steps later
// and then every 5 steps; one step with nothing held on an axis returns it to stage 0. A change of direction
// while held keeps the stage: the counter restarts and the first move the other way waits the stage's delay.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(keyboard_check);
NEBULA_FUNCTION(keyboard_check_pressed);
NEBULA_FUNCTION(gamepad_button_check);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(scr_gamepad_axis_hor);
NEBULA_FUNCTION(scr_gamepad_axis_ver);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(timer_h);
NEBULA_VARIABLE(stage_h);
NEBULA_VARIABLE(timer_v);
NEBULA_VARIABLE(stage_v);

namespace {

constexpr double kFirstRepeatDelay = 30;  // steps from the first move to the second
constexpr double kRepeatInterval = 5;     // steps between later moves
constexpr double kConfirmKey = 90;        // "Z"

// One axis: its keys, its pad buttons and stick script, and its two state variables.
struct Axis {
    double keyNegative, keyPositive;
    double padNegative, padPositive;
    const nebula::Function& stick;
    double stickAxis;
    const nebula::Variable& timer;
    const nebula::Variable& stage;
};

// The direction held on the axis: the keyboard over the d-pad over the stick, and the negative direction
// (left, up) over the positive one.
double Held(CInstance* self, CInstance* other, const Axis& axis, StackTraceFrame& frame) {
    using namespace nebula;
    double d = 0;
    frame.line = 2;
    if (GetGlobal(var::gamepad_mode).IsTrue()) {
        const Value pad = GetGlobal(var::gamepad_id);
        frame.line = 4;
        d = CallValue(self, other, axis.stick, {pad, axis.stickAxis}).Real();
        frame.line = 5;
        if (CallValue(self, other, fn::gamepad_button_check, {pad, axis.padNegative}).IsTrue()) {
            d = -1;
        } else if (CallValue(self, other, fn::gamepad_button_check, {pad, axis.padPositive}).IsTrue()) {
            d = 1;
        }
    }
    frame.line = 9;
    if (CallValue(self, other, fn::keyboard_check, {axis.keyNegative}).IsTrue()) {
        d = -1;
    } else if (CallValue(self, other, fn::keyboard_check, {axis.keyPositive}).IsTrue()) {
        d = 1;
    }
    return d;
}

double Move(CInstance* self, CInstance* other, const Axis& axis, StackTraceFrame& frame) {
    using namespace nebula;
    const double d = Held(self, other, axis, frame);
    frame.line = 13;
    double stage = Get(self, axis.stage).Real();
    if (!Equal(d, 0) && Equal(stage, 0)) {
        Set(self, axis.stage, 1);
        return d;
    }
    frame.line = 17;
    double timer = Get(self, axis.timer).Real();
    if (Less(d, 0)) {
        timer = Greater(timer, 0) ? 0 : timer - 1;
    } else if (Greater(d, 0)) {
        timer = Less(timer, 0) ? 0 : timer + 1;
    } else {
        timer = 0;
        stage = 0;
        Set(self, axis.stage, 0);
    }
    Set(self, axis.timer, timer);
    frame.line = 26;
    const double delay = Equal(stage, 1) ? kFirstRepeatDelay : kRepeatInterval;
    if (GreaterOrEqual(std::fabs(timer), delay)) {
        if (Equal(stage, 1)) Set(self, axis.stage, 2);
        Set(self, axis.timer, 0);
        return d;
    }
    return 0;
}

// True when the confirm or back control went down in this step: the pad's button (in gamepad mode) or the key.
bool WentDown(CInstance* self, CInstance* other, double button, double key, StackTraceFrame& frame) {
    using namespace nebula;
    bool r = false;
    frame.line = 2;
    if (GetGlobal(var::gamepad_mode).IsTrue())
        r = CallValue(self, other, fn::gamepad_button_check_pressed, {GetGlobal(var::gamepad_id), button}).IsTrue();
    frame.line = 3;
    if (CallValue(self, other, fn::keyboard_check_pressed, {key}).IsTrue()) r = true;
    return r;
}

}  // namespace

void qsl_Script_scr_menu_control_init(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::timer_h, 0);
    Set(self, var::stage_h, 0);
    Set(self, var::timer_v, 0);
    Set(self, var::stage_v, 0);
}

// scr_menu_hor(): -1 (left), 1 (right) or 0.
void qsl_Script_scr_menu_hor(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Axis axis{vk_left,   vk_right,     gp_padl,     gp_padr, fn::scr_gamepad_axis_hor,
                    gp_axislh, var::timer_h, var::stage_h};
    Return(result, Move(self, other, axis, frame));
}

// scr_menu_ver(): -1 (up), 1 (down) or 0.
void qsl_Script_scr_menu_ver(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Axis axis{vk_up, vk_down, gp_padu, gp_padd, fn::scr_gamepad_axis_ver, gp_axislv, var::timer_v, var::stage_v};
    Return(result, Move(self, other, axis, frame));
}

// scr_menu_select(): 1 in the step "Z" or gp_face1 went down, else 0.
void qsl_Script_scr_menu_select(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    nebula::Return(result, WentDown(self, other, nebula::gp_face1, kConfirmKey, frame) ? 1 : 0);
}

// scr_menu_back(): 1 in the step Escape or gp_face2 went down, else 0.
void qsl_Script_scr_menu_back(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    nebula::Return(result, WentDown(self, other, nebula::gp_face2, nebula::vk_escape, frame) ? 1 : 0);
}
