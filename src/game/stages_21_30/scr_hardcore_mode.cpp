// scr_hardcore_mode, the hardcore-mode stage advance: run by obj_hardcore_control in its Create (before the
// stage's start pop-up) and after the mode's step in every Step. Once the stage is won it does nothing;
// while an enemy (a boss among them), an enemy on its way back in from the top, the ending or the pause
// menu is there it waits; otherwise the wave counter moves on and the stage script of the current hardcore
// level makes that wave. global.level is neither read nor written here.
#include <cmath>

#include "Files/Base/Console.h"
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(scr_hardcore_1);
NEBULA_FUNCTION(scr_hardcore_2);
NEBULA_FUNCTION(scr_hardcore_3);
NEBULA_FUNCTION(scr_hardcore_4);
NEBULA_FUNCTION(scr_hardcore_5);
NEBULA_FUNCTION(scr_hardcore_6);
NEBULA_FUNCTION(scr_hardcore_7);
NEBULA_FUNCTION(scr_hardcore_8);
NEBULA_FUNCTION(scr_hardcore_9);
NEBULA_FUNCTION(scr_hardcore_10);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(id);

namespace {

using namespace nebula;

// The stage script of each hardcore level, 1 to 10.
const Function* const kStages[] = {
    &fn::scr_hardcore_1, &fn::scr_hardcore_2, &fn::scr_hardcore_3, &fn::scr_hardcore_4, &fn::scr_hardcore_5,
    &fn::scr_hardcore_6, &fn::scr_hardcore_7, &fn::scr_hardcore_8, &fn::scr_hardcore_9, &fn::scr_hardcore_10,
};
constexpr int kLastStage = static_cast<int>(sizeof kStages / sizeof kStages[0]);

// The controller that last named a hardcore level without a stage; a new controller (its set-up leaves
// wave at -1) names it again. The wave still rises every clear step, so one line per controller is enough.
struct Named {
    CInstance* controller = nullptr;
    double id = -1;
};
Named g_Named;

void NameMissingStage(CInstance* self, double level, bool fresh) {
    const double id = self != nullptr ? Get(self, var::id).Real() : -1;
    if (!fresh && g_Named.controller == self && g_Named.id == id) return;
    g_Named = {self, id};
    g_pDebugConsole->Output("no hardcore stage for hardcore level %.15g; nothing is made\n", level);
}

}  // namespace

void qsl_Script_scr_hardcore_mode(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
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
    const double level = std::trunc(GetGlobal(var::hardcore).Real());
    if (level >= 1 && level <= kLastStage) {
        Call(self, other, *kStages[static_cast<int>(level) - 1]);
    } else {
        NameMissingStage(self, level, before == -1);
    }
}
