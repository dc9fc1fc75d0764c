// obj_laser_ball, the ball that boss 4's beam keeps charging at its centre: in its end step it throws 2
// sparks over its extent, ends with the beam's own checks (a monster gone: at once; the first monster's mode
// no longer 2: after the rest of that end step), cycles its hue by 5, grows by 0.025 from 0.025, follows the
// first monster's centre point and spins by -3. 99 steps after its creation it bursts into a ring of 60 shots
// and is gone. A ship on it gets 10 pieces a step and takes its harm in its own event. Drawn additively with
// one random jitter on both scales.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(draw_set_blend_mode);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(ypos);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_angle);

using namespace nebula;

namespace {
double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }
double Range(CInstance* self, CInstance* other, double a, double b) {
    return CallValue(self, other, fn::random_range, {a, b}).Real();
}
}  // namespace

void qsl_Object_obj_laser_ball_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::atk, 2);
    Set(self, var::hue, 0);
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 4;
    Set(self, var::image_xscale, 0.025);
    Set(self, var::image_yscale, 0.025);
    frame.line = 5;
    Set(self, var::alarm, 0, 99);
}

// The burst: a ring of 60 shots 6 degrees apart, each at its own speed in [12, 24).
void qsl_Object_obj_laser_ball_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_sound_play, {7});
    frame.line = 2;
    for (int i = 0; i < 60; ++i) {
        const double shot = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_enemyweapon_1);
        With(self, other, shot, [i](CInstance* self, CInstance* other) {
            Set(self, var::speed, Range(self, other, 12, 24));
            Set(self, var::direction, i * 6);
        });
    }
    frame.line = 7;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_laser_ball_Step_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int i = 0; i < 2; ++i) {
        const double sx = 18 * Real(self, var::image_xscale), sy = 18 * Real(self, var::image_yscale);
        const double px = Real(self, var::x) + Range(self, other, -sx, sx);
        const double py = Real(self, var::y) + Range(self, other, -sy, sy);
        const double spark = InstanceCreate(self, other, px, py, obj_particle);
        With(self, other, spark,
             [](CInstance* self, CInstance* other) { Set(self, var::image_blend, Get(other, var::image_blend)); });
    }
    frame.line = 5;
    if (!Equal(CallValue(self, other, fn::instance_number, {obj_boss_4_monster}).Real(), 2)) {
        Call(self, other, fn::instance_destroy);
        return;
    }
    frame.line = 9;
    if (!Equal(GetTarget(obj_boss_4_monster, var::mode).Real(), 2)) Call(self, other, fn::instance_destroy);
    frame.line = 11;
    Set(self, var::hue, Real(self, var::hue) + 5);
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 13;
    Set(self, var::image_xscale, Real(self, var::image_xscale) + 0.025);
    Set(self, var::image_yscale, Real(self, var::image_yscale) + 0.025);
    frame.line = 15;
    Set(self, var::x, GetTarget(obj_boss_4_monster, var::xpos));
    Set(self, var::y, GetTarget(obj_boss_4_monster, var::ypos));
    frame.line = 17;
    Set(self, var::image_angle, Real(self, var::image_angle) - 3);
}

// The ship on the ball: 10 pieces at it, each a particle or a grey one; the ball stays.
void qsl_Object_obj_laser_ball_Collision_89(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int i = 0; i < 10; ++i) {
        const double object = CallValue(self, other, fn::choose, {obj_particle, obj_particle_gray}).Real();
        InstanceCreate(self, other, GetTarget(obj_player, var::x).Real(), GetTarget(obj_player, var::y).Real(),
                       object);
    }
}

void qsl_Object_obj_laser_ball_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_set_blend_mode, {1});
    frame.line = 2;
    const double r = Range(self, other, -0.5, 0.5);
    frame.line = 3;
    Call(self, other, fn::draw_sprite_ext,
         {Get(self, var::sprite_index), Get(self, var::image_index), Get(self, var::x), Get(self, var::y),
          Real(self, var::image_xscale) + r, Real(self, var::image_yscale) + r, Get(self, var::image_angle),
          Get(self, var::image_blend), Get(self, var::image_alpha)});
    frame.line = 4;
    Call(self, other, fn::draw_set_blend_mode, {0});
}
