// The main controller obj_main_control: the one persistent instance, placed in rm_init, that does the
// game-wide chores of every room. It runs the colour hue that the menus read (hue, 0-255, one a step), rocks
// the main menu's view and straightens the other menu views, picks the music at each room start, unlocks the
// ship skins and hardcore mode with their notices, raises the rank, hands the store's screenshot requests
// over, follows the pads that come and go, stops the rumble when its timer runs out, saves at game end, and
// draws the GUI frame and the input hints of the current screen.
//
// Instance variables: hue (0-255), view_rot (the rocking's phase, degrees 0-359), gamepad_popup (the
// reconnect screen is up: raised only where the system is a phone, so it stays 0 here). Alarm 0 is the
// rumble timer (scr_gamepad_vibrate_start sets it); alarm 1 a tenth-of-a-second tick armed in menu rooms.
//
// The gamepad layer names its system events "gamepad discovered" and "gamepad lost"; those are the texts
// compared, so that pads plugged in or out are followed.
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <numbers>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(instance_deactivate_all);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(audio_is_playing);
NEBULA_FUNCTION(audio_stop_all);
NEBULA_FUNCTION(audio_stop_sound);
NEBULA_FUNCTION(audio_sound_length);
NEBULA_FUNCTION(steam_is_screenshot_requested);
NEBULA_FUNCTION(steam_send_screenshot);
NEBULA_FUNCTION(screen_save);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(gamepad_set_vibration);
NEBULA_FUNCTION(file_exists);
NEBULA_FUNCTION(file_delete);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_line_colour);
NEBULA_FUNCTION(draw_rectangle);
NEBULA_FUNCTION(draw_sprite);
NEBULA_FUNCTION(draw_text);
NEBULA_FUNCTION(scr_music_play);
NEBULA_FUNCTION(scr_gamepad_init);
NEBULA_FUNCTION(scr_gamepad_wait);
NEBULA_FUNCTION(scr_gamepad_vibrate_stop);
NEBULA_FUNCTION(scr_rank_up);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);
NEBULA_FUNCTION(scr_popup_create);
NEBULA_FUNCTION(scr_in_menu);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(view_rot);
NEBULA_VARIABLE(gamepad_popup);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(os_type);
NEBULA_VARIABLE(async_load);
NEBULA_VARIABLE(view_angle);
NEBULA_VARIABLE(view_wport);
NEBULA_VARIABLE(view_hport);
NEBULA_VARIABLE(view_wview);
NEBULA_VARIABLE(view_hview);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(player_colour);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(gamepad_id);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_track);
NEBULA_VARIABLE(music_length);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(lose);

namespace {

using nebula::Value;

constexpr const char* kScreenshotFile = "scr_steam.tmp";
constexpr double kTickSeconds = 0.1;  // alarm 1's period
constexpr double kSwing = 4;          // degrees either way of the main menu's rocking
constexpr double kDegrees = std::numbers::pi / 180;

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }
double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }
bool InRoom(double room, std::initializer_list<int32_t> rooms) {
    for (const int32_t r : rooms) {
        if (nebula::Equal(room, r)) return true;
    }
    return false;
}
bool Exists(CInstance* self, CInstance* other, double object) {
    return nebula::CallValue(self, other, fn::instance_exists, {object}).IsTrue();
}
// The first instance of object's variable, truncated toward zero; 0 when there is none.
int32_t FirstTruncated(double object, const nebula::Variable& var) {
    return nebula::Index(nebula::GetTarget(object, var).Real());
}

// One unlock notice: the sprite blended in the hue's full colour, its title and its text.
void Notice(CInstance* self, CInstance* other, double sprite, double hue, const char* title, const char* text) {
    using namespace nebula;
    const Value colour = CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255});
    Call(self, other, fn::scr_popup_create, {sprite, colour, title, text});
}

