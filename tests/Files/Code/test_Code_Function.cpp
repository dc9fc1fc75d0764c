// Built-in function registry: ids, growth, replacement and the lookup order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"
#include "Files/Base/Console.h"

namespace {

// Tests the registry that gives built-in functions their ids and finds them by name. Register
// appends records to a growing global table, Find asks the script and extension lookups before
// searching it, and Get and Replace work on single records. ProcA and ProcB are empty and serve
// only as distinguishable addresses. The fixture starts each test with an empty table, captures
// console output, and checks afterwards that all memory was given back.
void ProcA(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}
void ProcB(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

std::vector<std::string>& Captured() {
    static std::vector<std::string> lines;
    return lines;
}
void Capture(const char* text) { Captured().push_back(text); }

// Knows one name at index 7. The extension lookup knows that name too, which lets a test see which
// of the two is asked first.
int32_t ScriptLookup(const char* name) { return std::string(name) == "shadowed" ? 7 : -1; }
int32_t ExtensionLookup(const char* name) {
    std::string n(name);
    return n == "ext_fn" ? 3 : n == "shadowed" ? 4 : -1;
}

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Records left by earlier tests are released before the byte count is taken; otherwise
        // freeing them later would upset the comparison in TearDown.
        Code_Function_Free();
        bytes_ = MemoryManager::BytesInUse();
        Captured().clear();
        Console_SetQuiet(true);
        Console_SetDebuggerCapture(Capture);
    }
    void TearDown() override {
        Code_Function_SetScriptLookup(nullptr);
        Code_Function_SetExtensionLookup(nullptr);
        Console_SetDebuggerCapture(nullptr);
        Console_SetQuiet(false);
        // The table has to go before the comparison, as its memory would otherwise be counted as a
        // leak.
        Code_Function_Free();
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes_);
    }
    int64_t bytes_ = 0;
};

TEST_F(RegistryTest, IdsFollowRegistrationOrderAndGrowthKeepsThem) {
    // Register returns the number of records after adding, so the first call gives 1 while the
    // function's id is 0.
    EXPECT_EQ(Code_Function_Register("first", ProcA, 2, 1), 1);
    int32_t id = 99;
    ASSERT_TRUE(Code_Function_Find("first", &id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(g_BuiltinFunctionCapacity, 500);
    // These 499 records fill the first block of 500 exactly, so it must not have grown yet; the
    // next one raises the capacity to 1000.
    for (int i = 1; i < 500; ++i) Code_Function_Register(("fn_" + std::to_string(i)).c_str(), ProcB, -1, 0);
    EXPECT_EQ(g_BuiltinFunctionCapacity, 500);
    EXPECT_EQ(Code_Function_Register("fn_500", ProcB, 0, 0), 501);
    EXPECT_EQ(g_BuiltinFunctionCapacity, 1000);
    // Picks ids from the start, the middle and both sides of the growth step, to show that moving
    // the table kept them.
    for (int i : {1, 250, 499, 500}) {
        ASSERT_TRUE(Code_Function_Find(("fn_" + std::to_string(i)).c_str(), &id));
        EXPECT_EQ(id, i);
    }
    const char* name = nullptr;
    BuiltinProc fn = nullptr;
    int32_t argc = 0;
    uint8_t flag = 0;
    Code_Function_Get(0, &name, &fn, &argc, &flag);
    EXPECT_STREQ(name, "first");
    EXPECT_EQ(fn, ProcA);
    EXPECT_EQ(argc, 2);
    EXPECT_EQ(flag, 1);
    // The id that Find reports is the record's position; the id field inside the record stays at
    // -1.
    EXPECT_EQ(g_BuiltinFunctions[0].id, -1);
}

TEST_F(RegistryTest, DuplicatesResolveToTheFirstRecord) {
    Code_Function_Register("dup", ProcA, 0, 0);
    Code_Function_Register("dup", ProcA, 0, 0);
    int32_t id = -5;
    ASSERT_TRUE(Code_Function_Find("dup", &id));
    EXPECT_EQ(id, 0);
    // Replace changes just the first match, the same record that Find reports, and leaves the
    // second one alone.
    Code_Function_Replace("dup", ProcB);
    EXPECT_EQ(g_BuiltinFunctions[0].function, ProcB);
    EXPECT_EQ(g_BuiltinFunctions[1].function, ProcA);
    Code_Function_Replace("missing", ProcB);  // no match: nothing changes
    EXPECT_EQ(g_BuiltinFunctions[1].function, ProcA);
}

TEST_F(RegistryTest, LookupOrderScriptThenExtensionThenBuiltin) {
    Code_Function_Register("shadowed", ProcA, 0, 0);
    Code_Function_Register("script_execute", ProcA, -1, 0);
    Code_Function_Register("ext_fn", ProcA, 0, 0);
    Code_Function_SetScriptLookup(ScriptLookup);
    Code_Function_SetExtensionLookup(ExtensionLookup);
    int32_t id = 0;
    ASSERT_TRUE(Code_Function_Find("shadowed", &id));
    // Script ids are the script index plus 100000 and extension ids the extension index plus
    // 500000, so the id alone tells where a function comes from.
    EXPECT_EQ(id, 100007);
    ASSERT_TRUE(Code_Function_Find("ext_fn", &id));
    EXPECT_EQ(id, 500003);
    ASSERT_TRUE(Code_Function_Find("script_execute", &id));
    EXPECT_EQ(id, 1);                                   // compiled mode: the built-in record, not 499999
    EXPECT_FALSE(Code_Function_Find("Shadowed", &id));  // case-sensitive
    EXPECT_EQ(id, -1);
}

TEST_F(RegistryTest, EmptyNullAndUnknownNamesGiveMinusOne) {
    // Even with a record registered under the empty name, looking that name up has to fail.
    Code_Function_Register("", ProcA, 0, 0);
    for (const char* name : {static_cast<const char*>(nullptr), "", "nope"}) {
        // Reset on every pass, so the -1 must have been written by this very call.
        int32_t id = 42;
        EXPECT_FALSE(Code_Function_Find(name, &id));
        EXPECT_EQ(id, -1);
    }
}

TEST_F(RegistryTest, GetOutsideTheTableWritesNothing) {
    Code_Function_Register("only", ProcA, 3, 1);
    const char* name = "untouched";
    int32_t argc = -9;
    // With one record, only index 0 is valid, which makes 1 the first index past the end. Null
    // output pointers are accepted here too.
    for (int32_t index : {-1, 1, 1000}) {
        Code_Function_Get(index, &name, nullptr, &argc, nullptr);
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(argc, -9);
    }
}

TEST_F(RegistryTest, OverlongNamesAreCutWithADebugMessage) {
    // 63 characters is the longest name stored whole, so this one must pass without a message.
    std::string exact(63, 'a');
    std::string longer = std::string(63, 'b') + "_tail_that_does_not_fit";
    Code_Function_Register(exact.c_str(), ProcA, 0, 0);
    EXPECT_TRUE(Captured().empty());
    Code_Function_Register(longer.c_str(), ProcB, 0, 0);
    EXPECT_EQ(std::string(g_BuiltinFunctions[0].name), exact);
    EXPECT_EQ(std::string(g_BuiltinFunctions[1].name), std::string(63, 'b'));
    ASSERT_EQ(Captured().size(), 1u);
    // The message quotes the full name, although the record keeps only its first 63 characters.
    EXPECT_NE(Captured()[0].find(longer), std::string::npos);
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find(std::string(63, 'b').c_str(), &id));
    EXPECT_EQ(id, 1);
}

}  // namespace
