// obj_boss_2_segment, one of the eight body segments of the snake of level 10 (the head is obj_boss_2): it
// comes down the centre line at 4 pixels a step, drawn as a dot, joins the head's loop (pattern 10) once
// past row 128, 16 steps behind the part ahead of it, and grows back to its size by an eighth of the gap a
// step. It can be hurt only once grown past 0.9, and turns from orange to red as it loses hit points. The
// head refuses all damage while any segment is left. The parent's Create and drawing are inherited.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(event_inherited);
NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_FUNCTION(scr_enemy_movement_step);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_FUNCTION(scr_enemy_hit);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(movement);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(image_blend);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
}  // namespace

void qsl_Object_obj_boss_2_segment_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::event_inherited);
    frame.line = 2;
    Set(self, var::start, 0);
    Set(self, var::movement, 0);
}

// The set-up, one step after creation (scale 2 on level 10: 1000 hit points).
void qsl_Object_obj_boss_2_segment_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_enemy_init, {500, 6, 5, 0});  // rof 0: the shared firing stays off
}

void qsl_Object_obj_boss_2_segment_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The entry as the head's: a dot until past row 128, the loop from the next step, from row 132.
    if (LessOrEqual(Real(self, var::start), 0.5)) {
        Set(self, var::y, Real(self, var::y) + 4);
        if (Greater(Real(self, var::y), 128)) Set(self, var::start, 1);
        Set(self, var::scale, 0.01);
    } else {
        frame.line = 7;
        if (Equal(Real(self, var::movement), 0)) {
            Call(self, other, fn::scr_enemy_movement_set, {10});
            Set(self, var::movement, 1);
        }
        frame.line = 11;
        Set(self, var::scale, Real(self, var::scale) + (2 - Real(self, var::scale)) * 0.125);
        frame.line = 12;
        Call(self, other, fn::scr_enemy_step, {noone});
        Call(self, other, fn::scr_enemy_movement_step);
    }
    frame.line = 15;
    // The colour by what is left; untouched, the blend stays as it is.
    const double hp = Real(self, var::hp), tothp = Real(self, var::tothp);
    double hue = -1;
    if (Less(hp, tothp * 0.25)) {
        hue = 8;
    } else if (Less(hp, tothp * 0.5)) {
        hue = 16;
    } else if (Less(hp, tothp / 1.33333333333333)) {
        hue = 24;
    }
    if (hue >= 0) Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255}));
}

// A bullet (other) on the segment: it hurts once the segment is on its loop and grown past 0.9.
void qsl_Object_obj_boss_2_segment_Collision_148(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Greater(std::trunc(Real(self, var::start)), 0) && Greater(Real(self, var::scale), 0.9)) {
        Call(self, other, fn::scr_enemy_hit);
    }
}
