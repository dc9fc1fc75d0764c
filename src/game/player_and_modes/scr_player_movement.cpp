// The ship's steering: the player's input as a direction of -1, 0 or 1 on each axis, and the ship's hspeed
// and vspeed moved by it (speeds in pixels per step; the engine's motion then adds them to x and y).
// In the one-player rooms the input is the active pad's (in gamepad mode) with the keys over it; in
// rm_coop_mode each ship reads only its own player's device, as its coop_control_type says: 0 the keys,
// 1 the pad coop_gamepad_id, any other value nothing (the ship then only brakes).
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_gamepad_axis_hor);
NEBULA_FUNCTION(scr_gamepad_axis_ver);
NEBULA_FUNCTION(gamepad_button_check);
NEBULA_FUNCTION(keyboard_check);
NEBULA_FUNCTION(clamp);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gp_move);
NEBULA_VARIABLE(kb_left);
NEBULA_VARIABLE(kb_right);
NEBULA_VARIABLE(kb_up);
NEBULA_VARIABLE(kb_down);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(coop_control_type);
NEBULA_VARIABLE(coop_gamepad_id);

namespace {

using namespace nebula;

constexpr double kAcceleration = 0.67;  // towards the side pressed, and braking without input
constexpr double kStop = 1.33;          // below this, with nothing pressed on the axis, the ship stops
constexpr double kTopSpeed = 8;

bool Held(CInstance* self, CInstance* other, const Variable& key) {
    return CallValue(self, other, fn::keyboard_check, {Get(self, key)}).IsTrue();
}
bool Button(CInstance* self, CInstance* other, const Value& pad, double button) {
    return CallValue(self, other, fn::gamepad_button_check, {pad, button}).IsTrue();
}

// The pad's input: its stick as gp_move chooses (0 the left, 1 the right, any other none), then the d-pad
// over it.
void PadInput(CInstance* self, CInstance* other, const Value& pad, double* hor, double* ver) {
    const double move = Get(self, var::gp_move).Real();
    if (Equal(move, 0)) {
        *hor = CallValue(self, other, fn::scr_gamepad_axis_hor, {pad, gp_axislh}).Real();
        *ver = CallValue(self, other, fn::scr_gamepad_axis_ver, {pad, gp_axislv}).Real();
    } else if (Equal(move, 1)) {
        *hor = CallValue(self, other, fn::scr_gamepad_axis_hor, {pad, gp_axisrh}).Real();
        *ver = CallValue(self, other, fn::scr_gamepad_axis_ver, {pad, gp_axisrv}).Real();
    }
    if (Button(self, other, pad, gp_padl)) *hor = -1;
    if (Button(self, other, pad, gp_padr)) *hor = 1;
    if (Button(self, other, pad, gp_padu)) *ver = -1;
    if (Button(self, other, pad, gp_padd)) *ver = 1;
}

// The keys' input, each over what came before: with both keys of an axis held, right and down win.
void KeyInput(CInstance* self, CInstance* other, double* hor, double* ver) {
    if (Held(self, other, var::kb_left)) *hor = -1;
    if (Held(self, other, var::kb_right)) *hor = 1;
    if (Held(self, other, var::kb_up)) *ver = -1;
    if (Held(self, other, var::kb_down)) *ver = 1;
}

// One axis's speed after a step with input in: the two rules in order (so a reversal brakes and accelerates
// at once), the stop, and the top speed. Every assignment goes through the built-in variable, as the script
// writes it.
void Steer(CInstance* self, const Variable& speed, double in) {
    if (Less(in, 0)) {
        Set(self, speed, Get(self, speed).Real() - kAcceleration);
    } else if (Less(Get(self, speed).Real(), -kAcceleration)) {
        Set(self, speed, Get(self, speed).Real() + kAcceleration);
    }
    if (Greater(in, 0)) {
        Set(self, speed, Get(self, speed).Real() + kAcceleration);
    } else if (Greater(Get(self, speed).Real(), kAcceleration)) {
        Set(self, speed, Get(self, speed).Real() - kAcceleration);
    }
}

}  // namespace

void qsl_Script_scr_player_movement(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    double hor = 0, ver = 0;
    if (Equal(Get(self, var::room).Real(), rm_coop_mode)) {
        frame.line = 3;
        const double type = Get(self, var::coop_control_type).Real();
        if (Equal(type, 0)) {
            KeyInput(self, other, &hor, &ver);
        } else if (Equal(type, 1)) {
            PadInput(self, other, Get(self, var::coop_gamepad_id), &hor, &ver);
        }
    } else {
        frame.line = 11;
        if (GetGlobal(var::gamepad_mode).IsTrue()) PadInput(self, other, GetGlobal(var::gamepad_id), &hor, &ver);
        frame.line = 20;
        KeyInput(self, other, &hor, &ver);  // the keys always, over the pad
    }
    frame.line = 25;
    Steer(self, var::hspeed, hor);
    frame.line = 29;
    Steer(self, var::vspeed, ver);
    frame.line = 33;
    if (Less(std::fabs(Get(self, var::hspeed).Real()), kStop) && Equal(hor, 0)) Set(self, var::hspeed, 0);
    if (Less(std::fabs(Get(self, var::vspeed).Real()), kStop) && Equal(ver, 0)) Set(self, var::vspeed, 0);
    frame.line = 35;
    Set(self, var::hspeed, CallValue(self, other, fn::clamp, {Get(self, var::hspeed), -kTopSpeed, kTopSpeed}));
    Set(self, var::vspeed, CallValue(self, other, fn::clamp, {Get(self, var::vspeed), -kTopSpeed, kTopSpeed}));
}
