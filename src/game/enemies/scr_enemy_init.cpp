// scr_enemy_init(hp, atk, def, rof): an enemy type's base statistics made the instance's, scaled by its size
// and, outside the boss levels, by the level's modifier. Called once from each type's and boss's Alarm 0,
// after the creator has set scale and first.
#include <cmath>

#include "game/NebulaCode.h"

NEBULA_VARIABLE(level);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(modifier);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);

void qsl_Script_scr_enemy_init(CInstance* self, CInstance*, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    // Boss levels (5, 10, ... 30) give no level bonus to anything on them; the remainder keeps the sign of
    // the level, and within the epsilon of 0 counts as 0.
    const double level = GetGlobal(var::level).Real();
    const double scale = Get(self, var::scale).Real();
    const bool bossLevel = Greater(level, 0) && Equal(std::fmod(level, 5), 0);
    const double m = bossLevel ? scale : scale * Get(self, var::modifier).Real();
    frame.line = 5;
    if (Get(self, var::first).IsTrue()) {
        // A fresh enemy; otherwise the creator gave it hp and tothp (a return from below the room).
        Set(self, var::hp, args.Real(0) * m);
        Set(self, var::tothp, Get(self, var::hp));
    }
    frame.line = 9;
    Set(self, var::atk, args.Real(1) * m);
    Set(self, var::def, args.Real(2) * m);
    Set(self, var::rof, Value::Copy(args[3]));  // the rate of fire is never scaled
    frame.line = 12;
    Set(self, var::timer, 0);
    Set(self, var::ready, 1);
    frame.line = 14;
    Set(self, var::image_xscale, scale);
    Set(self, var::image_yscale, scale);
}
