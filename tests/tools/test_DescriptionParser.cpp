// The text description front end: a description read into a block, and bad lines reported with their number.
#include <gtest/gtest.h>

#include <fstream>

#include "AssetWriter.h"
#include "BlockReader.h"
#include "DescriptionParser.h"

using namespace assetwriter;

namespace {

// Prints all of the reader's output when a line is missing, and lets the test go on, so one run
// can show several differences.
#define EXPECT_LINE(result, line) EXPECT_TRUE((result).Has(line)) << "missing: " << (line) << "\n" << (result).Joined()

// Stands in for the file loader and refuses every path. It throws DescriptionError, the type the
// parser reports with a line number, as the x.png case below expects.
std::vector<uint8_t> NoFiles(const std::string& path) { throw DescriptionError("cannot read " + path); }

// The raw literal keeps \" as the description's own escape. Slots follow the order of the lines,
// with empty taking one, so scr_b is script 2 and rm_b is room 2. Lines such as event, physics,
// moment and view belong to the latest object, timeline or room above them. One instance and one
// tile have no id, so that the numbering can be checked.
const char* const kDemo = R"(# A small game
header project="Demo Game" display="Demo \"quoted\"" version=15 id=0x10 info=0x1000 order=1,0
options flags=0x211 scale=120 colour=0x00FF00
constant name=VersionMajor value=3
script name=scr_a code=0
empty kind=script
script name=scr_b code=2
object name=obj_wall solid=1 depth=10
event type=0 subtype=0 code=3
event type=4 subtype=1 code=4   # collision with obj_ship
object name=obj_ship parent=0 sprite=2
physics shape=2 density=2.5 points=0,0,8,0,4,6
timeline name=tl_a
moment step=5 code=7
moment step=9 code=8
room name=rm_a caption="Room A" width=800 speed=60 views=1 clear_display=0
background visible=1 index=2 stretch=1
view visible=1 wview=400 object=1
instance x=10 y=20 object=1 id=100007 colour=0x80FFFFFF
instance x=30 y=40 object=0 angle=45.5
tile x=1 y=2 background=3 width=16 height=16 depth=-5
layer kind=instances id=1 order=0 ids=100007
layer kind=tiles id=2 order=3
layertile x=5 background=1 id=10000050
empty kind=room
room name=rm_b
page width=32 height=16 page=0
texture flags=1 hex=89504e470d0a1a0a
chunk tag=ZZZZ hex=01020304
)";

