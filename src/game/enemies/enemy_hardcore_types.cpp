// The hardcore types with events of their own. Every hardcore type is set up with rate of fire 0, so the
// shared shot timer never fires for them; these shoot from their own events instead: 38, 40 and 42 along
// their own rotation (38 as its animation shows frame 1, 40 and 42 by chance each step), 41 a ring of eight
// in answer to each bullet that touches it, and 51, 52, 53 and 55 in a timed part of a cycle of their own.
// 51 also trembles in its Draw as its burst nears, and 60 closes up its ring formation when a member dies.
// Each Step runs the parent's first (its pattern, its return where the parent's list has it, its colour
// and death). Shots are set after their own Create, with other the firer. Main thread only.
#include <algorithm>
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(event_inherited);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(point_direction);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(friction);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(timer_shoot);
NEBULA_VARIABLE(shoot_timer);
NEBULA_VARIABLE(shown_frame);
NEBULA_VARIABLE(number);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
double Random(CInstance* self, CInstance* other, double n) { return CallValue(self, other, fn::random, {n}).Real(); }
double RandomRange(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b}).Real();
}

// A shot of object at (x, y); body sets it up with self the shot and other the firer.
template <class Body>
void Shot(CInstance* self, CInstance* other, double x, double y, double object, Body&& body) {
    const double shot = InstanceCreate(self, other, x, y, object);
    With(self, other, shot, body);
}

// count standard shots at the enemy, each straight down from the enemy's own point of view, within 10
// degrees either way, at speed 12; loose: with neither gravity nor friction.
void Facing(CInstance* self, CInstance* other, int count, bool loose) {
    for (int i = 0; i < count; ++i) {
        Shot(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1,
             [loose](CInstance* s, CInstance* o) {
                 Set(s, var::direction, Real(o, var::image_angle) - RandomRange(s, o, 80, 100));
                 Set(s, var::speed, 12);
                 if (loose) {
                     Set(s, var::gravity, 0);
                     Set(s, var::friction, 0);
                 }
             });
    }
}

// The parent's Create, then the type's cycle counter at 0.
void CreateTimed(StackTraceFrame& frame, CInstance* self, CInstance* other, const Variable& counter) {
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    Set(self, counter, 0);
}

// counter += 1 below last, else back to 0; true when it counted (the reset step does nothing more).
bool Count(CInstance* self, const Variable& counter, double last) {
    const double c = Real(self, counter);
    if (Less(c, last)) {
        Set(self, counter, c + 1);
        return true;
    }
    Set(self, counter, 0);
    return false;
}

}  // namespace

// Five shots once in each spell of frame 1: on the step in which the shown frame (the whole part of the
// single-precision image_index) becomes 1, also when a return sets frame 1 outright. An exact image_index of 1
// would never come: the animation passes 1 at about 1.0000004.
void qsl_Object_obj_enemy_38_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    const double shown = std::floor(Real(self, var::image_index));
    const bool becomes = Equal(shown, 1) && !Equal(Real(self, var::shown_frame), 1);
    Set(self, var::shown_frame, shown);
    if (becomes) Facing(self, other, 5, false);
}

// Five shots on one step in 60 on average.
void qsl_Object_obj_enemy_40_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    if (Less(Random(self, other, 60), 1)) Facing(self, other, 5, false);
}

// A ring of eight, 45 degrees apart, for each touching bullet, after the parent's collision with the player's
// bullets has dealt the bullet's damage (other is the bullet).
void qsl_Object_obj_enemy_41_Collision_156(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    for (int i = 8; i >= 1; --i) {
        Shot(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1, [i](CInstance* s, CInstance*) {
            Set(s, var::direction, i * 45);
            Set(s, var::speed, 8);
            Set(s, var::gravity, 0);
            Set(s, var::friction, 0);
        });
    }
}

// One loose shot on one step in 4 on average, and the hue 8 further on every step.
void qsl_Object_obj_enemy_42_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    if (Less(Random(self, other, 4), 1)) Facing(self, other, 1, true);
    frame.line = 8;
    Set(self, var::hue, std::fmod(Real(self, var::hue) + 8, 256));
}

void qsl_Object_obj_enemy_51_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateTimed(frame, self, other, var::timer_shoot);
}

