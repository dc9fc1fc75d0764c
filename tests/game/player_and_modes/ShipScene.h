// The ship's scripted scene, and what the ship tests share to build it, on the game kit alone (so that the
// tests on the recording device and the drawing test on the real gl back end build the same scene): the
// play room entered and emptied of what is not persistent (its mode controller has no events yet, so the
// ship is the test's to create), the skin globals as the main controller gives them, and a ship at (512,
// 640) as the mode set-up creates it. The scene's input is the recording that ship_model.py writes for it
// (ship_model.py scene); the power-ups change at fixed frames here, as pick-ups would change them.
//
// Timeline: the boot, then room_goto and one frame (the recording's first record), then Build (the ship),
// then the frames run, one record each. Main thread only.
#pragma once

#include <cstdint>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(random_set_seed);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);
NEBULA_FUNCTION(object_set_visible);
NEBULA_VARIABLE(persistent);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(player_colour);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(attack);

namespace shipscene {

// The records the world has read before the ship exists: the frame that enters the play room.
constexpr int32_t kLead = 1;
constexpr double kShipX = 512, kShipY = 640;

// Every instance of the room that is not persistent destroyed (the mode controller and what its start made).
inline void ClearRoom() {
    nebula::With(nullptr, nullptr, nebula::all, [](CInstance* self, CInstance* other) {
        if (!nebula::Get(self, var::persistent).IsTrue()) nebula::Call(self, other, fn::instance_destroy);
    });
}

// player_sprite and player_colour from global.skin, as the main controller keeps them every step.
inline void TakeSkin() {
    using namespace nebula;
    const Value skin = GetGlobal(var::skin);
    SetGlobal(var::player_sprite, CallValue(nullptr, nullptr, fn::scr_skin_get_sprite, {skin}));
    SetGlobal(var::player_colour, CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {skin}));
}

// The power-ups as the mode set-up leaves them: no pattern, no double attack, no clone.
inline void NoPowerUps() {
    nebula::SetGlobal(var::powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
}

// The ship in the current room, which ClearRoom has emptied: its id.
inline double CreateShip(double x = kShipX, double y = kShipY) {
    return nebula::InstanceCreate(nullptr, nullptr, x, y, nebula::obj_player);
}

// The scene in the play room just entered: emptied, the random generator seeded, the skin taken, no
// power-ups, the ship. The after-images are counted, not shown (the frame under Xvfb shows the ship alone).
inline double Build() {
    ClearRoom();
    nebula::Call(nullptr, nullptr, fn::random_set_seed, {97});
    nebula::Call(nullptr, nullptr, fn::object_set_visible, {nebula::obj_player_effect, 0});
    TakeSkin();
    NoPowerUps();
    return CreateShip();
}

// What changes at the start of frame n of the scene (counted from the boot): the patterns in turn, double
// attack and the clone, as pick-ups would give them. Frame 600, the screenshot's, has none.
inline void AtFrame(int32_t n) {
    using namespace nebula;
    struct Change {
        int32_t frame;
        double powerup, attack, clone;
    };
    static constexpr Change kChanges[] = {{700, 1, 1, 0},  {1000, 2, 2, 0},  {1300, 3, 1, 1}, {1600, 4, 1, 0},
                                          {1900, 5, 1, 1}, {2200, 6, 2, 0},  {2500, 8, 1, 1}, {2800, 3, 1, 0},
                                          {3100, 0, 2, 1}, {3400, 6, 1, 1},  {3500, 0, 1, 0}};
    for (const Change& c : kChanges) {
        if (c.frame != n) continue;
        SetGlobal(var::powerup, c.powerup);
        SetGlobal(var::attack, c.attack);
        SetGlobal(var::clone, c.clone);
    }
}

}  // namespace shipscene
