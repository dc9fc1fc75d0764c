// Rooms read back from blocks the asset writer makes: fields and records, the
// table and its finders, the room order, room_add / room_duplicate /
// room_assign, entering and leaving, persistent rooms, run-time tiles, and
// damaged ROOM data.
#include <cmath>

#include "Files/Physics/Physics_Main.h"
#include "RoomFixture.h"

using assetwriter::AssetWriter;
using assetwriter::Room;
using loadtest::EntryOffset;
using loadtest::g_Log;
using loadtest::PutU32;
using loadtest::U32At;
using roomtest::g_Ran;
using roomtest::RoomTest;

namespace {

// Background 0 is 256 by 128, background 1 is 0 by 64; no others exist.
bool TwoBackgrounds(int32_t index, int32_t* w, int32_t* h) {
    if (index == 0) return *w = 256, *h = 128, true;
    if (index == 1) return *w = 0, *h = 64, true;
    return false;
}

}  // namespace

TEST_F(RoomTest, LoadsFieldsRecordsInstancesAndTiles) {
    g_RoomHooks.backgroundSize = TwoBackgrounds;
    AssetWriter w;
    w.AddObject({.name = "obj_a"});
    Room r{.name = "rm_main",
           .caption = "Main",
           .width = 1024,
           .height = 768,
           .speed = 60,
           .persistent = true,
           .colour = 0x123456,
           .showColour = false,
           .creationCode = 2,
           .viewsEnabled = true,
           .clearViewBackground = true,
           .clearDisplayBuffer = false,
           .physicsWorld = true,
           .gravityX = -1.5f,
           .gravityY = 9.8f,
           .pixelsToMetres = 0.05f};
    r.backgrounds = {{.visible = true, .background = 0, .x = 3, .y = -4, .hspeed = 2, .vspeed = -1, .stretch = true},
                     {.background = 1, .stretch = true}};
    r.views = {{.visible = true, .xview = 10, .yview = 20, .wview = 320, .hview = 240, .hborder = 8, .object = 0}};
    r.instances = {{.x = 32,
                    .y = 48,
                    .object = 0,
                    .id = 100005,
                    .creationCode = 1,
                    .xscale = 2.0f,
                    .colour = 0x80FF0000,
                    .angle = 90.0f},
                   {.x = 1, .y = 2, .object = -1, .id = 100006}};
    r.tiles = {{.x = 5,
                .y = 6,
                .background = 1,
                .left = 16,
                .top = 32,
                .width = 8,
                .height = 4,
                .depth = 1000000,
                .id = 10000009,
                .xscale = 0.5f,
                .colour = 0x7F00FF00}};
    w.AddRoom(r);
    w.AddEmptyRoomSlot();
    w.header().roomOrder = std::vector<uint32_t>{0};
    ASSERT_TRUE(Load(w.Build())) << g_Log;

    ASSERT_EQ(Room_Count(), 2);
    CRoom* room = Room_Get(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->m_pName, "rm_main");
    EXPECT_STREQ(room->m_pCaption, "Main");
    EXPECT_EQ(room->m_width, 1024);
    EXPECT_EQ(room->m_speed, 60);
    EXPECT_TRUE(room->m_persistent);
    EXPECT_EQ(room->m_colour, 0x123456);
    EXPECT_FALSE(room->m_showColour);
    EXPECT_TRUE(room->m_viewsEnabled);
    EXPECT_TRUE(room->m_clearViewBackground);
    EXPECT_FALSE(room->m_clearDisplayBuffer);  // flag bit 2 set
    ASSERT_NE(room->m_creationCode, nullptr);
    EXPECT_EQ(room->m_creationCode->index, 2);
    // Gravity is kept as integers, truncated.
    EXPECT_EQ(room->m_gravityX, -1);
    EXPECT_EQ(room->m_gravityY, 9);
    ASSERT_NE(room->m_pPhysicsWorld, nullptr);
    EXPECT_FLOAT_EQ(room->m_pPhysicsWorld->pixelToMetres, 0.05f);
    EXPECT_EQ(room->m_pPhysicsWorld->updateSpeed, 60);

    const RoomBackground& b0 = room->m_backgrounds[0];
    EXPECT_TRUE(b0.visible);
    EXPECT_EQ(b0.x, 3.0f);
    EXPECT_EQ(b0.vspeed, -1.0f);
    EXPECT_EQ(b0.xscale, 4.0f);  // 1024 / 256
    EXPECT_EQ(b0.yscale, 6.0f);  // 768 / 128
    EXPECT_EQ(b0.blend, 0xFFFFFF);
    EXPECT_EQ(room->m_backgrounds[1].xscale, 1.0f);  // width 0: not stretched
    EXPECT_EQ(room->m_backgrounds[1].yscale, 12.0f);
    EXPECT_EQ(room->m_backgrounds[2].index, -1);  // past the list: cleared values

    const RoomView& v0 = room->m_views[0];
    EXPECT_TRUE(v0.visible);
    EXPECT_EQ(v0.xview, 10.0f);
    EXPECT_EQ(v0.wview, 320.0f);
    EXPECT_EQ(v0.hborder, 8);
    EXPECT_EQ(v0.object, 0);
    EXPECT_EQ(room->m_views[1].wport, 640);

    ASSERT_EQ(room->m_definitionInstances.size(), 2u);
    EXPECT_EQ(room->m_definitionInstances[0].id, 100005);
    EXPECT_EQ(Code_Get(room->m_definitionInstances[0].code)->index, 1);
    ASSERT_EQ(room->m_definitionTiles.size(), 1u);
    EXPECT_EQ(room->m_definitionTiles[0].id, 10000009);

    EXPECT_FALSE(Room_Exists(1));
    EXPECT_STREQ(Room_GetName(1), "<undefined>");
    EXPECT_STREQ(Room_GetName(0), "rm_main");
    EXPECT_EQ(Room_Find("rm_main"), 0);
    EXPECT_EQ(Room_Find("rm_MAIN"), -1);
    EXPECT_EQ(Room_Get(7), nullptr);

    // Entering: the instance of object -1 is not created; the other takes
    // its record's values.
    EXPECT_TRUE(Room_Enter(0));
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100005});
    CInstance* p = InstanceIdMap().Find(100005);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 32.0f);
    EXPECT_EQ(p->imageXScale, 2.0f);
    EXPECT_EQ(p->imageAngle, 90.0f);
    EXPECT_EQ(p->imageBlend, 0xFF0000u);
    EXPECT_FLOAT_EQ(p->imageAlpha, 128.0f / 255.0f);
    ASSERT_EQ(Room_Current()->m_tiles.size(), 1u);
    const RoomTile& t = Room_Current()->m_tiles[0];
    EXPECT_EQ(t.depth, 1000000.0f);
    EXPECT_EQ(t.blend, 0x00FF00);
    EXPECT_FLOAT_EQ(t.alpha, 127.0f / 255.0f);
    EXPECT_TRUE(t.visible);
    // Create event, then instance creation code, then the room's.
    std::vector<std::pair<std::string, int32_t>> expected = {{"create obj_a", 100005}, {"code1", 100005}, {"code2", 0}};
    EXPECT_EQ(g_Ran, expected);
}

