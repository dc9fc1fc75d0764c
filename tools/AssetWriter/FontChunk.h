// FONT: the font table, and the TPAG chunk its glyph textures point into.
//
// FONT data {u32 count N, N u32 offsets of entries}; offset 0 is an empty slot. An entry is eleven words: name
// (string offset), typeface name (string offset), size, bold, italic, the first word (bits 0-15 the first
// character, bits 16-23 option A, bits 24-31 option B + 1), last, the offset of its TPAG entry (0 for none),
// x scale and y scale (floats), the glyph count G; then G offsets of glyph records. A glyph record is eight
// 16-bit fields {char, x, y, width, height, advance, offset, pair count} followed by pair count 4-byte kerning
// pairs. The chunk ends with the code table: 256 u16 character codes, its last 512 bytes.
//
// The entries name TPAG entries by index; as for sprites, SetFontChunks writes both chunks and takes the
// entries' offsets from the first of the two build passes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetModel.h"
#include "AssetWriter.h"

namespace assetwriter {

struct FontGlyphRecord {
    uint16_t ch = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t advance = 0, offset = 0;
    std::vector<uint32_t> pairs{};  // written after the record, their number in its last field
};

struct Font {
    std::string name{};
    std::string fontName = "Arial";
    int32_t size = 12;
    int32_t bold = 0, italic = 0;
    // The whole first word: the first character with options A and B + 1 above it.
    uint32_t firstWord = 32;
    int32_t last = 127;
    int32_t pageEntry = -1;  // TPAG entry index, -1 for none
    float xScale = 1.0f, yScale = 1.0f;
    std::vector<FontGlyphRecord> glyphs{};  // in ascending character order
};

// The game's table: codes 0-127 map to themselves, 128-255 to 63.
std::array<uint16_t, 256> DefaultFontCodeTable();

// Writes one FONT entry (without the chunk's code table) whose page entry names an entry of a TPAG table of
// entryCount entries whose data starts at tpagStart.
void WriteFont(BlockImage& img, const Font& f, uint32_t tpagStart, uint32_t entryCount);

// Writes the FONT chunk and the TPAG chunk of w from these (an unset font is an empty slot); replaces any
// entries added with AddTexturePageEntry.
void SetFontChunks(AssetWriter& w, std::vector<std::optional<Font>> fonts, std::vector<TexturePageEntry> pageEntries,
                   std::array<uint16_t, 256> codeTable = DefaultFontCodeTable());

}  // namespace assetwriter
