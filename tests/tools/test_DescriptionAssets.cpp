// The description format's resource names and slots, and its sprite, frame, font, glyph, path, point and
// extension lines: what they write, read back by read_block.py and by the block's own layout, and the faults
// they refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "AssetWriter.h"
#include "BlockReader.h"
#include "DescriptionParser.h"

using namespace assetwriter;

namespace {

#define EXPECT_LINE(result, line) EXPECT_TRUE((result).Has(line)) << "missing: " << (line) << "\n" << (result).Joined()

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DescriptionError("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The block that text describes.
std::vector<uint8_t> BlockOf(const std::string& text) {
    AssetWriter w;
    ParseDescription(text, w, ReadFile);
    return w.Build();
}

// Parsing text fails with exactly message.
void ExpectRefused(const std::string& text, const std::string& message) {
    SCOPED_TRACE(text);
    AssetWriter w;
    try {
        ParseDescription(text, w, ReadFile);
        ADD_FAILURE() << "no error";
    } catch (const DescriptionError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

// A description may name every resource from any line, before or after the line that declares it; index=
// pins a slot and leaves the slots before it empty.
TEST(AssetWriterDescriptionNames, LinesNameResourcesDeclaredBeforeOrAfterThem) {
    const char* text = R"(function name=qsl_Script_scr_go
function name=qsl_Object_obj_child_Collision_4
script name=scr_go code=qsl_Script_scr_go index=2
object name=obj_child parent=obj_base index=1
event type=4 subtype=obj_base code=qsl_Object_obj_child_Collision_4
object name=obj_base index=4
room name=rm_a views=1
view visible=1 object=obj_child
instance x=1 y=2 object=obj_base
instance x=3 y=4 object=1
)";
    auto r = blocktest::ReadBlock(BlockOf(text));
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "SCPT[0]=\"empty\"");
    EXPECT_LINE(r, "SCPT[2]=\"scr_go code 0\"");
    EXPECT_LINE(r, "OBJT[0]=\"empty\"");
    EXPECT_LINE(r, "OBJT[1].parent=4");
    EXPECT_LINE(r, "OBJT[1].events=\"4:4=1\"");
    EXPECT_LINE(r, "OBJT[3]=\"empty\"");
    EXPECT_LINE(r, "OBJT[4].name=\"obj_base\"");
    EXPECT_LINE(r, "ROOM[0].views=\"1,0,0,640,480,0,0,640,480,32,32,-1,-1,1\"");
    EXPECT_LINE(r, "ROOM[0].instances=\"1,2,4,100001,-1,1.0,1.0,-1,0.0 3,4,1,100002,-1,1.0,1.0,-1,0.0\"");
}

TEST(AssetWriterDescriptionNames, BadNamesAndSlotsNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"object name=a parent=obj_nowhere", "line 1: parent=obj_nowhere names no object"},
        {"object name=a\nobject name=a", "line 2: object a is declared twice"},
        {"object name=a index=3\nobject name=b index=2", "line 2: index=2 is taken: the next free slot is 4"},
        {"object name=7", "line 1: name=7 must not be a number: lines name resources by it"},
        {"script name=s code=qsl_missing", "line 1: code=qsl_missing names no function"},
        {"object name=a\nevent type=4 subtype=obj_b", "line 2: subtype=obj_b names no object"},
        {"frame texture=0", "line 1: needs a sprite line before it"},
        {"glyph char=65", "line 1: needs a font line before it"},
        {"point x=1", "line 1: needs a path line before it"},
        {"path name=p kind=curly", "line 1: kind= must be straight or smooth"},
        {"extension_function name=f", "line 1: needs an extension_file line before it"},
        {"extension name=e\nextension_file name=e.dll\nextension_function name=f args=real,int",
         "line 3: argument and return types are real or string, not int"},
        {"sprite name=s width=2 height=2\nframe texture=0", "line 2: texture=0 names no earlier texture line"},
        {"texture hex=89504e470d0a1a0a\nsprite name=s width=2 height=2\nframe texture=0",
         "line 3: texture 0: PNG image: the chunks end before IEND"},
    };
    for (const Case& c : cases) ExpectRefused(c.text, c.message);
}

