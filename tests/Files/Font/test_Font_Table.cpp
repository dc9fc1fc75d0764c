// The font table from FONT chunks made by the asset writer (options, line
// heights, the 9647 fallback, empty slots, damaged chunks), sprite fonts,
// and the built-in default font's boxes against the texture pack.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "FontChunk.h"
#include "SpriteChunk.h"
#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/GraphicsFixture.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/Chunks.h"
#include "support/SourceTree.h"

namespace {

using support::FindChunk;
using support::SourceDir;

using assetwriter::Font;
using assetwriter::FontGlyphRecord;

struct Block {
    std::vector<uint8_t> bytes;
    AssetBlock block;
    AssetChunk font;
    void Take(std::vector<uint8_t> b) {
        bytes = std::move(b);
        block = AssetBlock{bytes.data(), static_cast<uint32_t>(bytes.size())};
        font = FindChunk(block, "FONT");
    }
    uint32_t Word(uint32_t at) const {
        uint32_t v = 0;
        block.U32(at, &v);
        return v;
    }
    void Patch(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    uint32_t Entry(uint32_t i) const { return Word(font.start + 4 + 4 * i); }
};

FontGlyphRecord G(uint16_t ch, int16_t w, int16_t h, int16_t advance) {
    return FontGlyphRecord{.ch = ch, .x = 1, .y = 2, .width = w, .height = h, .advance = advance, .offset = 0};
}

const std::u16string kText = u"AZB";

const uint16_t* U(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

class FontTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(320, 240);
        Start_Frame();
        GR_Texture_ResetTable();
        GR_TPE_ClearRegistry();
        GR_Draw_ResetColourAndAlpha();
        GR_3D_SetDepth(0);
        GR_Transform_SetIdentity();
        GR_SetViewArea(0, 0, 320, 240, 0);
        GR_MarkMatrixChanged();
        GR_UpdateViewBounds();
        Font_Init();
        Sprite_Init();
        Graphics_ClearRecording();
    }
    void TearDown() override {
        Font_Init();
        Sprite_Init();
        GR_Texture_FreeAll();
        GR_TPE_ClearRegistry();
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    // Vertices drawn since the last call.
    static size_t DrawnVertices() {
        GraphicsFlush();
        size_t n = 0;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw) n += c.vertices;
        Graphics_ClearRecording();
        return n;
    }
    // The block of the FONT cases: a 0x10020 font with 9647, an empty slot,
    // a font whose first word carries options A 1 and B + 1 = 2 and that
    // lacks 9647, and one with only a first character.
    static void CaseBlock(Block* b, std::array<uint16_t, 256> codes = assetwriter::DefaultFontCodeTable()) {
        assetwriter::AssetWriter w;
        Font arial{.name = "fnt_hud", .fontName = "Arial", .firstWord = 0x10020, .last = 127, .pageEntry = 0};
        arial.glyphs = {G(65, 9, 10, 8), G(66, 7, 14, 9), G(9647, 6, 12, 5)};
        Font sans{.name = "fnt_title", .fontName = "Sans", .size = 20, .bold = 1, .firstWord = 0x02010041,
                  .last = 90, .xScale = 2.0f, .yScale = 0.5f};
        sans.glyphs = {G(65, 9, 11, 10)};
        sans.glyphs[0].pairs = {0x00420001};
        Font plain{.name = "fnt_plain", .firstWord = 0x20, .pageEntry = 0};
        plain.glyphs = {G(' ', 4, 4, 0)};
        assetwriter::SetFontChunks(w, {arial, std::nullopt, sans, plain},
                                   {{.x = 4, .y = 6, .width = 40, .height = 30, .cropWidth = 40, .cropHeight = 30, .page = 0}},
                                   codes);
        b->Take(w.Build());
    }
};

TEST_F(FontTest, ChunkCasesLoadAsTheirEntriesSay) {
    Block b;
    CaseBlock(&b);
    ASSERT_TRUE(Font_Load(b.font));
    ASSERT_EQ(Font_Number(), 4);

    struct Case {
        int32_t index;
        const char* name;
        int32_t first, last, optionA, optionB, lineHeight, size;
        bool bold;
        float xScale, yScale;
    } cases[] = {
        {0, "fnt_hud", 32, 127, 1, 3, 14, 12, false, 1.0f, 1.0f},
        {2, "fnt_title", 65, 90, 1, 1, 11, 20, true, 2.0f, 0.5f},
        {3, "fnt_plain", 32, 127, 0, 3, 4, 12, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFontQL* f = Font_Data(c.index);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(Font_Name(c.index), c.name);
        EXPECT_EQ(Font_Find(c.name), c.index);
        EXPECT_EQ(f->GetFirst(), c.first);
        EXPECT_EQ(f->GetLast(), c.last);
        EXPECT_EQ(f->OptionA(), c.optionA);
        EXPECT_EQ(f->OptionB(), c.optionB);
        EXPECT_EQ(f->LineHeight(), c.lineHeight);
        // The line height whatever the text.
        EXPECT_EQ(f->TextHeight(nullptr), c.lineHeight);
        EXPECT_EQ(f->TextHeight(U(u"AAAA")), c.lineHeight);
        EXPECT_EQ(f->GetSize(), c.size);
        EXPECT_EQ(f->GetBold(), c.bold);
        EXPECT_EQ(f->XScale(), c.xScale);
        EXPECT_EQ(f->YScale(), c.yScale);
    }
    EXPECT_STREQ(Font_Data(2)->GetFontName(), "Sans");
    EXPECT_EQ(Font_Data(2)->Glyph(0)->pairs, 0);

    // The empty slot.
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_EQ(Font_Data(1), nullptr);
    EXPECT_STREQ(Font_Name(1), "<undefined>");
    EXPECT_EQ(Font_Data(4), nullptr);
    EXPECT_EQ(Font_Data(-1), nullptr);
    EXPECT_EQ(Font_Find("FNT_HUD"), -1);

    // 9647 stands in for a missing character, only where the font has it.
    CFontQL* hud = Font_Data(0);
    EXPECT_EQ(hud->FindGlyph('Z'), hud->FindGlyph(9647));
    EXPECT_EQ(hud->FindGlyph(9647)->ch, 9647);
    EXPECT_EQ(hud->FindGlyph('B')->ch, 'B');
    EXPECT_EQ(hud->TextWidth(U(kText)), 8 + 5 + 9);
    EXPECT_EQ(hud->CharWidth('Z'), 5);
    CFontQL* title = Font_Data(2);
    EXPECT_EQ(title->FindGlyph('Z'), nullptr);
    EXPECT_EQ(title->FindGlyph(9647), nullptr);
    EXPECT_EQ(title->TextWidth(U(kText)), 10);
    EXPECT_EQ(title->TextWidth(nullptr), 0);

    // The page entry is the block's TPAG entry, and its size the image's.
    ASSERT_NE(hud->GetPageEntry(), nullptr);
    EXPECT_EQ(hud->GetPageEntry()->x, 4);
    EXPECT_EQ(hud->ImageWidth(), 40);
    EXPECT_EQ(hud->ImageHeight(), 30);
    EXPECT_EQ(title->GetPageEntry(), nullptr);

    // The code table is the chunk's last 512 bytes.
    ASSERT_NE(Font_CodeTable(), nullptr);
    EXPECT_EQ(Font_CodeTable()[65], 65);
    EXPECT_EQ(Font_CodeTable()[200], 63);
}

// The quads of a page font: six vertices a glyph (TL, TR, BR, BR, BL, TL)
// at the drawing depth, u and v on the page, one batch for the string.
TEST_F(FontTest, PageFontsDrawSixVerticesAGlyphFromTheirPage) {
    std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
    ASSERT_EQ(GR_Texture_CreateFromData(64, 64, px.data(), 64 * 64 * 4), 0);  // the page entry's page 0
    Block b;
    CaseBlock(&b);
    ASSERT_TRUE(Font_Load(b.font));
    GR_3D_SetMode(true);
    GR_3D_SetDepth(5);
    Font_Data(0)->Draw(20, 30, U(u"AZB"), 0x0000FF, 0.5f);
    GR_3D_SetDepth(0);
    GR_3D_SetMode(false);
    GraphicsFlush();
    std::vector<SVertexTex> v;
    int draws = 0;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw) continue;
        ++draws;
        v.resize(c.bytes.size() / sizeof(SVertexTex));
        std::memcpy(v.data(), c.bytes.data(), v.size() * sizeof(SVertexTex));
    }
    Graphics_ClearRecording();
    EXPECT_EQ(draws, 1);
    ASSERT_EQ(v.size(), 18u);  // A, 9647 for Z, B
    const float k = 1.0f / 64;
    // {x, y, u, v} of the six corners of A (page (4, 6), glyph (1, 2) 9 x 10).
    const float a[6][4] = {{20, 30, 5 * k, 8 * k},  {29, 30, 14 * k, 8 * k}, {29, 40, 14 * k, 18 * k},
                           {29, 40, 14 * k, 18 * k}, {20, 40, 5 * k, 18 * k}, {20, 30, 5 * k, 8 * k}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ((std::vector<float>{v[i].x, v[i].y, v[i].u, v[i].v}),
                  (std::vector<float>{a[i][0], a[i][1], a[i][2], a[i][3]}))
            << i;
        EXPECT_EQ(v[i].z, 5.0f);
        EXPECT_EQ(v[i].colour, 0x7FFF0000u);
    }
    EXPECT_EQ(v[6].x, 28.0f);   // 9647 after A's advance of 8
    EXPECT_EQ(v[12].x, 33.0f);  // B after 9647's 5
    EXPECT_EQ(v[14].y, 44.0f);  // B is 14 high

