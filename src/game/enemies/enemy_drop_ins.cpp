// The drop-in enemy types 18, 19, 24, 26, 27 and 30: placed above the room, each sinks as a tiny point until
// it is below its entry line, then grows to its full size (scale_actual, the creator's scale, kept by the
// set-up), starts its movement pattern in that same step and acts from then on: death, colour and shot timer,
// its pattern's step, and for 18 and 26 the ring volleys of a 360-step clock. A player's bullet harms it only
// once it has started and is nearly full-sized. Their Step and Collision replace the parent's (the parent's
// return from below the room never applies to them); their Create extends the parent's, their Draw is the
// parent's. Main thread only.
#include <array>
#include <cstdint>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(event_inherited);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(movement);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(scale_actual);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(sprite_index);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// Clock values of a type's rings; -1 fills the places the clock never shows.
using Times = std::array<double, 3>;
constexpr Times kNoRings = {-1, -1, -1};

struct DropIn {
    double entryLine;  // y above which the entry ends
    double shot;       // the shot object of its shared step
    double pattern;    // the movement pattern its entry starts
    bool volleys;      // fires the ring volleys (18 and 26)
    Times smallRings, largeRings;
};

constexpr DropIn kType18{128, noone, 21, true, {270, 330, -1}, {300, -1, -1}};
constexpr DropIn kType19{128, noone, 21, false, kNoRings, kNoRings};
constexpr DropIn kType24{128, noone, 24, false, kNoRings, kNoRings};
constexpr DropIn kType26{128, noone, 26, true, {300, 330, -1}, {285, 315, 345}};
constexpr DropIn kType27{128, noone, 26, false, kNoRings, kNoRings};
constexpr DropIn kType30{64, obj_enemy_18_weapon, 30, false, kNoRings, kNoRings};

// The parent's Create, then the entry's zeros (and the volley clock's, for the types that have it).
void CreateDropIn(StackTraceFrame& frame, CInstance* self, CInstance* other, bool clock) {
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    Set(self, var::start, 0);
    Set(self, var::movement, 0);
    if (clock) Set(self, var::timer, 0);
    Set(self, var::scale_actual, 0);
}

bool Listed(double clock, const Times& times) {
    for (const double t : times) {
        if (Equal(clock, t)) return true;
    }
    return false;
}

// count shots of obj_enemy_18_weapon from the enemy, turned by the clock, count apart, in sprite.
void Ring(CInstance* self, CInstance* other, int count, double apart, double sprite) {
    Call(self, other, fn::scr_sound_play, {snd_fire});
    for (int i = 0; i < count; ++i) {
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemy_18_weapon);
        With(self, other, shot, [&](CInstance* s, CInstance* o) {
            Set(s, var::direction, i * apart + Real(o, var::timer));
            Set(s, var::sprite_index, sprite);
        });
    }
}

// The clock runs 1 .. 359, 0, 1 ... over the started steps; the rings come at the type's clock values.
void Volleys(CInstance* self, CInstance* other, const DropIn& t) {
    double clock = Real(self, var::timer) + 1;
    if (GreaterOrEqual(clock, 360)) clock = 0;
    Set(self, var::timer, clock);
    if (Listed(Real(self, var::timer), t.smallRings)) Ring(self, other, 12, 30, spr_boss_2_segment);
    if (Listed(Real(self, var::timer), t.largeRings)) Ring(self, other, 18, 20, spr_enemy_19);
}

void StepDropIn(StackTraceFrame& frame, CInstance* self, CInstance* other, const DropIn& t) {
    frame.line = 1;
    if (Greater(Real(self, var::start), 0.5)) {
        const double scale = Real(self, var::scale);
        Set(self, var::scale, scale + (Real(self, var::scale_actual) - scale) / 8);
        Set(self, var::image_alpha, 1);
        frame.line = 4;
        Call(self, other, fn::scr_enemy_step, {t.shot});
        frame.line = 5;
        Call(self, other, fn::scr_enemy_movement_step);
        frame.line = 6;
        if (t.volleys) Volleys(self, other, t);
    } else {
        frame.line = 9;
        Set(self, var::scale, 0.01);
        Set(self, var::y, Real(self, var::y) + 2);
        if (Greater(Real(self, var::y), t.entryLine)) Set(self, var::start, 1);
    }
    // The pattern starts in the very step the entry line is passed, from where the enemy is then.
    frame.line = 14;
    if (Get(self, var::start).IsTrue() && LessOrEqual(Real(self, var::movement), 0.5)) {
        Call(self, other, fn::scr_enemy_movement_set, {t.pattern});
        Set(self, var::movement, 1);
    }
}

// A player's bullet (other) harms it only once started and above nine tenths of its size.
void CollideDropIn(StackTraceFrame& frame, CInstance* self, CInstance* other) {
    frame.line = 1;
    if (Get(self, var::start).IsTrue() && Greater(Real(self, var::scale), 0.9)) Call(self, other, fn::scr_enemy_hit);
}

}  // namespace

void qsl_Object_obj_enemy_18_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateDropIn(frame, self, other, true);
}

void qsl_Object_obj_enemy_18_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepDropIn(frame, self, other, kType18);
}

void qsl_Object_obj_enemy_18_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CollideDropIn(frame, self, other);
}

void qsl_Object_obj_enemy_19_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateDropIn(frame, self, other, false);
}

void qsl_Object_obj_enemy_19_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepDropIn(frame, self, other, kType19);
}

void qsl_Object_obj_enemy_19_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CollideDropIn(frame, self, other);
}

void qsl_Object_obj_enemy_24_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateDropIn(frame, self, other, true);
}

void qsl_Object_obj_enemy_24_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepDropIn(frame, self, other, kType24);
}

void qsl_Object_obj_enemy_24_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CollideDropIn(frame, self, other);
}

void qsl_Object_obj_enemy_26_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateDropIn(frame, self, other, true);
}

void qsl_Object_obj_enemy_26_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepDropIn(frame, self, other, kType26);
}

void qsl_Object_obj_enemy_26_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CollideDropIn(frame, self, other);
}

void qsl_Object_obj_enemy_27_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateDropIn(frame, self, other, false);
}

void qsl_Object_obj_enemy_27_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepDropIn(frame, self, other, kType27);
}

void qsl_Object_obj_enemy_27_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CollideDropIn(frame, self, other);
}

void qsl_Object_obj_enemy_30_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CreateDropIn(frame, self, other, false);
}

void qsl_Object_obj_enemy_30_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    StepDropIn(frame, self, other, kType30);
}

void qsl_Object_obj_enemy_30_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    CollideDropIn(frame, self, other);
}
