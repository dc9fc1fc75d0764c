// obj_boss_6_cannon, one of boss 6's two side cannons: at the end of a 256-pixel arm from the boss, the arms
// swinging ±20 degrees together like wings, a full swing every 120 steps. It fires at the ship by the boss's
// mode: 11 aimed shots (mode 0) or 3 aimed homing bombs (mode 1) in each 181-step cycle, rings of 45 every
// 90 steps (mode 2). side -1 is the cannon on the boss's right, side 1 the one on its left, 60 steps behind.
// With no boss it eases to the room's centre and does not fire. The parent's collision with the bullets is
// inherited; no white flash.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_FUNCTION(sin);
NEBULA_FUNCTION(degtorad);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(shoot_end);
NEBULA_VARIABLE(shoot_time);
NEBULA_VARIABLE(pos_step);
NEBULA_VARIABLE(side);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
double RandomRange(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b}).Real();
}
// From self's own position to the ship's.
double ToShip(CInstance* self, CInstance* other) {
    return CallValue(
               self, other, fn::point_direction,
               {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)})
        .Real();
}
}  // namespace

// The parent's Create written out, with the cannon's own values.
void qsl_Object_obj_boss_6_cannon_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, 2 / Real(self, var::room_speed));
    frame.line = 2;
    Set(self, var::ready, 0);
    frame.line = 3;
    Set(self, var::alarm, 0, 1);
    frame.line = 4;
    Set(self, var::modifier, GetGlobal(var::level).Real() / 120 + 1);
    frame.line = 5;
    Set(self, var::shoot_end, 180);
    frame.line = 6;
    Set(self, var::pos_step, 0);
}

void qsl_Object_obj_boss_6_cannon_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {100, 7, 5, 0});
    frame.line = 2;
    Set(self, var::shoot_time, Equal(Real(self, var::side), 1) ? -60 : 0);
}

void qsl_Object_obj_boss_6_cannon_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 2;
    Call(self, other, fn::scr_enemy_step, {noone});
    frame.line = 3;
    Set(self, var::pos_step, std::fmod(Real(self, var::pos_step) + 3, 360));
    frame.line = 4;
    const double side = Real(self, var::side);
    Set(self, var::image_xscale, -side * Real(self, var::scale));
    frame.line = 5;
    double tx = Real(self, var::room_width) / 2, ty = Real(self, var::room_height) / 2;
    const bool boss = Exists(self, other, obj_boss_6);
    if (boss) {
        const double s =
            CallValue(self, other, fn::sin, {CallValue(self, other, fn::degtorad, {Get(self, var::pos_step)})}).Real();
        const double angle = GetTarget(obj_boss_6, var::image_angle).Real();
        const double bx = GetTarget(obj_boss_6, var::x).Real(), by = GetTarget(obj_boss_6, var::y).Real();
        // The left arm (side 1) points the other way and swings mirrored.
        const bool left = Equal(side, 1);
        const double a = left ? angle + 180 - 20 * s : angle + 20 * s;
        tx = bx + CallValue(self, other, fn::lengthdir_x, {256, a}).Real();
        ty = by + CallValue(self, other, fn::lengthdir_y, {256, a}).Real();
        Set(self, var::image_angle, left ? angle - 20 * s : a);
    }
    frame.line = 20;
    const double x = Real(self, var::x), y = Real(self, var::y);
    if (!Equal(x, tx)) Set(self, var::x, x + (tx - x) / 8);
    if (!Equal(y, ty)) Set(self, var::y, y + (ty - y) / 8);
    frame.line = 22;
    const double tothp = Real(self, var::tothp);
    Set(self, var::hue, 110 - (tothp - Real(self, var::hp)) / tothp * 100);
    frame.line = 23;
    if (!Exists(self, other, obj_player) || !boss) return;
    // The muzzle: 120 pixels out, down and outwards from the arm.
    const double heading = Real(self, var::image_angle) - (110 + (side - 1) * 20);
    const double mx = Real(self, var::x) + CallValue(self, other, fn::lengthdir_x, {120, heading}).Real();
    const double my = Real(self, var::y) + CallValue(self, other, fn::lengthdir_y, {120, heading}).Real();
    const double mode = GetTarget(obj_boss_6, var::mode).Real();
    const double end = Real(self, var::shoot_end);
    if (Equal(mode, 0) || Equal(mode, 1)) {
        frame.line = 30;
        Set(self, var::shoot_time, Real(self, var::shoot_time) + 1);
        const double t = Real(self, var::shoot_time);
        const bool window = Greater(t, end - 60) && Less(t, end);
        if (Equal(mode, 0) && window && Equal(std::fmod(t, 5), 0)) {
            const double shot = InstanceCreate(self, other, mx, my, obj_enemyweapon_1);
            With(self, other, shot, [](CInstance* self, CInstance* other) {
                Set(self, var::direction, ToShip(self, other) + RandomRange(self, other, -25, 25));
                Set(self, var::speed, 16);
                Set(self, var::gravity, 0);
            });
        } else if (Equal(mode, 1) && window && Equal(std::fmod(t, 19), 0)) {
            const double bomb = InstanceCreate(self, other, mx, my, obj_boss_6_bomb);
            With(self, other, bomb, [](CInstance* self, CInstance* other) {
                Set(self, var::direction, ToShip(self, other) + RandomRange(self, other, -90, 90));
                Set(self, var::speed, 20);
            });
        }
        if (Greater(t, end)) Set(self, var::shoot_time, 0);
    } else if (Equal(mode, 2)) {
        frame.line = 50;
        Set(self, var::shoot_time, Real(self, var::shoot_time) + 1);
        if (Equal(std::fmod(Real(self, var::shoot_time), 90), 0)) {
            Call(self, other, fn::scr_sound_play, {7});
            for (double i = 0; LessOrEqual(i, 44); ++i) {
                const double shot = InstanceCreate(self, other, mx, my, obj_enemyweapon_1);
                With(self, other, shot, [i](CInstance* self, CInstance* other) {
                    Set(self, var::speed, RandomRange(self, other, 18, 24));
                    Set(self, var::direction, i * 8);
                });
            }
        }
    }
}

// Mirrored by image_xscale across, at scale down; no white flash.
void qsl_Object_obj_boss_6_cannon_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_sprite_ext,
         {Get(self, var::sprite_index), Get(self, var::image_index), Get(self, var::x), Get(self, var::y),
          Get(self, var::image_xscale), Get(self, var::scale), Get(self, var::image_angle), Get(self, var::image_blend),
          Get(self, var::image_alpha)});
}
