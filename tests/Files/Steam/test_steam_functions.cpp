// The steam_* family as the header pass registers it: the 80 names in their
// order with their registered counts and flag, the answer of each while the
// layer is off, the answers of the built-ins whose modules are not built yet
// while it is on, and the off value for a call that lacks what it reads.
#include "Files/Code/Code_Error.h"
#include "SteamFunctionRows.h"
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;

// Calls record index with count arguments of kind (their values do not
// matter while the answer is the off value).
RValue CallIndex(int32_t index, int32_t count, uint32_t kind = KIND_REAL) {
    std::vector<RValue> args(static_cast<size_t>(count));
    for (RValue& a : args) {
        a.kind = kind;
        a.v64 = 0;
    }
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, count, index, pointers.data());
    return result;
}

::testing::AssertionResult IsOff(RValue v, Off off) {
    const uint32_t kind = v.Kind();
    bool ok = false;
    switch (off) {
        case Off::kMinusOne:
            ok = kind == KIND_REAL && v.val == -1;
            break;
        case Off::kZero:
            ok = kind == KIND_REAL && v.val == 0;
            break;
        case Off::kText:
            ok = kind == KIND_STRING && fntest::TextOf(v).empty();
            break;
        case Off::kInt64:
            ok = kind == KIND_INT64 && v.v64 == -1;
            break;
        case Off::kUndefined:
            ok = kind == KIND_UNDEFINED;
            break;
    }
    v.Free();
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "kind " << kind;
}

// The index of the family's first record.
int32_t First() {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(kRows[0].name, &id));
    return id;
}

TEST(SteamFunctions, TheEightyNamesStandInOrderWithTheirCountsAndFlag) {
    StoreWorld w;
    ASSERT_TRUE(w.Start(0));
    const int32_t first = First();
    ASSERT_GE(first, 0);
    ASSERT_EQ(std::size(kRows), 80u);
    for (int32_t i = 0; i < 80; ++i) {
        const char* name = nullptr;
        int32_t count = -2;
        uint8_t flag = 9;
        Code_Function_Get(first + i, &name, nullptr, &count, &flag);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, kRows[i].name) << i;
        EXPECT_EQ(count, kRows[i].count) << kRows[i].name;
        EXPECT_EQ(flag, 0) << kRows[i].name;
    }
    // The family follows the networking family's registrations directly and
    // is followed by none of its own names.
    const char* next = nullptr;
    Code_Function_Get(first + 80, &next, nullptr, nullptr, nullptr);
    EXPECT_TRUE(next == nullptr || std::string(next).rfind("steam_", 0) != 0) << next;
}

TEST(SteamFunctions, WhileTheLayerIsOffEveryBuiltInAnswersItsOffValue) {
    StoreWorld w;
    ASSERT_TRUE(w.Start(0));
    const int32_t first = First();
    for (int32_t i = 0; i < 80; ++i) {
        EXPECT_TRUE(IsOff(CallIndex(first + i, kRows[i].count), kRows[i].off)) << kRows[i].name;
        // No argument is read: a call with none answers the same.
        EXPECT_TRUE(IsOff(CallIndex(first + i, 0), kRows[i].off)) << kRows[i].name;
    }
    EXPECT_EQ(access(w.db.c_str(), F_OK), -1) << "no database is opened";
}

TEST(SteamFunctions, WhileTheLayerIsOnTheBuiltInsOfUnbuiltModulesAnswerTheirOffValues) {
    StoreWorld w;
    ASSERT_TRUE(w.Start(480));
    w.Frames(1);
    ASSERT_EQ(RealOf(Call("steam_stats_ready", {})), 1.0);
    const int32_t first = First();
    for (int32_t i = 0; i < 80; ++i) {
        if (kRows[i].live) continue;
        EXPECT_TRUE(IsOff(CallIndex(first + i, kRows[i].count), kRows[i].off)) << kRows[i].name;
    }
    // The resets answer nothing while on too.
    EXPECT_TRUE(IsOff(Call("steam_reset_all_stats", {}), Off::kUndefined));
    EXPECT_TRUE(IsOff(Call("steam_reset_all_stats_achievements", {}), Off::kUndefined));
}

TEST(SteamFunctions, ACallWithoutTheArgumentsOrTheTextItReadsAnswersTheOffValueWithoutACall) {
    StoreWorld w;
    ASSERT_TRUE(w.Start(480));
    w.Frames(1);
    ZZError_SetReportHandler(fntest::RecordError);
    fntest::Errors().clear();
    const struct {
        const char* name;
        int32_t count;
    } cases[] = {
        {"steam_set_achievement", 1}, {"steam_get_achievement", 1}, {"steam_clear_achievement", 1},
        {"steam_set_stat_int", 2},    {"steam_set_stat_float", 2},  {"steam_set_stat_avg_rate", 3},
        {"steam_get_stat_int", 1},    {"steam_get_stat_float", 1},  {"steam_get_stat_avg_rate", 1},
    };
    for (const auto& c : cases) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find(c.name, &id));
        // Fewer arguments than it reads.
        EXPECT_TRUE(IsOff(CallIndex(id, c.count - 1), Off::kMinusOne)) << c.name;
        // An object in place of the name: the getter gives no text and no error.
        EXPECT_TRUE(IsOff(CallIndex(id, c.count, KIND_OBJECT), Off::kMinusOne)) << c.name;
        // A number in place of the name: the getter reports it and gives no text.
        const size_t errors = fntest::Errors().size();
        EXPECT_TRUE(IsOff(CallIndex(id, c.count, KIND_REAL), Off::kMinusOne)) << c.name;
        EXPECT_EQ(fntest::Errors().size(), errors + 1) << c.name;
    }
    ZZError_SetReportHandler(nullptr);
    ASSERT_FALSE(fntest::Errors().empty());
    EXPECT_NE(fntest::Errors()[0].find("expecting a String"), std::string::npos) << fntest::Errors()[0];
    // Nothing reached the client: no change is waiting to be stored.
    EXPECT_EQ(Count(w.Frames(2), "StoreStats called"), 0u);
}

}  // namespace
