// obj_boss_4_monster, the second wave of level 20 (number 1 and 2): two monsters on opposite sides of one
// circle of radius 128 whose centre moves. A cycle of three modes on the alarms: 600 steps of pendulum (the
// centre swings across the middle, each monster drops a saucer bomb every 181 steps, the second 90 ahead),
// 300 of chase (the centre follows the ship; while both live a laser beam joins them, a lone monster streams
// shots along its angle instead) and 120 of calm (back to the middle; a pickup drops). It colours itself and
// handles its own death, which comes last in its step. The collision with the bullets and the drawing are the
// parent's.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_xp_add);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(cos);
NEBULA_FUNCTION(sin);
NEBULA_FUNCTION(clamp);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(ypos);
NEBULA_VARIABLE(xpos_change);
NEBULA_VARIABLE(len);
NEBULA_VARIABLE(ang);
NEBULA_VARIABLE(ang_spd);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
double Monsters(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_number, {obj_boss_4_monster}).Real();
}
}  // namespace

// The parent's Create written out, then the monster's own values.
void qsl_Object_obj_boss_4_monster_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_speed, 2 / Real(self, var::room_speed));
    Set(self, var::ready, 0);
    Set(self, var::alarm, 0, 1);
    Set(self, var::modifier, GetGlobal(var::level).Real() / 120 + 1);
    frame.line = 5;
    Set(self, var::xpos, Real(self, var::room_width) / 2);
    Set(self, var::ypos, Real(self, var::room_height) / 2);
    Set(self, var::xpos_change, 10);
    Set(self, var::len, 128);
    Set(self, var::ang_spd, 2);
    Set(self, var::mode, 1);
    Set(self, var::alarm, 1, 600);
}

void qsl_Object_obj_boss_4_monster_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {1000, 6, 8, 180});
    frame.line = 2;
    Set(self, var::ang, (Real(self, var::number) - 1) * 180);
    Set(self, var::timer, (Real(self, var::number) - 1) * 90);
}

void qsl_Object_obj_boss_4_monster_Alarm_1(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::mode, 2);
    Set(self, var::alarm, 2, 300);
}

// The calm, and its pickup: from number 1 alone while both live, from a lone monster always.
void qsl_Object_obj_boss_4_monster_Alarm_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::mode, 3);
    Set(self, var::alarm, 3, 120);
    frame.line = 3;
    const double count = Monsters(self, other);
    const bool drops = Equal(count, 2) ? Equal(Real(self, var::number), 1) : Equal(count, 1);
    if (!drops) return;
    frame.line = 5;
    const double object =
        CallValue(self, other, fn::choose, {obj_powerup_triple_shot, obj_powerup_quintuple_shot}).Real();
    const double drop = InstanceCreate(self, other, Real(self, var::xpos), Real(self, var::ypos), object);
    With(self, other, drop, [](CInstance* self, CInstance* other) {
        Set(self, var::time, CallValue(self, other, fn::choose, {7, 8, 9}));
        Set(self, var::infinite_powerup, 0);
    });
}

void qsl_Object_obj_boss_4_monster_Alarm_3(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::mode, 1);
    Set(self, var::xpos, Real(self, var::room_width) / 2);
    Set(self, var::ypos, Real(self, var::room_height) / 2);
    Set(self, var::xpos_change, 10);
    Set(self, var::timer, (Real(self, var::number) - 1) * 90);
    Set(self, var::alarm, 1, 600);
}

void qsl_Object_obj_boss_4_monster_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::ang, Real(self, var::ang) + Real(self, var::ang_spd));
    frame.line = 2;
    const double a = Real(self, var::ang) * 3.14159265358979 / 180, len = Real(self, var::len);
    Set(self, var::x, Real(self, var::xpos) + len * CallValue(self, other, fn::cos, {a}).Real());
    Set(self, var::y, Real(self, var::ypos) - len * CallValue(self, other, fn::sin, {a}).Real());
    frame.line = 4;
    Set(self, var::xpos, CallValue(self, other, fn::clamp, {Get(self, var::xpos), 160, 864}));
    frame.line = 5;
    const double mode = Real(self, var::mode), half = Real(self, var::room_width) / 2;
    if (Equal(mode, 1)) {
        // The pendulum, and the bomb clock.
        Set(self, var::ang_spd, Real(self, var::ang_spd) + (2 - Real(self, var::ang_spd)) * 0.03125);
        if (Greater(Real(self, var::xpos), half)) {
            Set(self, var::xpos_change, Real(self, var::xpos_change) - 0.2);
        } else {
            Set(self, var::xpos_change, Real(self, var::xpos_change) + 0.2);
        }
        Set(self, var::xpos, Real(self, var::xpos) + Real(self, var::xpos_change));
        frame.line = 12;
        if (Less(Real(self, var::timer), Real(self, var::rof))) {
            Set(self, var::timer, Real(self, var::timer) + 1);
        } else {
            Set(self, var::timer, 0);
            InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_boss_4_ufo_bomb);
        }
    } else if (Equal(mode, 2)) {
        // The chase: the beam while both live, a stream of shots along ang from a lone monster.
        frame.line = 20;
        Set(self, var::ang_spd, Real(self, var::ang_spd) + (6 - Real(self, var::ang_spd)) * 0.03125);
        if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) {
            Set(self, var::xpos, Real(self, var::xpos) + (GetTarget(obj_player, var::x).Real() - Real(self, var::xpos)) / 16);
        }
        frame.line = 24;
        const double count = Monsters(self, other);
        if (Equal(count, 2)) {
            if (!CallValue(self, other, fn::instance_exists, {obj_boss_4_monster_laser}).IsTrue()) {
                InstanceCreate(self, other, Real(self, var::xpos), Real(self, var::ypos), obj_boss_4_monster_laser);
            }
        } else if (Equal(count, 1)) {
            const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
            With(self, other, shot, [](CInstance* self, CInstance* other) {
                Set(self, var::direction, Get(other, var::ang));
                Set(self, var::speed, 15);
            });
        }
    } else if (Equal(mode, 3)) {
        frame.line = 35;
        Set(self, var::xpos, Real(self, var::xpos) + (half - Real(self, var::xpos)) * 0.03125);
        Set(self, var::ang_spd, Real(self, var::ang_spd) + (2 - Real(self, var::ang_spd)) * 0.03125);
    }
    frame.line = 38;
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 39;
    if (!LessOrEqual(Real(self, var::hp), 0)) return;
    // The death: the last of the two alone counts as a boss beaten.
    frame.line = 40;
    Call(self, other, fn::scr_sound_play, {1});
    Call(self, other, fn::scr_xp_add);
    frame.line = 42;
    if (Equal(Monsters(self, other), 1)) SetGlobal(var::bosses_killed, GetGlobal(var::bosses_killed).Real() + 1);
    frame.line = 43;
    Call(self, other, fn::scr_particle_create, {3});
    Call(self, other, fn::scr_particle_create, {1});
    frame.line = 45;
    LeaveGhostAtScale(self, other);
    frame.line = 52;
    Call(self, other, fn::instance_destroy);
}
