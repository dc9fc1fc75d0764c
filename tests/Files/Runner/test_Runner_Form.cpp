// The FORM walk, the header pass, GEN8, texture pages, the link record and the
// data-file start-up of quillrun-data.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Files/Base/IniFile.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "LoadFixture.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"

using namespace loadtest;
using assetwriter::AssetWriter;

namespace {

// Builds the game most loading tests start from. They rely on its positions: the scripts are 0 to
// 2, obj_a is object 0 and the rooms are 0 and 1, so a script a test adds becomes script 3.
// Changing the counts here breaks expectations further down.
AssetWriter SmallGame() {
    AssetWriter w;
    w.header().projectName = "Demo";
    w.header().configName = "Release";
    w.header().gameId = 4242;
    w.AddScript({.name = "scr_zero", .codeIndex = 0});
    w.AddScript({.name = "scr_one", .codeIndex = 1});
    w.AddScript({.name = "scr_two", .codeIndex = 2});
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 4}}});
    w.AddRoom({.name = "rm_a"});
    w.AddRoom({.name = "rm_b"});
    return w;
}

using LoaderFormTest = LoaderTest;

TEST_F(LoaderFormTest, WalkLogsEachChunkAndLoadsTheFamilies) {
    AssetWriter w = SmallGame();
    // A known tag with no data: the walk must log it with length 0 and not take it for an unknown
    // chunk.
    w.AddRawChunk("DAFL", {});
    ASSERT_TRUE(Load(w.Build()));
    uint32_t length = 0;
    // The expected length is read back from the block, so the log check keeps holding when the
    // writer changes the size of GEN8.
    FindChunk(block_, "GEN8", &length);
    EXPECT_NE(g_Log.find("Process Chunk: GEN8   " + std::to_string(length) + "\n"), std::string::npos) << g_Log;
    EXPECT_NE(g_Log.find("Process Chunk: DAFL   0\n"), std::string::npos);
    EXPECT_EQ(g_Log.find("unknown Chunk"), std::string::npos);
    EXPECT_NE(g_Log.find("Get Header Information\n"), std::string::npos);
    EXPECT_NE(g_Log.find("InitQSLFunctions\n"), std::string::npos);
    EXPECT_EQ(g_Game.configName, "Release");
    EXPECT_EQ(g_Game.projectName, "Demo");
    EXPECT_EQ(g_Game.gameId, 4242u);
    EXPECT_EQ(g_Game.byteCodeVersion, 15);
    EXPECT_EQ(g_Game.formatGeneration, FORMAT_GENERATION_GEN8);
    EXPECT_EQ(Room_Order(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Script_Count(), 3);
    EXPECT_EQ(Object_Find("obj_a"), 0);
    EXPECT_EQ(g_Game.globalSlotCount, 286);
}

TEST_F(LoaderFormTest, UnknownTagFailsAfterTheWholeWalk) {
    AssetWriter w = SmallGame();
    w.AddRawChunk("ZZZZ", {1, 2, 3, 4});
    w.AddRawChunk("HELP", {0, 0, 0, 0});  // after the unknown one: still walked
    EXPECT_FALSE(Load(w.Build()));
    size_t unknown = g_Log.find("unknown Chunk ZZZZ:4\n");
    ASSERT_NE(unknown, std::string::npos) << g_Log;
    // Searching from the place of the unknown-chunk message proves the order: HELP was logged
    // after the failure was noted, so the walk went on and only its final result is false.
    EXPECT_NE(g_Log.find("Process Chunk: HELP   4\n", unknown), std::string::npos);
}

// Both passes are called directly on each damaged block. ProcessChunks runs even though
// LoadGameHeader has already refused the block, so each must check the framing by itself.
TEST_F(LoaderFormTest, DamagedFramingFailsBothPassesWithoutCrashing) {
    const std::vector<uint8_t> good = SmallGame().Build();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        auto b = good;
        b[0] = 'M';
        cases.push_back({"not FORM", b});
    }
    {
        auto b = good;
        // The length at offset 4 now claims four bytes more than the block holds.
        PutU32(b, 4, U32At(b, 4) + 4);
        cases.push_back({"FORM length past the end", b});
    }
    {
        auto b = good;
        // Cuts the tail but leaves the FORM length alone, so the stated length overruns the data
        // by three bytes.
        b.resize(b.size() - 3);
        cases.push_back({"truncated image", b});
    }
    {
        auto b = good;
        // Offset 12 follows the FORM tag, the FORM length and the first chunk's tag, four bytes
        // each.
        PutU32(b, 12, 0x7FFFFFF0);  // first chunk's length
        cases.push_back({"chunk length past the end", b});
    }
    cases.push_back({"shorter than a header", {'F', 'O', 'R'}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> copy = c.bytes;
        EXPECT_FALSE(LoadGameHeader(copy.data(), static_cast<uint32_t>(copy.size())));
        EXPECT_FALSE(ProcessChunks(copy.data(), static_cast<uint32_t>(copy.size())));
    }
}

// Each case overwrites one 32-bit value in a fresh copy of a good block, so a refusal can only
// come from that value.
TEST_F(LoaderFormTest, DamagedOffsetsAndStringsAreRefused) {
    const std::vector<uint8_t> good = SmallGame().Build();
    struct Case {
        const char* what;
        const char* tag;
        uint32_t at;  // from the chunk data
        uint32_t value;
    };
    // SCPT and OBJT begin with a count, followed at offset 4 by the first entry's offset. The
    // object entry case points two bytes before the end of the block: the start lies inside, but
    // the entry does not fit, so a check of the start alone would miss it. The room count is at
    // 128 because the block is version 15.
    const Case cases[] = {
        {"script count past the chunk", "SCPT", 0, 1000000},
        {"script entry past the block", "SCPT", 4, 0xFFFFFFF0},
        {"object count huge", "OBJT", 0, 0xFFFFFFFF},
        {"object entry past the block", "OBJT", 4, static_cast<uint32_t>(good.size()) - 2},
        {"header project name off the block", "GEN8", 40, 0xFFFFFF00},
        {"header config name not a text", "GEN8", 8, 9},
        {"room order count huge", "GEN8", 128, 0x40000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = good;
        PutU32(b, FindChunk(b, c.tag) + c.at, c.value);
        EXPECT_FALSE(Load(b));
        // A refused load may have filled part of these tables already; emptying them keeps one
        // case from affecting the next.
        Script_Clear();
        Object_Init();
    }
}

TEST_F(LoaderFormTest, RoomOrderIsCheckedAgainstTheRoomChunk) {
    AssetWriter w = SmallGame();
    // With two rooms the valid indices are 0 and 1. The first entry is good and the second is one
    // past the end, so every entry has to be checked, not just the first.
    w.header().roomOrder = std::vector<uint32_t>{1, 2};
    EXPECT_FALSE(Load(w.Build()));
    EXPECT_NE(g_Log.find("Room order names room 2 of 2"), std::string::npos) << g_Log;
}

TEST_F(LoaderFormTest, RoomOrderPositionFollowsTheVersion) {
    for (uint8_t version : {uint8_t(9), uint8_t(15)}) {
        SCOPED_TRACE(int(version));
        AssetWriter w = SmallGame();
        w.header().bytecodeVersion = version;
        // Reversed on purpose: SmallGame alone gives the order 0, 1, so only a loader that really
        // read this list can end with 1, 0.
        w.header().roomOrder = std::vector<uint32_t>{1, 0};
        ASSERT_TRUE(Load(w.Build()));
        uint32_t gen8 = FindChunk(block_, "GEN8");
        // The room count sits at offset 100 of GEN8 in version 9 and at 128 in version 15. This
        // checks that the writer put it there, so the next line tests the loader against the right
        // layout.
        EXPECT_EQ(U32At(block_, gen8 + (version == 9 ? 100 : 128)), 2u);
        EXPECT_EQ(Room_Order(), (std::vector<int32_t>{1, 0}));
    }
}

TEST_F(LoaderFormTest, LinkRecordReferencesResolve) {
    ASSERT_TRUE(Load(SmallGame().Build()));
    // User variables take 100000 + their place among the names, in order.
    EXPECT_EQ(g_VarA.id, 100000);
    EXPECT_EQ(g_VarB.id, 100001);
    EXPECT_EQ(Code_Variable_Find("g_lives"), 100001);
    EXPECT_EQ(g_FnA.id, 100000 + 2);  // scr_two is script 2
    EXPECT_EQ(g_FnB.id, -1);
    // Loading again (a game switch) starts the names afresh: the ids stay.
    ASSERT_TRUE(Load(SmallGame().Build()));
    EXPECT_EQ(g_VarA.id, 100000);
    EXPECT_EQ(g_VarB.id, 100001);
    // The hook's answer wins over the script table: the same reference that resolved to script 2
    // above becomes 77 once the references are resolved again, without another load.
    g_RunnerLoadHooks.functionFind = [](const char*) { return 77; };
    Runner_ResolveReferences();
    EXPECT_EQ(g_FnA.id, 77);
}

TEST_F(LoaderFormTest, NamesBindThroughTheProgramsLookups) {
    // A script named like a built-in hides it; a built-in variable's name
    // gives its built-in index; an unresolved call names its function.
    Code_Function_Register("instance_create", nullptr, 3, 0);
    // Registering appends to the table, so the new function's index is the count less one.
    const int32_t builtinIndex = g_BuiltinFunctionCount - 1;
    Variable_BuiltIn_Add("g_lives", [](CInstance*, int32_t, RValue*) { return true; }, nullptr);
    const int32_t variableIndex = Variable_BuiltIn_Find("g_lives");
    // The ids start at -7, so a reference the resolver passed over would still show that value.
    // Both records live on the stack, which is why the link must get its own list back before the
    // test ends.
    ZZLinkReference fnShadow{"instance_create", -7}, fnBuiltin{"game_end", -7};
    ZZLinkReference* refs[] = {&fnShadow, &fnBuiltin, &g_FnB, nullptr};
    // Has to be in place before Load, which resolves the references as part of loading.
    g_Game.link->functionRefs = refs;
    AssetWriter w = SmallGame();
    w.AddScript({.name = "instance_create", .codeIndex = 3});
    ASSERT_TRUE(Load(w.Build()));
    EXPECT_EQ(fnShadow.id, 100000 + 3);
    int32_t gameEnd = -1;
    ASSERT_TRUE(Code_Function_Find("game_end", &gameEnd));  // registered by the header pass
    EXPECT_EQ(fnBuiltin.id, gameEnd);
    EXPECT_NE(gameEnd, builtinIndex);
    // The built-in's index replaces the id 100001 this variable gets when no built-in has its
    // name; g_VarA, which has none, keeps its 100000.
    EXPECT_EQ(g_VarB.id, variableIndex);
    EXPECT_EQ(g_VarA.id, 100000);

    ZZError_SetReportHandler([](const char* text) { g_Fatal.emplace_back(text); });
    RValue result;
    // Only the id is passed to the call, so the name in the error has to be found from the id
    // alone.
    ZZCallBuiltin(nullptr, nullptr, &result, 0, g_FnB.id, nullptr);
    ZZError_SetReportHandler(nullptr);
    ASSERT_EQ(g_Fatal.size(), 1u);
    EXPECT_NE(g_Fatal[0].find("'missing_fn'"), std::string::npos) << g_Fatal[0];
    g_Game.link->functionRefs = g_FnRefs;
    // Drops the g_lives built-in, which would otherwise go on hiding the user variable of that
    // name.
    Variable_BuiltIn_Free();
}

// A game booted through the program's start-up calls through two function
// references the loader could not resolve: each fatal error names its own.
TEST(LinkReferences, EachUnresolvedCallNamesItsOwnFunction) {
    // Static, so that the captureless functions below can use them. The resolvable reference
    // stands between the two missing ones, which shows that a success in the middle does not upset
    // how the failures are told apart.
    static ZZLinkReference first{"no_such_fn", -7}, known{"game_end", -7}, second{"nor_this_one", -7};
    static ZZLinkReference* refs[] = {&first, &known, &second, nullptr};
    static std::vector<std::string> fatal;
    fatal.clear();
    miniworld::g_Link = miniworld::Link{.functionRefs = refs};
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    // Calls through both missing references in one event, first and then second; the order of the
    // collected errors depends on it.
    miniworld::g_Code[0] = [](CInstance* self, CInstance* other) {
        for (const ZZLinkReference* r : {&first, &second}) {
            RValue result;
            ZZCallBuiltin(self, other, &result, 0, r->id, nullptr);
        }
    };
    AssetWriter w;
    w.AddObject({.name = "obj_caller", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    // The instance in the first room is what makes code slot 0 run during Start.
    w.AddRoom({.name = "rm_a", .instances = {{.x = 0, .y = 0, .object = 0}}});
    miniworld::MiniWorld world;
    ASSERT_TRUE(world.Boot());
    // Installed only around Start, so the count of two below covers exactly the errors raised
    // while the game starts.
    ZZError_SetReportHandler([](const char* text) { fatal.emplace_back(text); });
    EXPECT_TRUE(world.Start(w)) << miniworld::g_Log;
    ZZError_SetReportHandler(nullptr);
    EXPECT_GE(known.id, 0);
    EXPECT_LT(first.id, 0);
    EXPECT_LT(second.id, 0);
    // The ids are negative but must differ: with one shared value such as -1, an error could not
    // tell which function was called.
    EXPECT_NE(first.id, second.id);
    ASSERT_EQ(fatal.size(), 2u);
    EXPECT_NE(fatal[0].find("'no_such_fn'"), std::string::npos) << fatal[0];
    EXPECT_NE(fatal[1].find("'nor_this_one'"), std::string::npos) << fatal[1];
    world.Stop();
    miniworld::g_Link = miniworld::Link{};
}

TEST_F(LoaderFormTest, TexturePagesAreRewrittenAndBadPagesMarkedInvalid) {
    AssetWriter w = SmallGame();
    w.AddTexture({.flags = 1, .png = {0x89, 'P', 'N', 'G', 1, 2, 3}});
    w.AddTexture({.flags = 0, .png = {0x89, 'P', 'N', 'G', 4, 5, 6, 7}});
    w.AddTexturePageEntry({.width = 8, .page = 1});
    w.AddTexturePageEntry({.width = 8, .page = 2});  // no such texture
    static std::vector<std::pair<uint32_t, bool>> seen;
    seen.clear();
    g_RunnerLoadHooks.createTexture = [](const uint8_t*, uint32_t length, bool flag) {
        seen.emplace_back(length, flag);
        // The entry is added before the size is read, so the ids are 0x10000 + 41 and 0x10000 +
        // 42. The high bit shows whether the page field keeps only the low 16 bits.
        return static_cast<int32_t>(0x10000 + 40 + seen.size());
    };
    ASSERT_TRUE(Load(w.Build()));
    uint32_t txtrLength = 0;
    uint32_t txtr = FindChunk(block_, "TXTR", &txtrLength);
    ASSERT_EQ(seen.size(), 2u);
    // Each image is handed the bytes from its offset to the end of the chunk.
    for (uint32_t i = 0; i < 2; ++i) {
        // After the count at the start of TXTR come the entry offsets, four bytes each; the second
        // word of an entry is the image's offset from the start of the block. The first image's
        // length therefore takes in the second image too.
        uint32_t png = U32At(block_, U32At(block_, txtr + 4 + 4 * i) + 4);
        EXPECT_EQ(seen[i].first, txtr + txtrLength - png);
    }
    EXPECT_TRUE(seen[0].second);
    EXPECT_FALSE(seen[1].second);
    uint16_t page0, page1;
    // The 16-bit page field lies 20 bytes into a TPAG entry. The load replaces the texture number
    // there with the texture's id, in the block itself.
    std::memcpy(&page0, block_.data() + EntryOffset(block_, "TPAG", 0) + 20, 2);
    std::memcpy(&page1, block_.data() + EntryOffset(block_, "TPAG", 1) + 20, 2);
    EXPECT_EQ(page0, 42);  // low 16 bits of texture 1's id
    // A page naming a missing texture does not fail the load; its field is set to 0xFFFF instead.
    EXPECT_EQ(page1, 0xFFFF);
    EXPECT_NE(g_Log.find("what!!!!\n"), std::string::npos);
}

TEST_F(LoaderFormTest, DefaultOptionsOfTheIni) {
    IniFile ini;
    ini.ParseText("[DEFAULT]\r\nOrientPortrait=0\r\nOrientLandscape=5\r\nDebug=1\r\nTrace=0\r\n");
    ReadDefaultOptions(&ini);
    EXPECT_TRUE(g_Game.orientations[0]);
    EXPECT_TRUE(g_Game.orientations[1]);  // missing: true
    // OrientPortrait is the only orientation key set to 0, so this slot is its own. The 5 given
    // for OrientLandscape counts as true like any 1.
    EXPECT_FALSE(g_Game.orientations[2]);
    EXPECT_TRUE(g_Game.orientations[3]);
    // Debug=1 is not copied as it stands: it turns into the flag value 2.
    EXPECT_EQ(g_CommandLineOptions.debugOverlayFlags, 2);
    EXPECT_FALSE(g_CommandLineOptions.byteCodeTrace);
}

// ---------------------------------------------------------------- the program

RunResult RunProgram(const std::string& args) { return ::RunProgram(QUILLRUN_DATA, args); }

// Runs the built program as a separate process and judges it by exit code and output. Each test
// gets a new folder for its game files, removed afterwards with all it holds.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // made.
        char pattern[] = "/tmp/quill-loader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

TEST_F(ProgramTest, LoadsADataFileAsFarAsTheChunkWalk) {
    SmallGame().WriteFile(dir_ + "/game.win");
    std::ofstream(dir_ + "/options.ini") << "[DEFAULT]\r\nOrientPortrait=0\r\n";
    RunResult r = RunProgram("-game " + dir_ + "/game.win");
    // The data program has no compiled code, so the game's scripts cannot be
    // bound: the start-up stops there and says so.
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("COMPILATION ERROR in Script: scr_zero"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failed to compile the scripts."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Checking if INIFile " + dir_ + "/options.ini Exists"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Get Header Information"), std::string::npos);
    EXPECT_NE(r.out.find("LoadGameData()"), std::string::npos);
    EXPECT_NE(r.out.find("Process Chunk: OBJT"), std::string::npos);
    // Exit code 1 is also what a failed load gives; the absence of this message shows that the
    // load succeeded and the stop came later, at the scripts.
    EXPECT_EQ(r.out.find("Failed to load the game"), std::string::npos);
}

TEST_F(ProgramTest, AGameThatCannotBeLoadedEndsWithCodeOne) {
    AssetWriter w = SmallGame();
    w.AddRawChunk("ZZZZ", {0, 0, 0, 0});
    w.WriteFile(dir_ + "/bad.win");
    RunResult r = RunProgram("-noerrors -game " + dir_ + "/bad.win");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("unknown Chunk ZZZZ:4"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failed to load the game"), std::string::npos);
    // This test writes no options.ini beside the game, and the program goes on without one.
    EXPECT_NE(r.out.find("!!!!No INI File"), std::string::npos);

    // A file that is not there ends with the same code as a damaged one, so only the message tells
    // them apart.
    RunResult missing = RunProgram("-noerrors -game " + dir_ + "/absent.win");
    EXPECT_EQ(missing.code, 1) << missing.out;
    EXPECT_NE(missing.out.find("Unable to find game!!: "), std::string::npos) << missing.out;
}

TEST_F(ProgramTest, AFailedLoadReturnsToTheGameNamedByExit) {
    AssetWriter w = SmallGame();
    w.AddRawChunk("ZZZZ", {0, 0, 0, 0});
    w.WriteFile(dir_ + "/bad.win");
    // A game without code, which the data program can run; -headless ends it
    // after its first room.
    AssetWriter good;
    good.AddObject({.name = "obj_still"});
    good.AddRoom({.name = "rm_first", .instances = {{.x = 1, .y = 2, .object = 0}}});
    good.WriteFile(dir_ + "/good.win");
    const std::string log = dir_ + "/debug.log";
    RunResult r =
        RunProgram("-headless -debugoutput " + log + " -game " + dir_ + "/bad.win -exit " + dir_ + "/good.win");
    // The failed first load does not show in the exit code, since the game named by -exit ran to
    // its end.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Failed to load the game"), std::string::npos) << r.out;  // stderr
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // The debug output went to the file given by -debugoutput, so the traces of the second game
    // are looked for there and not in the captured output.
    EXPECT_NE(text.str().find("RunnerLoadGame() - " + dir_ + "/good.win"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("StartGame()\n"), std::string::npos) << text.str();
}

}  // namespace
