// obj_enemy_moveback, the return marker of an enemy that went below the room: its whole Step is
// scr_enemy_moveback_step (scr_enemy_moveback.cpp); it is drawn by the engine with the enemy's sprite.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_enemy_moveback_step);

void qsl_Object_obj_enemy_moveback_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    nebula::Call(self, other, fn::scr_enemy_moveback_step);
}
