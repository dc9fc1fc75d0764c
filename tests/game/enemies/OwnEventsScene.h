// The scenes of the enemy types with events of their own, on the game kit alone (so that the state-hash test
// and the drawing test on the real gl back end build the same scenes): a ship standing where it is placed (no
// input steers it, nothing hurts it), and the types created above or inside the room as a stage script
// creates them (scale, first, rainbow 0, a hue of their own and the values the stage gives in the
// with-block), so that each runs its own set-up one step later and then its own events as in play.
//   - The level scene, in rm_level_mode at level 7: the drop-ins 18, 26 and 30, and 20, 25, 28 and 29.
//   - The hardcore scene, in rm_hardcore_mode: stage H7's types 37, 51, 53, 54, 55, 56 and 57.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "MovementScene.h"
#include "game/NebulaCode.h"

namespace owneventsscene {

constexpr double kShipX = 512, kShipY = 680;

struct Placed {
    int32_t object;
    double x, y, scale, hue;
    std::vector<std::pair<const nebula::Variable*, double>> given;  // what the stage script sets besides
};

inline std::vector<Placed> LevelScene() {
    using namespace nebula;
    return {{obj_enemy_18, 300, -64, 1, 20, {{&var::pth_index, pth_movement_13}, {&var::spd, 3}}},
            {obj_enemy_26, 700, -64, 1.5, 60, {}},
            {obj_enemy_30, 900, -64, 1, 100, {}},
            {obj_enemy_20, 150, -128, 1, 140, {}},
            {obj_enemy_25, 450, -64, 1, 180, {}},
            {obj_enemy_28, 800, -64, 1, 220, {}},
            {obj_enemy_29, 600, -64, 1, 10, {{&var::spd, 3}}}};
}

inline std::vector<Placed> HardcoreScene() {
    using namespace nebula;
    return {{obj_enemy_37, 120, -48, 1, 0, {}},   {obj_enemy_51, 260, -48, 1, 36, {}},
            {obj_enemy_53, 400, -48, 1, 72, {}},  {obj_enemy_54, 540, -48, 1, 108, {}},
            {obj_enemy_55, 680, -96, 1, 144, {}}, {obj_enemy_56, 820, -48, 1, 180, {}},
            {obj_enemy_57, 940, -48, 1, 216, {}}};
}

struct Ids {
    double ship = -1;
    std::vector<double> enemies;  // in the scene's order
};

// The scene in the current room, which ClearRoom has emptied; the random generator seeded first.
inline Ids Build(const std::vector<Placed>& scene, double seed) {
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {seed});
    nebula::SetGlobal(var::level, 7);
    Ids ids;
    ids.ship = movementtest::CreateShip(kShipX, kShipY);
    for (const Placed& p : scene) {
        const double id = movementtest::Create(p.object, p.x, p.y);
        nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance*) {
            nebula::Set(self, var::scale, p.scale);
            nebula::Set(self, var::first, 1);
            nebula::Set(self, var::rainbow, 0);
            nebula::Set(self, var::hue, p.hue);
            for (const auto& [var, value] : p.given) nebula::Set(self, *var, value);
        });
        ids.enemies.push_back(id);
    }
    return ids;
}

}  // namespace owneventsscene
