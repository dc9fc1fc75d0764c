// The statistics screen in the booted game, with the store absent or present (its achievements seeded by
// Python's sqlite3 before the boot): the rows drawn (a recorder in front of the text built-ins) against
// statistics_model.py, which formats as the game's string() does with Python's round and "%.2f"; the
// headings, the selection and the view's glide (against the same model), and leaving.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "MenuInput.h"
#include "Platform/Store/test/StoreFake.h"
#include "ScreenRecorder.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/SqliteOracle.h"

// Boots the game, seeds its globals and store database, enters the statistics room and checks what
// it draws and how it moves. Boot prepares a fresh game with the text recorder in front, Enter
// opens the room, and Tap or Frames run it on, so that the recording holds the last frame only.
// Texts are then looked up by their y. Expected rows and view positions come from a Python model
// run as a separate program, while a few values are written out by hand. The order matters: the
// database is filled before the game starts, and the globals are set before the room is entered,
// because the screen counts its progress at creation.
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_achievement_unlock);
NEBULA_FUNCTION(scr_achievement_is_unlocked);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(ach_progress);
NEBULA_VARIABLE(level_progress);
NEBULA_VARIABLE(hardcore_progress);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(enemy_bullets_destroyed);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(steam_stats);

namespace {

using nebula::Get;
using nebula::GetGlobal;
using nebula::Set;
using nebula::SetGlobal;
using nebulatest::Game;
using nebulatest::Store;
using screenrec::Text;

// 90 is the key code of the letter Z, which the tests press as the select key.
constexpr int32_t kZ = 90, kEscape = nebula::vk_escape, kUp = nebula::vk_up, kDown = nebula::vk_down;

// The order matters: a case with n achievements seeds the first n names. The length matters too,
// since the expected percentages are out of 18.
const std::vector<std::string>& Achievements() {
    static const std::vector<std::string> names = {
        "ach_useless",    "ach_canttouch",  "ach_serialkiller", "ach_necromancer", "ach_endless",     "ach_skins",
        "ach_amateur",    "ach_tutorial",   "ach_triggerhappy", "ach_onemillion",  "ach_silence",     "ach_horizontal",
        "ach_resistance", "ach_overpowered", "ach_danger",      "ach_hardcoremode", "ach_levelmode", "ach_wave"};
    return names;
}

// The store's application id, from a boot of its own (the same for every boot).
uint32_t AppId() {
    // Runs once per process, and its game is destroyed before the id is returned. A boot that
    // fails gives 0, which is kept as well, so Boot checks for 0 before it seeds anything.
    static const uint32_t id = [] {
        Game g(Store::kPresent);
        if (!g.Start()) return 0u;
        g.Frames(2);
        return StoreFake_AppId();
    }();
    return id;
}

// The 18 rows by statistics_model.py: label and value per row.
std::vector<std::pair<std::string, std::string>> ModelRows(const std::string& args) {
    const RunResult r = RunProgram(support::Python(), support::SourceDir() +
                                                          "/tests/game/menus/statistics_model.py rows " + args);
    // A function that returns a value cannot use ASSERT here, so a failed run is noted and the
    // rows read so far are still returned. The caller's check of the row count then stops the
    // case.
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // The split is at the first tab. A line without one is dropped, so it shows up as a
        // missing row and not as an empty value.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) rows.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return rows;
}
std::vector<double> ModelViews(double top, const std::vector<int>& sections) {
    // std::to_string writes six decimals, so the model starts from top rounded to a millionth.
    std::string command = support::SourceDir() + "/tests/game/menus/statistics_model.py view " + std::to_string(top);
    // One section number is passed for each step, so a list of 400 sections asks for 400 view
    // positions.
    for (const int s : sections) command += " " + std::to_string(s);
    const RunResult r = RunProgram(support::Python(), command);
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<double> out;
    std::istringstream lines(r.out);
    // Reading stops at the first thing that is not a number, which leaves the list short. The
    // caller compares its length with the number of steps.
    for (double v; lines >> v;) out.push_back(v);
    return out;
}

// The rows' y: 48 below each section's heading, 24 apart.
std::vector<double> RowYs() {
    // The order has to match the model's rows, because both lists are walked with one index. The
    // counts add up to 9 + 2 + 1 + 1 + 1 + 4 = 18.
    std::vector<double> ys;
    const struct {
        double heading;
        int rows;
    } sections[] = {{336, 9}, {624, 2}, {744, 1}, {840, 1}, {936, 1}, {1032, 4}};
    for (const auto& s : sections) {
        // The section at 336 gives 384, 408 and so on to 576; the one at 1032 gives 1080, 1104,
        // 1128 and 1152.
        for (int k = 0; k < s.rows; ++k) ys.push_back(s.heading + 48 + 24 * k);
    }
    return ys;
}
// Gives copies in the order of recording, so in a row the label is at 0 and the value at 1. The y
// is compared exactly, and a position where nothing was drawn gives an empty list.
std::vector<Text> TextsAt(double y) {
    std::vector<Text> out;
    for (const Text& t : screenrec::g_Texts) {
        if (t.y == y) out.push_back(t);
    }
    return out;
}

// Holds one game at a time with the player that sends its keys. A test may call Boot repeatedly;
// each call takes the old game down first.
class Statistics : public ::testing::Test {
  protected:
    // A boot with the store absent, or present with the achievements named unlocked in its database.
    void Boot(Store store, const std::vector<std::string>& unlocked = {},
              const std::function<void(Game&)>& before = nullptr) {
        // The teardown comes before AppId, which may boot a game of its own. The player was built
        // on the game, so it goes before it.
        screenrec::Remove();
        player_.reset();
        game_.reset();
        const uint32_t app = store == Store::kPresent ? AppId() : 0;
        // ASSERT only returns from Boot itself, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        if (store == Store::kPresent) ASSERT_NE(app, 0u);
        game_ = std::make_unique<Game>(store);
        if (store == Store::kPresent) {
            // With the store absent this block is skipped, and the names in unlocked have no
            // effect.
            std::vector<std::string> queries = {
                "CREATE TABLE IF NOT EXISTS achievements (app_id INTEGER NOT NULL, name TEXT NOT NULL,"
                " achieved INTEGER NOT NULL, unlock_time INTEGER, PRIMARY KEY (app_id, name))"};
            for (const std::string& name : unlocked) {
                // The two numbers are achieved = 1 and unlock_time = 0. The primary key is
                // application id and name, so a name listed twice would make the insert fail.
                queries.push_back("INSERT INTO achievements VALUES (" + std::to_string(app) + ", '" + name + "', 1, 0)");
            }
            // This has to come before Start, so that the store finds the rows when the game boots.
            // Each statement must give back an empty text.
            for (const std::string& r : support::SqlAll(game_->folder() + "/store.db", queries)) ASSERT_EQ(r, "");
        }
        // The hook gets a game that exists but has not started, which is the time to replace
        // scripts.
        if (before) before(*game_);
        ASSERT_TRUE(game_->Start()) << Game::Log();
        ASSERT_TRUE(screenrec::Install());
        player_ = std::make_unique<menutest::Player>(*game_);
        // The store needs some frames to report its statistics, hence 10 with it and 2 without;
        // the next check confirms the outcome either way.
        game_->Frames(store == Store::kPresent ? 10 : 2);
        ASSERT_EQ(GetGlobal(var::steam_stats).IsTrue(), store == Store::kPresent);
    }
    void TearDown() override {
        screenrec::Remove();
        player_.reset();
        game_.reset();
    }
    // Entering while already in the room starts it anew, so the instance from an earlier visit
    // must not be used after this. The result can be null, which callers check.
    CInstance* Enter() {
        nebula::Call(nullptr, nullptr, screenrec::g_RoomGoto, {nebula::rm_statistics});
        game_->Frames(1);
        EXPECT_EQ(Game::Room(), nebula::rm_statistics);
        return Game::First(nebula::obj_statistics);
    }
    void Tap(std::initializer_list<int32_t> keys) {
        screenrec::Clear();
        player_->Apply(menutest::Input{keys, 0, 0, 0});
        player_->Release(0);
        // Clearing after the key's own frames leaves only the following frame in the recording.
        screenrec::ClearDrawn();
        game_->Frames(1);
    }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            // Without clearing before each frame the rows would pile up, and TextsAt would find
            // more than a label and a value at one y.
            screenrec::ClearDrawn();
            game_->Frames(1);
        }
    }
    // Reads the controller's hue at the time of the call, so it has to be called before another
    // frame runs to match the colours just drawn.
    double HueColour() {
        return nebula::CallValue(nullptr, nullptr, fn::make_colour_hsv,
                                 {nebula::GetTarget(nebula::obj_main_control, var::hue), 255, 255})
            .Real();
    }

    std::unique_ptr<Game> game_;
    std::unique_ptr<menutest::Player> player_;
};

