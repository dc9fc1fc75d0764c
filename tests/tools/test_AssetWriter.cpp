// The asset writer's blocks, read back by an independent reader (read_block.py) that checks the framing and
// every string reference, plus exact bytes of a tiny block laid out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "AssetWriter.h"
#include "BlockReader.h"
#include "PathChunk.h"

using namespace assetwriter;
using blocktest::ReadBlock;

namespace {

// Has compares whole lines, so "OBJT[0].sprite=4" is not met by a line that ends in 42. A miss
// prints the full reader output and lets the test go on, which shows several wrong fields in one
// run. The arguments are named twice in the expansion and must have no side effects.
#define EXPECT_LINE(result, line) EXPECT_TRUE((result).Has(line)) << "missing: " << (line) << "\n" << (result).Joined()

// A block that uses every family with non-default values.
AssetWriter FullFixture() {
    // The numbers here are repeated as text in FullFixtureReadsBackFieldByField, so a change to
    // one needs the same change in the other. Slot order matters as well: scripts, objects and
    // rooms are referred to by the order in which they are added, empty slots included.
    AssetWriter w;
    Header& h = w.header();
    h.projectName = "Nebula Test";
    h.displayName = "Nebula: the test";
    h.configName = "Release";
    h.fileName = "nebula.qp";
    h.gameId = 0x1234;
    for (int i = 0; i < 16; ++i) h.guid[i] = static_cast<uint8_t>(0xA0 + i);
    h.windowWidth = 1024;
    h.windowHeight = 768;
    h.infoFlags = 0x1000 | 0x8000;
    h.storeAppId = 480;
    h.featureFlags = 4;

    Options& o = w.options();
    o.flags = optionflag::kFullScreen | optionflag::kNewAudio | optionflag::kErrorsFatal;
    o.scale = -1;
    o.windowColour = 0x102030;
    o.priority = 2;
    o.constants = {{"VersionMajor", "3"}, {"VersionMinor", "14"}};

    w.AddScript({.name = "scr_move", .codeIndex = 0});
    // An empty slot takes an index: scr_fire after it is script 2, not 1.
    w.AddEmptyScriptSlot();
    w.AddScript({.name = "scr_fire", .codeIndex = 2});

    Object parent{.name = "obj_enemy", .sprite = 4, .solid = true, .depth = -10, .mask = 2};
    // The list is deliberately out of type order, with type 3 last and its subtype 2 ahead of 0.
    // Reading back 3:2 before 3:0 shows that events are grouped by type but not sorted by subtype.
    // The collision event {4, 1} names object slot 1, which is the empty slot added next; without
    // that slot or the one after it Build would refuse the event.
    parent.events = {{0, 0, 153}, {2, 11, 154}, {4, 1, 155}, {8, 64, 156}, {3, 2, 157}, {3, 0, 158}};
    w.AddObject(parent);
    w.AddEmptyObjectSlot();
    // Parent 0 is the slot of obj_enemy.
    Object child{.name = "obj_boss", .visible = false, .persistent = true, .parent = 0};
    child.physics = {.enabled = true,
                     .sensor = true,
                     .shape = 2,
                     .density = 1.5f,
                     .restitution = 0.25f,
                     .group = -3,
                     .linearDamping = 0.5f,
                     .angularDamping = 0.75f,
                     .friction = 0.125f,
                     .awake = false,
                     .kinematic = true,
                     .points = {{0, 0}, {16, 0}, {8, 12.5f}}};
    w.AddObject(child);

    // The moments must rise strictly; a repeated or falling step makes Build throw, as
    // UnwritableDescriptionsAreRefused shows.
    w.AddTimeline({.name = "tl_wave", .moments = {{0, 200}, {30, 201}, {90, 202}}});
    w.AddEmptyTimelineSlot();

    Room r{.name = "rm_stage1",
           .caption = "Stage 1",
           .width = 1024,
           .height = 768,
           .speed = 60,
           .persistent = true,
           .colour = 0x000000,
           .showColour = false,
           .creationCode = 300};
    r.viewsEnabled = true;
    r.clearViewBackground = true;
    r.clearDisplayBuffer = false;
    r.physicsWorld = true;
    r.gravityX = 1.5f;
    r.gravityY = 9.8f;
    // 1.5 and 0.03125 are exact in binary, but 9.8f is not: the reader prints it widened to a
    // double, as 9.800000190734863.
    r.pixelsToMetres = 0.03125f;
    r.backgrounds = {
        {.visible = true, .background = 3, .x = 5, .y = -6, .htiled = false, .hspeed = 2, .stretch = true}};
    r.views = {{.visible = true, .xview = 10, .wview = 320, .hview = 240, .wport = 1024, .hport = 768, .object = 2}};
    // The middle instance has an id of its own and its neighbours have none, which tests the
    // numbering on both sides of a given id. Its colour has the top bit set, so the reader, which
    // prints colours as signed numbers, shows 0x80FF0000 as 2164195328 - 4294967296 = -2130771968.
    r.instances = {{.x = 32, .y = 48, .object = 2},
                   {.x = -8,
                    .y = 0,
                    .object = 0,
                    .id = 100050,
                    .creationCode = 301,
                    .xscale = 2.0f,
                    .yscale = -1.0f,
                    .colour = 0x80FF0000,
                    .angle = 90.0f},
                   {.x = 1, .y = 2, .object = -1}};
    // This tile has no id and gets 10000001. The tile inside layer 9 continues the same count with
    // 10000002, which is also the header's last tile id.
    r.tiles = {{.x = 64,
                .y = 64,
                .background = 1,
                .left = 16,
                .top = 32,
                .width = 16,
                .height = 8,
                .depth = 1000000,
                .xscale = 0.5f,
                .colour = 0x7F00FF00}};
    RoomLayer bg{.id = 7, .kind = RoomLayer::kBackground, .order = 2};
    bg.background = {.visible = true, .background = 1, .x = 3, .vtiled = false, .vspeed = -1};
    bg.colour = 0x40FFFFFF;
    // The id 100001 belongs to none of the room's three instances, which end up as 100051, 100050
    // and 100052. The layer's list is read back just as given, in its order and without a match
    // against the instances.
    RoomLayer inst{.id = 8, .kind = RoomLayer::kInstances, .order = -1, .instanceIds = {100050, 100001}};
    RoomLayer tiles{.id = 9,
                    .kind = RoomLayer::kTiles,
                    .order = 0,
                    .tiles = {{.x = 1, .y = 2, .background = 5, .width = 32, .height = 32, .depth = 7}}};
    // A tile layer with no tiles must still read back as a layer; the reader prints "none" for it.
    RoomLayer noTiles{.id = 10, .kind = RoomLayer::kTiles, .order = 1};
    r.layers = {bg, inst, tiles, noTiles};
    w.AddRoom(r);
    w.AddEmptyRoomSlot();
    w.AddRoom({.name = "rm_title"});

    // Different numbers in the first ten fields make two swapped fields visible in the printed
    // line; the eleventh is the page.
    w.AddTexturePageEntry({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0});
    w.AddTexturePageEntry({.width = 64, .height = 64, .page = 1});
    // The two images differ in length by three zero bytes, yet the reader prints the same eight
    // bytes for both, the PNG signature. The lines for TXTR therefore check where an image starts,
    // not how long it is.
    w.AddTexture({.flags = 1, .png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0}});
    w.AddTexture({.flags = 0, .png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}});
    return w;
}

