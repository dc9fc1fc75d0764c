// obj_boss_5, the boss of level 25: it eases down from above the room to row 192 and unfolds its chain of
// sixteen segments (obj_boss_5_segment), then fights through its modes: settling to about row 270 with a shot
// a step, bobbing about row 192 while its segments swing, an orbit about the room's centre below 2400 hit
// points (opened by a ring of 60 shots and a triple-shot drop), immune then and only flashing white, and,
// once no segment is left, a final mode in which it grows to scale 4 and alternates between following the
// ship sideways, a stream of fast shots and a wide burst, the faster the weaker it is. Its Create is the
// parent's; it draws itself at scale, with a white copy over it while the flash lasts.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(y_spd);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(timer_fire);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);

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
// An obj_enemyweapon_1 at (x, y) with its speed and direction.
void Shot(CInstance* self, CInstance* other, double x, double y, double speed, double direction) {
    const double shot = InstanceCreate(self, other, x, y, obj_enemyweapon_1);
    With(self, other, shot, [speed, direction](CInstance* self, CInstance*) {
        Set(self, var::speed, speed);
        Set(self, var::direction, direction);
    });
}
// One segment of the chain, given what the boss gives it right after its Create.
void Segment(CInstance* self, CInstance* other, double x, int i, double number) {
    const double segment = InstanceCreate(self, other, x, 176, obj_boss_5_segment);
    With(self, other, segment, [i, number](CInstance* self, CInstance*) {
        Set(self, var::scale, 1.75 - i / 13.5);
        Set(self, var::first, 1);
        Set(self, var::rainbow, 0);
        Set(self, var::hue, 144 - 4 * i);
        Set(self, var::number, number);
    });
}
}  // namespace

// The set-up, one step after creation, once the stage has given scale (2 on level 25: 3200 hit points).
void qsl_Object_obj_boss_5_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {1600, 16, 8, 0});  // rof 0: the shared firing stays off
    frame.line = 2;
    Set(self, var::mode, 0);
    Set(self, var::y_spd, 0);
    Set(self, var::white, 0);
    Set(self, var::ready, 1);
}