TEST(AssetWriterDescription, DemoDescriptionBuildsTheBlockItDescribes) {
    AssetWriter w;
    // NoFiles makes the test fail if the demo ever needs a file: its texture is given as hex.
    ParseDescription(kDemo, w, NoFiles);
    auto r = blocktest::ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "GEN8.project=\"Demo Game\"");
    // The reader prints inner quotes without escaping them, so the expected line has bare quotes
    // inside the outer pair.
    EXPECT_LINE(r, "GEN8.display=\"Demo \"quoted\"\"");
    EXPECT_LINE(r, "GEN8.game_id=16");
    EXPECT_LINE(r, "GEN8.info=4096");
    EXPECT_LINE(r, "GEN8.room_order=\"1,0\"");
    // The first instance pins 100007, so the one without an id gets 100008, the highest in use.
    EXPECT_LINE(r, "GEN8.last_instance=100008");
    // The tile without an id comes before the layertile that pins 10000050, yet it receives
    // 10000051. Automatic ids are thus chosen with later pinned ids taken into account.
    EXPECT_LINE(r, "GEN8.last_tile=10000051");
    // Hexadecimal fields read back in decimal: 0x211 is 512 + 16 + 1 = 529.
    EXPECT_LINE(r, "OPTN.flags=529");
    EXPECT_LINE(r, "OPTN.scale=120");
    EXPECT_LINE(r, "OPTN.colour=65280");
    EXPECT_LINE(r, "OPTN.constant[0]=\"VersionMajor=3\"");
    EXPECT_LINE(r, "SCPT[0]=\"scr_a code 0\"");
    EXPECT_LINE(r, "SCPT[1]=\"empty\"");
    EXPECT_LINE(r, "SCPT[2]=\"scr_b code 2\"");
    EXPECT_LINE(r, "OBJT[0].name=\"obj_wall\"");
    EXPECT_LINE(r, "OBJT[0].solid=1");
    EXPECT_LINE(r, "OBJT[0].depth=10");
    // Each event reads as type:subtype=code, in the order of the lines.
    EXPECT_LINE(r, "OBJT[0].events=\"0:0=3 4:1=4\"");
    EXPECT_LINE(r, "OBJT[1].parent=0");
    EXPECT_LINE(r, "OBJT[1].sprite=2");
    EXPECT_LINE(r, "OBJT[1].physics=\"1 sensor 0 shape 2\"");
    EXPECT_LINE(r, "OBJT[1].physics.density=2.5");
    EXPECT_LINE(r, "OBJT[1].physics.points=\"0.0,0.0 8.0,0.0 4.0,6.0\"");
    EXPECT_LINE(r, "TMLN[0]=\"tl_a moments 5:7 9:8\"");
    // The empty slot counts as a room, so two named rooms give a count of 3.
    EXPECT_LINE(r, "ROOM.count=3");
    EXPECT_LINE(r, "ROOM[0].caption=\"Room A\"");
    EXPECT_LINE(r, "ROOM[0].width=800");
    EXPECT_LINE(r, "ROOM[0].speed=60");
    EXPECT_LINE(r, "ROOM[0].flags=\"5 version 2\"");
    EXPECT_LINE(r, "ROOM[0].backgrounds=\"1,0,2,0,0,1,1,0,0,1\"");
    // Only visible, wview and object were given; 400 replaces the default view width of 640 and
    // the other values are defaults.
    EXPECT_LINE(r, "ROOM[0].views=\"1,0,0,400,480,0,0,640,480,32,32,-1,-1,1\"");
    // The reader prints colours as signed 32-bit numbers: 0x80FFFFFF is 2164260863, less 2^32
    // gives -2130706433. The second instance has no colour and shows the default, -1, which is all
    // bits set.
    EXPECT_LINE(r,
                "ROOM[0].instances=\"10,20,1,100007,-1,1.0,1.0,-2130706433,0.0 "
                "30,40,0,100008,-1,1.0,1.0,-1,45.5\"");
    EXPECT_LINE(r, "ROOM[0].tiles=\"1,2,3,0,0,16,16,-5,10000051,1.0,1.0,-1\"");
    EXPECT_LINE(r, "ROOM[0].layer[0]=\"id 1 kind 2 order 0: 100007\"");
    EXPECT_LINE(r, "ROOM[0].layer[1]=\"id 2 kind 3 order 3: 5,0,1,0,0,0,0,0,10000050,1.0,1.0,-1\"");
    EXPECT_LINE(r, "ROOM[1]=\"empty\"");
    EXPECT_LINE(r, "ROOM[2].name=\"rm_b\"");
    // The page line gives only a size and a page; the source, target and bounding sizes all take
    // that 32 by 16.
    EXPECT_LINE(r, "TPAG[0]=\"0,0,32,16,0,0,32,16,32,16,0\"");
    EXPECT_LINE(r, "TXTR[0]=\"flags 1 image 89504e470d0a1a0a\"");
    EXPECT_LINE(r, "chunk ZZZZ 4");
}

