// SPRT, FONT and TPAG together: sprites and fonts whose images share the block's texture page entries.
//
// SetSpriteChunks and SetFontChunks each write a TPAG of their own; a block that has both needs one table that
// both name by index. The layouts are those of SpriteChunk.h, FontChunk.h and TextureChunk.h.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "AssetModel.h"
#include "AssetWriter.h"
#include "FontChunk.h"
#include "SpriteChunk.h"

namespace assetwriter {

// Writes the SPRT, FONT and TPAG chunks of w; the sprites' frames and the fonts' page entries are indices into
// pageEntries. An unset sprite or font is an empty slot. Replaces any entries added with AddTexturePageEntry.
void SetGraphicChunks(AssetWriter& w, std::vector<std::optional<Sprite>> sprites,
                      std::vector<std::optional<Font>> fonts, std::vector<TexturePageEntry> pageEntries,
                      std::array<uint16_t, 256> codeTable = DefaultFontCodeTable());

}  // namespace assetwriter
