// The weapon of a mode enemy (wave mode's boss waves, music mode's enemies): one shot of the object its
// weapon names, from where it stands, aimed at the ship. obj_wave_enemy.cpp and obj_music_enemy.cpp fire
// through it, each from its own Step.
#pragma once

#include "game/NebulaCode.h"

namespace nebula::player {

// One shot of self's weapon: 149 (obj_bomb) one bomb drifting towards the ship's column, 158
// (obj_enemyweapon_1) a ring of 18 at speed 16 from direction 0 in steps of 20, 160 (obj_boss_6_bomb) one at
// speed 20 aimed at the ship give or take 15 degrees; any other value nothing. The caller makes sure a ship
// exists.
void FireModeWeapon(CInstance* self, CInstance* other);

}  // namespace nebula::player
