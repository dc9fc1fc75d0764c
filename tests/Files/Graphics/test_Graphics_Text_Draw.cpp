// Text drawn with the default font on the recording device: the glyph quads
// (six textured vertices each, one batch and one texture, the border in
// corners and texture coordinates, the draw depth), missing glyphs, corner
// ids, alignment, and the transformed and colour forms against the float32
// model in text_draw_model.py.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "TextFixture.h"

namespace {

using fntest::Call;
using fntest::Int32;
using fntest::Real;
using fntest::Str;

// Calls the drawing built-ins on the recording device and checks the vertices they leave there.
// Take flushes the batch, turns the recorded bytes into Draw and V records and empties the
// recording, so it returns what was drawn since the recording was last emptied. Simple cases
// compute their vertices from BoxOf; the transformed and colour cases go through RunModel, which
// sends the same boxes and draws to a Python model and reads back one row per vertex. V has the
// exact layout of the 24-byte vertex, because Take copies raw bytes into it.
struct V {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct Draw {
    int32_t kind;
    uint64_t texture;
    std::vector<V> v;
};

std::vector<Draw> Take() {
    // Quads wait in the batch until a flush, so without this the last text would be missing.
    GraphicsFlush();
    std::vector<Draw> out;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw) continue;
        EXPECT_EQ(c.stride, 24u);
        Draw d{static_cast<int32_t>(c.a), c.texture, {}};
        for (size_t at = 0; at + 24 <= c.bytes.size(); at += 24) {
            V v;
            std::memcpy(&v, &c.bytes[at], 24);
            d.v.push_back(v);
        }
        out.push_back(d);
    }
    Graphics_ClearRecording();
    return out;
}

// The default font's box of a code.
struct Box {
    int x, y, w, h;
};
Box BoxOf(int code) {
    // Four bytes a glyph, starting at kDefaultFontFirst. The code must lie in the font's range,
    // since a lower one would index before the table.
    const uint8_t* b = Font_DefaultBoxes() + (code - kDefaultFontFirst) * 4;
    return Box{b[0], b[1], b[2], b[3]};
}

// Vertex colours hold red in bits 16 to 23 and script colours hold it in the low byte, so red and
// blue change places: 0xFF0000 becomes 0x0000FF. Alpha is dropped.
uint32_t ScriptColour(uint32_t vertex) {
    return (vertex >> 16 & 0xFF) | (vertex & 0xFF00) | (vertex & 0xFF) << 16;
}

class TextDrawTest : public TextTest {};

TEST_F(TextDrawTest, SixVerticesAGlyphInOneBatch) {
    // The drawing depth is kept in 3D mode only.
    GR_3D_SetMode(true);
    GR_3D_SetDepth(7);
    Graphics_ClearRecording();
    GR_Draw_SetColour(0x0000FF);  // red
    GR_Draw_SetAlpha(0.5f);
    Call("draw_text", {Real(10), Real(20), Str("AB")});
    const std::vector<Draw> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, PR_TRIANGLELIST);
    ASSERT_EQ(d[0].v.size(), 12u);
    EXPECT_EQ(d[0].texture, static_cast<uint64_t>(GR_Texture_GetDeviceTexture(GR_Text_DefaultTexture())->texture));
    float pen = 10;
    for (int g = 0; g < 2; ++g) {
        const Box b = BoxOf("AB"[g]);
        // Each edge moves out by half a pixel. The 11 wide A drawn at 10 runs from 9.5 to 21.5,
        // and B starts at 20.5, so neighbouring quads overlap by one pixel.
        const float l = pen - 0.5f, r = pen + b.w + 0.5f, t = 19.5f, bo = 20 + b.h + 0.5f;
        const float ul = (b.x - 0.5f) / 256, ur = (b.x + b.w + 0.5f) / 256;
        const float vt = (b.y - 0.5f) / 128, vb = (b.y + b.h + 0.5f) / 128;
        // Two triangles: top left, top right, bottom right, then bottom right, bottom left, top
        // left. The corner checks further down rely on this order.
        const V want[6] = {{l, t, 7, 0, ul, vt},  {r, t, 7, 0, ur, vt},  {r, bo, 7, 0, ur, vb},
                           {r, bo, 7, 0, ur, vb}, {l, bo, 7, 0, ul, vb}, {l, t, 7, 0, ul, vt}};
        for (int i = 0; i < 6; ++i) {
            const V& got = d[0].v[g * 6 + i];
            EXPECT_FLOAT_EQ(got.x, want[i].x) << g << " " << i;
            EXPECT_FLOAT_EQ(got.y, want[i].y) << g << " " << i;
            EXPECT_EQ(got.z, 7.0f);
            // An alpha of 0.5 becomes 0x7F, as 127.5 is cut rather than rounded up. Red moves from
            // the low byte of the script colour to bits 16 to 23.
            EXPECT_EQ(got.colour, 0x7FFF0000u);
            EXPECT_FLOAT_EQ(got.u, want[i].u) << g << " " << i;
            EXPECT_FLOAT_EQ(got.v, want[i].v) << g << " " << i;
        }
        pen += b.w;
    }
    GR_3D_SetMode(false);
}

