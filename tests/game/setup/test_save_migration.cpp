// The migration of the older saves in the booted game: the local "settings.dat" (INI) and "stats.dat" (map
// text) written by Python, the store's cloud files and statistics written by Python's sqlite3 into the
// local store service's database, part names compared exactly, and scr_map_find_value_default.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Store/local/StoreDatabase.h"
#include "Platform/Store/test/StoreFake.h"
#include "SetupTest.h"
#include "support/OutputCapture.h"
#include "support/SqliteOracle.h"

// Runs each migration script for one named part at a time and compares all of the game's values
// before and after, so a change outside that part fails as well. The local tests write or remove
// two files between calls in one running game. The cloud tests need a new game for each case,
// because their rows must be in the store's database before the start. In both, a case lists the
// values set beforehand and the ones the call should change; anything unlisted has to stay.
NEBULA_FUNCTION(scr_data_load_old);
NEBULA_FUNCTION(scr_data_steam_load);
NEBULA_FUNCTION(scr_map_find_value_default);
NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);

namespace {

using nebula::Value;
using setuptest::Differences;
using setuptest::SaveText;
using Changes = std::map<std::string, double>;

// The store application id of the game's header.
constexpr uint32_t kAppId = 909086;

// One booted game serves all cases of a test here, since the local files can be exchanged between
// two calls. The cases therefore restore the start values themselves.
class LocalMigration : public setuptest::SetupGame {
  protected:
    void SetUp() override {
        Boot();
        StartValues();
    }
};

// A section that exists sets all of its values, using defaults for missing keys: with only full=0,
// both volumes go to 0.5 and screenshake and wobble to 1. A missing section changes nothing and
// answers 0. From stats.dat the rank arrives as it is, 25, without the six-tenths reduction of
// scr_rank_fix. Keys such as highscore_wave and enemy_bullets_destroyed stand in the file but are
// not taken over.
TEST_F(LocalMigration, EachPartOfTheLocalFilesAsTheirCasesGiveIt) {
    const char* const kStringRank = "stats.dat: the value of \"rank\" is not a number; it is skipped\n";
    const struct {
        const char* name;
        const char* settings;            // the INI text of settings.dat; null: no file
        std::vector<std::string> stats;  // map text of stats.dat by save_text.py
        const char* statsRaw;            // or this line; null (with no entries): no file
        // A Value rather than a text, so that a number and an undefined value can be passed as
        // part names too.
        Value part;
        double result;
        // Moves values away from their start, so that a default written by the call can be told
        // from a value it left alone. gp_shoot is set here and not listed as changed, which shows
        // that the keymap part leaves that binding as it is.
        Changes before;   // set over the start values before the call
        Changes changed;  // what the call changes
        const char* output;
    } kCases[] = {
        {"[settings] with only full=0",
         "[settings]\nfull=0\n",
         {},
         nullptr,
         "settings",
         1,
         {{"music_vol", 0.9}, {"sound_vol", 0.8}, {"screenshake", 0.7}, {"wobble", 0}},
         {{"music_vol", 0.5}, {"sound_vol", 0.5}, {"full", 0}, {"screenshake", 1}, {"wobble", 1}},
         ""},
        {"[settings] with every key",
         "[settings]\nmaster=0.3\nfull=1\nscreenshake=0.6\nwobble=0\n",
         {},
         nullptr,
         "settings",
         1,
         {{"full", 0}},
         {{"music_vol", 0.3}, {"sound_vol", 0.3}, {"full", 1}, {"screenshake", 0.6}, {"wobble", 0}},
         ""},
        {"no [keymap] section", "[settings]\nfull=0\n", {}, nullptr, "keymap", 0, {{"key_left", 65}}, {}, ""},
        {"[keymap] with left and shoot",
         "[keymap]\nleft=65\nshoot=88\n",
         {},
         nullptr,
         "keymap",
         1,
         {{"key_right", 68}, {"key_pause", 80}, {"gp_shoot", 32770}},
         {{"key_left", 65}, {"key_right", 39}, {"key_shoot", 88}, {"key_pause", 27}},
         ""},
        {"no [settings] section", "[keymap]\nleft=65\n", {}, nullptr, "settings", 0, {}, {}, ""},
        {"no settings.dat: keymap", nullptr, {}, nullptr, "keymap", 0, {}, {}, ""},
        {"no settings.dat: settings", nullptr, {}, nullptr, "settings", 0, {}, {}, ""},
        {"an empty stats.dat line", nullptr, {}, "", "stats", 0, {}, {}, ""},
        {"no stats.dat", nullptr, {}, nullptr, "stats", 0, {}, {}, ""},
        {"stats.dat",
         nullptr,
         {"enemies_killed=10", "bosses_killed=2", "deaths=3", "rank=25", "xp=51000", "bullets_fired=500",
          "damage_taken=12.5", "damage_dealt=99.25", "level_completed_0=1", "level_completed_30=2", "highscore=777",
          "skin=3", "skin_unlocked=4", "enemy_bullets_destroyed=5", "highscore_wave=9", "hardcore_completed_2=1"},
         nullptr,
         "stats",
         1,
         {},
         {{"enemies_killed", 10},
          {"bosses_killed", 2},
          {"deaths", 3},
          {"rank", 25},
          {"xp", 51000},
          {"bullets_fired", 500},
          {"damage_taken", 12.5},
          {"damage_dealt", 99.25},
          {"level_completed_0", 1},
          {"level_completed_30", 2},
          {"highscore", 777},
          {"skin", 3},
          {"skin_unlocked", 4}},
         ""},
        {"stats.dat with a string rank and skins outside 0..5",
         nullptr,
         {"rank:=twenty", "xp=100", "skin=7", "skin_unlocked=-1"},
         nullptr,
         "stats",
         1,
         {{"skin_unlocked", 2}},
         {{"xp", 100}, {"skin", 5}, {"skin_unlocked", 0}},
         kStringRank},
        {"a part name in capitals", "[settings]\nfull=0\n", {"deaths=4"}, nullptr, "Stats", 0, {}, {}, ""},
        {"a part name with a space", "[settings]\nfull=0\n", {"deaths=4"}, nullptr, "settings ", 0, {}, {}, ""},
        {"a part that is a number", "[settings]\nfull=0\n", {"deaths=4"}, nullptr, 1, 0, {}, {}, ""},
        {"no part at all", "[settings]\nfull=0\n", {"deaths=4"}, nullptr, Value(), 0, {}, {}, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        StartValues();
        // Both files are removed before every case, as a stats.dat left by the previous one would
        // turn a "no file" case into another one.
        std::remove(SavePath("settings.dat").c_str());
        std::remove(SavePath("stats.dat").c_str());
        if (c.settings != nullptr) WriteRaw("settings.dat", c.settings);
        // Entries take precedence over the raw line. An empty raw line still creates a file, which
        // is a different case from having none.
        if (!c.stats.empty()) {
            WriteMap("stats.dat", c.stats);
        } else if (c.statsRaw != nullptr) {
            WriteRaw("stats.dat", c.statsRaw);
        }
        for (const auto& [key, v] : c.before) SetKey(key, v);
        // Taken after the preset values are in place and before the call, so it holds exactly what
        // the script finds.
        Changes want = Snapshot();
        for (const auto& [key, v] : c.changed) want[key] = v;
        support::OutputCapture output;
        // 0 means that the part was not found, or its name not recognised. The name has to match
        // to the letter: "Stats" and "settings " with a space at the end both give 0, although the
        // files are there.
        EXPECT_EQ(Run(fn::scr_data_load_old, {c.part}).Real(), c.result);
        EXPECT_EQ(output.Take(), c.output);
        EXPECT_EQ(Differences(Snapshot(), want), "");
        // The INI file is closed again: the next part opens it afresh.
        EXPECT_TRUE(c.settings == nullptr || setuptest::Exists(SavePath("settings.dat")));
    }
}

// The default applies to a key that is absent and to one that is present but holds undefined, so
// "none" and "shoot" both give 90. Existing values come back with their kind, number or text.
TEST_F(LocalMigration, TheDefaultOfAMissingOrUndefinedMapValue) {
    const Value map = Run(fn::ds_map_create);
    Run(fn::ds_map_add, {map, "left", 65});
    Run(fn::ds_map_add, {map, "name", "Z"});
    Run(fn::ds_map_add, {map, "none", Value()});
    const struct {
        const char* key;
        Value want;
    } kCases[] = {{"left", 65}, {"name", "Z"}, {"none", 90}, {"shoot", 90}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.key);
        const Value v = Run(fn::scr_map_find_value_default, {map, c.key, 90});
        // The kind is compared on its own, so that 65 returned as a text could not count as the
        // number 65.
        EXPECT_EQ(v.Kind(), c.want.Kind());
        EXPECT_TRUE(nebula::Equal(v, c.want)) << v.Real() << " " << v.Text();
    }
}

// The cloud form: rows written into the store's database before the game starts (the service reads the
// statistics once, at start), then each part migrated once the statistics have arrived.
class CloudMigration : public setuptest::SetupGame {
  protected:
    // files_ and rows_ have to be filled before the boot that leads here. Later changes to them
    // would not reach the game that is starting.
    void BeforeStart(nebulatest::Game& game) override {
        db_ = game.folder() + "/store.db";
        // The service's own tables, made as it makes them; then the rows, by Python.
        StoreDatabase database;
        StoreUser user;
        std::string error;
        ASSERT_TRUE(database.Open(db_, &user, &error)) << error;
        // The database is closed again before Python opens the same file to add its rows.
        database.Close();
        // The arguments are the database, the application id, the file's name and then its
        // entries. With no entries the file is still written, but empty, as the case of an empty
        // stats.dat needs it.
        for (const auto& [name, entries] : files_) {
            std::vector<std::string> args{"cloud", db_, std::to_string(kAppId), name};
            // The Python helper prints nothing when it succeeds, so any output is an error message
            // and appears in the failure.
            args.insert(args.end(), entries.begin(), entries.end());
            ASSERT_EQ(SaveText(args), "");
        }
        if (!rows_.empty()) {
            ASSERT_EQ(support::Sql(db_, rows_), "");
        }
    }
    void BootReady(nebulatest::Store store = nebulatest::Store::kPresent) {
        Boot(store);
        // The statistics come with the first frame, so a migration called before it would not find
        // them. The start values are set after it, so the cases begin from the same state whatever
        // the frame did.
        game_->Frames(1);  // the statistics arrive
        StartValues();
    }

