// The shared absorbing of the player's shots by the boss shots (boss_shots.h).
#include "game/bosses/boss_shots.h"

#include <cmath>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(image_blend);

namespace nebula::bosses {

void AbsorbPlayerShot(CInstance* self, CInstance* other) {
    Call(self, other, fn::scr_sound_play, {3});
    // In the player's shot, the boss shot as other.
    With(self, other, TARGET_OTHER, [](CInstance* shot, CInstance* boss) {
        Set(shot, var::image_blend, Get(boss, var::image_blend));
        const double n = std::trunc(CallValue(shot, boss, fn::random_range, {15, 25}).Real());
        for (double i = 0; Less(i, n); ++i) {
            const double particle =
                InstanceCreate(shot, boss, Get(shot, var::x).Real(), Get(shot, var::y).Real(), obj_particle);
            With(shot, boss, particle,
                 [](CInstance* p, CInstance* shot) { Set(p, var::image_blend, Get(shot, var::image_blend)); });
        }
        Call(shot, boss, fn::instance_destroy);
    });
}

}  // namespace nebula::bosses