// The unlock checks of the step, in order: the won level's skins (and the enemy list at level 30), the won
// hardcore level 10's skin and list, then the orange skin and hardcore mode for rank 30 with level 30 done.
// skin_unlocked only grows, so each notice shows once.
void UnlockNotices(CInstance* self, CInstance* other, StackTraceFrame& frame) {
    using namespace nebula;
    frame.line = 20;
    const double level = Global(var::level);
    if (Exists(self, other, obj_level_control) && InRoom(level, {10, 20, 30}) &&
        FirstTruncated(obj_level_control, var::win) > 0 && Less(Global(var::skin_unlocked), level / 10)) {
        SetGlobal(var::skin_unlocked, level / 10);
        if (Equal(level, 10)) Notice(self, other, spr_skin1, 224, "New skin!", "Unlocked pink skin");
        if (Equal(level, 20)) Notice(self, other, spr_skin2, 136, "New skin!", "Unlocked blue skin");
        if (Equal(level, 30)) {
            Notice(self, other, spr_skin3, 5, "New skin!", "Unlocked red skin");
            Notice(self, other, spr_enemy_1, 112, "Enemy list!", "Unlocked enemy list");
        }
    }
    frame.line = 32;
    if (Exists(self, other, obj_hardcore_control) && Equal(Global(var::hardcore), 10) &&
        FirstTruncated(obj_hardcore_control, var::win) > 0 && Less(Global(var::skin_unlocked), 5)) {
        SetGlobal(var::skin_unlocked, 5);
        Notice(self, other, spr_skin5, 176, "New skin!", "Unlocked purple skin");
        Notice(self, other, spr_enemy_37, 80, "Hardcore enemy list!", "Unlocked Hardcore enemy list");
    }
    frame.line = 39;
    if (Equal(Global(var::rank), 30) && GetGlobal(var::level_completed, 30).IsTrue()) {
        if (Less(Global(var::skin_unlocked), 4)) {
            SetGlobal(var::skin_unlocked, 4);
            Notice(self, other, spr_skin4, 32, "New skin!", "Unlocked orange skin");
        }
        if (!GetGlobal(var::hardcore_unlocked).IsTrue()) {
            SetGlobal(var::hardcore_unlocked, 1);
            Notice(self, other, spr_enemy_43, 4, "Hardcore Mode!", "Unlocked Hardcore Mode");
        }
    }
}

// The music rule of a room that names a sound: unless it plays already, everything stops and the track
// starts; if it plays, it runs on across the room change.
void KeepOrStart(CInstance* self, CInstance* other, double sound, double track) {
    using namespace nebula;
    if (CallValue(self, other, fn::audio_is_playing, {sound}).IsTrue()) return;
    Call(self, other, fn::audio_stop_all);
    Call(self, other, fn::scr_music_play, {track});
}

// The music-mode track of global.music_track: 0-8 by the table, anything else the boss track. Track 10 is
// none of scr_music_play's and plays nothing.
double MusicModeTrack(double musicTrack) {
    constexpr double kTracks[] = {4, 5, 6, 7, 3, 2, 8, 9, 10};
    const int32_t n = nebula::Index(musicTrack);
    return n >= 0 && n < static_cast<int32_t>(std::size(kTracks)) ? kTracks[n] : 7;
}

