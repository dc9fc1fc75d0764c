// The end of an endless or wave run in the booted game, with the store present (the local service on the
// test's own database) or absent: the ship lost, the game-over text from the first frame without it, the
// save and the leaderboard screen of the mode's board 90 frames later, the stored best score on the
// service's board (read back from its database), then Z for a new run with score 0 and Escape for the mode
// selection; a run left through the pause menu uploads nothing. Also the controllers' own set-up: the
// pop-ups and the wave controller's starting values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../menus/CallLog.h"
#include "ModeWorld.h"
#include "Platform/Store/test/StoreFake.h"
#include "support/SqliteOracle.h"

NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(mode);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(endless_timer);
NEBULA_VARIABLE(count);
NEBULA_VARIABLE(hp_set);
NEBULA_VARIABLE(atk_set);
NEBULA_VARIABLE(def_set);
NEBULA_VARIABLE(move_set);
NEBULA_VARIABLE(scale_set);
NEBULA_VARIABLE(sprite_set);
NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(stop);
NEBULA_VARIABLE(selected);
NEBULA_FUNCTION(scr_pause);

namespace {

using modetest::Count;
using modetest::Real;
using modetest::World;
using nebula::GetGlobal;
using nebula::SetGlobal;
using nebulatest::Game;
using nebulatest::Store;

constexpr int32_t kZ = 'Z', kEscape = 27, kLeft = 37;
constexpr const char* kPlayer = "(SELECT 76561197960265728 + account_id FROM user)";

// The player's entry on the board, "" for none.
std::string Entry(const Game& game, const std::string& board) {
    const std::string app = std::to_string(StoreFake_AppId());
    return support::Sql(game.folder() + "/store.db",
                        "SELECT score FROM leaderboard_entries WHERE steam_id = " + std::string(kPlayer) +
                            " AND leaderboard_id = (SELECT id FROM leaderboards WHERE app_id = " + app +
                            " AND name = '" + board + "')");
}

bool GameOverTextDrawn() {
    for (const calllog::Text& t : calllog::Texts()) {
        if (t.text.rfind("Your score: ", 0) == 0) return true;
    }
    return false;
}

struct Case {
    const char* name;
    int32_t room, controller;
    double score, best;  // set as the run goes
    double mode;
    const char* board;
    std::string uploaded;  // "" for nothing
    Store store;
    int32_t leaveKey;
    int32_t leaveRoom;
};

class ScoreModeEnd : public ::testing::TestWithParam<Case> {
  protected:
    void TearDown() override { calllog::Stop(); }
    World world_;
};

TEST_P(ScoreModeEnd, TheLossShowsTheTextSavesOpensTheBoard90FramesLaterUploadsTheBestAndZOrEscapeLeave) {
    const Case& c = GetParam();
    ASSERT_TRUE(world_.Start(c.store));
    if (c.store == Store::kPresent) {
        // The two boards as the store's developer made them: best scores first, shown as numbers.
        const std::string app = std::to_string(StoreFake_AppId());
        for (const char* name : {"endlessmode", "wavemode"}) {
            ASSERT_EQ(support::Sql(world_.game().folder() + "/store.db",
                                   "INSERT OR IGNORE INTO leaderboards (app_id, name, sort_method, display_type) "
                                   "VALUES (" + app + ", '" + name + "', 2, 1)"),
                      "");
        }
    }
    ASSERT_TRUE(world_.Enter(c.room));
    CInstance* ctl = World::Controller(c.controller);
    ASSERT_NE(ctl, nullptr);
    const bool endless = c.room == nebula::rm_endless_mode;
    const nebula::Variable& score = endless ? var::score_endless : var::score_wave;
    const nebula::Variable& best = endless ? var::highscore_endless : var::highscore_wave;
    SetGlobal(best, c.best);
    SetGlobal(score, c.score);
    world_.Frames(30);
    calllog::Start({"draw_text"});
    CInstance* ship = Game::First(nebula::obj_player);
    ASSERT_NE(ship, nullptr);
    nebula::Set(ship, var::hp, -1);  // it dies in its own Step of the next frame

    int32_t textFrom = -1, boardAt = -1, savesBefore = -1;
    const int saves = modetest::g_Noted.saves;
    for (int32_t frame = 1; frame <= 120 && boardAt < 0; ++frame) {
        calllog::g_Calls.clear();
        world_.Frames(1);
        if (textFrom < 0 && GameOverTextDrawn()) textFrom = frame;
        if (Count(nebula::obj_highscores) > 0) {
            boardAt = frame;
        } else {
            savesBefore = modetest::g_Noted.saves - saves;
        }
        if (frame == 1) EXPECT_EQ(Count(nebula::obj_player), 0u);
    }
    EXPECT_EQ(textFrom, 1) << "from the first frame without the ship";
    EXPECT_EQ(boardAt, textFrom + 90);
    EXPECT_EQ(savesBefore, 0);
    EXPECT_EQ(modetest::g_Noted.saves - saves, 1) << "one save, in the frame of the board";
    CInstance* board = Game::First(nebula::obj_highscores);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(Real(board, var::mode), c.mode);

    // The upload's answer arrives over the next frames.
    world_.Frames(30);
    if (c.store == Store::kPresent) EXPECT_EQ(Entry(world_.game(), c.board), c.uploaded + "\n");
    EXPECT_EQ(Game::Room(), c.room) << "the game runs on";

    // Leaving: Z starts a new run in the same room, Escape goes to the mode selection.
    world_.Apply({{c.leaveKey}, 0, 0, 0});
    world_.Release();
    world_.Frames(1);
    EXPECT_EQ(Game::Room(), c.leaveRoom);
    if (c.leaveRoom == c.room) {
        CInstance* fresh = World::Controller(c.controller);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(Real(fresh, var::stop), 0) << "a new run";
        if (endless) EXPECT_EQ(GetGlobal(score).Real(), 0);
        EXPECT_EQ(GetGlobal(best).Real(), std::max(c.best, c.score));
        EXPECT_EQ(Count(nebula::obj_player), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ScoreModeEnd,
    ::testing::Values(
        Case{"EndlessBelowTheBest", nebula::rm_endless_mode, nebula::obj_endless_control, 1200, 3000, 0, "endlessmode",
             "3000", Store::kPresent, kZ, nebula::rm_endless_mode},
        Case{"EndlessBeatingTheBest", nebula::rm_endless_mode, nebula::obj_endless_control, 5000, 3000, 0,
             "endlessmode", "5000", Store::kPresent, kEscape, nebula::rm_mode_select},
        Case{"WaveBelowTheBest", nebula::rm_wave_mode, nebula::obj_wave_control, 1200, 3000, 1, "wavemode", "3000",
             Store::kPresent, kZ, nebula::rm_wave_mode},
        Case{"WaveLeaving", nebula::rm_wave_mode, nebula::obj_wave_control, 10, 700, 1, "wavemode", "700",
             Store::kPresent, kEscape, nebula::rm_mode_select},
        Case{"EndlessWithoutTheStore", nebula::rm_endless_mode, nebula::obj_endless_control, 1200, 3000, 0,
             "endlessmode", "", Store::kAbsent, kZ, nebula::rm_endless_mode}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A run left through the pause menu's exit ends without the end of a game: no save of its own, no board, no
// upload, whatever the score.
TEST(ScoreModeLeft, ARunLeftThroughThePauseMenuUploadsNothing) {
    World world;
    ASSERT_TRUE(world.Start(Store::kPresent));
    const std::string app = std::to_string(StoreFake_AppId());
    ASSERT_EQ(support::Sql(world.game().folder() + "/store.db",
                           "INSERT OR IGNORE INTO leaderboards (app_id, name, sort_method, display_type) VALUES (" +
                               app + ", 'endlessmode', 2, 1)"),
              "");
    ASSERT_TRUE(world.Enter(nebula::rm_endless_mode));
    SetGlobal(var::highscore_endless, 3000);
    SetGlobal(var::score_endless, 4000);
    world.Frames(30);
    CInstance* ctl = World::Controller(nebula::obj_endless_control);
    ASSERT_NE(ctl, nullptr);
    nebula::Call(ctl, ctl, fn::scr_pause);
    CInstance* pause = Game::First(nebula::obj_pause);
    ASSERT_NE(pause, nullptr);
    nebula::Set(pause, var::selected, 2);  // "Exit"
    for (const int32_t key : {kZ, kLeft, kZ}) {  // asked, "Yes", chosen
        world.Apply({{key}, 0, 0, 0});
        world.Release();
    }
    EXPECT_EQ(Game::Room(), nebula::rm_mode_select);
    world.Frames(120);
    EXPECT_EQ(Count(nebula::obj_highscores), 0u);
    EXPECT_EQ(Entry(world.game(), "endlessmode"), "");
}

// The set-up of the two controllers: the shared set-up first, then the mode's own, the pop-up, and for wave
// mode the seven starting values after its first wave was built.
TEST(ScoreModeSetUp, TheEndlessAndWaveControllersShowTheirNamesAndTheWaveOneItsStartingValues) {
    World world;
    ASSERT_TRUE(world.Start());
    ASSERT_TRUE(world.Enter(nebula::rm_endless_mode));
    CInstance* endless = World::Controller(nebula::obj_endless_control);
    ASSERT_NE(endless, nullptr);
    EXPECT_EQ(Real(endless, var::endless_timer), 1);
    ASSERT_FALSE(modetest::g_Noted.popups.empty());
    EXPECT_EQ(modetest::g_Noted.popups.back(), "Endless Mode!");
    EXPECT_EQ(Real(endless, var::wave), -1) << "the shared set-up ran first";

    ASSERT_TRUE(world.Enter(nebula::rm_wave_mode));
    CInstance* waves = World::Controller(nebula::obj_wave_control);
    ASSERT_NE(waves, nullptr);
    EXPECT_EQ(modetest::g_Noted.popups.back(), "Wave Mode!");
    const struct {
        const nebula::Variable* v;
        double want;
    } values[] = {{&var::count, 5},    {&var::hp_set, 50},   {&var::atk_set, 7},
                  {&var::def_set, 5},  {&var::move_set, 0},  {&var::scale_set, 1},
                  {&var::sprite_set, nebula::spr_enemy_1}};
    for (const auto& v : values) EXPECT_EQ(Real(waves, *v.v), v.want) << v.v->Name();
    EXPECT_EQ(Count(nebula::obj_player), 1u);
}

}  // namespace