// Each case sets the same state in the game and in the model's arguments, then compares all 18
// rows. The halves show the rounding: 12.5 and 2.5 go down to 12 and 2, while 13.5 and 3.5 go up
// to 14 and 4.
TEST_F(Statistics, TheRowsShowTheCountsAndTheProgressAsTheModelComputesThem) {
    const struct {
        const char* name;
        Store store;
        int achievements;  // the first n of the 18, seeded unlocked
        std::vector<std::pair<const nebula::Variable*, double>> globals;
        int levels, hardcore;  // levels 1 .. n completed
        std::string model;     // statistics_model.py's arguments besides levels, hardcore, achievements, store
    } cases[] = {
        {"fresh data", Store::kAbsent, 0, {}, 0, 0, ""},
        {"one level", Store::kAbsent, 0, {}, 1, 0, ""},
        {"one level, the store ready", Store::kPresent, 0, {}, 1, 0, ""},
        {"three levels, no store", Store::kAbsent, 0, {}, 3, 0, ""},
        {"nine levels, no store", Store::kAbsent, 0, {}, 9, 0, ""},
        {"five achievements", Store::kPresent, 5, {}, 0, 0, ""},
        {"everything complete",
         Store::kPresent,
         18,
         {{&var::rank, 30}, {&var::hardcore_unlocked, 1}},
         30,
         10,
         "rank=30 hardcore_unlocked=1"},
        {"everything complete without the store: the achievements out of the total",
         Store::kAbsent,
         0,
         {{&var::rank, 30}, {&var::hardcore_unlocked, 1}},
         30,
         10,
         "rank=30 hardcore_unlocked=1"},
        {"the counters and the halves rounded to even",
         Store::kAbsent,
         0,
         {{&var::enemies_killed, 1234},
          {&var::bosses_killed, 7},
          {&var::deaths, 3},
          {&var::bullets_fired, 98765},
          {&var::damage_taken, 12.5},
          {&var::damage_dealt, 13.5},
          {&var::enemy_bullets_destroyed, 42},
          {&var::powerups_grabbed, 5},
          {&var::skin_unlocked, 5},
          {&var::rank, 7},
          {&var::highscore_endless, 2.5},
          {&var::highscore_wave, 3.5},
          {&var::hardcore_unlocked, 1}},
         4,
         3,
         "enemies_killed=1234 bosses_killed=7 deaths=3 bullets_fired=98765 damage_taken=12.5 damage_dealt=13.5 "
         "enemy_bullets_destroyed=42 powerups_grabbed=5 skin_unlocked=5 rank=7 highscore_endless=2.5 "
         "highscore_wave=3.5 hardcore_unlocked=1"},
    };
    const std::vector<double> ys = RowYs();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> unlocked(Achievements().begin(), Achievements().begin() + c.achievements);
        // If the screen counted every unlocked achievement, ach_progress would come out 2 too high
        // in the cases with the store.
        unlocked.push_back("ach_fail");  // unlocked, yet not one of the 18
        unlocked.push_back("ach_dontmove");
        ASSERT_NO_FATAL_FAILURE(Boot(c.store, unlocked));
        // A plain entry here would be lost if set before Boot, which builds a new game, and too
        // late for the counts if set after Enter.
        for (const auto& [v, value] : c.globals) SetGlobal(*v, value);
        SetGlobal(var::level_completed, 0, 1);  // index 0 is not a level
        SetGlobal(var::hardcore_completed, 0, 1);
        for (int i = 1; i <= c.levels; ++i) SetGlobal(var::level_completed, i, 1);
        for (int i = 1; i <= c.hardcore; ++i) SetGlobal(var::hardcore_completed, i, 1);
        CInstance* stats = Enter();
        ASSERT_NE(stats, nullptr);
        EXPECT_EQ(Get(stats, var::level_progress).Real(), c.levels);
        EXPECT_EQ(Get(stats, var::hardcore_progress).Real(), c.hardcore);
        EXPECT_EQ(Get(stats, var::ach_progress).Real(), c.achievements);
        // Enter's frame was not preceded by a clear, so one more frame is drawn into an empty
        // recording.
        Frames(1);
        // Completing levels can unlock skins on the way in: the skins row as the global stands.
        const auto rows = ModelRows(c.model + " skin_unlocked=" + std::to_string(GetGlobal(var::skin_unlocked).Real()) +
                                    " levels=" + std::to_string(c.levels) + " hardcore=" +
                                    std::to_string(c.hardcore) + " achievements=" + std::to_string(c.achievements) +
                                    " store=" + (c.store == Store::kPresent ? "1" : "0"));
        // Guards the indexing below against a model run that gave too few rows.
        ASSERT_EQ(rows.size(), ys.size());
        for (size_t k = 0; k < ys.size(); ++k) {
            SCOPED_TRACE(rows[k].first);
            const std::vector<Text> at = TextsAt(ys[k]);
            ASSERT_EQ(at.size(), 2u);
            EXPECT_EQ(at[0].text, rows[k].first);
            // The label ends at 496 and the value starts at 528, 16 to either side of the
            // headings' centre at 512.
            EXPECT_EQ(at[0].x, 496);
            EXPECT_EQ(at[0].halign, nebula::fa_right);
            EXPECT_EQ(at[1].text, rows[k].second);
            EXPECT_EQ(at[1].x, 528);
            EXPECT_EQ(at[1].halign, nebula::fa_left);
            EXPECT_EQ(at[0].scale, 1);
            EXPECT_EQ(at[1].colour, -1);  // c_white: every bit set
        }
    }
}

