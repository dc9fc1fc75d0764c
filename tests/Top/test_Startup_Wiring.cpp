// What the program's start-up connects, booted the way the program boots
// (Quillon_InstallRunnerHooks, InitSubsystems, RunnerStartup) over blocks from
// the asset writer: names bound through the real lookups, the global variables
// object, the game options reaching their modules, the seams it fills or names
// as empty, the consoles behind the memory manager, the byte stream and the
// containers, the message pumps, and the debug-information file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Files/Base/GraphicsOptions.h"
#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Files/Run/RunFixture.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Variable/Variable_Access.h"
#include "Platform/MemoryManager.h"
#include "Files/Base/Console.h"
#include "Top/Quillon.h"
#include "Win32/QuillonM.h"

using assetwriter::AssetWriter;
using runtest::g_Code;
using runtest::g_Log;

namespace {

RValue Real(double x) {
    RValue v;
    v.val = x;
    v.kind = KIND_REAL;
    return v;
}

// The names the test's compiled code refers to, as a compiled game declares
// them: a global, an instance variable, one that nothing sets (no slot: the
// instances get two), a script named like a built-in and game_end.
ZZLinkReference g_counter{"g_counter", -1}, g_hp{"hp", -1}, g_neverSet{"never_set", -1};
ZZLinkReference* g_variables[] = {&g_counter, &g_hp, &g_neverSet, nullptr};
ZZLinkReference g_shadowed{"room_goto_next", -1}, g_gameEnd{"game_end", -1};
ZZLinkReference* g_functions[] = {&g_shadowed, &g_gameEnd, nullptr};

// What compiled code does with a callable id.
void Call(CInstance* self, RValue* result, int32_t id) {
    if (id >= CALLABLE_SCRIPT_BASE && id < CALLABLE_SCRIPT_EXECUTE) {
        Script_Execute(id - CALLABLE_SCRIPT_BASE, self, self, 0, result, nullptr);
    } else {
        ZZCallBuiltin(self, self, result, 0, id, nullptr);
    }
}

RValue& GlobalSlot(const ZZLinkReference& ref) { return g_pGlobal->slots[ref.id - VARIABLE_USER_BASE]; }

class WiringTest : public runtest::RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        runtest::g_GlobalCount = 3;
        runtest::g_InstanceSlotCount = 2;
        runtest::g_VariableRefs = g_variables;
        runtest::g_FunctionRefs = g_functions;
    }
    void TearDown() override {
        RunTest::TearDown();
        g_StartupSeams = StartupSeams{};
        Error_ClearEndedOnError();
        Error_SetSilent(false);
        Console_SetQuiet(false);
        New_Room = ROOM_REQUEST_NONE;
    }

    // A script named like the built-in room_goto_next (code 2) and one
    // instance of an object with a create (code 0) and a step event (code 1).
    static AssetWriter Game() {
        AssetWriter w;
        w.AddScript({.name = "room_goto_next", .codeIndex = 2});
        w.AddObject({.name = "obj_wiring",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 3, .subtype = 0, .codeIndex = 1}}});
        w.AddRoom({.name = "rm_wiring", .speed = 60, .instances = {{.x = 0, .y = 0, .object = 0}}});
        return w;
    }
};