// A cycle of 151 steps: in the last 30 of them (the counter above 120) three shots side by side, 8 apart,
// falling nearly straight down, on frame 0; frame 1 the rest of the time.
void qsl_Object_obj_enemy_51_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    if (!Count(self, var::timer_shoot, 150)) return;
    frame.line = 6;
    if (!Greater(Real(self, var::timer_shoot), 120)) {
        Set(self, var::image_index, 1);
        return;
    }
    Set(self, var::image_index, 0);
    for (int i = 0; i <= 2; ++i) {
        Shot(self, other, Real(self, var::x) - 8 + 8 * i, Real(self, var::y), obj_enemyweapon_1,
             [](CInstance* s, CInstance* o) {
                 Set(s, var::direction, RandomRange(s, o, 260, 280));
                 Set(s, var::speed, 16);
                 Set(s, var::gravity, 0);
                 Set(s, var::friction, 0);
             });
    }
}

// Trembles from counter 30 on, by (counter - 30) / 30 pixels each way: 3 at 120, 4 at 150; still after the
// reset.
void qsl_Object_obj_enemy_51_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double a = std::max((Real(self, var::timer_shoot) - 30) / 30, 0.0);
    frame.line = 2;
    const double dx = CallValue(self, other, fn::choose, {-a, a}).Real();
    const double dy = CallValue(self, other, fn::choose, {-a, a}).Real();
    const Value scale = Get(self, var::scale);
    Call(self, other, fn::draw_sprite_ext,
         {Get(self, var::sprite_index), Get(self, var::image_index), Real(self, var::x) + dx, Real(self, var::y) + dy,
          scale, scale, Get(self, var::image_angle), Get(self, var::image_blend), Get(self, var::image_alpha)});
}

void qsl_Object_obj_enemy_52_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateTimed(frame, self, other, var::shoot_timer);
}

// A cycle of 76 steps: from counter 60 on, frame 1 and, while the ship is there, one loose shot at it at 8.
void qsl_Object_obj_enemy_52_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    if (!Count(self, var::shoot_timer, 75)) return;
    frame.line = 6;
    if (Less(Real(self, var::shoot_timer), 60)) {
        Set(self, var::image_index, 0);
        return;
    }
    Set(self, var::image_index, 1);
    if (!CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) return;
    Shot(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1, [](CInstance* s, CInstance* o) {
        Set(s, var::direction,
            CallValue(s, o, fn::point_direction,
                      {Get(o, var::x), Get(o, var::y), GetTarget(obj_player, var::x), GetTarget(obj_player, var::y)}));
        Set(s, var::speed, 8);
        Set(s, var::gravity, 0);
        Set(s, var::friction, 0);
    });
}

void qsl_Object_obj_enemy_53_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateTimed(frame, self, other, var::shoot_timer);
}

// A cycle of 76 steps: on its reset step two bombs thrown up and outwards, at 75 and 105 degrees.
void qsl_Object_obj_enemy_53_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    if (Count(self, var::shoot_timer, 75)) return;
    frame.line = 5;
    for (int i = 0; i <= 1; ++i) {
        Shot(self, other, Real(self, var::x), Real(self, var::y), obj_bomb, [i](CInstance* s, CInstance*) {
            Set(s, var::direction, 75 + 30 * i);
            Set(s, var::speed, 9);
        });
    }
}

void qsl_Object_obj_enemy_55_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateTimed(frame, self, other, var::shoot_timer);
}

// A cycle of 125 steps: from counter 75 on, two falling shots a step, down-left and down-right.
void qsl_Object_obj_enemy_55_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    Set(self, var::shoot_timer, Real(self, var::shoot_timer) + 1);
    frame.line = 3;
    if (GreaterOrEqual(Real(self, var::shoot_timer), 75)) {
        for (const double centre : {225.0, 315.0}) {
            Shot(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1,
                 [centre](CInstance* s, CInstance* o) {
                     Set(s, var::direction, RandomRange(s, o, centre - 10, centre + 10));
                     Set(s, var::speed, RandomRange(s, o, 9, 11));
                     Set(s, var::gravity, RandomRange(s, o, 0.4, 0.6));
                 });
        }
        frame.line = 14;
        if (GreaterOrEqual(Real(self, var::shoot_timer), 125)) Set(self, var::shoot_timer, 0);
    }
}

// The ring closes up: the member in the highest place (the count still holds the dying one) takes the dying
// member's place, unless the dying member is that one.
void qsl_Object_obj_enemy_60_Destroy_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double highest = CallValue(self, other, fn::instance_number, {obj_enemy_60}).Real() - 1;
    if (Equal(Real(self, var::number), highest)) return;
    frame.line = 2;
    With(self, other, obj_enemy_60, [highest](CInstance* s, CInstance* o) {
        if (Equal(Real(s, var::number), highest)) Set(s, var::number, Get(o, var::number));
    });
}
