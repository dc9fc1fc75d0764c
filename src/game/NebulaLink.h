// What the game hands to start-up's link-record filler (src/Top/Quillon_Game.cpp): its asset block and its
// name/function table. The filler makes the reference tables from the references' own list (nebula::Ref).
//
// The name/function table is generated from the manifests (src/game/assets/generate.py): entry n is code
// index n, the scripts in script order and then the events whose functions are built. The block is the
// build's data.win, linked into a writable section, since the loaders rewrite it in place.
#pragma once

#include <cstdint>

#include "game/NebulaCode.h"

extern const ZZNameFunction kNebulaFunctions[];
extern const int32_t kNebulaFunctionCount;

namespace nebula {

// The linked asset block: its first byte and its length.
uint8_t* Block();
uint32_t BlockLength();

}  // namespace nebula