    // Cloud files (name -> map text entries; no entries: an empty file) and SQL for other rows.
    std::map<std::string, std::vector<std::string>> files_;
    // Stays empty for cases without statistics, and then no SQL is run.
    std::string rows_;
    std::string db_;
};

// The nine statistics of the older cloud form, as the store keeps them.
constexpr const char* kNineStatistics =
    "INSERT INTO stats (app_id, name, kind, value) VALUES"
    " (909086, 'stat_enemies_killed', 'int', 1234), (909086, 'stat_bosses_killed', 'int', 12),"
    " (909086, 'stat_deaths', 'int', 7), (909086, 'stat_rank', 'int', 9), (909086, 'stat_xp', 'float', 4567.5),"
    " (909086, 'stat_bullets_fired', 'int', 8000), (909086, 'stat_damage_taken', 'float', 12.25),"
    " (909086, 'stat_damage_dealt', 'float', 3000.5), (909086, 'stat_highscore', 'int', 4242)";
// The same nine values under the game's own keys, without the "stat_" prefix. It serves the case
// in which the statistics are the only thing taken over.
const Changes kNineStatisticsRead = {
    {"enemies_killed", 1234}, {"bosses_killed", 12},   {"deaths", 7},           {"rank", 9},
    {"xp", 4567.5},           {"bullets_fired", 8000}, {"damage_taken", 12.25}, {"damage_dealt", 3000.5},
    {"highscore", 4242},
};

// The nine statistics come from the store even if stats.dat names one of them: deaths is 7 and not
// the file's 99. They are read once stats.dat is known to exist and before its text is used, so an
// empty file answers 0 and still leaves them changed, while a missing file leaves everything
// alone. In the keymap part a missing or unusable key gets its default, so key_shoot goes from 88
// to 90 and a text for left gives 37.
TEST_F(CloudMigration, EachPartOfTheCloudFormAsTheirCasesGiveIt) {
    const struct {
        const char* name;
        std::map<std::string, std::vector<std::string>> files;
        const char* rows;
        // With the store absent the files and rows are still written, so the 0 in those cases
        // comes from the missing store and not from missing data.
        nebulatest::Store store;
        const char* part;
        double result;
        Changes before;
        Changes changed;
        const char* output;
    } kCases[] = {
        {"settings.dat",
         {{"settings.dat", {"master=0.25", "full=0", "screenshake=0.75", "wobble=0"}}},
         "",
         nebulatest::Store::kPresent,
         "settings",
         1,
         {},
         {{"music_vol", 0.25}, {"sound_vol", 0.25}, {"full", 0}, {"screenshake", 0.75}, {"wobble", 0}},
         ""},
        {"settings.dat without master",
         {{"settings.dat", {"wobble=0"}}},
         "",
         nebulatest::Store::kPresent,
         "settings",
         1,
         {},
         {{"wobble", 0}},
         ""},
        {"keymap.dat without shoot",
         {{"keymap.dat", {"left=65", "right=68", "up=87", "down=83", "pause=80"}}},
         "",
         nebulatest::Store::kPresent,
         "keymap",
         1,
         {{"key_shoot", 88}},
         {{"key_left", 65}, {"key_right", 68}, {"key_up", 87}, {"key_down", 83}, {"key_shoot", 90}, {"key_pause", 80}},
         ""},
        {"keymap.dat with a text for left",
         {{"keymap.dat", {"left:=A", "shoot=88"}}},
         "",
         nebulatest::Store::kPresent,
         "keymap",
         1,
         {{"key_left", 65}},
         {{"key_left", 37}, {"key_shoot", 88}},
         "keymap.dat: the value of \"left\" is not a number; it is skipped\n"},
        {"stats.dat and the nine statistics",
         {{"stats.dat", {"level_completed_3=1", "level_completed_30=2", "skin=2", "skin_unlocked=3", "deaths=99"}}},
         kNineStatistics,
         nebulatest::Store::kPresent,
         "stats",
         1,
         {},
         {{"enemies_killed", 1234},
          {"bosses_killed", 12},
          {"deaths", 7},
          {"rank", 9},
          {"xp", 4567.5},
          {"bullets_fired", 8000},
          {"damage_taken", 12.25},
          {"damage_dealt", 3000.5},
          {"highscore", 4242},
          {"level_completed_3", 1},
          {"level_completed_30", 2},
          {"skin", 2},
          {"skin_unlocked", 3}},
         ""},
        {"an empty stats.dat keeps the statistics read before it",
         {{"stats.dat", {}}},
         kNineStatistics,
         nebulatest::Store::kPresent,
         "stats",
         0,
         {},
         kNineStatisticsRead,
         ""},
        {"no stats.dat: the statistics are not read",
         {},
         kNineStatistics,
         nebulatest::Store::kPresent,
         "stats",
         0,
         {},
         {},
         ""},
        {"no keymap.dat", {{"settings.dat", {"wobble=0"}}}, "", nebulatest::Store::kPresent, "keymap", 0, {}, {}, ""},
        {"a part name in capitals",
         {{"settings.dat", {"wobble=0"}}},
         "",
         nebulatest::Store::kPresent,
         "Settings",
         0,
         {},
         {},
         ""},
        {"the store absent: settings",
         {{"settings.dat", {"wobble=0"}}},
         "",
         nebulatest::Store::kAbsent,
         "settings",
         0,
         {},
         {},
         ""},
        {"the store absent: keymap",
         {{"keymap.dat", {"left=65"}}},
         "",
         nebulatest::Store::kAbsent,
         "keymap",
         0,
         {},
         {},
         ""},
        {"the store absent: stats",
         {{"stats.dat", {"skin=2"}}},
         kNineStatistics,
         nebulatest::Store::kAbsent,
         "stats",
         0,
         {},
         {},
         ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The members have to be set before BootReady, as the rows are written during the start.
        files_ = c.files;
        rows_ = c.rows;
        BootReady(c.store);
        if (c.store == nebulatest::Store::kPresent) {
            // The rows are stored under kAppId. If the game ran under another id it would find
            // none of them, and the cases that expect no change would pass for the wrong reason.
            ASSERT_EQ(StoreFake_AppId(), kAppId);
        }
        for (const auto& [key, v] : c.before) SetKey(key, v);
        // Includes the preset values, so a binding set beforehand and not listed as changed is
        // expected to keep its preset.
        Changes want = Snapshot();
        for (const auto& [key, v] : c.changed) want[key] = v;
        support::OutputCapture output;
        // 1 does not mean that every entry was usable: a keymap.dat with a text for left is
        // reported on the console and still answers 1.
        EXPECT_EQ(Run(fn::scr_data_steam_load, {c.part}).Real(), c.result);
        EXPECT_EQ(output.Take(), c.output);
        EXPECT_EQ(Differences(Snapshot(), want), "");
        // Ends this game before the next case is prepared. The statistics are read once at the
        // start, so new rows need a new start.
        game_.reset();
    }
}

}  // namespace
