// obj_music_control, music mode's controller in rm_music_mode: the shared set-up and step (scr_game_mode.cpp)
// around the mode's own scripts (scr_music_mode.cpp), the end of the track (Alarm 1: one second in, then
// every half second, until the last second of the track has begun: the music stops, the ship dies in its next
// Step with its usual death and the track counts as played to its end), and at game over (Alarm 0, 90 steps
// after the ship was lost, by either end) the save, the leaderboard screen of the track and the upload of
// the track's stored best to the board "musicmode_<track + 1>". Its Draw GUI draws nothing, in place of the
// parent's game-over text. Begin Step and Draw Begin are the parent's (mode_controllers.cpp).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_game_mode_init);
NEBULA_FUNCTION(scr_game_mode_step);
NEBULA_FUNCTION(scr_music_mode_init);
NEBULA_FUNCTION(scr_music_mode);
NEBULA_FUNCTION(scr_basic_popup_create);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_particle_system_destroy);
NEBULA_FUNCTION(steam_upload_score);
NEBULA_FUNCTION(audio_sound_get_track_position);
NEBULA_FUNCTION(audio_stop_sound);
NEBULA_FUNCTION(string);
NEBULA_VARIABLE(music);
NEBULA_VARIABLE(music_length);
NEBULA_VARIABLE(music_track);
NEBULA_VARIABLE(music_completed);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(track);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(room_speed);

namespace {

using namespace nebula;

constexpr double kPopupTime = 3, kWhite = 16777215;

}  // namespace

// The mode's first step runs here; the track itself starts at Room Start (obj_main_control), which also
// gives music_length.
void qsl_Object_obj_music_control_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_init);
    frame.line = 2;
    Call(self, other, fn::scr_music_mode_init);
    frame.line = 3;
    Call(self, other, fn::scr_music_mode);
    frame.line = 4;
    Call(self, other, fn::scr_basic_popup_create, {"Music Mode!", kPopupTime, kWhite});
}

// The end check. Once the play position is in the track's last second the game ends as after a loss: the
// ship goes at full hit points too, and its death counts.
void qsl_Object_obj_music_control_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const Value music = GetGlobal(var::music);
    const double position = CallValue(self, other, fn::audio_sound_get_track_position, {music}).Real();
    frame.line = 2;
    if (GreaterOrEqual(position, Get(self, var::music_length).Real() - 1)) {
        frame.line = 3;
        Call(self, other, fn::audio_stop_sound, {music});
        With(self, other, obj_player, [](CInstance* s, CInstance*) { Set(s, var::hp, 0); });
        SetGlobal(var::music_completed, GetGlobal(var::music_track).Real(), 1);
    } else {
        frame.line = 7;
        Set(self, var::alarm, 1, Get(self, var::room_speed).Real() * 0.5);
    }
}

void qsl_Object_obj_music_control_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_step);
    frame.line = 2;
    Call(self, other, fn::scr_music_mode);
}

// The end of a game: the save (with the track's best), the leaderboard screen of the track, and that best
// (not this game's score) to the track's board, numbered from 1. The main controller is left alone.
void qsl_Object_obj_music_control_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_data_save);
    frame.line = 2;
    const double track = GetGlobal(var::music_track).Real();
    const double screen = InstanceCreate(self, other, 0, 0, obj_highscores);
    With(self, other, screen, [track](CInstance* s, CInstance*) {
        Set(s, var::mode, 2);
        Set(s, var::track, track);
    });
    frame.line = 3;
    const Value board = Value("musicmode_") + CallValue(self, other, fn::string, {track + 1});
    Call(self, other, fn::steam_upload_score, {board, GetGlobal(var::highscore_music, track)});
}

void qsl_Object_obj_music_control_Other_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_system_destroy);
}

// Music mode shows no game-over text: only the leaderboard screen once the countdown is over.
void qsl_Object_obj_music_control_Draw_64(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
}