void qsl_Object_obj_boss_5_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 2;
    Call(self, other, fn::scr_enemy_step, {noone});
    frame.line = 3;
    // The orbit starts only from the bobbing: hurt below 2400 earlier, the boss opens it on its first step of
    // mode 2.
    if (Equal(Real(self, var::mode), 2) && Less(Real(self, var::hp), 2400)) {
        Call(self, other, fn::scr_sound_play, {7});
        frame.line = 5;
        for (int i = 0; i < 60; ++i) {
            const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
            With(self, other, shot, [i](CInstance* self, CInstance* other) {
                Set(self, var::speed, RandomRange(self, other, 12, 24));
                Set(self, var::direction, i * 6);
            });
        }
        frame.line = 11;
        Set(self, var::mode, 3);
        Set(self, var::dist, 208);
        Set(self, var::dir, 0);
        frame.line = 14;
        With(self, other, obj_boss_5_segment, [](CInstance* self, CInstance*) {
            Set(self, var::mode, 1);
            Set(self, var::dist, 192);
            Set(self, var::dir, 0);
            Set(self, var::timer_fire, std::fabs(Real(self, var::number) * 10));
        });
        frame.line = 20;
        const double drop = InstanceCreate(self, other, Real(self, var::room_width) / 2, -64, obj_powerup_triple_shot);
        With(self, other, drop, [](CInstance* self, CInstance*) { Set(self, var::infinite_powerup, 1); });
    }
    frame.line = 23;
    if (Equal(Real(self, var::mode), 3) && !Exists(self, other, obj_boss_5_segment)) {
        Set(self, var::mode, 4);
        InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_powerup_health);
        Set(self, var::timer_fire, 0);
    }
    frame.line = 28;
    Set(self, var::white, Real(self, var::white) - Real(self, var::white) * 0.125);
    frame.line = 29;
    const double mode = Real(self, var::mode);
    if (Equal(mode, 0)) {
        Ease(self, var::y, 192, 1.0 / 16);
        if (Greater(Real(self, var::y), 188)) {
            frame.line = 32;
            Call(self, other, fn::scr_sound_play, {6});
            Set(self, var::y, 192);
            const double x = Real(self, var::x);
            for (int i = 9; i >= 2; --i) {
                Segment(self, other, x - 52 * i, i, 2 - i);
                Segment(self, other, x + 52 * i, i, i - 1);
            }
            Set(self, var::mode, 1);
        }
    } else if (Equal(mode, 1)) {
        frame.line = 50;
        Shot(self, other, Real(self, var::x), Real(self, var::y) + 32, 16, RandomRange(self, other, 260, 280));
        Ease(self, var::y, 271, 0.5);
        if (Greater(Real(self, var::y), 270)) Set(self, var::mode, 2);
    } else if (Equal(mode, 2)) {
        frame.line = 60;
        const double a = 0.246875;
        Set(self, var::y_spd, Real(self, var::y_spd) + (Greater(Real(self, var::y), 192) ? -a : a));
        Set(self, var::y, Real(self, var::y) + Real(self, var::y_spd));
    } else if (Equal(mode, 3)) {
        frame.line = 70;
        Set(self, var::hue, 80);
        const double dist = Real(self, var::dist), dir = Real(self, var::dir);
        Ease(self, var::x,
             Real(self, var::room_width) / 2 + CallValue(self, other, fn::lengthdir_x, {dist, dir}).Real(), 1.0 / 16);
        Ease(self, var::y,
             Real(self, var::room_height) / 2 + CallValue(self, other, fn::lengthdir_y, {dist, dir}).Real(), 1.0 / 16);
        Set(self, var::dir, dir + 2);
    } else if (Equal(mode, 4)) {
        frame.line = 80;
        Set(self, var::hue, 16);
        Ease(self, var::scale, 4, 0.125);
        Set(self, var::image_xscale, Get(self, var::scale));
        Set(self, var::image_yscale, Get(self, var::scale));
        Ease(self, var::y, 128, 1.0 / 16);
        frame.line = 85;
        Set(self, var::timer_fire, Real(self, var::timer_fire) + 1 + (2400 - Real(self, var::hp)) / 2400);
        const double clock = Real(self, var::timer_fire);
        if (Greater(clock, 90)) {
            frame.line = 87;
            Set(self, var::timer_fire, 0);
            for (int i = 0; i < 48; ++i) {
                Shot(self, other, Real(self, var::x), Real(self, var::y), 20, RandomRange(self, other, 195, 345));
            }
        } else if (Greater(clock, 45)) {
            frame.line = 92;
            for (int i = 3; i >= 1; --i) {
                Shot(self, other, Real(self, var::x), Real(self, var::y) + (i - 1) * 16, 48,
                     RandomRange(self, other, 265, 275));
            }
        } else if (Exists(self, other, obj_player)) {
            frame.line = 97;
            const double x = Real(self, var::x);
            Set(self, var::x, x + (GetTarget(obj_player, var::x).Real() - x) / 16);
        }
    }
}

// A bullet (other) on the boss: it hurts except in the orbit, where it only flashes white and leaves the
// bullet to its own rule.
void qsl_Object_obj_boss_5_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Equal(Real(self, var::mode), 3)) {
        Call(self, other, fn::scr_enemy_hit);
    } else {
        frame.line = 3;
        Set(self, var::white, 1);
    }
}

// At scale in both directions, and a white copy over it while the flash shows.
void qsl_Object_obj_boss_5_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
    frame.line = 2;
    if (Greater(Real(self, var::white), 0.025)) {
        DrawAtScale(self, other, 16777215, Get(self, var::white));
    }
}
