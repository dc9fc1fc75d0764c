// TPAG and TXTR: texture page entries and texture pages.
//
// TPAG data {u32 count, count u32 offsets of entries}; an entry is eleven u16 (x, y, width, height, x offset,
// y offset, crop width, crop height, full width, full height, texture page index), padded to 24 bytes.
// TXTR data {u32 count, count u32 offsets of records}; a record is {u32 flags, u32 offset of the PNG image};
// the images follow the records, each padded to a multiple of four bytes.
#pragma once

#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

void WriteTexturePageChunk(ChunkContext& ctx, const std::vector<TexturePageEntry>& entries);
void WriteTextureChunk(ChunkContext& ctx, const std::vector<Texture>& textures);

}  // namespace assetwriter
