// obj_boss_6_bomb, the homing bomb of boss 6 and its parts: its image scales start at 1 and change by add,
// which starts at 0.5 and drops by 0.05 before each use, so after n steps they are
// 1 + 0.5 n - 0.025 n (n + 1): it swells to 3.25 and shrinks, and explodes in its 21st step at the latest.
// It steers towards the ship at 0.25 a step, never faster than 12; it explodes at once when the ship is gone,
// and on touching it (the ship's own event has taken the damage from atk first). Its death fires a fan of
// five standard shots along its heading. Drawn additively.
#include "game/NebulaCode.h"
#include "game/enemies/enemy_weapon_effects.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(motion_add);
NEBULA_FUNCTION(min);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(add);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

using namespace nebula;

namespace {

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// The explosion: sound 1, n pieces, the beam burst with its shake, and the bomb is gone (the event carries
// on to its end).
void Explode(CInstance* self, CInstance* other, int n) {
    enemies::Blast(self, other, n);
    Call(self, other, fn::instance_destroy);
}

}  // namespace

void qsl_Object_obj_boss_6_bomb_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, CallValue(self, other, fn::random_range, {20, 30}));
    frame.line = 2;
    Set(self, var::scale, 3);
    frame.line = 3;
    Set(self, var::image_speed, 2 / Real(self, var::room_speed));
    frame.line = 4;
    Set(self, var::add, 0.5);
}

// One explosion a step at most: a bomb that has lost its ship explodes there and skips the shrink test, so a
// ship lost in the step the bomb shrinks away gives one sound, one shower and one burst, not two.
void qsl_Object_obj_boss_6_bomb_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::add, Real(self, var::add) - 0.05);
    frame.line = 2;
    Set(self, var::image_xscale, Real(self, var::image_xscale) + Real(self, var::add));
    Set(self, var::image_yscale, Real(self, var::image_yscale) + Real(self, var::add));
    frame.line = 4;
    enemies::Smoke(self, other);
    frame.line = 8;
    bool exploded = false;
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) {
        const Value aim = CallValue(
            self, other, fn::point_direction,
            {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)});
        Call(self, other, fn::motion_add, {aim, 0.25});
        Set(self, var::speed, CallValue(self, other, fn::min, {Get(self, var::speed), 12}));
    } else {
        Explode(self, other, 48);
        exploded = true;
    }
    frame.line = 14;
    Set(self, var::image_angle, Get(self, var::direction));
    frame.line = 15;
    if (!exploded && Less(Real(self, var::image_xscale), 0.05)) Explode(self, other, 32);
}

// The fan of five shots at -16, -8, 0, 8 and 16 degrees from the heading, at 16.
void qsl_Object_obj_boss_6_bomb_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int i = 0; i < 5; ++i) {
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
        With(self, other, shot, [i](CInstance* self, CInstance* other) {
            Set(self, var::speed, 16);
            Set(self, var::direction, Real(other, var::direction) + (i - 2) * 8);
        });
    }
}

// On the ship, after its own event took the damage.
void qsl_Object_obj_boss_6_bomb_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Explode(self, other, 32);
}

void qsl_Object_obj_boss_6_bomb_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_draw_self_blend);
}