void ChooseMusic(CInstance* self, CInstance* other, double room) {
    using namespace nebula;
    if (InRoom(room, {rm_menu, rm_mode_select, rm_level_select, rm_hardcore_select, rm_music_select, rm_settings,
                      rm_statistics, rm_extras})) {
        KeepOrStart(self, other, snd_music_menu, 1);
        Call(self, other, fn::audio_stop_sound, {snd_music_credits});
    } else if (Equal(room, rm_level_mode)) {
        const double level = Global(var::level);
        if (!Equal(level, 0) && Equal(std::fmod(level, 5), 0)) {
            KeepOrStart(self, other, snd_music_level_mode_boss, 7);
        } else if (GreaterOrEqual(level, 1) && LessOrEqual(level, 9)) {
            KeepOrStart(self, other, snd_music_level_mode_1, 4);
        } else if (GreaterOrEqual(level, 11) && LessOrEqual(level, 19)) {
            KeepOrStart(self, other, snd_music_level_mode_2, 5);
        } else if (GreaterOrEqual(level, 21) && LessOrEqual(level, 29)) {
            KeepOrStart(self, other, snd_music_level_mode_3, 6);
        }
    } else if (Equal(room, rm_hardcore_mode)) {
        if (Equal(std::fmod(Global(var::hardcore), 5), 0)) {
            KeepOrStart(self, other, snd_music_hardcore_mode_boss, 9);
        } else {
            KeepOrStart(self, other, snd_music_hardcore_mode, 8);
        }
    } else if (Equal(room, rm_endless_mode)) {
        KeepOrStart(self, other, snd_music_endless_mode, 3);
    } else if (Equal(room, rm_wave_mode)) {
        KeepOrStart(self, other, snd_music_wave_mode, 2);
    } else if (Equal(room, rm_music_mode)) {
        Call(self, other, fn::audio_stop_all);
        Call(self, other, fn::scr_music_play, {MusicModeTrack(Global(var::music_track))});
        With(self, other, obj_music_control, [](CInstance* self, CInstance* other) {
            Set(self, var::music_length, CallValue(self, other, fn::audio_sound_length, {GetGlobal(var::music)}));
        });
    }
}

// ------------------------------------------------------------------ hints

enum class Hints { kNone, kSelect, kSelectAndBack, kViewAndBack, kBack };

Hints HintsOf(CInstance* self, CInstance* other, double room) {
    using namespace nebula;
    if (Equal(room, rm_menu)) return Hints::kSelect;
    if (InRoom(room, {rm_mode_select, rm_level_select, rm_settings, rm_statistics})) return Hints::kSelectAndBack;
    if (Equal(room, rm_extras)) return Exists(self, other, obj_enemy_list) ? Hints::kViewAndBack : Hints::kSelectAndBack;
    if (Equal(room, rm_highscores)) return Hints::kViewAndBack;
    if (InRoom(room, {rm_level_mode, rm_endless_mode, rm_wave_mode})) {
        for (const int32_t o : {obj_settings, obj_settings_audio, obj_settings_screen, obj_settings_other}) {
            if (Exists(self, other, o)) return Hints::kSelectAndBack;
        }
        for (const int32_t o : {obj_settings_controls_keyboard, obj_settings_controls_gamepad}) {
            if (Exists(self, other, o)) return Hints::kBack;
        }
        if (Exists(self, other, obj_pause)) return Hints::kSelect;
    }
    return Hints::kNone;
}

// The hint set at the bottom-right corner of a w x h view; the keyboard's one text in place of any set.
// The texts' gaps are where the sprites go.
void DrawHints(CInstance* self, CInstance* other, Hints hints, double w, double h) {
    using namespace nebula;
    if (hints == Hints::kNone) return;
    const auto sprite = [&](double s, double dx, double dy) { Call(self, other, fn::draw_sprite, {s, 0, w - dx, h - dy}); };
    const auto text = [&](double dy, const char* t) { Call(self, other, fn::draw_text, {w - 16, h - dy, t}); };
    if (!GetGlobal(var::gamepad_mode).IsTrue()) {
        text(16, "Use the arrow keys#and Z to select.");
        return;
    }
    switch (hints) {
        case Hints::kSelect:
            sprite(spr_gamepad_stick, 127, 70);
            sprite(spr_gamepad_face1, 38, 66);
            text(48, "Use    and   ");
            text(16, "to select.");
            break;
        case Hints::kSelectAndBack:
            sprite(spr_gamepad_stick, 127, 110);
            sprite(spr_gamepad_face1, 38, 106);
            sprite(spr_gamepad_face2, 182, 36);
            text(88, "Use    and   ");
            text(56, "to select.");
            text(16, "Use    to go back.");
            break;
        case Hints::kViewAndBack:
            sprite(spr_gamepad_stick, 151, 78);
            sprite(spr_gamepad_face2, 182, 36);
            text(56, "Use    to view.");
            text(16, "Use    to go back.");
            break;
        case Hints::kBack:
            sprite(spr_gamepad_face2, 182, 36);
            text(16, "Use    to go back.");
            break;
        case Hints::kNone:
            break;
    }
}

