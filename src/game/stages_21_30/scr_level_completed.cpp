// scr_level_completed, self the player: a won level marked in global.level_completed, called once per won
// stage from the player's end step. Winning level 30 first takes the rank checkpoint, every time. The mark
// is an element write that copies a record the array shares first; saving is left to the save data.
//
// A level outside the array, or a level_completed that is not an array, is not worth stopping the game for
// at the moment of winning: nothing is written, the debug console names the level once, and play goes on.
#include "Files/Base/Console.h"
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_save_rank);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(level_completed);

namespace {

using namespace nebula;

// The last level named as unmarkable, so a repeated call does not fill the console.
bool g_Named = false;
double g_NamedLevel = 0;

void NameUnmarkable(double level, bool isArray) {
    if (g_Named && g_NamedLevel == level) return;
    g_Named = true;
    g_NamedLevel = level;
    g_pDebugConsole->Output(isArray ? "level %.15g is outside level_completed: the win is not recorded\n"
                                    : "level_completed is not an array: the win of level %.15g is not recorded\n",
                            level);
}

}  // namespace

void qsl_Script_scr_level_completed(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double level = GetGlobal(var::level).Real();
    if (Equal(level, 30)) Call(self, other, fn::scr_save_rank);
    frame.line = 3;
    const Value marks = GetGlobal(var::level_completed);
    const int32_t index = Index(level);
    if (!marks.IsArray() || index < 0 || index >= marks.Length()) {
        NameUnmarkable(level, marks.IsArray());
        return;
    }
    const Value mark = marks.At(index);
    if (mark.IsNumber() && Equal(mark.Real(), 0)) SetGlobal(var::level_completed, level, 1);
}
