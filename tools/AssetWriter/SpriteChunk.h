// SPRT: the sprite table, and the TPAG chunk its frames point into.
//
// SPRT data {u32 count, count u32 offsets of entries}; offset 0 is an empty slot. An entry is fifteen words:
// name (string offset), width, height, box left, right, bottom, top, transparent, smooth, preload, box mode,
// precise, x origin, y origin, frame count F. An ordinary sprite (F >= 0) follows with F offsets of TPAG
// entries (0 for none), the mask count M and M masks, each `height` rows of (width + 7) / 8 bytes, most
// significant bit first, 1 solid. A special sprite (F = -1) follows with a skipped word, its kind, a skipped
// word, then the kind's data: for kind 2 the skeleton text length, the atlas text length, the page image
// length, the page width and height, then the three byte runs (the two texts stored
// under the engine's skeleton text transform, Skeleton_Scramble).
//
// The frames name TPAG entries by index, so the SPRT writer needs the TPAG layout, which comes later in the
// block: SetSpriteChunks writes both chunks and takes the entries' offsets from the first of the two build
// passes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetModel.h"
#include "AssetWriter.h"

namespace assetwriter {

struct Sprite {
    std::string name{};
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
    int32_t transparent = 1, smooth = 0, preload = 1;
    int32_t bboxMode = 0;
    int32_t precise = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    // Ordinary sprites: one TPAG entry index per frame, -1 for none.
    std::vector<int32_t> frames{};
    // width * height bytes each, non-zero solid; packed by the writer.
    std::vector<std::vector<uint8_t>> masks{};
    // When set, written in place of the packed masks after a mask count of rawMaskCount (damaged entries,
    // stray low bits).
    std::optional<std::vector<uint8_t>> rawMasks{};
    int32_t rawMaskCount = 0;
    // Special sprites: a kind other than 0 writes F = -1.
    int32_t specialKind = 0;
    std::vector<uint8_t> specialData{};  // written after the three special words (kinds other than 2)
    std::string skeletonText{}, atlasText{};
    std::vector<uint8_t> pageImage{};
    int32_t pageWidth = 0, pageHeight = 0;
};

// Packs one mask of width x height bytes into rows of (width + 7) / 8 bytes.
std::vector<uint8_t> PackSpriteMask(const std::vector<uint8_t>& mask, int32_t width, int32_t height);

// Writes one SPRT entry whose frames name entries of a TPAG table of entryCount entries whose data starts at
// tpagStart (SetSpriteChunks and SetGraphicChunks).
void WriteSprite(BlockImage& img, const Sprite& s, uint32_t tpagStart, uint32_t entryCount);

// Writes the SPRT chunk and the TPAG chunk of w from these (an unset sprite is an empty slot); replaces any
// entries added with AddTexturePageEntry.
void SetSpriteChunks(AssetWriter& w, std::vector<std::optional<Sprite>> sprites,
                     std::vector<TexturePageEntry> pageEntries);

}  // namespace assetwriter