TEST_F(WiringTest, CompiledCodeCallsTheScriptUsesGlobalSlotsReadsUnsetVariablesAndEndsItself) {
    struct Case {
        bool unsetReadsFail;
        double value;
        bool result;
    };
    for (const Case c : {Case{true, 12345678.9, false}, Case{false, 0.0, true}}) {
        SCOPED_TRACE(c.unsetReadsFail);
        bool scriptRan = false;
        double viaVariables = -1, unsetValue = -1, counter = 0;
        bool unsetResult = !c.result;
        g_Code[2] = [&](CInstance*) { scriptRan = true; };
        g_Code[0] = [&](CInstance* self) {
            RValue result;
            Call(self, &result, g_shadowed.id);
            GlobalSlot(g_counter) = Real(41.0);
            RValue read;
            Variable_GetGlobal(g_counter.id, ARRAY_INDEX_NONE, &read);
            viaVariables = read.val;
            RValue unset;
            unsetResult = Variable_GetValue(self, g_neverSet.id, ARRAY_INDEX_NONE, &unset);
            unsetValue = unset.val;
        };
        g_Code[1] = [&](CInstance* self) {
            RValue& slot = GlobalSlot(g_counter);
            slot = Real(slot.val + 1.0);
            counter = slot.val;
            if (counter >= 43.0) {
                RValue result;
                Call(self, &result, g_gameEnd.id);
            }
        };
        AssetWriter w = Game();
        if (c.unsetReadsFail) w.options().flags |= assetwriter::optionflag::kUnsetVariableIsError;
        Start(w);
        ASSERT_TRUE(g_Run.running) << g_Log;
        EXPECT_EQ(g_shadowed.id, CALLABLE_SCRIPT_BASE + 0);  // the script hides the built-in
        int32_t builtin = -1;
        ASSERT_TRUE(Code_Function_Find("game_end", &builtin));
        EXPECT_EQ(g_gameEnd.id, builtin);
        EXPECT_EQ(g_counter.id, VARIABLE_USER_BASE + 0);
        EXPECT_EQ(g_neverSet.id, VARIABLE_USER_BASE + 2);
        EXPECT_TRUE(scriptRan);
        EXPECT_EQ(viaVariables, 41.0);
        EXPECT_EQ(unsetValue, c.value);
        EXPECT_EQ(unsetResult, c.result);

        Run_TestRunFrames(10);
        EXPECT_EQ(counter, 43.0);
        EXPECT_FALSE(g_Run.running);
        EXPECT_FALSE(Error_EndedOnError());
        EXPECT_FALSE(g_Game.loadFailed);
        Stop();
    }
}

TEST_F(WiringTest, TheGlobalObjectIsTheOutermostScopeAndTheCollectorsRootAndGoesWithThePass) {
    runtest::g_GlobalCount = 5;
    runtest::g_InstanceSlotCount = 7;
    Start(Game());
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_EQ(g_pGlobal->slotCount, 7);  // the larger of the two counts
    EXPECT_EQ(g_pGlobal->outerScope, nullptr);
    EXPECT_EQ(Variable_ScopeChain(), g_pGlobal);
    EXPECT_EQ(g_pGlobal->slots[6].Kind(), KIND_UNSET);
    CInstance* instance = Room_Current()->m_active.first;
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->slotCount, 7);  // the instance variable count of the link record

    // The collector keeps what the global object holds and frees the rest.
    ZZObjectBase* kept = AllocObject(0, KIND_UNDEFINED);
    ZZObjectBase* dropped = AllocObject(0, KIND_UNDEFINED);
    g_pGlobal->slots[1].kind = KIND_OBJECT;
    g_pGlobal->slots[1].pObj = kept;
    ScriptObjectLayerOn = true;
    ZZCollectGarbage();
    ScriptObjectLayerOn = false;
    EXPECT_GE(kept->tableIndex, 0);
    EXPECT_EQ(dropped->tableIndex, -1);  // pooled
    EXPECT_GE(g_pGlobal->tableIndex, 0);
    g_pGlobal->slots[1].kind = KIND_UNSET;
    g_pGlobal->slots[1].pObj = nullptr;
    FreeObject(kept);

    Stop();  // Run_Free ends the pass
    EXPECT_EQ(g_pGlobal, nullptr);
    EXPECT_EQ(Variable_ScopeChain(), nullptr);
    EXPECT_EQ(ObjectPool_Count(), 0);
}

