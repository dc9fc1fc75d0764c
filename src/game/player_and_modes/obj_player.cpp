// obj_player, the player's ship: its set-up, the fly-in from below the room, banking and steering, the hit
// flash's timer and the after-images, the room bounds, which control fires, and the clone ghost drawn beside
// it. Its damage, death, completion and fly-off are in ship_fate.cpp. In rm_coop_mode the lobby sets each
// ship's coop_control_type and coop_gamepad_id, and the ship steers and fires by its own player's device.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/player_and_modes/ship_fate.h"

NEBULA_FUNCTION(scr_controls_get);
NEBULA_FUNCTION(scr_player_movement);
NEBULA_FUNCTION(scr_player_check_powerup);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(keyboard_check);
NEBULA_FUNCTION(gamepad_button_check);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_self);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(player_colour);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(hit_end);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(hittimer);
NEBULA_VARIABLE(hit);
NEBULA_VARIABLE(goup);
NEBULA_VARIABLE(completed);
NEBULA_VARIABLE(rotation);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(turn);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(coop_control_type);
NEBULA_VARIABLE(coop_gamepad_id);
NEBULA_VARIABLE(touched);
NEBULA_VARIABLE(horizontal);
NEBULA_VARIABLE(move_timer);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gp_shoot);
NEBULA_VARIABLE(kb_shoot);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(clone);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
bool InRoom(CInstance* self, double room) { return Equal(Real(self, var::room), room); }

// In rm_level_mode while the level controller's win is set, and in rm_hardcore_mode while the hardcore
// controller's: the ship flies off the won level instead of being steered.
bool FliesOff(CInstance* self) {
    if (InRoom(self, rm_level_mode)) return GetTarget(obj_level_control, var::win).IsTrue();
    if (InRoom(self, rm_hardcore_mode)) return GetTarget(obj_hardcore_control, var::win).IsTrue();
    return false;
}

// The controller whose win decides between the top bound and the won level's completion: the level
// controller if one exists, else the hardcore controller, else none (-1).
double WinController(CInstance* self, CInstance* other) {
    if (Exists(self, other, obj_level_control)) return obj_level_control;
    if (Exists(self, other, obj_hardcore_control)) return obj_hardcore_control;
    return -1;
}

// Fire held: the pad's fire button in gamepad mode, else the fire key, auto-fire either way; never while the
// ship flies off. The mouse binding does not fire the ship.
// In rm_coop_mode by the ship's own device: 0 the fire key, 1 the fire button of the ship's pad
// coop_gamepad_id (not the active pad of the one-player rooms, which would leave a second pad without fire),
// each or auto-fire; any other value never fires, auto-fire or not.
bool FireHeld(CInstance* self, CInstance* other) {
    if (IsTrue(Get(self, var::goup))) return false;
    const bool autofire = GetGlobal(var::autofire).IsTrue();
    if (InRoom(self, rm_coop_mode)) {
        const double type = Real(self, var::coop_control_type);
        if (Equal(type, 0))
            return CallValue(self, other, fn::keyboard_check, {Get(self, var::kb_shoot)}).IsTrue() || autofire;
        if (Equal(type, 1))
            return CallValue(self, other, fn::gamepad_button_check,
                             {Get(self, var::coop_gamepad_id), Get(self, var::gp_shoot)})
                       .IsTrue() ||
                   autofire;
        return false;
    }
    if (GetGlobal(var::gamepad_mode).IsTrue() &&
        (CallValue(self, other, fn::gamepad_button_check, {GetGlobal(var::gamepad_id), Get(self, var::gp_shoot)})
             .IsTrue() ||
         autofire))
        return true;
    return CallValue(self, other, fn::keyboard_check, {Get(self, var::kb_shoot)}).IsTrue() || autofire;
}

}  // namespace

void qsl_Object_obj_player_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, 2 / Real(self, var::room_speed));  // two frames a second
    Set(self, var::image_blend, GetGlobal(var::player_colour));
    Set(self, var::sprite_index, GetGlobal(var::player_sprite));
    Set(self, var::scale, 1);
    frame.line = 5;
    if (InRoom(self, rm_endless_mode) || InRoom(self, rm_wave_mode)) {
        Set(self, var::hp, 200);
        Set(self, var::atk, 15);
        Set(self, var::def, 8);
        Set(self, var::rof, 0);
    } else {
        Set(self, var::hp, GetGlobal(var::player_hp));
        Set(self, var::atk, GetGlobal(var::player_atk));
        Set(self, var::def, GetGlobal(var::player_def));
        Set(self, var::rof, GetGlobal(var::player_rof));
    }
    frame.line = 16;
    Set(self, var::tothp, Get(self, var::hp));
    Set(self, var::hit_end, 30);
    Set(self, var::timer, 0);
    Set(self, var::hittimer, 0);
    Set(self, var::hit, 0);
    Set(self, var::goup, 0);
    Set(self, var::completed, 0);
    Set(self, var::rotation, 0);
    Set(self, var::dir, 67.5);
    Set(self, var::turn, 0);
    frame.line = 27;
    Set(self, var::y, Real(self, var::room_height) + 16);  // just below the bottom edge
    Set(self, var::start_move, 1);
    frame.line = 29;
    Call(self, other, fn::scr_controls_get);
    frame.line = 30;
    if (InRoom(self, rm_coop_mode)) {
        Set(self, var::coop_control_type, 0);
        Set(self, var::coop_gamepad_id, -1);
    }
    frame.line = 34;
    Set(self, var::touched, 0);
    Set(self, var::horizontal, 1);
    Set(self, var::move_timer, 0);
}

