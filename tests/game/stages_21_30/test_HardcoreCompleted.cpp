// scr_hardcore_completed in the booted game, self the player: the mark of the won hardcore level set from 0
// to 1 (the array copied first when another value shares it), a mark already set left alone, no rank kept
// aside, a level outside the array writing nothing and saying so once; and the player's end step calling it
// once when a stage is won.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HardcoreWorld.h"

NEBULA_FUNCTION(scr_hardcore_completed);
NEBULA_VARIABLE(hardcore_completed);

void qsl_Script_scr_hardcore_completed(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

namespace {

using hardcoretest::HardcoreWorld;
using nebulatest::Game;

int g_SaveRanks = 0;
int g_Completions = 0;

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<double> Marks() {
    const nebula::Value marks = nebula::GetGlobal(var::hardcore_completed);
    std::vector<double> out;
    for (int32_t i = 0; i < marks.Length(); ++i) out.push_back(marks.At(i).Real());
    return out;
}

TEST(HardcoreCompleted, MarksTheWonLevelOnce) {
    const struct {
        const char* name;
        double hardcore;
        double before;  // the mark at the level's index before the call (when it has one)
        int index;      // the element that becomes 1, -1 for none
        bool logs;
    } cases[] = {
        {"3 from 0", 3, 0, 3, false},
        {"3 already won", 3, 1, -1, false},
        {"3.7 truncated to 3", 3.7, 0, 3, false},
        {"10, the last stage, from 0", 10, 0, 10, false},
        {"0, a mark the array has", 0, 0, 0, false},
        {"11, past the array", 11, 0, -1, true},
        {"-1, before the array", -1, 0, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_SaveRanks = 0;
        HardcoreWorld world;
        world.game().Replace("scr_save_rank", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) { ++g_SaveRanks; });
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(1));
        CInstance* const player = Game::First(nebula::obj_player);
        ASSERT_NE(player, nullptr);
        // The marks as the save data would give them, in an array that another value owns: the script's
        // write copies it first, so the owner keeps what it held.
        const int at = static_cast<int>(c.hardcore);
        nebula::Value owner;
        for (int32_t i = 0; i <= 10; ++i) owner.SetAt(i, i == at ? c.before : 0);
        nebula::SetGlobal(var::hardcore_completed, owner);
        const std::vector<double> seen = Marks();
        ASSERT_EQ(seen.size(), 11u);
        std::vector<double> want = seen;
        if (c.index >= 0) want[static_cast<size_t>(c.index)] = 1;
        const std::string line = "has no mark in hardcore_completed";
        const size_t logged = Occurrences(Game::Log(), line);

        nebula::SetGlobal(var::hardcore, c.hardcore);
        nebula::Call(player, nullptr, fn::scr_hardcore_completed);

        EXPECT_EQ(Marks(), want);
        ASSERT_EQ(owner.Length(), 11);
        for (int32_t i = 0; i <= 10; ++i) EXPECT_EQ(owner.At(i).Real(), seen[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(g_SaveRanks, 0) << "a rank checkpoint was taken";
        EXPECT_EQ(Occurrences(Game::Log(), line), logged + (c.logs ? 1 : 0)) << Game::Log();
        EXPECT_NE(Game::First(nebula::obj_hardcore_control), nullptr) << "play stopped";
    }
}

// Stage 1 won: the player's end step calls the script once, and hardcore_completed[1] is 1.
TEST(HardcoreCompleted, TheWonStageIsMarkedByThePlayerOnce) {
    g_Completions = 0;
    HardcoreWorld world;
    world.game().Replace("scr_hardcore_completed", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
        ++g_Completions;
        qsl_Script_scr_hardcore_completed(s, o, r, n, a);
    });
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(1));
    ASSERT_EQ(nebula::GetGlobal(var::hardcore_completed, 1).Real(), 0);
    ASSERT_TRUE(world.DriveToWin(600, 30));
    EXPECT_EQ(g_Completions, 1);
    EXPECT_EQ(nebula::GetGlobal(var::hardcore_completed, 1).Real(), 1);
}

}  // namespace
