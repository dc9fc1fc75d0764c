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
#include "support/MiniWorld.h"

namespace {

using assetwriter::AssetWriter;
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
