// scr_level_mode, the level-mode stage advance: run by obj_level_control in its Create and after the
// mode's step in every Step. Once the level is won it does nothing; while an enemy (a boss among them), an
// enemy on its way back in from the top, the ending or the pause menu is there it waits; otherwise the
// wave counter moves on and the stage script of the current level makes that wave.
#include <cmath>

#include "Files/Base/Console.h"
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(scr_level_tutorial);
NEBULA_FUNCTION(scr_level_1);
NEBULA_FUNCTION(scr_level_2);
NEBULA_FUNCTION(scr_level_3);
NEBULA_FUNCTION(scr_level_4);
NEBULA_FUNCTION(scr_level_5);
NEBULA_FUNCTION(scr_level_6);
NEBULA_FUNCTION(scr_level_7);
NEBULA_FUNCTION(scr_level_8);
NEBULA_FUNCTION(scr_level_9);
NEBULA_FUNCTION(scr_level_10);
NEBULA_FUNCTION(scr_level_11);
NEBULA_FUNCTION(scr_level_12);
NEBULA_FUNCTION(scr_level_13);
NEBULA_FUNCTION(scr_level_14);
NEBULA_FUNCTION(scr_level_15);
NEBULA_FUNCTION(scr_level_16);
NEBULA_FUNCTION(scr_level_17);
NEBULA_FUNCTION(scr_level_18);
NEBULA_FUNCTION(scr_level_19);
NEBULA_FUNCTION(scr_level_20);
NEBULA_FUNCTION(scr_level_21);
NEBULA_FUNCTION(scr_level_22);
NEBULA_FUNCTION(scr_level_23);
NEBULA_FUNCTION(scr_level_24);
NEBULA_FUNCTION(scr_level_25);
NEBULA_FUNCTION(scr_level_26);
NEBULA_FUNCTION(scr_level_27);
NEBULA_FUNCTION(scr_level_28);
NEBULA_FUNCTION(scr_level_29);
NEBULA_FUNCTION(scr_level_30);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(id);

namespace {

using namespace nebula;

// The stage script of each level, 0 (the tutorial) to 30.
const Function* const kStages[] = {
    &fn::scr_level_tutorial, &fn::scr_level_1,  &fn::scr_level_2,  &fn::scr_level_3,  &fn::scr_level_4,
    &fn::scr_level_5,        &fn::scr_level_6,  &fn::scr_level_7,  &fn::scr_level_8,  &fn::scr_level_9,
    &fn::scr_level_10,       &fn::scr_level_11, &fn::scr_level_12, &fn::scr_level_13, &fn::scr_level_14,
    &fn::scr_level_15,       &fn::scr_level_16, &fn::scr_level_17, &fn::scr_level_18, &fn::scr_level_19,
    &fn::scr_level_20,       &fn::scr_level_21, &fn::scr_level_22, &fn::scr_level_23, &fn::scr_level_24,
    &fn::scr_level_25,       &fn::scr_level_26, &fn::scr_level_27, &fn::scr_level_28, &fn::scr_level_29,
    &fn::scr_level_30,
};
constexpr int kLastLevel = static_cast<int>(sizeof kStages / sizeof kStages[0]) - 1;

// The controller that last named a level without a stage script; a new controller (its set-up leaves
// wave at -1) names it again.
struct Named {
    CInstance* controller = nullptr;
    double id = -1;
};
Named g_Named;

void NameMissingStage(CInstance* self, double level, bool fresh) {
    const double id = self != nullptr ? Get(self, var::id).Real() : -1;
    if (!fresh && g_Named.controller == self && g_Named.id == id) return;
    g_Named = {self, id};
    g_pDebugConsole->Output("no stage script for level %.15g\n", level);
}

}  // namespace

void qsl_Script_scr_level_mode(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    if (Get(self, var::win).IsTrue()) return;
    frame.line = 2;
    for (const double held : {obj_enemy_parent, obj_enemy_moveback, obj_ending, obj_pause}) {
        if (CallValue(self, other, fn::instance_exists, {held}).IsTrue()) return;
    }
    frame.line = 5;
    const double before = Get(self, var::wave).Real();
    Set(self, var::wave, before + 1);
    frame.line = 6;
    const double level = std::trunc(GetGlobal(var::level).Real());
    if (level >= 0 && level <= kLastLevel) {
        Call(self, other, *kStages[static_cast<int>(level)]);
    } else {
        NameMissingStage(self, level, before == -1);
    }
}
