// What the movement tests share on the game kit alone (so that the tests on the recording device and the
// drawing test on the real gl back end build the same things): an enemy started as the model starts it, and
// the movement scene, one enemy per swing, glide and hop pattern with a ship standing where it is placed.
//
// An enemy here is an obj_enemy_1: its Create has run, then the creator's with-block gives it scale, first,
// rainbow, hue and the model's values (level is global.level, set before the creation so that Create's
// modifier sees it); then, in the same step, what a type's Alarm 0 does: scr_enemy_init(50, 5, 2, 0) (no
// shots: rate of fire 0) and scr_enemy_movement_set with the pattern (after an earlier set-up where the
// model gives one), and the model's values after the set-up. Its own alarm 0 is cleared, so that no type's
// Alarm 0 set-up runs over the one made here. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "MovementModel.h"
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_particle_system_destroy);
NEBULA_FUNCTION(random_set_seed);
NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_movement_set);
NEBULA_VARIABLE(persistent);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(player_colour);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);

namespace movementtest {

// Every instance of the room that is not persistent destroyed (the mode controller and what its start made),
// and the particle system that start made freed, as the controller's Room End would free it.
inline void ClearRoom() {
    nebula::With(nullptr, nullptr, nebula::all, [](CInstance* self, CInstance* other) {
        if (!nebula::Get(self, var::persistent).IsTrue()) nebula::Call(self, other, fn::instance_destroy);
    });
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_destroy);
}

// instance_create from outside any instance: the new id, -1 for none.
inline double Create(double object, double x, double y) {
    return nebula::InstanceCreate(nullptr, nullptr, x, y, object);
}

// Whether the instance of that id is still in the room (not destroyed).
inline bool Alive(double id) {
    const CInstance* p = nebula::FindInstance(id);
    return p != nullptr && !p->marked;
}

// The ship at (x, y), flown in already (its Create starts it below the room), with no input to steer it, and
// a defence no shot or body gets through, so that it stays where the model has it: its id. Its sprite and
// colour come from global.skin, as the main controller keeps them every step and the ship's Create takes them.
inline double CreateShip(double x, double y) {
    using namespace nebula;
    const Value skin = GetGlobal(var::skin);
    SetGlobal(var::player_sprite, CallValue(nullptr, nullptr, fn::scr_skin_get_sprite, {skin}));
    SetGlobal(var::player_colour, CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {skin}));
    const double id = Create(obj_player, x, y);
    With(nullptr, nullptr, id, [&](CInstance* self, CInstance*) {
        self->SetPosition(static_cast<float>(x), static_cast<float>(y));
        Set(self, var::start_move, 0);
        Set(self, var::def, 1e9);
    });
    return id;
}

// The enemy of a start (see the top of this file), of object.
inline double CreateEnemyOf(double object, double pattern, double x, double y,
                            const std::vector<std::pair<std::string, double>>& pre, std::optional<double> first,
                            const std::vector<std::pair<std::string, double>>& post) {
    for (const auto& [name, value] : pre) {
        if (name == "level") nebula::SetGlobal(var::level, value);
    }
    const double id = Create(object, x, y);
    nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance* other) {
        nebula::Set(self, var::alarm, 0, -1);
        nebula::Set(self, var::scale, 1);
        nebula::Set(self, var::first, 1);
        nebula::Set(self, var::rainbow, 0);
        nebula::Set(self, var::hue, 0);
        for (const auto& [name, value] : pre) {
            if (name != "level") Write(self, name, value);
        }
        nebula::Call(self, other, fn::scr_enemy_init, {50, 5, 2, 0});
        if (first) nebula::Call(self, other, fn::scr_enemy_movement_set, {*first});
        nebula::Call(self, other, fn::scr_enemy_movement_set, {pattern});
        for (const auto& [name, value] : post) Write(self, name, value);
    });
    return id;
}
// The same, an obj_enemy_1.
inline double CreateEnemy(double pattern, double x, double y, const std::vector<std::pair<std::string, double>>& pre,
                          std::optional<double> first, const std::vector<std::pair<std::string, double>>& post) {
    return CreateEnemyOf(nebula::obj_enemy_1, pattern, x, y, pre, first, post);
}
inline double CreateEnemy(const Case& c) { return CreateEnemy(c.pattern, c.x, c.y, c.pre, c.first, c.post); }

struct SceneIds {
    double ship = -1;
    std::vector<double> enemies;  // in the model's scene order
};

// The scene in the current room, which ClearRoom has emptied, at the room's level 0: the ship, then the
// enemies, each drawn with a round sprite (spr_boss_5_weapon, a ring about its origin) so that its drawn
// centre is its position whatever its angle.
inline SceneIds BuildScene() {
    const Records& model = Model();
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {105});
    nebula::SetGlobal(var::level, 0);
    SceneIds ids;
    ids.ship = CreateShip(model.shipX, model.shipY);
    for (const SceneEnemy& e : model.scene) {
        const double id = CreateEnemy(e.pattern, e.x, e.y, {}, std::nullopt, {});
        nebula::With(nullptr, nullptr, id, [](CInstance* self, CInstance*) {
            nebula::Set(self, var::sprite_index, nebula::spr_boss_5_weapon);
        });
        ids.enemies.push_back(id);
    }
    return ids;
}

}  // namespace movementtest
