// The decorations: the background stars, the ending's shards, the debris and sparks of explosions, the grey
// sparks of bombs with their trail marks, and the ship's after-image. None collides with anything; the
// engine moves them by their speed, direction and gravity after the Step. Those that glow draw themselves
// additively through scr_draw_self_blend.
#include <cmath>

#include "game/NebulaCode.h"

// Event handlers for seven kinds of short-lived or looping visual instances. A Create handler
// rolls an instance's random look and motion into its own variables, the Step handler changes them
// each frame, and the Draw handler, where there is one, hands the drawing to scr_draw_self_blend.
// The handlers never call one another: what passes from one event to the next is kept on the
// instance, and no state is held in C++. An instance ends in one of two ways, by its alpha running
// out in Fade or by its Outside Room event; the background stars do neither and wrap round
// instead.
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_draw_self_blend);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(view_hview);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(multiplier);
NEBULA_VARIABLE(offset);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(turn);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
// This, Rr and the choose call draw from the engine's one random generator, so adding, removing or
// reordering a draw changes every later result for the same seed.
double Random(CInstance* self, CInstance* other, double n) { return CallValue(self, other, fn::random, {n}).Real(); }
double Rr(CInstance* self, CInstance* other, double lo, double hi) {
    return CallValue(self, other, fn::random_range, {lo, hi}).Real();
}
// Only the hue is rolled; saturation and value stay at 255, so the colour is always a vivid one
// and never pale or dark.
double RandomHue(CInstance* self, CInstance* other) {
    return CallValue(self, other, fn::make_colour_hsv, {Random(self, other, 255), 255, 255}).Real();
}
// image_alpha less step; gone at 0 or below.
void Fade(CInstance* self, CInstance* other, double step) {
    // The new alpha is stored before it is tested, so the instance goes in the same step that uses
    // it up: 0.04 less 0.05 gives -0.01 and destroys it. Destroying does not leave the running
    // handler, which is why the callers do nothing after Fade.
    Set(self, var::image_alpha, Real(self, var::image_alpha) - step);
    if (LessOrEqual(Real(self, var::image_alpha), 0)) Call(self, other, fn::instance_destroy);
}
void Glow(CInstance* self, CInstance* other) { Call(self, other, fn::scr_draw_self_blend); }
void Destroy(CInstance* self, CInstance* other) { Call(self, other, fn::instance_destroy); }

}  // namespace

// ------------------------------------------------------------- obj_background_particle: a star

void qsl_Object_obj_background_particle_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_xscale, Rr(self, other, 0.17, 0.67));
    // Copied from the x scale rather than rolled again, so the star keeps its proportions.
    Set(self, var::image_yscale, Get(self, var::image_xscale));
    Set(self, var::image_blend, RandomHue(self, other));
    Set(self, var::image_speed, 0.1);
    // The scale range gives speeds from 0.85 to 3.35 pixels a step. This is the star's own
    // variable and not the built-in speed, so the engine does not move the star as well.
    Set(self, var::spd, Real(self, var::image_xscale) * 5);  // bigger stars fall faster
    Set(self, var::multiplier, 1);
    // The height at creation becomes the starting distance below the top of the view; from here on
    // y is only an output, rewritten every step.
    Set(self, var::offset, Get(self, var::y));
}

// The star's height is on the screen, not in the room: it falls down view 0 and wraps to its top.
void qsl_Object_obj_background_particle_Step_2(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::offset, Real(self, var::offset) + Real(self, var::spd) * Real(self, var::multiplier));
    // The overshoot is dropped, not carried over: in a view 480 high, 479 + 3.35 = 482.35 goes to
    // 0, not 2.35. An offset exactly equal to the height stays for one more step.
    if (Greater(Real(self, var::offset), Get(self, var::view_hview, 0).Real())) Set(self, var::offset, 0);
    frame.line = 3;
    // Done in the End Step, after the ordinary Step events, so that the star follows a view moved
    // earlier in the frame.
    Set(self, var::y, Get(self, var::view_yview, 0).Real() + Real(self, var::offset));
}

// Room Start: a star that enters a room falls at its plain speed again, whatever multiplier held
// before.
void qsl_Object_obj_background_particle_Other_4(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::multiplier, 1);
}

// ------------------------------------------------------------- obj_ending_effect: a shard of the ending

void qsl_Object_obj_ending_effect_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_angle, Random(self, other, 360));
    Set(self, var::hue, Random(self, other, 256));
    Set(self, var::scale, Rr(self, other, 1.5, 2.5));
    // Degrees a step, rolled once, so each shard spins at a steady rate and either way round.
    Set(self, var::turn, Rr(self, other, -8, 8));
    Set(self, var::speed, Rr(self, other, 10, 15));
}

void qsl_Object_obj_ending_effect_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The hue creeps on by 1 to 5 a step and wraps at 256, for example 254 + 4 = 258 becomes 2.
    // std::fmod keeps the fraction that the random step brings in.
    Set(self, var::hue, std::fmod(Real(self, var::hue) + Rr(self, other, 1, 5), 256));
    Set(self, var::image_blend, CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}));
    frame.line = 3;
    // A fresh size every step, unrelated to the last one, makes the shard flicker; one roll serves
    // both axes so that it is not stretched.
    Set(self, var::scale, Rr(self, other, 1.5, 2.5));
    Set(self, var::image_xscale, Get(self, var::scale));
    Set(self, var::image_yscale, Get(self, var::scale));
    frame.line = 6;
    Call(self, other, fn::scr_particle_create, {0});
    Set(self, var::image_angle, Real(self, var::image_angle) + Real(self, var::turn));
}

// Outside Room: one exit is enough here, as no gravity is set that could bring the shard back.
void qsl_Object_obj_ending_effect_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Destroy(self, other);
}

