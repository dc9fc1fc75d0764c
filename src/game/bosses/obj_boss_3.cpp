// obj_boss_3, the body of the boss of level 15: it comes down from above and loops over the room (pattern 17),
// rocking with its course clock, and sprays a stream of standard shots that turns 2 degrees a step, one
// shot every 10 or so steps while a ship is there. Past half its hit points its course quickens. It drops a
// pickup every 15 seconds, and at its death hands the ship an endless tornado. Its ring of heads is
// obj_boss_3_head; the parent's collision with the bullets and its drawing are inherited.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(cos);
NEBULA_FUNCTION(degtorad);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(rate);
NEBULA_VARIABLE(shoot_dir);
NEBULA_VARIABLE(v_timer);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
}  // namespace

// The parent's Create written out, with the body's own values.
void qsl_Object_obj_boss_3_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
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
    Set(self, var::stage, 0);
    frame.line = 6;
    Set(self, var::alarm, 1, Real(self, var::room_speed) * 15);
    frame.line = 7;
    Set(self, var::timer, 0);
    frame.line = 8;
    Set(self, var::rate, 18);
    frame.line = 9;
    Set(self, var::shoot_dir, 0);
}

// The endless tornado at the ship, so that the ship takes it at once; with no ship in the room it drops where
// the body was, never at an undefined place.
void qsl_Object_obj_boss_3_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    double x = Real(self, var::x), y = Real(self, var::y);
    if (Exists(self, other, obj_player)) {
        x = GetTarget(obj_player, var::x).Real();
        y = GetTarget(obj_player, var::y).Real();
    }
    const double drop = InstanceCreate(self, other, x, y, obj_powerup_tornado);
    With(self, other, drop, [](CInstance* self, CInstance*) { Set(self, var::infinite_powerup, 1); });
}

void qsl_Object_obj_boss_3_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {375, 20, 5, 0});  // rof 0: the shared firing stays off
    frame.line = 2;
    Call(self, other, fn::scr_enemy_movement_set, {17});
}

// A pickup every 15 seconds: the quintuple shot or the tornado, for 6 to 8 seconds.
void qsl_Object_obj_boss_3_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double object = CallValue(self, other, fn::choose, {obj_powerup_quintuple_shot, obj_powerup_tornado}).Real();
    const double drop = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), object);
    With(self, other, drop, [](CInstance* self, CInstance* other) {
        Set(self, var::time, CallValue(self, other, fn::choose, {6, 7, 8}));
        Set(self, var::infinite_powerup, 0);
    });
    frame.line = 6;
    Set(self, var::alarm, 1, Real(self, var::room_speed) * 15);
}

void qsl_Object_obj_boss_3_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_step, {obj_enemyweapon_1});
    Call(self, other, fn::scr_enemy_movement_step);
    frame.line = 3;
    // Rocking by up to 22.5 degrees either way with the course's clock.
    const double rock =
        CallValue(self, other, fn::cos, {CallValue(self, other, fn::degtorad, {Get(self, var::v_timer)})}).Real();
    Set(self, var::image_angle, rock * 22.5);
    frame.line = 4;
    if (Less(Real(self, var::hp), Real(self, var::tothp) * 0.5) && Equal(Real(self, var::stage), 1)) {
        Set(self, var::stage, 1.5);
    }
    frame.line = 6;
    // From 18 down to 10, then 10 and 9.75 in turn.
    const double rate = Real(self, var::rate);
    Set(self, var::rate, Less(rate, 10) ? rate + 0.25 : rate - 0.25);
    frame.line = 10;
    Set(self, var::timer, Real(self, var::timer) + 1);
    Set(self, var::shoot_dir, Real(self, var::shoot_dir) + 2);
    frame.line = 12;
    if (Greater(Real(self, var::timer), Real(self, var::rate)) && Exists(self, other, obj_player)) {
        Set(self, var::timer, 0);
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
        With(self, other, shot, [](CInstance* self, CInstance* other) {
            Set(self, var::direction, Get(other, var::shoot_dir));
            Set(self, var::speed, CallValue(self, other, fn::random_range, {8, 10}));
        });
    }
}
