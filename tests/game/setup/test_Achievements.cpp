// The achievement scripts and the checker obj_achievements in the booted game, on the local store service
// over a temporary database whose rows Python's sqlite3 reads: each condition just below and at its
// threshold, two in one step with one store of the statistics after it, the flags the room start reads, the
// rooms of "ach_silence", the player block (a won stage without a hit, the still ship, the pause), and the
// store absent.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Code/Code_Function.h"
#include "support/SqliteOracle.h"

NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(scr_achievement_unlock);
NEBULA_FUNCTION(scr_achievement_is_unlocked);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(steam_stats);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(enemy_bullets_destroyed);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(hit);
NEBULA_VARIABLE(touched);
NEBULA_VARIABLE(horizontal);
NEBULA_VARIABLE(move_timer);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(ach_fail);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(player_sprite);
NEBULA_VARIABLE(player_colour);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);

void qsl_Script_scr_achievement_unlock(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);
void qsl_Script_scr_skin_get_colour(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

namespace {

using nebula::GetGlobal;
using nebula::SetGlobal;
using nebula::Value;
using nebulatest::Game;
using nebulatest::Store;

// Every steam_set_achievement call's name, through the engine's own.
std::vector<std::string> g_Sent;
BuiltinProc g_EngineSet = nullptr;
void RecordedSet(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    g_EngineSet(result, self, other, argc, args);
    g_Sent.push_back(args[0].Kind() == KIND_STRING ? Value::Copy(args[0]).Text() : "?");
}

// A stage's closing wave sets its controller's win in the controller's Step, which comes after the ship's
// and before the checker's (a step's events run object by object, in index order): the ship only starts
// its climb in the step after, so the checker sees the won stage before that vertical move. The
// controllers have no events yet; the main controller's Step, also between the two, stands in for theirs:
// its call of scr_skin_get_colour sets the win of g_WinFor once.
double g_WinFor = -1;
void SkinColourThenWin(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    qsl_Script_scr_skin_get_colour(self, other, result, argc, argv);
    if (g_WinFor < 0 || self == nullptr || self->objectIndex != nebula::obj_main_control) return;
    nebula::SetTarget(g_WinFor, var::win, 1);
    g_WinFor = -1;
}

class Achievements : public ::testing::Test {
  protected:
    void Boot(Store store) {
        g_WinFor = -1;
        game_ = std::make_unique<Game>(store);
        game_->Replace("scr_skin_get_colour", SkinColourThenWin);
        ASSERT_TRUE(game_->Start()) << Game::Log();
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find("steam_set_achievement", &id));
        Code_Function_Get(id, nullptr, &g_EngineSet, nullptr, nullptr);
        Code_Function_Replace("steam_set_achievement", RecordedSet);
        g_Sent.clear();
        game_->Frames(10);  // the store's statistics arrive and start-up ends
        if (store == Store::kPresent) {
            ASSERT_EQ(GetGlobal(var::steam_api).Real(), 1);
            ASSERT_EQ(GetGlobal(var::steam_stats).Real(), 1);
        }
        SetGlobal(var::level, 1);  // not the tutorial: no "ach_amateur" on entering the level room
    }
    void TearDown() override {
        if (g_EngineSet != nullptr) Code_Function_Replace("steam_set_achievement", g_EngineSet);
        g_EngineSet = nullptr;
        game_.reset();
    }
    void Enter(double room) {
        nebula::Call(nullptr, nullptr, fn::room_goto, {room});
        game_->Frames(1);
        ASSERT_EQ(Game::Room(), static_cast<int32_t>(room));
    }
    // The achievements the store holds as achieved, by name.
    std::set<std::string> Rows() {
        const std::string out =
            support::Sql(game_->folder() + "/store.db", "SELECT name FROM achievements WHERE achieved = 1");
        std::set<std::string> names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) names.insert(line);
        }
        return names;
    }
    // The rows that appeared in n frames.
    std::set<std::string> NewRows(int n = 2) {
        const std::set<std::string> before = Rows();
        game_->Frames(n);
        std::set<std::string> after = Rows();
        for (const std::string& b : before) after.erase(b);
        return after;
    }
    // The ship at (512, 600), flown in already (its Create starts it below the room), with the skin's sprite
    // and colour as the main controller keeps them, and no input to steer it.
    CInstance* Ship() {
        // In place of the ship the room's controller made at its start, flying in.
        nebula::With(nullptr, nullptr, nebula::obj_player,
                     [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
        const Value skin = GetGlobal(var::skin);
        SetGlobal(var::player_sprite, nebula::CallValue(nullptr, nullptr, fn::scr_skin_get_sprite, {skin}));
        SetGlobal(var::player_colour, nebula::CallValue(nullptr, nullptr, fn::scr_skin_get_colour, {skin}));
        const double id = nebula::InstanceCreate(nullptr, nullptr, 512, 600, nebula::obj_player);
        CInstance* ship = nebula::FindInstance(id);
        ship->SetPosition(512, 600);
        nebula::Set(ship, var::start_move, 0);
        // The ship's own start values.
        nebula::Set(ship, var::hit, 0);
        nebula::Set(ship, var::touched, 0);
        nebula::Set(ship, var::horizontal, 1);
        nebula::Set(ship, var::move_timer, 0);
        nebula::Set(ship, var::hp, 100);
        nebula::Set(ship, var::tothp, 100);
        return ship;
    }
    std::unique_ptr<Game> game_;
};

TEST_F(Achievements, EachConditionUnlocksAtItsThresholdAndNotJustBelow) {
    Boot(Store::kPresent);
    Enter(nebula::rm_level_mode);
    // "ach_amateur" wants the level room without a ship: the one the controller's start made goes, and the
    // controller with it (it would restart the room once the ship is lost).
    for (const double object : {nebula::obj_game_control_parent, nebula::obj_player})
        nebula::With(nullptr, nullptr, object,
                     [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    ASSERT_TRUE(Rows().empty());
    using Set = std::function<void(double)>;
    const auto global = [](const nebula::Variable& v) { return Set([&v](double x) { SetGlobal(v, x); }); };
    const auto element = [](const nebula::Variable& v, double i) {
        return Set([&v, i](double x) { SetGlobal(v, i, x); });
    };
    struct Case {
        const char* achievement;
        Set set;
        double below, at;
    };
    const Case cases[] = {
        {"ach_serialkiller", global(var::enemies_killed), 999.99, 1000 - 1e-11},
        {"ach_necromancer", global(var::enemies_killed), 1999, 2000},
        {"ach_fail", global(var::deaths), 49, 50},
        {"ach_triggerhappy", global(var::bullets_fired), 499999, 500000},
        {"ach_onemillion", global(var::bullets_fired), 999999, 1000000},
        {"ach_resistance", global(var::enemy_bullets_destroyed), 2499, 2500},
        {"ach_overpowered", global(var::powerups_grabbed), 99, 100},
        {"ach_tutorial", element(var::level_completed, 0), 1e-11, 1},
        {"ach_skins", global(var::skin_unlocked), 1e-11, 1},
        {"ach_endless", global(var::highscore_endless), 250000, 250001},
        {"ach_wave", global(var::score_wave), 250000 + 1e-11, 250000.5},
        {"ach_levelmode", element(var::level_completed, 30), 0, 1},
        {"ach_hardcoremode", element(var::hardcore_completed, 10), 1e-11, 1},
        {"ach_silence", global(var::sound_vol), 0.01, 0},
        {"ach_amateur", global(var::level), 2, 0},
    };
    SetGlobal(var::music_vol, 0);  // "ach_silence" waits for the sound volume
    for (const Case& c : cases) {
        SCOPED_TRACE(c.achievement);
        c.set(c.below);
        EXPECT_EQ(NewRows(), std::set<std::string>{});
        c.set(c.at);
        EXPECT_EQ(NewRows(), std::set<std::string>{c.achievement});
    }
    // Each sent once.
    EXPECT_EQ(g_Sent.size(), std::size(cases));
}

TEST_F(Achievements, TwoInOneStepAreStoredOnceInTheNextAndOneInTheStoreIsNotSentAgain) {
    Boot(Store::kPresent);
    Enter(nebula::rm_menu);
    const size_t logged = Game::Log().size();
    SetGlobal(var::enemies_killed, 2000);
    game_->Frames(1);
    EXPECT_EQ(g_Sent, (std::vector<std::string>{"ach_serialkiller", "ach_necromancer"}));
    EXPECT_EQ(Game::Log().find("StoreStats called", logged), std::string::npos);  // not yet
    game_->Frames(1);
    const size_t first = Game::Log().find("StoreStats called", logged);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(Game::Log().find("StoreStats called", first + 1), std::string::npos);
    EXPECT_EQ(Rows(), (std::set<std::string>{"ach_serialkiller", "ach_necromancer"}));
    // After a room start the flags come from the store: nothing is sent again.
    Enter(nebula::rm_settings);
    game_->Frames(5);
    EXPECT_EQ(g_Sent.size(), 2u);
    EXPECT_TRUE(nebula::CallValue(nullptr, nullptr, fn::scr_achievement_is_unlocked, {"ach_necromancer"}).IsTrue());
    EXPECT_FALSE(nebula::CallValue(nullptr, nullptr, fn::scr_achievement_is_unlocked, {"ach_fail"}).IsTrue());
}

TEST_F(Achievements, SilenceCountsOnlyInThePlayRoomsOfLevelEndlessWaveAndCoopMode) {
    Boot(Store::kPresent);
    SetGlobal(var::music_vol, 0);
    SetGlobal(var::sound_vol, 0);
    for (const int32_t room : {nebula::rm_hardcore_mode, nebula::rm_music_mode, nebula::rm_menu}) {
        SCOPED_TRACE(room);
        Enter(room);
        EXPECT_EQ(NewRows(), std::set<std::string>{});
    }
    Enter(nebula::rm_level_mode);
    EXPECT_EQ(NewRows(), std::set<std::string>{"ach_silence"});
}

TEST_F(Achievements, AWonStageWithoutAHitCountsInHardcoreModeButNotInTheTutorial) {
    // A level stage won without a hit or a vertical move: both, but not in the tutorial.
    const struct {
        double level;
        std::set<std::string> rows;
    } cases[] = {{0, {}}, {4, {"ach_canttouch", "ach_horizontal"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        Boot(Store::kPresent);
        Enter(nebula::rm_level_mode);
        SetGlobal(var::level, c.level);
        Ship();
        game_->Frames(1);
        g_WinFor = nebula::obj_level_control;
        EXPECT_EQ(NewRows(), c.rows);
        EXPECT_LT(g_WinFor, 0);
        EXPECT_EQ(nebula::Get(Game::First(nebula::obj_level_control), var::win).Real(), 1);
        TearDown();
    }
}

TEST_F(Achievements, AHardcoreStageWonWithoutAHitOrAVerticalMoveGivesBothAndAHitOrAMoveNeither) {
    struct Case {
        const char* what;
        double hit, vspeed;
        std::set<std::string> rows;
    };
    const Case cases[] = {
        {"untouched, level", 0, 0, {"ach_canttouch", "ach_horizontal"}},
        {"hit", 1, 0, {"ach_horizontal"}},
        // The ship's own Step brakes by 0.67 and stops it below 1.33 before the checker looks: a move it sees.
        {"a vertical move", 0, -4, {"ach_canttouch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot(Store::kPresent);
        Enter(nebula::rm_hardcore_mode);
        SetGlobal(var::hardcore, 3);
        CInstance* ship = Ship();
        nebula::Set(ship, var::hit, c.hit);
        nebula::Set(ship, var::vspeed, c.vspeed);
        game_->Frames(1);
        nebula::Set(ship, var::vspeed, 0);
        g_WinFor = nebula::obj_hardcore_control;
        EXPECT_EQ(NewRows(), c.rows);
        EXPECT_LT(g_WinFor, 0);
        TearDown();
    }
}

TEST_F(Achievements, AShipStillForAMinuteUnlocksDontMoveAndAMoveRestartsTheCount) {
    Boot(Store::kPresent);
    Enter(nebula::rm_level_mode);
    CInstance* ship = Ship();
    game_->Frames(3598);
    EXPECT_EQ(nebula::Get(ship, var::move_timer).Real(), 3598);
    // A move in step 3599. The ship's own Step runs before the checker's (its object comes first) and brakes by
    // 0.67, stopping the ship below 1.33: the push is well above that, so the checker sees it moving.
    nebula::Set(ship, var::hspeed, 4);
    game_->Frames(1);
    nebula::Set(ship, var::hspeed, 0);
    EXPECT_EQ(nebula::Get(ship, var::move_timer).Real(), 0);
    EXPECT_EQ(NewRows(3599), std::set<std::string>{});
    EXPECT_EQ(nebula::Get(ship, var::move_timer).Real(), 3599);
    EXPECT_EQ(NewRows(2), std::set<std::string>{"ach_dontmove"});  // stored in the step after
    EXPECT_EQ(nebula::Get(ship, var::move_timer).Real(), -1);
    game_->Frames(10);
    EXPECT_EQ(nebula::Get(ship, var::move_timer).Real(), -1);  // stopped for the ship's life
}

TEST_F(Achievements, WhileThePauseMenuIsOpenThePlayerBlockDoesNotRun) {
    Boot(Store::kPresent);
    Enter(nebula::rm_level_mode);
    CInstance* ship = Ship();
    nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_pause);
    nebula::Set(ship, var::hit, 1);
    nebula::Set(ship, var::hp, 5);
    nebula::Set(Game::First(nebula::obj_level_control), var::win, 1);
    EXPECT_EQ(NewRows(30), std::set<std::string>{});
    EXPECT_EQ(nebula::Get(ship, var::move_timer).Real(), 0);
    EXPECT_EQ(nebula::Get(ship, var::touched).Real(), 0);
}

TEST_F(Achievements, WithTheStoreAbsentNothingIsStoredAndTheUnlockIsTriedAgainAfterARoomStart) {
    int tries = 0;
    game_ = std::make_unique<Game>(Store::kAbsent);
    game_->Replace("scr_achievement_unlock", [&tries](CInstance* self, CInstance* other, RValue& result, int32_t argc,
                                                       RValue** argv) {
        ++tries;
        qsl_Script_scr_achievement_unlock(self, other, result, argc, argv);
    });
    ASSERT_TRUE(game_->Start()) << Game::Log();
    game_->Frames(10);
    ASSERT_EQ(GetGlobal(var::steam_api).Real(), 0);
    SetGlobal(var::deaths, 50);
    game_->Frames(3);
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(nebula::Get(Game::First(nebula::obj_achievements), var::ach_fail).Real(), 1);
    EXPECT_TRUE(nebula::CallValue(nullptr, nullptr, fn::scr_achievement_is_unlocked, {"ach_fail"}).IsUndefined());
    Enter(nebula::rm_menu);
    game_->Frames(3);
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(support::Sql(game_->folder() + "/store.db", "SELECT COUNT(*) FROM achievements WHERE achieved = 1")
                  .find('1'),
              std::string::npos);
}

}  // namespace
