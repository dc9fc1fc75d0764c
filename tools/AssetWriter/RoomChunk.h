// ROOM: room definitions.
//
// Chunk data {u32 count, count u32 entry offsets (0 = empty slot)}. Entry, 32-bit words at byte offsets: name
// (string, +0), caption (string, +4), width, height, speed, persistent, background colour, show colour,
// creation code index (-1 none, +32), flags (+36: bit 0 views enabled, bit 1 clear view background, bit 2 do
// not clear the display buffer, bits 16-31 room data version), list offsets of backgrounds (+40), views (+44),
// instances (+48) and tiles (+52), physics world on (+56), four words 0, 0, width, height (+60 to +72),
// gravity x, gravity y, pixels to metres (f32, +76 to +84), layer list offset (+88, 0 when the room has no
// layers). The entry is written whole for every byte-code version.
//
// Every list is {u32 count, count u32 record offsets}. Records, 32-bit words: background (10: visible,
// foreground, background index, x, y, htiled, vtiled, hspeed, vspeed, stretch), view (14: visible, xview,
// yview, wview, hview, xport, yport, wport, hport, hborder, vborder, hspeed, vspeed, object), instance (9: x,
// y, object, id, creation code, xscale f32, yscale f32, colour, angle f32), tile (12: x, y, background, left,
// top, width, height, depth, id, xscale f32, yscale f32, colour), layer (RoomLayers.h).
#pragma once

#include <optional>
#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

constexpr size_t kRoomBackgroundCount = 8;
constexpr size_t kRoomViewCount = 8;

// `rooms` holds the room slots with every instance and tile id assigned.
void WriteRoomChunk(ChunkContext& ctx, const std::vector<std::optional<Room>>& rooms);

// Writes one tile record (12 words); shared with the tile layers.
void WriteRoomTile(BlockImage& image, const RoomTile& tile);

}  // namespace assetwriter