TEST_F(WiringTest, EveryErrorIsFatalWhenTheOptionsSaySoInEitherForm) {
    struct Case {
        const char* what;
        bool oldForm;
        bool flag;
    };
    for (const Case c : {Case{"new form", false, true}, Case{"old form +128", true, true}, Case{"off", false, false}}) {
        SCOPED_TRACE(c.what);
        AssetWriter w = Game();
        w.options().oldForm = c.oldForm;
        if (c.flag) w.options().flags |= assetwriter::optionflag::kErrorsFatal;
        Start(w);
        Error_SetSilent(true);
        Console_SetQuiet(true);
        Error_Report("a recoverable problem", false);
        EXPECT_EQ(Error_EndedOnError(), c.flag);
        EXPECT_EQ(New_Room == ROOM_REQUEST_ABORT, c.flag);
        Stop();
        Error_ClearEndedOnError();
        New_Room = ROOM_REQUEST_NONE;
    }
}

// ReadWindowsOptions puts the INI keys into the graphics options (its own
// tests); start-up hands them, with the command line's switches, to the
// device and the batcher. The switches win over the key. The command-line
// record keeps its switches across parses, so the cases build on each other.
TEST_F(WiringTest, TheVertexBufferMethodOfTheCommandLineReachesTheBatcherThroughStartUp) {
    struct Case {
        const char* args;
        int32_t iniMethod;
        int32_t method;
    };
    for (const Case& c : {Case{"", -1, 0}, Case{"", 1, 1}, Case{"", 2, 2}, Case{"", 0, 0}, Case{"-multivb", 2, 1},
                          Case{"-novb", -1, 2}}) {
        SCOPED_TRACE(std::string(c.args) + " ini " + std::to_string(c.iniMethod));
        ASSERT_TRUE(ParseCommandLine(c.args));
        g_GraphicsOptions.vertexBufferMethod = c.iniMethod;
        Start(Game());
        EXPECT_EQ(GR_Batch_GetMethod(), c.method);
        Stop();
    }
}

TEST_F(WiringTest, TheAlternateSyncOfTheGraphicsOptionsReachesTheDeviceSettings) {
    for (bool on : {false, true}) {
        g_GraphicsOptions.alternateSync = on;
        Start(Game());
        EXPECT_EQ(GR_GetRunSettings().manualVsync, on);
        Stop();
    }
}

TEST_F(WiringTest, TheHeadersScriptObjectLayerFlagGoesThroughItsSeam) {
    AssetWriter w = Game();
    w.header().infoFlags |= 0x8000;
    Start(w);
    EXPECT_TRUE(ScriptObjectLayerOn) << "the program's start-up fills the seam with the layer's start";
    EXPECT_EQ(g_Log.find("asks for the script object layer"), std::string::npos) << g_Log;
    EXPECT_EQ(g_Log.find("Start-up: no script object layer"), std::string::npos) << g_Log;
    Stop();
    EXPECT_FALSE(ScriptObjectLayerOn);

    static int started = 0;
    started = 0;
    g_StartupSeams.startScriptObjectLayer = [] {
        ++started;
        return false;
    };
    g_Log.clear();
    Start(w);
    EXPECT_GE(started, 1);
    EXPECT_FALSE(ScriptObjectLayerOn);
    EXPECT_NE(g_Log.find("The script object layer failed to start; it stays off"), std::string::npos) << g_Log;
    Stop();
}

class FakeTables final : public IDsNestedTables {
  public:
    CDS_Map* FindMap(int32_t) override { return nullptr; }
    CDS_List* FindList(int32_t) override { return nullptr; }
    void DestroyMap(int32_t) override {}
    void DestroyList(int32_t) override {}
};