TEST_F(RoomTest, CreatesInDefinitionOrderAndKeepsPersistentRooms) {
    AssetWriter w;
    w.AddObject({.name = "obj_a", .depth = 10});
    w.AddObject({.name = "obj_b", .depth = -5});
    w.header().lastInstanceId = 100020;
    w.AddRoom({.name = "rm_keep",
               .persistent = true,
               .instances = {{.object = 0, .id = 100001}, {.object = 1, .id = 100002}, {.object = 0, .id = 100003}}});
    w.AddRoom({.name = "rm_plain", .instances = {{.object = 1, .id = 100010}}});
    ASSERT_TRUE(Load(w.Build())) << g_Log;

    // room_instance_add: the next id after the header's counter, created
    // without creation code when the room is next entered.
    EXPECT_EQ(Room_Get(1)->AddDefinitionInstance(7, 8, 0), 100021);
    EXPECT_EQ(Room_Get(1)->AddDefinitionInstance(9, 9, 1), 100022);

    EXPECT_TRUE(Room_Enter(0));
    std::vector<std::pair<std::string, int32_t>> created = {
        {"create obj_a", 100001}, {"create obj_b", 100002}, {"create obj_a", 100003}};
    EXPECT_EQ(g_Ran, created);
    // Ordered by depth (obj_b is shallower), equal depths in arrival order.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100002, 100001, 100003}));
    InstanceIdMap().Find(100003)->x = 77.0f;

    Room_Leave();
    EXPECT_EQ(Room_Current(), nullptr);
    EXPECT_EQ(InstanceIdMap().Find(100001), nullptr);  // kept, but out of the map
    EXPECT_EQ(Object_Get(0)->m_instances.count, 0);
    ASSERT_NE(Room_RunningCopy(0), nullptr);

    g_Ran.clear();
    EXPECT_TRUE(Room_Enter(1));
    std::vector<std::pair<std::string, int32_t>> plain = {
        {"create obj_b", 100010}, {"create obj_a", 100021}, {"create obj_b", 100022}};
    EXPECT_EQ(g_Ran, plain);
    Room_Leave();
    EXPECT_EQ(Room_RunningCopy(1), nullptr);  // not persistent: discarded
    EXPECT_EQ(InstanceIdMap().Find(100010), nullptr);

    // Entering the kept room again runs nothing and gives back its instances.
    g_Ran.clear();
    EXPECT_FALSE(Room_Enter(0));
    EXPECT_TRUE(g_Ran.empty());
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100002, 100001, 100003}));
    EXPECT_EQ(InstanceIdMap().Find(100003)->x, 77.0f);
    EXPECT_EQ(Object_Get(0)->m_instances.count, 2);
}

