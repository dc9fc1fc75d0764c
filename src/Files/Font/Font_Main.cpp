/*
 * Keeps the program's fonts in one table, where a font's index is its position and its name sits
 * at the same index in a second list. Font_Load fills the table from an asset chunk, and later
 * calls append to it, replace fonts in place or empty a slot. Emptied slots stay as null, so
 * indices already handed out keep their meaning and lookups must allow for holes. The table owns
 * its fonts and names, and Font_Init must delete the fonts before it swaps the FreeType library
 * their faces came from. The built-in default font is made here too but is handed to the caller
 * instead of entering the table.
 */
#include "Files/Font/Font_Main.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_BlockPages.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// 256 codes of two bytes each, at the very end of the chunk.
constexpr uint32_t kCodeTableBytes = 512;

// fonts and names run in parallel and must keep the same length. Both hold owning raw pointers,
// and null marks an empty slot.
struct FontTable {
    std::vector<CFontQL*> fonts;
    std::vector<std::string*> names;
    const uint16_t* codes = nullptr;  // into the block, or codeCopy
    std::vector<uint16_t> codeCopy;   // the table, aligned
    FT_Library library = nullptr;
};

FontTable& Table() {
    // Built on the first call, so it is ready whenever it is first needed.
    static FontTable t;
    return t;
}

// Empty slots need no test, since deleting null does nothing. The code table and the library are
// left to the callers.
void EmptyTable() {
    FontTable& t = Table();
    for (CFontQL* f : t.fonts) delete f;
    for (std::string* n : t.names) delete n;
    t.fonts.clear();
    t.names.clear();
    t.fonts.shrink_to_fit();
    t.names.shrink_to_fit();
}

int32_t Append(CFontQL* font) {
    FontTable& t = Table();
    // Grows by five slots at a time: 5 fonts in a full table make room for 10.
    if (t.fonts.size() == t.fonts.capacity()) {
        t.fonts.reserve(t.fonts.size() + 5);
        t.names.reserve(t.fonts.size() + 5);
    }
    const auto index = static_cast<int32_t>(t.fonts.size());
    t.fonts.push_back(font);
    // The name carries the index, so the font in slot 3 is called __newfont3. Slots emptied by
    // Font_Delete are not reused here.
    t.names.push_back(new std::string("__newfont" + std::to_string(index)));
    return index;
}

bool InRange(int32_t index) { return index >= 0 && static_cast<size_t>(index) < Table().fonts.size(); }

// Takes ownership of the font either way: a bad index deletes it. The name list is not touched, so
// a replaced font keeps its slot's name.
bool Store(int32_t index, CFontQL* font) {
    if (!InRange(index)) {
        delete font;
        return false;
    }
    delete Table().fonts[static_cast<size_t>(index)];
    Table().fonts[static_cast<size_t>(index)] = font;
    return true;
}

// The characters of the sprite's frames from first on: through the code
// table (byTable) where it has an entry, else first + i itself.
std::vector<uint16_t> SpriteCodes(int32_t sprite, int32_t first, bool byTable) {
    const CSprite* s = Sprite_Data(sprite);
    // A missing sprite yields no codes, and the cap of 0x10000 is the number of distinct 16-bit
    // codes.
    const int32_t frames = s != nullptr ? std::clamp(s->frameCount, 0, 0x10000) : 0;
    const uint16_t* table = byTable ? Font_CodeTable() : nullptr;
    std::vector<uint16_t> codes;
    for (int32_t i = 0; i < frames; ++i) {
        // Summed in 64 bits so that a large first cannot overflow. With first 250, frame 5 gives
        // 255 and goes through the table, while frame 6 gives 256 and stands for itself.
        const int64_t c = int64_t{first} + i;
        codes.push_back(table != nullptr && c >= 0 && c <= 255 ? table[c] : static_cast<uint16_t>(c & 0xFFFF));
    }
    return codes;
}

}  // namespace

// ---------------------------------------------------------------- table

void Font_Init() {
    FontTable& t = Table();
    // The fonts first: their faces belong to the library being replaced.
    EmptyTable();
    if (t.library != nullptr) FT_Done_FreeType(t.library);
    t.library = nullptr;
    const FT_Error e = FT_Init_FreeType(&t.library);
    // After a failure the library stays null, which is what Font_FreeTypeLibrary then returns.
    if (e != 0) {
        g_pDebugConsole->Output("Error while initialising FreeType %d\n", e);
        t.library = nullptr;
    }
    // The pointer leads into codeCopy, so the two are reset together.
    t.codes = nullptr;
    t.codeCopy.clear();
}

