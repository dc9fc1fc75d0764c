// The pause menu: scr_pause, which the play controller calls, and obj_pause, which freezes the play room by
// deactivating every instance but itself, the background stars, the main controller and the two device
// controllers. While it is open the music plays at a quarter of music_vol with its pitch easing back to 1,
// and the view stands straight. "Resume" (or the pad's Start) reactivates everything, so the play carries on
// where it stood; "Settings" stacks the settings menu on it; "Exit" asks first, then puts the rank back to
// its checkpoint and goes to the selection room of the mode, the menu ending with the room.
//
// Instance variables of obj_pause: items, n_items (3), selected, size (each item's scale, a quarter of the
// way a step toward 3 for the highlighted one and 1 for the others), warning (1 while the exit question is
// open), warning_alpha (its opacity, easing toward warning), warning_select (1 "No", -1 "Yes"; "No" each time
// the menu opens), size_yes and size_no (the answers' scales, toward 2 for the highlighted one),
// original_angle (view_angle[0] when the menu opened, put back at Destroy), and the built-in image_speed 0.3
// whose image_index is the logo's frame.
#include <iterator>

#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(instance_activate_all);
NEBULA_FUNCTION(instance_deactivate_all);
NEBULA_FUNCTION(instance_activate_object);
NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(audio_sound_gain);
NEBULA_FUNCTION(audio_sound_pitch);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_particle_system_clear);
NEBULA_FUNCTION(scr_particle_system_destroy);
NEBULA_FUNCTION(scr_controls_get);
NEBULA_FUNCTION(scr_reset_rank);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_hor);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(draw_sprite);
NEBULA_FUNCTION(draw_text);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(id);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(image_speed);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(view_xview);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(lose);
NEBULA_VARIABLE(kb_pause);
NEBULA_VARIABLE(gp_pause);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(pitch);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(warning);
NEBULA_VARIABLE(warning_alpha);
NEBULA_VARIABLE(warning_select);
NEBULA_VARIABLE(size_yes);
NEBULA_VARIABLE(size_no);
NEBULA_VARIABLE(original_angle);

namespace {

constexpr double kPausedMusic = 0.25;  // of music_vol while the menu is open
constexpr double kPitchEase = 0.125;   // of the way back to 1, a step

// The instances that keep running under the menu.
constexpr int32_t kKeptRunning[] = {nebula::obj_background_particle, nebula::obj_main_control, nebula::obj_alienfx,
                                    nebula::obj_logitech};
// The mode controllers whose pause controls "Resume" refreshes.
constexpr int32_t kControllers[] = {nebula::obj_level_control, nebula::obj_hardcore_control,
                                    nebula::obj_endless_control, nebula::obj_wave_control};

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }

void MusicAt(CInstance* self, CInstance* other, double share) {
    using namespace nebula;
    Call(self, other, fn::audio_sound_gain, {GetGlobal(var::music), GetGlobal(var::music_vol).Real() * share, 0});
}

bool Exists(CInstance* self, CInstance* other, double object) {
    return nebula::CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}

// "Resume": everything awake again, the music in full, and the ship and the controllers take up the bindings
// the settings may have changed.
void Resume(CInstance* self, CInstance* other) {
    using namespace nebula;
    Call(self, other, fn::instance_activate_all);
    MusicAt(self, other, 1);
    With(self, other, obj_player, [](CInstance* s, CInstance* o) { Call(s, o, fn::scr_controls_get); });
    for (const int32_t controller : kControllers) {
        if (!Exists(self, other, controller)) continue;
        With(self, other, controller, [](CInstance* s, CInstance* o) {
            const Value map = GetGlobal(var::controls);
            Set(s, var::kb_pause, CallValue(s, o, fn::ds_map_find_value, {map, "kb_pause"}));
            Set(s, var::gp_pause, CallValue(s, o, fn::ds_map_find_value, {map, "gp_pause"}));
        });
    }
    Call(self, other, fn::instance_destroy);
}

// "Yes" to the exit question: what was earned since the rank's checkpoint is lost, and the room of the mode's
// selection follows. The menu ends with the room.
void Exit(CInstance* self, CInstance* other) {
    using namespace nebula;
    MusicAt(self, other, 1);
    Call(self, other, fn::scr_reset_rank);
    Call(self, other, fn::instance_activate_object, {obj_level_control});
    Call(self, other, fn::instance_activate_object, {obj_tutorial});
    const double room = Real(self, var::room);
    if (Equal(room, rm_endless_mode) || Equal(room, rm_wave_mode)) {
        Call(self, other, fn::room_goto, {rm_mode_select});
    } else if (Equal(room, rm_level_mode)) {
        Call(self, other, fn::room_goto, {rm_level_select});
    } else if (Equal(room, rm_hardcore_mode)) {
        const bool completed = Greater(GetGlobal(var::hardcore_completed, 10).Real(), 0);
        Call(self, other, fn::room_goto, {completed ? rm_hardcore_select : rm_mode_select});
    }
}

}  // namespace

// scr_pause(): in the calling mode controller, opens the pause menu unless the game is won or lost, the
// ending runs, or a pause menu is already open (two triggers in one step, the pause control and a lost
// focus say, would otherwise make two menus, the second freezing the first, which Resume then woke over a
// running game).
void qsl_Script_scr_pause(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Get(self, var::win).IsTrue() || Get(self, var::lose).IsTrue()) return;
    if (Exists(self, other, obj_ending) || Exists(self, other, obj_pause)) return;
    frame.line = 2;
    InstanceCreate(self, other, 0, 0, obj_pause);
}