TEST_F(RoomTest, CreateSkipsMarkedAndFlaggedInstancesAndDeletesMarked) {
    AssetWriter w;
    w.AddObject({.name = "obj_a"});
    w.AddRoom({.name = "rm",
               .instances = {{.object = 0, .id = 100001, .creationCode = 0},
                             {.object = 0, .id = 100002, .creationCode = 0},
                             {.object = 0, .id = 100003, .creationCode = 0}}});
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    bool fresh = false;
    ASSERT_TRUE(Room_MakeCurrent(0, &fresh));
    EXPECT_TRUE(fresh);
    InstanceIdMap().Find(100001)->skipCreateAtRoomStart = true;
    InstanceIdMap().Find(100002)->marked = true;
    Room_RunCreation(Room_Current());
    std::vector<std::pair<std::string, int32_t>> ran = {{"create obj_a", 100003}, {"code0", 100003}};
    EXPECT_EQ(g_Ran, ran);
    EXPECT_FALSE(InstanceIdMap().Find(100001)->skipCreateAtRoomStart);
    EXPECT_EQ(InstanceIdMap().Find(100002), nullptr);
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100003}));
    // Deleting follows the list an instance is in, whatever its mark says
    // before activation is applied.
    CRoom* room = Room_Current();
    CInstance* first = InstanceIdMap().Find(100001);
    first->deactivated = true;
    room->ApplyActivation();
    EXPECT_EQ(room->m_deactivated.count, 1);
    first->deactivated = false;                        // reactivation pending
    InstanceIdMap().Find(100003)->deactivated = true;  // deactivation pending
    room->DeleteInstance(first);
    room->DeleteInstance(InstanceIdMap().Find(100003));
    EXPECT_EQ(room->m_active.count, 0);
    EXPECT_EQ(room->m_deactivated.count, 0);
    EXPECT_EQ(room->m_active.first, nullptr);
    EXPECT_FALSE(Room_Enter(5));  // no such room: nothing changes
    EXPECT_EQ(Room_CurrentIndex(), 0);
}

