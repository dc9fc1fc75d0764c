/*
 * Writes a single font entry with its glyph records, and supplies the default code table. Glyph
 * offsets are reserved as zeros and patched as each record's position becomes known.
 */
#include "FontChunk.h"

namespace assetwriter {

namespace {

constexpr uint32_t kPageEntryBytes = 24;  // eleven u16, padded to four bytes

}  // namespace

void WriteFont(BlockImage& img, const Font& f, uint32_t tpagStart, uint32_t entryCount) {
    img.PutStringRef(f.name);
    img.PutStringRef(f.fontName);
    for (int32_t v : {f.size, f.bold, f.italic}) img.PutS32(v);
    img.PutU32(f.firstWord);
    img.PutS32(f.last);
    if (f.pageEntry < 0) {
        img.PutU32(0);
    } else {
        if (static_cast<uint32_t>(f.pageEntry) >= entryCount) throw AssetWriterError("font names no TPAG entry");
        // Skips the table's count word and its offsets, then the earlier entries. With 3 entries,
        // index 2 lies at tpagStart + 4 + 12 + 48, which is tpagStart + 64.
        img.PutU32(tpagStart + 4 + 4 * entryCount + kPageEntryBytes * static_cast<uint32_t>(f.pageEntry));
    }
    img.PutF32(f.xScale);
    img.PutF32(f.yScale);
    img.PutU32(static_cast<uint32_t>(f.glyphs.size()));
    const uint32_t slots = img.Pos();
    img.PutZeros(4 * f.glyphs.size());
    for (uint32_t i = 0; i < f.glyphs.size(); ++i) {
        const FontGlyphRecord& g = f.glyphs[i];
        // The pair count is narrowed to int16_t below, whose largest value is 32767.
        if (g.pairs.size() > 32767) throw AssetWriterError("too many kerning pairs");
        img.PatchU32(slots + 4 * i, img.Pos());
        img.PutU16(g.ch);
        for (int16_t v : {g.x, g.y, g.width, g.height, g.advance, g.offset, static_cast<int16_t>(g.pairs.size())})
            img.PutU16(static_cast<uint16_t>(v));
        for (uint32_t p : g.pairs) img.PutU32(p);
    }
}

std::array<uint16_t, 256> DefaultFontCodeTable() {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>(i < 128 ? i : 63);
    return t;
}

}  // namespace assetwriter