TEST_F(WiringTest, EverySeamIsFilledAtStartUpAndAProvidersOwnIsInstalled) {
    Start(Game());
    // The shader table fills the shader lookup: no seam is left to name.
    EXPECT_EQ(g_Log.find("Start-up: no"), std::string::npos) << g_Log;
    EXPECT_EQ(g_StartupSeams.shaderFind, Shader_Find);
    // The script object layer fills its seam unless a provider does.
    EXPECT_EQ(g_Log.find("Start-up: no script object layer"), std::string::npos) << g_Log;
    // The extension module fills its seams unless a provider does.
    EXPECT_EQ(g_Log.find("Start-up: no extension function lookup"), std::string::npos) << g_Log;
    EXPECT_EQ(g_Log.find("Start-up: no extension calls"), std::string::npos) << g_Log;
    // The engine's own ds index tables fill their seam unless a provider does.
    EXPECT_EQ(g_Log.find("Start-up: no ds index tables"), std::string::npos) << g_Log;
    EXPECT_EQ(DsNested_Tables(), DsTables_Nested());
    Stop();

    static FakeTables tables;
    g_StartupSeams.dsNestedTables = &tables;
    g_StartupSeams.extensionFunctionFind = [](const char* name) { return std::string(name) == "ext_fn" ? 4 : -1; };
    g_StartupSeams.shaderFind = [](const char* name) { return std::string(name) == "shd_provided" ? 7 : -1; };
    g_Log.clear();
    Start(Game());
    RValue shader;
    EXPECT_TRUE(Code_Constant_Resolve("shd_provided", &shader));
    EXPECT_EQ(shader.val, 7);
    EXPECT_EQ(g_Log.find("Start-up: no ds index tables"), std::string::npos) << g_Log;
    EXPECT_EQ(g_Log.find("Start-up: no extension function lookup"), std::string::npos);
    EXPECT_EQ(DsNested_Tables(), &tables);
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find("ext_fn", &id));
    EXPECT_EQ(id, CALLABLE_EXTENSION_BASE + 4);
    EXPECT_TRUE(Code_Function_Find("room_goto_next", &id));
    EXPECT_EQ(id, CALLABLE_SCRIPT_BASE + 0);  // a script hides the extension lookup too
    Stop();
}

// ------------------------------------------------ consoles and pumps

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConsoleWiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runner_ResetForTests();
        Quillon_InstallRunnerHooks();
        const std::string base = ::testing::TempDir() + std::to_string(getpid());
        debugLog_ = base + "_debug.log";
        outputLog_ = base + "_output.log";
        std::remove(debugLog_.c_str());
        std::remove(outputLog_.c_str());
        Console_SetQuiet(true);
        Error_SetSilent(true);
        Console_SetDebugLogFile(debugLog_.c_str());
        Console_SetOutputLogFile(outputLog_.c_str());
    }
    void TearDown() override {
        Console_SetDebugLogFile(nullptr);
        Console_SetOutputLogFile(nullptr);
        Console_SetQuiet(false);
        Error_SetSilent(false);
        Error_ClearEndedOnError();
        Memory_SetDebugOutput(nullptr);
        Stream_SetDebugOutput(nullptr);
        Ds_SetErrorConsole(nullptr);
        Ds_SetErrorReport(nullptr);
        Timing_SetClock(nullptr);
        Timing_SetTimerWait(nullptr);
        Timing_SetMessagePump(nullptr);
        Error_SetHooks(ErrorHooks{});
        Runner_ResetForTests();
        std::remove(debugLog_.c_str());
        std::remove(outputLog_.c_str());
    }
    std::string debugLog_, outputLog_;
};

TEST_F(ConsoleWiringTest, MemoryStreamAndContainerOutputReachTheEnginesConsoles) {
    MemoryManager::DumpMemory();
    CStream empty(0);
    empty.WriteInt32(0);
    empty.SetPosition(0);
    EXPECT_EQ(CStream::Inflate(&empty), nullptr);
    Ds_ConsolePrintf("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", 3, 9, 9, 2, 2);
    Ds_ReportError("ds_list_set: index %d is beyond what a list can hold\n", 7);

    const std::string debug = ReadFile(debugLog_);
    EXPECT_NE(debug.find("Total memory used = "), std::string::npos) << debug;
    EXPECT_NE(debug.find("ZDecompressStream 0\n"), std::string::npos) << debug;
    const std::string output = ReadFile(outputLog_);
    EXPECT_NE(output.find("Grid 3, index out of bounds writing [9,9] - size is [2,2]\n"), std::string::npos) << output;
    // The containers' own errors go through the error report, as non-fatal.
    EXPECT_NE(output.find("ERROR!!! :: "), std::string::npos) << output;
    ASSERT_NE(g_pLastError, nullptr);
    EXPECT_NE(std::string(g_pLastError->text ? g_pLastError->text : "").find("ds_list_set: index 7"), std::string::npos);
    EXPECT_FALSE(Error_EndedOnError());
}

