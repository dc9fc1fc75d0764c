// The mode controllers: the parent obj_game_control_parent, whose Begin Step shakes the view, whose Draw
// Begin frames it and whose Draw GUI shows the score modes' game-over text, and the level-mode and
// hardcore-mode controllers obj_level_control and obj_hardcore_control, each a run of its stage script
// between the shared set-up and step (scr_game_mode.cpp) and its own end of a lost game.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(scr_screenshake);
NEBULA_FUNCTION(scr_game_mode_draw);
NEBULA_FUNCTION(scr_game_mode_init);
NEBULA_FUNCTION(scr_game_mode_step);
NEBULA_FUNCTION(scr_level_mode);
NEBULA_FUNCTION(scr_hardcore_mode);
NEBULA_FUNCTION(scr_basic_popup_create);
NEBULA_FUNCTION(scr_save_rank);
NEBULA_FUNCTION(scr_reset_rank);
NEBULA_FUNCTION(scr_particle_system_destroy);
NEBULA_FUNCTION(room_restart);
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_sprite);
NEBULA_FUNCTION(draw_text);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(gamepad_mode);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(score_music);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(music_track);

namespace {

using namespace nebula;

constexpr double kPopupTime = 3, kWhite = 16777215;

bool InRoom(CInstance* self, double room) { return Equal(Get(self, var::room).Real(), room); }

// The score of the game and the best one, in the three rooms of the score modes; false elsewhere.
bool Scores(CInstance* self, Value* score, Value* best) {
    if (InRoom(self, rm_endless_mode)) {
        *score = GetGlobal(var::score_endless);
        *best = GetGlobal(var::highscore_endless);
    } else if (InRoom(self, rm_wave_mode)) {
        *score = GetGlobal(var::score_wave);
        *best = GetGlobal(var::highscore_wave);
    } else if (InRoom(self, rm_music_mode)) {
        *score = GetGlobal(var::score_music);
        *best = GetGlobal(var::highscore_music, GetGlobal(var::music_track).Real());
    } else {
        return false;
    }
    return true;
}

}  // namespace

void qsl_Object_obj_game_control_parent_Step_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_screenshake);
}

void qsl_Object_obj_game_control_parent_Draw_72(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_draw);
}

// The game-over text of the score modes, from the first frame without a ship until the room changes. The
// text settings are left as they are set here.
void qsl_Object_obj_game_control_parent_Draw_64(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Value score, best;
    if (!Scores(self, &score, &best)) return;
    if (CallValue(self, other, fn::instance_exists, {obj_player}).IsTrue()) return;
    frame.line = 15;
    Call(self, other, fn::draw_set_halign, {1});
    Call(self, other, fn::draw_set_valign, {1});
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_set_colour, {kWhite});
    Call(self, other, fn::draw_set_font, {fnt_big});
    frame.line = 20;
    const double cx = Get(self, var::room_width).Real() * 0.5, cy = Get(self, var::room_height).Real() * 0.25;
    Value text = Value("Your score: ") + CallValue(self, other, fn::string, {score}) + Value("##Best score: ") +
                 CallValue(self, other, fn::string, {best});
    if (Greater(GetGlobal(var::gamepad_mode).Real(), 0.5)) {
        // The two runs of three spaces leave room for the button pictures.
        Call(self, other, fn::draw_sprite, {spr_gamepad_face1, 0, cx - 96, cy + 16});
        Call(self, other, fn::draw_sprite, {spr_gamepad_face2, 0, cx - 172, cy + 56});
        text = text + Value("###Press   to play again.##Press   to return to the menu.");
    } else {
        text = text + Value("###Press Z to play again.##Press Escape to return to the menu.");
    }
    frame.line = 27;
    Call(self, other, fn::draw_text, {cx, cy, text});
}

// ------------------------------------------------------------------------------------------- level mode

void qsl_Object_obj_level_control_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_init);
    frame.line = 2;
    Call(self, other, fn::scr_level_mode);  // wave 0 of the level
    frame.line = 3;
    const Value level = GetGlobal(var::level);
    if (Greater(level.Real(), 0)) {  // the tutorial shows none
        Call(self, other, fn::scr_basic_popup_create,
             {Value("Level ") + CallValue(self, other, fn::string, {level}) + Value("!"), kPopupTime, kWhite});
    }
}

// One step after the start: the rank and statistics as the level starts become the checkpoint.
void qsl_Object_obj_level_control_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_save_rank);
}

void qsl_Object_obj_level_control_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_step);
    frame.line = 2;
    Call(self, other, fn::scr_level_mode);
}

// The lost level: what the attempt gained is taken back, and the same level starts again.
void qsl_Object_obj_level_control_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_reset_rank);
    frame.line = 2;
    Call(self, other, fn::room_restart);
}

void qsl_Object_obj_level_control_Other_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_system_destroy);
}

// ---------------------------------------------------------------------------------------- hardcore mode

void qsl_Object_obj_hardcore_control_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_init);
    frame.line = 2;
    Call(self, other, fn::scr_hardcore_mode);
    frame.line = 3;
    Call(self, other, fn::scr_basic_popup_create,
         {Value("Hardcore ") + CallValue(self, other, fn::string, {GetGlobal(var::hardcore)}) + Value("!"), kPopupTime,
          kWhite});
}

void qsl_Object_obj_hardcore_control_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_step);
    frame.line = 2;
    Call(self, other, fn::scr_hardcore_mode);
}

// The lost stage: back to the stage selection once the tenth stage has ever been won, else to the mode
// selection with hardcore mode set to start from its first stage. No rank is given back.
void qsl_Object_obj_hardcore_control_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Greater(GetGlobal(var::hardcore_completed, 10).Real(), 0)) {
        Call(self, other, fn::room_goto, {rm_hardcore_select});
    } else {
        frame.line = 4;
        SetGlobal(var::hardcore, 1);
        Call(self, other, fn::room_goto, {rm_mode_select});
    }
}

void qsl_Object_obj_hardcore_control_Other_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_system_destroy);
}
