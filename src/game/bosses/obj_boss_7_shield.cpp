// obj_boss_7_shield, one of boss 7's three shields: an enemy of its own (the parent's Create, Collision with
// the bullets and Draw are inherited) that keeps to its place on a ring about the boss. Place index lies at
// index × 120 degrees on from straight below the boss, turned with the boss's sway dir, on a radius that
// breathes 128 ± 8 pixels every 120 steps; the shield glides an eighth of the way there a step and faces away
// from the boss. Every 300 steps, once the boss has started it, the ring steps one place the way the boss's
// shield_dir says. It fades in from the alpha 0 its boss gives it, and its colour runs from its hue to red
// as it loses hit points. With no boss it stays where it is, and the rest goes on.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(merge_colour);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(dsin);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(lengthdir_y);
NEBULA_FUNCTION(point_direction);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(index);
NEBULA_VARIABLE(dist_step);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(shield_dir);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_angle);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
double Fn(CInstance* self, CInstance* other, const Function& fn, std::initializer_list<Value> args = {}) {
    return CallValue(self, other, fn, args).Real();
}
bool BossExists(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::instance_exists, {obj_boss_7}).IsTrue();
}
}  // namespace

void qsl_Object_obj_boss_7_shield_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {200, 6, 6, 0});
    frame.line = 2;
    Set(self, var::dist_step, 0);
    frame.line = 3;
    Set(self, var::ready, 1);
}

// One place along the ring. The remainder keeps the sign of the dividend, so index stays within -2..2 and
// -1, -2 are the places 2 and 1. With no boss the place stays; the alarm re-arms either way.
void qsl_Object_obj_boss_7_shield_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (BossExists(self, other)) {
        Set(self, var::index, std::fmod(Real(self, var::index) + GetTarget(obj_boss_7, var::shield_dir).Real(), 3));
    }
    frame.line = 3;
    Set(self, var::alarm, 1, Real(self, var::room_speed) * 5);
}

void qsl_Object_obj_boss_7_shield_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (LessOrEqual(Real(self, var::ready), 0.5)) return;
    frame.line = 2;
    Call(self, other, fn::scr_enemy_step, {noone});
    frame.line = 3;
    const double own = Fn(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255});
    Set(self, var::image_blend,
        Fn(self, other, fn::merge_colour, {c_red, own, Real(self, var::hp) / Real(self, var::tothp)}));
    frame.line = 4;
    const double alpha = Real(self, var::image_alpha);
    Set(self, var::image_alpha, alpha + (1 - alpha) / 6);
    frame.line = 5;
    if (!BossExists(self, other)) return;
    const double distStep = std::fmod(Real(self, var::dist_step) + 3, 360);
    Set(self, var::dist_step, distStep);
    const double a = Real(self, var::index) * 120 + (GetTarget(obj_boss_7, var::dir).Real() - 90);
    const double r = Fn(self, other, fn::dsin, {distStep}) * 8 + 128;
    const double bx = GetTarget(obj_boss_7, var::x).Real(), by = GetTarget(obj_boss_7, var::y).Real();
    const double x = Real(self, var::x);
    Set(self, var::x, x + (bx + Fn(self, other, fn::lengthdir_x, {r, a}) - x) * 0.125);
    const double y = Real(self, var::y);
    Set(self, var::y, y + (by + Fn(self, other, fn::lengthdir_y, {r, a}) - y) * 0.125);
    Set(self, var::image_angle,
        Fn(self, other, fn::point_direction, {Get(self, var::x), Get(self, var::y), bx, by}) + 180);
}
