// The save file and the migrations as the real start-up runs them (obj_init's game start, store wait and
// finish): a save file read and corrected, a complete local migration written into the new file and its
// older files deleted, the next start reading only the new file, a partial local migration that keeps the
// older files and tries the cloud, the cloud form migrated over rows that Python writes into the store
// service's database and then cleared, and a save area that cannot take the file.
#include <map>
#include <string>
#include <vector>

#include "Platform/Store/local/StoreDatabase.h"
#include "SetupTest.h"
#include "support/SqliteOracle.h"

// Each test describes the files and database rows it wants in the StartUp fields and then boots.
// BeforeStart turns those fields into a real save area and store database before the game runs.
// The test steps the frames until the splash screen is up, then checks three places against each
// other: the globals in memory, the save folder, and the rows left in the database. The fields
// must be filled before Boot, since later changes to them only reach the next boot.
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(music_vol);
NEBULA_VARIABLE(skin);

namespace {

using nebula::GetGlobal;
using setuptest::Exists;
using setuptest::SaveText;

// The SQL strings in the tests spell this id out as 909086, so a change here has to be made in
// them too.
constexpr uint32_t kAppId = 909086;
// Enough steps for the store wait to give up (60 asks, 5 steps apart) and the room to change.
constexpr int kWholeStartUp = 310;

// The save file's entries as save_text.py decodes them: key -> value, reals only.
std::map<std::string, double> Decoded(const std::string& path) {
    std::map<std::string, double> out;
    std::istringstream in(SaveText({"decode", path}));
    for (std::string line; std::getline(in, line);) {
        // A line is key, tab, type, tab, value. With no tab at all, a is npos and a + 1 wraps to
        // 0, so the second search also finds nothing and the line is skipped. The type field must
        // be exactly "1": "deaths\t1\t3" gives deaths = 3, while a type of "10" or "2" is dropped.
        const size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos || line.compare(a + 1, b - a - 1, "1") != 0) continue;
        out[line.substr(0, a)] = std::strtod(line.c_str() + b + 1, nullptr);
    }
    return out;
}

// Test fixture whose fields are the starting state of one boot. Fields left empty write nothing,
// so a test names only what it needs.
class StartUp : public setuptest::SetupGame {
  protected:
    // Files of the save area and rows of the store's database, in place before the game starts.
    void BeforeStart(nebulatest::Game& game) override {
        // Set first because Db() builds its path from it; before Boot, Db() has no folder to point
        // into.
        folder_ = game.folder();
        for (const auto& [name, text] : raw_) WriteRaw(name, text);
        for (const auto& [name, entries] : maps_) WriteMap(name, entries);
        for (const std::string& folder : folders_) {
            // mkdir runs without -p and fails when the parent is missing, so the save area has to
            // be made first.
            MakeSaveArea();
            ASSERT_EQ(std::system(("mkdir " + setuptest::Quote(SavePath(folder))).c_str()), 0);
        }
        if (cloud_.empty() && rows_.empty()) return;
        StoreDatabase database;
        StoreUser user;
        std::string error;
        // The rows below are plain INSERTs that create no table, so the database is opened through
        // the store's own class before anything is written to it.
        ASSERT_TRUE(database.Open(Db(), &user, &error)) << error;
        // Closed before the Python processes write to the same file, so that this connection is
        // not open beside theirs.
        database.Close();
        for (const auto& [name, entries] : cloud_) {
            std::vector<std::string> args{"cloud", Db(), std::to_string(kAppId), name};
            args.insert(args.end(), entries.begin(), entries.end());
            ASSERT_EQ(SaveText(args), "");
        }
        if (!rows_.empty()) {
            ASSERT_EQ(support::Sql(Db(), rows_), "");
        }
    }
    std::string Db() const { return folder_ + "/store.db"; }
    double G(const nebula::Variable& v) { return GetGlobal(v).Real(); }
    double G(const nebula::Variable& v, int i) { return GetGlobal(v, i).Real(); }

    // File name to exact text for raw_, and file name to "key=value" entries for maps_ and cloud_.
    // folders_ holds names to create as directories in the save area, and rows_ is one SQL
    // statement.
    std::map<std::string, std::string> raw_;
    std::map<std::string, std::vector<std::string>> maps_, cloud_;
    std::vector<std::string> folders_;
    std::string rows_, folder_;
};

// Complete here means that both the [settings] and the [keymap] section are there; the partial
// test leaves out the second.
constexpr const char* kCompleteSettings = "[settings]\nmaster=0.25\nscreenshake=0\n[keymap]\nleft=65\n";
const std::vector<std::string> kCompleteStats = {"rank=25", "xp=51000", "deaths=3", "level_completed_2=2"};

