// obj_endless_control and obj_wave_control, the controllers of the two score modes: the shared set-up and
// step (scr_game_mode.cpp) around the mode's own scripts, and at game over (Alarm 0, 90 steps after the ship
// was lost) the save, the leaderboard screen of the mode's board and the upload of the stored best score
// (not this run's) to it. Begin Step, Draw Begin and Draw GUI are the parent's (mode_controllers.cpp).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_game_mode_init);
NEBULA_FUNCTION(scr_game_mode_step);
NEBULA_FUNCTION(scr_endless_mode_init);
NEBULA_FUNCTION(scr_endless_mode);
NEBULA_FUNCTION(scr_wave_mode_init);
NEBULA_FUNCTION(scr_wave_mode);
NEBULA_FUNCTION(scr_basic_popup_create);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_particle_system_destroy);
NEBULA_FUNCTION(steam_upload_score);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(count);
NEBULA_VARIABLE(hp_set);
NEBULA_VARIABLE(atk_set);
NEBULA_VARIABLE(def_set);
NEBULA_VARIABLE(move_set);
NEBULA_VARIABLE(scale_set);
NEBULA_VARIABLE(sprite_set);

namespace {

using namespace nebula;

constexpr double kPopupTime = 3, kWhite = 16777215;

// The end of a score run: the save (with the high score), the leaderboard screen of board mode, the stored
// best to the store's board, and the main controller's Alarm 1 cycle started.
void GameOver(CInstance* self, CInstance* other, StackTraceFrame& frame, double mode, const char* board,
              const Variable& best) {
    frame.line = 1;
    Call(self, other, fn::scr_data_save);
    frame.line = 2;
    const double screen = InstanceCreate(self, other, 0, 0, obj_highscores);
    With(self, other, screen, [mode](CInstance* s, CInstance*) { Set(s, var::mode, mode); });
    frame.line = 3;
    Call(self, other, fn::steam_upload_score, {board, GetGlobal(best)});
    frame.line = 4;
    With(self, other, obj_main_control, [](CInstance* s, CInstance*) { Set(s, var::alarm, 1, 1); });
}

}  // namespace

// ------------------------------------------------------------------------------------------- endless mode

// The mode's first step runs here, so the first Step sees endless_timer 1 before its own increment.
void qsl_Object_obj_endless_control_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_init);
    frame.line = 2;
    Call(self, other, fn::scr_endless_mode_init);
    frame.line = 3;
    Call(self, other, fn::scr_endless_mode);
    frame.line = 4;
    Call(self, other, fn::scr_basic_popup_create, {"Endless Mode!", kPopupTime, kWhite});
}

void qsl_Object_obj_endless_control_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_step);
    frame.line = 2;
    Call(self, other, fn::scr_endless_mode);
}

void qsl_Object_obj_endless_control_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    GameOver(self, other, frame, 0, "endlessmode", var::highscore_endless);
}

void qsl_Object_obj_endless_control_Other_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_system_destroy);
}

// ---------------------------------------------------------------------------------------------- wave mode

// The first wave is built before the starting values are set, so these stand only until the next wave's
// set-up replaces them.
void qsl_Object_obj_wave_control_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_init);
    frame.line = 2;
    Call(self, other, fn::scr_wave_mode_init);
    frame.line = 3;
    Call(self, other, fn::scr_wave_mode);
    frame.line = 4;
    Call(self, other, fn::scr_basic_popup_create, {"Wave Mode!", kPopupTime, kWhite});
    frame.line = 5;
    Set(self, var::count, 5);
    Set(self, var::hp_set, 50);
    Set(self, var::atk_set, 7);
    Set(self, var::def_set, 5);
    Set(self, var::move_set, 0);
    Set(self, var::scale_set, 1);
    Set(self, var::sprite_set, spr_enemy_1);
}

void qsl_Object_obj_wave_control_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_step);
    frame.line = 2;
    Call(self, other, fn::scr_wave_mode);
}

void qsl_Object_obj_wave_control_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    GameOver(self, other, frame, 1, "wavemode", var::highscore_wave);
}

void qsl_Object_obj_wave_control_Other_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_system_destroy);
}
