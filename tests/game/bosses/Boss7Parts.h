// Boss 7 as hardcore stage 5 puts it, for PutBoss (PutBoss.h): at (room_width / 2, -256) with scale 3, first 1,
// rainbow 0, hue 0, put with global.level 0 unless the test says otherwise. On the game kit alone, so that the
// drawing tests use it too. Main thread only.
#pragma once

#include <vector>

#include "PutBoss.h"

namespace bosstest {

inline std::vector<Part> Boss7() {
    return {{nebula::obj_boss_7,
             RoomWidth() / 2,
             -256,
             {{&var::scale, 3}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 0}}}};
}

}  // namespace bosstest
