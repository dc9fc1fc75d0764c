// The per-instance variables and the constant table as the program's own
// start-up fills and wires them: names bind to built-in ids, the game's
// constants are prepared, key names in the virtual-button text resolve
// through the table, and a second boot gives the same tables.
#include <gtest/gtest.h>

#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/IO_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "FontChunk.h"
#include "PathChunk.h"
#include "ShaderChunk.h"
#include "SpriteChunk.h"
#include "support/MiniWorld.h"

namespace {

using assetwriter::AssetWriter;
using assetwriter::Font;
using assetwriter::Sprite;
using miniworld::g_Code;
using miniworld::MiniWorld;

AssetWriter OneShip() {
    g_Code.assign(miniworld::kCodeSlots, nullptr);
    AssetWriter w;
    w.AddObject({.name = "obj_ship"});
    w.AddRoom({.name = "rm_start", .speed = 30, .instances = {{.x = 10, .y = 20, .object = 0, .id = 100001}}});
    w.options().constants = {{" SHIP_SPEED ", "4"}, {"title", "\"Nebula\""}, {"formula", "SHIP_SPEED * 2"}};
    return w;
}

double Read(CInstance* self, const char* name) {
    RValue out;
    EXPECT_TRUE(Variable_GetValue(self, Code_Variable_Lookup(name), ARRAY_INDEX_NONE, &out)) << name;
    return out.Kind() == KIND_REAL ? out.val : -12345;
}
void Write(CInstance* self, const char* name, double value) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = value;
    EXPECT_TRUE(Variable_SetValue(self, Code_Variable_Lookup(name), ARRAY_INDEX_NONE, &v)) << name;
}

TEST(VariableStartup, NamesBindToBuiltinsAndConstantsResolveInTheRealRun) {
    MiniWorld world;
    ASSERT_TRUE(world.Start(OneShip()));
    // The per-instance names hold the first ids.
    EXPECT_EQ(Code_Variable_Lookup("x"), 0);
    EXPECT_EQ(Code_Variable_Lookup("alarm"), 15);
    EXPECT_EQ(Code_Variable_Lookup("webgl_enabled"), 83);

    CInstance* ship = InstanceIdMap().Find(100001);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(Read(ship, "x"), 10);
    EXPECT_EQ(Read(ship, "y"), 20);
    Write(ship, "direction", -90);
    Write(ship, "speed", 3);
    EXPECT_EQ(Read(ship, "direction"), 270);
    EXPECT_EQ(Read(ship, "vspeed"), 3);

    // delta_time is the frame loop's own count.
    MiniWorld::Spend(20000);
    ASSERT_EQ(world.Frames(1), 1);
    EXPECT_EQ(Read(ship, "delta_time"), static_cast<double>(g_Run.deltaTime));
    EXPECT_GT(Read(ship, "delta_time"), 0);

    // The game's constants: trimmed names, plain literals, 0 otherwise.
    ASSERT_NE(Code_Constant_Find("SHIP_SPEED"), nullptr);
    EXPECT_EQ(Code_Constant_Find("SHIP_SPEED")->val, 4);
    EXPECT_STREQ(Code_Constant_Find("title")->GetString(), "Nebula");
    EXPECT_EQ(Code_Constant_Find("formula")->val, 0);
    RValue resolved;
    ASSERT_TRUE(Code_Constant_Resolve("obj_ship", &resolved));  // an asset before the constants
    EXPECT_EQ(resolved.val, 0);
    ASSERT_TRUE(Code_Constant_Resolve("rm_start", &resolved));
    EXPECT_EQ(resolved.val, 0);
    ASSERT_TRUE(Code_Constant_Resolve("c_orange", &resolved));
    EXPECT_EQ(resolved.val, 4235519);

    // A key named in the virtual-button text resolves through the table.
    IniFile ini;
    ini.ParseText(
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=2\n[IO_BUTTON_0]\nKEY=\"VK_LEFT\"\n"
        "[IO_BUTTON_1]\nKEY=\"VK_F5\"\n");
    IO_LoadVirtualButtons(&ini);
    ASSERT_NE(IO_VirtualKeys(), nullptr);
    EXPECT_EQ(IO_VirtualKeys()[0].key, 37);
    EXPECT_EQ(IO_VirtualKeys()[1].key, 116);
}

