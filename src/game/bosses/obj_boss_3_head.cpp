// obj_boss_3_head, one of the eight heads of the boss of level 15, numbered 2 to 9 by the stage: it keeps to
// its place on the ring about the body (pattern 18) and refuses every hit while the body lives, flashing
// white. Once the body is gone the heads are sent off half a second apart, in number order, to the top of the
// room and onto the fixed path (pattern 19), where they can be hurt; the last head left swells towards 4
// times its size, hunts the ship (pattern 20) and throws a flying bomb whenever none is in the air and more
// than 80 steps have passed since its last. Each head cycles through the colours, the eight 32 apart.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(round);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(draw_sprite);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(on_path);
NEBULA_VARIABLE(detached);
NEBULA_VARIABLE(alone);
NEBULA_VARIABLE(timer_bomb);
NEBULA_VARIABLE(white);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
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
// A flag read as a whole number: truncated toward zero, at least 1.
bool AtLeastOne(CInstance* self, const Variable& var) { return GreaterOrEqual(std::trunc(Real(self, var)), 1); }
}  // namespace

// The parent's Create written out, with the head's own values.
void qsl_Object_obj_boss_3_head_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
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
    Set(self, var::on_path, 0);
    Set(self, var::detached, 0);
    Set(self, var::alone, 0);
    Set(self, var::timer_bomb, 0);
    Set(self, var::white, 0);
}

// The set-up: the ring, and a hue 32 x number (64 to 288; the step wraps 256 and 288 before they show).
void qsl_Object_obj_boss_3_head_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {500, 7, 6, 0});
    frame.line = 2;
    Call(self, other, fn::scr_enemy_movement_set, {18});
    frame.line = 3;
    Set(self, var::hue, CallValue(self, other, fn::round, {Real(self, var::number) * 256 * 0.125}));
}

// Sent off to the top and the path, after the body's death.
void qsl_Object_obj_boss_3_head_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_movement_set, {19});
}

void qsl_Object_obj_boss_3_head_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_step, {noone});
    Call(self, other, fn::scr_enemy_movement_step);
    frame.line = 3;
    // Half a second apart, head 2 first.
    if (!Exists(self, other, obj_boss_3) && LessOrEqual(Real(self, var::detached), 0.5)) {
        Set(self, var::detached, 1);
        Set(self, var::alarm, 1, (Real(self, var::number) - 1) * Real(self, var::room_speed) * 0.5);
    }
    frame.line = 7;
    if (Equal(CallValue(self, other, fn::instance_number, {obj_boss_3_head}).Real(), 1) &&
        LessOrEqual(Real(self, var::alone), 0.5)) {
        Set(self, var::alone, 1);
        Call(self, other, fn::scr_enemy_movement_set, {20});
    }
    frame.line = 11;
    if (Greater(Real(self, var::alone), 0.5) && Greater(Real(self, var::scale), 2)) {
        Set(self, var::timer_bomb, Real(self, var::timer_bomb) + 1);
        if (!Exists(self, other, obj_flying_bomb) && Greater(Real(self, var::timer_bomb), 80) &&
            Exists(self, other, obj_player)) {
            Set(self, var::timer_bomb, 0);
            const double bomb = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_flying_bomb);
            With(self, other, bomb, [](CInstance* self, CInstance* other) {
                const double aim = CallValue(self, other, fn::point_direction,
                                             {Get(self, var::x), Get(self, var::y), GetTarget(obj_player, var::x),
                                              GetTarget(obj_player, var::y)})
                                       .Real();
                Set(self, var::direction, aim + CallValue(self, other, fn::random_range, {-10, 10}).Real());
                Set(self, var::speed, 6);
            });
        }
    }
    frame.line = 20;
    Set(self, var::hue, std::fmod(Real(self, var::hue) + 1, 256));
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 22;
    Set(self, var::image_xscale, Get(self, var::scale));
    Set(self, var::image_yscale, Get(self, var::scale));
    frame.line = 24;
    Set(self, var::white, Real(self, var::white) - Real(self, var::white) * 0.125);
}

// A bullet (other) on the head: it hurts only once the body is gone and the head is on the path or alone;
// otherwise the head flashes white, and the bullet goes on by its own rule.
void qsl_Object_obj_boss_3_head_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Get(self, var::ready).IsTrue()) return;
    frame.line = 2;
    if (!Exists(self, other, obj_boss_3) && AtLeastOne(self, var::detached) &&
        (AtLeastOne(self, var::on_path) || AtLeastOne(self, var::alone))) {
        Call(self, other, fn::scr_enemy_hit);
    } else {
        Set(self, var::white, 1);
    }
}

// At scale in both directions; the flash over it untinted, at the sprite's own size and upright, whatever the
// head's scale.
void qsl_Object_obj_boss_3_head_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    DrawAtScale(self, other);
    frame.line = 2;
    if (Greater(Real(self, var::white), 0.025)) {
        Call(self, other, fn::draw_set_alpha, {Get(self, var::white)});
        Call(self, other, fn::draw_sprite,
             {Get(self, var::sprite_index), Get(self, var::image_index), Get(self, var::x), Get(self, var::y)});
        Call(self, other, fn::draw_set_alpha, {1});
    }
}
