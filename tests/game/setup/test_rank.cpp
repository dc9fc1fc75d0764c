// Rank and experience in the booted game, against a Python model of the formulas over ranks 0-30 (and one
// past the top): the experience of each kind of enemy, the rank-up one step at a time with its limits and
// its notice, the values derived at start, the checkpoint and its reverse, and the fix of a migrated rank.
#include <sstream>
#include <string>
#include <vector>

#include "SetupTest.h"

// Sets the rank globals, calls one rank script in the running game and compares what it leaves
// behind with figures printed by a Python script or written out in the test. The fixture boots the
// game for a test, puts the start values in place and swaps the notice function for a recorder, so
// that a rank-up's notices can be counted. Model runs the Python script and returns the lines of
// one kind as words, which D turns into numbers, while G reads the globals. The globals outlive a
// call, so the loops set their inputs again before calling the script.
NEBULA_FUNCTION(scr_xp_add);
NEBULA_FUNCTION(scr_rank_up);
NEBULA_FUNCTION(scr_rank_init);
NEBULA_FUNCTION(scr_save_rank);
NEBULA_FUNCTION(scr_reset_rank);
NEBULA_FUNCTION(scr_rank_fix);
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(lastrank);
NEBULA_VARIABLE(lastxp);
NEBULA_VARIABLE(lastxpneeded);
NEBULA_VARIABLE(lastxpneededbefore);
NEBULA_VARIABLE(lasthp);
NEBULA_VARIABLE(lastatk);
NEBULA_VARIABLE(lastdef);
NEBULA_VARIABLE(lastrof);