// The little-endian words of a block at an offset.
uint32_t U32(const std::vector<uint8_t>& b, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The data offset of a chunk.
uint32_t Chunk(const std::vector<uint8_t>& b, const char* tag) {
    for (uint32_t at = 8; at + 8 <= b.size(); at += 8 + U32(b, at + 4))
        if (std::memcmp(&b[at], tag, 4) == 0) return at + 8;
    return 0;
}

// A sprite's frames take their masks from the alpha of their page: PIL writes the page (alpha 0 except where
// the pattern puts pixels), the block holds one mask per frame and the box of every solid pixel; a font on
// the same page names its own entry of the one TPAG table.
TEST(AssetWriterDescriptionGraphics, FramesTakeTheirMasksFromAlphaAndShareTheTablesEntriesWithFonts) {
    const std::string png = blocktest::TempPath("frames.png");
    // Frame 0 at (0, 0) and frame 1 at (4, 0), each 4 x 3; the font's area at (0, 3), 8 x 2.
    const std::string make =
        "/usr/bin/python3 -c \"from PIL import Image\nim = Image.new('RGBA', (8, 5), (0, 0, 0, 0))\n"
        "for x, y in ((1, 0), (2, 1), (1, 2), (7, 2), (4, 0)): im.putpixel((x, y), (255, 0, 0, 200))\n"
        "im.putpixel((6, 1), (9, 9, 9, 1))\nim.save('" +
        png + "')\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string text = "texture file=" + png + R"(
page x=0 y=0 width=1 height=1
sprite name=spr_a width=4 height=3 xorigin=2 yorigin=1
frame texture=0 x=0 y=0
frame texture=0 x=4 y=0
font name=fnt_a face=Mono size=9 first=65 last=66 texture=0 x=0 y=3 width=8 height=2
glyph char=65 x=0 y=0 width=4 height=2 advance=4
glyph char=66 x=4 y=0 width=4 height=2 advance=5 offset=-1
object name=obj_a sprite=spr_a
)";
    const std::vector<uint8_t> block = BlockOf(text);
    auto r = blocktest::ReadBlock(block);
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "TPAG.count=4");
    EXPECT_LINE(r, "TPAG[0]=\"0,0,1,1,0,0,1,1,1,1,0\"");  // the page line keeps its index
    EXPECT_LINE(r, "TPAG[1]=\"0,0,4,3,0,0,4,3,4,3,0\"");
    EXPECT_LINE(r, "TPAG[2]=\"4,0,4,3,0,0,4,3,4,3,0\"");
    EXPECT_LINE(r, "TPAG[3]=\"0,3,8,2,0,0,8,2,8,2,0\"");
    EXPECT_LINE(r, "OBJT[0].sprite=0");

    const uint32_t tpag = Chunk(block, "TPAG");
    const uint32_t sprt = Chunk(block, "SPRT");
    const uint32_t font = Chunk(block, "FONT");
    ASSERT_NE(sprt, 0u);
    ASSERT_NE(font, 0u);
    const uint32_t s = U32(block, sprt + 4);
    EXPECT_EQ(U32(block, s + 4), 4u);   // width
    EXPECT_EQ(U32(block, s + 8), 3u);   // height
    EXPECT_EQ(U32(block, s + 12), 0u);  // box left: frame 1's pixel at (0, 0)
    EXPECT_EQ(U32(block, s + 16), 3u);  // box right: frame 1's pixel at (3, 2)
    EXPECT_EQ(U32(block, s + 20), 2u);  // box bottom
    EXPECT_EQ(U32(block, s + 24), 0u);  // box top
    EXPECT_EQ(U32(block, s + 56), 2u);  // frames
    EXPECT_EQ(U32(block, s + 60), U32(block, tpag + 4 + 4 * 1));
    EXPECT_EQ(U32(block, s + 64), U32(block, tpag + 4 + 4 * 2));
    ASSERT_EQ(U32(block, s + 68), 2u);  // one mask per frame, rows of one byte, most significant bit first
    const uint8_t* masks = &block[s + 72];
    EXPECT_EQ(std::vector<uint8_t>(masks, masks + 3), (std::vector<uint8_t>{0x40, 0x20, 0x40}));
    EXPECT_EQ(std::vector<uint8_t>(masks + 3, masks + 6), (std::vector<uint8_t>{0x80, 0x20, 0x10}));
    const uint32_t f = U32(block, font + 4);
    EXPECT_EQ(U32(block, f + 28), U32(block, tpag + 4 + 4 * 3));
    EXPECT_EQ(U32(block, f + 40), 2u);
    const uint32_t g = U32(block, f + 48);  // the second glyph: 66 at (4, 0), 4 x 2, advance 5, offset -1
    EXPECT_EQ(std::vector<uint8_t>(&block[g], &block[g + 16]),
              (std::vector<uint8_t>{66, 0, 4, 0, 0, 0, 4, 0, 2, 0, 5, 0, 0xFF, 0xFF, 0, 0}));
    std::remove(png.c_str());
}

