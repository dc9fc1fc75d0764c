// Run-time fonts: the font file read through FreeType, its glyph table, and
// the glyph sheet whose cells glyphs are rendered into on first lookup.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kClearTexel = 0x00FFFFFFu;  // white, alpha 0 (bytes B, G, R, A)
constexpr int32_t kBytesPerTexel = 4;
constexpr int64_t kMinSheet = 512;
constexpr int64_t kMinCellsPerSheet = 20;

// 26.6 fixed point to whole pixels, rounded up.
int64_t Ceil64(int64_t v) { return (v + 63) >> 6; }

int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// The coverage of column c of a bitmap row as an alpha byte.
uint8_t Coverage(const FT_Bitmap& bm, const uint8_t* row, uint32_t c) {
    switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_MONO:
            return (row[c >> 3] & (0x80u >> (c & 7))) != 0 ? 255 : 0;
        case FT_PIXEL_MODE_GRAY2:
            return static_cast<uint8_t>(((row[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 63);
        case FT_PIXEL_MODE_GRAY4:
            return static_cast<uint8_t>(((row[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 7);
        default:
            return row[c];
    }
}

}  // namespace

// ---------------------------------------------------------------- the sheet

GlyphSheet::~GlyphSheet() { Free(); }

bool GlyphSheet::Init(int32_t w, int32_t h, FT_FaceRec_* f, int32_t cellW, int32_t cellH) {
    Free();
    face = f;
    gapX = gapY = 2;
    cellWidth = cellW;
    cellHeight = cellH;
    textureId = GR_Texture_Create(w, h, false);
    texture = GR_Texture_GetDeviceTexture(textureId);
    if (texture == nullptr || texture->systemCopy == nullptr || cellWidth < 0 || cellHeight < 0) {
        texture = nullptr;
        return false;
    }
    width = texture->Width();
    height = texture->Height();
    auto* texels = reinterpret_cast<uint32_t*>(texture->systemCopy);
    std::fill(texels, texels + static_cast<size_t>(width) * static_cast<size_t>(height), kClearTexel);
    GR_D3D_UpdateTextureRect(texture, 0, 0, width, height);
    const int64_t across = (int64_t{width} - 4) / (cellWidth + gapX);
    const int64_t down = (int64_t{height} - 4) / (cellHeight + gapY);
    cellCount = across > 0 && down > 0 ? static_cast<int32_t>(across * down) : 0;
    int32_t x = gapX, y = gapY;
    for (int32_t i = 0; i < cellCount; ++i) {
        auto* c = new GlyphCell();
        c->x = x;
        c->y = y;
        c->prev = tail;
        if (tail != nullptr) tail->next = c;
        if (head == nullptr) head = c;
        tail = c;
        x += cellWidth + gapX;
        if (x > width - cellWidth) {
            x = gapX;
            y += cellHeight + gapY;
        }
    }
    return true;
}

void GlyphSheet::Free() {
    for (GlyphCell* c = head; c != nullptr;) {
        GlyphCell* next = c->next;
        if (c->glyph != nullptr) c->glyph->x = c->glyph->y = -1;
        delete c;
        c = next;
    }
    head = tail = nullptr;
    cellCount = 0;
    texture = nullptr;
    textureId = -1;
    face = nullptr;
}

GlyphCell* GlyphSheet::Place(FontGlyph* glyph, uint32_t frame) {
    GlyphCell* c = tail;
    if (c == nullptr || texture == nullptr || face == nullptr) return nullptr;
    // The least recently placed cell becomes the most recent.
    if (c != head) {
        tail = c->prev;
        tail->next = nullptr;
        c->prev = nullptr;
        c->next = head;
        head->prev = c;
        head = c;
    }
    if (c->glyph != nullptr) {
        // Vertices of this frame still sample the old glyph.
        if (c->lastUse == frame) GraphicsFlush();
        c->glyph->x = c->glyph->y = -1;
    }
    c->glyph = glyph;
    glyph->x = Clamp16(c->x);
    glyph->y = Clamp16(c->y);

    uint8_t* texels = texture->systemCopy;
    const size_t stride = static_cast<size_t>(kBytesPerTexel) * static_cast<size_t>(width);
    for (int32_t r = 0; r < cellHeight; ++r) {
        auto* row = reinterpret_cast<uint32_t*>(texels + static_cast<size_t>(c->y + r) * stride) + c->x;
        std::fill(row, row + cellWidth, kClearTexel);
    }
    const FT_UInt index = FT_Get_Char_Index(face, glyph->ch);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int64_t top = Ceil64(int64_t{face->size->metrics.ascender} - face->glyph->metrics.horiBearingY);
        const uint32_t pitch = static_cast<uint32_t>(bm.pitch < 0 ? -bm.pitch : bm.pitch);
        const uint32_t columns = std::min<uint32_t>(bm.width, static_cast<uint32_t>(cellWidth));
        for (uint32_t r = 0; r < bm.rows && bm.buffer != nullptr; ++r) {
            const int64_t cellRow = top + r;
            if (cellRow < 0 || cellRow >= cellHeight) continue;
            // A negative pitch stores the rows bottom first.
            const uint8_t* src = bm.buffer + static_cast<size_t>(bm.pitch < 0 ? bm.rows - 1 - r : r) * pitch;
            uint8_t* dst = texels + static_cast<size_t>(c->y + cellRow) * stride + static_cast<size_t>(c->x) * 4;
            for (uint32_t col = 0; col < columns; ++col) dst[col * 4 + 3] = Coverage(bm, src, col);
        }
    }
    GR_D3D_UpdateTextureRect(texture, c->x, c->y, cellWidth, cellHeight);
    return c;
}

// ---------------------------------------------------------------- the font file

void CFontQL::ReleaseFace() {
    m_sheet.Free();
    FT_Done_Face(m_face);
    m_face = nullptr;
}

void CFontQL::LoadFontFile() {
    m_fileImage.clear();
    const char* name = GetFontName();
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(name, &length);
    if (bytes == nullptr) {
        g_pDebugConsole->Output("FreeType :: unable to find font file %s\n", name);
        return;
    }
    m_fileImage.assign(bytes, bytes + std::max(length, 0));
    MEM_FREE(bytes);

    FT_Face face = nullptr;
    FT_Error e = FT_New_Memory_Face(Font_FreeTypeLibrary(), m_fileImage.data(),
                                    static_cast<FT_Long>(m_fileImage.size()), 0, &face);
    if (e != 0) {
        g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n", e, e, name);
        m_fileImage.clear();
        return;
    }
    m_face = face;
    // Height in 26.6 points at FreeType's default 72 dpi: the size is pixels.
    e = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(int64_t{m_size} * 64), 0, 0);
    if (e != 0) {
        g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n", e, e);
        ReleaseFace();
        m_fileImage.clear();
        return;
    }
    e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    if (e != 0) {
        g_pDebugConsole->Output("FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n",
                                e, e);
        ReleaseFace();
        m_fileImage.clear();
        return;
    }

    std::vector<FontGlyph> glyphs;
    // The largest cell any of the font's own glyphs needs.
    int64_t needWidth = 1, needHeight = 1;
    // Glyph 0 is the space: never rendered (x and y 0), so never placed.
    int16_t spaceAdvance = 0;
    if (FT_Load_Char(face, 32, FT_LOAD_DEFAULT) == 0) spaceAdvance = Clamp16(Ceil64(face->glyph->metrics.horiAdvance));
    glyphs.push_back({32, 0, 0, 0, 0, spaceAdvance, 0, 0});
    const int64_t ascender = face->size->metrics.ascender;
    FT_UInt index = 0;
    // Text reaches fonts as UTF-16 units, so characters beyond 0xFFFF, which
    // no unit can name, are left out of the table.
    for (FT_ULong ch = FT_Get_First_Char(face, &index); index != 0; ch = FT_Get_Next_Char(face, ch, &index)) {
        if (ch > 0xFFFF) continue;
        FontGlyph g{static_cast<uint16_t>(ch), -1, -1, 0, 0, 0, 0, 0};
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            g.width = Clamp16(Ceil64(m.width));
            g.height = Clamp16(Ceil64(ascender - m.horiBearingY + m.height));
            g.advance = Clamp16(Ceil64(m.horiAdvance));
            g.offset = Clamp16(Ceil64(m.horiBearingX));
            needWidth = std::max<int64_t>(needWidth, g.width);
            needHeight = std::max<int64_t>(needHeight, g.height);
        }
        glyphs.push_back(g);
    }

    // A cell is the face's widest advance by its line height, but never more
    // than twice what the font's largest glyph needs: a damaged face can
    // state metrics far beyond any glyph it holds, and the sheet is sized
    // from the cells.
    const int64_t cellWidth = std::clamp<int64_t>(Ceil64(face->size->metrics.max_advance), 1, 2 * needWidth);
    const int64_t cellHeight = std::clamp<int64_t>(Ceil64(face->size->metrics.height), 1, 2 * needHeight);
    const int64_t largest = std::max<int64_t>(GR_D3D_GetMaxTextureSize(), 1);
    if (cellWidth + 4 > largest || cellHeight + 4 > largest) {
        g_pDebugConsole->Output(
            "FreeType :: font %s at size %d needs glyph cells of %lld x %lld pixels, more than the device's largest "
            "texture of %lld x %lld: the font has no glyphs\n",
            name, m_size, static_cast<long long>(cellWidth), static_cast<long long>(cellHeight),
            static_cast<long long>(largest), static_cast<long long>(largest));
        ReleaseFace();
        m_fileImage.clear();
        return;
    }
    LayGlyphs(std::move(glyphs));
    m_lineHeight = static_cast<int32_t>(Ceil64(face->size->metrics.height));

    // The sheet holds at least 20 cells where the device allows it.
    const int64_t cell = (cellHeight + 4) * (cellWidth + 4);
    int64_t s = kMinSheet;
    while (cell > 0 && s < largest && s * s / cell < kMinCellsPerSheet) s *= 2;
    s = std::min(s, largest);
    m_cells.assign(m_glyphs.size(), nullptr);
    m_sheet.Init(static_cast<int32_t>(s), static_cast<int32_t>(s), face, static_cast<int32_t>(cellWidth),
                 static_cast<int32_t>(cellHeight));
    m_ownTexture = m_sheet.textureId;
    m_border = 0.0f;
}
