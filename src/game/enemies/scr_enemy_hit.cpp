// scr_enemy_hit(): a player's bullet (other) touching an enemy (self), from the enemy's collision event with
// obj_player_attack_parent. A hit counts once the enemy is set up and while its lower half reaches into the
// room; it costs the enemy the bullet's attack less a fifth of its defence, plus 0.1, and never less than 0.1.
// Nothing is clamped: hp may go far below 0, and the enemy dies in its next step, not here.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_particle_create);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(sprite_height);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(image_blend);

namespace {
constexpr double kLeast = 0.1;  // what a bullet below the threshold still takes
}  // namespace

void qsl_Script_scr_enemy_hit(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    // sprite_height already holds image_yscale, which the set-up made scale: the point tested lies half the
    // sprite's height times scale squared below the origin.
    const double reach =
        Get(self, var::y).Real() + Get(self, var::sprite_height).Real() * 0.5 * Get(self, var::scale).Real();
    if (!(Equal(Get(self, var::ready).Real(), 1) && Greater(reach, 0))) return;
    frame.line = 3;
    Call(self, other, fn::scr_sound_play, {3});
    frame.line = 4;
    const double a = Get(other, var::atk).Real();
    const double defence = Get(self, var::def).Real();
    const double threshold = defence / 5 + kLeast;
    if (GreaterOrEqual(a, threshold)) {
        // At the threshold itself this is 0.2: the defence takes a fifth and the hit adds 0.1.
        const double d = a - defence / 5 + kLeast;
        Set(self, var::hp, Get(self, var::hp).Real() - d);
        SetGlobal(var::damage_dealt, GetGlobal(var::damage_dealt).Real() + d);
    } else {
        Set(self, var::hp, Get(self, var::hp).Real() - kLeast);
    }
    frame.line = 12;
    With(self, other, TARGET_OTHER, [](CInstance* self, CInstance* other) {
        // The bullet bursts in the enemy's colour.
        Set(self, var::image_blend, Get(other, var::image_blend));
        Call(self, other, fn::scr_particle_create, {2});
        Call(self, other, fn::instance_destroy);
    });
}
