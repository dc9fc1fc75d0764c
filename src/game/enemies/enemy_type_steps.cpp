// The enemy types whose Step extends the parent's: each runs the parent's Step first (event_inherited: its
// movement, its return from below the room where the parent's list has it, and the shared step for the
// parent's step list), then fires its shot through scr_enemy_step, turns its sprite, or both. obj_enemy_14
// also fires a shot of its own from Alarm 1, armed first by its movement pattern (102) and then by itself.
//
// image_angle is the sprite's drawing angle in degrees, which the parent's Draw uses. Main thread only.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(event_inherited);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(point_direction);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(alarm);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

double DirectionTo(CInstance* self, CInstance* other, const Value& tx, const Value& ty) {
    return CallValue(self, other, fn::point_direction, {Get(self, var::x), Get(self, var::y), tx, ty}).Real();
}

// The parent's Step, then the shot timer with this type's shot.
void InheritedThenStep(StackTraceFrame& frame, CInstance* self, CInstance* other, double shot) {
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    Call(self, other, fn::scr_enemy_step, {shot});
}

// The sprite's top towards the ship (360 when the ship is straight below); while there is no ship the angle
// keeps its last value.
void FacePlayer(CInstance* self, CInstance* other) {
    if (!CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) return;
    Set(self, var::image_angle,
        DirectionTo(self, other, GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)) + 90);
}

}  // namespace

void qsl_Object_obj_enemy_8_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_enemyweapon_1);
    frame.line = 3;
    FacePlayer(self, other);
}

void qsl_Object_obj_enemy_9_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_bomb);
}

void qsl_Object_obj_enemy_10_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_enemyweapon_1);
}

// The sprite at a right angle to the line to the room's centre (0 when the centre is straight above).
void qsl_Object_obj_enemy_14_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    const double cx = Real(self, var::room_width) * 0.5, cy = Real(self, var::room_height) * 0.5;
    Set(self, var::image_angle, DirectionTo(self, other, cx, cy) - 90);
}

// A shot along the sprite's angle every 120 steps, whether or not the ship is there.
void qsl_Object_obj_enemy_14_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
    With(self, other, shot, [](CInstance* s, CInstance* o) {
        Set(s, var::direction, Get(o, var::image_angle));
        Set(s, var::speed, 16);
        Set(s, var::gravity, 0);
    });
    frame.line = 6;
    Set(self, var::alarm, 1, 120);
}

void qsl_Object_obj_enemy_16_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_enemy_18_weapon);
}

// A quarter of the way from image_angle to direction + 90 each step, the difference as plain numbers: from
// 359 to 1 the sprite turns back through the whole circle.
void qsl_Object_obj_enemy_17_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    const double angle = Real(self, var::image_angle);
    Set(self, var::image_angle, angle + (Real(self, var::direction) + 90 - angle) * 0.25);
}

void qsl_Object_obj_enemy_21_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_enemy_18_weapon);
    frame.line = 3;
    FacePlayer(self, other);
}

void qsl_Object_obj_enemy_22_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_enemyweapon_1);
}

void qsl_Object_obj_enemy_32_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    FacePlayer(self, other);
}

void qsl_Object_obj_enemy_34_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_bomb);
}

void qsl_Object_obj_enemy_36_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    InheritedThenStep(frame, self, other, obj_enemyweapon_1);
}