// One asset of every kind at index 1 (after one at index 0), and a name that
// is both a sprite (index 2) and a room (index 3). The sounds are the legacy
// table's, or the new audio system's when newAudio is set.
AssetWriter EveryKind(bool newAudio) {
    g_Code.assign(miniworld::kCodeSlots, nullptr);
    AssetWriter w;
    for (const char* name : {"obj_first", "obj_target"}) w.AddObject({.name = name});
    assetwriter::SetSpriteChunks(
        w, {Sprite{.name = "spr_first"}, Sprite{.name = "spr_target"}, Sprite{.name = "both_kinds"}}, {});
    for (const char* name : {"snd_first", "snd_target"}) w.AddSound({.name = name});
    if (newAudio) w.options().flags |= assetwriter::optionflag::kNewAudio;
    for (const char* name : {"bg_first", "bg_target"}) w.AddBackground({.name = name});
    assetwriter::SetPathChunk(w, {assetwriter::Path{.name = "pth_first"}, assetwriter::Path{.name = "pth_target"}});
    assetwriter::SetFontChunks(w, {Font{.name = "fnt_first"}, Font{.name = "fnt_target"}}, {});
    for (const char* name : {"tl_first", "tl_target"}) w.AddTimeline({.name = name});
    w.AddScript({.name = "scr_first", .codeIndex = 0});
    w.AddScript({.name = "scr_target", .codeIndex = 1});
    for (const char* name : {"rm_first", "rm_target", "rm_more", "both_kinds"}) w.AddRoom({.name = name});
    // Shaders without sources load as records marked invalid; their names resolve all the same.
    assetwriter::SetShaderChunk(w, {assetwriter::Shader{.name = "shd_first"}, assetwriter::Shader{.name = "shd_target"},
                                    assetwriter::Shader{.name = "both_kinds"}});
    return w;
}

// asset_get_index's look-up as start-up wires it: each kind's name gives its
// index, the kinds tried in their order, before the constants.
TEST(VariableStartup, AssetNamesResolveKindByKindInTheirOrder) {
    struct Row {
        bool newAudio;
        const char* name;
        double index;
    };
    const Row rows[] = {
        {false, "obj_target", 1}, {false, "spr_target", 1},    {false, "snd_target", 1}, {true, "snd_target", 1},
        {false, "bg_target", 1},  {false, "pth_target", 1},    {false, "fnt_target", 1}, {false, "tl_target", 1},
        {false, "scr_target", 1}, {false, "rm_target", 1},     {false, "both_kinds", 2},  // the sprite before the room
        {false, "shd_target", 1},
        {false, "c_red", 255},    {false, "no_such_name", -1},
    };
    MiniWorld world;
    for (bool newAudio : {false, true}) {
        SCOPED_TRACE(newAudio ? "new audio" : "legacy sounds");
        ASSERT_TRUE(world.Start(EveryKind(newAudio))) << miniworld::g_Log;
        for (const Row& r : rows) {
            if (r.newAudio != newAudio) continue;
            RValue resolved;
            EXPECT_EQ(Code_Constant_Resolve(r.name, &resolved), r.index >= 0) << r.name;
            EXPECT_EQ(resolved.Kind(), KIND_REAL) << r.name;
            EXPECT_EQ(resolved.val, r.index) << r.name;
            resolved.Free();
        }
        world.Stop();
    }
    // Every kind has its table: start-up names no empty look-up.
    ASSERT_TRUE(world.Start(EveryKind(false)));
    EXPECT_EQ(miniworld::g_Log.find("Start-up: no path lookup"), std::string::npos) << miniworld::g_Log;
    EXPECT_EQ(miniworld::g_Log.find("Start-up: no shader lookup"), std::string::npos) << miniworld::g_Log;
}

TEST(VariableStartup, ASecondBootGivesTheSameTables) {
    MiniWorld world;
    ASSERT_TRUE(world.Start(OneShip()));
    const int32_t variables = g_BuiltinVariableCount;
    const int32_t constants = Code_Constant_Count();
    world.Stop();
    EXPECT_EQ(Code_Constant_Count(), 0);
    EXPECT_EQ(g_BuiltinVariableCount, 0);
    ASSERT_TRUE(world.Start(OneShip()));
    EXPECT_EQ(g_BuiltinVariableCount, variables);
    EXPECT_EQ(Code_Constant_Count(), constants);
    EXPECT_EQ(Code_Variable_Lookup("x"), 0);
}

TEST(VariableStartup, AnInvalidGameConstantStopsThePreparation) {
    MiniWorld world;
    AssetWriter w = OneShip();
    w.options().constants = {{"fine", "1"}, {"9lives", "9"}};
    EXPECT_FALSE(world.Start(w));
    EXPECT_NE(miniworld::g_Log.find("Code_Constant_Prepare() \n"), std::string::npos);
    EXPECT_EQ(miniworld::g_Log.find("Script_Prepare()"), std::string::npos);
    EXPECT_NE(Code_Constant_Find("fine"), nullptr);
    EXPECT_EQ(Code_Constant_Find("9lives"), nullptr);
}

}  // namespace