    // The colour form with a string whose width is 0: every fraction is 0.
    Font_Data(3)->DrawColour(0, 0, U(u" "), 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1);
    GraphicsFlush();
    v.clear();
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw) continue;
        v.resize(c.bytes.size() / sizeof(SVertexTex));
        std::memcpy(v.data(), c.bytes.data(), v.size() * sizeof(SVertexTex));
    }
    ASSERT_GE(v.size(), 5u);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);  // c1 at both top corners
    EXPECT_EQ(v[1].colour, 0xFFFF0000u);
    EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);  // c4 at both bottom corners
    EXPECT_EQ(v[4].colour, 0xFFFFFFFFu);
}

TEST_F(FontTest, DamagedChunksFailAndLeaveTheTableEmpty) {
    Block good;
    CaseBlock(&good);
    const uint32_t e0 = good.Entry(0);
    const uint32_t glyphAt = e0 + 44;
    struct Case {
        const char* what;
        uint32_t at;  // 0: the chunk is cut instead
        uint32_t value;
        uint32_t cut;  // bytes cut from the chunk's end
    } cases[] = {
        {"count past the chunk", good.font.start, 0x40000000, 0},
        {"count over the code table", good.font.start, 130, 0},
        {"entry past the block", good.font.start + 4, 0xFFFFFFF0, 0},
        {"entry's words past the block", good.font.start + 4, static_cast<uint32_t>(good.bytes.size()) - 8, 0},
        {"name past the block", e0, 0xFFFFFF00, 0},
        {"name without its text", e0, 2, 0},
        {"typeface name past the block", e0 + 4, static_cast<uint32_t>(good.bytes.size()) + 4, 0},
        {"page entry not a TPAG entry", e0 + 28, e0, 0},
        {"page entry past the block", e0 + 28, 0xFFFFFFF0, 0},
        {"glyph count past the block", e0 + 40, 0x3FFFFFFF, 0},
        {"glyph record past the block", glyphAt, static_cast<uint32_t>(good.bytes.size()) - 8, 0},
        {"glyph offset wraps", glyphAt + 4, 0xFFFFFFFC, 0},
        {"no room for the code table", 0, 0, good.font.length - 20},
        {"chunk shorter than the offsets", 0, 0, good.font.length - 6},
        {"empty chunk", 0, 0, good.font.length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Block b;
        CaseBlock(&b);
        if (c.at != 0) b.Patch(c.at, c.value);
        b.font.length -= c.cut;
        EXPECT_FALSE(Font_Load(b.font));
        EXPECT_EQ(Font_Number(), 0);
        EXPECT_EQ(Font_CodeTable(), nullptr);
    }
    // The untouched block still loads.
    Block b;
    CaseBlock(&b);
    EXPECT_TRUE(Font_Load(b.font));
}

TEST_F(FontTest, AddedFontsGoToTheEndAndDeletedSlotsStayEmpty) {
    // The file is missing: the font still exists, measures 0, draws nothing.
    std::string log;
    static std::string* sink = &log;
    Console_SetDebugSink([](const char* t) { *sink += t; });
    const int32_t a = Font_Add("no_such_font.ttf", 12, false, false, -5, 300);
    Console_SetDebugSink(nullptr);
    EXPECT_EQ(a, 0);
    EXPECT_NE(log.find("FreeType :: unable to find font file no_such_font.ttf\n"), std::string::npos) << log;
    ASSERT_TRUE(Font_Exists(a));
    EXPECT_STREQ(Font_Name(a), "__newfont0");
    CFontQL* f = Font_Data(a);
    EXPECT_EQ(f->GetFirst(), 0);
    EXPECT_EQ(f->GetLast(), 255);
    EXPECT_STREQ(f->GetFontName(), "no_such_font.ttf");
    EXPECT_EQ(f->GlyphCount(), 0);
    EXPECT_EQ(f->TextWidth(U(kText)), 0);
    EXPECT_EQ(f->TextHeight(U(kText)), 0);
    f->Draw(10, 10, U(kText), 0xFFFFFF, 1);
    f->DrawColour(10, 10, U(kText), 1, 2, 3, 4, 1);
    EXPECT_EQ(DrawnVertices(), 0u);

    const int32_t b = Font_Add("other.ttf", 12, false, false, 32, 127);
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(Font_Delete(a));
    EXPECT_FALSE(Font_Delete(a));
    EXPECT_FALSE(Font_Exists(a));
    EXPECT_STREQ(Font_Name(a), "<undefined>");
    EXPECT_EQ(Font_Add("third.ttf", 12, false, false, 32, 127), 2);
    EXPECT_STREQ(Font_Name(2), "__newfont2");
    EXPECT_EQ(Font_Number(), 3);

    // Replacing keeps the slot's name; outside the table it fails.
    EXPECT_TRUE(Font_Replace(a, "again.ttf", 14, true, false, 40, 50));
    EXPECT_EQ(Font_Data(a)->GetSize(), 14);
    EXPECT_FALSE(Font_Replace(3, "x.ttf", 12, false, false, 32, 127));
    EXPECT_FALSE(Font_Delete(-1));
}

// A sprite of frames w x h made from pixels, frame f solid in columns
// inks[f].first..inks[f].second.
int32_t MakeSprite(int32_t w, int32_t h, const std::vector<std::pair<int, int>>& inks) {
    const int32_t frames = static_cast<int32_t>(inks.size());
    std::vector<uint32_t> px(static_cast<size_t>(w * frames * h), 0);
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = inks[f].first; x <= inks[f].second; ++x) px[static_cast<size_t>(y * w * frames + f * w + x)] = 0xFFFFFFFFu;
    const int32_t s = Sprite_CreateNew();
    Sprite_Data(s)->LoadFromPixels(px.data(), w * frames, h, frames, false, true, false, 0, 0, true);
    return s;
}