TEST_F(StartUp, ASaveFileIsReadAndCorrectedAndNotRewritten) {
    maps_["nebularaid.dat"] = {"level_completed_5=2", "level_completed_6=-1", "screenshake=3", "rank=4", "xp=9000"};
    raw_["settings.dat"] = kCompleteSettings;
    Boot();
    // Taken once Boot has returned and compared after the frames, in which level_completed_5 goes
    // from 2 to 1 in memory while the bytes on disk stay the same.
    const std::string before = setuptest::ReadFile(SavePath("nebularaid.dat"));
    EXPECT_EQ(G(var::level_completed, 5), 2) << "as read";
    game_->Frames(kWholeStartUp);
    EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_splash_screen);
    EXPECT_EQ(G(var::level_completed, 5), 1);
    EXPECT_EQ(G(var::level_completed, 6), -1);
    EXPECT_EQ(G(var::screenshake), 1);
    EXPECT_EQ(G(var::rank), 4) << "no rank fix without a migration";
    EXPECT_EQ(G(var::xp), 9000);
    EXPECT_EQ(setuptest::ReadFile(SavePath("nebularaid.dat")), before);
    EXPECT_TRUE(Exists(SavePath("settings.dat"))) << "a save file in the current format migrates nothing";
    // settings.dat holds master=0.25, so a migration would have shown 0.25 here.
    EXPECT_EQ(G(var::music_vol), 0.5);
}

TEST_F(StartUp, ACompleteLocalMigrationEndsInTheNewFileAndTheNextStartReadsOnlyThat) {
    raw_["settings.dat"] = kCompleteSettings;
    maps_["stats.dat"] = kCompleteStats;
    Boot();
    game_->Frames(kWholeStartUp);
    EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_splash_screen);
    // The migration changes values as well as moving them: screenshake 0 becomes 0.5, rank 25
    // becomes 15 and xp 51000 becomes 30000, while deaths stays 3.
    EXPECT_EQ(G(var::screenshake), 0.5);
    EXPECT_EQ(G(var::rank), 15);
    EXPECT_EQ(G(var::xp), 30000);
    EXPECT_EQ(G(var::deaths), 3);
    EXPECT_EQ(Binding("kb_left").Real(), 65);
    EXPECT_FALSE(Exists(SavePath("settings.dat")));
    EXPECT_FALSE(Exists(SavePath("stats.dat")));
    const std::map<std::string, double> saved = Decoded(SavePath("nebularaid.dat"));
    EXPECT_EQ(saved.size(), 95u);
    const std::map<std::string, double> want = {{"music_vol", 0.25}, {"sound_vol", 0.25},     {"screenshake", 0.5},
                                                {"rank", 15},        {"xp", 30000},           {"deaths", 3},
                                                {"key_left", 65},    {"level_completed_2", 1}};
    for (const auto& [key, v] : want) {
        // Asserted before at(), which throws on a key that is not there.
        ASSERT_EQ(saved.count(key), 1u) << key;
        EXPECT_EQ(saved.at(key), v) << key;
    }

    // The next start: the new file, and older files of other values, which it leaves alone.
    const std::string file = setuptest::ReadFile(SavePath("nebularaid.dat"));
    // The save file was read into a string first because the game's folder goes away with the
    // game; the second boot gets it back through raw_.
    game_.reset();
    raw_ = {{"nebularaid.dat", file}, {"settings.dat", "[settings]\nmaster=1\n[keymap]\nleft=66\n"}};
    // Every older value differs from the saved one (rank 30 against 15, deaths 40 against 3, left
    // 66 against 65), so a read of either older file would show.
    maps_ = {{"stats.dat", {"rank=30", "deaths=40"}}};
    Boot();
    game_->Frames(kWholeStartUp);
    EXPECT_EQ(G(var::rank), 15) << "read, not fixed again";
    EXPECT_EQ(G(var::xp), 30000);
    EXPECT_EQ(G(var::deaths), 3);
    EXPECT_EQ(G(var::music_vol), 0.25);
    EXPECT_EQ(Binding("kb_left").Real(), 65);
    EXPECT_TRUE(Exists(SavePath("settings.dat")));
    EXPECT_TRUE(Exists(SavePath("stats.dat")));
}

TEST_F(StartUp, APartialLocalMigrationKeepsTheOlderFilesAndTheCloudIsTried) {
    raw_["settings.dat"] = "[settings]\nscreenshake=0.75\n";  // no [keymap]
    maps_["stats.dat"] = {"deaths=3", "rank=10"};
    cloud_["keymap.dat"] = {"left=65"};
    // Has no screenshake entry, which is why the local 0.75 is expected to survive.
    cloud_["settings.dat"] = {"wobble=0"};
    cloud_["stats.dat"] = {"skin=2"};
    Boot(nebulatest::Store::kPresent);
    // With the store present there is no wait to give up on, so 20 frames reach the splash screen
    // instead of 310.
    game_->Frames(20);
    EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_splash_screen);
    EXPECT_TRUE(Exists(SavePath("settings.dat")));
    EXPECT_TRUE(Exists(SavePath("stats.dat")));
    // The cloud form, read whole, is what stays: the store's statistics (none here, so 0) replace the local
    // ones, and the local settings that the cloud lacks stay.
    EXPECT_EQ(Binding("kb_left").Real(), 65);
    EXPECT_EQ(G(var::skin), 2);
    // The local stats.dat said 3, and rank 10 likewise ends as 0.
    EXPECT_EQ(G(var::deaths), 0);
    EXPECT_EQ(G(var::rank), 0);
    EXPECT_EQ(G(var::screenshake), 0.75);
    EXPECT_EQ(support::Sql(Db(), "SELECT count(*) FROM cloud_files"), "0\n");
}

