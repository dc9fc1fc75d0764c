// The game world of a fuzz target that boots once for its whole run.
//
// A world kept in a function-local static would be stopped by its destructor
// at exit, after the engine's own function-local tables that its start-up
// made (the instance id map, the room lists) were destroyed, and its shutdown
// would read them. This world lives on the heap and is stopped by a handler
// that StopAtExit registers once the world runs: handlers and static
// destructors run in the reverse order of their registration, so the stop
// comes before the tables that the start-up made are destroyed.
#pragma once

#include <cstdlib>

#include "support/MiniWorld.h"

namespace fuzzworld {

inline miniworld::MiniWorld& World() {
    static auto* world = new miniworld::MiniWorld;  // reachable until the stop below
    return *world;
}

// Call once the world has started (or loaded) and run what an input runs once.
inline void StopAtExit() {
    std::atexit([] { World().Stop(); });
}

// Ends an input: what the world keeps for tests to read, the captured debug
// console and the test device's record of its calls, would otherwise grow
// with every input of the run.
inline void EndInput() {
    miniworld::g_Log.clear();
    Graphics_ClearRecording();
}

}  // namespace fuzzworld