int g_Pumped = 0;
uint64_t g_Clock = 0;

TEST_F(ConsoleWiringTest, TheSleepAndTheErrorDialogPumpThroughTheProgramsProcessMessages) {
    g_Pumped = 0;
    Runner_SetMessagePump([] {
        ++g_Pumped;
        g_Clock += 100;
    });
    Timing_SetClock([] { return g_Clock; });
    Timing_SetTimerWait([](int64_t) {});
    Timing_Sleep(1000);
    EXPECT_GE(g_Pumped, 1);

    g_Pumped = 0;
    ShowErrorDialog();
    EXPECT_EQ(g_Pumped, 2);
}

// ------------------------------------------------ the debug-information file

TEST(DebugFileTest, TheNameComesFromTheLastPathComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"/games/space.win", "/games/space.zzdebug"},
        {"/games.v2/space", "/games.v2/space.zzdebug"},
        {"C:\\games.v2\\space", "C:\\games.v2\\space.zzdebug"},
        {"/games/.space", "/games/.space.zzdebug"},
        {"space.tar.win", "space.tar.zzdebug"},
        {"space", "space.zzdebug"},
        {"", ""},
    };
    for (const auto& [data, debug] : cases) EXPECT_EQ(Runner_DebugFileName(data), debug) << data;
}

class DebugFileLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runner_ResetForTests();
        Console_SetQuiet(true);  // keep the debug console off standard output
        char pattern[] = "/tmp/quill-debugfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        Runner_FreeGameData();
        g_Game = LoadedGame{};
        Runner_ResetForTests();
        std::filesystem::remove_all(dir_);
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string dir_;
};

TEST_F(DebugFileLoadTest, ADamagedDebugFileLeavesNoPointerIntoTheImageItFreed) {
    AssetWriter().WriteFile(dir_ + "/game.win");
    // A whole FORM whose DBGI chunk is good and whose next chunk runs past
    // the end: the walk keeps DBGI before it meets the damage.
    std::vector<uint8_t> debug = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'D', 'B', 'G', 'I', 8, 0, 0, 0,
                                  1, 0, 0, 0, 2, 0, 0, 0, 'I', 'N', 'S', 'T', 0xF0, 0, 0, 0};
    const uint32_t length = static_cast<uint32_t>(debug.size() - 8);
    std::memcpy(debug.data() + 4, &length, 4);
    Write(dir_ + "/game.zzdebug", debug);
    Runner_SetDataFileName((dir_ + "/game.win").c_str());
    ASSERT_TRUE(RunnerLoadGame());
    EXPECT_EQ(g_Game.debugFilePath, dir_ + "/game.zzdebug");
    EXPECT_EQ(g_Game.debugImage, nullptr);
    EXPECT_EQ(g_Game.debugInfo, nullptr);
    EXPECT_EQ(g_Game.debugScripts, nullptr);
    EXPECT_EQ(g_Game.debugInstances, nullptr);

    // The same file intact is kept.
    debug.resize(24);
    const uint32_t whole = static_cast<uint32_t>(debug.size() - 8);
    std::memcpy(debug.data() + 4, &whole, 4);
    Write(dir_ + "/game.zzdebug", debug);
    Runner_FreeGameData();
    ASSERT_TRUE(RunnerLoadGame());
    ASSERT_NE(g_Game.debugImage, nullptr);
    EXPECT_EQ(g_Game.debugInfo, g_Game.debugImage + 20);
}

}  // namespace
