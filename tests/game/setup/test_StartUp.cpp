// The start-up room in the booted game on the fake clock: the store wait's timeline (store absent, present,
// ready between two asks, ready too late), what the finish corrects, the globals, objects and window after
// start, the order in which scr_init sets its rows, and the older files' removal only after a save that
// succeeded. Step 0 is the game start (Game::Start); step n is the n-th frame after it. An alarm 1 of 1 set by
// alarm 0 runs in the same alarm pass, so the room request comes in the step of the alarm 0 that ends the
// wait, and the next step is the splash room's first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Platform/Store/StoreApi.h"

NEBULA_FUNCTION(ds_map_size);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(steam_file_write);
NEBULA_FUNCTION(steam_file_exists);
NEBULA_FUNCTION(steam_set_stat_int);
NEBULA_FUNCTION(steam_get_stat_int);
NEBULA_VARIABLE(steam_timer);
NEBULA_VARIABLE(steam_timeout);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(steam_stats);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(highscore_music);
NEBULA_VARIABLE(music_completed);
NEBULA_VARIABLE(music_names);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(sound_vol);
NEBULA_VARIABLE(autofire);
NEBULA_VARIABLE(POPUP_W);
NEBULA_VARIABLE(POPUP_Y1);
NEBULA_VARIABLE(screenshake_intensity);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(hpdraw);
NEBULA_VARIABLE(pitch);
// The globals of both tables with a real start value, by name (see kStartValues).
NEBULA_VARIABLE(main_alpha);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(vsync);
NEBULA_VARIABLE(vibration);
NEBULA_VARIABLE(alienfx);
NEBULA_VARIABLE(POPUP_H);
NEBULA_VARIABLE(POPUP_X2);
NEBULA_VARIABLE(POPUP_Y2);
NEBULA_VARIABLE(POPUP_X1);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(mode_selected);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(music_selected);
NEBULA_VARIABLE(xpdraw);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(enemy_bullets_destroyed);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(lastrank);
NEBULA_VARIABLE(lastxpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(lastxpneededbefore);
NEBULA_VARIABLE(lastxp);
NEBULA_VARIABLE(lasthp);
NEBULA_VARIABLE(lastatk);
NEBULA_VARIABLE(lastdef);
NEBULA_VARIABLE(lastrof);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(player_def);
NEBULA_VARIABLE(player_rof);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(music_track);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(score_music);

namespace {

using nebula::GetGlobal;
using nebula::SetGlobal;
using nebula::Value;
using nebulatest::Game;
using nebulatest::Store;

// The script replacements of a boot, counting the calls of the cloud reads.
struct Calls {
    int steamLoads = 0;
};

void Returns(Game& game, const char* script, double value) {
    game.Replace(script,
                 [value](CInstance*, CInstance*, RValue& result, int32_t, RValue**) { nebula::Return(result, value); });
}

void CountSteamLoads(Game& game, Calls* calls) {
    game.Replace("scr_data_steam_load",
                 [calls](CInstance*, CInstance*, RValue&, int32_t, RValue**) { ++calls->steamLoads; });
}

// Delivers the store's statistics now, as the client answers a request for them.
void StatsArrive() {
    StoreFake_LogOff(false);
    const UserStatsReceived_t answer{909086, kStoreResultOK};
    StoreFake_Post(UserStatsReceived_t::kCallbackId, &answer, sizeof answer, false);
}

struct Timeline {
    std::vector<int> asks;  // the steps whose alarm 0 asked the store
    double lastTimer = -1;  // steam_timer before the last step in rm_init
    int splash = -1;        // the first step that runs in rm_splash_screen
};

// Steps from step first until the room changes (to step limit at most); before(n) runs before step n.
Timeline RunToSplash(Game& game, int limit, const std::function<void(int)>& before = nullptr, int first = 1) {
    Timeline t;
    for (int step = first; step <= limit; ++step) {
        if (before) before(step);
        // An alarm at 1 before the step runs in it.
        if (CInstance* init = Game::First(nebula::obj_init); init != nullptr) {
            if (init->alarm[0] == 1) t.asks.push_back(step);
            t.lastTimer = nebula::Get(init, var::steam_timer).Real();
        }
        game.Frames(1);
        // The room request of alarm 1 ends the step it is made in; the next step runs in the new room.
        if (Game::Room() == nebula::rm_splash_screen) {
            t.splash = step + 1;
            break;
        }
    }
    return t;
}

std::vector<int> EveryFifthStepTo(int last) {
    std::vector<int> steps;
    for (int s = 5; s <= last; s += 5) steps.push_back(s);
    return steps;
}

TEST(StartUp, TheStoreWaitAsksEveryFiveStepsForAtMostFiveSeconds) {
    struct Case {
        const char* what;
        Store store;
        bool loggedOff;  // the statistics are held back until arrivesAt
        int arrivesAt;   // the step before which they arrive (0: never)
        std::vector<int> asks;
        double lastTimer;
        int splash;
        double steamApi, steamStats;
        int steamLoads;  // the three parts of the older cloud save read, or none
        size_t loadScores;
    };
    const Case cases[] = {
        {"store absent", Store::kAbsent, false, 0, EveryFifthStepTo(300), 295, 301, 0, -1, 0, 0},
        {"store present", Store::kPresent, false, 0, {5}, 0, 6, 1, 1, 3, 1},
        {"ready between two asks", Store::kPresent, true, 12, {5, 10, 15}, 10, 16, 1, 1, 3, 1},
        {"ready after the 60th ask", Store::kPresent, true, 301, EveryFifthStepTo(300), 295, 301, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game(c.store);
        Calls calls;
        CountSteamLoads(game, &calls);
        if (c.loggedOff) StoreFake_LogOff(true);
        ASSERT_TRUE(game.Start()) << Game::Log();
        EXPECT_EQ(nebula::Get(Game::First(nebula::obj_init), var::steam_timeout).Real(), 300);
        const Timeline t = RunToSplash(game, 400, [&](int step) {
            if (step == c.arrivesAt) StatsArrive();
        });
        EXPECT_EQ(t.asks, c.asks);
        EXPECT_EQ(t.lastTimer, c.lastTimer);
        EXPECT_EQ(t.splash, c.splash);
        EXPECT_EQ(GetGlobal(var::steam_api).Real(), c.steamApi);
        EXPECT_EQ(GetGlobal(var::steam_stats).Real(), c.steamStats);
        EXPECT_EQ(calls.steamLoads, c.steamLoads);
        EXPECT_EQ(Game::Instances(nebula::obj_load_scores).size(), c.loadScores);
        // What arrives later changes nothing.
        game.Frames(10);
        EXPECT_EQ(calls.steamLoads, c.steamLoads);
        EXPECT_EQ(Game::Instances(nebula::obj_load_scores).size(), c.loadScores);
    }
}

TEST(StartUp, TheFinishCorrectsLevelsAndScreenShakeSetBeforeIt) {
    struct Case {
        double screenshake, expected;
    };
    const Case cases[] = {{0, 0.5}, {0.7, 0.7}, {3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshake);
        Game game(Store::kPresent);
        ASSERT_TRUE(game.Start()) << Game::Log();
        // As a save file read at game start would leave them.
        SetGlobal(var::level_completed, 3, 2);
        SetGlobal(var::level_completed, 4, 0);
        SetGlobal(var::level_completed, 5, -1);
        SetGlobal(var::level_completed, 6, 1e-11);  // within the epsilon of 0
        SetGlobal(var::screenshake, c.screenshake);
        ASSERT_EQ(RunToSplash(game, 20).splash, 6);
        EXPECT_EQ(GetGlobal(var::level_completed, 3).Real(), 1);
        EXPECT_EQ(GetGlobal(var::level_completed, 4).Real(), 0);
        EXPECT_EQ(GetGlobal(var::level_completed, 5).Real(), -1);
        EXPECT_EQ(GetGlobal(var::level_completed, 6).Real(), 1e-11);
        EXPECT_EQ(GetGlobal(var::screenshake).Real(), c.expected);
    }
}

TEST(StartUp, AfterStartEveryGlobalHoldsItsStartValueAndThePersistentObjectsStay) {
    Game game(Store::kPresent);
    ASSERT_TRUE(game.Start()) << Game::Log();
    ASSERT_EQ(RunToSplash(game, 20).splash, 6);
    struct Start {
        const nebula::Variable& var;
        double value;
    };
    const Start kStartValues[] = {
        {var::main_alpha, 0},
        {var::powerup, 0},
        {var::poweruptime, 0},
        {var::attack, 1},
        {var::attacktime, 0},
        {var::infinite_powerup, 0},
        {var::clone, 0},
        {var::clone_time, 0},
        {var::music_vol, 0.5},
        {var::sound_vol, 0.5},
        {var::screenshake, 1},
        {var::wobble, 1},
        {var::vsync, 1},
        {var::vibration, 0},
        {var::alienfx, 0},
        {var::autofire, 0},
        {var::POPUP_W, 416},
        {var::POPUP_H, 96},
        {var::POPUP_X2, 1008},
        {var::POPUP_Y2, 112},
        {var::POPUP_X1, 592},
        {var::POPUP_Y1, 16},
        {var::selected, 0},
        {var::mode_selected, 0},
        {var::level_selected, 1},
        {var::hardcore_selected, 1},
        {var::music_selected, 0},
        {var::hpdraw, 87},
        {var::xpdraw, 0},
        {var::pitch, 1},
        {var::screenshake_intensity, 0},
        {var::enemies_killed, 0},
        {var::bosses_killed, 0},
        {var::deaths, 0},
        {var::rank, 0},
        {var::xp, 0},
        {var::bullets_fired, 0},
        {var::damage_taken, 0},
        {var::damage_dealt, 0},
        {var::enemy_bullets_destroyed, 0},
        {var::powerups_grabbed, 0},
        {var::lastrank, 0},
        {var::xpneeded, 2000},
        {var::lastxpneeded, 2000},
        {var::xpneededbefore, 0},
        {var::lastxpneededbefore, 0},
        {var::lastxp, 0},
        {var::lasthp, 100},
        {var::lastatk, 3},
        {var::lastdef, 3},
        {var::lastrof, 3},
        {var::player_hp, 100},
        {var::player_atk, 3},
        {var::player_def, 3},
        {var::player_rof, 3},
        {var::hardcore_unlocked, 0},
        {var::skin, 0},
        {var::skin_unlocked, 0},
        {var::level, 0},
        {var::hardcore, 0},
        {var::music_track, 0},
        {var::score_endless, 0},
        {var::highscore_endless, 0},
        {var::score_wave, 0},
        {var::highscore_wave, 0},
        {var::score_music, 0},
    };
    for (const Start& s : kStartValues) {
        const Value v = GetGlobal(s.var);
        EXPECT_TRUE(v.IsNumber()) << s.var.Name();
        EXPECT_EQ(v.Real(), s.value) << s.var.Name();
    }
    const char* const kTitles[] = {"Ionizer",          "Fusion Reactor",    "Midnight Run", "Substance",
                                   "Cyclone",          "Never Coming Back", "Quake",        "Volatile Substance",
                                   "Maximum Overdrive"};
    ASSERT_EQ(GetGlobal(var::music_names).Length(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(GetGlobal(var::music_names, i).Text(), kTitles[i]) << i;
    struct Array {
        const nebula::Variable& var;
        int32_t length;
    };
    const Array kArrays[] = {{var::level_completed, 31},
                             {var::hardcore_completed, 11},
                             {var::highscore_music, 9},
                             {var::music_completed, 9}};
    for (const Array& a : kArrays) {
        const Value v = GetGlobal(a.var);
        ASSERT_EQ(v.Length(), a.length) << a.var.Name();
        for (int i = 0; i < a.length; ++i) EXPECT_EQ(v.At(i).Real(), 0) << a.var.Name() << i;
    }
    EXPECT_TRUE(GR_Window_GetFullScreen());
    // The controls map is made (its entries are the controls test's).
    EXPECT_EQ(nebula::CallValue(nullptr, nullptr, fn::ds_map_size, {GetGlobal(var::controls)}).Real(), 11);
    // The persistent instances made at start live on in the splash room.
    const std::vector<CInstance*> stars = Game::Instances(nebula::obj_background_particle);
    EXPECT_EQ(stars.size(), 54u);
    for (const CInstance* s : stars) {
        EXPECT_TRUE(s->x >= 0 && s->x < 1024 && s->y >= 0 && s->y < 768) << s->x << ", " << s->y;
    }
    EXPECT_TRUE(stars.front()->x != stars.back()->x || stars.front()->y != stars.back()->y);
    for (int32_t object : {nebula::obj_alienfx, nebula::obj_main_control, nebula::obj_achievements,
                           nebula::obj_load_scores}) {
        EXPECT_EQ(Game::Instances(object).size(), 1u) << object;
    }
    // No panel bridge beside the program: the applet removed itself at creation.
    EXPECT_TRUE(Game::Instances(nebula::obj_logitech).empty());
    EXPECT_TRUE(Game::Instances(nebula::obj_init).empty());
}

// scr_init calls the full screen and the controls map at their rows, and the statistics last.
TEST(StartUp, ScrInitSetsItsRowsInTheirOrder) {
    Game game(Store::kAbsent);
    struct Seen {
        bool fullScreen = false;
        double soundVol = -1, popupW = -1, popupY1 = -1, hpdraw = -1, pitch = -1, xpneeded = -1;
    };
    Seen atControls, atStats;
    auto look = [](Seen* seen) {
        seen->fullScreen = GR_Window_GetFullScreen();
        seen->soundVol = GetGlobal(var::sound_vol).Real();
        seen->popupW = GetGlobal(var::POPUP_W).Real();
        seen->popupY1 = GetGlobal(var::POPUP_Y1).Real();
        seen->hpdraw = GetGlobal(var::hpdraw).Real();
        seen->pitch = GetGlobal(var::pitch).Real();
        seen->xpneeded = GetGlobal(var::xpneeded).Real();
    };
    game.Replace("scr_controls_init", [&](CInstance*, CInstance*, RValue&, int32_t, RValue**) { look(&atControls); });
    game.Replace("scr_stats_set", [&](CInstance*, CInstance*, RValue&, int32_t, RValue**) { look(&atStats); });
    // The game end's save reads the statistics, which the stand-in of scr_stats_set leaves unset.
    game.Replace("scr_data_save", [](CInstance*, CInstance*, RValue& result, int32_t, RValue**) { nebula::Return(result, 1); });
    ASSERT_TRUE(game.Start()) << Game::Log();
    // An unset global reads 0.
    EXPECT_TRUE(atControls.fullScreen);
    EXPECT_EQ(atControls.soundVol, 0.5);
    EXPECT_EQ(atControls.popupW, 0);
    EXPECT_EQ(atControls.pitch, 0);
    EXPECT_TRUE(atStats.fullScreen);
    EXPECT_EQ(atStats.popupW, 416);
    EXPECT_EQ(atStats.popupY1, 16);
    EXPECT_EQ(atStats.hpdraw, 87);
    EXPECT_EQ(atStats.pitch, 1);
    EXPECT_EQ(atStats.xpneeded, 0);
}

// The older files go only after scr_data_save reported success: the local ones after a local migration,
// the store's statistics and the cloud files after a cloud migration.
TEST(StartUp, OlderFilesAreRemovedOnlyAfterTheSaveSucceeded) {
    struct Case {
        const char* what;
        bool localMigration;  // scr_data_load_old reads all three parts, else the cloud save is read
        double saved;         // what scr_data_save reports
        bool localKept, cloudKept, statKept;
    };
    const Case cases[] = {
        {"local migration, saved", true, 1, false, true, true},
        {"local migration, save failed", true, 0, true, true, true},
        {"cloud migration, saved", false, 1, true, false, false},
        {"cloud migration, save failed", false, 0, true, true, true},
    };
    const char* const kLocal[] = {"settings.dat", "stats.dat"};
    const char* const kCloud[] = {"keymap.dat", "settings.dat", "stats.dat"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorders' state outlives the game, whose game end saves once more.
        auto localThere = [&] {
            int n = 0;
            for (const char* f : kLocal) n += std::ifstream(Game::SaveArea() + f).good();
            return n;
        };
        auto cloudThere = [&] {
            int n = 0;
            for (const char* f : kCloud) n += nebula::CallValue(nullptr, nullptr, fn::steam_file_exists, {f}).IsTrue();
            return n;
        };
        auto stat = [] { return nebula::CallValue(nullptr, nullptr, fn::steam_get_stat_int, {"kit_stat"}).Real(); };
        int saves = 0, localAtSave = -1, cloudAtSave = -1;
        double statAtSave = -1;
        Game game(Store::kPresent);
        Returns(game, "scr_data_load_old", c.localMigration ? 1 : 0);
        Returns(game, "scr_data_steam_load", 1);
        game.Replace("scr_data_save", [&](CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
            ++saves;
            localAtSave = localThere();
            cloudAtSave = cloudThere();
            statAtSave = stat();
            nebula::Return(result, c.saved);
        });
        ASSERT_TRUE(game.Start()) << Game::Log();
        std::filesystem::create_directories(Game::SaveArea());
        for (const char* f : kLocal) std::ofstream(Game::SaveArea() + f) << "old";
        game.Frames(1);  // the statistics arrive with the first poll
        for (const char* f : kCloud) nebula::Call(nullptr, nullptr, fn::steam_file_write, {f, "old", 3});
        nebula::Call(nullptr, nullptr, fn::steam_set_stat_int, {"kit_stat", 5});
        ASSERT_EQ(localThere(), 2);
        ASSERT_EQ(cloudThere(), 3);
        ASSERT_EQ(stat(), 5);
        ASSERT_EQ(RunToSplash(game, 20, nullptr, 2).splash, 6);
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(localAtSave, 2);
        EXPECT_EQ(cloudAtSave, 3);
        EXPECT_EQ(statAtSave, 5);
        EXPECT_EQ(localThere(), c.localKept ? 2 : 0);
        EXPECT_EQ(cloudThere(), c.cloudKept ? 3 : 0);
        EXPECT_EQ(stat(), c.statKept ? 5 : 0);
    }
}

// A save in the current format: no migration, no rank correction, no save at start, and the older cloud
// files are deleted at game start.
TEST(StartUp, ACurrentSaveSkipsTheMigrationsAndTheFirstSave) {
    // The counters outlive the game, whose game end saves once more.
    int oldLoads = 0, steamLoads = 0, saves = 0, rankFixes = 0;
    auto counter = [](int* n) { return [n](CInstance*, CInstance*, RValue&, int32_t, RValue**) { ++*n; }; };
    Game game(Store::kPresent);
    Returns(game, "scr_data_load", 1);
    game.Replace("scr_data_load_old", counter(&oldLoads));
    game.Replace("scr_data_steam_load", counter(&steamLoads));
    game.Replace("scr_data_save", counter(&saves));
    game.Replace("scr_rank_fix", counter(&rankFixes));
    ASSERT_TRUE(game.Start()) << Game::Log();
    ASSERT_EQ(RunToSplash(game, 20).splash, 6);
    EXPECT_EQ(oldLoads, 0);
    EXPECT_EQ(steamLoads, 0);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(rankFixes, 0);
}

// A migration that read every part corrects the rank before the first save.
TEST(StartUp, AFullMigrationFixesTheRankBeforeTheSave) {
    for (const bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "cloud");
        // The order outlives the game, whose game end saves once more.
        std::string order;
        auto note = [&order](const char* what) {
            return [&order, what](CInstance*, CInstance*, RValue&, int32_t, RValue**) { order += what; };
        };
        Game game(Store::kPresent);
        Returns(game, local ? "scr_data_load_old" : "scr_data_steam_load", 1);
        game.Replace("scr_rank_fix", note("fix;"));
        game.Replace("scr_rank_init", note("init;"));
        game.Replace("scr_data_save", note("save;"));
        ASSERT_TRUE(game.Start()) << Game::Log();
        ASSERT_EQ(RunToSplash(game, 20).splash, 6);
        EXPECT_EQ(order, "fix;init;save;");
    }
}

}  // namespace
