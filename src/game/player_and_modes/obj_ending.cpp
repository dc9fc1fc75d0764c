// obj_ending, the celebration after the last boss: two seconds of quiet, then fireworks ever closer
// together, "Congratulations!" fading in and (from Alarm 1) out, and the boss music fading away; Alarm 0 ends
// it 774 steps after it was made. The fireworks' point (xx, zz) is where scr_particle_create(3) puts its rays.
#include "game/NebulaCode.h"

// Plays a timed show driven by its own variables. Create arms three alarms, and Step and Draw do
// nothing until Alarm 2 raises start. From then on Step eases the text in, counts towards the next
// firework or sets one off, and lowers the music gain, while Alarm 1 raises a flag that makes Step
// pull the text down again. Draw only reads the resulting text_alpha.
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(choose);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(audio_stop_sound);
NEBULA_FUNCTION(audio_sound_gain);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed_colour);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(timer_limit);
NEBULA_VARIABLE(text_alpha);
NEBULA_VARIABLE(text_fade_out);
NEBULA_VARIABLE(volume);
NEBULA_VARIABLE(xx);
NEBULA_VARIABLE(zz);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_vol);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
double Random(CInstance* self, CInstance* other, double n) { return CallValue(self, other, fn::random, {n}).Real(); }

// One firework at a random point: the sound, the rays and 72 sparks and shards.
void Firework(CInstance* self, CInstance* other, StackTraceFrame& frame) {
    // The frame is the caller's, so these line numbers are recorded in the Step event's stack
    // trace entry.
    frame.line = 6;
    Call(self, other, fn::scr_sound_play, {CallValue(self, other, fn::choose, {1, 2})});
    frame.line = 7;
    Set(self, var::timer, 0);
    // Each wait is 3 steps shorter: the limits run 60, 57, 54 and so on. After the twentieth
    // firework the limit is 0, and a timer of 0 is no longer below it, so every later step sets
    // one off.
    Set(self, var::timer_limit, Real(self, var::timer_limit) - 3);
    frame.line = 9;
    // Kept on the instance so that the 24 coloured sparks below share one hue.
    Set(self, var::hue, Random(self, other, 256));
    Set(self, var::xx, Random(self, other, Real(self, var::room_width)));
    Set(self, var::zz, Random(self, other, Real(self, var::room_height)));
    frame.line = 12;
    Call(self, other, fn::scr_particle_create, {3});
    const double x = Real(self, var::xx);
    const double y = Real(self, var::zz);
    frame.line = 13;
    for (int i = 0; i < 24; ++i) {
        const double spark = InstanceCreate(self, other, x, y, obj_particle);
        // Inside With, s is the new spark and the second argument is the ending, which is why the
        // hue is read from there.
        With(self, other, spark, [](CInstance* s, CInstance* ending) {
            Set(s, var::image_blend, CallValue(s, ending, fn::make_colour_hsv, {Get(ending, var::hue), 255, 255}));
        });
    }
    frame.line = 15;
    for (int i = 0; i < 24; ++i) {
        const double spark = InstanceCreate(self, other, x, y, obj_particle_gray);
        With(self, other, spark, [](CInstance* s, CInstance* ending) {
            Set(s, var::direction, CallValue(s, ending, fn::random, {360}));
        });
    }
    frame.line = 17;
    for (int i = 0; i < 24; ++i) {
        const double shard = InstanceCreate(self, other, x, y, obj_ending_effect);
        With(self, other, shard, [](CInstance* s, CInstance* ending) {
            Set(s, var::direction, CallValue(s, ending, fn::random, {360}));
        });
    }
}

}  // namespace

void qsl_Object_obj_ending_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::start, 0);
    // Scales with the room speed, 120 steps at 60 a second, while alarms 0 and 1 are fixed step
    // counts from creation, not from the end of the quiet.
    Set(self, var::alarm, 2, Real(self, var::room_speed) * 2);
    Set(self, var::timer, 0);
    Set(self, var::timer_limit, 60);
    Set(self, var::text_alpha, 0);
    Set(self, var::alarm, 0, 774);
    Set(self, var::alarm, 1, 674);
    Set(self, var::text_fade_out, 0);
    Set(self, var::volume, 1);
    Set(self, var::xx, 0);
    Set(self, var::zz, 0);
}

void qsl_Object_obj_ending_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_destroy);
}

void qsl_Object_obj_ending_Alarm_1(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::text_fade_out, 1);
}

void qsl_Object_obj_ending_Alarm_2(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::start, 1);
}

void qsl_Object_obj_ending_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Equal(Real(self, var::start), 1)) return;
    frame.line = 2;
    // Closes a 64th of the gap to 1 each step, so the text brightens fastest at first and never
    // overshoots: 0, 0.0156, 0.0310.
    Set(self, var::text_alpha, Real(self, var::text_alpha) + (1 - Real(self, var::text_alpha)) * 0.015625);
    frame.line = 3;
    // A limit of 60 means 60 counting steps and the firework on the 61st.
    if (Less(Real(self, var::timer), Real(self, var::timer_limit)))
        Set(self, var::timer, Real(self, var::timer) + 1);
    else
        Firework(self, other, frame);
    frame.line = 28;
    // The fade-in above still runs, but a 16th of the alpha outweighs it while the text is bright:
    // from 1 it goes to 0.9375.
    if (Equal(Real(self, var::text_fade_out), 1))
        Set(self, var::text_alpha, Real(self, var::text_alpha) - Real(self, var::text_alpha) * 0.0625);
    frame.line = 30;
    // Once faded, both boss tracks are stopped again and the gain set back in every step.
    if (Less(Real(self, var::volume), 0.05)) {
        // The stops come first, so that putting the gain back cannot make either track loud again.
        Call(self, other, fn::audio_stop_sound, {snd_music_level_mode_boss});
        Call(self, other, fn::audio_stop_sound, {snd_music_hardcore_mode_boss});
        Call(self, other, fn::audio_sound_gain, {GetGlobal(var::music), GetGlobal(var::music_vol), 0});
    } else {
        frame.line = 35;
        // Multiplies the volume by 0.9375, which takes 47 steps to fall below 0.05; the step after
        // that takes the other branch.
        Set(self, var::volume, Real(self, var::volume) - Real(self, var::volume) * 0.0625);
        Call(self, other, fn::audio_sound_gain,
             {GetGlobal(var::music), GetGlobal(var::music_vol).Real() * Real(self, var::volume), 0});
    }
}

void qsl_Object_obj_ending_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (!Equal(Real(self, var::start), 1)) return;
    frame.line = 2;
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    const double white = 16777215;
    Call(self, other, fn::draw_text_transformed_colour,
         {Real(self, var::room_width) * 0.5, Real(self, var::room_height) * 0.5, "Congratulations!", 2, 2, 0, white,
          white, white, white, Get(self, var::text_alpha)});
    frame.line = 7;
    // Alignment is shared drawing state, so it is put back for whatever draws next; the font stays
    // as set.
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