TEST(AssetWriterBlock, FullFixtureReadsBackFieldByField) {
    AssetWriter w = FullFixture();
    auto r = ReadBlock(w.Build());
    // A failed read ends the test here, since the field checks below would then just repeat the
    // same fault many times.
    ASSERT_EQ(r.exitCode, 0) << r.Joined();

    // Chunk order and the empty code chunks.
    std::vector<std::string> chunks;
    // A chunk line looks like "chunk GEN8 140": rfind with position 0 tests the start of the line
    // alone, and the four letters from position 6 are the tag.
    for (const std::string& l : r.lines)
        if (l.rfind("chunk ", 0) == 0) chunks.push_back(l.substr(6, 4));
    // The order is part of the format under test, so the lists are compared as a whole. PATH is
    // missing because no paths were set; the four code and data chunks are there even when they
    // hold nothing.
    EXPECT_EQ(chunks, (std::vector<std::string>{"GEN8", "OPTN", "SCPT", "TMLN", "OBJT", "ROOM", "DAFL", "TPAG", "CODE",
                                                "VARI", "FUNC", "STRG", "TXTR"}));
    for (const char* empty : {"DAFL", "CODE", "VARI", "FUNC"}) EXPECT_LINE(r, std::string("chunk ") + empty + " 0");

    // GEN8: the rooms' highest ids, the order of the rooms that exist.
    EXPECT_LINE(r, "GEN8.debug=1");
    EXPECT_LINE(r, "GEN8.version=15");
    EXPECT_LINE(r, "GEN8.file=\"nebula.qp\"");
    EXPECT_LINE(r, "GEN8.config=\"Release\"");
    // The highest given id is 100050, and the two instances without one take 100051 and 100052.
    // The header keeps the last of these.
    EXPECT_LINE(r, "GEN8.last_instance=100052");
    EXPECT_LINE(r, "GEN8.last_tile=10000002");
    EXPECT_LINE(r, "GEN8.game_id=4660");
    EXPECT_LINE(r, "GEN8.guid=\"a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\"");
    EXPECT_LINE(r, "GEN8.project=\"Nebula Test\"");
    EXPECT_LINE(r, "GEN8.width=1024");
    EXPECT_LINE(r, "GEN8.height=768");
    // 0x1000 | 0x8000 is 4096 + 32768 = 36864.
    EXPECT_LINE(r, "GEN8.info=36864");
    EXPECT_LINE(r, "GEN8.display=\"Nebula: the test\"");
    EXPECT_LINE(r, "GEN8.features=4");
    EXPECT_LINE(r, "GEN8.store=480");
    // Room slot 1 is empty and is left out of the order, while the rooms around it keep their slot
    // numbers 0 and 2.
    EXPECT_LINE(r, "GEN8.room_order=\"0,2\"");
    // 132 bytes without any rooms, as in GoldenBytesOfHeaderAndOneObject, plus 4 for each of the
    // two rooms in the order.
    EXPECT_LINE(r, "chunk GEN8 140");

    EXPECT_LINE(r, "OPTN.form=\"new\"");
    EXPECT_LINE(r, "OPTN.version=2");
    // The three flags set in the fixture replace the default set instead of adding to it: 2097157
    // is 0x200005, just three bits.
    EXPECT_LINE(r, "OPTN.flags=2097157");
    EXPECT_LINE(r, "OPTN.scale=-1");
    EXPECT_LINE(r, "OPTN.colour=1056816");
    EXPECT_LINE(r, "OPTN.priority=2");
    EXPECT_LINE(r, "OPTN.constant[0]=\"VersionMajor=3\"");
    EXPECT_LINE(r, "OPTN.constant[1]=\"VersionMinor=14\"");

    EXPECT_LINE(r, "SCPT.count=3");
    EXPECT_LINE(r, "SCPT[0]=\"scr_move code 0\"");
    EXPECT_LINE(r, "SCPT[1]=\"empty\"");
    EXPECT_LINE(r, "SCPT[2]=\"scr_fire code 2\"");

    EXPECT_LINE(r, "TMLN.count=2");
    EXPECT_LINE(r, "TMLN[0]=\"tl_wave moments 0:200 30:201 90:202\"");
    EXPECT_LINE(r, "TMLN[1]=\"empty\"");

    EXPECT_LINE(r, "OBJT.count=3");
    EXPECT_LINE(r, "OBJT[0].name=\"obj_enemy\"");
    EXPECT_LINE(r, "OBJT[0].sprite=4");
    EXPECT_LINE(r, "OBJT[0].visible=1");
    EXPECT_LINE(r, "OBJT[0].solid=1");
    EXPECT_LINE(r, "OBJT[0].depth=-10");
    EXPECT_LINE(r, "OBJT[0].persistent=0");
    // An object described without a parent reads -100, which can't be mistaken for slot 0, the
    // parent of obj_boss.
    EXPECT_LINE(r, "OBJT[0].parent=-100");
    EXPECT_LINE(r, "OBJT[0].mask=2");
    // Events by type, within a type in the order given.
    EXPECT_LINE(r, "OBJT[0].events=\"0:0=153 2:11=154 3:2=157 3:0=158 4:1=155 8:64=156\"");
    EXPECT_LINE(r, "OBJT[1]=\"empty\"");
    EXPECT_LINE(r, "OBJT[2].name=\"obj_boss\"");
    EXPECT_LINE(r, "OBJT[2].visible=0");
    EXPECT_LINE(r, "OBJT[2].persistent=1");
    EXPECT_LINE(r, "OBJT[2].parent=0");
    EXPECT_LINE(r, "OBJT[2].physics=\"1 sensor 1 shape 2\"");
    EXPECT_LINE(r, "OBJT[2].physics.density=1.5");
    EXPECT_LINE(r, "OBJT[2].physics.restitution=0.25");
    EXPECT_LINE(r, "OBJT[2].physics.group=-3");
    EXPECT_LINE(r, "OBJT[2].physics.damping=\"0.5 0.75\"");
    EXPECT_LINE(r, "OBJT[2].physics.friction=0.125");
    EXPECT_LINE(r, "OBJT[2].physics.awake=\"0 kinematic 1\"");
    EXPECT_LINE(r, "OBJT[2].physics.points=\"0.0,0.0 16.0,0.0 8.0,12.5\"");
    EXPECT_LINE(r, "OBJT[2].events=\"\"");

    EXPECT_LINE(r, "ROOM.count=3");
    EXPECT_LINE(r, "ROOM[0].name=\"rm_stage1\"");
    EXPECT_LINE(r, "ROOM[0].caption=\"Stage 1\"");
    EXPECT_LINE(r, "ROOM[0].width=1024");
    EXPECT_LINE(r, "ROOM[0].height=768");
    EXPECT_LINE(r, "ROOM[0].speed=60");
    EXPECT_LINE(r, "ROOM[0].persistent=1");
    EXPECT_LINE(r, "ROOM[0].colour=0");
    EXPECT_LINE(r, "ROOM[0].show_colour=0");
    EXPECT_LINE(r, "ROOM[0].code=300");
    EXPECT_LINE(r, "ROOM[0].flags=\"7 version 2\"");
    EXPECT_LINE(r, "ROOM[0].physics=\"1 words 0,0,1024,768 gravity 1.5 9.800000190734863 ppm 0.03125\"");
    // Fields left out of the description show their defaults here: vertical tiling is on (the
    // seventh number), while horizontal tiling was switched off (the sixth).
    EXPECT_LINE(r, "ROOM[0].backgrounds=\"1,0,3,5,-6,0,1,2,0,1\"");
    EXPECT_LINE(r, "ROOM[0].views=\"1,10,0,320,240,0,0,1024,768,32,32,-1,-1,2\"");
    // Unset ids continue after the highest one given: 100050 is given, so the first instance gets 100051.
    EXPECT_LINE(r,
                "ROOM[0].instances=\"32,48,2,100051,-1,1.0,1.0,-1,0.0 -8,0,0,100050,301,2.0,-1.0,-2130771968,90.0 "
                "1,2,-1,100052,-1,1.0,1.0,-1,0.0\"");
    EXPECT_LINE(r, "ROOM[0].tiles=\"64,64,1,16,32,16,8,1000000,10000001,0.5,1.0,2130771712\"");
    EXPECT_LINE(r, "ROOM[0].layer[0]=\"id 7 kind 1 order 2: 1,0,1,3,0,1,0,0,-1,0,1090519039\"");
    EXPECT_LINE(r, "ROOM[0].layer[1]=\"id 8 kind 2 order -1: 100050,100001\"");
    EXPECT_LINE(r, "ROOM[0].layer[2]=\"id 9 kind 3 order 0: 1,2,5,0,0,32,32,7,10000002,1.0,1.0,-1\"");
    EXPECT_LINE(r, "ROOM[0].layer[3]=\"id 10 kind 3 order 1: none\"");
    EXPECT_LINE(r, "ROOM[1]=\"empty\"");
    // A default room: cleared values, empty lists, no layers.
    EXPECT_LINE(r, "ROOM[2].name=\"rm_title\"");
    EXPECT_LINE(r, "ROOM[2].caption=\"\"");
    EXPECT_LINE(r, "ROOM[2].width=640");
    EXPECT_LINE(r, "ROOM[2].speed=30");
    // 12632256 is 0xC0C0C0, the colour of a room that sets none.
    EXPECT_LINE(r, "ROOM[2].colour=12632256");
    EXPECT_LINE(r, "ROOM[2].show_colour=1");
    EXPECT_LINE(r, "ROOM[2].code=-1");
    EXPECT_LINE(r, "ROOM[2].flags=\"0 version 0\"");
    EXPECT_LINE(r, "ROOM[2].instances=\"\"");

    EXPECT_LINE(r, "TPAG.count=2");
    EXPECT_LINE(r, "TPAG[0]=\"1,2,3,4,5,6,7,8,9,10,0\"");
    EXPECT_LINE(r, "TPAG[1]=\"0,0,64,64,0,0,0,0,0,0,1\"");
    EXPECT_LINE(r, "TXTR.count=2");
    EXPECT_LINE(r, "TXTR[0]=\"flags 1 image 89504e470d0a1a0a\"");
    EXPECT_LINE(r, "TXTR[1]=\"flags 0 image 89504e470d0a1a0a\"");
}

