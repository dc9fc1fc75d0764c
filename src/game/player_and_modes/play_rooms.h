// The six play rooms and the mode controller that each one runs, for the code that reaches the controller of
// the room it is in (the ship's hit flash) or that does not outlive it (the death ghost, the shake pulses).
#pragma once

#include "game/NebulaCode.h"

namespace nebula::player {

// The controller object of a play room; -1 for every other room.
inline double ControllerOf(double room) {
    struct Row {
        int32_t room, controller;
    };
    static constexpr Row kRows[] = {
        {rm_level_mode, obj_level_control},   {rm_hardcore_mode, obj_hardcore_control},
        {rm_endless_mode, obj_endless_control}, {rm_wave_mode, obj_wave_control},
        {rm_coop_mode, obj_coop_control},     {rm_music_mode, obj_music_control},
    };
    for (const Row& r : kRows) {
        if (Equal(room, r.room)) return r.controller;
    }
    return -1;
}

}  // namespace nebula::player
