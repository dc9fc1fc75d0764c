// obj_boss_5_segment, one of the sixteen segments of the chain of boss 5 (obj_boss_5), numbered -7 to 0 left
// of the boss and 1 to 8 right of it. Invisible and inert for 15 steps, it then hangs itself in the chain and
// fades in from the centre out. Refusing every hit (it flashes white and destroys the bullet), it bobs about
// row 192 while the boss has 2600 hit points or more and then turns with the others as one bar through the
// boss, firing along the turn every 15 steps. Once the boss opens its orbit the segments form a spinning ring
// about it, take damage, and fire bursts of obj_boss_5_weapon straight away from it. Without a boss it
// neither moves nor fires, and takes hits even before the ring, so that a boss lost early cannot leave the
// stage with segments nothing can destroy.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(clamp);
NEBULA_FUNCTION(power);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(distance);
NEBULA_VARIABLE(y_spd);
NEBULA_VARIABLE(rotate_dir);
NEBULA_VARIABLE(offset);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(timer_fire);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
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
// var eases towards t by f: var + (t - var) * f.
void Ease(CInstance* self, const Variable& var, double t, double f) {
    const double v = Real(self, var);
    Set(self, var, v + (t - v) * f);
}
}  // namespace

// The parent's Create written out, with the segment's own alarm, its alpha and flash.
void qsl_Object_obj_boss_5_segment_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, 2 / Real(self, var::room_speed));
    frame.line = 2;
    Set(self, var::ready, 0);
    frame.line = 3;
    Set(self, var::alarm, 0, 15);
    frame.line = 4;
    Set(self, var::modifier, GetGlobal(var::level).Real() / 120 + 1);
    frame.line = 5;
    Set(self, var::image_alpha, 0);
    Set(self, var::white, 0);
}

// The placement: each half of the chain hangs from its quarter point of the room, lowest at its outer end.
void qsl_Object_obj_boss_5_segment_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {150, 10, 8, 0});  // rof 0: the shared firing stays off
    frame.line = 2;
    const double w = Real(self, var::room_width), x = Real(self, var::x);
    Set(self, var::timer, std::fabs(w * 0.5 - x) * 0.125);
    frame.line = 3;
    const double hang = Less(x, w * 0.5) ? std::fabs(w * 0.25 - x) : std::fabs(w / 1.33333333333333 - x);
    const double drop = CallValue(self, other, fn::power, {hang, std::sqrt(2.0)}).Real() * 0.0625;
    Set(self, var::y, Real(self, var::y) + drop);
    frame.line = 7;
    Set(self, var::distance, std::fabs(Real(self, var::y) - 192));
    Set(self, var::y_spd, 0);
    // A boss hurt below 2400 before this set-up has already sent the segment into its orbit (mode 1, with its
    // own firing clock). Keeping that: set back to mode 0 the segments would stand as a bar no bullet can hurt
    // while the boss, immune in its orbit, waits for them to die, and the fight could not be won.
    const Value sent = Get(self, var::mode);
    if (!sent.IsNumber() || Equal(sent.Real(), 0)) {
        Set(self, var::mode, 0);
        Set(self, var::timer_fire, 0);
    }
    Set(self, var::rotate_dir, 0);
    Set(self, var::offset, 0);
    Set(self, var::ready, 1);
}