TEST_F(TextDrawTest, AMissingGlyphDoesNotMoveThePen) {
    // The literal is split because B is a hex digit and would otherwise join the \x01 escape.
    Call("draw_text", {Real(10), Real(20), Str("A\x01" "B")});
    const std::vector<Draw> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v.size(), 12u);
    // Vertex 6 is the first of B: the pen at 10 moved by the 11 of A only.
    EXPECT_FLOAT_EQ(d[0].v[6].x, 10 + 11 - 0.5f);
}

TEST_F(TextDrawTest, CornerIdsMarkTheLowBitsOfRedAndBlue) {
    // White starts with both low bits set, so corner 0 shows that the mode also clears them. The
    // corner number is the red bit times 2 plus the blue bit; green and alpha stay as they were.
    GR_Draw_SetColour(0xFFFFFF);
    GR_Texture_SetCornerIdMode(true);
    Call("draw_text", {Real(0), Real(0), Str("A")});
    const std::vector<Draw> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v.size(), 6u);
    // TL, TR, BR, BR, BL, TL: corner numbers 0, 1, 2, 2, 3, 0 as red bit,
    // blue bit.
    const uint32_t want[6] = {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFEFFFE};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d[0].v[i].colour, want[i]) << i;
}

TEST_F(TextDrawTest, AlignmentMovesLinesByTheirWidthAndCount) {
    // fa_center: a 15-wide line starts 7 left of x.
    Call("draw_set_halign", {Real(1)});
    // The odd width shows the rounding: 15 / 2 is 7 in whole numbers, so the glyph starts at 93
    // and not 92.5.
    Call("draw_text", {Real(100), Real(50), Str("%")});
    std::vector<Draw> d = Take();
    ASSERT_EQ(BoxOf('%').w, 15);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FLOAT_EQ(d[0].v[0].x, 93 - 0.5f);
    // fa_right
    Call("draw_set_halign", {Real(2)});
    Call("draw_text", {Real(100), Real(50), Str("%")});
    d = Take();
    EXPECT_FLOAT_EQ(d[0].v[0].x, 85 - 0.5f);
    // fa_middle over three lines of 10: the first at y - 15.
    Call("draw_set_halign", {Real(0)});
    Call("draw_set_valign", {Real(1)});
    Call("draw_text_ext", {Real(0), Real(100), Str("A#A#A"), Real(10), Real(-1)});
    d = Take();
    ASSERT_EQ(d[0].v.size(), 18u);
    EXPECT_FLOAT_EQ(d[0].v[0].y, 85 - 0.5f);
    EXPECT_FLOAT_EQ(d[0].v[6].y, 95 - 0.5f);
    EXPECT_FLOAT_EQ(d[0].v[12].y, 105 - 0.5f);
    // fa_bottom with the line height: two lines end at y.
    Call("draw_set_valign", {Real(2)});
    Call("draw_text", {Real(0), Real(100), Str("A#A")});
    d = Take();
    EXPECT_FLOAT_EQ(d[0].v[0].y, 70 - 0.5f);
    // An empty line draws nothing and still takes its step.
    Call("draw_set_valign", {Real(0)});
    Call("draw_text", {Real(0), Real(0), Str("#A")});
    d = Take();
    ASSERT_EQ(d[0].v.size(), 6u);
    EXPECT_FLOAT_EQ(d[0].v[0].y, 15 - 0.5f);
}