// The edge cases in the screen's own words, beside the model's.
TEST_F(Statistics, TheNamedCasesReadAsTheyShould) {
    const struct {
        const char* name;
        Store store;
        int levels, achievements;
        std::vector<std::pair<double, std::string>> values;  // row y, value text
    } cases[] = {
        {"fresh", Store::kAbsent, 0, 0,
         {{384, "0"}, {576, "1/6"}, {672, "0/30"}, {696, "0/30"}, {792, "???"}, {1080, "0%"}, {1104, "0%"},
          {1128, "0%"}, {1152, "0%"}}},
        {"one level", Store::kAbsent, 1, 0, {{1104, "1.67%"}}},
        {"one level, the store ready", Store::kPresent, 1, 0, {{1104, "1.67%"}, {1152, "1%"}}},
        {"three levels", Store::kAbsent, 3, 0, {{1104, "5%"}, {1152, "2%"}}},
        {"nine levels", Store::kAbsent, 9, 0, {{1152, "8%"}}},
        {"five achievements", Store::kPresent, 0, 5, {{1080, "27.78%"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Boot(c.store, std::vector<std::string>(Achievements().begin(),
                                                                        Achievements().begin() + c.achievements)));
        for (int i = 1; i <= c.levels; ++i) SetGlobal(var::level_completed, i, 1);
        ASSERT_NE(Enter(), nullptr);
        Frames(1);
        // at() throws when the row has no second text, so a missing value fails the test instead
        // of reading past the end.
        for (const auto& [y, text] : c.values) EXPECT_EQ(TextsAt(y).at(1).text, text) << y;
        // hardcore_unlocked is not set in this test, so the heading, the row's label and the
        // progress label stay hidden. The headings test sets it and reads the real words.
        if (c.levels == 0) {
            EXPECT_EQ(TextsAt(744).at(0).text, "???");
            EXPECT_EQ(TextsAt(792).at(0).text, "???");
            EXPECT_EQ(TextsAt(1128).at(0).text, "??? progress:");
        }
    }
}

TEST_F(Statistics, TheHeadingsStandInTheirPlacesAndTheSelectedOneGrows) {
    ASSERT_NO_FATAL_FAILURE(Boot(Store::kAbsent));
    SetGlobal(var::hardcore_unlocked, 1);
    CInstance* stats = Enter();
    ASSERT_NE(stats, nullptr);
    Frames(100);  // the scales settled
    const Text* title = screenrec::Drawn("Statistics");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 512);
    EXPECT_EQ(title->y, 128);
    EXPECT_EQ(title->scale, 2.5);
    EXPECT_EQ(title->colour, HueColour());
    const struct {
        const char* text;
        double y;
    } headings[] = {{"Back", 288},         {"Overall", 336},      {"Level Mode", 624},      {"Hardcore Mode", 744},
                    {"Endless Mode", 840}, {"Wave Mode", 936},    {"Overall progress", 1032}};
    for (size_t i = 0; i < std::size(headings); ++i) {
        SCOPED_TRACE(headings[i].text);
        const std::vector<Text> at = TextsAt(headings[i].y);
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at[0].text, headings[i].text);
        EXPECT_EQ(at[0].x, 512);
        EXPECT_EQ(at[0].halign, nebula::fa_center);
        // "Back" is selected on entry, so it alone is white and at scale 2.
        EXPECT_EQ(at[0].scale, i == 0 ? 2 : 1);
        EXPECT_EQ(at[0].colour, i == 0 ? nebula::c_white : HueColour());
    }
    EXPECT_EQ(TextsAt(792).at(0).text, "Levels completed:");
    EXPECT_EQ(TextsAt(1128).at(0).text, "Hardcore Mode progress:");
    // Down: "Back" shrinks from 2 and "Overall" grows from 1 by a quarter of the gap a step, landing on 1 and 2.
    Tap({kDown});
    ASSERT_EQ(Get(stats, var::selected).Real(), 1);
    // Tap has already run steps of the change, so the sizes are only bounded here and then taken
    // as the start of the prediction.
    double back = Get(stats, var::size, 0).Real(), overall = Get(stats, var::size, 1).Real();
    EXPECT_LT(back, 2);
    EXPECT_GT(overall, 1);
    for (int n = 0; n < 200; ++n) {
        game_->Frames(1);
        // From 1.75 the next size is 1.75 - 0.75 * 0.25 = 1.5625. A quarter of the gap alone would
        // only creep towards 1, so within 1e-10 the size lands on it. A gap of 1 gets there in
        // about 81 steps, well inside the 200 run here.
        const double b = back > 1 + 1e-10 ? back + (1 - back) * 0.25 : 1;
        const double o = overall < 2 - 1e-10 ? overall + (2 - overall) * 0.25 : 2;
        EXPECT_EQ(Get(stats, var::size, 0).Real(), b) << n;
        EXPECT_EQ(Get(stats, var::size, 1).Real(), o) << n;
        // The prediction goes on from its own value, not from the one read, so a deviation cannot
        // be carried along unnoticed.
        back = b;
        overall = o;
    }
    EXPECT_EQ(back, 1);
    EXPECT_EQ(overall, 2);
}