TEST(AssetWriterBlock, PathEntriesReadBackFieldByField) {
    AssetWriter w;
    // The point coordinates are exact as floats, so Python prints them without rounding tails. The
    // nullopt in the middle is an empty slot, and pth_none shows that a path with no points is
    // still a valid entry.
    SetPathChunk(w, {Path{.name = "pth_a",
                          .kind = 1,
                          .closed = 1,
                          .precision = 8,
                          .points = {{1.5f, -2.0f, 100.0f}, {300.0f, 0.25f, 50.0f}}},
                     std::nullopt, Path{.name = "pth_none", .precision = 0}});
    auto r = ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "PATH.count=3");
    EXPECT_LINE(r, "PATH[0]=\"pth_a kind 1 closed 1 precision 8 points 1.5,-2.0,100.0 300.0,0.25,50.0\"");
    EXPECT_LINE(r, "PATH[1]=\"empty\"");
    EXPECT_LINE(r, "PATH[2]=\"pth_none kind 0 closed 0 precision 0 points \"");
    // A count past the chunk is a fault the reader finds too.
    SetPathChunk(w, {Path{.name = "pth_bad", .points = {{0, 0, 100}}, .rawPointCount = 2}});
    r = ReadBlock(w.Build());
    EXPECT_NE(r.exitCode, 0) << r.Joined();
}

