// The audio settings obj_settings_audio, stacked on the settings menu: "Back" and the two volumes, music and
// sound effects, moved by left and right in 0.1 steps within 0..1. A new music volume reaches the track
// playing at once: in full in rm_settings, at a quarter over a paused game (where the pause menu keeps the
// music at a quarter). A new sound volume plays nothing; it is the gain of the sounds started later. The
// values are the sums of the steps as they stand; only the drawing rounds them to whole per cents.
//
// Instance variables: items, n_items (3), selected, size (each item's scale, a quarter of the way a step
// toward 2 for the highlighted one and 1 for the others).
#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(audio_sound_gain);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(round);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_hor);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);

namespace {

constexpr double kStep = 0.1;
constexpr double kPausedMusic = 0.25;  // the share of music_vol the pause menu leaves the music

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

// A volume moved by h steps, held within 0..1.
double Moved(double volume, double h) {
    const double v = volume + h * kStep;
    if (nebula::Less(v, 0)) return 0;
    if (nebula::Greater(v, 1)) return 1;
    return v;
}

}  // namespace

void qsl_Object_obj_settings_audio_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items, Array({"Back", "Music volume -", "Sound volume -"}));
    Set(self, var::n_items, 3);
    for (int32_t i = 2; i >= 0; --i) Set(self, var::size, i, 1);
    Set(self, var::selected, 0);
    frame.line = 5;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_settings_audio_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double n = Real(self, var::n_items);
    frame.line = 1;
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 2);
    frame.line = 9;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
    frame.line = 15;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue() && Index(Real(self, var::selected)) == 0)
        menus::LeaveSettingsScreen(self, other);
    frame.line = 17;
    const double h = CallValue(self, other, fn::scr_menu_hor).Real();
    if (!Equal(h, 0)) {
        const int32_t item = Index(Real(self, var::selected));
        if (item == 1) {
            const double volume = Moved(GetGlobal(var::music_vol).Real(), h);
            SetGlobal(var::music_vol, volume);
            const double share = Equal(Real(self, var::room), rm_settings) ? 1 : kPausedMusic;
            Call(self, other, fn::audio_sound_gain, {GetGlobal(var::music), volume * share, 0});
        } else if (item == 2) {
            SetGlobal(var::sound_vol, Moved(GetGlobal(var::sound_vol).Real(), h));
        }
    }
    frame.line = 33;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) menus::LeaveSettingsScreen(self, other);
}

void qsl_Object_obj_settings_audio_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double cx = Real(self, var::room_width) / 2, cy = Real(self, var::room_height) / 2;
    menus::DrawScreenHeading(frame, self, other, cx, cy, "Audio settings");
    const Value items = Get(self, var::items);
    const double n = Real(self, var::n_items), selected = Real(self, var::selected);
    for (int32_t i = 0; Less(i, n); ++i) {
        frame.line = 10;
        Value text = items.At(i);
        if (i == 1 || i == 2) {
            const Value volume = GetGlobal(i == 1 ? var::music_vol : var::sound_vol);
            const double p = CallValue(self, other, fn::round, {volume.Real() * 100}).Real();
            text = menus::PercentLine(self, other, text, p, Equal(i, selected));
        }
        const Value s = Get(self, var::size, i);
        Call(self, other, fn::draw_text_transformed, {cx, cy - 96 + 48 * i, text, s, s, 0});
    }
    frame.line = 20;
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}
