// Run-time fonts made from DejaVuSans.ttf in the game folder, against what
// runtime_font_oracle.py computes with FreeType's Python binding: glyph
// records, line height, sheet and cells, the pixels a placed cell holds; the
// sheet's eviction order and the flush that protects a cell drawn this frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/GraphicsFixture.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "support/SourceTree.h"

namespace {

using support::SourceDir;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Monospaced, so equal widths of 'i' and 'W' tell this face from DejaVuSans when both are stored
// under one file name.
constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Streams the whole file in one insertion. Reading through rdbuf leaves the state of `in` as the
// open left it, so in.good() reports whether the source opened; an empty source sets the fail bit
// of `out`, and the copy counts as failed.
bool Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

// What the script printed for one font and size. Each entry of `cells` pairs a character code with
// the coverage of its whole cell, one byte per pixel, row after row as the upload is compared.
struct Oracle {
    int lineHeight = 0, sheet = 0, cellWidth = 0, cellHeight = 0, cellCount = 0;
    std::vector<std::vector<int>> glyphs;  // ch, x, y, width, height, advance, offset
    std::vector<std::pair<int, std::vector<uint8_t>>> cells;
};

// Runs the script through the shell with its output sent to a temporary file, then reads that file
// line by line; the first word of a line says which part of the Oracle it fills. Checks here are
// EXPECT, since ASSERT cannot be used in a function that returns a value. A failed run therefore
// still returns, with zero or empty fields that the callers' own checks catch.
Oracle RunOracle(int size, const std::vector<int>& chars, const std::string& font = kDejaVu) {
    Oracle o;
    char out[] = "/tmp/fontoracleXXXXXX";
    // mkstemp creates the file and writes the unique name back into `out`. The descriptor is
    // closed at once because the shell opens the file again by that name.
    const int fd = mkstemp(out);
    EXPECT_GE(fd, 0);
    close(fd);
    std::string cmd = "/usr/bin/python3 " + SourceDir() + "/tests/Files/Font/runtime_font_oracle.py " + font + " " +
                      std::to_string(size) + " 8192";
    for (int c : chars) cmd += " " + std::to_string(c);
    cmd += std::string(" >") + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "font") {
            s >> o.lineHeight >> o.sheet >> o.cellWidth >> o.cellHeight >> o.cellCount;
        } else if (kind == "glyph") {
            std::vector<int> g(7);
            for (int& v : g) s >> v;
            o.glyphs.push_back(g);
        } else if (kind == "cell") {
            int ch = 0;
            std::string hex;
            s >> ch >> hex;
            std::vector<uint8_t> bytes;
            // Two hex digits make one byte: "00ff" gives 0 and then 255. The bound i + 1 leaves
            // out a last digit without a partner.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            o.cells.emplace_back(ch, bytes);
        }
    }
    std::remove(out);
    return o;
}

// The pointer lives only as long as the string. A temporary such as U(u"A") lasts to the end of
// the full expression, which covers the call it is passed to, but the result must not be stored.
const uint16_t* U(const std::u16string& s) { return reinterpret_cast<const uint16_t*>(s.c_str()); }

// The frame number the font code sees through Frame. Tests move to another frame by assigning to
// it, with no real frame ended.
uint32_t g_frame = 0;
uint32_t Frame() { return g_frame; }

