// The gamepad policy: one active pad (global.gamepad_id) or the keyboard (global.gamepad_mode 0), a stick
// read as a digital direction, and rumble whose stop is alarm 0 of obj_main_control.
#include <algorithm>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(gamepad_is_supported);
NEBULA_FUNCTION(gamepad_get_device_count);
NEBULA_FUNCTION(gamepad_is_connected);
NEBULA_FUNCTION(gamepad_set_axis_deadzone);
NEBULA_FUNCTION(gamepad_set_button_threshold);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(gamepad_axis_value);
NEBULA_FUNCTION(gamepad_set_vibration);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(os_type);
NEBULA_VARIABLE(alarm);

namespace {

// Pad i becomes the active one, with the dead zone and button threshold the game plays with.
void MakeActive(CInstance* self, CInstance* other, double i) {
    using namespace nebula;
    SetGlobal(var::gamepad_id, i);
    Call(self, other, fn::gamepad_set_axis_deadzone, {i, 0.2});
    Call(self, other, fn::gamepad_set_button_threshold, {i, 0.5});
}

// -1, 0 or 1 as the axis lies beyond -0.2, between, or beyond 0.2 (both limits themselves give 0).
void AxisDirection(CInstance* self, CInstance* other, RValue& result, const nebula::Args& args) {
    using namespace nebula;
    const double v =
        CallValue(self, other, fn::gamepad_axis_value, {Value::Copy(args[0]), Value::Copy(args[1])}).Real();
    Return(result, Less(v, -0.2) ? -1 : Greater(v, 0.2) ? 1 : 0);
}

}  // namespace

// The first connected pad becomes active, else the keyboard is used.
void qsl_Script_scr_gamepad_init(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::gamepad_mode, 0);
    SetGlobal(var::gamepad_id, -1);
    frame.line = 3;
    if (!CallValue(self, other, fn::gamepad_is_supported).IsTrue()) return;
    frame.line = 5;
    if (Equal(Get(self, var::os_type).Real(), os_android)) {
        SetGlobal(var::gamepad_mode, 1);
        return;
    }
    frame.line = 10;
    const double n = CallValue(self, other, fn::gamepad_get_device_count).Real();
    for (double i = 0; Less(i, n); ++i) {
        if (CallValue(self, other, fn::gamepad_is_connected, {i}).IsTrue()) {
            SetGlobal(var::gamepad_mode, 1);
            MakeActive(self, other, i);
            return;
        }
    }
}

// The first connected pad whose gp_face1 was just pressed becomes active; gamepad_mode stays as it is.
void qsl_Script_scr_gamepad_wait(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double n = CallValue(self, other, fn::gamepad_get_device_count).Real();
    for (double i = 0; Less(i, n); ++i) {
        frame.line = 3;
        if (CallValue(self, other, fn::gamepad_is_connected, {i}).IsTrue() &&
            CallValue(self, other, fn::gamepad_button_check_pressed, {i, gp_face1}).IsTrue()) {
            MakeActive(self, other, i);
            return;
        }
    }
}

void qsl_Script_scr_gamepad_axis_hor(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    AxisDirection(self, other, result, nebula::Args(argc, argv));
}

void qsl_Script_scr_gamepad_axis_ver(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    AxisDirection(self, other, result, nebula::Args(argc, argv));
}

// scr_gamepad_vibrate_start(device, duration, left, right): the motors at once; the rumble lasts until
// obj_main_control's alarm 0, which a shorter request never brings forward.
void qsl_Script_scr_gamepad_vibrate_start(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    Call(self, other, fn::gamepad_set_vibration, {Value::Copy(args[0]), Value::Copy(args[2]), Value::Copy(args[3])});
    frame.line = 2;
    const double duration = args.Real(1);
    With(self, other, obj_main_control, [duration](CInstance* self, CInstance*) {
        Set(self, var::alarm, 0, std::max(Get(self, var::alarm, 0).Real(), duration));
    });
}

void qsl_Script_scr_gamepad_vibrate_stop(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    Call(self, other, fn::gamepad_set_vibration, {Value::Copy(args[0]), 0, 0});
}
