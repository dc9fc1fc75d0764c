// Extensions in a game booted by the program's start-up from a temporary game
// folder: init and final functions (a script of that name, else the
// package's function) at game start, restart and end; a name that is
// neither ending the start with its fatal message; and the game's own chunk,
// whose lighting library is absent (its functions log the load line and give
// 0) or replaced by a stand-in that compiled code calls through the bridge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExtensionChunk.h"
#include "ExtensionTestSupport.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Window/test/WindowFake.h"
#include "Top/Quillon.h"

namespace {

using assetwriter::ExtensionFile;
using assetwriter::ExtensionPackage;

std::string g_Trace;  // what the scripts and events ran, in order

class ExtensionBoot : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Trace.clear();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        exttest::Folders::Copy(exttest::TestExtPath(), folders_.Game("testext.so"));
    }
    bool Start(assetwriter::AssetWriter& w) {
        w.header().projectName = "ExtBoot";
        return exttest::StartFromGameFolder(world_, folders_, w.Build());
    }
    exttest::Folders folders_;
    miniworld::MiniWorld world_;
    exttest::OutputCapture output_;
};

// One package whose library file has its init and final functions among its
// own (bound to entries that log), and one whose inert file names scripts.
assetwriter::AssetWriter InitAndFinalGame() {
    assetwriter::AssetWriter w;
    w.AddScript({.name = "scr_ext_init", .codeIndex = 1});
    w.AddScript({.name = "scr_ext_final", .codeIndex = 2});
    const int32_t obj = w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 3}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances.push_back({.object = obj});
    w.AddRoom(room);
    ExtensionFile library{.fileName = "testext.so", .finalFunction = "ext_final", .initFunction = "ext_init"};
    library.functions = {{.name = "ext_init", .id = 1, .externalName = "log_init"},
                         {.name = "ext_final", .id = 2, .externalName = "log_final"}};
    ExtensionFile scripts{
        .fileName = "scripts.ext", .finalFunction = "scr_ext_final", .initFunction = "scr_ext_init", .kind = 4};
    scripts.functions = {{.name = "inert", .id = 3, .externalName = "whatever"}};
    assetwriter::SetExtensionChunk(w, {ExtensionPackage{.name = "Logged", .files = {library}},
                                       ExtensionPackage{.name = "Scripted", .files = {scripts}}});
    return w;
}

TEST_F(ExtensionBoot, InitFunctionsRunAtTheStartAndARestartRunsFinalThenInit) {
    miniworld::g_Code[1] = [](CInstance* self, CInstance* other) {
        // A temporary instance, itself both self and other.
        g_Trace += self != nullptr && self == other ? "init;" : "init(bad self);";
    };
    miniworld::g_Code[2] = [](CInstance*, CInstance*) { g_Trace += "final;"; };
    miniworld::g_Code[3] = [](CInstance*, CInstance*) { g_Trace += "create;"; };
    assetwriter::AssetWriter w = InitAndFinalGame();
    ASSERT_TRUE(Start(w)) << miniworld::g_Log;
    EXPECT_EQ(g_Trace, "init;create;");
    EXPECT_EQ(folders_.Log(), "load\ninit\n");
    Command_GameRestart();
    world_.Frames(2);
    EXPECT_EQ(g_Trace, "init;create;final;init;create;");
    EXPECT_EQ(folders_.Log(), "load\ninit\nfinal\ninit\n");
    // The inert file's function does nothing and leaves the result alone.
    RValue result;
    result.kind = KIND_REAL;
    result.val = 12.0;
    EXPECT_TRUE(Extension_Call(3, 0, nullptr, &result));
    EXPECT_EQ(result.val, 12.0);
    world_.Stop();
    EXPECT_EQ(g_Trace, "init;create;final;init;create;final;");
    EXPECT_EQ(folders_.Log(), "load\ninit\nfinal\ninit\nfinal\n");
}

