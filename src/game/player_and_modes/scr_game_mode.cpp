// The four scripts that every play room's mode controller shares: scr_game_mode_init (the start of a game
// in the room: HUD, ship, cleared power-ups, the controller's state, a full save, the particle system),
// scr_game_mode_step (the music's pitch, the loss and its countdown, restart or back on the results screen,
// the power-up timers, the hit flash's fade, the pause triggers, the wobble and the advance after a won
// level), scr_screenshake (the view's offset from the shake gathered during the last step) and
// scr_game_mode_draw (the bands along the view's edges and the red hit flash). Each works on the calling
// controller and on globals; none takes an argument or returns a value.
// The ship is made in every play room but rm_coop_mode, whose two ships come from its lobby. Music mode has
// its own cases: its enemies are killed on a loss as in the other score modes, and back from its results
// leads to its track selection.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_particle_system_init);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_pause);
NEBULA_FUNCTION(scr_music_play);
NEBULA_FUNCTION(audio_sound_pitch);
NEBULA_FUNCTION(room_restart);
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(gamepad_button_check_pressed);
NEBULA_FUNCTION(keyboard_check_pressed);
NEBULA_FUNCTION(steam_is_overlay_activated);
NEBULA_FUNCTION(os_is_paused);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_rectangle_colour);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(pitch);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(lose);
NEBULA_VARIABLE(stop);
NEBULA_VARIABLE(red);
NEBULA_VARIABLE(kb_pause);
NEBULA_VARIABLE(gp_pause);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(screenshake_intensity);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(view_xview);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(hardcore_selected);

namespace {

using namespace nebula;

double Real(CInstance* self, const Variable& v) { return Get(self, v).Real(); }
double Global(const Variable& v) { return GetGlobal(v).Real(); }
bool Exists(CInstance* self, CInstance* other, double object) {
    return CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}

// A timer in seconds loses one step's share; once it is no longer above 0, ended (its effect set back and
// the time to 0).
void RunTimer(CInstance* self, const Variable& time, const Variable& effect, double ended) {
    const double t = Global(time);
    if (Greater(t, 0)) {
        SetGlobal(time, t - 1 / Real(self, var::room_speed));
    } else {
        SetGlobal(effect, ended);
        SetGlobal(time, 0);
    }
}

// After a won level: the next stage restarts the room; the last one leads to the credits with their music,
// the selection back at 1 and the stage at 0.
void Advance(CInstance* self, CInstance* other, const Variable& stage, const Variable& selected, double last) {
    if (Equal(Global(stage), last)) {
        SetGlobal(selected, 1);
        SetGlobal(stage, 0);
        Call(self, other, fn::room_goto, {rm_credits});
        Call(self, other, fn::scr_music_play, {0});
    } else {
        SetGlobal(selected, Global(selected) + 1);
        SetGlobal(stage, Global(stage) + 1);
        Call(self, other, fn::room_restart);
    }
}

}  // namespace

void qsl_Script_scr_game_mode_init(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    InstanceCreate(self, other, 0, 0, obj_hud_draw);
    frame.line = 2;
    if (!Equal(Real(self, var::room), rm_coop_mode)) InstanceCreate(self, other, 512, 640, obj_player);
    frame.line = 3;
    Set(self, var::hue, GetTarget(obj_main_control, var::hue));
    frame.line = 4;
    SetGlobal(var::infinite_powerup, 0);
    SetGlobal(var::powerup, 0);
    SetGlobal(var::poweruptime, 0);
    SetGlobal(var::attack, 1);
    SetGlobal(var::attacktime, 0);
    SetGlobal(var::clone, 0);
    SetGlobal(var::clone_time, 0);
    SetGlobal(var::pitch, 1);
    frame.line = 12;
    Set(self, var::wave, -1);
    Set(self, var::win, 0);
    Set(self, var::lose, 0);
    Set(self, var::stop, 0);
    Set(self, var::red, 0);
    frame.line = 17;
    Set(self, var::kb_pause, CallValue(self, other, fn::ds_map_find_value, {GetGlobal(var::controls), "kb_pause"}));
    Set(self, var::gp_pause, CallValue(self, other, fn::ds_map_find_value, {GetGlobal(var::controls), "gp_pause"}));
    frame.line = 19;
    Set(self, var::alarm, 1, 1);
    frame.line = 20;
    Call(self, other, fn::scr_data_save);
    frame.line = 21;
    Call(self, other, fn::scr_particle_system_init);
}