TEST_F(TextDrawTest, WidthZeroDrawsNothingAndMinusOneDoesNotWrap) {
    Call("draw_text_ext", {Real(0), Real(0), Str("AB CD"), Real(-1), Real(0)});
    EXPECT_TRUE(Take().empty());
    Call("draw_text_ext", {Real(0), Real(0), Str("AB CD"), Real(-1), Real(-1)});
    const std::vector<Draw> d = Take();
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v.size(), 30u);  // one line: A B space C D
    EXPECT_EQ(d[0].v[24].y, d[0].v[0].y);
}

TEST_F(TextDrawTest, SetFontMinusFiveDrawsWithTheDefaultFont) {
    Call("draw_set_font", {Real(-5)});
    Call("draw_text", {Real(0), Real(0), Str("A")});
    const std::vector<Draw> d = Take();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, static_cast<uint64_t>(GR_Texture_GetDeviceTexture(GR_Text_DefaultTexture())->texture));
}

// A run-time font's sheet of 48 px holds 40 cells: a line of 62 distinct
// glyphs reuses cells its own first glyphs took, so looking a glyph up
// flushes the batch in the middle of the line. Every vertex drawn is one the
// line wrote.
TEST_F(TextDrawTest, ASheetFlushInsideALineDrawsOnlyWrittenVertices) {
    const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (access(ttf, R_OK) != 0) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    char dir[] = "/tmp/textdrawXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string game = dir;
    ASSERT_EQ(std::system(("cp " + std::string(ttf) + " " + game + "/DejaVuSans.ttf").c_str()), 0);
    // Font_Add gets a bare file name, so the data file name is pointed into the temporary folder
    // to have it found there. The data file itself is not made.
    Runner_SetDataFileName((game + "/data.win").c_str());
    const int32_t font = Font_Add("DejaVuSans.ttf", 48, false, false, 32, 127);
    // Removed straight after loading, before the assertions, so a failing one leaves no files
    // behind. The glyphs below are drawn with the font file gone.
    std::remove((game + "/DejaVuSans.ttf").c_str());
    rmdir(dir);
    Runner_SetDataFileName(nullptr);
    ASSERT_TRUE(Font_Exists(font));
    ASSERT_NE(Font_Data(font)->Sheet(), nullptr);
    // The case depends on fewer cells than the 62 glyphs of the line; a sheet with room for them
    // all would not force the flush.
    ASSERT_EQ(Font_Data(font)->Sheet()->cellCount, 40);
    Call("draw_set_font", {Real(font)});
    GR_Draw_SetColour(0x123456);
    const char* line = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    Call("draw_text", {Real(0), Real(0), Str(line)});
    const std::vector<Draw> d = Take();
    EXPECT_GE(d.size(), 2u);  // flushed inside the line
    size_t vertices = 0;
    for (const Draw& draw : d)
        for (const V& v : draw.v) {
            ++vertices;
            // This is 0x123456 with red and blue exchanged and full alpha. A vertex the line did
            // not write would stand out by its colour or by a position outside the bounds below.
            EXPECT_EQ(v.colour, 0xFF563412u);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && v.x > -1 && v.x < 3000 && v.y > -1 && v.y < 100);
        }
    EXPECT_EQ(vertices, 6u * std::strlen(line));
}

