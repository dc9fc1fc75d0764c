// GEN8: the game header.
//
// Words at fixed positions of the chunk data up to the room order, whose position depends on the byte-code
// version (RoomOrderPosition); the header ends with the order {u32 count, count u32 room indices}. Fields that
// lie at or past that position for the version are not written, as the loader does not read them.
#pragma once

#include <cstdint>
#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

// Position of the room order count inside the GEN8 data for byte-code version `version`.
uint32_t RoomOrderPosition(uint8_t version);

void WriteHeaderChunk(ChunkContext& ctx, const Header& header, uint32_t lastInstanceId, uint32_t lastTileId,
                      const std::vector<uint32_t>& roomOrder);

}  // namespace assetwriter