TEST(AssetWriterBlock, DefaultOptionsAndOldForm) {
    AssetWriter w;
    auto r = ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    // The default flags are exactly the options that are on before an OPTN is read.
    EXPECT_LINE(
        r, "OPTN.flags=" + std::to_string(0x10 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x40000));
    EXPECT_LINE(r, "OPTN.scale=100");
    EXPECT_LINE(r, "OPTN.colour=16777215");
    EXPECT_LINE(r, "GEN8.room_order=\"\"");
    // With no instances or tiles the header holds the two base numbers. The first ids handed out
    // are one higher, as 10000001 in the full fixture.
    EXPECT_LINE(r, "GEN8.last_instance=100000");
    EXPECT_LINE(r, "GEN8.last_tile=10000000");

    // The same writer is changed and built again, so Build must leave the description usable and
    // take up later changes.
    w.options().oldForm = true;
    // Nearly all bits are set, and the two cleared ones prove that an option that is off reads
    // back as off. The old form drops the bits it has no word for: 0xFFFFFFFF goes in without 0x1
    // and 0x400000, and 0xB7FFFE comes out.
    w.options().flags = 0xFFFFFFFF & ~0x1u & ~0x400000u;
    w.options().scale = 150;
    w.options().windowColour = 0xABCDEF;
    w.options().priority = -2;
    w.options().blockOffset = 12;
    w.options().byteOption = 1;
    w.options().constants = {{"a", "b"}};
    r = ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "OPTN.form=\"old\"");
    // Every flag the old form has a word for, except the two cleared ones (0x80000, 0x1000000 and up have none).
    EXPECT_LINE(r, "OPTN.flags=" + std::to_string(0xFFFFFF & ~0x1u & ~0x400000u & ~0x80000u));
    EXPECT_LINE(r, "OPTN.scale=150");
    EXPECT_LINE(r, "OPTN.colour=11259375");
    EXPECT_LINE(r, "OPTN.priority=-2");
    EXPECT_LINE(r, "OPTN.block_offset=12");
    EXPECT_LINE(r, "OPTN.byte_option=1");
    EXPECT_LINE(r, "OPTN.constant[0]=\"a=b\"");
}