// ------------------------------------------------------------ against the model

struct ModelDraw {
    const char* text;
    float x, y;
    int32_t sep;
    float xscale, yscale, angle;
    int32_t halign, valign;
    bool colours;
};

// Writes the boxes and draws as JSON to a temporary file, runs the model on it and returns one row
// per vertex: x, y, u, v and then the colour in script order, which the colour test reads from
// column 4.
std::vector<std::vector<double>> RunModel(const std::vector<ModelDraw>& draws, const int32_t colours[4]) {
    std::ostringstream json;
    json << "{\"border\": 0.5, \"line_height\": 15, \"boxes\": [";
    for (int c = kDefaultFontFirst; c <= kDefaultFontLast; ++c) {
        const Box b = BoxOf(c);
        json << (c > kDefaultFontFirst ? ", " : "") << "[" << c << ", " << b.x << ", " << b.y << ", " << b.w << ", "
             << b.h << "]";
    }
    json << "], \"draws\": [";
    char buf[512];
    for (size_t i = 0; i < draws.size(); ++i) {
        const ModelDraw& d = draws[i];
        // Nine significant digits bring a float32 back exactly, so the model starts from the same
        // numbers. The text goes in without escaping and must hold no quote or backslash.
        std::snprintf(buf, sizeof buf,
                      "%s{\"text\": \"%s\", \"x\": %.9g, \"y\": %.9g, \"sep\": %d, \"xscale\": %.9g, \"yscale\": "
                      "%.9g, \"angle\": %.9g, \"halign\": %d, \"valign\": %d",
                      i ? ", " : "", d.text, d.x, d.y, d.sep, d.xscale, d.yscale, d.angle, d.halign, d.valign);
        json << buf;
        if (d.colours)
            json << ", \"colours\": [" << colours[0] << ", " << colours[1] << ", " << colours[2] << ", "
                 << colours[3] << "]";
        json << "}";
    }
    json << "]}";
    char path[] = "/tmp/text_model_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        // The inner block closes the stream, so the JSON is complete in the file before the model
        // reads it.
        std::ofstream in(path);
        in << json.str();
    }
    const char* root = std::getenv("QUILL_TEST_SOURCE_DIR");
    const RunResult run = RunProgram(
        access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3", std::string(root ? root : ".") + "/tests/Files/Graphics/text_draw_model.py < " + path);
    std::remove(path);
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::vector<double>> rows;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line);) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

TEST_F(TextDrawTest, TransformedTextMatchesTheFloatModel) {
    const std::vector<ModelDraw> draws = {
        {"AB#C%", 100, 80, -1, 2, 1.5f, 30, 1, 1, false},
        {"Hi#MMM#i", 160, 120, 20, 1.5f, 1, 0.0005f, 2, 2, false},
        {"Q@#", 60, 200, 12, 1, 1, -135, 0, 0, false},
        {"AAAA#B", 250, 40, 18, 0.75f, 2.25f, 90, 2, 1, false},
    };
    std::vector<Draw> got;
    // Alignment is state kept between calls, so it is set before each draw; RunModel gets it as
    // part of the draw.
    for (const ModelDraw& d : draws) {
        GR_Text_SetHalign(d.halign);
        GR_Text_SetValign(d.valign);
        Call("draw_text_ext_transformed", {Real(d.x), Real(d.y), Str(d.text), Real(d.sep), Real(-1),
                                           Real(d.xscale), Real(d.yscale), Real(d.angle)});
    }
    got = Take();
    const int32_t none[4] = {0, 0, 0, 0};
    const std::vector<std::vector<double>> want = RunModel(draws, none);
    ASSERT_EQ(got.size(), 1u);  // one texture, one batch for all four
    ASSERT_EQ(got[0].v.size(), want.size());
    // Guards against a model that returned too little. The four texts hold 4, 6, 2 and 5 glyphs,
    // 17 * 6 = 102 vertices.
    ASSERT_GT(want.size(), 60u);
    for (size_t i = 0; i < want.size(); ++i) {
        const V& v = got[0].v[i];
        // The model follows the formulas' order of operations in single
        // precision; sin and cos may differ by an ulp, so within a few ulps.
        EXPECT_NEAR(v.x, want[i][0], 4e-5) << "vertex " << i;
        EXPECT_NEAR(v.y, want[i][1], 4e-5) << "vertex " << i;
        EXPECT_FLOAT_EQ(v.u, static_cast<float>(want[i][2])) << "vertex " << i;
        EXPECT_FLOAT_EQ(v.v, static_cast<float>(want[i][3])) << "vertex " << i;
    }
}