TEST_F(StartUp, TheCloudFormIsMigratedThenItsStatisticsAndFilesCleared) {
    cloud_["settings.dat"] = {"master=0.25", "screenshake=0"};
    cloud_["keymap.dat"] = {"left=65", "right=68", "up=87", "down=83", "pause=80"};
    cloud_["stats.dat"] = {"level_completed_3=1", "skin=2", "skin_unlocked=3"};
    rows_ =
        "INSERT INTO stats (app_id, name, kind, value) VALUES"
        " (909086, 'stat_enemies_killed', 'int', 1234), (909086, 'stat_bosses_killed', 'int', 12),"
        " (909086, 'stat_deaths', 'int', 7), (909086, 'stat_rank', 'int', 9), (909086, 'stat_xp', 'float', 4567.5),"
        " (909086, 'stat_bullets_fired', 'int', 8000), (909086, 'stat_damage_taken', 'float', 12.25),"
        " (909086, 'stat_damage_dealt', 'float', 3000.5), (909086, 'stat_highscore', 'int', 4242)";
    Boot(nebulatest::Store::kPresent);
    game_->Frames(20);
    EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_splash_screen);
    EXPECT_EQ(G(var::enemies_killed), 1234);
    EXPECT_EQ(G(var::deaths), 7);
    EXPECT_EQ(G(var::rank), 5) << "9 fixed";
    EXPECT_EQ(G(var::xp), 10000);
    EXPECT_EQ(G(var::screenshake), 0.5);
    // keymap.dat above has no shoot entry, so 90 does not come from the cloud form; it must still
    // be written to the new file as key_shoot.
    EXPECT_EQ(Binding("kb_shoot").Real(), 90);
    EXPECT_EQ(Binding("kb_left").Real(), 65);
    EXPECT_EQ(G(var::level_completed, 3), 1);
    const std::map<std::string, double> saved = Decoded(SavePath("nebularaid.dat"));
    EXPECT_EQ(saved.size(), 95u);
    // A missing key gives -1 and fails as a plain mismatch, where at() would throw.
    EXPECT_EQ(saved.count("enemies_killed") ? saved.at("enemies_killed") : -1, 1234);
    EXPECT_EQ(saved.count("rank") ? saved.at("rank") : -1, 5);
    EXPECT_EQ(saved.count("key_shoot") ? saved.at("key_shoot") : -1, 90);
    EXPECT_EQ(support::Sql(Db(), "SELECT count(*) FROM stats WHERE app_id = 909086"), "0\n");
    EXPECT_EQ(support::Sql(Db(), "SELECT count(*) FROM cloud_files"), "0\n");
}

TEST_F(StartUp, WithTheStoreAbsentNoneOfTheCloudFormIsTouched) {
    cloud_["settings.dat"] = {"master=0.25"};
    cloud_["keymap.dat"] = {"left=65"};
    cloud_["stats.dat"] = {"skin=2"};
    rows_ = "INSERT INTO stats (app_id, name, kind, value) VALUES (909086, 'stat_deaths', 'int', 7)";
    Boot(nebulatest::Store::kAbsent);
    game_->Frames(kWholeStartUp);
    EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_splash_screen);
    // Each cloud value differs from its start value (master 0.25 against 0.5, deaths 7 against 0,
    // left 65 against 37), so these checks would show a read of the cloud form.
    EXPECT_EQ(G(var::music_vol), 0.5);
    EXPECT_EQ(G(var::deaths), 0);
    EXPECT_EQ(Binding("kb_left").Real(), 37);
    EXPECT_EQ(support::Sql(Db(), "SELECT count(*) FROM stats"), "1\n");
    // One row for each of the three cloud_ entries, all still in place.
    EXPECT_EQ(support::Sql(Db(), "SELECT count(*) FROM cloud_files"), "3\n");
    EXPECT_EQ(Decoded(SavePath("nebularaid.dat")).size(), 95u) << "the first save from the start values";
}

TEST_F(StartUp, AFolderInPlaceOfTheSaveFileKeepsEveryOlderFile) {
    // A directory of that name stops a file from being written at the path. The older files are
    // the same complete pair that the local migration test sees deleted, so only the failed save
    // makes the difference.
    folders_ = {"nebularaid.dat"};
    raw_["settings.dat"] = kCompleteSettings;
    maps_["stats.dat"] = kCompleteStats;
    Boot();
    game_->Frames(kWholeStartUp);
    EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_splash_screen);
    EXPECT_EQ(G(var::rank), 15) << "migrated and fixed in memory";
    // With no new file written, these two are the only copy of the progress on disk, so deletion
    // has to depend on the save having worked.
    EXPECT_TRUE(Exists(SavePath("settings.dat")));
    EXPECT_TRUE(Exists(SavePath("stats.dat")));
}

}  // namespace