void qsl_Object_obj_boss_5_segment_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 2;
    Call(self, other, fn::scr_enemy_step, {noone});
    frame.line = 3;
    if (Greater(Real(self, var::timer), 0)) {
        Set(self, var::timer, Real(self, var::timer) - 1);
    } else {
        Ease(self, var::image_alpha, 1, 0.125);
    }
    frame.line = 7;
    const bool boss = Exists(self, other, obj_boss_5);
    const double mode = Real(self, var::mode);
    if (Equal(mode, 0) && boss) {
        if (GreaterOrEqual(GetTarget(obj_boss_5, var::hp).Real(), 2600)) {
            frame.line = 10;
            const double a = Real(self, var::distance) / 320;
            Set(self, var::y_spd, Real(self, var::y_spd) + (Greater(Real(self, var::y), 192) ? -a : a));
            Set(self, var::y, Real(self, var::y) + Real(self, var::y_spd));
            frame.line = 13;
            if (Less(CallValue(self, other, fn::random, {48}).Real(), 1)) {
                const double shot =
                    InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
                With(self, other, shot, [](CInstance* self, CInstance* other) {
                    Set(self, var::speed, 10);
                    Set(self, var::direction, RandomRange(self, other, 240, 300));
                });
            }
        } else {
            frame.line = 20;
            const double number = Real(self, var::number);
            Set(self, var::offset, LessOrEqual(number, 0) ? -144 : 96);
            Set(self, var::rotate_dir, Real(self, var::rotate_dir) + 3);
            const double r = Real(self, var::offset) + number * 48;
            const double turn = Real(self, var::rotate_dir) * 3.14159265358979 / 180;
            Ease(self, var::x, GetTarget(obj_boss_5, var::x).Real() + r * std::cos(turn), 0.125);
            Ease(self, var::y, GetTarget(obj_boss_5, var::y).Real() - r * std::sin(turn), 0.125);
            frame.line = 26;
            if (Equal(std::fmod(Real(self, var::rotate_dir), 45), 0)) {
                const double direction =
                    Real(self, var::rotate_dir) + 90 +
                    CallValue(self, other, fn::clamp, {Real(self, var::offset) * 10, -180, 0}).Real();
                const double shot =
                    InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
                With(self, other, shot, [direction](CInstance* self, CInstance*) {
                    Set(self, var::speed, 20);
                    Set(self, var::direction, direction);
                    Set(self, var::gravity, 0);
                });
            }
        }
    } else if (Equal(mode, 1) && boss) {
        frame.line = 40;
        const double bx = GetTarget(obj_boss_5, var::x).Real(), by = GetTarget(obj_boss_5, var::y).Real();
        const double dist = Real(self, var::dist);
        const double a = Real(self, var::dir) + Real(self, var::number) * 22.5;
        Ease(self, var::x, bx + CallValue(self, other, fn::lengthdir_x, {dist, a}).Real(), 0.125);
        Ease(self, var::y, by + CallValue(self, other, fn::lengthdir_y, {dist, a}).Real(), 0.125);
        Set(self, var::dir, Real(self, var::dir) + 1);
        frame.line = 46;
        Set(self, var::timer_fire, Real(self, var::timer_fire) + 1);
        if (Greater(Real(self, var::timer_fire), 70)) {
            const double away = CallValue(self, other, fn::point_direction,
                                          {Get(self, var::x), Get(self, var::y), GetTarget(obj_boss_5, var::x),
                                           GetTarget(obj_boss_5, var::y)})
                                    .Real() -
                                180;
            const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_5_weapon);
            With(self, other, shot, [away](CInstance* self, CInstance*) {
                Set(self, var::speed, 16);
                Set(self, var::direction, away);
            });
            if (Greater(Real(self, var::timer_fire), 80)) Set(self, var::timer_fire, 0);
        }
    }
    frame.line = 60;
    Set(self, var::white, Real(self, var::white) - Real(self, var::white) * 0.125);
}

// A bullet (other) on the segment: nothing before the placement; refused in the chain, flashing white and
// destroying the bullet; hurt in the ring. Without a boss the chain takes hits too, since only the boss's
// orbit would ever open the ring.
void qsl_Object_obj_boss_5_segment_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 2;
    if (Equal(Real(self, var::mode), 0) && Exists(self, other, obj_boss_5)) {
        Set(self, var::white, 1);
        With(self, other, TARGET_OTHER,
             [](CInstance* self, CInstance* other) { Call(self, other, fn::instance_destroy); });
    } else if (Equal(Real(self, var::mode), 1) || Equal(Real(self, var::mode), 0)) {
        frame.line = 6;
        Call(self, other, fn::scr_enemy_hit);
    }
}

// At scale in both directions, and a white copy over it, as faded in as the segment, while the flash shows.
void qsl_Object_obj_boss_5_segment_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
    frame.line = 2;
    if (Greater(Real(self, var::white), 0.025)) {
        DrawAtScale(self, other, 16777215, Real(self, var::white) * Real(self, var::image_alpha));
    }
}
