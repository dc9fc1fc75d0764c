// OPTN: the game options.
//
// New form: s32 marker 0x80000000, s32 form version, u32 option flags, u32 0, then scale, window colour,
// colour depth, resolution, frequency, the stored value, priority (32-bit words at +16 to +40), 8 zero bytes,
// u32 block offset (+52), s32 byte option (+56), u32 constant count (+60) and the constants from +64 as
// {name string, value string} pairs. Old form: one 32-bit word per option from +0 to +136 (the booleans 0 or 1,
// taken from the same flag bits), the constant count at +140 and the constants from +144.
#pragma once

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

void WriteOptionsChunk(ChunkContext& ctx, const Options& options);

}  // namespace assetwriter