FT_LibraryRec_* Font_FreeTypeLibrary() { return Table().library; }

// Replaces the whole table. The chunk holds a count, that many entry offsets and, in its last
// bytes, the code table. A false return leaves no fonts and no code table behind.
bool Font_Load(const AssetChunk& chunk) {
    FontTable& t = Table();
    EmptyTable();
    t.codes = nullptr;
    t.codeCopy.clear();
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return false;
    // Computed in 64 bits so that a huge count cannot wrap. Two fonts need at least 2 * 4 + 4 +
    // 512 = 524 bytes.
    if (uint64_t{count} * 4 + 4 + kCodeTableBytes > chunk.length) return false;
    const AssetBlock& b = *chunk.block;
    // A FONT entry's page entry must be one TPAG lists, so that it carries the
    // texture id TXTR gave it.
    const std::vector<uint32_t> pages = AssetBlock_PageEntryOffsets(b);
    // Starting from nulls lets EmptyTable clean up correctly when loading stops halfway.
    t.fonts.assign(count, nullptr);
    t.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        chunk.U32(4 + 4 * i, &entry);
        // An offset of 0 leaves a hole, so later fonts keep the index the chunk gives them.
        if (entry == 0) continue;
        uint32_t nameAt = 0;
        const char* name = nullptr;
        // A name offset of 0 is allowed and gives an empty name; a non-zero one that yields no
        // string fails the load.
        if (!b.U32(entry, &nameAt) || (nameAt != 0 && (name = b.String(nameAt)) == nullptr)) {
            EmptyTable();
            return false;
        }
        auto* font = new CFontQL();
        // The block is the loader's writable image; page entries are read
        // in place and the drawers may adjust them.
        if (!font->Load(const_cast<uint8_t*>(b.base), b.size, entry, &pages)) {
            // The font is not in the table yet, so EmptyTable would miss it.
            delete font;
            EmptyTable();
            return false;
        }
        t.fonts[i] = font;
        t.names[i] = new std::string(name != nullptr ? name : "");
    }
    // The length check above keeps this subtraction from reaching below the chunk's start.
    const uint32_t codesAt = chunk.start + chunk.length - kCodeTableBytes;
    t.codeCopy.resize(256);
    // Copied bytewise, since the table's place in the block need not be aligned for 16-bit reads.
    std::memcpy(t.codeCopy.data(), b.base + codesAt, kCodeTableBytes);
    t.codes = t.codeCopy.data();
    return true;
}

const uint16_t* Font_CodeTable() { return Table().codes; }

int32_t Font_Number() { return static_cast<int32_t>(Table().fonts.size()); }

// Null stands for both an index out of range and an empty slot.
CFontQL* Font_Data(int32_t index) { return InRange(index) ? Table().fonts[static_cast<size_t>(index)] : nullptr; }

bool Font_Exists(int32_t index) { return Font_Data(index) != nullptr; }

// The pointer belongs to the table and lasts until the name is deleted with its font or the table
// is emptied.
const char* Font_Name(int32_t index) {
    if (!Font_Exists(index)) return "<undefined>";
    const std::string* n = Table().names[static_cast<size_t>(index)];
    return n != nullptr ? n->c_str() : "";
}

