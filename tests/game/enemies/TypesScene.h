// The scene of the 36 level-mode enemy types, on the game kit alone (so that the state-hash test and the
// drawing test on the real gl back end build the same scene): a ship standing where it is placed (no input
// steers it, nothing hurts it), and obj_enemy_1 .. obj_enemy_36 in four rows of nine across the upper half of
// the room, created as a stage script creates them (scale, first, rainbow 0 and a hue of their own in the
// with-block), so that each runs its own set-up one step later and then its movement pattern, its shots and
// its return from below the room as in play. Level 7. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "MovementScene.h"
#include "game/NebulaCode.h"

namespace typesscene {

constexpr double kShipX = 512, kShipY = 680;
constexpr int kColumns = 9, kRows = 4;

struct Placed {
    int32_t object;
    double x, y, scale, hue;
};

// Row r holds types 9r + 1 .. 9r + 9, left to right; rows 1 and 3 are half as big again.
inline std::vector<Placed> Layout() {
    std::vector<Placed> out;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const int k = r * kColumns + c;
            out.push_back(
                {nebula::obj_enemy_1 + k, 64.0 + 112.0 * c, 72.0 + 88.0 * r, r % 2 == 1 ? 1.5 : 1.0, 7.0 * k});
        }
    }
    return out;
}

struct Ids {
    double ship = -1;
    std::vector<double> enemies;  // in Layout's order
};

// The scene in the current room, which ClearRoom has emptied; the random generator seeded first.
inline Ids Build() {
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {107});
    nebula::SetGlobal(var::level, 7);
    Ids ids;
    ids.ship = movementtest::CreateShip(kShipX, kShipY);
    for (const Placed& p : Layout()) {
        const double id = movementtest::Create(p.object, p.x, p.y);
        nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance*) {
            nebula::Set(self, var::scale, p.scale);
            nebula::Set(self, var::first, 1);
            nebula::Set(self, var::rainbow, 0);
            nebula::Set(self, var::hue, p.hue);
        });
        ids.enemies.push_back(id);
    }
    return ids;
}

}  // namespace typesscene