// The header and object layouts move with the byte-code version; the reader checks the GEN8 length and the
// object records for each.
TEST(AssetWriterBlock, VersionDependentLayouts) {
    // The length grows with the version because header fields were added ahead of the room order.
    // For version 5 the room count sits at 36, giving 36 + 4 + 8 = 48; for version 15 it sits at
    // 128, giving 140. Physics data appears from version 6 and its friction part from version 9.
    struct Case {
        uint8_t version;
        uint32_t gen8Length;  // room order position + 4 + 4 * 2 rooms
        bool physics, friction;
    };
    for (Case c :
         {Case{5, 48, false, false}, Case{6, 48, true, false}, Case{8, 112, true, false}, Case{9, 112, true, true},
          Case{10, 116, true, true}, Case{11, 124, true, true}, Case{12, 132, true, true}, Case{13, 136, true, true},
          Case{14, 140, true, true}, Case{15, 140, true, true}}) {
        // The cast to int makes a failure show the version as a number; a uint8_t would be printed
        // as a character.
        SCOPED_TRACE(int{c.version});
        AssetWriter w;
        w.header().bytecodeVersion = c.version;
        w.AddRoom({.name = "a"});
        w.AddRoom({.name = "b"});
        Object o{.name = "obj"};
        o.physics.enabled = true;
        o.physics.points = {{1, 2}};
        o.events = {{7, 10, 42}};
        w.AddObject(o);
        auto r = ReadBlock(w.Build());
        ASSERT_EQ(r.exitCode, 0) << r.Joined();
        EXPECT_LINE(r, "chunk GEN8 " + std::to_string(c.gen8Length));
        EXPECT_LINE(r, "GEN8.room_order=\"0,1\"");
        // The events follow the physics part in the record, so a wrong physics layout for some
        // version would also shift them and fail this line.
        EXPECT_LINE(r, "OBJT[0].events=\"7:10=42\"");
        // Comparing with the flag checks both ways: the line must be there when the version has
        // physics and must be missing when it does not.
        EXPECT_EQ(r.Has("OBJT[0].physics.points=\"1.0,2.0\""), c.physics);
        // 0.20000000298023224 is the default friction 0.2f widened to a double.
        EXPECT_EQ(r.Has("OBJT[0].physics.friction=0.20000000298023224"), c.friction);
    }
}

