// The layer records of a ROOM entry, read when the room data version is above 1.
//
// The room's layer list {u32 count, count u32 offsets} leads to layer records of 32-bit words: id, kind (1
// background, 2 instances, 3 tiles), order (depth = 100 * order + 100), then by kind: background, 11 words
// (visible, foreground, background index, x, y, htiled, vtiled, hspeed, vspeed, stretch, colour); instances,
// the count n and n instance ids; tiles, the offset of a tile list {u32 count, count u32 offsets of tile
// records}, 0 when the layer has no tiles.
#pragma once

#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

// Writes the layer list and its records; returns the list's offset.
uint32_t WriteRoomLayers(BlockImage& image, const std::vector<RoomLayer>& layers);

}  // namespace assetwriter
