// scr_level_completed in the booted game, with scr_save_rank replaced by a recorder: a table of levels and
// marks (the mark set once, a mark already there kept, the rank checkpoint at level 30 each time), and
// levels the array does not hold.
#include <gtest/gtest.h>

#include <string>

#include "../NebulaTest.h"

NEBULA_FUNCTION(scr_level_completed);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(level_completed);

namespace {

using nebulatest::Game;

int g_RankCalls = 0;

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class LevelCompleted : public ::testing::Test {
  protected:
    void SetUp() override {
        g_RankCalls = 0;
        game_.Replace("scr_save_rank", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) { ++g_RankCalls; });
        ASSERT_TRUE(game_.Start()) << Game::Log();
        game_.Frames(2);
    }
    // Every mark 0 but those listed.
    static void Marks(std::initializer_list<int> won) {
        for (int n = 0; n <= 30; ++n) nebula::SetGlobal(var::level_completed, n, 0);
        for (const int n : won) nebula::SetGlobal(var::level_completed, n, 1);
    }
    static double Mark(int n) { return nebula::GetGlobal(var::level_completed, n).Real(); }
    static void Won(double level) {
        nebula::SetGlobal(var::level, level);
        nebula::Call(nullptr, nullptr, fn::scr_level_completed);
    }
    Game game_{nebulatest::Store::kAbsent};
};

TEST_F(LevelCompleted, MarksTheLevelOnceAndTakesTheRankAtThirty) {
    ASSERT_TRUE(nebula::GetGlobal(var::level_completed).IsArray());
    ASSERT_EQ(nebula::GetGlobal(var::level_completed).Length(), 31);
    struct Case {
        double level;
        bool markedBefore;
        int calls;  // calls of scr_save_rank, one after the other
        int rankCalls;
    };
    const Case cases[] = {
        {12, false, 1, 0},                                // from 0 to 1, no checkpoint
        {12, true, 1, 0},                                 // already 1: left alone
        {1, false, 2, 0},                                 // a second call finds the mark set
        {29, false, 1, 0}, {30, false, 1, 1},             // the checkpoint first
        {30, true, 1, 1},                                 // each time, the mark already there
        {30, false, 3, 3}, {30.0000000001, false, 1, 1},  // within the epsilon of 30
        {0, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.markedBefore ? " marked" : " unmarked"));
        const int index = static_cast<int>(c.level);
        if (c.markedBefore) {
            Marks({index});
        } else {
            Marks({});
        }
        g_RankCalls = 0;
        for (int k = 0; k < c.calls; ++k) Won(c.level);
        EXPECT_EQ(g_RankCalls, c.rankCalls);
        for (int n = 0; n <= 30; ++n) EXPECT_EQ(Mark(n), n == index ? 1 : 0) << "element " << n;
    }
}

// A level the array does not hold, or a level_completed that is no array: nothing written, no checkpoint,
// the level named once however often it comes, and the game plays on.
TEST_F(LevelCompleted, ALevelOutsideTheArrayWritesNothing) {
    Marks({3});
    for (const double level : {31.0, -1.0, 1e12}) {
        SCOPED_TRACE(level);
        const size_t before = Occurrences(Game::Log(), "is outside level_completed");
        g_RankCalls = 0;
        for (int k = 0; k < 3; ++k) Won(level);
        EXPECT_EQ(g_RankCalls, 0);
        EXPECT_EQ(Occurrences(Game::Log(), "is outside level_completed"), before + 1) << Game::Log();
        EXPECT_EQ(nebula::GetGlobal(var::level_completed).Length(), 31);
        for (int n = 0; n <= 30; ++n) EXPECT_EQ(Mark(n), n == 3 ? 1 : 0) << "element " << n;
    }
    const nebula::Value kept = nebula::GetGlobal(var::level_completed);
    nebula::SetGlobal(var::level_completed, 0);
    const size_t before = Occurrences(Game::Log(), "level_completed is not an array");
    Won(30);  // the checkpoint still comes first
    Won(30);
    EXPECT_EQ(g_RankCalls, 2);
    EXPECT_EQ(Occurrences(Game::Log(), "level_completed is not an array"), before + 1) << Game::Log();
    EXPECT_FALSE(nebula::GetGlobal(var::level_completed).IsArray());
    EXPECT_EQ(nebula::GetGlobal(var::level_completed).Real(), 0);
    nebula::SetGlobal(var::level_completed, kept);
    EXPECT_EQ(game_.Frames(3), 3);
}

}  // namespace