// Gives each test a fresh graphics state, an empty font table and two temporary folders, one as
// the game folder and one as the save area. Font files are found by bare name through these
// folders, so a test chooses what Font_Add opens by what it copies there.
class RunTimeFontTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(320, 240);
        Start_Frame();
        GR_Texture_ResetTable();
        GR_TPE_ClearRegistry();
        GR_Draw_ResetColourAndAlpha();
        GR_3D_SetDepth(0);
        Font_Init();
        // mkdtemp replaces the X's in place, so from here on game_ holds the real path. gtest
        // builds a new fixture object for each test, which restores the template.
        ASSERT_NE(mkdtemp(game_), nullptr);
        ASSERT_NE(mkdtemp(save_), nullptr);
        ASSERT_TRUE(Copy(kDejaVu, std::string(game_) + "/DejaVuSans.ttf"));
        // No data.win is written; the path serves to name the game folder in which the font files
        // lie.
        Runner_SetDataFileName((std::string(game_) + "/data.win").c_str());
        Runner_SetSavePrePend((std::string(save_) + "/").c_str());
        g_frame = 0;
        Font_SetFrameCounter(Frame);
        // Last, so that uploads and draws made by the set-up do not show in a test's Events().
        Graphics_ClearRecording();
    }
    void TearDown() override {
        Font_SetFrameCounter(nullptr);
        // The font table is reset while the texture table still stands, because a run-time font's
        // sheet is a texture of that table.
        Font_Init();
        GR_Texture_FreeAll();
        GR_TPE_ClearRegistry();
        GR_Batch_Reset();
        Runner_SetDataFileName(nullptr);
        Runner_SetSavePrePend(nullptr);
        for (const char* dir : {game_, save_}) {
            // Each name is tried in both folders and a missing one is simply not removed. rmdir
            // takes only an empty folder, so a test that writes a file under a new name must add
            // it to this list.
            for (const char* f : {"/DejaVuSans.ttf", "/face.ttf", "/bad.ttf"}) std::remove((std::string(dir) + f).c_str());
            rmdir(dir);
        }
        GraphicsTest::TearDown();
    }
    // The recorded uploads and draws, in order: 'U' with the rectangle, 'D'.
    static std::string Events() {
        std::string out;
        // Other kinds of call are skipped, so the string shows just the relative order: "DU" means
        // that waiting vertices were drawn before the sheet was changed.
        for (const GraphicsCall& c : Graphics_Recording()) {
            if (c.kind == GraphicsCall::kUploadTexture) out += 'U';
            if (c.kind == GraphicsCall::kDraw) out += 'D';
        }
        return out;
    }
    char game_[32] = "/tmp/fontgameXXXXXX";
    char save_[32] = "/tmp/fontsaveXXXXXX";
};