TEST_F(RoomTest, RoomOrderNeighbours) {
    AssetWriter w;
    for (int i = 0; i < 5; ++i) w.AddRoom({.name = "rm" + std::to_string(i)});
    w.header().roomOrder = std::vector<uint32_t>{2, 0, 1, 0, 3};
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    EXPECT_EQ(Room_First(), 2);
    EXPECT_EQ(Room_Last(), 3);
    struct Case {
        int32_t room, previous, next;
    };
    // Room 0 is listed twice: Previous uses its first listing after the
    // start, Next its last listing before the end. Room 4 is not listed.
    for (const Case& c : {Case{2, -1, 0}, Case{0, 2, 3}, Case{1, 0, 0}, Case{3, 0, -1}, Case{4, -1, -1}}) {
        EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
        EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
    }
    Room_SetOrder({2});
    EXPECT_EQ(Room_Previous(2), -1);
    EXPECT_EQ(Room_Next(2), -1);
}

TEST_F(RoomTest, AddDuplicateAndAssign) {
    AssetWriter w;
    w.AddObject({.name = "obj_a"});
    for (int i = 0; i < 3; ++i) w.AddRoom({.name = "rm" + std::to_string(i)});
    w.AddBackground({.name = "bg_tiles"});  // the tile's background 0
    w.AddRoom({.name = "rm3",
               .width = 300,
               .instances = {{.object = 0, .id = 100040}, {.object = 0, .id = 100041}},
               .tiles = {{.width = 4, .height = 4, .id = 10000001}}});
    ASSERT_TRUE(Load(w.Build())) << g_Log;

    EXPECT_EQ(Room_Add(), 4);
    EXPECT_STREQ(Room_GetName(4), "__newroom4");
    EXPECT_EQ(Room_Find("__newroom4"), 4);
    const CRoom* added = Room_Get(4);
    EXPECT_EQ(added->m_width, 640);
    EXPECT_EQ(added->m_height, 480);
    EXPECT_EQ(added->m_speed, 30);
    EXPECT_EQ(added->m_colour, 0xC0C0C0);
    EXPECT_TRUE(added->m_definitionInstances.empty());
    EXPECT_TRUE(added->m_definitionTiles.empty());

    EXPECT_EQ(Room_Duplicate(9), -1);
    const int32_t dup = Room_Duplicate(3);
    EXPECT_EQ(dup, 5);
    EXPECT_STREQ(Room_GetName(5), "__newroom5");
    EXPECT_TRUE(Room_Get(5)->m_isDuplicate);
    EXPECT_EQ(Room_Get(5)->m_width, 300);
    EXPECT_TRUE(Room_Get(5)->m_active.first == nullptr);  // made without instances
    // Entering the duplicate creates instances with the definition's ids.
    EXPECT_TRUE(Room_Enter(dup));
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100040, 100041}));
    EXPECT_EQ(Room_Current()->m_tiles.size(), 1u);
    Room_Leave();

    EXPECT_FALSE(Room_Assign(1, 9));
    EXPECT_FALSE(Room_Assign(9, 1));
    EXPECT_TRUE(Room_Assign(1, 4));
    EXPECT_STREQ(Room_GetName(1), "rm1");
    EXPECT_EQ(Room_Get(1)->m_width, 640);
    // The assigned room holds definitions only: no live instance sits in the
    // id map or its object's list until it is entered, and then each id once.
    g_Ran.clear();
    ASSERT_TRUE(Room_Assign(0, 3));
    EXPECT_EQ(InstanceIdMap().Find(100040), nullptr);
    EXPECT_EQ(Object_Get(0)->m_instances.count, 0);
    EXPECT_TRUE(Room_Enter(0));
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100040, 100041}));
    EXPECT_EQ(Object_Get(0)->m_instances.count, 2);
    EXPECT_EQ(g_Ran.size(), 2u);  // their create events
    Room_Leave();
    EXPECT_EQ(InstanceIdMap().Find(100040), nullptr);
    // Assigning a room over itself keeps a usable room.
    EXPECT_TRUE(Room_Assign(2, 2));
    EXPECT_TRUE(Room_Exists(2));
}