void qsl_Object_obj_ending_effect_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Glow(self, other);
}

// ------------------------------------------------------------- obj_invader_gore: a piece of debris

void qsl_Object_obj_invader_gore_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::gravity, Rr(self, other, 0.2, 0.3));  // downwards, the default gravity direction
    Set(self, var::speed, Rr(self, other, 2, 10));
    Set(self, var::direction, Random(self, other, 360));
    Set(self, var::image_angle, Random(self, other, 360));
    // Stops the animation, so the frame picked on the next line is kept for the whole flight.
    Set(self, var::image_speed, 0);
    // The roll is a fraction below 10, and its whole part picks the frame: 7.6 shows frame 7.
    Set(self, var::image_index, Random(self, other, 10));  // one of the ten debris frames
    // Zero is not among the choices, so every piece spins while it moves, at full or half rate and
    // either way round.
    Set(self, var::turn, CallValue(self, other, fn::choose, {-1, -0.5, 0.5, 1}));
}

void qsl_Object_obj_invader_gore_Step_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The spin follows the current speed, which gravity changes: it slackens as a piece rises and
    // quickens as it falls. At speed 9 with turn -0.5 the step is 9 / 3 * -0.5 = -1.5 degrees.
    Set(self, var::image_angle, Real(self, var::image_angle) + Real(self, var::speed) / 3 * Real(self, var::turn));
}

// Debris that leaves by the top or the sides falls back in; only the bottom edge removes it.
void qsl_Object_obj_invader_gore_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // y grows downwards, so this holds only below the room. A piece beyond a side edge lives on
    // until gravity has carried it past this height.
    if (Greater(Real(self, var::y), Real(self, var::room_height))) Destroy(self, other);
}

void qsl_Object_obj_invader_gore_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Glow(self, other);
}

// ------------------------------------------------------------- obj_particle: a spark, 20 steps

void qsl_Object_obj_particle_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_xscale, Rr(self, other, 1, 1.2));
    Set(self, var::image_yscale, Rr(self, other, 0.5, 0.7));
    Set(self, var::image_angle, Random(self, other, 360));
    // The spark starts out pointing along its flight. Only image_angle turns afterwards, so the
    // path stays straight while the picture rotates.
    Set(self, var::direction, Get(self, var::image_angle));
    Set(self, var::turn, Rr(self, other, -3, 3));
    // Between 6 and 10 pixels a step, which over the spark's life carries it roughly 120 to 200
    // pixels.
    Set(self, var::speed, 8 + Rr(self, other, -2, 2));
}

void qsl_Object_obj_particle_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_angle, Real(self, var::image_angle) + Real(self, var::turn));
    // Create sets no alpha, so the lifetime rests on the engine's default of 1: 1 / 0.05 = 20
    // steps.
    Fade(self, other, 0.05);
}

void qsl_Object_obj_particle_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Glow(self, other);
}

// ------------------------------------------------------------- obj_particle_gray: a flickering grey spark

void qsl_Object_obj_particle_gray_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::image_xscale, Rr(self, other, 0.15, 0.35));
    Set(self, var::image_yscale, Rr(self, other, 0.75, 1.25));
    Set(self, var::gravity, Rr(self, other, 0.2, 0.3));
    Set(self, var::speed, Rr(self, other, 2, 10));
    Set(self, var::direction, Random(self, other, 360));
    Set(self, var::image_angle, Random(self, other, 360));
    // Rolled once for the spark's whole life, unlike the scales, and handed on to its trail marks.
    Set(self, var::image_blend, RandomHue(self, other));
}

void qsl_Object_obj_particle_gray_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // Both scales are rolled again before the mark is made, so a mark has the size the spark is
    // drawn at in this step.
    Set(self, var::image_xscale, Rr(self, other, 0.15, 0.35));
    Set(self, var::image_yscale, Rr(self, other, 0.75, 1.25));
    frame.line = 3;
    // A trail mark about every fourth step.
    if (!Less(Random(self, other, 4), 1)) return;
    const double mark = InstanceCreate(self, other, Real(self, var::x), Real(self, var::y), obj_particle_gray_effect);
    // Inside With the new mark is self and the spark is other, hence the parameter names. The
    // angle is not among the copied values, so a mark does not take on the spark's tilt.
    With(self, other, mark, [](CInstance* m, CInstance* spark) {
        for (const Variable* v : {&var::image_xscale, &var::image_yscale, &var::image_blend}) Set(m, *v, Get(spark, *v));
    });
}

void qsl_Object_obj_particle_gray_Other_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Destroy(self, other);
}

void qsl_Object_obj_particle_gray_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Glow(self, other);
}

// ------------------------------------------------------------- obj_particle_gray_effect: a trail mark

void qsl_Object_obj_particle_gray_effect_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // The amount is rolled anew each step, so marks made together fade unevenly. From alpha 1 a
    // mark lasts between 14 and 40 steps, about 20 on average.
    Fade(self, other, Rr(self, other, 0.025, 0.075));
}

void qsl_Object_obj_particle_gray_effect_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    Glow(self, other);
}

// ------------------------------------------------------------- obj_player_effect: the ship's after-image

// Its creator copies the ship's sprite, frame, animation, angle, blend and scales into it; it draws by the
// default drawing, 8 steps from alpha 0.2.
void qsl_Object_obj_player_effect_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // Create runs while the instance is being made, so this is in place before its creator copies
    // anything; a creator that also copied image_alpha would override it and change the lifetime.
    Set(self, var::image_alpha, 0.2);
}

void qsl_Object_obj_player_effect_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // 0.2 / 0.025 gives the 8 steps, so the starting alpha and this amount must be changed
    // together to keep the length of the trail.
    Fade(self, other, 0.025);
}