TEST_F(RunTimeFontTest, RecordsLineHeightAndSheetAreFreeTypesAtEachSize) {
    // A cell count of -1 means that no known figure is held for that size; the font is then
    // compared with the oracle's count alone.
    struct Case {
        int size, sheet, cells;  // the known figures beside the oracle's
    } cases[] = {{12, 512, 651}, {48, 512, 40}, {200, 2048, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Oracle o = RunOracle(c.size, {});
        // The oracle itself is held to the known figures first, so that a mistake shared by the
        // script and the font code does not pass.
        EXPECT_EQ(o.sheet, c.sheet);
        if (c.cells >= 0) {
            EXPECT_EQ(o.cellCount, c.cells);
        }
        const int32_t i = Font_Add("DejaVuSans.ttf", c.size, false, false, 32, 127);
        const CFontQL* f = Font_Data(i);
        ASSERT_NE(f, nullptr);
        // Must stop the test on a mismatch, as the loop below indexes the oracle's glyphs by the
        // font's count.
        ASSERT_EQ(f->GlyphCount(), static_cast<int32_t>(o.glyphs.size()));
        for (int32_t g = 0; g < f->GlyphCount(); ++g) {
            const FontGlyph* r = f->Glyph(g);
            ASSERT_EQ((std::vector<int>{r->ch, r->x, r->y, r->width, r->height, r->advance, r->offset}), o.glyphs[g])
                << g;
        }
        EXPECT_EQ(f->LineHeight(), o.lineHeight);
        ASSERT_NE(f->Sheet(), nullptr);
        EXPECT_EQ(f->Sheet()->width, o.sheet);
        EXPECT_EQ(f->Sheet()->height, o.sheet);
        EXPECT_EQ(f->Sheet()->cellWidth, o.cellWidth);
        EXPECT_EQ(f->Sheet()->cellHeight, o.cellHeight);
        EXPECT_EQ(f->Sheet()->cellCount, o.cellCount);
        EXPECT_EQ(f->GetOwnTexture(), f->Sheet()->textureId);
        EXPECT_EQ(f->Border(), 0.0f);
    }
}

TEST_F(RunTimeFontTest, APlacedCellHoldsFreeTypesBitmapAsWhiteWithCoverage) {
    const std::vector<int> chars = {'A', 'g', 'j', 'Q', 0x416};
    const Oracle o = RunOracle(24, chars);
    CFontQL* f = Font_Data(Font_Add("DejaVuSans.ttf", 24, false, false, 32, 127));
    const GlyphSheet* sheet = f->Sheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(o.cells.size(), chars.size());
    for (const auto& [ch, want] : o.cells) {
        SCOPED_TRACE(ch);
        // FindGlyph places the glyph and uploads its cell. Clearing just before it leaves this
        // character's upload as the one to be found below.
        Graphics_ClearRecording();
        const FontGlyph* g = f->FindGlyph(static_cast<uint16_t>(ch));
        ASSERT_NE(g, nullptr);
        // An unplaced glyph has x at -1 and a space has 0, so a value of 2 or more shows that a
        // cell was really given.
        ASSERT_GE(g->x, 2);
        const std::vector<GraphicsCall>& rec = Graphics_Recording();
        const GraphicsCall* up = nullptr;
        for (const GraphicsCall& c : rec)
            if (c.kind == GraphicsCall::kUploadTexture) up = &c;
        ASSERT_NE(up, nullptr);
        // The upload covers the full cell and not just the glyph's own width and height, which is
        // why the oracle's bitmap is cell sized as well.
        EXPECT_EQ((std::vector<int>{up->rect[0], up->rect[1], up->rect[2], up->rect[3]}),
                  (std::vector<int>{g->x, g->y, sheet->cellWidth, sheet->cellHeight}));
        ASSERT_EQ(up->bytes.size(), want.size() * 4);
        int ink = 0;
        // Four bytes per pixel: the colour is 255 throughout, even where nothing is inked, and
        // only the fourth byte carries the coverage.
        for (size_t p = 0; p < want.size(); ++p) {
            ASSERT_EQ(up->bytes[4 * p], 255) << p;
            ASSERT_EQ(up->bytes[4 * p + 1], 255) << p;
            ASSERT_EQ(up->bytes[4 * p + 2], 255) << p;
            ASSERT_EQ(up->bytes[4 * p + 3], want[p]) << p;
            ink += want[p] != 0;
        }
        // Without this, a blank cell that matches a blank oracle bitmap would pass.
        EXPECT_GT(ink, 10);
    }
    // A placed glyph is drawn from its cell: u and v are its sheet pixels.
    Graphics_ClearRecording();
    const FontGlyph* a = f->FindGlyph('A');
    f->Draw(100, 50, U(u"A"), 0xFFFFFF, 1);
    GraphicsFlush();
    // One glyph is two triangles, six vertices; index 0 is the top left corner and index 2 the
    // bottom right. If no draw of that size was recorded the vertices stay zero and the checks
    // below fail.
    std::vector<SVertexTex> v(6);
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw && c.bytes.size() == sizeof(SVertexTex) * 6)
            std::memcpy(v.data(), c.bytes.data(), c.bytes.size());
    const float s = static_cast<float>(sheet->width);
    EXPECT_FLOAT_EQ(v[0].x, 100.0f + a->offset);
    EXPECT_FLOAT_EQ(v[2].x, 100.0f + a->offset + a->width);
    EXPECT_FLOAT_EQ(v[2].y, 50.0f + a->height);
    // Texture coordinates are sheet pixels divided by the sheet's side: on a sheet of 512, a glyph
    // at x 2 would start at u = 2/512.
    EXPECT_FLOAT_EQ(v[0].u, a->x / s);
    EXPECT_FLOAT_EQ(v[2].u, (a->x + a->width) / s);
    EXPECT_FLOAT_EQ(v[2].v, (a->y + a->height) / s);
}

TEST_F(RunTimeFontTest, TheFirstPlacedGlyphGivesItsCellToTheFortyFirst) {
    CFontQL* f = Font_Data(Font_Add("DejaVuSans.ttf", 48, false, false, 32, 127));
    ASSERT_EQ(f->Sheet()->cellCount, 40);
    // Forty distinct glyphs with spaces between, which take no cell.
    std::u16string text;
    // 'A' is 65, so the loop ends before 105 and covers 'A' to 'h', exactly as many glyphs as
    // there are cells.
    for (char16_t c = u'A'; c < u'A' + 40; ++c) text += std::u16string(1, c) + u" ";
    for (char16_t c : text) f->FindGlyph(c);
    EXPECT_EQ(f->FindGlyph(' ')->x, 0);
    // Looking 'A' up again does not make it newer: it is still the one to lose its cell below. The
    // pointer stays good after that, as the record is changed in place.
    const FontGlyph* first = f->FindGlyph('A');
    const int16_t ax = first->x, ay = first->y;
    ASSERT_GE(ax, 2);
    f->FindGlyph('1');  // the forty-first ('A' to 'h' came first)
    EXPECT_EQ(first->x, -1);
    EXPECT_EQ(first->y, -1);
    EXPECT_EQ(f->FindGlyph('1')->x, ax);
    EXPECT_EQ(f->FindGlyph('1')->y, ay);
    // Drawn again, the first is rendered again, into the next oldest cell.
    Graphics_ClearRecording();
    const FontGlyph* second = f->FindGlyph('B');
    const int16_t bx = second->x;
    f->FindGlyph('A');
    EXPECT_EQ(first->x, bx);
    EXPECT_EQ(second->x, -1);
    // A single upload for 'A' and no draw: 'B' still had its cell when looked up, and no vertices
    // were waiting that needed a flush.
    EXPECT_EQ(Events(), "U");
}

