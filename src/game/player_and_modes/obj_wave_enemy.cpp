// obj_wave_enemy, wave mode's only enemy (a child of obj_enemy_parent whose Create, Step, Collision and Draw
// are its own): the wave spawner (scr_wave_mode.cpp) gives it its sprite, size, stats, colour, pattern and,
// for a boss wave, its weapon. Each step it moves (scr_wave_enemy_movement.cpp), dies once its hit points are
// gone (sound, score with a ship, perhaps a pick-up from the last enemy of a formation, bursts, a rumble and
// a fading ghost), fires its weapon every rof + 1 steps while the ship lives (mode_enemy_weapons.cpp), cycles
// its colour and is gone once below the room. A player's bullet hurts it anywhere, above the top edge too.
#include <algorithm>
#include <cmath>

#include "game/NebulaCode.h"
#include "game/player_and_modes/mode_enemy_weapons.h"

NEBULA_FUNCTION(scr_wave_enemy_movement_step);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(scr_gamepad_vibrate_start);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(wave);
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
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(gamepad_id);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool PlayerExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue();
}
bool BossWave(double wave) { return Equal(std::fmod(wave + 1, 5), 0); }

// The last enemy of a formation wave may leave a pick-up where it died: 1 chance in 20 at wave 0, rising to
// 1 in 2 from wave 45 on, while no power-up, double attack or clone runs. The draw is made on every death.
void MaybeDrop(CInstance* self, CInstance* other) {
    const double wave = GetTarget(obj_wave_control, var::wave).Real();
    const double draw = CallValue(self, other, fn::random, {std::max(50 - wave, 5.0)}).Real();
    const bool last = LessOrEqual(CallValue(self, other, fn::instance_number, {obj_enemy_parent}).Real(), 1);
    if (!(last && Less(draw, 2.5) && !BossWave(wave) && Equal(GetGlobal(var::attack).Real(), 1) &&
          Equal(GetGlobal(var::clone).Real(), 0) && Equal(GetGlobal(var::powerup).Real(), 0))) {
        return;
    }
    const Value pickup = CallValue(
        self, other, fn::choose,
        {obj_powerup_triple_shot, obj_powerup_triple_shot, obj_powerup_triple_shot, obj_powerup_quintuple_shot,
         obj_powerup_quintuple_shot, obj_powerup_double_attack, obj_powerup_double_attack, obj_powerup_rotate_shot,
         obj_powerup_tornado, obj_powerup_wave, obj_powerup_wave, obj_powerup_health, obj_powerup_clone,
         obj_powerup_clone});
    const double id = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), pickup.Real());
    With(self, other, id, [](CInstance* s, CInstance* o) {
        Set(s, var::time, CallValue(s, o, fn::random_range, {3, 6}));
        Set(s, var::infinite_powerup, 0);
    });
}

void Die(CInstance* self, CInstance* other, StackTraceFrame& frame) {
    const double size = std::fabs(Real(self, var::scale));
    frame.line = 3;
    Call(self, other, fn::scr_sound_play, {LessOrEqual(size, 1.5) ? 0 : Less(size, 4) ? 1 : 2});
    frame.line = 6;
    if (PlayerExists(self, other)) {  // worth nothing once the ship is gone; no experience ever
        SetGlobal(var::enemies_killed, GetGlobal(var::enemies_killed).Real() + 1);
        const double worth = std::floor(Real(self, var::tothp) + 5 * Real(self, var::atk) + 10 * Real(self, var::def));
        SetGlobal(var::score_wave, GetGlobal(var::score_wave).Real() + worth);
    }
    frame.line = 10;
    MaybeDrop(self, other);
    frame.line = 20;
    Call(self, other, fn::scr_particle_create, {3});
    Call(self, other, fn::scr_particle_create, {1});
    frame.line = 22;
    // The two settings as whole numbers: a rumble of size * 3.75 steps at strength size / 12.
    if (std::trunc(GetGlobal(var::gamepad_mode).Real()) > 0 && std::trunc(GetGlobal(var::vibration).Real()) > 0) {
        const double v = size / 12;
        Call(self, other, fn::scr_gamepad_vibrate_start, {GetGlobal(var::gamepad_id), v * 45, v, v});
    }
    frame.line = 26;
    LeaveGhostAtScale(self, other);
    frame.line = 34;
    Call(self, other, fn::instance_destroy);
}

}  // namespace

void qsl_Object_obj_wave_enemy_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::ready, 1);  // set up from its creation on
    Set(self, var::timer, 0);
}

// instance_destroy does not end the event: an enemy that dies in a step still fires, takes its colour and
// is tested against the bottom edge in it.
void qsl_Object_obj_wave_enemy_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_wave_enemy_movement_step);
    frame.line = 2;
    if (LessOrEqual(Real(self, var::hp), 0)) Die(self, other, frame);
    frame.line = 40;
    // rof 50 fires every 51 steps, the first in the 51st; rof 0 (a formation) never.
    if (!Equal(Real(self, var::rof), 0) && PlayerExists(self, other)) {
        if (Less(Real(self, var::timer), Real(self, var::rof))) {
            Set(self, var::timer, Real(self, var::timer) + 1);
        } else {
            Set(self, var::timer, 0);
            player::FireModeWeapon(self, other);
        }
    }
    frame.line = 60;
    if (Real(self, var::rainbow) > 0.5) Set(self, var::hue, std::fmod(Real(self, var::hue) + 1, 256));
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 63;
    // Gone below the room, half its scaled height past the edge: no score, no effects.
    if (Greater(Real(self, var::y),
                Real(self, var::room_height) + Real(self, var::sprite_height) * Real(self, var::image_yscale) / 2)) {
        Call(self, other, fn::instance_destroy);
    }
}

// A player's bullet touches the enemy (other is the bullet): it costs the bullet's attack less a fifth of
// the defence, plus 0.01, or 0.01 alone below that; the bullet bursts in the enemy's colour and is gone.
void qsl_Object_obj_wave_enemy_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {3});
    frame.line = 2;
    const double a = Real(other, var::atk), threshold = Real(self, var::def) / 5 + 0.01;
    if (GreaterOrEqual(a, threshold)) {
        const double damage = a - Real(self, var::def) / 5 + 0.01;
        Set(self, var::hp, Real(self, var::hp) - damage);
        SetGlobal(var::damage_dealt, GetGlobal(var::damage_dealt).Real() + damage);
    } else {
        Set(self, var::hp, Real(self, var::hp) - 0.01);
    }
    frame.line = 8;
    With(self, other, TARGET_OTHER, [](CInstance* s, CInstance* o) {
        Set(s, var::image_blend, Get(o, var::image_blend));
        Call(s, o, fn::scr_particle_create, {2});
        Call(s, o, fn::instance_destroy);
    });
}

void qsl_Object_obj_wave_enemy_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
}