TEST(AssetWriterBlock, RawChunksReplaceOrAppendAndChunksCanBeOmitted) {
    AssetWriter w;
    // A tag the writer has no place for, with a length that is not a multiple of 4. It ends up
    // last, after STRG, and its length must stay 3.
    w.AddRawChunk("ZZZZ", {1, 2, 3});
    w.AddRawChunk("SPRT", {0, 0, 0, 0});
    w.AddRawChunk("OPTN", {0, 0, 0, 0x80});  // a damaged options chunk in the options' place
    w.OmitChunk("TXTR");
    w.OmitChunk("DAFL");
    auto bytes = w.Build();
    // The reader refuses the cut-off OPTN; walk the framing by hand instead.
    std::vector<std::string> tags;
    // The walk starts at 8, past FORM and its length. Each step needs eight readable bytes for the
    // tag and length, so a length that leads past the end stops the loop instead of reading
    // outside the block.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        // The tag has no zero at its end, so its length of 4 has to be given.
        tags.emplace_back(reinterpret_cast<const char*>(&bytes[at]), 4);
        uint32_t length;
        std::memcpy(&length, &bytes[at + 4], 4);
        if (tags.back() == "ZZZZ") {
            EXPECT_EQ(length, 3u);
        }
        at += 8 + length;
        if (at == bytes.size()) break;
    }
    // SPRT was added after ZZZZ but stands in its own place behind OPTN, and the raw OPTN appears
    // once, not beside the generated one. TXTR and DAFL are gone.
    EXPECT_EQ(tags, (std::vector<std::string>{"GEN8", "OPTN", "SPRT", "SCPT", "TMLN", "OBJT", "ROOM", "TPAG", "CODE",
                                              "VARI", "FUNC", "STRG", "ZZZZ"}));
    uint32_t formLength;
    std::memcpy(&formLength, &bytes[4], 4);
    // The outer length leaves out the eight bytes of FORM and the length itself.
    EXPECT_EQ(formLength, bytes.size() - 8);
}

TEST(AssetWriterBlock, AddedStringsComeFirstAndEqualTextsShareOneEntry) {
    AssetWriter w;
    // The returned number is the text's index in STRG, which code outside the writer may store.
    // Texts that Build adds later must therefore never move these entries.
    EXPECT_EQ(w.AddString("hello"), 0u);
    EXPECT_EQ(w.AddString("Game"), 1u);
    w.AddScript({.name = "hello"});
    auto r = ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "STRG[0]=\"hello\"");
    EXPECT_LINE(r, "STRG[1]=\"Game\"");
    // "Game" serves the file, project and display names; "Default" is the configuration name.
    EXPECT_LINE(r, "STRG.count=3");
    EXPECT_LINE(r, "STRG[2]=\"Default\"");
}

