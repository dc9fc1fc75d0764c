// obj_boss_4_monster_laser, the beam that joins boss 4's two monsters in their chase mode. In its end step,
// after the monsters have moved, it sits on the first monster's centre point along that monster's angle, so
// it spans both; it cycles its hue by 2, flickers in thickness and keeps one charging ball at its centre. It
// ends once a monster is gone (at once) or the first monster's mode is no longer 2 (after the rest of that end
// step). It swallows the player's bullets into particles of its colour; a ship on it gets 10 pieces a step
// and takes its harm in its own event. Drawn additively.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(ypos);
NEBULA_VARIABLE(ang);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
}  // namespace

void qsl_Object_obj_boss_4_monster_laser_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, 2);
    Set(self, var::hue, 0);
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
}

void qsl_Object_obj_boss_4_monster_laser_Step_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Equal(CallValue(self, other, fn::instance_number, {obj_boss_4_monster}).Real(), 2)) {
        Call(self, other, fn::instance_destroy);
        return;
    }
    frame.line = 5;
    // The mode over: gone after this end step, which goes on all the same.
    if (!Equal(GetTarget(obj_boss_4_monster, var::mode).Real(), 2)) Call(self, other, fn::instance_destroy);
    frame.line = 7;
    Set(self, var::hue, Real(self, var::hue) + 2);
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 9;
    Set(self, var::image_yscale, CallValue(self, other, fn::random_range, {0.9, 1.1}));
    frame.line = 10;
    Set(self, var::x, GetTarget(obj_boss_4_monster, var::xpos));
    Set(self, var::y, GetTarget(obj_boss_4_monster, var::ypos));
    frame.line = 12;
    Set(self, var::image_angle, GetTarget(obj_boss_4_monster, var::ang));
    frame.line = 13;
    if (!CallValue(self, other, fn::instance_exists, {obj_laser_ball}).IsTrue()) {
        InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_laser_ball);
    }
}

// A player's bullet (other) takes the beam's colour and bursts into 15 to 24 particles of it; no sound.
void qsl_Object_obj_boss_4_monster_laser_Collision_156(CInstance* self, CInstance* other, RValue&, int32_t,
                                                       RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    With(self, other, TARGET_OTHER, [](CInstance* bullet, CInstance* beam) {
        Set(bullet, var::image_blend, Get(beam, var::image_blend));
        const double n = std::trunc(CallValue(bullet, beam, fn::random_range, {15, 25}).Real());
        for (double i = 0; Less(i, n); ++i) {
            const double particle =
                InstanceCreate(bullet, beam, Real(bullet, var::x), Real(bullet, var::y), obj_particle);
            With(bullet, beam, particle,
                 [](CInstance* p, CInstance* bullet) { Set(p, var::image_blend, Get(bullet, var::image_blend)); });
        }
        Call(bullet, beam, fn::instance_destroy);
    });
}

// The ship on the beam: 10 pieces at it, each a particle or a grey one; the beam stays.
void qsl_Object_obj_boss_4_monster_laser_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t,
                                                      RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int i = 0; i < 10; ++i) {
        const double object = CallValue(self, other, fn::choose, {obj_particle, obj_particle_gray}).Real();
        InstanceCreate(self, other, GetTarget(obj_player, var::x).Real(), GetTarget(obj_player, var::y).Real(),
                       object);
    }
}

void qsl_Object_obj_boss_4_monster_laser_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_draw_self_blend);
}