TEST_F(ExtensionBoot, AnInitNameThatIsNeitherScriptNorFunctionEndsTheStart) {
    miniworld::g_Code[3] = [](CInstance*, CInstance*) { g_Trace += "create;"; };
    assetwriter::AssetWriter w;
    const int32_t obj = w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 3}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances.push_back({.object = obj});
    w.AddRoom(room);
    ExtensionFile file{.fileName = "testext.so", .initFunction = "ext_missing"};
    file.functions = {{.name = "ext_init", .id = 1, .externalName = "log_init"}};
    assetwriter::SetExtensionChunk(w, {ExtensionPackage{.name = "Broken", .files = {file}}});
    EXPECT_FALSE(Start(w));
    EXPECT_EQ(g_Trace, "");
    EXPECT_TRUE(Error_EndedOnError());
    EXPECT_NE(output_.Take().find("Could not locate initialization function ext_missing"), std::string::npos);
    ASSERT_FALSE(WindowFake_Calls().empty());
    EXPECT_NE(WindowFake_Calls().back().text.find("Could not locate initialization function ext_missing"),
              std::string::npos);
}

// ---------------------------------------------------------------- the game's chunk

// What compiled code does for AlienFX_Light(2, 3): the call bridge with the
// callable id the loader resolved for the name.
ZZLinkReference g_Light{"AlienFX_Light", -1};
ZZLinkReference* g_Functions[] = {&g_Light, nullptr};
double g_LightResult = -1;

assetwriter::AssetWriter GameWithItsChunk() {
    miniworld::g_Link.functionRefs = g_Functions;
    miniworld::g_Code[0] = [](CInstance* self, CInstance* other) {
        RValue a, b, result;
        a.kind = b.kind = KIND_REAL;
        a.val = 2;
        b.val = 3;
        RValue* args[] = {&a, &b};
        ZZCallExtension(self, other, &result, 2, g_Light.id, args);
        g_LightResult = result.Kind() == KIND_REAL ? result.val : -2;
        result.Free();
    };
    assetwriter::AssetWriter w;
    const int32_t obj = w.AddObject({.name = "obj_lights", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances.push_back({.object = obj});
    w.AddRoom(room);
    assetwriter::SetExtensionChunk(w, assetwriter::NebulaRaidExtensionPackages());
    return w;
}

TEST_F(ExtensionBoot, WithoutTheLightingLibraryItsFunctionsLogTheLoadLineAndGiveZero) {
    g_LightResult = -1;
    assetwriter::AssetWriter w = GameWithItsChunk();
    ASSERT_TRUE(Start(w)) << miniworld::g_Log;
    EXPECT_EQ(g_Light.id, CALLABLE_EXTENSION_BASE + 8);
    EXPECT_EQ(g_LightResult, 0.0);
    const std::string out = output_.Take();
    size_t lines = 0;
    for (size_t at = out.find("LoadLibraryA failed with error code 126\n"); at != std::string::npos;
         at = out.find("LoadLibraryA failed with error code 126\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 20u) << out;  // 8 lighting and 12 panel functions
    for (int32_t id = 1; id <= 8; ++id) EXPECT_EQ(Extension_Binding(id), -1) << id;
}

TEST_F(ExtensionBoot, ALightingStandInBindsItsLightEntry) {
    exttest::Folders::Copy(exttest::LightbridgePath(), folders_.Game("lightbridge.so"));
    g_LightResult = -1;
    assetwriter::AssetWriter w = GameWithItsChunk();
    ASSERT_TRUE(Start(w)) << miniworld::g_Log;
    EXPECT_GE(Extension_Binding(8), 0);
    EXPECT_EQ(g_LightResult, 23.0);  // 10 * 2 + 3, from the stand-in
    // Its other seven entries are not exported: unbound, with no load line.
    for (int32_t id = 1; id <= 7; ++id) EXPECT_EQ(Extension_Binding(id), -1) << id;
    size_t lines = 0;
    const std::string out = output_.Take();
    for (size_t at = out.find("LoadLibraryA failed"); at != std::string::npos;
         at = out.find("LoadLibraryA failed", at + 1))
        ++lines;
    EXPECT_EQ(lines, 12u) << out;  // the panel library only
}

}  // namespace
