// What the shots of bosses 2, 4 and 5 (obj_boss_2_weapon, obj_boss_4_ufo_bomb, obj_boss_5_weapon) share: the
// absorbing of a player's shot that hits one of them. Main thread only, like all game code.
#pragma once

class CInstance;

namespace nebula::bosses {

// A player's shot (other) on a boss shot (self): sound 3, then the player's shot takes the boss shot's
// colour and bursts into 15 to 24 obj_particle of that colour at its own place, and is destroyed. The boss
// shot flies on; what else becomes of it is its own event's.
void AbsorbPlayerShot(CInstance* self, CInstance* other);

}  // namespace nebula::bosses
