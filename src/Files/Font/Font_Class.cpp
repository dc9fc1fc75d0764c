/*
 * Builds a font's glyph table and answers lookups, widths and texture requests from it. The
 * box-table, sprite and FONT-entry routes each clear the font, collect glyph records and hand them
 * to LayGlyphs, which keeps the records in m_store and sorts pointers to them by character.
 * Lookup's binary search depends on that order, and both measuring and FindGlyph go through it.
 * FindGlyph alone also touches the glyph sheet, through m_cells, whose indices match m_glyphs.
 * Teardown runs through Clear, where the texture, sheet, face and records must go in a fixed
 * order.
 */
#include "Files/Font/Font_Class.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint16_t kMissingGlyph = 9647;  // the box drawn for a character the font lacks
// Words 0 to 10; word 10 is the glyph count, so the glyph offsets start 44 bytes into the entry.
constexpr uint32_t kEntryWords = 11;      // words of a FONT entry before its glyph offsets

FontFrameCounterFn g_frameCounter = nullptr;

// Saturates instead of wrapping: 40000 becomes 32767, not a negative number.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Compares the code alone, so glyphs sharing a code tie and the stable sort keeps them in creation
// order.
bool ByChar(const FontGlyph* a, const FontGlyph* b) { return a->ch < b->ch; }