TEST(AssetWriterDescription, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"frobnicate x=1", "line 1: unknown keyword \"frobnicate\""},
        {"\n\nscript code=1", "line 3: missing name="},
        {"script name=a colour=1", "line 1: unknown field colour="},
        {"script name=a name=b", "line 1: field name= given twice"},
        {"script name=\"open", "line 1: unterminated text in name="},
        {"script name=\"a\\q\"", "line 1: unknown escape \\q in name="},
        {"script name=a code=12x", "line 1: code=12x is not an integer"},
        {"script name=a code=99999999999", "line 1: code=99999999999 is out of range"},
        {"script name=a code=", "line 1: code= is not an integer"},
        {"script name", "line 1: expected key=value at \"name\""},
        {"event type=3", "line 1: needs an object line before it"},
        {"object name=o\nevent type=12", "line 2: type=12 is out of range"},
        {"object name=o\nevent subtype=-1", "line 2: subtype=-1 is out of range"},
        {"object name=o\nphysics points=1,2,3", "line 2: points= needs x,y pairs"},
        {"object name=o\nphysics density=nan", "line 2: density=nan is not a number"},
        {"object name=o visible=2", "line 1: visible=2 is out of range"},
        {"timeline name=t\nmoment step=5\nmoment step=5", "line 3: moment steps must be strictly ascending"},
        {"moment step=1", "line 1: needs a timeline line before it"},
        {"instance x=1", "line 1: needs a room line before it"},
        {"room name=r\nlayertile x=1", "line 2: layertile needs a tiles layer before it"},
        {"room name=r\nlayer kind=sky", "line 2: kind= must be background, instances or tiles"},
        {"room name=r\nbackground\nbackground\nbackground\nbackground\nbackground\nbackground\nbackground\n"
         "background\nbackground",
         "line 10: a room has at most 8 backgrounds"},
        {"header guid=00", "line 1: guid= needs 32 hex digits"},
        {"chunk tag=AB hex=00", "line 1: tag= must be 4 characters"},
        {"chunk tag=ABCD hex=0", "line 1: hex= needs an even number of digits"},
        {"chunk tag=ABCD hex=zz", "line 1: hex= holds a non-hex digit"},
        {"texture flags=0", "line 1: texture needs one of file= or hex="},
        {"texture file=x.png", "line 1: cannot read x.png"},
        {"empty kind=sprite", "line 1: kind= must be script, object, timeline or room"},
        {"options form=odd", "line 1: form= must be old or new"},
        {std::string_view("script name=a\0b", 15).data(), "line 1: the line holds a zero byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new writer for each case keeps objects or rooms declared by one text from satisfying a
        // line in the next.
        AssetWriter w;
        std::string_view text = c.text;
        // The table holds plain C strings, so building the view would stop at the zero byte and
        // hide it. This case, picked out by its message, gets its full length back: 13 characters
        // up to a, the zero byte and b make 15.
        if (std::string(c.message).find("zero byte") != std::string::npos) text = std::string_view(c.text, 15);
        try {
            ParseDescription(text, w, NoFiles);
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const DescriptionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The front end writes the block, and reports a bad description with the file and line and exit code 1.
TEST(AssetWriterDescription, CommandLineFrontEnd) {
    std::string desc = blocktest::TempPath("demo.txt");
    std::string png = blocktest::TempPath("page.png");
    std::string out = blocktest::TempPath("demo.win");
    {
        // Binary mode keeps the \r\n pair as written. The eight bytes are just the PNG signature,
        // which is enough because the texture is stored without any frame that needs its pixels.
        std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n";
        std::ofstream d(desc);
        // Only the part after the last slash is written, so the front end has to find the image
        // from a bare file name. The line ends up as the second texture, after the demo's own.
        d << kDemo << "texture file=" << png.substr(png.find_last_of('/') + 1) << "\n";
    }
    auto run = [&](const std::string& args) {
        // Errors may go to stderr, so it is merged into the captured output for the message check
        // below.
        return blocktest::RunCommand(QUILL_ASSETWRITER_EXE " " + args + " 2>&1");
    };
    auto r = run(desc + " " + out);
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    auto read = blocktest::ReadBlockFile(out);
    ASSERT_EQ(read.exitCode, 0) << read.Joined();
    EXPECT_LINE(read, "TXTR[1]=\"flags 0 image 89504e470d0a1a0a\"");

    {
        std::ofstream d(desc);
        d << "script name=a\nobject name=o\nevent type=99\n";
    }
    r = run(desc + " " + out);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_LINE(r, desc + ": line 3: type=99 is out of range");
    // A missing output argument gives 2, while a description that cannot be read gives 1, the same
    // as one with a bad line.
    EXPECT_EQ(run(desc).exitCode, 2);
    EXPECT_EQ(run("/nonexistent/description.txt " + out).exitCode, 1);
    for (const std::string& f : {desc, png, out}) std::remove(f.c_str());
}

}  // namespace
