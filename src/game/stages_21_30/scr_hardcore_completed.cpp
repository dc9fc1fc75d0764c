// scr_hardcore_completed: the player's end step records a won hardcore stage, self being the player.
// hardcore_completed[hardcore] that holds 0 becomes 1 (the array is copied first when it is shared); one that
// already holds 1 is left as it is. No rank is kept aside and no file is written: saving is the menus' work.
// A hardcore level that is no element of the array (or an array that is not there) writes nothing: the
// won stage is named once on the debug console and play goes on.
#include <cmath>

#include "Files/Base/Console.h"
#include "game/NebulaCode.h"

NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(hardcore_completed);

void qsl_Script_scr_hardcore_completed(CInstance*, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double level = GetGlobal(var::hardcore).Real();
    const Value marks = GetGlobal(var::hardcore_completed);
    const double index = std::trunc(level);
    if (!marks.IsArray() || !(index >= 0) || index >= marks.Length()) {
        g_pDebugConsole->Output("hardcore level %.15g has no mark in hardcore_completed; nothing is recorded\n",
                                level);
        return;
    }
    if (Equal(marks.At(static_cast<int32_t>(index)).Real(), 0)) SetGlobal(var::hardcore_completed, index, 1);
}