TEST(AssetWriterDescriptionGraphics, AFrameOffItsPageOrAGlyphOutOfOrderIsRefused) {
    const std::string png = blocktest::TempPath("small.png");
    ASSERT_EQ(
        std::system(
            ("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGBA', (4, 4)).save('" + png + "')\"").c_str()),
        0);
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"sprite name=s width=4 height=4\nframe texture=0 x=2",
         "line 3: the frame's rectangle runs off its texture page"},
        {"sprite name=s width=2 height=2\nframe texture=0 width=4", "line 3: the frame does not fit inside its sprite"},
        {"font name=f face=Mono texture=0 width=4 height=5",
         "line 2: the font's rectangle is empty or runs off its texture page"},
        {"font name=f face=Mono texture=0 width=4 height=4\nglyph char=66\nglyph char=65",
         "line 4: glyphs must come in ascending character order"},
        {"font name=f face=Mono texture=0 width=4 height=4\nglyph char=66 x=2 width=3",
         "line 3: width=3 is out of range"},
    };
    for (const Case& c : cases) ExpectRefused("texture file=" + png + "\n" + c.text, c.message);
    std::remove(png.c_str());
}

TEST(AssetWriterDescriptionGraphics, PathsAndExtensionsWriteTheirChunks) {
    const char* text = R"(path name=pth_a kind=smooth closed=1 precision=8
point x=0 y=0 speed=100
point x=10.5 y=-4 speed=50
path name=pth_b index=2
extension name=Pack
extension_file name=lib.dll kind=1 init=start
extension_function name=Pack_Add id=7 call=12 external=lib_add args=real,string return=string
)";
    const std::vector<uint8_t> block = BlockOf(text);
    auto r = blocktest::ReadBlock(block);
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "PATH[0]=\"pth_a kind 1 closed 1 precision 8 points 0.0,0.0,100.0 10.5,-4.0,50.0\"");
    EXPECT_LINE(r, "PATH[1]=\"empty\"");
    EXPECT_LINE(r, "PATH[2]=\"pth_b kind 0 closed 0 precision 4 points \"");
    const uint32_t extn = Chunk(block, "EXTN");
    ASSERT_NE(extn, 0u);
    const uint32_t package = U32(block, extn + 4);
    const uint32_t file = U32(block, package + 16);
    const uint32_t fn = U32(block, file + 20);
    EXPECT_EQ(U32(block, file + 12), 1u);  // kind
    EXPECT_EQ(U32(block, fn + 4), 7u);     // id
    EXPECT_EQ(U32(block, fn + 8), 12u);    // call type
    EXPECT_EQ(U32(block, fn + 12), 1u);    // a string result
    EXPECT_EQ(U32(block, fn + 20), 2u);    // two arguments: real, string
    EXPECT_EQ(U32(block, fn + 24), 2u);
    EXPECT_EQ(U32(block, fn + 28), 1u);
}

}  // namespace
