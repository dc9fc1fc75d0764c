// scr_level_tutorial, the stage of level 0: the message object and a practice enemy first, then one lesson
// a wave, each message fading in anew; a triple shot to try in wave 3, taken away again before the last
// fight of wave 4; wave 5 wins.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/stages_1_20/stage_spawn.h"

NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(alpha);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using namespace nebula;
using stage::Spawn;

double Centre(CInstance* self) { return Get(self, var::room_width).Real() * 0.5; }

// An enemy of the tutorial: every one cycles through the colours.
void Enemy(CInstance* self, CInstance* other, double x, double object, double scale, double hue) {
    Spawn(self, other, x, -128, object, {{&var::scale, scale}, {&var::first, 1}, {&var::rainbow, 1}, {&var::hue, hue}});
}

// obj_tutorial.alpha = 0: on every message object there is, none when there is none.
void FadeIn(CInstance* self, CInstance* other) {
    With(self, other, obj_tutorial, [](CInstance* s, CInstance*) { Set(s, var::alpha, 0); });
}

}  // namespace

void qsl_Script_scr_level_tutorial(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    switch (static_cast<int>(std::fmax(-1, std::fmin(1e6, std::trunc(Get(self, var::wave).Real()))))) {
        case 0:
            frame.line = 4;
            Spawn(self, other, 0, 0, obj_tutorial);
            Enemy(self, other, Centre(self), obj_enemy_1, 1, 0);
            break;
        case 1:
            frame.line = 14;
            FadeIn(self, other);
            Enemy(self, other, Centre(self), obj_enemy_1, 1, 0);
            break;
        case 2:
            frame.line = 23;
            FadeIn(self, other);
            Enemy(self, other, Centre(self), obj_enemy_2, 1, 0);
            break;
        case 3:
            frame.line = 32;
            FadeIn(self, other);
            Spawn(self, other, Centre(self), -64, obj_powerup_triple_shot,
                  {{&var::time, 10}, {&var::infinite_powerup, 0}});
            Enemy(self, other, Centre(self), obj_enemy_2, 2, 64);
            Enemy(self, other, Centre(self) - 128, obj_enemy_2, 1, 128);
            Enemy(self, other, Centre(self) + 128, obj_enemy_2, 1, 192);
            Enemy(self, other, Centre(self) - 64, obj_enemy_2, 1, 128);
            Enemy(self, other, Centre(self) + 64, obj_enemy_2, 1, 64);
            break;
        case 4:
            frame.line = 80;
            FadeIn(self, other);
            // The triple shot of wave 3 ends here, whatever of its time is left.
            SetGlobal(var::powerup, 0);
            SetGlobal(var::poweruptime, 0);
            Enemy(self, other, Centre(self) - 96, obj_enemy_1, 4, 0);
            break;
        case 5:
            frame.line = 92;
            FadeIn(self, other);
            Set(self, var::win, 1);
            break;
        default:
            break;
    }
}