TEST_F(RoomTest, RunTimeTiles) {
    CRoom room;
    auto tile = [](float x, float y, float depth) {
        RoomTile t;
        t.x = x;
        t.y = y;
        t.width = 10;
        t.height = 10;
        t.depth = depth;
        return t;
    };
    Room_SetTileIdCounter(500);
    EXPECT_EQ(room.AddTile(tile(0, 0, 5)), 0);
    room.AddTile(tile(5, 0, 5));
    room.AddTile(tile(0, 0, 7));
    room.AddTile(tile(20, 0, 5));
    EXPECT_EQ(room.m_tiles[3].id, 504);
    EXPECT_EQ(room.FindTile(502), 1);
    EXPECT_EQ(room.FindTile(999), -1);

    // Point (8, 3): inside tiles 0 and 1 at depth 5; tile 1's centre is nearer.
    EXPECT_EQ(room.FindTileAt(5, 8, 3), 1);
    EXPECT_EQ(room.FindTileAt(5, 30, 10), -1);  // bottom edge is outside
    room.DeleteTilesAt(5, 10, 0);               // right edge of tile 0, inside tile 1
    ASSERT_EQ(room.m_tiles.size(), 3u);
    EXPECT_EQ(room.m_tiles[0].id, 501);
    EXPECT_EQ(room.m_tiles[1].id, 503);  // depth 7 untouched
    room.HideTilesAtDepth(5);
    EXPECT_FALSE(room.m_tiles[0].visible);
    EXPECT_TRUE(room.m_tiles[1].visible);
    room.ShiftTilesAtDepth(5, 1, 2);
    EXPECT_EQ(room.m_tiles[2].x, 21.0f);

    // Sorting: deeper first, equal depths keep their order.
    room.SetTilesDepth(7, 9);
    room.AddTile(tile(0, 0, 9));
    room.SortTiles();
    std::vector<int32_t> ids;
    for (const RoomTile& t : room.m_tiles) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{503, 505, 501, 504}));
    room.DeleteTilesAtDepth(9);
    EXPECT_EQ(room.m_tiles.size(), 2u);
    room.DeleteTileAt(5);  // out of range: nothing
    room.DeleteTileAt(0);
    room.DeleteTileAt(0);
    EXPECT_TRUE(room.m_tiles.empty());
}