// The selection wraps at both ends: up from section 0 gives 6, and down from 6 gives 0. The rest
// position of 744 is the distance between the two headings, 1032 - 288.
TEST_F(Statistics, UpFromBackSelectsTheProgressAndTheViewGlidesThereAndBack) {
    ASSERT_NO_FATAL_FAILURE(Boot(Store::kAbsent));
    CInstance* stats = Enter();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(Get(stats, var::view_yview, 0).Real(), 0);
    const struct {
        int32_t key;
        int section;
        double rest;
    } moves[] = {{kUp, 6, 744}, {kDown, 0, 0}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.section);
        Tap({m.key});
        ASSERT_EQ(Get(stats, var::selected).Real(), m.section);
        // Read after Tap, whose frames have already moved the view; the model takes over from this
        // position.
        const double from = Get(stats, var::view_yview, 0).Real();
        const std::vector<double> want = ModelViews(from, std::vector<int>(400, m.section));
        ASSERT_EQ(want.size(), 400u);
        for (size_t n = 0; n < want.size(); ++n) {
            game_->Frames(1);
            // Compared exactly, so the model has to follow the game's rounding at every step. The
            // first difference ends the test, as the later ones would only follow from it.
            ASSERT_EQ(Get(stats, var::view_yview, 0).Real(), want[n]) << n;
        }
        // Near 744 singles lie about 0.00006 apart, so the glide stalls with a gap of roughly
        // 0.0005, well within the tolerance.
        EXPECT_NEAR(want.back(), m.rest, 0.01);  // where a sixteenth of the rest no longer moves a single
    }
}

