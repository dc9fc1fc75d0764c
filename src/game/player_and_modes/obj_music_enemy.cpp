// obj_music_enemy_1, music mode's enemy (a child of obj_enemy_parent whose Create, Step, Collision and Draw
// are its own): a track's spawn script gives it its sprite, size, stats, colour and weapon. Each step it
// moves (scr_music_mode.cpp), dies once its hit points are gone (sound by size, ten points a unit of size
// with a ship, bursts, a rumble and a fading ghost), fires its weapon every rof + 1 steps while the ship
// lives (mode_enemy_weapons.cpp), cycles its colour and is gone once below the room. A player's bullet does
// nothing to it while it is still entirely above the room.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/player_and_modes/mode_enemy_weapons.h"

NEBULA_FUNCTION(scr_music_enemy_movement_step);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(scr_gamepad_vibrate_start);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(os_type);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(score_music);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(gamepad_id);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool PlayerExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue();
}

void Die(CInstance* self, CInstance* other, StackTraceFrame& frame) {
    const double size = std::fabs(Real(self, var::scale));
    frame.line = 3;
    Call(self, other, fn::scr_sound_play, {LessOrEqual(size, 1.5) ? 0 : Less(size, 4) ? 1 : 2});
    frame.line = 6;
    if (PlayerExists(self, other)) {  // the deaths of a lost game are worth nothing
        SetGlobal(var::enemies_killed, GetGlobal(var::enemies_killed).Real() + 1);
        SetGlobal(var::score_music, GetGlobal(var::score_music).Real() + Real(self, var::scale) * 10);
    }
    frame.line = 10;
    Call(self, other, fn::scr_particle_create, {3});
    Call(self, other, fn::scr_particle_create, {1});
    frame.line = 12;
    // A rumble of size * 3.75 steps at strength size / 12 on both motors, never on a phone.
    if (GreaterOrEqual(GetGlobal(var::gamepad_mode).Real(), 1) && !Equal(Real(self, var::os_type), os_android) &&
        GreaterOrEqual(GetGlobal(var::vibration).Real(), 1)) {
        const double v = size / 12;
        Call(self, other, fn::scr_gamepad_vibrate_start, {GetGlobal(var::gamepad_id), v * 45, v, v});
    }
    frame.line = 15;
    LeaveGhostAtScale(self, other);
    frame.line = 23;
    Call(self, other, fn::instance_destroy);
}

}  // namespace

void qsl_Object_obj_music_enemy_1_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::ready, 1);  // hurts the ship on contact from its creation on
    Set(self, var::timer, 0);
}

// instance_destroy does not end the event: an enemy that dies in a step still fires, takes its colour and
// is tested against the bottom edge in it.
void qsl_Object_obj_music_enemy_1_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_music_enemy_movement_step);
    frame.line = 2;
    if (LessOrEqual(Real(self, var::hp), 0)) Die(self, other, frame);
    frame.line = 30;
    // rof 0 never fires; otherwise every rof + 1 steps, the first in step rof + 1.
    if (!Equal(Real(self, var::rof), 0) && PlayerExists(self, other)) {
        if (Less(Real(self, var::timer), Real(self, var::rof))) {
            Set(self, var::timer, Real(self, var::timer) + 1);
        } else {
            Set(self, var::timer, 0);
            player::FireModeWeapon(self, other);
        }
    }
    frame.line = 50;
    if (Real(self, var::rainbow) > 0.5) Set(self, var::hue, std::fmod(Real(self, var::hue) + 1, 256));
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 53;
    // Gone below the room, half its scaled height past the edge: no sound, score or effects.
    if (Greater(Real(self, var::y),
                Real(self, var::room_height) + Real(self, var::sprite_height) * Real(self, var::image_yscale) / 2)) {
        Call(self, other, fn::instance_destroy);
    }
}

// A player's bullet touches the enemy (other is the bullet). While the enemy is still entirely above the
// room the bullet flies on. Otherwise the hit costs the bullet's attack less a fifth of the defence, plus
// 0.01, or 0.01 alone when that is below 0.01; the bullet bursts in the enemy's colour and is gone.
void qsl_Object_obj_music_enemy_1_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Less(Real(self, var::y) + Real(self, var::sprite_height) * Real(self, var::scale) / 2, 0)) return;
    frame.line = 2;
    Call(self, other, fn::scr_sound_play, {3});
    frame.line = 3;
    const double d = Real(other, var::atk) - Real(self, var::def) / 5;
    if (GreaterOrEqual(d, 0.01)) {
        Set(self, var::hp, Real(self, var::hp) - (d + 0.01));
        SetGlobal(var::damage_dealt, GetGlobal(var::damage_dealt).Real() + d + 0.01);
    } else {
        Set(self, var::hp, Real(self, var::hp) - 0.01);
    }
    frame.line = 9;
    With(self, other, TARGET_OTHER, [](CInstance* s, CInstance* o) {
        Set(s, var::image_blend, Get(o, var::image_blend));
        Call(s, o, fn::scr_particle_create, {2});
        Call(s, o, fn::instance_destroy);
    });
}

void qsl_Object_obj_music_enemy_1_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
}