void qsl_Script_scr_game_mode_step(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::hue, GetTarget(obj_main_control, var::hue));
    frame.line = 2;
    // The pitch as it stood before this step changes it.
    Call(self, other, fn::audio_sound_pitch, {GetGlobal(var::music), GetGlobal(var::pitch)});
    frame.line = 3;
    if (Exists(self, other, obj_player)) {
        const double pitch = Global(var::pitch);
        SetGlobal(var::pitch, Less(pitch, 1) ? pitch + 0.05 : 1);
    } else {
        frame.line = 6;
        Set(self, var::lose, 1);
        const double pitch = Global(var::pitch);
        SetGlobal(var::pitch, Greater(pitch, 0) ? pitch - 0.025 : 0);  // the music slows to a stop in 40 steps
        frame.line = 9;
        const double object = Real(self, var::object_index);
        if (Equal(object, obj_endless_control) || Equal(object, obj_wave_control) ||
            Equal(object, obj_music_control)) {
            With(self, other, obj_enemy_parent, [](CInstance* enemy, CInstance*) { Set(enemy, var::hp, 0); });
        }
    }
    frame.line = 12;
    if (Get(self, var::lose).IsTrue() && !Get(self, var::stop).IsTrue()) {
        Set(self, var::stop, 1);
        Set(self, var::alarm, 0, 90);
    }
    frame.line = 16;
    // The results screen: select and back are both looked at, select first; the frame loop's rule for
    // pending rooms decides between two requests.
    if (Exists(self, other, obj_highscores)) {
        if (CallValue(self, other, fn::scr_menu_select).IsTrue()) Call(self, other, fn::room_restart);
        if (CallValue(self, other, fn::scr_menu_back).IsTrue()) {
            const bool music = Equal(Real(self, var::object_index), obj_music_control);
            Call(self, other, fn::room_goto, {music ? rm_music_select : rm_mode_select});
        }
    }
    frame.line = 20;
    const bool paused = Exists(self, other, obj_pause);
    if (Equal(Global(var::infinite_powerup), 0) && !paused) RunTimer(self, var::poweruptime, var::powerup, 0);
    frame.line = 24;
    if (!paused) {
        RunTimer(self, var::attacktime, var::attack, 1);
        RunTimer(self, var::clone_time, var::clone, 0);
    }
    frame.line = 30;
    Set(self, var::red, Real(self, var::red) - Real(self, var::red) / 12);
    frame.line = 31;
    if (!Get(self, var::stop).IsTrue()) {
        if (GetGlobal(var::gamepad_mode).IsTrue() && CallValue(self, other, fn::gamepad_button_check_pressed,
                                                               {GetGlobal(var::gamepad_id), Get(self, var::gp_pause)})
                                                         .IsTrue())
            Call(self, other, fn::scr_pause);
        if (CallValue(self, other, fn::keyboard_check_pressed, {Get(self, var::kb_pause)}).IsTrue())
            Call(self, other, fn::scr_pause);
        if (GetGlobal(var::steam_api).IsTrue() && CallValue(self, other, fn::steam_is_overlay_activated).IsTrue())
            Call(self, other, fn::scr_pause);
        if (CallValue(self, other, fn::os_is_paused).IsTrue()) Call(self, other, fn::scr_pause);
    }
    frame.line = 37;
    const double angle = Get(self, var::view_angle, 0).Real();
    if (Exists(self, other, obj_player) && GetGlobal(var::wobble).IsTrue()) {
        const double hspeed = GetTarget(obj_player, var::hspeed).Real();
        Set(self, var::view_angle, 0, angle + (hspeed - angle) / 8);
    } else {
        Set(self, var::view_angle, 0, angle - angle * 0.125);
    }
    frame.line = 41;
    if (Exists(self, other, obj_player) && Less(GetTarget(obj_player, var::y).Real(), 16) &&
        Get(self, var::win).IsTrue()) {
        const double room = Real(self, var::room);
        if (Equal(room, rm_level_mode)) Advance(self, other, var::level, var::level_selected, 30);
        if (Equal(room, rm_hardcore_mode)) Advance(self, other, var::hardcore, var::hardcore_selected, 10);
    }
}

void qsl_Script_scr_screenshake(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double setting = Global(var::screenshake);
    if (!Greater(setting, 0)) return;  // off: the view's offsets are left alone
    frame.line = 2;
    double gathered = Global(var::screenshake_intensity);
    if (Less(gathered, -64)) gathered = -64;
    if (Greater(gathered, 64)) gathered = 64;
    const double intensity = setting * gathered;
    SetGlobal(var::screenshake_intensity, intensity);
    frame.line = 3;
    Set(self, var::view_xview, 0, CallValue(self, other, fn::random_range, {-intensity, intensity}));
    Set(self, var::view_yview, 0, CallValue(self, other, fn::random_range, {-intensity, intensity}));
    frame.line = 5;
    SetGlobal(var::screenshake_intensity, 0);
}

void qsl_Script_scr_game_mode_draw(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double colour = CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255}).Real();
    Call(self, other, fn::draw_set_colour, {colour});
    Call(self, other, fn::draw_set_alpha, {0.5});
    frame.line = 4;
    // Each band runs from the colour along the view's edge to black 64 pixels out (col1 .. col4 are the
    // top-left, top-right, bottom-right and bottom-left corners whatever the order of the points).
    const double vx = Get(self, var::view_xview, 0).Real(), vy = Get(self, var::view_yview, 0).Real();
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);
    constexpr double black = 0;
    Call(self, other, fn::draw_rectangle_colour, {vx, vy - 64, vx + w, vy - 1, black, black, colour, colour, false});
    Call(self, other, fn::draw_rectangle_colour, {vx, vy, vx - 64, vy + h, black, colour, colour, black, false});
    Call(self, other, fn::draw_rectangle_colour,
         {vx + w, vy, vx + w + 64, vy + h, colour, black, black, colour, false});
    Call(self, other, fn::draw_rectangle_colour,
         {vx, vy + h, vx + w, vy + h + 64, colour, colour, black, black, false});
    frame.line = 8;
    const double red = Real(self, var::red);
    if (Greater(red, 0)) {
        Call(self, other, fn::draw_set_alpha, {red});
        Call(self, other, fn::draw_rectangle_colour, {-64, -64, w + 64, h + 64, c_red, c_red, c_red, c_red, false});
    }
    frame.line = 12;
    Call(self, other, fn::draw_set_alpha, {1});  // the draw colour stays the band colour
}