// The reconnect screen of a lost pad: the view darkened, the request and the pad's pictures; the text stays
// centred afterwards.
void DrawReconnect(CInstance* self, CInstance* other) {
    using namespace nebula;
    const double cx = Real(self, var::room_width) / 2, cy = Real(self, var::room_height) / 2;
    Call(self, other, fn::draw_set_colour, {c_black});
    Call(self, other, fn::draw_set_alpha, {0.9});
    Call(self, other, fn::draw_rectangle, {0, 0, Get(self, var::view_wview, 0), Get(self, var::view_hview, 0), false});
    Call(self, other, fn::draw_set_font, {fnt_normal});
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_text, {cx, cy, "Controller disconnected###Please reconnect your controller##and press"});
    Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, cx + 84, cy + 28});
    Call(self, other, fn::draw_sprite, {spr_gamepad, 0, cx, cy - 128});
}

}  // namespace

void qsl_Object_obj_main_control_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::hue, 0);
    Set(self, var::view_rot, 0);
    Set(self, var::gamepad_popup, 0);
}

// The rumble's time is up.
void qsl_Object_obj_main_control_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_gamepad_vibrate_stop, {GetGlobal(var::gamepad_id)});
}

// The tick re-arms itself in menu rooms and while an endless or wave run is lost.
void qsl_Object_obj_main_control_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double room = Real(self, var::room);
    if (CallValue(self, other, fn::scr_in_menu).IsTrue() ||
        (Equal(room, rm_endless_mode) && FirstTruncated(obj_endless_control, var::lose) > 0) ||
        (Equal(room, rm_wave_mode) && FirstTruncated(obj_wave_control, var::lose) >= 1)) {
        Set(self, var::alarm, 1, Real(self, var::room_speed) * kTickSeconds);
    }
}

void qsl_Object_obj_main_control_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Get(self, var::gamepad_popup).IsTrue()) {
        Call(self, other, fn::scr_gamepad_wait);
        if (Equal(Global(var::gamepad_id), -1)) return;
        Set(self, var::gamepad_popup, 0);
    }
    frame.line = 8;
    Set(self, var::hue, std::fmod(Real(self, var::hue) + 1, 256));
    frame.line = 10;
    SetGlobal(var::player_sprite, CallValue(self, other, fn::scr_skin_get_sprite, {GetGlobal(var::skin)}));
    SetGlobal(var::player_colour, CallValue(self, other, fn::scr_skin_get_colour, {GetGlobal(var::skin)}));
    frame.line = 13;
    if (!Exists(self, other, obj_init)) Call(self, other, fn::scr_rank_up);
    frame.line = 16;
    if (Equal(Real(self, var::room), rm_menu)) {
        const double alpha = Global(var::main_alpha);
        SetGlobal(var::main_alpha, alpha + (1 - alpha) * 0.03125);
    }
    UnlockNotices(self, other, frame);
}

void qsl_Object_obj_main_control_Step_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (GetGlobal(var::steam_api).IsTrue() && CallValue(self, other, fn::steam_is_screenshot_requested).IsTrue()) {
        Call(self, other, fn::screen_save, {kScreenshotFile});
        Call(self, other, fn::steam_send_screenshot,
             {kScreenshotFile, Get(self, var::view_wport, 0), Get(self, var::view_hport, 0)});
    }
    frame.line = 7;
    const double room = Real(self, var::room);
    if (Equal(room, rm_menu)) {
        const double rot = std::fmod(Real(self, var::view_rot) + 1, 360);
        Set(self, var::view_rot, rot);
        const double angle = Get(self, var::view_angle, 0).Real();
        Set(self, var::view_angle, 0, angle + (kSwing * std::sin(rot * kDegrees) - angle) * 0.0625);
    } else if (InRoom(room, {rm_mode_select, rm_level_select, rm_hardcore_select, rm_settings, rm_highscores,
                             rm_statistics, rm_extras, rm_credits})) {
        Set(self, var::view_rot, 0);
        const double angle = Get(self, var::view_angle, 0).Real();
        Set(self, var::view_angle, 0, angle - angle / 24);
    }
}