TEST(AssetWriterBlock, UnwritableDescriptionsAreRefused) {
    // The setup runs outside EXPECT_THROW: the Add calls have to accept the bad description, and
    // the error comes from Build. This lets rules such as the object slot limit see the finished
    // list.
    auto refuses = [](auto setup) {
        AssetWriter w;
        setup(w);
        EXPECT_THROW(w.Build(), AssetWriterError);
    };
    // Event types run from 0 to 11, so 12 and -1 lie just outside.
    refuses([](AssetWriter& w) { w.AddObject({.name = "o", .events = {{12, 0, 1}}}); });
    refuses([](AssetWriter& w) { w.AddObject({.name = "o", .events = {{-1, 0, 1}}}); });
    refuses([](AssetWriter& w) { w.AddObject({.name = "o", .events = {{3, -2, 1}}}); });
    // What the loader refuses: a collision with no object slot, another subtype above 255.
    refuses([](AssetWriter& w) { w.AddObject({.name = "o", .events = {{4, 1, 1}}}); });
    // There are two slots here, 0 and 1, so subtype 2 is the first that names none.
    refuses([](AssetWriter& w) {
        w.AddObject({.name = "o", .events = {{4, 2, 1}}});
        w.AddEmptyObjectSlot();
    });
    // Types other than collisions stop at 255, however many objects there are.
    refuses([](AssetWriter& w) { w.AddObject({.name = "o", .events = {{5, 256, 1}}}); });
    refuses([](AssetWriter& w) { w.AddObject({.name = "o", .events = {{7, 1000, 1}}}); });
    // Two moments at one step are refused, and so is a step lower than the one before it.
    refuses([](AssetWriter& w) { w.AddTimeline({.name = "t", .moments = {{10, 1}, {10, 2}}}); });
    refuses([](AssetWriter& w) { w.AddTimeline({.name = "t", .moments = {{10, 1}, {5, 2}}}); });
    refuses([](AssetWriter& w) { w.AddRoom({.name = "r", .backgrounds = std::vector<RoomBackground>(9)}); });
    refuses([](AssetWriter& w) { w.AddRoom({.name = "r", .views = std::vector<RoomView>(9)}); });
    // The explicit length 3 keeps the zero byte inside the string. Texts in STRG end with a zero,
    // so a reader would see just "a".
    refuses([](AssetWriter& w) { w.AddScript({.name = std::string("a\0b", 3)}); });
    // Names are stored as offsets into STRG, so a block can't do without it.
    refuses([](AssetWriter& w) { w.OmitChunk("STRG"); });
    // A tag of the wrong length is refused at once by AddRawChunk, without waiting for Build.
    EXPECT_THROW(AssetWriter().AddRawChunk("TOOLONG", {}), AssetWriterError);
}

// A game may have more than 256 objects: a collision's subtype is bounded by the object slots, not by a byte.
TEST(AssetWriterBlock, CollisionSubtypesReachPastTwoHundredFiftyFiveObjects) {
    AssetWriter w;
    w.AddObject({.name = "obj_ship", .events = {{4, 299, 7}, {4, 256, 8}, {5, 255, 9}}});
    // obj_ship is slot 0 and the loop fills 1 to 298, so the empty slot added next is 299 and the
    // count is 300. Event 4:299 thus names the last slot there is, and 5:255 is the highest
    // subtype a non-collision event may have.
    for (int i = 1; i < 299; ++i) w.AddObject({.name = "obj_" + std::to_string(i)});
    w.AddEmptyObjectSlot();  // slot 299: a collision may name an empty slot
    auto r = ReadBlock(w.Build());
    ASSERT_EQ(r.exitCode, 0) << r.Joined();
    EXPECT_LINE(r, "OBJT.count=300");
    EXPECT_LINE(r, "OBJT[0].events=\"4:299=7 4:256=8 5:255=9\"");
    EXPECT_LINE(r, "OBJT[299]=\"empty\"");
}

