// What happens to the ship beyond its flying and firing (obj_player.cpp calls these from its events): its
// death, the boss laser's damage, the won level's completion and the fly-off. The collisions that hurt it
// are events of their own (ship_fate.cpp).
#pragma once

#include "game/NebulaCode.h"

namespace nebula::player {

// The death sequence: sound, statistics, bursts, sparks, debris, the ghost, and the ship destroyed; the
// caller's Step goes on after it.
void Die(CInstance* ship, CInstance* other);
// The hardcore boss's laser, if on and over the ship while it is not flashing, costs laser_w / 32 + 2.
void LaserCheck(CInstance* ship, CInstance* other);
// The won level recorded once: scr_level_completed with a level controller, else scr_hardcore_completed
// with a hardcore controller.
void Complete(CInstance* ship, CInstance* other, double controller);
// One step of the fly-off that takes the place of steering after a win.
void FlyOff(CInstance* ship, CInstance* other);

}  // namespace nebula::player
