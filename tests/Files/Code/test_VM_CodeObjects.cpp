// Code objects over byte code: a data file with byte-code scripts, events and creation code (and its debug
// file) booted without compiled code, in process and as quillrun-data; a linked game that keeps its compiled
// functions; and two boots over one linked block.
#include <filesystem>

#include "ByteCodeSupport.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_SourceLine.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Platform/MemoryManager.h"

using assetwriter::AssembleBody;
using assetwriter::AssetWriter;
using bytecode::ByteCodeTest;

namespace {

constexpr const char* kMove = R"(.line 1
push.v self.speed
push.v self.x
add.d.v
pop.v.v self.x
tail:
.line 2
push.v global.g2
pop.v.v local.step
exit.i)";

AssetWriter ByteCodeGame() {
    AssetWriter w;
    w.byteCode().globals = {"g1", "g2", "g3"};
    w.byteCode().instances = {"hp"};
    w.AddScript({.name = "scr_move", .codeIndex = 0});
    w.AddScript({.name = "scr_tail", .codeIndex = 1});
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 2}, {.type = 3, .codeIndex = 3}}});
    w.AddRoom({.name = "rm", .creationCode = 4, .instances = {{.x = 5, .y = 6, .object = 0, .creationCode = 4}}});
    w.AddCode({.name = "scr_move",
               .text = kMove,
               .locals = {"step"},
               .localSlots = 3,
               .secondCount = 2,
               .source = "x += speed\nstep = g2\n",
               .lineDirective = "scr_move 10"});
    w.AddCode({.name = "scr_tail", .body = "scr_move", .start = "tail"});
    w.AddCode({.name = "obj_a_Create", .text = "push.d 1\npop.v.d self.hp\nexit.i", .source = "hp = 1\n"});
    w.AddCode({.name = "obj_a_Step", .text = "call.i scr_move 0\npopz.v\nexit.i"});
    w.AddCode({.name = "rm_Create", .text = "exit.i"});
    return w;
}