// Exact bytes of a tiny block, laid out by hand from the chunk layouts: GEN8 (version 15, no rooms), one
// object with one step event, and STRG. Offsets are absolute; every string entry is {length, text, 0} padded
// to 8 bytes.
TEST(AssetWriterBlock, GoldenBytesOfHeaderAndOneObject) {
    AssetWriter w;
    Header& h = w.header();
    // One-letter names make every string entry exactly 8 bytes: 4 for the length, the letter, its
    // zero and 2 of padding. The offsets of the entries then rise by 8.
    h.fileName = "f";
    h.configName = "c";
    h.projectName = "p";
    h.displayName = "d";
    h.gameId = 7;
    for (int i = 0; i < 16; ++i) h.guid[i] = static_cast<uint8_t>(i);
    h.infoFlags = 0x1000;
    w.AddObject({.name = "o", .events = {{3, 0, 5}}});
    // With these left out the block is just GEN8, OBJT and STRG, few enough bytes to lay out by
    // hand.
    for (const char* tag : {"OPTN", "SCPT", "TMLN", "ROOM", "DAFL", "TPAG", "CODE", "VARI", "FUNC", "TXTR"})
        w.OmitChunk(tag);

    std::vector<uint8_t> expected;
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(t[i]));
    };
    // Shifts write the low byte first whatever the byte order of the machine running the test.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto zeros = [&](int words) {
        for (int i = 0; i < words; ++i) u32(0);
    };
    // The float defaults 0.5, 0.1 and 0.2 as their IEEE bit patterns.
    constexpr uint32_t kHalf = 0x3F000000, kTenth = 0x3DCCCCCD, kFifth = 0x3E4CCCCD;
    // 480 is the whole size of 488 less the first eight bytes.
    tag("FORM"), u32(480);
    tag("GEN8"), u32(132);                                               // data at 16
    // The version is in the second byte: 15 << 8 | 1.
    u32(0x0F01);                                                         // debug flag 1, version 15
    // References to a string point at its text, 4 bytes into the entry: the file name's entry
    // starts at 448 and its text at 452.
    u32(452), u32(460), u32(100000), u32(10000000), u32(7);              // file, config, ids, game id
    u32(0x03020100), u32(0x07060504), u32(0x0B0A0908), u32(0x0F0E0D0C);  // GUID
    u32(468), zeros(4);                                                  // project name; +44 to +59
    u32(640), u32(480), u32(0x1000), zeros(7);                           // window, info flags; +72 to +99
    u32(476), zeros(2), u32(0xFFFFFFFF), u32(0xFFFFFFFF);                // display name, +104, feature flags
    u32(0), u32(0), u32(0);                                              // Steam id, +124, room order count
    tag("OBJT"), u32(260);                                               // data at 156
    u32(1), u32(164);
    u32(484), u32(0xFFFFFFFF), u32(1), u32(0), u32(0), u32(0), u32(static_cast<uint32_t>(-100)),
        u32(0xFFFFFFFF);                                                                        // name .. mask
    // Physics is off for this object, yet its words are written with their defaults.
    u32(0), u32(0), u32(1), u32(kHalf), u32(kTenth), u32(0), u32(kTenth), u32(kTenth), u32(0);  // physics
    u32(kFifth), u32(1), u32(0);  // friction, awake, kinematic
    u32(12);                      // event table at 244
    // An absolute offset for each event type's list. A list without events is a single zero count,
    // hence steps of 4. Type 3 at 308 takes 8 bytes for its count and offset, 12 for the event and
    // 56 for the action record, so type 4 starts at 308 + 76 = 384.
    for (uint32_t t : {296, 300, 304, 308, 384, 388, 392, 396, 400, 404, 408, 412}) u32(t);
    zeros(3);                                    // types 0-2: no events
    u32(1), u32(316), u32(0), u32(1), u32(328);  // type 3: subtype 0, one action at 328
    zeros(8), u32(5), zeros(5);                  // action record, code index in word 8
    zeros(8);                                    // types 4-11
    tag("STRG"), u32(64);                        // data at 424
    // The table points at the start of the entries, where the length is, unlike the references in
    // the other chunks. The count and five offsets fill 24 bytes from 424, which puts the first
    // entry at 448.
    u32(5), u32(448), u32(456), u32(464), u32(472), u32(480);
    for (char c : {'f', 'c', 'p', 'd', 'o'}) u32(1), u32(static_cast<uint8_t>(c));
    // Checks the hand-made layout itself, so a slip in it is not taken for a fault of the writer.
    ASSERT_EQ(expected.size(), 488u);

    EXPECT_EQ(w.Build(), expected);
}

TEST(AssetWriterBlock, ReaderRejectsDamagedFraming) {
    AssetWriter w;
    auto good = w.Build();
    // The untouched block must pass first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_EQ(ReadBlock(good).exitCode, 0);
    auto shortForm = good;
    // Byte 4 is the low byte of the outer length, which no longer matches the size of the block.
    shortForm[4] -= 1;
    EXPECT_EQ(ReadBlock(shortForm).exitCode, 1);
    auto badString = good;
    // GEN8's data starts at 16 and the configuration name is its third word, at +8.
    badString[16 + 8] += 1;  // GEN8 configuration name one byte into its text
    EXPECT_EQ(ReadBlock(badString).exitCode, 1);
}

TEST(AssetWriterBlock, WriteFileReplacesTheTarget) {
    std::string path = blocktest::TempPath("out.win");
    {
        // The inner scope closes the file, so the old text is on disk before WriteFile replaces
        // it.
        std::ofstream old(path);
        old << "old";
    }
    AssetWriter w;
    w.WriteFile(path);
    auto r = blocktest::ReadBlockFile(path);
    EXPECT_EQ(r.exitCode, 0) << r.Joined();
    // A folder that doesn't exist must give an error to the caller, not a silent loss of the
    // output.
    EXPECT_THROW(w.WriteFile("/nonexistent-dir/x.win"), AssetWriterError);
    std::remove(path.c_str());
}

}  // namespace
