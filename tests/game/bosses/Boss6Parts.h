// Boss 6 of level 30 as its stage puts it, for PutBoss (PutBoss.h): the boss at (room_width / 2, -128) with
// scale 5, first 1, rainbow 0, hue 96, then its first two cannons at the same point, side -1 and 1, with
// scale 4, first 1, rainbow 0, hue 110. The test file declares no second reference of `side`.
// Main thread only.
#pragma once

#include <vector>

#include "PutBoss.h"

NEBULA_VARIABLE(side);

namespace bosstest {

inline std::vector<Part> Boss6(bool cannons = true) {
    const double x = RoomWidth() / 2, y = -128;
    std::vector<Part> parts = {
        {nebula::obj_boss_6, x, y, {{&var::scale, 5}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 96}}}};
    if (!cannons) return parts;
    for (const double side : {-1.0, 1.0}) {
        parts.push_back({nebula::obj_boss_6_cannon,
                         x,
                         y,
                         {{&var::side, side}, {&var::scale, 4}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 110}}});
    }
    return parts;
}

}  // namespace bosstest