// Damaged ROOM data fails the load with a message naming the fault.
TEST_F(RoomTest, DamagedDataFailsTheLoadWithAMessage) {
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>& b, uint32_t entry);
        const char* message;
    };
    const Case cases[] = {
        {"nine backgrounds", [](auto& b, uint32_t e) { PutU32(b, U32At(b, e + 40), 9); }, "backgrounds"},
        {"nine views", [](auto& b, uint32_t e) { PutU32(b, U32At(b, e + 44), 9); }, "views"},
        {"instance list past the end", [](auto& b, uint32_t e) { PutU32(b, e + 48, uint32_t(b.size() - 2)); },
         "outside the block"},
        {"instance count too large", [](auto& b, uint32_t e) { PutU32(b, U32At(b, e + 48), 0x40000000); },
         "runs past the block"},
        {"instance of a missing object", [](auto& b, uint32_t e) { PutU32(b, U32At(b, U32At(b, e + 48) + 4) + 8, 7); },
         "object 7"},
        {"view of a missing object", [](auto& b, uint32_t e) { PutU32(b, U32At(b, U32At(b, e + 44) + 4) + 52, 4); },
         "object 4"},
        {"name reference", [](auto& b, uint32_t e) { PutU32(b, e, uint32_t(b.size() + 10)); }, "text reference"},
        {"layer of unknown kind", [](auto& b, uint32_t e) { PutU32(b, U32At(b, U32At(b, e + 88) + 4) + 4, 5); },
         "unknown kind 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_RoomHooks.backgroundSize = TwoBackgrounds;
        AssetWriter w;
        w.AddObject({.name = "obj_a"});
        // Backgrounds 0 and 1 exist in the table start-up loads.
        w.AddBackground({.name = "bg_0"});
        w.AddBackground({.name = "bg_1"});
        Room r{.name = "rm_bad"};
        r.backgrounds = {{.background = 0}};
        r.views = {{.object = 0}};
        r.instances = {{.object = 0, .id = 100001}};
        r.tiles = {{.background = 1, .id = 10000001}};
        r.layers = {{.id = 1, .kind = assetwriter::RoomLayer::kInstances, .instanceIds = {100001}}};
        w.AddRoom(r);
        std::vector<uint8_t> b = w.Build();
        ASSERT_TRUE(Load(b)) << g_Log;
        c.damage(b, EntryOffset(b, "ROOM", 0));
        g_Log.clear();
        EXPECT_FALSE(Load(b));
        EXPECT_NE(g_Log.find("Room 0 ("), std::string::npos) << g_Log;
        EXPECT_NE(g_Log.find(c.message), std::string::npos) << g_Log;
        EXPECT_FALSE(Room_Exists(0));
        Room_Free();
    }
}

// A background slot or a tile naming a background the game does not have
// keeps the room: the load goes on, each is noted once in the debug console,
// and the records keep their index (the renderer draws only backgrounds that
// exist). Indices below -1 are missing as well.
TEST_F(RoomTest, MissingBackgroundsInSlotsAndTilesAreNotedAndKept) {
    g_RoomHooks.backgroundSize = TwoBackgrounds;
    AssetWriter w;
    w.AddBackground({.name = "bg_0"});
    w.AddBackground({.name = "bg_1"});
    Room r{.name = "rm_gaps"};
    r.backgrounds = {{.visible = true, .background = 5}, {.visible = true, .background = 0}, {.background = -7}};
    r.tiles = {{.background = 3, .id = 10000001}, {.background = 1, .id = 10000002}};
    w.AddRoom(r);
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    ASSERT_TRUE(Room_Exists(0));
    const CRoom* room = Room_Get(0);
    EXPECT_EQ(room->m_backgrounds[0].index, 5);
    EXPECT_EQ(room->m_backgrounds[1].index, 0);
    EXPECT_EQ(room->m_backgrounds[2].index, -7);
    const struct {
        const char* line;
    } noted[] = {{"Room rm_gaps: a room background names background 5, which does not exist; it is not drawn\n"},
                 {"Room rm_gaps: a room background names background -7, which does not exist; it is not drawn\n"},
                 {"Room rm_gaps: a tile names background 3, which does not exist; it is not drawn\n"}};
    for (const auto& n : noted) {
        const size_t at = g_Log.find(n.line);
        ASSERT_NE(at, std::string::npos) << n.line << g_Log;
        EXPECT_EQ(g_Log.find(n.line, at + 1), std::string::npos) << "noted twice: " << n.line;
    }
    EXPECT_EQ(g_Log.find("names background 0"), std::string::npos);
    EXPECT_EQ(g_Log.find("names background 1"), std::string::npos);
}

// Without the seam, create events go through event dispatch to the object's
// bound code.
TEST_F(RoomTest, CreateEventsRunThroughEventDispatch) {
    g_RoomHooks.performEventForObject = nullptr;
    AssetWriter w;
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 4}}});
    w.AddRoom({.name = "rm", .instances = {{.object = 0, .id = 100001}, {.object = 0, .id = 100002}}});
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    ASSERT_TRUE(Object_Prepare());
    loadtest::g_Calls.clear();
    EXPECT_TRUE(Room_Enter(0));
    EXPECT_EQ(loadtest::g_Calls, (std::vector<int>{4, 4}));
}