// Game end: the motors off, the full save, and the screenshot file gone.
void qsl_Object_obj_main_control_Other_3(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (GetGlobal(var::gamepad_mode).IsTrue())
        Call(self, other, fn::gamepad_set_vibration, {GetGlobal(var::gamepad_id), 0, 0});
    frame.line = 3;
    Call(self, other, fn::scr_data_save);
    frame.line = 4;
    if (CallValue(self, other, fn::file_exists, {kScreenshotFile}).IsTrue())
        Call(self, other, fn::file_delete, {kScreenshotFile});
}

// Room start: the view set to the rocking's phase, the room's music, and the tick in menu rooms.
void qsl_Object_obj_main_control_Other_4(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::view_angle, 0, kSwing * std::sin(Real(self, var::view_rot) * kDegrees));
    frame.line = 3;
    ChooseMusic(self, other, Real(self, var::room));
    frame.line = 60;
    if (CallValue(self, other, fn::scr_in_menu).IsTrue())
        Set(self, var::alarm, 1, Real(self, var::room_speed) * kTickSeconds);
}

// A pad came or went (async_load: "event_type", "pad_index").
void qsl_Object_obj_main_control_Other_75(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const Value map = Get(self, var::async_load);
    const Value type = CallValue(self, other, fn::ds_map_find_value, {map, "event_type"});
    const Value pad = CallValue(self, other, fn::ds_map_find_value, {map, "pad_index"});
    frame.line = 3;
    if (type.IsUndefined() || pad.IsUndefined() || !type.IsString()) return;
    frame.line = 4;
    if (Equal(type, Value("gamepad discovered"))) {
        if (!GetGlobal(var::gamepad_mode).IsTrue()) Call(self, other, fn::scr_gamepad_init);
    } else if (Equal(type, Value("gamepad lost")) && Equal(pad, GetGlobal(var::gamepad_id))) {
        frame.line = 8;
        if (Equal(Real(self, var::os_type), os_android)) {
            Set(self, var::gamepad_popup, 1);
            SetGlobal(var::gamepad_id, -1);
            Call(self, other, fn::instance_deactivate_all, {true});
        } else {
            SetGlobal(var::gamepad_mode, 0);
            SetGlobal(var::gamepad_id, -1);
        }
    }
}

// The GUI layer: the frame of the 1024 x 768 layer in the hue's colour and the input hints, or the reconnect
// screen alone while it is up.
void qsl_Object_obj_main_control_Draw_64(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Get(self, var::gamepad_popup).IsTrue()) {
        DrawReconnect(self, other);
        return;
    }
    frame.line = 5;
    Call(self, other, fn::draw_set_alpha, {1});
    const Value c = CallValue(self, other, fn::make_colour_hsv, {Get(self, var::hue), 255, 255});
    Call(self, other, fn::draw_line_colour, {0, -0.5, 1023, -0.5, c, c});
    Call(self, other, fn::draw_line_colour, {-0.5, 0, -0.5, 767, c, c});
    Call(self, other, fn::draw_line_colour, {1023, 0, 1023, 767, c, c});
    Call(self, other, fn::draw_line_colour, {0, 767, 1023, 767, c, c});
    frame.line = 11;
    Call(self, other, fn::draw_set_font, {fnt_small_normal});
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_halign, {fa_right});
    Call(self, other, fn::draw_set_valign, {fa_bottom});
    frame.line = 15;
    const double room = Real(self, var::room);
    if (Equal(room, rm_menu)) Call(self, other, fn::draw_set_alpha, {GetGlobal(var::main_alpha)});
    DrawHints(self, other, HintsOf(self, other, room), Get(self, var::view_wview, 0).Real(),
              Get(self, var::view_hview, 0).Real());
    frame.line = 40;
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
    Call(self, other, fn::draw_set_alpha, {1});
}