class DataFileTest : public ByteCodeTest {
  protected:
    void SetUp() override {
        ByteCodeTest::SetUp();
        char pattern[] = "/tmp/quill-bytecode-game-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const AssetWriter w = ByteCodeGame();
        w.WriteFile(dir_ + "/game.win");
        w.WriteDebugFile(dir_ + "/game.zzdebug");
    }
    void TearDown() override {
        ByteCodeTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

// The start-up of quillrun-data: the data file named by -game, no link record.
TEST_F(DataFileTest, CodeObjectsCarryTheirByteCodeAndDebugInformation) {
    ASSERT_TRUE(world_.Boot({"quillrun-data", "-game", dir_ + "/game.win"}));
    g_RunnerLoadHooks.fillLinkRecord = nullptr;
    g_RunnerHooks.assetBlockLinked = false;
    ASSERT_TRUE(world_.Start(std::vector<uint8_t>{})) << miniworld::g_Log;
    EXPECT_EQ(miniworld::g_Log.find("COMPILATION ERROR"), std::string::npos) << miniworld::g_Log;

    const auto body = AssembleBody(kMove);
    const CCode* move = Script_Get(0)->GetCode();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(Script_Get(0)->m_pEntry, nullptr);
    EXPECT_STREQ(move->name, "scr_move");
    ASSERT_NE(move->byteCode, nullptr);
    EXPECT_EQ(move->byteCode->data, VM_GetCodeEntry(0)->body);
    EXPECT_EQ(move->byteCode->length, static_cast<int32_t>(body.bytes.size()));
    EXPECT_EQ(move->byteCode->count1, 3);
    EXPECT_EQ(move->byteCode->count2, 2);
    EXPECT_EQ(move->localCount, 3);
    EXPECT_EQ(move->startOffset, 0);
    EXPECT_STREQ(move->text, "#line scr_move 10\nx += speed\nstep = g2\n");
    EXPECT_STREQ(move->sourceText, move->text);
    ASSERT_NE(move->lineTable, nullptr);
    EXPECT_EQ(move->lineTable->length, 16);
    const VMLineEntry* second = Debug_FindLineEntry(move->lineTable, static_cast<int32_t>(body.labels.at("tail")) + 4);
    char* name = nullptr;
    EXPECT_EQ(Debug_GetLineNumber(second, move->text, &name), 11);
    EXPECT_STREQ(name, "scr_move");
    MEM_FREE(name);
    EXPECT_STREQ(Debug_GetSourceLine(second, move->text), "step = g2");

    // The entry that runs inside scr_move's byte code from its label.
    const CCode* tail = Script_Get(1)->GetCode();
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->byteCode->data, move->byteCode->data);
    EXPECT_EQ(tail->startOffset, static_cast<int32_t>(body.labels.at("tail")));
    EXPECT_EQ(tail->lineTable, nullptr);

    const CEvent* create = Object_Get(0)->m_events[0].entries[0];
    ASSERT_NE(create->m_pCode, nullptr);
    EXPECT_STREQ(create->m_pCode->name, "obj_a_Create");
    EXPECT_STREQ(create->m_pCode->text, "hp = 1\n");
    ASSERT_NE(Room_Get(0)->m_creationCode, nullptr);
    EXPECT_NE(Room_Get(0)->m_creationCode->byteCode, nullptr);
    // The code table holds the instances' creation code without compiled functions too.
    const CCode* instanceCode = Code_Get(Room_Get(0)->m_definitionInstances.at(0).code);
    ASSERT_NE(instanceCode, nullptr);
    EXPECT_STREQ(instanceCode->name, "rm_Create");

    // VARI's counts size the global object and the instances.
    EXPECT_EQ(g_pGlobal->slotCount, 3);
    EXPECT_EQ(g_InstanceVariableCount, 3);  // hp, speed, x
    EXPECT_STREQ(Code_Variable_GetName("scr_move", -7, 100000), "step");

    // The create event ran its byte code through the code object.
    CInstance* a = nullptr;
    for (int32_t id = INSTANCE_ID_BASE; id < INSTANCE_ID_BASE + 10 && a == nullptr; ++id) a = Instance_Find(id);
    ASSERT_NE(a, nullptr);
    RValue hp;
    hp.kind = KIND_UNSET;
    ASSERT_TRUE(Variable_GetValue(a, VARIABLE_USER_BASE + Code_Variable_FindInstance("hp"), ARRAY_INDEX_NONE, &hp));
    EXPECT_EQ(hp.Kind(), KIND_REAL);
    EXPECT_EQ(hp.val, 1.0);
}

TEST_F(DataFileTest, TheDataProgramRunsTheByteCodeGame) {
    const std::string log = dir_ + "/debug.log";
    const RunResult r = RunProgram(QUILLRUN_DATA, "-headless -debugoutput " + log + " -game " + dir_ + "/game.win");
    EXPECT_EQ(r.code, 0) << r.out;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("COMPILATION ERROR"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("StartGame()\n"), std::string::npos) << text.str();
}

// A debug image whose records do not hold is refused whole (its file is then ignored).
TEST(DebugInformation, DamagedRecordsAreRefused) {
    AssetWriter w = ByteCodeGame();
    const std::vector<uint8_t> good = w.BuildDebugImage();
    auto u32 = [](const std::vector<uint8_t>& b, uint32_t at) { return bytecode::WordAt(b.data(), at); };
    auto put = [](std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
    const uint32_t chunk = 16, length = u32(good, 12);
    ASSERT_TRUE(VM_DebugInfo_Load(good.data(), static_cast<uint32_t>(good.size()), chunk, length));
    const uint8_t* lines = nullptr;
    uint32_t bytes = 0;
    const char* source = nullptr;
    EXPECT_TRUE(VM_DebugInfo_Get(0, &lines, &bytes, &source));
    EXPECT_EQ(bytes, 16u);
    EXPECT_FALSE(VM_DebugInfo_Get(1, &lines, &bytes, &source));  // scr_tail has none
    EXPECT_FALSE(VM_DebugInfo_Get(5, &lines, &bytes, &source));
    struct Case {
        const char* what;
        uint32_t at;  // from the chunk data
        uint32_t value;
    } cases[] = {
        {"more records than the chunk holds", 0, 1000},
        {"a line table past the image", 4, 0x00FFFFF0},
        {"a line table off a word", 4, 18},
        {"a line table running past the image", 0xFFFFFFFF, 0x10000000},
        {"a source text past the image", 8, 0x00FFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        // The last row damages the first line table's word count.
        put(bad, c.at == 0xFFFFFFFF ? u32(good, chunk + 4) : chunk + c.at, c.value);
        EXPECT_FALSE(VM_DebugInfo_Load(bad.data(), static_cast<uint32_t>(bad.size()), chunk, length));
        EXPECT_FALSE(VM_DebugInfo_Get(0, &lines, &bytes, &source));
    }
    std::vector<uint8_t> unterminated = good;
    unterminated.resize(unterminated.size() - 4);
    while (unterminated.back() == 0) unterminated.pop_back();  // the last text loses its NUL
    EXPECT_FALSE(VM_DebugInfo_Load(unterminated.data(), static_cast<uint32_t>(unterminated.size()), chunk, length));
    VM_DebugInfo_Forget();
}

int g_Calls = 0;
void Compiled(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    ++g_Calls;
    result.kind = KIND_UNDEFINED;
}
const ZZNameFunction kTable[] = {{"qsl_Script_scr_a", Compiled}, {"qsl_Script_scr_b", nullptr}};

// A linked game keeps every compiled function; byte code fills in only where it has none.
TEST_F(ByteCodeTest, ALinkedGameKeepsItsCompiledFunctions) {
    miniworld::g_Link.functions = kTable;
    miniworld::g_Link.functionCount = 2;
    AssetWriter w;
    w.AddScript({.name = "scr_a", .codeIndex = 0});
    w.AddScript({.name = "scr_b", .codeIndex = 1});
    w.AddScript({.name = "scr_c", .codeIndex = 2});
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .codeIndex = 0}}});
    w.AddRoom({.name = "rm", .instances = {{.object = 0}}});
    for (const char* name : {"scr_a", "scr_b", "scr_c"}) w.AddCode({.name = name, .text = "exit.i"});
    g_Calls = 0;
    ASSERT_TRUE(world_.Start(w.Build())) << miniworld::g_Log;
    EXPECT_EQ(Script_Get(0)->m_pEntry, &kTable[0]);
    EXPECT_EQ(Script_Get(0)->GetCode(), nullptr);
    EXPECT_NE(Script_Get(1)->GetCode(), nullptr);  // a null function in the table
    EXPECT_NE(Script_Get(2)->GetCode(), nullptr);  // outside the table
    EXPECT_EQ(Object_Get(0)->m_events[0].entries[0]->m_pCode, nullptr);
    EXPECT_EQ(g_Calls, 1);  // the create event ran the compiled function
}

