// Code objects: the code table, the global code list and execution.
#include <gtest/gtest.h>

#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"

namespace {

// Exercises code objects against a table of compiled functions that share one body, which counts
// its runs and keeps the two instances it was given. The fixture installs that table before a test
// and removes it afterwards, then checks that the list of code objects is empty and the memory
// byte count is back at its start. Tests add code by function index, fetch it by the slot number
// that comes back, and run it through the execute calls.
int g_runs = 0;
CInstance* g_seenSelf = nullptr;
CInstance* g_seenOther = nullptr;
void Compiled(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    ++g_runs;
    g_seenSelf = self;
    g_seenOther = other;
}

const ZZNameFunction kTable[] = {
    {"qsl_Object_obj_a_Create_0", Compiled},
    {"qsl_Object_obj_a_Step_0", Compiled},
    {"qsl_Script_scr_b", Compiled},
};

class CodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes_ = MemoryManager::BytesInUse();
        Code_SetCompiledFunctions(kTable, 3);
        g_runs = 0;
    }
    void TearDown() override {
        Code_Table_Free();
        Code_SetCompiledFunctions(nullptr, 0);
        // One test turns execution off and ends that way; without this, later tests would see
        // calls succeed but run nothing.
        Code_SetExecutionEnabled(true);
        EXPECT_EQ(g_pFirstCode, nullptr);
        EXPECT_EQ(g_CodeListCount, 0);
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes_);
    }
    int64_t bytes_ = 0;
};

TEST_F(CodeTest, TableGrowsFromTheCodeCountAndKeepsNullEntries) {
    EXPECT_EQ(Code_Add(1, 0), 0);
    EXPECT_EQ(g_CodeTableCapacity, 3);  // first growth: exactly the code count
    EXPECT_EQ(Code_Add(-1, 0), 1);
    EXPECT_EQ(Code_Get(1), nullptr);
    EXPECT_EQ(Code_Add(2, 1), 2);
    EXPECT_EQ(Code_Add(0, 0), 3);
    EXPECT_EQ(g_CodeTableCapacity, 5);  // (3 * 3 + 1) / 2
    EXPECT_EQ(g_CodeTableCount, 4);
    // Four slots but three objects: adding function -1 took slot 1 without making a code object.
    EXPECT_EQ(g_CodeListCount, 3);
    EXPECT_EQ(g_pFirstCode, Code_Get(3));  // newest first

    // Slot 0 was made from function 1, so the name and index follow kTable[1], not the slot
    // number.
    CCode* step = Code_Get(0);
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->name, "qsl_Object_obj_a_Step_0");
    EXPECT_EQ(step->kind, CODE_KIND_CODE);
    EXPECT_EQ(step->index, 1);
    EXPECT_EQ(step->state, 1);
    EXPECT_STREQ(step->text, "");
    EXPECT_EQ(Code_Get(2)->kind, CODE_KIND_CODE_SECOND_FORM);
    // 4 is refused although the capacity is 5: the bound is the count of used slots.
    for (int32_t bad : {-1, -100, 4, 1000}) EXPECT_EQ(Code_Get(bad), nullptr) << bad;
}

TEST_F(CodeTest, NoCodeCountMeansNoTable) {
    Code_SetCompiledFunctions(nullptr, 0);
    // The same 0 comes back as for a first entry, so the return value alone does not show that
    // something was stored.
    EXPECT_EQ(Code_Add(0, 0), 0);
    EXPECT_EQ(g_CodeTableCount, 0);
    EXPECT_EQ(Code_Get(0), nullptr);
}

TEST_F(CodeTest, ExecuteRunsTheCompiledFunction) {
    CCode* code = Code_Get(Code_Add(1, 0));
    // The two ints only supply distinct addresses; Compiled keeps the pointers and never reads
    // through them.
    int a = 0, b = 0;
    CInstance* self = reinterpret_cast<CInstance*>(&a);
    CInstance* other = reinterpret_cast<CInstance*>(&b);
    // Raised beforehand to show that executing clears it.
    g_ExecutionError = true;
    RValue result;
    EXPECT_TRUE(Code_Execute(self, other, code, &result, 0));
    EXPECT_FALSE(g_ExecutionError);
    EXPECT_EQ(g_runs, 1);
    EXPECT_EQ(g_seenSelf, self);
    EXPECT_EQ(g_seenOther, other);
    EXPECT_TRUE(Code_ExecuteAndReport(self, other, code, &result, 0));
    EXPECT_TRUE(Code_ExecuteOrError(self, other, code, &result, 0));
    EXPECT_EQ(g_runs, 3);

    Code_SetExecutionEnabled(false);
    EXPECT_TRUE(Code_Execute(self, other, code, &result, 0));
    EXPECT_EQ(g_runs, 3);
    EXPECT_TRUE(Code_Execute(self, other, nullptr, &result, 0));
}

TEST_F(CodeTest, ConstantCodeStoresACopyAndRunsNothing) {
    CCode* code = Code_Get(Code_Add(0, 0));
    code->kind = CODE_KIND_CONSTANT;
    ZZSetString(&code->constant, "value");
    RValue result;
    ZZSetString(&result, "old");
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, code, &result, 0));
    EXPECT_EQ(g_runs, 0);
    EXPECT_STREQ(result.GetString(), "value");
    // One reference belongs to the code object and one to the result, which drops its own below.
    EXPECT_EQ(code->constant.pString->refCount, 2);
    result.Free();
}

TEST_F(CodeTest, AConstantNeverSetYieldsRealZero) {
    CCode* code = Code_Get(Code_Add(0, 0));
    code->kind = CODE_KIND_CONSTANT;
    RValue result;
    ZZSetString(&result, "old");
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, code, &result, 0));
    EXPECT_EQ(result.kind, KIND_REAL);
    EXPECT_EQ(result.val, 0.0);
}

TEST_F(CodeTest, UnlistedObjectsLeaveTheListAlone) {
    CCode* a = new CCode(0, 0);
    CCode* b = new CCode(1, 0);
    CCode* c = new CCode(-1, 0);  // never listed
    EXPECT_EQ(g_CodeListCount, 2);
    delete a;  // the oldest, at the tail
    EXPECT_EQ(g_pFirstCode, b);
    EXPECT_EQ(b->next, nullptr);
    delete c;
    EXPECT_EQ(g_CodeListCount, 1);
    // The delete now leaves head and count alone, so g_pFirstCode points at freed memory until it
    // is cleared below, before TearDown reads it.
    b->unlisted = true;
    delete b;
    EXPECT_EQ(g_CodeListCount, 1);
    g_pFirstCode = nullptr;  // what the owner of an unlisted object does
    g_CodeListCount = 0;
}

}  // namespace