// Compares exactly, case included, and returns the lowest index when names repeat.
int32_t Font_Find(const char* name) {
    if (name == nullptr) return -1;
    const FontTable& t = Table();
    for (size_t i = 0; i < t.fonts.size(); ++i) {
        if (t.fonts[i] != nullptr && t.names[i] != nullptr && *t.names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    return Append(new CFontQL(fileName, size, bold, italic, first, last));
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, int32_t proportional, int32_t separation) {
    // Passing true sends codes 0 to 255 through the loaded code table, if there is one.
    return Append(new CFontQL(sprite, SpriteCodes(sprite, first, true), proportional, separation));
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* text, int32_t proportional, int32_t separation) {
    return Append(new CFontQL(sprite, text, proportional, separation));
}

bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last) {
    // Tested before the new font is built, so a bad index costs no loading. An empty slot passes
    // and can be filled again.
    if (!InRange(index)) return false;
    return Store(index, new CFontQL(fileName, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, int32_t proportional, int32_t separation) {
    if (!InRange(index)) return false;
    // Passing false takes the codes as first + i, without the code table.
    return Store(index, new CFontQL(sprite, SpriteCodes(sprite, first, false), proportional, separation));
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* text, int32_t proportional, int32_t separation) {
    if (!InRange(index)) return false;
    return Store(index, new CFontQL(sprite, text, proportional, separation));
}

bool Font_Delete(int32_t index) {
    if (!Font_Exists(index)) return false;
    FontTable& t = Table();
    delete t.fonts[static_cast<size_t>(index)];
    delete t.names[static_cast<size_t>(index)];
    // The slot is cleared rather than erased, which would shift the indices of later fonts.
    t.fonts[static_cast<size_t>(index)] = nullptr;
    t.names[static_cast<size_t>(index)] = nullptr;
    return true;
}

void Font_InitTextures() {
    for (CFontQL* f : Table().fonts)
        if (f != nullptr) f->InitTexture();
}

void Font_FreeTextures() {
    for (CFontQL* f : Table().fonts)
        if (f != nullptr) f->FreeTexture();
}

void Font_Shutdown() {
    // Textures go first, while the fonts that hold them still exist. Font_Init then deletes the
    // fonts and leaves an empty table with a new library.
    Font_FreeTextures();
    Font_Init();
}

// ---------------------------------------------------------------- default font

namespace {

// Widths of codes 32-136 (also their advances) and the bands the boxes lie
// in: {first code of the band, y, height, x of the band's first box}; in a
// band each box starts one texel after the one before. The space lies at the
// sheet's right edge and code 136 one row above the last band.
constexpr uint8_t kWidths[105] = {
    7,  7,  7,  12, 10, 15, 11, 9,  7,  7,  10, 10, 7,  5,  6,  9,  11, 10, 10, 9,  11, 10, 10, 10, 11, 10, 6,
    6,  9,  10, 10, 9,  13, 11, 11, 10, 11, 10, 10, 10, 11, 5,  9,  10, 10, 12, 12, 11, 11, 11, 10, 10, 10, 11,
    10, 15, 11, 10, 10, 6,  11, 6,  9,  10, 9,  9,  11, 9,  10, 11, 8,  10, 11, 5,  7,  9,  5,  15, 10, 10, 10,
    10, 8,  8,  8,  8,  11, 13, 10, 10, 9,  8,  4,  8,  8,  14, 11, 13, 12, 11, 18, 12, 16, 14, 13};
struct Band {
    int32_t first, y, height, x;
};
constexpr Band kBands[] = {{32, 2, 13, 7},  {48, 17, 13, 1}, {64, 32, 13, 0}, {80, 48, 15, 1},
                           {96, 65, 14, 1}, {112, 81, 15, 1}, {128, 104, 13, 1}};

// Expands the bands into four bytes per code, x, y, width and height, beginning at code 32.
struct DefaultBoxes {
    uint8_t b[105 * 4];
    DefaultBoxes() : b{} {
        constexpr int32_t bands = static_cast<int32_t>(sizeof kBands / sizeof kBands[0]);
        for (int32_t i = 0; i < bands; ++i) {
            // A band ends where the next begins; the last stops before kDefaultFontLast, and code
            // 136 is set by hand below.
            const int32_t end = i + 1 < bands ? kBands[i + 1].first : kDefaultFontLast;
            int32_t x = kBands[i].x;
            for (int32_t c = kBands[i].first; c < end; ++c) {
                // Skipped without moving x, so code 33 gets the first band's x of 7. It is 7 wide,
                // which puts code 34 at 7 + 7 + 1 = 15.
                if (c == 32) continue;
                Set(c, x, kBands[i].y, kBands[i].height);
                x += kWidths[c - 32] + 1;
            }
        }
        Set(32, 255, 2, 13);
        Set(136, 134, 103, 13);
    }
    void Set(int32_t code, int32_t x, int32_t y, int32_t h) {
        // Code 65 lands at byte 4 * 33 = 132, with x 14, y 32, width 11 and height 13. Coordinates
        // must fit a byte, or the casts would wrap them.
        uint8_t* p = b + 4 * (code - 32);
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(y);
        p[2] = kWidths[code - 32];
        p[3] = static_cast<uint8_t>(h);
    }
};

}  // namespace

const uint8_t* Font_DefaultBoxes() {
    // Built once on the first call, so the returned pointer stays valid while the program runs.
    static const DefaultBoxes boxes;
    return boxes.b;
}

CFontQL* Font_CreateDefault(int32_t textureId) {
    // The font stays outside the table, so emptying the table does not delete it and it has no
    // index.
    return new CFontQL(Font_DefaultBoxes(), kDefaultFontFirst, kDefaultFontLast, textureId);
}