TEST_F(TextDrawTest, ColourFormsMergeTheCornersAlongTheLine) {
    const int32_t colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    const std::vector<ModelDraw> draws = {
        {"AB#CDE", 20, 30, -1, 1, 1, 0, 0, 0, true},
        {"%i@M", 40, 150, -1, 2, 2, 45, 1, 0, true},
    };
    Call("draw_text_colour", {Real(20), Real(30), Str("AB#CDE"), Real(colours[0]), Real(colours[1]),
                              Real(colours[2]), Real(colours[3]), Real(0.75)});
    // Set only now: the first draw is left aligned in the model's list and the second centred.
    GR_Text_SetHalign(1);
    Call("draw_text_transformed_colour", {Real(40), Real(150), Str("%i@M"), Real(2), Real(2), Real(45),
                                          Real(colours[0]), Real(colours[1]), Real(colours[2]), Real(colours[3]),
                                          Real(0.75)});
    const std::vector<Draw> got = Take();
    const std::vector<std::vector<double>> want = RunModel(draws, colours);
    ASSERT_EQ(want.size(), 6u * 9);
    std::vector<V> all;
    for (const Draw& d : got) all.insert(all.end(), d.v.begin(), d.v.end());
    ASSERT_EQ(all.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(ScriptColour(all[i].colour & 0xFFFFFF), static_cast<uint32_t>(want[i][4])) << "vertex " << i;
        // Only equality with the first vertex is checked, so one alpha must hold for both texts;
        // its value for 0.75 is not compared.
        EXPECT_EQ(all[i].colour >> 24, all[0].colour >> 24) << "vertex " << i;
    }
    // The first line's corners run from c1 / c4 at its left to c2 / c3 at its
    // right.
    EXPECT_EQ(ScriptColour(all[0].colour & 0xFFFFFF), 0x0000FFu);
    // Vertex 4 is the bottom left of A, 7 the top right of B and 8 its bottom right.
    EXPECT_EQ(ScriptColour(all[4].colour & 0xFFFFFF), 0x808080u);
    EXPECT_EQ(ScriptColour(all[7].colour & 0xFFFFFF), 0x00FF00u);
    EXPECT_EQ(ScriptColour(all[8].colour & 0xFFFFFF), 0xFF0000u);
    // The colour forms draw at the same places as the plain ones.
    Graphics_ClearRecording();
    GR_Text_SetHalign(0);
    Call("draw_text", {Real(20), Real(30), Str("AB#CDE")});
    const std::vector<Draw> plain = Take();
    ASSERT_EQ(plain.size(), 1u);
    // The plain text has 30 vertices and is compared with the first 30 of all, which came from the
    // same text.
    for (size_t i = 0; i < plain[0].v.size(); ++i) {
        EXPECT_NEAR(all[i].x, plain[0].v[i].x, 0.5f + 1e-4f) << i;  // the plain form adds the border
        EXPECT_NEAR(all[i].y, plain[0].v[i].y, 0.5f + 1e-4f) << i;
    }
}

}  // namespace