std::vector<std::vector<int>> Glyphs(const CFontQL* f) {
    std::vector<std::vector<int>> out;
    for (int32_t i = 0; i < f->GlyphCount(); ++i) {
        const FontGlyph* g = f->Glyph(i);
        out.push_back({g->ch, g->width, g->height, g->advance, g->offset});
    }
    return out;
}

using Rows = std::vector<std::vector<int>>;

TEST_F(FontTest, SpriteFontsTakeTheirCodesAndBoxes) {
    const int32_t s = MakeSprite(8, 5, {{1, 3}, {0, 6}, {2, 2}});
    ASSERT_EQ(Sprite_Data(s)->frameCount, 3);

    // "ABC", proportional: each frame's box; the added space steps as far as
    // the widest (frame 1: 0..6 and separation 2).
    const int32_t abc = Font_AddSpriteExt(s, "ABC", 1, 2);
    const CFontQL* f = Font_Data(abc);
    EXPECT_EQ(f->Sprite(), s);
    EXPECT_EQ(f->GetFirst(), 32);
    EXPECT_EQ(f->GetLast(), 36);
    EXPECT_EQ(f->LineHeight(), 5);
    EXPECT_EQ(Glyphs(f), (Rows{{32, 3, 5, 8, 0}, {'A', 0, 5, 4, -1}, {'B', 1, 5, 8, 0}, {'C', 2, 5, 2, -2}}));

    // Not proportional (0, or any value but 1): the sprite's width.
    const CFontQL* wide = Font_Data(Font_AddSpriteExt(s, "ab c", 2, 1));
    EXPECT_EQ(Glyphs(wide), (Rows{{32, 2, 5, 9, 0}, {'a', 0, 5, 9, 0}, {'b', 1, 5, 9, 0}}));

    // Through the code table of the FONT chunk: table[65..67], plus a
    // space; past 255 the code itself.
    auto codes = assetwriter::DefaultFontCodeTable();
    codes[65] = 0x100;
    codes[66] = 0x101;
    codes[67] = 0x3A9;
    codes[255] = 0x2022;
    Block b;
    CaseBlock(&b, codes);
    ASSERT_TRUE(Font_Load(b.font));
    const CFontQL* t = Font_Data(Font_AddSprite(s, 65, 0, 0));
    EXPECT_EQ(Glyphs(t), (Rows{{32, 3, 5, 8, 0}, {0x100, 0, 5, 8, 0}, {0x101, 1, 5, 8, 0}, {0x3A9, 2, 5, 8, 0}}));
    const CFontQL* edge = Font_Data(Font_AddSprite(s, 254, 0, 0));
    EXPECT_EQ(Glyphs(edge), (Rows{{32, 3, 5, 8, 0}, {63, 0, 5, 8, 0}, {256, 2, 5, 8, 0}, {0x2022, 1, 5, 8, 0}}));
    const CFontQL* below = Font_Data(Font_AddSprite(s, -2, 0, 0));
    EXPECT_EQ(Glyphs(below)[0], (std::vector<int>{0, 2, 5, 8, 0}));
    // Replacing takes first, first + 1, ... without the table.
    const int32_t r = Font_AddSpriteExt(s, "x", 0, 0);
    ASSERT_TRUE(Font_ReplaceSprite(r, s, 65, 0, 0));
    EXPECT_EQ(Glyphs(Font_Data(r)), (Rows{{32, 3, 5, 8, 0}, {65, 0, 5, 8, 0}, {66, 1, 5, 8, 0}, {67, 2, 5, 8, 0}}));
    // Without a FONT chunk there is no table: the codes themselves.
    Font_Init();
    EXPECT_EQ(Glyphs(Font_Data(Font_AddSprite(s, 65, 0, 0)))[1][0], 65);

    // A lone added space steps 0; a string longer than the frames is cut.
    EXPECT_EQ(Glyphs(Font_Data(Font_AddSpriteExt(s, "", 1, 4))), (Rows{{32, 0, 5, 0, -1}}));
    EXPECT_EQ(Font_Data(Font_AddSpriteExt(s, "WXYZ", 0, 0))->GlyphCount(), 4);
    // Truncated UTF-8 stops the string.
    EXPECT_EQ(Glyphs(Font_Data(Font_AddSpriteExt(s, "A\xE2\x82", 0, 0))), (Rows{{32, 1, 5, 8, 0}, {'A', 0, 5, 8, 0}}));
}

