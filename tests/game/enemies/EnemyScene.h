// The scripted enemy scene, and what the enemy tests share to run it, on the game kit alone (so that the
// tests on the recording device and the drawing test on the real gl device build the same scene): the ship
// standing where it is placed, an enemy of each row of the firing table in a line across the top, and one
// bomb of each kind. Each enemy's own set-up (Alarm 0) is cleared: the scene gives it its own (SetUpScene).
// The firing types whose own Step is not in the block yet fire through FireAsItsStep, put in place of
// scr_enemy_movement_step (which the parent's Step calls for every enemy), as that Step will; the others fire
// from their own Step.
//
// Timeline: Build in the room's first step (frame 0), then one frame, then SetUpScene (what each type's Alarm 0
// does one step after its creation), then the frames run. obj_enemy_9's bombs fall every 39 steps from its
// set-up (frames 40, 79, 118 ...), so the scene at frame 120 holds a bomb two steps into its fade.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Code/Code_Instance.h"
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(scr_particle_system_destroy);
NEBULA_FUNCTION(random_set_seed);
NEBULA_FUNCTION(scr_enemy_init);
NEBULA_FUNCTION(scr_enemy_step);
NEBULA_VARIABLE(persistent);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(object_index);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(player_colour);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);

namespace enemyscene {

// The shot each type passes to scr_enemy_step from its own Step, for the firing types whose Step is not in
// the block yet; noone for the rest.
inline double ShotOf(double object) {
    using namespace nebula;
    const struct {
        int32_t object;
        int32_t shot;
    } kShots[] = {{obj_boss_1, obj_bomb}, {obj_boss_4_ufo, obj_boss_4_ufo_bomb}};
    for (const auto& s : kShots) {
        if (object == s.object) return s.shot;
    }
    return noone;
}

// What the firing type's own Step does of the shared step: scr_enemy_step with its shot.
inline void FireAsItsStep(CInstance* self, CInstance* other) {
    const double shot = ShotOf(nebula::Get(self, var::object_index).Real());
    if (shot != nebula::noone) nebula::Call(self, other, fn::scr_enemy_step, {shot});
}

// Every instance of the room that is not persistent destroyed (the mode controller and what its start made),
// and the particle system that start made freed, as the controller's Room End would free it.
inline void ClearRoom() {
    nebula::With(nullptr, nullptr, nebula::all, [](CInstance* self, CInstance* other) {
        if (!nebula::Get(self, var::persistent).IsTrue()) nebula::Call(self, other, fn::instance_destroy);
    });
    nebula::Call(nullptr, nullptr, fn::scr_particle_system_destroy);
}

// player_sprite and player_colour from global.skin, as the main controller keeps them every step (the ship's
// Create takes them).
inline void TakeSkin() {
    using namespace nebula;
    const Value skin = GetGlobal(var::skin);
    SetGlobal(var::player_sprite, CallValue(nullptr, nullptr, fn::scr_skin_get_sprite, {skin}));
    SetGlobal(var::player_colour, CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {skin}));
}

// The ship at (x, y), flown in already (its Create starts it below the room), with no input to steer it, and
// a defence no shot or body gets through (what they cost the ship is the ship tests' own): its id.
inline double CreateShip(double x, double y) {
    TakeSkin();
    const double id = nebula::InstanceCreate(nullptr, nullptr, x, y, nebula::obj_player);
    nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance*) {
        self->SetPosition(static_cast<float>(x), static_cast<float>(y));
        nebula::Set(self, var::start_move, 0);
        nebula::Set(self, var::def, 1e9);
    });
    return id;
}

// instance_create from outside any instance: the new id, -1 for none.
inline double Create(double object, double x, double y) {
    return nebula::InstanceCreate(nullptr, nullptr, x, y, object);
}

// An enemy as a stage script creates one: Create has run, then the creator's with-block.
inline double CreateEnemy(double object, double x, double y, double scale, double rainbow, double hue) {
    const double id = Create(object, x, y);
    nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance*) {
        self->SetAlarm(0, -1);
        nebula::Set(self, var::scale, scale);
        nebula::Set(self, var::first, 1);
        nebula::Set(self, var::rainbow, rainbow);
        nebula::Set(self, var::hue, hue);
    });
    return id;
}

struct Enemy {
    int32_t object;
    double rof;
};
// Across the top, left to right: the standard shot's seven rows, then the bomb, the fast shot, the growing
// bomb and the saucer's bomb.
inline const std::vector<Enemy>& Enemies() {
    using namespace nebula;
    static const std::vector<Enemy> kEnemies = {{obj_enemy_8, 25},  {obj_enemy_10, 33},  {obj_enemy_20, 41},
                                                {obj_enemy_22, 29}, {obj_enemy_28, 57},  {obj_enemy_29, 19},
                                                {obj_enemy_36, 47}, {obj_enemy_9, 38},   {obj_enemy_16, 23},
                                                {obj_enemy_25, 70}, {obj_boss_4_ufo, 90}};
    return kEnemies;
}
constexpr double kShipX = 512, kShipY = 680;

struct Ids {
    double ship = -1;
    std::vector<double> enemies;
    double bomb = -1, growingBomb = -1, flyingBomb = -1;
};

// The scene in the current room, which ClearRoom has emptied; the random generator seeded first.
inline Ids Build() {
    using namespace nebula;
    Call(nullptr, nullptr, fn::random_set_seed, {104});
    Ids ids;
    ids.ship = CreateShip(kShipX, kShipY);
    for (size_t i = 0; i < Enemies().size(); ++i) {
        const Enemy& e = Enemies()[i];
        const double scale = e.object == obj_boss_4_ufo ? 1.5 : 1;
        ids.enemies.push_back(CreateEnemy(e.object, 64 + 88 * static_cast<double>(i), 96, scale, i % 2, 23.0 * i));
        if (e.object == obj_enemy_20) {
            With(nullptr, nullptr, ids.enemies.back(),
                 [](CInstance* self, CInstance*) { Set(self, var::direction, 290); });
        }
    }
    ids.bomb = Create(obj_bomb, 200, 300);
    With(nullptr, nullptr, ids.bomb, [](CInstance* self, CInstance*) { Set(self, var::hspeed, 1.5); });
    ids.growingBomb = Create(obj_bomb_explosion, 700, 250);
    ids.flyingBomb = Create(obj_flying_bomb, 850, 200);
    With(nullptr, nullptr, ids.flyingBomb, [](CInstance* self, CInstance*) {
        Set(self, var::direction, 200);
        Set(self, var::speed, 3);
    });
    return ids;
}

// The types' set-up, one step after their creation: base hit points 50, attack 5, defence 2, and each its
// rate of fire.
inline void SetUpScene(const Ids& ids) {
    for (size_t i = 0; i < ids.enemies.size(); ++i) {
        const double rof = Enemies()[i].rof;
        nebula::With(nullptr, nullptr, ids.enemies[i], [rof](CInstance* self, CInstance* other) {
            nebula::Call(self, other, fn::scr_enemy_init, {50, 5, 2, rof});
        });
    }
}

}  // namespace enemyscene
