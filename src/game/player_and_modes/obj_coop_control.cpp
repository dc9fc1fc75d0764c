// obj_coop_control, the controller that the co-op lobby (obj_coop_init.cpp) creates with the two ships: the
// shared set-up and step (scr_game_mode.cpp) and nothing of its own, so no enemies come. When both ships
// are lost the shared step starts the countdown, and its Alarm 0 only saves: no results screen follows, so
// the room stays as it is until the game is closed. Begin Step, Draw Begin and Draw GUI are the parent's
// (mode_controllers.cpp); the Draw GUI draws nothing in this room.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_game_mode_init);
NEBULA_FUNCTION(scr_game_mode_step);
NEBULA_FUNCTION(scr_basic_popup_create);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_particle_system_destroy);

namespace {

constexpr double kPopupTime = 3, kWhite = 16777215;

}  // namespace

// The set-up makes the HUD but no ship in the co-op room: the lobby makes the two.
void qsl_Object_obj_coop_control_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_init);
    frame.line = 2;
    Call(self, other, fn::scr_basic_popup_create, {"Co-op Mode!", kPopupTime, kWhite});
}

void qsl_Object_obj_coop_control_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_game_mode_step);
}

void qsl_Object_obj_coop_control_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_data_save);
}

void qsl_Object_obj_coop_control_Other_5(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::scr_particle_system_destroy);
}