TEST_F(RoomTest, DeletingAnInstanceWhoseIdAnotherSharesLeavesTheOtherFindableAndNothingDangling) {
    AssetWriter w;
    w.AddObject({.name = "obj_a"});
    w.AddRoom({.name = "rm_keep", .persistent = true, .instances = {{.object = 0, .id = 100001}}});
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    // The kept room's instance stays in the id map while the room is kept:
    // deactivated instances do not leave it.
    Room_Enter(0);
    CInstance* kept = InstanceIdMap().Find(100001);
    ASSERT_NE(kept, nullptr);
    kept->deactivated = true;
    Room_Current()->ApplyActivation();
    Room_Leave();
    // A duplicate of the room makes an instance of the same id; its create
    // event is its own, not the kept instance's that the map finds first.
    static std::vector<CInstance*> created;
    created.clear();
    g_RoomHooks.performEventForObject = [](CInstance* self, CObject*, int32_t type, int32_t) {
        if (type == 0) created.push_back(self);
    };
    const int32_t duplicate = Room_Duplicate(0);
    ASSERT_GE(duplicate, 0);
    EXPECT_TRUE(Room_Enter(duplicate));
    ASSERT_EQ(Room_Current()->m_active.count, 1);
    CInstance* copy = Room_Current()->m_active.first;
    ASSERT_NE(copy, kept);
    ASSERT_EQ(copy->id, 100001);
    ASSERT_EQ(InstanceIdMap().count, 2);
    EXPECT_EQ(created, std::vector<CInstance*>{copy});

    Room_Current()->DeleteInstance(copy);
    EXPECT_EQ(InstanceIdMap().Find(100001), kept);
    EXPECT_EQ(InstanceIdMap().count, 1);
    CHashMapIterator<CInstance> it;
    for (CInstance* p = InstanceIdMap().GetIterator(it); p != nullptr; p = CHashMap<CInstance>::IteratorNext(it))
        EXPECT_EQ(p, kept) << "an element still points at the deleted instance";

    // The same when the duplicate is left and entered again, and when its
    // instance leaves the map as the kept copy's instances do.
    Room_Leave();
    EXPECT_FALSE(Room_Enter(0));
    EXPECT_EQ(InstanceIdMap().Find(100001), kept);
    kept->deactivated = false;
    Room_Current()->ApplyActivation();
    Room_Leave();
    EXPECT_EQ(InstanceIdMap().Find(100001), nullptr) << "an active instance of a kept room leaves the map";
    EXPECT_EQ(InstanceIdMap().count, 0);
}

TEST_F(RoomTest, RoomStartOrdersManyInstancesByDepthEqualDepthsInDefinitionOrder) {
    AssetWriter w;
    w.AddObject({.name = "obj_0", .depth = 0});
    w.AddObject({.name = "obj_far", .depth = 10});
    w.AddObject({.name = "obj_near", .depth = -10});
    Room r{.name = "rm_many"};
    std::vector<int32_t> zero, far, near;
    for (int32_t i = 0; i < 300; ++i) {
        const int32_t object = (i * 7) % 3, id = 100001 + i;
        r.instances.push_back({.x = i, .object = object, .id = id});
        (object == 0 ? zero : object == 1 ? far : near).push_back(id);
    }
    w.AddRoom(r);
    ASSERT_TRUE(Load(w.Build())) << g_Log;
    EXPECT_TRUE(Room_Enter(0));
    std::vector<int32_t> expected = near;
    expected.insert(expected.end(), zero.begin(), zero.end());
    expected.insert(expected.end(), far.begin(), far.end());
    EXPECT_EQ(ActiveIds(), expected);
    EXPECT_EQ(Room_Current()->m_active.count, 300);
    EXPECT_EQ(Room_Current()->m_active.last->id, far.back());
}