TEST_F(FontTest, SpriteFontsOnTexturePagesTakeTheEntryBoxes) {
    assetwriter::AssetWriter w;
    assetwriter::Sprite spr{.name = "spr_digits", .width = 10, .height = 6};
    spr.frames = {0, 1};
    assetwriter::SetSpriteChunks(w, {spr},
                                 {{.width = 4, .height = 6, .xoffset = 3, .cropWidth = 4, .cropHeight = 6},
                                  {.x = 4, .width = 6, .height = 6, .xoffset = 1, .cropWidth = 6, .cropHeight = 6}});
    Block b;
    b.Take(w.Build());
    ASSERT_TRUE(Sprite_Load(FindChunk(b.block, "SPRT")));
    const CFontQL* f = Font_Data(Font_AddSpriteExt(0, "01", 1, 1));
    EXPECT_EQ(Glyphs(f), (Rows{{32, 2, 6, 7, 0}, {'0', 0, 6, 5, -3}, {'1', 1, 6, 7, -1}}));
}

TEST_F(FontTest, SpriteFontsDrawFramesAndNothingOnceTheSpriteIsGone) {
    const int32_t s = MakeSprite(8, 5, {{0, 7}, {0, 7}, {0, 7}});
    const int32_t i = Font_AddSpriteExt(s, "A B", 0, 0);
    CFontQL* f = Font_Data(i);
    f->Draw(10, 10, U(u"A B"), 0xFFFFFF, 1);
    EXPECT_EQ(DrawnVertices(), 12u);  // two frames, the space only moves the pen
    f->DrawColour(10, 10, U(u"AB"), 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnVertices(), 12u);
    ASSERT_TRUE(Sprite_Delete(s));
    f->Draw(10, 10, U(u"A B"), 0xFFFFFF, 1);
    f->DrawTransformed(10, 10, U(u"A B"), 2, 2, 30, 0xFFFFFF, 1);
    f->DrawColour(10, 10, U(u"AB"), 0xFF, 0xFF00, 0xFF0000, 0xFFFFFF, 1);
    EXPECT_EQ(DrawnVertices(), 0u);
    // A font on a sprite that never existed is empty.
    EXPECT_EQ(Font_Data(Font_AddSpriteExt(99, "A", 0, 0))->GlyphCount(), 0);
}

