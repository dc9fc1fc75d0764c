// Scripts: the table, binding to the compiled functions and Script_Execute.
#include "Files/Runner/LoadFixture.h"
#include "Files/Script/Script_Class.h"

using namespace loadtest;
using assetwriter::AssetWriter;

namespace {

using ScriptTest = LoaderTest;

// Slot 1 is empty but keeps its index, so the two scripts that share a name sit at 2 and 3.
AssetWriter Scripts() {
    AssetWriter w;
    w.AddScript({.name = "scr_a", .codeIndex = 0});
    w.AddEmptyScriptSlot();
    w.AddScript({.name = "scr_dup", .codeIndex = 2});
    w.AddScript({.name = "scr_dup", .codeIndex = 3});
    return w;
}

TEST_F(ScriptTest, TableLookupsAndEmptySlots) {
    ASSERT_TRUE(Load(Scripts().Build()));
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    // Index 4 is one past the end; it and -1 give the same text as an empty slot.
    EXPECT_STREQ(Script_GetName(4), "<undefined>");
    EXPECT_STREQ(Script_GetName(-1), "<undefined>");
    // With a name used twice, the lower index wins.
    EXPECT_EQ(Script_Find("scr_dup"), 2);
    EXPECT_EQ(Script_Find("scr_a"), 0);
    EXPECT_EQ(Script_Find("SCR_A"), -1);
    EXPECT_EQ(Script_Get(3)->m_codeIndex, 3);
}

TEST_F(ScriptTest, BoundScriptsRunByIndexWithTheirArguments) {
    ASSERT_TRUE(Load(Scripts().Build()));
    ASSERT_TRUE(Script_Prepare());
    RValue saved[1];
    saved[0].val = 0;
    saved[0].kind = KIND_REAL;
    // Stands for the arguments of a script already running, to show that Script_Execute puts them
    // back after the call.
    g_pScriptArguments = saved;
    g_ScriptArgumentCount = 1;

    RValue args[2];
    args[0].val = 10;
    args[0].kind = KIND_REAL;
    args[1].val = 20;
    args[1].kind = KIND_REAL;
    RValue result{};
    ASSERT_TRUE(Script_Execute(3, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(g_Calls, std::vector<int>{3});  // callable id 100000 + 3 runs code index 3
    EXPECT_DOUBLE_EQ(result.val, 33.5);
    // The call uses up its arguments: the caller's values are left undefined.
    EXPECT_EQ(args[0].Kind(), KIND_UNDEFINED);
    EXPECT_EQ(args[1].Kind(), KIND_UNDEFINED);
    EXPECT_EQ(g_pScriptArguments, saved);
    EXPECT_EQ(g_ScriptArgumentCount, 1);

    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 0, &result, nullptr));
    EXPECT_FALSE(Script_Execute(99, nullptr, nullptr, 0, &result, nullptr));
    // Neither the empty slot nor the index past the table ran anything; the one call is still the
    // first.
    EXPECT_EQ(g_Calls.size(), 1u);
}

TEST_F(ScriptTest, CodeIndexOutsideTheCompiledFunctionsFailsBinding) {
    // One past the last compiled function, and one below the first. Loading accepts both; only
    // Script_Prepare checks them.
    for (int32_t bad : {kFunctionCount, -1}) {
        SCOPED_TRACE(bad);
        AssetWriter w;
        w.AddScript({.name = "scr_ok", .codeIndex = 0});
        w.AddScript({.name = "scr_bad", .codeIndex = bad});
        ASSERT_TRUE(Load(w.Build()));
        g_Fatal.clear();
        EXPECT_FALSE(Script_Prepare());
        ASSERT_EQ(g_Fatal.size(), 1u);
        // rfind from position 0 matches only at the start of the text.
        EXPECT_EQ(g_Fatal[0].rfind("COMPILATION ERROR in Script: scr_bad\n", 0), 0u) << g_Fatal[0];
        RValue result{};
        EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 0, &result, nullptr));
    }
}

}  // namespace