void qsl_Object_obj_pause_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::instance_deactivate_all, {1});
    frame.line = 2;
    for (const int32_t object : kKeptRunning) Call(self, other, fn::instance_activate_object, {object});
    frame.line = 6;
    MusicAt(self, other, kPausedMusic);
    frame.line = 7;
    Call(self, other, fn::scr_particle_system_clear);
    frame.line = 8;
    Set(self, var::original_angle, Get(self, var::view_angle, 0));
    Set(self, var::view_angle, 0, 0);
    frame.line = 10;
    Set(self, var::n_items, 3);
    Set(self, var::items, Array({"Resume", "Settings", "Exit"}));
    Set(self, var::selected, 0);
    for (int32_t i = 2; i >= 0; --i) Set(self, var::size, i, 1);
    frame.line = 17;
    Set(self, var::warning, 0);
    Set(self, var::warning_alpha, 0);
    Set(self, var::warning_select, 1);
    Set(self, var::size_yes, 1);
    Set(self, var::size_no, 1);
    frame.line = 22;
    Set(self, var::image_speed, 0.3);
    Set(self, var::view_xview, 0, 0);
    Set(self, var::view_yview, 0, 0);
    frame.line = 25;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_pause_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double pitch = GetGlobal(var::pitch).Real();
    SetGlobal(var::pitch, pitch + (1 - pitch) * kPitchEase);
    Call(self, other, fn::audio_sound_pitch, {GetGlobal(var::music), GetGlobal(var::pitch)});
    frame.line = 3;
    const double warningAlpha = Real(self, var::warning_alpha);
    Set(self, var::warning_alpha, warningAlpha + (Real(self, var::warning) - warningAlpha) / 4);
    frame.line = 4;
    const bool yes = Equal(Real(self, var::warning_select), -1);
    Set(self, var::size_yes, menus::Ease(Real(self, var::size_yes), yes ? 2 : 1));
    Set(self, var::size_no, menus::Ease(Real(self, var::size_no), yes ? 1 : 2));
    frame.line = 12;
    const double n = Real(self, var::n_items);
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 3);

    frame.line = 20;
    if (Get(self, var::warning).IsTrue()) {
        if (!Equal(CallValue(self, other, fn::scr_menu_hor).Real(), 0))
            Set(self, var::warning_select, -Real(self, var::warning_select));
        frame.line = 22;
        if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
            const double answer = Real(self, var::warning_select);
            if (Equal(answer, 1)) {
                Set(self, var::warning, 0);
            } else if (Equal(answer, -1)) {
                Exit(self, other);
            }
        }
    } else {
        frame.line = 30;
        const double v = CallValue(self, other, fn::scr_menu_ver).Real();
        if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
        frame.line = 36;
        if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
            switch (Index(Real(self, var::selected))) {
                case 0:
                    Resume(self, other);
                    break;
                case 1:
                    frame.line = 40;
                    Call(self, other, fn::instance_deactivate_object, {Get(self, var::id)});
                    Set(self, var::size, 1, 1);
                    InstanceCreate(self, other, 0, 0, obj_settings);
                    break;
                case 2:
                    Set(self, var::warning, 1);
                    break;
                default:
                    break;
            }
        }
    }
    frame.line = 50;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Set(self, var::selected, n - 1);
    frame.line = 52;
    // The pad's quick resume, also while the question is open; it leaves the bindings as they were.
    if (GetGlobal(var::gamepad_mode).IsTrue() &&
        CallValue(self, other, fn::gamepad_button_check_pressed, {GetGlobal(var::gamepad_id), gp_start}).IsTrue()) {
        Call(self, other, fn::instance_activate_all);
        MusicAt(self, other, 1);
        Call(self, other, fn::instance_destroy);
    }
}

void qsl_Object_obj_pause_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    const double cx = w * 0.5, cy = h * 0.5;
    frame.line = 1;
    Call(self, other, fn::draw_sprite, {spr_logo_game, Get(self, var::image_index), cx, cy - 256});
    frame.line = 2;
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_font, {fnt_big});
    frame.line = 6;
    Call(self, other, fn::draw_set_colour,
         {CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255})});
    Call(self, other, fn::draw_text_transformed, {cx, cy - 96, "Paused", 2.5, 2.5, 0});
    frame.line = 8;
    Call(self, other, fn::draw_set_font, {fnt_normal});
    Call(self, other, fn::draw_set_colour, {c_white});
    const Value items = Get(self, var::items);
    const double n = Real(self, var::n_items);
    for (int32_t i = 0; Less(i, n); ++i) {
        const Value s = Get(self, var::size, i);
        Call(self, other, fn::draw_text_transformed, {cx, cy - 16 + 64 * i, items.At(i), s, s, 0});
    }
    frame.line = 12;
    // The exit question, drawn in every step at its own opacity (left set afterwards).
    Call(self, other, fn::draw_set_alpha, {Get(self, var::warning_alpha)});
    const double room = Real(self, var::room);
    const char* tail = Equal(room, rm_wave_mode) ? "Wave Mode?##Your score will not be submitted to the leaderboards."
                       : Equal(room, rm_endless_mode)
                           ? "Endless Mode?##Your score will not be submitted to the leaderboards."
                           : "the current level?##Any unsaved progress will be lost.";
    Call(self, other, fn::draw_text, {cx, h - 176, Value("Are you sure you want to exit ") + tail});
    const Value yes = Get(self, var::size_yes), no = Get(self, var::size_no);
    Call(self, other, fn::draw_text_transformed, {cx - 128, h - 112, "Yes", yes, yes, 0});
    Call(self, other, fn::draw_text_transformed, {cx + 128, h - 112, "No", no, no, 0});
}

void qsl_Object_obj_pause_Other_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::Call(self, other, fn::scr_particle_system_destroy);
}

void qsl_Object_obj_pause_Destroy_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::Set(self, var::view_angle, 0, nebula::Get(self, var::original_angle));
}