// One UTF-16 unit of script text: one byte below 0x80, else three bytes when
// bit 0x20 of the first is set and two otherwise. Stops (returns false) at
// the zero byte, also inside a truncated character.
bool NextUnit(const uint8_t*& p, uint16_t* unit) {
    const uint8_t b0 = p[0];
    if (b0 == 0) return false;
    if (b0 < 0x80) {
        *unit = b0;
        p += 1;
        return true;
    }
    // Three-byte example: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. Two-byte example: C3 A9
    // gives 0xC0 | 0x29 = 0xE9.
    if ((b0 & 0x20) != 0) {
        // p[1] is tested first, so p[2] is not read when the string ends at p[1].
        if (p[1] == 0 || p[2] == 0) return false;
        *unit = static_cast<uint16_t>((b0 & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        p += 3;
        return true;
    }
    if (p[1] == 0) return false;
    *unit = static_cast<uint16_t>((b0 & 0x1F) << 6 | (p[1] & 0x3F));
    p += 2;
    return true;
}

}  // namespace

void Font_SetFrameCounter(FontFrameCounterFn counter) { g_frameCounter = counter; }
uint32_t Font_CurrentFrame() { return g_frameCounter != nullptr ? g_frameCounter() : 0; }

int32_t WideStringLength(const uint16_t* text) {
    if (text == nullptr) return 0;
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// ---------------------------------------------------------------- construction

CFontQL::CFontQL() { Clear(); }

CFontQL::CFontQL(const uint8_t* boxes, int32_t first, int32_t last, int32_t textureId) {
    Clear();
    SetFontName("debug");
    m_size = 10;
    m_optionA = 0;
    m_optionB = 3;
    m_first = first;
    m_last = last;
    m_border = 0.5f;
    std::vector<FontGlyph> glyphs;
    // A null box table leaves the font without glyphs, though the page entry below is still made.
    // Each box's width doubles as the advance.
    for (int32_t c = first; c <= last && boxes != nullptr; ++c) {
        const uint8_t* b = boxes + 4 * (c - first);
        glyphs.push_back({static_cast<uint16_t>(c), b[0], b[1], b[2], b[3], b[2], 0, 0});
    }
    LayGlyphs(std::move(glyphs));
    // Spans the whole 256 x 128 image, so box coordinates serve directly as page coordinates.
    // Clear does not release this entry; the destructor does.
    m_ownedEntry = new TPageEntry{0, 0, 256, 128, 0, 0, 256, 128, 256, 128, static_cast<int16_t>(textureId)};
    m_pageEntry = m_ownedEntry;
}

CFontQL::CFontQL(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
    Clear();
    SetFontName(fileName);
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // The requested range is narrowed to 0..255 before the file is loaded.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_optionA = 0;
    m_optionB = 3;
    LoadFontFile();
    if (m_ownTexture < 0) InitTexture();
}

CFontQL::CFontQL(int32_t sprite, const char* text, int32_t proportional, int32_t separation) {
    Clear();
    std::vector<uint16_t> codes;
    if (text != nullptr) {
        const auto* p = reinterpret_cast<const uint8_t*>(text);
        uint16_t u = 0;
        while (NextUnit(p, &u)) codes.push_back(u);
    }
    MakeSpriteFont(sprite, std::move(codes), proportional, separation);
}

CFontQL::CFontQL(int32_t sprite, const std::vector<uint16_t>& codes, int32_t proportional, int32_t separation) {
    Clear();
    MakeSpriteFont(sprite, codes, proportional, separation);
}

void CFontQL::MakeSpriteFont(int32_t sprite, std::vector<uint16_t> codes, int32_t proportional, int32_t separation) {
    const CSprite* s = Sprite_Data(sprite);
    // An unknown sprite leaves the font in its cleared state, with no glyphs and m_sprite at -1.
    if (s == nullptr) return;
    m_sprite = sprite;
    const bool hasSpace = std::find(codes.begin(), codes.end(), uint16_t{32}) != codes.end();
    // The frame index lives in a 16-bit field.
    const size_t kept = std::min<size_t>(codes.size(), static_cast<size_t>(std::clamp(s->frameCount, 0, 32767)));
    codes.resize(kept);
    if (!hasSpace) codes.push_back(32);
    std::vector<FontGlyph> glyphs;
    int32_t widest = 0;
    for (size_t j = 0; j < codes.size(); ++j) {
        // Without a proportional box the glyph spans the full sprite width, so the pen steps by
        // width plus separation.
        int32_t left = 0, right = s->width;
        const auto frame = static_cast<int32_t>(j);
        if (frame < s->frameCount && proportional == 1) {
            if (s->OnTexturePages()) {
                const TPageEntry* e = j < s->pageEntries.size() ? s->pageEntries[j] : nullptr;
                // A frame with no page entry counts as zero wide, so only the separation remains
                // as its advance.
                left = e != nullptr ? e->xOffset : 0;
                right = e != nullptr ? e->xOffset + e->cropWidth : 0;
            } else if (j < s->frameBitmaps.size() && s->frameBitmaps[j] != nullptr) {
                // The frame's bounding box of its visible pixels.
                int32_t* box = s->frameBitmaps[j]->GetBoundingBox();
                left = box[0];
                right = box[2];
                // The two box sources need different release calls: this one MEM_FREE, the frame
                // bounds below delete[].
                MEM_FREE(box);
            } else {
                int32_t* box = s->GetFrameBounds(frame);
                left = box[0];
                right = box[2];
                delete[] box;
            }
        }
        // With left 3, right 11 and separation 2 the advance is 10 and the offset -3, which pulls
        // the visible part back to the pen. The sum is 64-bit so that extreme separations reach
        // Clamp16 without overflowing.
        const int64_t advance = int64_t{right} + separation - left;
        glyphs.push_back(
            {codes[j], 0, 0, Clamp16(frame), Clamp16(s->height), Clamp16(advance), Clamp16(-int64_t{left}), 0});
        if (j < kept && codes[j] != 32) widest = std::max<int32_t>(widest, glyphs.back().advance);
    }
    // The space made here steps as far as the widest glyph (0 when alone).
    if (!hasSpace) glyphs.back().advance = Clamp16(widest);
    const auto count = static_cast<int32_t>(glyphs.size());
    LayGlyphs(std::move(glyphs));
    // After sorting, the front glyph has the lowest code. m_last comes from the glyph count, not
    // the highest code: 65, 66, 67 plus an added space give 32 and 36.
    m_first = m_glyphs.front()->ch;
    m_last = m_first + count;
}

CFontQL::~CFontQL() {
    Clear();
    delete m_ownedEntry;
}

// The old name is freed before the new one is copied, so name must not point at this font's own
// m_fontName.
void CFontQL::SetFontName(const char* name) {
    delete[] m_fontName;
    m_fontName = nullptr;
    if (name == nullptr) return;
    const size_t n = std::strlen(name);
    m_fontName = new char[n + 1];
    std::memcpy(m_fontName, name, n + 1);
}

// m_glyphs points into m_store, so m_store must not grow or be reordered afterwards without
// rebuilding the pointers. The line height becomes that of the tallest glyph, or 0 for an empty
// table.
void CFontQL::LayGlyphs(std::vector<FontGlyph> glyphs) {
    m_store = std::move(glyphs);
    m_glyphs.clear();
    m_glyphs.reserve(m_store.size());
    m_lineHeight = 0;
    for (FontGlyph& g : m_store) {
        m_glyphs.push_back(&g);
        m_lineHeight = std::max<int32_t>(m_lineHeight, g.height);
    }
    // Stable: of two glyphs for one code the one made first is found.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(), ByChar);
}

void CFontQL::Clear() {
    SetFontName(nullptr);
    m_xScale = m_yScale = 1.0f;
    m_size = 12;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    m_border = 0.0f;
    m_sprite = -1;
    // The texture and sheet go before m_store is cleared, because freeing the sheet writes -1, -1
    // back into the glyph records its cells hold.
    FreeTexture();
    m_sheet.Free();
    // The face reads from m_fileImage, so it is released before that memory is dropped.
    if (m_face != nullptr) ReleaseFace();
    m_fileImage.clear();
    m_fileImage.shrink_to_fit();
    m_cells.clear();
    m_glyphs.clear();
    m_store.clear();
    m_coverage.clear();
    m_imageWidth = m_imageHeight = 0;
    m_lineHeight = 0;
}

bool CFontQL::Load(uint8_t* block, uint32_t blockSize, uint32_t entry, const std::vector<uint32_t>* pageEntryOffsets) {
    Clear();
    const AssetBlock b{block, blockSize};
    uint32_t w[kEntryWords];
    for (uint32_t i = 0; i < kEntryWords; ++i)
        if (!b.U32(entry + 4 * i, &w[i])) return false;
    // Everything is checked before any field is taken.
    const uint32_t glyphCount = w[10];
    const uint64_t offsetsAt = uint64_t{entry} + 4 * kEntryWords;
    // The count is checked against the block before the vector below is sized from it, so an
    // absurd count fails here instead of causing a huge allocation. The product is 64-bit so it
    // cannot wrap.
    if (!b.Has(static_cast<uint32_t>(offsetsAt), uint64_t{glyphCount} * 4)) return false;
    // Offset 0 means no name and gives the empty text; a null from String means a bad offset and
    // fails the load.
    const char* fontName = w[1] != 0 ? b.String(w[1]) : "";
    if (fontName == nullptr) return false;
    const uint32_t pageAt = w[7];
    if (pageAt != 0) {
        if (!b.Has(pageAt, sizeof(TPageEntry))) return false;
        // The binary search needs the offset list in ascending order; an unsorted list could
        // reject a valid entry.
        if (pageEntryOffsets != nullptr &&
            !std::binary_search(pageEntryOffsets->begin(), pageEntryOffsets->end(), pageAt))
            return false;
    }
    std::vector<FontGlyph> glyphs(glyphCount);
    for (uint32_t i = 0; i < glyphCount; ++i) {
        uint32_t at = 0;
        b.U32(static_cast<uint32_t>(offsetsAt) + 4 * i, &at);
        if (!b.Has(at, sizeof(FontGlyph))) return false;
        std::memcpy(&glyphs[i], block + at, sizeof(FontGlyph));
        // Only the fixed 16 bytes are copied, not the kerning pairs behind them, so the count is
        // zeroed to match.
        glyphs[i].pairs = 0;
    }

    m_pageEntry = pageAt != 0 ? reinterpret_cast<TPageEntry*>(block + pageAt) : nullptr;
    m_size = static_cast<int32_t>(w[2]);
    m_bold = w[3] != 0;
    m_italic = w[4] != 0;
    // One word packs three values: the first character in the low 16 bits, option A in bits 16 to
    // 23, and option B plus one in the top byte. 0x04010020 gives first 32, A 1 and B 3. A zero
    // byte leaves that option at its current value.
    const uint32_t first = w[5];
    if (((first >> 16) & 0xFF) != 0) m_optionA = static_cast<int32_t>((first >> 16) & 0xFF);
    if ((first >> 24) != 0) m_optionB = static_cast<int32_t>(first >> 24) - 1;
    m_first = static_cast<int32_t>(first & 0xFFFF);
    m_last = static_cast<int32_t>(w[6]);
    if (m_pageEntry != nullptr) {
        // Copied out because an offset in the block need not be aligned for TPageEntry.
        TPageEntry e;
        std::memcpy(&e, m_pageEntry, sizeof e);
        m_imageWidth = e.w;
        m_imageHeight = e.h;
    }
    // Words 8 and 9 hold float bit patterns; an ordinary assignment would convert them as
    // integers.
    std::memcpy(&m_xScale, &w[8], 4);
    std::memcpy(&m_yScale, &w[9], 4);
    SetFontName(fontName);
    LayGlyphs(std::move(glyphs));
    return true;
}

// ---------------------------------------------------------------- lookup and measuring

int32_t CFontQL::Lookup(uint16_t code) const {
    // Runs at most twice: a miss retries with 9647, and a miss on that ends with -1.
    for (;;) {
        // Lower bound: the first glyph of the code when two share it.
        size_t low = 0, high = m_glyphs.size();
        // For codes 32, 65, 65, 66 and a search for 65, high drops to 2 and then 1, low rises to
        // 1, and index 1, the first 65, is found.
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (m_glyphs[middle]->ch < code)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < m_glyphs.size() && m_glyphs[low]->ch == code) return static_cast<int32_t>(low);
        if (code == kMissingGlyph) return -1;
        code = kMissingGlyph;
    }
}

FontGlyph* CFontQL::FindGlyph(uint16_t code) {
    const int32_t i = Lookup(code);
    if (i < 0) return nullptr;
    FontGlyph* g = m_glyphs[static_cast<size_t>(i)];
    // m_cells is empty for fonts without a sheet, whose glyphs are returned as they are.
    if (!m_cells.empty()) {
        const uint32_t frame = Font_CurrentFrame();
        if (g->x == -1 && g->y == -1) m_cells[static_cast<size_t>(i)] = m_sheet.Place(g, frame);
        // Only the cell that holds the glyph now is stamped.
        GlyphCell* cell = m_cells[static_cast<size_t>(i)];
        // The cell is null when the sheet has no cells, and an entry can still name a cell that
        // has since passed to another glyph.
        if (cell != nullptr && cell->glyph == g) cell->lastUse = frame;
    }
    return g;
}

// A character the font lacks measures as the 9647 box; 0 results only when that is absent too.
int32_t CFontQL::CharWidth(uint16_t code) const {
    const int32_t i = Lookup(code);
    return i < 0 ? 0 : m_glyphs[static_cast<size_t>(i)]->advance;
}

// Every unit counts, line breaks included, so the text is measured as a single line.
int32_t CFontQL::TextWidth(const uint16_t* text) const {
    if (text == nullptr) return 0;
    int32_t sum = 0;
    for (; *text != 0; ++text) sum += CharWidth(*text);
    return sum;
}

int32_t CFontQL::TextHeight(const uint16_t*) const { return m_lineHeight; }

FontGlyph* CFontQL::Glyph(int32_t i) const {
    return i >= 0 && static_cast<size_t>(i) < m_glyphs.size() ? m_glyphs[static_cast<size_t>(i)] : nullptr;
}

const GlyphCell* CFontQL::CellOf(int32_t i) const {
    // Null means either an index out of range or a glyph that has no cell at present.
    return i >= 0 && static_cast<size_t>(i) < m_cells.size() ? m_cells[static_cast<size_t>(i)] : nullptr;
}

// ---------------------------------------------------------------- textures

int64_t CFontQL::GetTexture() const {
    if (m_pageEntry == nullptr) return m_ownTexture;
    if (m_pageEntry == m_ownedEntry) return m_ownedEntry->page;
    return GR_TPE_Register(m_pageEntry);
}

void CFontQL::InitTexture() {
    // The old texture goes first, so a font failing the checks below ends with none.
    FreeTexture();
    if (m_sprite >= 0 || m_fontName == nullptr || m_fontName[0] == 0) return;
    // The coverage image needs one byte per pixel: 64 x 32 requires 2048. The product is taken in
    // size_t so large sizes do not overflow 32 bits.
    if (m_coverage.empty() || m_imageWidth < 1 || m_imageHeight < 1 ||
        m_coverage.size() < static_cast<size_t>(m_imageWidth) * static_cast<size_t>(m_imageHeight))
        return;
    m_ownTexture = GR_Texture_CreateFromAlpha(m_imageWidth, m_imageHeight, m_coverage.data());
}

void CFontQL::FreeTexture() {
    if (m_ownTexture >= 0) {
        // A run-time font's own texture is its sheet's: the cells are emptied
        // with it, so nothing writes to the freed texture.
        if (m_ownTexture == m_sheet.textureId) {
            m_sheet.Free();
            // Entries are nulled, not removed, so m_cells stays parallel to m_glyphs and FindGlyph
            // still takes the sheet path.
            std::fill(m_cells.begin(), m_cells.end(), nullptr);
        }
        GR_Texture_Free(m_ownTexture);
    }
    // Resetting the id makes a repeated call harmless, as when Clear follows an earlier
    // FreeTexture.
    m_ownTexture = -1;
}
