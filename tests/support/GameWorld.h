// Nebula Raid booted the way quillrun boots it: MiniWorld (MiniWorld.h) with the game's own link record (its
// compiled code, its references and its linked block, Top/Quillon_Game.h) in place of a test's. Tests that
// include this link nebula_startup. One world at a time per process, main thread only.
#pragma once

#include <string>
#include <vector>

#include "Top/Quillon_Game.h"
#include "support/MiniWorld.h"

namespace miniworld {

// Boots world with commandLine (program name first, as MiniWorld::Boot takes it) and runs the game's
// start-up to its first room. True when the game runs.
inline bool StartNebula(MiniWorld& world, const std::vector<std::string>& commandLine = {}) {
    if (!world.Boot(commandLine)) return false;
    g_RunnerLoadHooks.fillLinkRecord = Quillon_FillGameLinkRecord;
    return world.Start(std::vector<uint8_t>{});
}

}  // namespace miniworld