TEST_F(Statistics, SelectLeavesFromBackOnlyAndTheBackControlFromAnySection) {
    ASSERT_NO_FATAL_FAILURE(Boot(Store::kAbsent));
    for (int section = 0; section < 7; ++section) {
        SCOPED_TRACE(section);
        CInstance* stats = Enter();
        ASSERT_NE(stats, nullptr);
        // Set directly instead of by key presses, so each section is tested without depending on
        // the navigation.
        Set(stats, var::selected, section);
        Tap({kZ});
        EXPECT_EQ(Game::Room(), section == 0 ? nebula::rm_menu : nebula::rm_statistics);
        // Select has left the room from section 0, so the screen is entered again for the escape
        // key. The new instance starts with 0 selected, which the check below relies on; for the
        // other sections it shows that select left the selection alone.
        if (section == 0) {
            stats = Enter();
            ASSERT_NE(stats, nullptr);
        }
        EXPECT_EQ(Get(stats, var::selected).Real(), section);
        Tap({kEscape});
        EXPECT_EQ(Game::Room(), nebula::rm_menu);
    }
}

TEST_F(Statistics, TheCountsAreTakenOnceAtCreationAndNothingIsSaved) {
    // Static, so the replacement script can count without capturing anything; it is reset because
    // it outlives the test.
    static int saves;
    saves = 0;
    ASSERT_NO_FATAL_FAILURE(Boot(Store::kAbsent, {}, [](Game& g) {
        // The replacement only counts and does not call the game's own script, so no data is
        // written.
        g.Replace("scr_data_save", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) { ++saves; });
    }));
    // Saves made during the boot are not the screen's and are dropped from the count.
    saves = 0;
    CInstance* stats = Enter();
    ASSERT_NE(stats, nullptr);
    Frames(1);
    EXPECT_EQ(TextsAt(672).at(1).text, "0/30");
    // A level completed while the screen is open counts at the next visit; the rank shows at once.
    SetGlobal(var::level_completed, 5, 1);
    SetGlobal(var::rank, 2);
    Frames(1);
    // The row at 672 shows the count taken at creation, while the one at 696 reads the rank as it
    // is drawn.
    EXPECT_EQ(TextsAt(672).at(1).text, "0/30");
    EXPECT_EQ(TextsAt(696).at(1).text, "2/30");
    stats = Enter();
    ASSERT_NE(stats, nullptr);
    Frames(1);
    EXPECT_EQ(TextsAt(672).at(1).text, "1/30");
    // Gives the second visit time for a late save before the count is checked.
    Frames(30);
    EXPECT_EQ(saves, 0);
}

TEST_F(Statistics, AnAchievementUnlockedWhileTheScreenIsOpenCountsAtTheNextVisit) {
    ASSERT_NO_FATAL_FAILURE(Boot(Store::kPresent, {"ach_useless"}));
    CInstance* stats = Enter();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(Get(stats, var::ach_progress).Real(), 1);
    nebula::Call(nullptr, nullptr, fn::scr_achievement_unlock, {"ach_wave"});
    Frames(2);
    // Shows that the unlock went through, so the unchanged count after it comes from the screen
    // and not from a failed unlock.
    ASSERT_TRUE(nebula::CallValue(nullptr, nullptr, fn::scr_achievement_is_unlocked, {"ach_wave"}).IsTrue());
    EXPECT_EQ(Get(stats, var::ach_progress).Real(), 1);
    stats = Enter();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(Get(stats, var::ach_progress).Real(), 2);
    Frames(1);
    // Two of the 18 achievements: 2/18 = 11.11%.
    EXPECT_EQ(TextsAt(1080).at(1).text, "11.11%");
}

}  // namespace
