// The texture page entries an asset block holds, for the loaders whose
// entries point at them (SPRT, BGND): those chunks come before TPAG, so the
// loaders check each page-entry word against this list instead of the
// texture table's registry.
//
// Thread: any (no state).
#pragma once

#include <cstdint>
#include <vector>

struct AssetBlock;

// The byte offsets of the entries the block's TPAG chunk lists (offset 0
// left out), sorted; empty without a TPAG chunk or when its list runs past
// the chunk. Only offsets whose 22-byte entry lies inside the block can be
// used: callers check that too.
std::vector<uint32_t> AssetBlock_PageEntryOffsets(const AssetBlock& block);