TEST_F(RunTimeFontTest, OverwritingACellDrawnThisFrameFlushesFirst) {
    CFontQL* f = Font_Data(Font_Add("DejaVuSans.ttf", 48, false, false, 32, 127));
    std::u16string forty;
    for (char16_t c = u'A'; c < u'A' + 40; ++c) forty += c;
    g_frame = 1;
    f->Draw(0, 0, U(forty), 0xFFFFFF, 1);
    // Clears only the recording. The forty quads stay in the batch, and the first event to follow
    // must come from drawing '1'.
    Graphics_ClearRecording();
    // 'A' was drawn this frame and its vertices wait in the batch.
    f->Draw(0, 60, U(u"1"), 0xFFFFFF, 1);
    // The draw holds the forty older quads, sent while the cell still shows 'A'. The quad of '1'
    // itself is not in it and waits for the flush below.
    EXPECT_EQ(Events(), "DU");
    GraphicsFlush();
    Graphics_ClearRecording();
    // Next frame: 'C' is drawn and waits; '2' takes the cell of 'B', last
    // drawn a frame ago, so nothing is flushed.
    g_frame = 2;
    f->Draw(0, 0, U(u"C"), 0xFFFFFF, 1);
    f->Draw(0, 60, U(u"2"), 0xFFFFFF, 1);
    EXPECT_EQ(Events(), "U");
    GraphicsFlush();
    // One draw for both: the quads of 'C' and '2' waited together in the batch.
    EXPECT_EQ(Events(), "UD");
}

TEST_F(RunTimeFontTest, TheSaveAreaComesFirstAndBadFilesAreLogged) {
    ASSERT_TRUE(Copy(kDejaVu, std::string(game_) + "/face.ttf"));
    ASSERT_TRUE(Copy(kDejaVuMono, std::string(save_) + "/face.ttf"));
    const CFontQL* f = Font_Data(Font_Add("face.ttf", 16, false, false, 32, 127));
    EXPECT_GT(f->GlyphCount(), 100);
    EXPECT_EQ(f->CharWidth('i'), f->CharWidth('W'));  // monospaced: the save area's

    std::ofstream(std::string(game_) + "/bad.ttf") << "not a font";
    std::string log;
    static std::string* sink = &log;
    Console_SetDebugSink([](const char* t) { *sink += t; });
    const CFontQL* bad = Font_Data(Font_Add("bad.ttf", 16, false, false, 32, 127));
    Console_SetDebugSink(nullptr);
    EXPECT_NE(log.find(":: Unable to open font file bad.ttf\n"), std::string::npos) << log;
    // rfind with position 0 tests for a prefix, so FreeType's error line must come first and the
    // "Unable to open" line after it.
    EXPECT_EQ(log.rfind("FreeType :: error = 000000", 0), 0u) << log;
    // A file that cannot be used still takes an entry in the font table; the font is there, with
    // no glyphs and no sheet.
    EXPECT_EQ(bad->GlyphCount(), 0);
    EXPECT_EQ(bad->Sheet(), nullptr);
}