TEST_F(FontTest, TheDefaultFontMeasuresAsItsBoxesSay) {
    const uint8_t* boxes = Font_DefaultBoxes();
    // The widths of the box table, and the bands' heights.
    const int widths[105] = {7,  7,  7,  12, 10, 15, 11, 9,  7,  7,  10, 10, 7,  5,  6,  9,  11, 10, 10, 9,  11,
                             10, 10, 10, 11, 10, 6,  6,  9,  10, 10, 9,  13, 11, 11, 10, 11, 10, 10, 10, 11, 5,
                             9,  10, 10, 12, 12, 11, 11, 11, 10, 10, 10, 11, 10, 15, 11, 10, 10, 6,  11, 6,  9,
                             10, 9,  9,  11, 9,  10, 11, 8,  10, 11, 5,  7,  9,  5,  15, 10, 10, 10, 10, 8,  8,
                             8,  8,  11, 13, 10, 10, 9,  8,  4,  8,  8,  14, 11, 13, 12, 11, 18, 12, 16, 14, 13};
    for (int c = 32; c <= 136; ++c) {
        const uint8_t* b = boxes + 4 * (c - 32);
        EXPECT_EQ(b[2], widths[c - 32]) << c;
        const int band = c < 48 ? 13 : c < 80 ? 13 : c < 96 ? 15 : c < 112 ? 14 : c < 128 ? 15 : 13;
        EXPECT_EQ(b[3], band) << c;
    }
    struct Named {
        int code, x, y, w, h;
    } named[] = {{32, 255, 2, 7, 13}, {65, 14, 32, 11, 13}, {77, 144, 32, 12, 13}, {105, 98, 65, 5, 14},
                 {136, 134, 103, 13, 13}};
    for (const Named& n : named) {
        const uint8_t* b = boxes + 4 * (n.code - 32);
        EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{n.x, n.y, n.w, n.h})) << n.code;
    }
    EXPECT_EQ(boxes[4 * (48 - 32) + 1], 17);
    EXPECT_EQ(boxes[4 * (128 - 32) + 1], 104);

    CFontQL* f = Font_CreateDefault(7);
    EXPECT_STREQ(f->GetFontName(), "debug");
    EXPECT_EQ(f->GetSize(), 10);
    EXPECT_EQ(f->Border(), 0.5f);
    EXPECT_EQ(f->GlyphCount(), 105);
    EXPECT_EQ(f->TextWidth(U(u"A")), 11);
    EXPECT_EQ(f->TextWidth(U(u"Hi")), 16);
    EXPECT_EQ(f->TextHeight(U(u"Hi")), 15);
    ASSERT_NE(f->GetPageEntry(), nullptr);
    EXPECT_EQ(f->GetPageEntry()->page, 7);
    EXPECT_EQ(f->GetPageEntry()->w, 256);
    EXPECT_EQ(f->GetPageEntry()->h, 128);
    delete f;

    // These boxes on the pack's sheet as PIL decodes it: no ink outside them,
    // the space's wrapped reach (with the border's half texel) transparent.
    char dir[] = "/tmp/fontpackXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pack = std::string(dir) + "/pack.bin", list = std::string(dir) + "/boxes.txt";
    size_t size = 0;
    const uint8_t* bytes = GR_BuiltinTexturePack(&size);
    FILE* out = std::fopen(pack.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes, 1, size, out);
    std::fclose(out);
    out = std::fopen(list.c_str(), "w");
    ASSERT_NE(out, nullptr);
    for (int c = 32; c <= 136; ++c) {
        const uint8_t* b = boxes + 4 * (c - 32);
        std::fprintf(out, "%d %d %d %d %d\n", c, b[0], b[1], b[2], b[3]);
    }
    std::fclose(out);
    const std::string cmd = "/usr/bin/python3 " + SourceDir() + "/tests/Files/Font/default_font_sheet.py " + pack +
                            " " + list + " " + SourceDir() + "/tools";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::remove(pack.c_str());
    std::remove(list.c_str());
    rmdir(dir);
}

}  // namespace
