// One font: its glyph table and the measuring and drawing of UTF-16 text.
//
// A font's glyphs come from one of four places: a FONT entry of the asset
// block (rectangles on a texture page), a font file rendered through
// FreeType into a glyph sheet on demand (run-time fonts), the frames of a
// sprite (sprite fonts), or the built-in default font's box table on the
// texture pack's glyph image.
//
// Units: pixels; angles in degrees; colours script colours 0x00BBGGRR with a
// separate alpha 0..1. Text is UTF-16, zero-terminated. Positions are room
// (view) coordinates; z is the current drawing depth.
//
// Ownership: a font owns its glyph records (FONT records are copied out of
// the block), its glyph pointer array, a run-time font's file image, face,
// sheet texture and cells, and the default font's page entry. A FONT font's
// page entry points into the asset block, which outlives the font.
//
// Batching: a lookup of a run-time font's glyph may flush the vertex batch
// (GlyphSheet::Place overwrites a cell that this frame's vertices still
// sample), so every glyph is looked up before its vertices are taken.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct TPageEntry;
struct DeviceTexture;
struct FT_FaceRec_;
struct FT_LibraryRec_;

// One glyph; the same 16 bytes in the FONT chunk and in memory.
struct FontGlyph {
    uint16_t ch;      // character code (UTF-16 unit)
    int16_t x, y;     // rectangle on the glyph texture; -1, -1: not in the sheet yet
    int16_t width;    // rectangle width; a sprite font's frame index
    int16_t height;   // rectangle height; a sprite font's sprite height
    int16_t advance;  // pen step after the glyph
    int16_t offset;   // added to the pen x to place the glyph
    int16_t pairs;    // kerning pairs that follow a stored record; 0 in memory
};
static_assert(sizeof(FontGlyph) == 16, "stored layout");

// One cell of a run-time font's glyph sheet.
struct GlyphCell {
    GlyphCell* next = nullptr;
    GlyphCell* prev = nullptr;
    FontGlyph* glyph = nullptr;  // the glyph it holds, null when none
    int32_t x = 0, y = 0;        // top-left on the sheet, pixels
    uint32_t lastUse = 0;        // displayed-frame counter at the last lookup of its glyph
};

// A run-time font's glyph texture, cut into equal cells. Cells are handed
// out in order of placement: the least recently placed one is reused.
class GlyphSheet {
  public:
    GlyphSheet() = default;
    ~GlyphSheet();
    GlyphSheet(const GlyphSheet&) = delete;
    GlyphSheet& operator=(const GlyphSheet&) = delete;

    // A width x height texture of white, alpha 0, cut into cells of
    // cellWidth x cellHeight pixels for face's glyphs. False when the
    // texture cannot be made (no cells then).
    bool Init(int32_t width, int32_t height, FT_FaceRec_* face, int32_t cellWidth, int32_t cellHeight);
    // Gives glyph the least recently placed cell, rendering it there and
    // uploading the cell. Flushes the batch first when that cell was used in
    // the current frame (frame). Null when the sheet has no cells.
    GlyphCell* Place(FontGlyph* glyph, uint32_t frame);
    // Deletes the cells (their glyphs read -1, -1 again) and forgets the
    // texture; the texture and the face belong to the font.
    void Free();

    GlyphCell* head = nullptr;         // most recently placed
    GlyphCell* tail = nullptr;         // least recently placed
    DeviceTexture* texture = nullptr;  // the texture id's device texture
    int32_t textureId = -1;
    int32_t cellCount = 0;
    FT_FaceRec_* face = nullptr;  // not owned
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t width = 0, height = 0;  // the device texture's size
    int32_t gapX = 2, gapY = 2;
};

class CSprite;

class CFontQL {
  public:
    // Empty (Clear).
    CFontQL();
    // The default font: boxes holds last - first + 1 records {x, y, width,
    // height} (unsigned bytes) on the texture textureId (256 x 128), which
    // the font does not own.
    CFontQL(const uint8_t* boxes, int32_t first, int32_t last, int32_t textureId);
    // A run-time font from a font file in the save area or the game folder.
    CFontQL(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
    // A sprite font: one glyph per frame, the characters from the UTF-8
    // string text; proportional exactly 1 takes each frame's box.
    CFontQL(int32_t sprite, const char* text, int32_t proportional, int32_t separation);
    // The same with the characters given as UTF-16 units, one per frame.
    CFontQL(int32_t sprite, const std::vector<uint16_t>& codes, int32_t proportional, int32_t separation);
    virtual ~CFontQL();
    CFontQL(const CFontQL&) = delete;
    CFontQL& operator=(const CFontQL&) = delete;

    // Frees everything the font made and returns to the empty state (size
    // 12, first 32, last 128); options A and B and the page entry stay.
    void Clear();
    // Fills the font from the FONT entry at entry (offset from the block's
    // start) of block [block, block + blockSize), whose page entries are the
    // TPAG entries listed in pageEntryOffsets (sorted; null: any in-block
    // entry). False, with the font cleared, when a word, name, page entry or
    // glyph record lies outside the block. The block must outlive the font.
    bool Load(uint8_t* block, uint32_t blockSize, uint32_t entry,
              const std::vector<uint32_t>* pageEntryOffsets = nullptr);
    // Reads the font file named by the font name through FreeType and builds
    // the glyph table and the sheet; failures are logged and leave no glyphs.
    void LoadFontFile();

    // The glyph of code (falling back to 9647), or null. A run-time font's
    // glyph not in the sheet is placed there now (may flush the batch).
    FontGlyph* FindGlyph(uint16_t code);
    // The glyph's advance, 0 without a glyph.
    // Measuring looks glyphs up without placing them in a sheet, so it
    // never renders and never flushes.
    int32_t CharWidth(uint16_t code) const;
    // Sum of the advances (unscaled); a null text gives 0.
    int32_t TextWidth(const uint16_t* text) const;
    // The line height; the text is not looked at.
    int32_t TextHeight(const uint16_t* text) const;

    // The font's texture as a script texture value: a FONT font's page entry
    // as its registered handle (GR_TPE_Register; the entry lives in the
    // asset block), else the own texture id (-1 none). The default font's
    // entry is the font's own, which the registry must not outlive, so it
    // answers with the texture id the entry names (the whole image).
    int64_t GetTexture() const;
    // The page entry when there is one (else null), and the own texture id.
    TPageEntry* GetPageEntry() const { return m_pageEntry; }
    int32_t GetOwnTexture() const { return m_ownTexture; }
    const char* GetFontName() const { return m_fontName != nullptr ? m_fontName : ""; }
    int32_t GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }

    void Draw(float x, float y, const uint16_t* text, int32_t colour, float alpha);
    void DrawTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                         int32_t colour, float alpha);
    void DrawColour(float x, float y, const uint16_t* text, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                    float alpha);
    void DrawColourTransformed(float x, float y, const uint16_t* text, float xscale, float yscale, float angle,
                               int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);

    // Remakes the own texture from the coverage image (when there is one);
    // sprite fonts and fonts without a font name keep none.
    void InitTexture();
    void FreeTexture();

    // ---- fields read by the table, the built-ins and tests
    int32_t GlyphCount() const { return static_cast<int32_t>(m_glyphs.size()); }
    // Glyph i in ascending character order; null outside 0..count-1.
    FontGlyph* Glyph(int32_t i) const;
    int32_t LineHeight() const { return m_lineHeight; }
    int32_t OptionA() const { return m_optionA; }
    int32_t OptionB() const { return m_optionB; }
    int32_t Sprite() const { return m_sprite; }
    float XScale() const { return m_xScale; }
    float YScale() const { return m_yScale; }
    float Border() const { return m_border; }
    int32_t ImageWidth() const { return m_imageWidth; }
    int32_t ImageHeight() const { return m_imageHeight; }
    // A run-time font's sheet (null for other fonts) and glyph i's cell.
    const GlyphSheet* Sheet() const { return m_cells.empty() ? nullptr : &m_sheet; }
    const GlyphCell* CellOf(int32_t i) const;

  private:
    void SetFontName(const char* name);
    // The index in m_glyphs of code's glyph (or of 9647's), else -1.
    int32_t Lookup(uint16_t code) const;
    void ReleaseFace();
    void MakeSpriteFont(int32_t sprite, std::vector<uint16_t> codes, int32_t proportional, int32_t separation);
    void LayGlyphs(std::vector<FontGlyph> glyphs);  // takes the records as the glyph table
    void DrawSprite(float x, float y, const uint16_t* text, float sx, float sy, float angle, bool gradient,
                    int32_t colour, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
    void DrawQuads(float x, float y, const uint16_t* text, float sx, float sy, float angle, int32_t colour,
                   float alpha);
    void DrawGradient(float x, float y, const uint16_t* text, float sx, float sy, float angle, int32_t c1, int32_t c2,
                      int32_t c3, int32_t c4, float alpha);

    char* m_fontName = nullptr;  // owned
    int32_t m_size = 12;
    bool m_bold = false, m_italic = false;
    int32_t m_optionA = 0, m_optionB = 3;
    int32_t m_first = 32, m_last = 128;
    int32_t m_sprite = -1;
    int32_t m_imageWidth = 0, m_imageHeight = 0;
    int32_t m_lineHeight = 0;
    std::vector<uint8_t> m_coverage;  // m_imageWidth x m_imageHeight; no loader fills it
    int32_t m_ownTexture = -1;
    TPageEntry* m_pageEntry = nullptr;
    TPageEntry* m_ownedEntry = nullptr;  // the default font's synthetic entry
    std::vector<FontGlyph> m_store;      // the records, in the order they were made
    std::vector<FontGlyph*> m_glyphs;    // into m_store, sorted by ch
    float m_xScale = 1.0f, m_yScale = 1.0f;
    float m_border = 0.0f;
    std::vector<uint8_t> m_fileImage;  // a run-time font's file, alive as long as its face
    FT_FaceRec_* m_face = nullptr;     // owned
    GlyphSheet m_sheet;
    std::vector<GlyphCell*> m_cells;  // parallel to m_glyphs; run-time fonts only
};

// The number of 16-bit units before the terminating zero; 0 for null.
int32_t WideStringLength(const uint16_t* text);

// The FreeType library the table made (null before Font_Init or when it
// failed).
FT_LibraryRec_* Font_FreeTypeLibrary();

// The displayed-frame counter that a sheet cell's last use is stamped
// with; start-up gives the frame statistics' counter. Null (the default):
// every frame reads 0, so every reuse of a cell that was ever used flushes.
using FontFrameCounterFn = uint32_t (*)();
void Font_SetFrameCounter(FontFrameCounterFn counter);
uint32_t Font_CurrentFrame();
