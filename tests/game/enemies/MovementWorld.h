// The game booted for the movement tests (../NebulaTest.h) and moved to rm_level_mode, with the room cleared of
// everything not persistent, so that each run places the ship, the body of boss 3 and the enemies it needs.
// The return from below the room (scr_enemy_moveback, which the parent's Step calls for obj_enemy_1) does
// nothing here unless asked for, so that an enemy that falls out of the room goes on by its pattern alone,
// as the model has it. One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include "../NebulaTest.h"
#include "MovementScene.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(draw_enable_drawevent);

namespace movementtest {

class World {
  public:
    // keepReturn: the game's own return from below the room, for the tests of the return itself.
    explicit World(bool keepReturn = false) {
        // The level room without its stage: the scene is the test's own.
        game_.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
        if (!keepReturn) game_.Replace("scr_enemy_moveback", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
    }
    nebulatest::Game& game() { return game_; }

    // Boots, enters rm_level_mode and clears it; false when the game did not get there.
    ::testing::AssertionResult Start() {
        if (!game_.Start()) return ::testing::AssertionFailure() << nebulatest::Game::Log();
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
        game_.Frames(1);
        if (nebulatest::Game::Room() != nebula::rm_level_mode)
            return ::testing::AssertionFailure() << "not in rm_level_mode";
        Clear();
        return ::testing::AssertionSuccess();
    }
    // Empties the room and runs one frame, so that what was destroyed is gone before the next run.
    void Clear() {
        ClearRoom();
        game_.Frames(1);
    }
    int32_t Frames(int32_t n) { return game_.Frames(n); }
    // After Start: frames without the draw pass, for runs that look at the state alone (drawing the room on
    // the recording device is most of a frame's cost).
    void StopDrawing() { nebula::Call(nullptr, nullptr, fn::draw_enable_drawevent, {0}); }

  private:
    nebulatest::Game game_;
};

}  // namespace movementtest
