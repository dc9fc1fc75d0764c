// The game "Nebula Raid": its compiled scripts and object events live in the
// folders beside this file, one per area of the game.
#include "game/NebulaLink.h"

// The block's bytes, between two labels of the build's block section (nebula_block.c).
extern "C" uint8_t nebula_block_start[];
extern "C" uint8_t nebula_block_end[];

namespace nebula {

uint8_t* Block() { return nebula_block_start; }
uint32_t BlockLength() { return static_cast<uint32_t>(nebula_block_end - nebula_block_start); }

}  // namespace nebula