namespace {

using nebula::GetGlobal;
using nebula::SetGlobal;
using nebula::Value;

// The model's lines, each split into words.
std::vector<std::vector<std::string>> Model(const std::string& what) {
    // The error stream is joined to the output, but only lines that start with the wanted kind are
    // kept. That first word stays in the line, so the columns count from 1: a line such as "fix 25
    // 15 30000" gives m[1] = 25 and m[3] = 30000.
    const std::string out =
        CaptureOutput(support::Python() + " " + support::SourceDir() + "/tests/game/setup/rank_model.py 2>&1");
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty() && w[0] == what) lines.push_back(w);
    }
    return lines;
}
double D(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
double G(const nebula::Variable& v) { return GetGlobal(v).Real(); }

// What scr_popup_create was given, call by call.
struct Popup {
    double sprite, colour;
    std::string title, text;
};
// At namespace scope because the replacement function captures nothing and so cannot reach a
// member of the fixture. It outlives a game, so it is emptied before each start and again before
// each case that counts notices.
std::vector<Popup> g_Popups;

class Rank : public setuptest::SetupGame {
  protected:
    void BeforeStart(nebulatest::Game& game) override {
        g_Popups.clear();
        // The replacement only records its arguments and shows nothing, so the title, text and
        // colour can be checked as the rank-up passed them.
        game.Replace("scr_popup_create", [](CInstance*, CInstance*, RValue&, int32_t argc, RValue** argv) {
            const nebula::Args args(argc, argv);
            g_Popups.push_back({args.Real(0), args.Real(1), args.Text(2), args.Text(3)});
        });
    }
    void SetUp() override {
        Boot();
        StartValues();
    }
    // Rank r with its thresholds, as a start at that rank has them.
    void AtRank(double r, double xpNow) {
        // Thresholds lie 2000 apart: rank 3 runs from 6000 to 8000. xpNow is not held to that
        // range, so a caller can put it right on the upper threshold.
        SetGlobal(var::rank, r);
        SetGlobal(var::xp, xpNow);
        SetGlobal(var::xpneededbefore, r * 2000);
        SetGlobal(var::xpneeded, r * 2000 + 2000);
    }
    CInstance* Make(int32_t object) {
        return nebula::FindInstance(nebula::InstanceCreate(init_, init_, 100, 100, object));
    }
};

TEST_F(Rank, TheExperienceOfEveryKindOfEnemyFollowsTheModelAtEveryRank) {
    const auto model = Model("xp");
    // 32 ranks (0 to 31) with 13 rows each make 416 lines. If the Python script fails or leaves
    // rows out, the test stops here rather than pass on fewer rows.
    ASSERT_EQ(model.size(), 32u * 13u);
    for (const auto& m : model) {
        SCOPED_TRACE(m[1] + " " + m[2] + " " + m[3]);
        CInstance* enemy = Make(static_cast<int32_t>(D(m[2])));
        ASSERT_NE(enemy, nullptr);
        nebula::Set(enemy, var::scale, D(m[3]));
        SetGlobal(var::rank, D(m[1]));
        // A start at 500 instead of 0 shows that the script adds to the total rather than
        // replacing it. For a gain of 40 the model's m[4] has to be 540.
        SetGlobal(var::xp, 500);
        nebula::Call(enemy, init_, fn::scr_xp_add);
        EXPECT_EQ(G(var::xp), D(m[4]));
    }
    // The Part's own figures.
    const struct {
        int32_t object;
        double rank, want;
    } kFigures[] = {{nebula::obj_enemy_1, 0, 40}, {nebula::obj_enemy_1, 30, 10}, {nebula::obj_boss_1, 0, 1000}};
    // These figures do not come from the model, so an error shared by the model and the game would
    // still show. Between ranks 0 and 30 the gain of obj_enemy_1 falls from 40 to 10, a quarter.
    for (const auto& f : kFigures) {
        CInstance* enemy = Make(f.object);
        nebula::Set(enemy, var::scale, 1);
        SetGlobal(var::rank, f.rank);
        SetGlobal(var::xp, 0);
        nebula::Call(enemy, init_, fn::scr_xp_add);
        EXPECT_EQ(G(var::xp), f.want);
    }
    CInstance* boss = Make(nebula::obj_boss_1);
    SetGlobal(var::rank, 30);
    SetGlobal(var::xp, 0);
    nebula::Call(boss, init_, fn::scr_xp_add);
    // The boss falls only to about a third of its 1000. The tolerance admits 333.325 to 333.335,
    // since the repeating fraction has no exact decimal to compare with.
    EXPECT_NEAR(G(var::xp), 333.33, 0.005);
}

TEST_F(Rank, ARankUpToEachRankGivesTheModelsShipAndEveryShipGetsIt) {
    // Two ships, because a script that updated only the first one it found would pass with a
    // single ship.
    std::vector<CInstance*> ships = {Make(nebula::obj_player), Make(nebula::obj_player)};
    for (const auto& m : Model("up")) {
        const double r = D(m[1]);
        // No rise leads to rank 0, and 30 is the top, so the model's rows outside 1 to 30 have no
        // rank-up to compare.
        if (r < 1 || r > 30) continue;
        SCOPED_TRACE(m[1]);
        // Experience starts exactly on the threshold: for r = 4 that is rank 3 with 8000 of 8000.
        // Reaching the threshold has to be enough, without exceeding it.
        AtRank(r - 1, (r - 1) * 2000 + 2000);
        g_Popups.clear();
        Run(fn::scr_rank_up);
        EXPECT_EQ(G(var::rank), r);
        EXPECT_EQ(G(var::xpneededbefore), r * 2000);
        EXPECT_EQ(G(var::xpneeded), r * 2000 + 2000);
        const double want[] = {D(m[2]), D(m[3]), D(m[4]), D(m[5])};
        EXPECT_EQ(G(var::player_hp), want[0]);
        EXPECT_EQ(G(var::player_atk), want[1]);
        EXPECT_EQ(G(var::player_def), want[2]);
        EXPECT_EQ(G(var::player_rof), want[3]);
        for (CInstance* ship : ships) {
            EXPECT_EQ(nebula::Get(ship, var::hp).Real(), want[0]);
            EXPECT_EQ(nebula::Get(ship, var::atk).Real(), want[1]);
            EXPECT_EQ(nebula::Get(ship, var::def).Real(), want[2]);
            // The ship got the value before the lower bound (3 - r / 8); the global is then held at 1.
            EXPECT_EQ(nebula::Get(ship, var::rof).Real(), r * -0.125 + 3);
        }
        // One call gives one notice, although two ships are updated.
        ASSERT_EQ(g_Popups.size(), 1u);
        EXPECT_EQ(g_Popups[0].sprite, nebula::spr_rank_up);
        // The expected colour comes from the game's own function, so the test need not know how
        // the channels are packed into the number.
        EXPECT_EQ(g_Popups[0].colour, Run(fn::make_colour_hsv, {48, 255, 255}).Real());
        EXPECT_EQ(g_Popups[0].title, "Rank up!");
        EXPECT_EQ(g_Popups[0].text, "Rank: " + std::to_string(static_cast<int>(r)));
        // 3 - 16 / 8 is exactly 1, so from rank 16 on the global stops falling. At rank 20 the
        // ships get 0.5 while the global stays at 1. This check does not rely on the model.
        if (r >= 16) {
            EXPECT_EQ(G(var::player_rof), 1);
        }
    }
}

// The first two cases bracket the tolerance of the threshold comparison: 5e-11 short counts as
// reached, 1e-9 short does not. Doubles just below 8000 lie about 9e-13 apart, so both gaps
// survive being stored. The last ones show that the limits (rank 30, experience 60000, player_rof
// at least 1) apply even where no rise takes place, while xpneeded keeps its 64000 or 72000.
TEST_F(Rank, TheRankUpCasesOfTheirEdges) {
    const struct {
        const char* name;
        int32_t room;  // -1: rm_init
        double rank, xp, xpneeded, rof;
        int steps;
        double wantRank, wantXp, wantXpNeeded, wantRof;
    } kCases[] = {
        {"5e-11 short still ranks up", -1, 3, 8000 - 5e-11, 8000, 2.625, 1, 4, 8000 - 5e-11, 10000, 2.5},
        {"1e-9 short does not", -1, 3, 8000 - 1e-9, 8000, 2.625, 1, 3, 8000 - 1e-9, 8000, 2.625},
        {"rank 29 with 60000 reaches 30 and 62000", -1, 29, 60000, 60000, 1, 1, 30, 60000, 62000, 1},
        {"and rises no further", -1, 29, 60000, 60000, 1, 3, 30, 60000, 62000, 1},
        {"one rank a step", -1, 0, 10000, 2000, 3, 1, 1, 10000, 4000, 2.875},
        {"five steps, five ranks", -1, 0, 10000, 2000, 3, 5, 5, 10000, 12000, 2.375},
        {"past the limits from a save", -1, 31, 70000, 64000, 0.5, 1, 30, 60000, 64000, 1},
        {"endless mode: no rise", nebula::rm_endless_mode, 3, 9000, 8000, 2.625, 1, 3, 9000, 8000, 2.625},
        {"wave mode: no rise", nebula::rm_wave_mode, 3, 9000, 8000, 2.625, 1, 3, 9000, 8000, 2.625},
        {"endless mode: the limits", nebula::rm_endless_mode, 35, 70000, 72000, 0.25, 1, 30, 60000, 72000, 1},
        {"wave mode: the limits", nebula::rm_wave_mode, 35, 70000, 72000, 0.25, 1, 30, 60000, 72000, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Taken afresh in each pass, because a case with its own room ends by starting a new game,
        // and a pointer into the old one would no longer hold.
        CInstance* self = init_;
        if (c.room >= 0) {
            Run(fn::room_goto, {c.room});
            game_->Frames(1);
            // The limits give the same results in rm_init, so without this check those cases could
            // pass in the wrong room.
            ASSERT_EQ(nebulatest::Game::Room(), c.room);
            self = nullptr;  // obj_init went with rm_init
        }
        // Set after the room change, so that nothing run during that frame can alter the inputs.
        SetGlobal(var::rank, c.rank);
        SetGlobal(var::xp, c.xp);
        SetGlobal(var::xpneeded, c.xpneeded);
        SetGlobal(var::player_rof, c.rof);
        g_Popups.clear();
        // Each call rises by one rank at most. With 10000 experience the threshold moves from 2000
        // to 4000 and so on, and five calls end at rank 5 with 12000 needed.
        for (int i = 0; i < c.steps; ++i) nebula::Call(self, self, fn::scr_rank_up);
        EXPECT_EQ(G(var::rank), c.wantRank);
        EXPECT_EQ(G(var::xp), c.wantXp);
        EXPECT_EQ(G(var::xpneeded), c.wantXpNeeded);
        EXPECT_EQ(G(var::player_rof), c.wantRof);
        EXPECT_TRUE(g_Popups.empty()) << "no ship, no notice";
        if (c.room >= 0) {
            // Back in a fresh rm_init for the next case.
            game_.reset();
            Boot();
            StartValues();
        }
    }
}

TEST_F(Rank, TheStartValuesOfEachRankAreTheModelsAndMakeTheFirstCheckpoint) {
    for (const auto& m : Model("init")) {
        SCOPED_TRACE(m[1]);
        SetGlobal(var::rank, D(m[1]));
        // This amount belongs to no threshold. It must not influence the values derived from the
        // rank, only turn up unchanged in lastxp.
        SetGlobal(var::xp, 1234.5);
        Run(fn::scr_rank_init);
        const std::pair<const nebula::Variable*, const nebula::Variable*> pairs[] = {
            {&var::xpneededbefore, &var::lastxpneededbefore},
            {&var::xpneeded, &var::lastxpneeded},
            {&var::player_hp, &var::lasthp},
            {&var::player_atk, &var::lastatk},
            {&var::player_def, &var::lastdef},
            {&var::player_rof, &var::lastrof},
        };
        // Pair i is checked against column 2 + i, so the order of the pairs must follow the
        // model's line. The global and its checkpoint copy are held to the same figure.
        for (size_t i = 0; i < std::size(pairs); ++i) {
            EXPECT_EQ(G(*pairs[i].first), D(m[2 + i])) << pairs[i].first->Name();
            EXPECT_EQ(G(*pairs[i].second), D(m[2 + i])) << pairs[i].second->Name();
        }
        EXPECT_EQ(G(var::lastrank), D(m[1]));
        EXPECT_EQ(G(var::lastxp), 1234.5);
    }
}

TEST_F(Rank, TheCheckpointAndItsReverseCopyTheEightValues) {
    // The two arrays run in parallel: values[i] is saved in copies[i], so a new entry has to go
    // into both at the same place.
    const nebula::Variable* const values[] = {&var::xp,        &var::rank,       &var::xpneeded,   &var::xpneededbefore,
                                              &var::player_hp, &var::player_atk, &var::player_def, &var::player_rof};
    const nebula::Variable* const copies[] = {
        &var::lastxp, &var::lastrank, &var::lastxpneeded, &var::lastxpneededbefore,
        &var::lasthp, &var::lastatk,  &var::lastdef,      &var::lastrof};
    // Eight different values, 10.5 to 17.5, so that two globals swapped by the copy would show.
    for (size_t i = 0; i < std::size(values); ++i) SetGlobal(*values[i], 10.5 + static_cast<double>(i));
    Run(fn::scr_save_rank);
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(G(*copies[i]), 10.5 + static_cast<double>(i)) << copies[i]->Name();
        SetGlobal(*values[i], -1);  // a failed attempt
    }
    Run(fn::scr_reset_rank);
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(G(*values[i]), 10.5 + static_cast<double>(i)) << values[i]->Name();
        // Restoring leaves the checkpoint intact, so a further failed attempt can go back to it
        // again.
        EXPECT_EQ(G(*copies[i]), 10.5 + static_cast<double>(i)) << copies[i]->Name();
    }
}

TEST_F(Rank, TheFixOfAMigratedRankIsSixTenthsRoundedDown) {
    // Rank 3 gives 1.8 and so 1. Ranks 5, 10, 25 and 30 give whole numbers, where a product
    // slightly too low would round down to one rank less.
    const double kRanks[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {9, 5}, {10, 6}, {25, 15}, {30, 18}};
    for (const auto& r : kRanks) {
        SetGlobal(var::rank, r[0]);
        // 59999 is the start of no rank, so the result shows that experience is replaced by the
        // new rank's lower threshold: 25 becomes 15 with 30000.
        SetGlobal(var::xp, 59999);
        Run(fn::scr_rank_fix);
        EXPECT_EQ(G(var::rank), r[1]) << r[0];
        EXPECT_EQ(G(var::xp), r[1] * 2000) << r[0];
    }
    for (const auto& m : Model("fix")) {
        // Experience still holds the result of the previous row here, so m[3] can only match if it
        // follows from the rank alone.
        SetGlobal(var::rank, D(m[1]));
        Run(fn::scr_rank_fix);
        EXPECT_EQ(G(var::rank), D(m[2])) << m[1];
        EXPECT_EQ(G(var::xp), D(m[3])) << m[1];
    }
}

}  // namespace