TEST_F(RunTimeFontTest, AFontWhoseCellsPassTheTextureLimitIsRefusedAndDrawsNothing) {
    // The device's largest texture is smaller than one cell.
    GraphicsFake_SetMaxTextureSize(64);
    std::string log;
    static std::string* sink = &log;
    Console_SetDebugSink([](const char* t) { *sink += t; });
    const int32_t i = Font_Add("DejaVuSans.ttf", 120, false, false, 32, 127);
    Console_SetDebugSink(nullptr);
    CFontQL* f = Font_Data(i);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(log.find("FreeType :: font DejaVuSans.ttf at size 120 needs glyph cells of 225 x 140 pixels, more than "
                       "the device's largest texture of 64 x 64: the font has no glyphs\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(f->Sheet(), nullptr);
    EXPECT_EQ(f->GlyphCount(), 0);
    EXPECT_EQ(f->TextWidth(U(u"AB")), 0);
    EXPECT_EQ(f->GetSize(), 120);  // font_get_size still reads it
    Graphics_ClearRecording();
    f->Draw(0, 0, U(u"AB"), 0xFFFFFF, 1);
    f->DrawColour(0, 0, U(u"AB"), 1, 2, 3, 4, 1);
    // Forces out anything left in the batch, so that the empty event list proves no quad was
    // queued rather than merely not yet drawn.
    GraphicsFlush();
    EXPECT_EQ(Events(), "");
}

// DejaVuSans with its horizontal header damaged (widest advance and line gap
// of 32767 font units): at size 100 the face's size metrics claim cells of
// 1600 x 1484 pixels, which asked for a sheet of 8192 x 8192, while every
// glyph it holds is as before. The sheet is sized from the glyphs: the
// oracle's figures for the same file, a quarter of the side.
TEST_F(RunTimeFontTest, DamagedFaceMetricsSizeTheSheetFromTheGlyphs) {
    std::ifstream in(kDejaVu, std::ios::binary);
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Font files store numbers with the high byte first: the bytes 01 02 read as 1 * 256 + 2 =
    // 258.
    auto be16 = [&](size_t at) { return uint32_t(font[at]) << 8 | font[at + 1]; };
    auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
    size_t hhea = 0;
    // The table directory starts after a 12-byte header that holds the table count at byte 4. Each
    // record is 16 bytes, with the tag first and the table's offset at byte 8; record 2 starts at
    // 44 and its offset at 52.
    for (uint32_t t = 0, tables = be16(4); t < tables; ++t)
        if (std::memcmp(&font[12 + 16 * t], "hhea", 4) == 0) hhea = be32(12 + 16 * t + 8);
    ASSERT_NE(hhea, 0u);
    // 7F FF is the largest signed 16-bit value, 32767. With the face's 2048 units to the em, size
    // 100 turns that advance into 32767 * 100 / 2048, about 1600 pixels.
    font[hhea + 8] = 0x7F, font[hhea + 9] = 0xFF;    // lineGap
    font[hhea + 10] = 0x7F, font[hhea + 11] = 0xFF;  // advanceWidthMax
    const std::string path = std::string(game_) + "/face.ttf";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the oracle and Font_Add open it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));

    const Oracle o = RunOracle(100, {'A'}, path);
    CFontQL* f = Font_Data(Font_Add("face.ttf", 100, false, false, 32, 127));
    ASSERT_NE(f->Sheet(), nullptr);
    EXPECT_EQ(f->Sheet()->width, o.sheet);
    EXPECT_EQ(f->Sheet()->cellWidth, o.cellWidth);
    EXPECT_EQ(f->Sheet()->cellHeight, o.cellHeight);
    EXPECT_EQ(f->Sheet()->cellCount, o.cellCount);
    EXPECT_LE(f->Sheet()->width, 2048);
    EXPECT_EQ(f->LineHeight(), o.lineHeight);  // the face's own line height is kept
    // Far above what a size of 100 needs, which shows that the damaged metrics did reach the font
    // and that only the sheet ignores them.
    EXPECT_GT(f->LineHeight(), 1400);
    ASSERT_EQ(f->GlyphCount(), static_cast<int32_t>(o.glyphs.size()));
    // The glyph renders whole into its cell, as the oracle renders it.
    Graphics_ClearRecording();
    const FontGlyph* a = f->FindGlyph('A');
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(o.cells.size(), 1u);
    const GraphicsCall* up = nullptr;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kUploadTexture) up = &c;
    ASSERT_NE(up, nullptr);
    ASSERT_EQ(up->bytes.size(), o.cells[0].second.size() * 4);
    // Only the coverage byte is compared; a glyph cut off by a cell that was made too small would
    // differ here.
    for (size_t p = 0; p < o.cells[0].second.size(); ++p) ASSERT_EQ(up->bytes[4 * p + 3], o.cells[0].second[p]) << p;
}

}  // namespace