// The fix-ups patch a copy of a linked block: the block itself keeps its chains, so a second boot (as the
// restart loop makes) finds the words the first one did.
TEST_F(ByteCodeTest, TwoBootsOverOneLinkedBlockLeaveTheSameWords) {
    AssetWriter w = ByteCodeGame();
    w.AddCode({.name = "scr_old", .text = "call.i sin 1\npopz.v\npush.v self.hp\npop.v.v self.hp"});
    const std::vector<uint8_t> block = w.Build();
    std::vector<std::vector<uint32_t>> boots;
    for (int boot = 0; boot < 2; ++boot) {
        ASSERT_TRUE(world_.Start(block)) << miniworld::g_Log;
        EXPECT_EQ(miniworld::g_Block, block);
        EXPECT_NE(g_Game.image, miniworld::g_Block.data());
        int32_t sin = -1;
        ASSERT_TRUE(Code_Function_Find("sin", &sin));
        EXPECT_EQ(bytecode::WordAt(g_Game.image, VM_GetCodeEntry(5)->bodyOffset + 4), static_cast<uint32_t>(sin));
        std::vector<uint32_t> words;
        for (int32_t i = 0; i < VM_CodeCount(); ++i) {
            const VMCodeEntry* e = VM_GetCodeEntry(i);
            const auto body = LoadedWords(e->bodyOffset, e->length);
            words.insert(words.end(), body.begin(), body.end());
        }
        boots.push_back(words);
        world_.Stop();
    }
    EXPECT_EQ(boots[0], boots[1]);
}

}  // namespace
