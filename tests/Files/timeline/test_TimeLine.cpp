// Timelines: the TMLN loader, moment order and queries, the table operations.
#include "Files/Object/Object_Class.h"
#include "Files/Runner/LoadFixture.h"
#include "Files/timeline/TimeLine_Class.h"

using namespace loadtest;
using assetwriter::AssetWriter;

namespace {

using TimeLineTest = LoaderTest;

// Lists the steps in stored order, so one comparison checks both the number of moments and their
// sorting.
std::vector<int32_t> Steps(const CTimeLine* t) {
    std::vector<int32_t> s;
    for (int32_t i = 0; i < t->GetMomentCount(); ++i) s.push_back(t->GetMomentTime(i));
    return s;
}

TEST_F(TimeLineTest, LoadsMomentsAndBindsThem) {
    AssetWriter w;
    w.AddTimeline({.name = "tl_a", .moments = {{.step = 10, .codeIndex = 5}, {.step = 20, .codeIndex = 6}}});
    // The empty slot keeps index 1 and is counted, though it does not exist and reads a
    // placeholder name.
    w.AddEmptyTimelineSlot();
    ASSERT_TRUE(Load(w.Build()));
    EXPECT_EQ(TimeLine_Count(), 2);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tl_a"), 0);
    CTimeLine* t = TimeLine_Get(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 20}));
    ASSERT_TRUE(TimeLine_Prepare());
    // The entry is an integer that holds the address of a CEvent for a moment loaded with code.
    // Prepare has to run first, as it binds the code; entry 1 is step 20, so code 6 is called.
    auto* e = reinterpret_cast<CEvent*>(t->GetMomentEntry(1));
    ASSERT_TRUE(e->Execute(nullptr, nullptr));
    EXPECT_EQ(g_Calls, std::vector<int>{6});
}

TEST_F(TimeLineTest, UnsortedStoredMomentsAreKeptSorted) {
    AssetWriter w;
    w.AddTimeline({.name = "tl", .moments = {{.step = 5, .codeIndex = 4}, {.step = 7, .codeIndex = 4}}});
    std::vector<uint8_t> b = w.Build();
    // Patches the built bytes so that the stored steps run 30, 7; the loader has to give 7, 30.
    PutU32(b, EntryOffset(b, "TMLN", 0) + 8, 30);  // first moment's step
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(Steps(TimeLine_Get(0)), (std::vector<int32_t>{7, 30}));
}

TEST_F(TimeLineTest, BadCodeIndexOrDamageFails) {
    AssetWriter w;
    w.AddTimeline({.name = "tl_bad", .moments = {{.step = 1, .codeIndex = 99}}});
    std::vector<uint8_t> b = w.Build();
    ASSERT_TRUE(Load(b));
    // Loading accepts code index 99, and only the binding step rejects it, with an error that
    // names the timeline. The oversized count below already fails in Load.
    EXPECT_FALSE(TimeLine_Prepare());
    ASSERT_EQ(g_Fatal.size(), 1u);
    EXPECT_NE(g_Fatal[0].find("tl_bad"), std::string::npos);
    PutU32(b, EntryOffset(b, "TMLN", 0) + 4, 0x10000000);  // moment count past the block
    EXPECT_FALSE(Load(b));
}

TEST_F(TimeLineTest, ScriptMomentsInsertInOrderAndQueriesAnswer) {
    for (std::vector<int32_t> order : {std::vector<int32_t>{30, 10, 20}, std::vector<int32_t>{10, 20, 30}}) {
        CTimeLine t;
        // Step 10 gets script 1, 20 gets 2 and 30 gets 3, so entry 0 holding script 1 shows that
        // scripts move with their steps.
        for (int32_t s : order) t.AddMomentScript(s, s / 10);
        EXPECT_EQ(Steps(&t), (std::vector<int32_t>{10, 20, 30}));
        EXPECT_EQ(t.GetMomentCount(), 3);
        EXPECT_EQ(MomentScript(t.GetMomentEntry(0)), 1);
        EXPECT_TRUE(MomentIsScript(t.GetMomentEntry(2)));
    }
    CTimeLine t;
    // With nothing found, the forward search gives the moment count, here 0 and later 3, while the
    // backward search gives -1.
    EXPECT_EQ(t.FirstMomentFrom(3), 0);
    EXPECT_EQ(t.LastMomentUpTo(3), -1);
    for (int32_t s : {10, 20, 30}) t.AddMomentScript(s, 0);
    t.AddMomentScript(20, 5);  // an existing step is left unchanged
    EXPECT_EQ(MomentScript(t.GetMomentEntry(1)), 0);
    EXPECT_EQ(t.FirstMomentFrom(15), 1);
    EXPECT_EQ(t.FirstMomentFrom(31), 3);
    EXPECT_EQ(t.LastMomentUpTo(25), 1);
    EXPECT_EQ(t.LastMomentUpTo(5), -1);
    EXPECT_EQ(t.GetMomentTime(7), 0);
    EXPECT_EQ(t.GetMomentEntry(-1), 0u);
    // Clearing needs an exact step: 25 matches nothing and changes nothing.
    t.ClearMoment(25);
    EXPECT_EQ(t.GetMomentCount(), 3);
    t.ClearMoment(20);
    EXPECT_EQ(Steps(&t), (std::vector<int32_t>{10, 30}));
}

TEST_F(TimeLineTest, AddAndDeleteKeepIndices) {
    TimeLine_Init();
    EXPECT_EQ(TimeLine_Add(), 0);
    EXPECT_STREQ(TimeLine_GetName(0), "__newtimeline0");
    EXPECT_EQ(TimeLine_Add(), 1);
    EXPECT_EQ(TimeLine_Add(), 2);
    // Deleting leaves a hole, so timelines 1 and 2 keep their indices and names; a second delete
    // returns false.
    EXPECT_TRUE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Delete(0));
    EXPECT_FALSE(TimeLine_Exists(0));
    EXPECT_STREQ(TimeLine_GetName(0), "<undefined>");
    EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline2");
    EXPECT_EQ(TimeLine_Find("__newtimeline1"), 1);
    TimeLine_Free();
}

}  // namespace