void qsl_Object_obj_player_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The fly-in: an eighth of the way to 635 a step until the ship is at or above 640.
    if (IsTrue(Get(self, var::start_move))) {
        const double y = Real(self, var::y);
        if (Greater(y, 640)) {
            Set(self, var::y, y - std::fabs(y - 635) * 0.125);
            return;
        }
        Set(self, var::start_move, 0);
    }
    frame.line = 8;
    // Damage never kills at once: the Step after the hit finds hp at 0 or below. The rest of this Step
    // still runs on the destroyed ship.
    if (LessOrEqual(Real(self, var::hp), 0)) nebula::player::Die(self, other);
    frame.line = 9;
    Set(self, var::image_angle, Real(self, var::hspeed) * -2);  // banking against the motion
    frame.line = 10;
    if (FliesOff(self)) {
        nebula::player::FlyOff(self, other);
    } else {
        Call(self, other, fn::scr_player_movement);
    }
    frame.line = 12;
    if (Equal(Real(self, var::hit), 1)) {
        Set(self, var::image_alpha, 0.5);
        if (Less(Real(self, var::hittimer), Real(self, var::hit_end))) {
            Set(self, var::hittimer, Real(self, var::hittimer) + 1);
        } else {
            Set(self, var::hittimer, 0);
            Set(self, var::hit, 0);
        }
        return;
    }
    frame.line = 21;
    Set(self, var::image_alpha, 1);
    const double copy = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_player_effect);
    With(self, other, copy, [](CInstance* effect, CInstance* ship) {
        for (const Variable* v : {&var::sprite_index, &var::image_speed, &var::image_index, &var::image_angle,
                                  &var::image_blend, &var::image_xscale, &var::image_yscale})
            Set(effect, *v, Get(ship, *v));
    });
}

void qsl_Object_obj_player_Step_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (IsTrue(Get(self, var::start_move))) return;
    frame.line = 3;
    const double left = std::floor(Real(self, var::sprite_width) * 0.5);
    const double right = Real(self, var::room_width) - std::ceil(Real(self, var::sprite_width) * 0.5);
    const double bottom = Real(self, var::room_height) - std::ceil(Real(self, var::sprite_height) * 0.5);
    if (Less(Real(self, var::x), left)) {
        Set(self, var::hspeed, 0);
        Set(self, var::x, left);
    }
    if (Greater(Real(self, var::x), right)) {
        Set(self, var::hspeed, 0);
        Set(self, var::x, right);
    }
    if (Greater(Real(self, var::y), bottom)) {
        Set(self, var::vspeed, 0);
        Set(self, var::y, bottom);
    }
    frame.line = 16;
    const double controller = WinController(self, other);
    if (controller >= 0 && GetTarget(controller, var::win).IsTrue()) {
        nebula::player::Complete(self, other, controller);
    } else {
        const double top = std::floor(Real(self, var::sprite_height) * 0.5);
        if (Less(Real(self, var::y), top)) {
            Set(self, var::vspeed, 0);
            Set(self, var::y, top);
        }
    }
    frame.line = 28;
    nebula::player::LaserCheck(self, other);
    frame.line = 30;
    if (FireHeld(self, other)) Call(self, other, fn::scr_player_check_powerup);
}

void qsl_Object_obj_player_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The clone ghost: the ship mirrored about the room's vertical centre line, at half its alpha.
    if (GetGlobal(var::clone).IsTrue() && !IsTrue(Get(self, var::goup))) {
        Call(self, other, fn::draw_sprite_ext,
             {Get(self, var::sprite_index), Get(self, var::image_index), Real(self, var::room_width) - Real(self, var::x),
              Get(self, var::y), Get(self, var::image_xscale), Get(self, var::image_yscale),
              -Real(self, var::image_angle), Get(self, var::image_blend), Real(self, var::image_alpha) * 0.5});
    }
    frame.line = 4;
    Call(self, other, fn::draw_self);
}
