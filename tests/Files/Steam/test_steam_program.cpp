// The store on its real back ends: copies of the store demo program in
// temporary folders of their own, with the service library "steam_api.so"
// beside it (or not), a temporary database read by Python's sqlite3, and the
// program's own path found by the real start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "AssetWriter.h"
#include "SteamFunctionRows.h"
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;
namespace fs = std::filesystem;

// A program folder of its own: the demo program (hard-linked where the file
// system allows, else copied, since the program finds itself through its own
// path) and, when asked, the library beside it.
std::string MakeProgramFolder(const std::string& root, const char* name, bool withLibrary) {
    const std::string folder = root + "/" + name;
    fs::create_directories(folder);
    std::error_code ec;
    fs::create_hard_link(STORE_DEMO, folder + "/quillrun-store-demo", ec);
    if (ec) fs::copy_file(STORE_DEMO, folder + "/quillrun-store-demo");
    if (withLibrary) fs::copy_file(STORE_LIBRARY, folder + "/steam_api.so");
    return folder;
}

// A game whose one object runs the demo's behaviour codes on its events.
std::string WriteGame(const std::string& root, const char* object, std::vector<assetwriter::Event> events,
                      int32_t appId) {
    assetwriter::AssetWriter w;
    w.header().projectName = "StoreDemo";
    w.header().storeAppId = static_cast<uint32_t>(appId);
    w.AddObject({.name = object, .events = std::move(events)});
    w.AddRoom({.name = "rm_store", .speed = 60, .instances = {{.x = 0, .y = 0, .object = 0}}});
    const std::string path = root + "/" + object + ".win";
    w.WriteFile(path);
    return path;
}
std::string WriteGame(const std::string& root, const char* object, int32_t eventType, int32_t code, int32_t appId) {
    return WriteGame(root, object, {{.type = eventType, .subtype = 0, .codeIndex = code}}, appId);
}

class StoreProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-store-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        db_ = root_ + "/store.db";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the program in folder with the environment's store settings, from
    // the working folder cwd, with extra environment settings.
    RunResult Run(const std::string& folder, const std::string& game, const std::string& cwd,
                  const std::string& env = "") {
        const std::string command = "cd " + ShellQuote(cwd) + " && env QUILL_STORE_DB=" + ShellQuote(db_) +
                                    " XDG_DATA_HOME=" + ShellQuote(root_ + "/data") + " " + env + " " +
                                    ShellQuote(folder + "/quillrun-store-demo");
        return RunProgram(command, "-game " + ShellQuote(game));
    }

    std::string root_, db_;
};

TEST_F(StoreProgram, WhatOneRunSetsIsInTheDatabaseAndTheNextRunReadsItBack) {
    const std::string folder = MakeProgramFolder(root_, "game", true);
    RunResult first = Run(folder, WriteGame(root_, "obj_write", 3, 0, 480), root_);
    ASSERT_EQ(first.code, 0) << first.out;
    EXPECT_TRUE(
        InOrder(first.out, {"steamfile:" + folder + "/steam_appid.txt\n", "LoadSteamLib and _steamInit both ok\n",
                            "Received stats and achievements from Steam\n", "set ach=1 stat=1\n", "StoreStats called\n",
                            "StoreStats - success\n", "achievement store SUCCESS\n", "Steam_Shutdown\n"}))
        << first.out;
    EXPECT_EQ(Count(first.out, "StoreStats called"), 1u) << first.out;
    EXPECT_EQ(ReadFile(folder + "/steam_appid.txt"), "480");
    EXPECT_EQ(Sql(db_, "SELECT app_id, name, achieved FROM achievements"), "480|ach_test|1\n");
    EXPECT_EQ(Sql(db_, "SELECT app_id, name, kind, typeof(value), value FROM stats"), "480|stat_xp|float|real|2.5\n");
    EXPECT_EQ(Sql(db_, "SELECT account_id, persona_name, language, logged_on FROM user"), "1|Player|english|1\n");

    RunResult second = Run(folder, WriteGame(root_, "obj_read", 3, 1, 480), root_);
    ASSERT_EQ(second.code, 0) << second.out;
    EXPECT_NE(second.out.find("ach_test=1 stat_xp=2.5\n"), std::string::npos) << second.out;
    EXPECT_EQ(Count(second.out, "StoreStats called"), 0u) << second.out;
}

TEST_F(StoreProgram, WithoutTheLibraryBesideItEveryBuiltInAnswersItsOffValue) {
    const std::string folder = MakeProgramFolder(root_, "game", false);
    // A library in the working folder and on the library path, with an id
    // file beside it: neither is looked at.
    const std::string planted = MakeProgramFolder(root_, "planted", true);
    WriteFile(planted + "/steam_appid.txt", "480");
    const RunResult r =
        Run(folder, WriteGame(root_, "obj_every", 0, 2, 480), planted, "LD_LIBRARY_PATH=" + ShellQuote(planted));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(InOrder(
        r.out, {"ERROR: Failed to load steam_api.dll error 126\n", "SteamInit failed: Error loading steam_api.dll\n"}))
        << r.out;
    std::ostringstream expected;
    for (const Row& row : kRows) expected << row.name << " " << OffText(row.off) << "\n";
    std::string answers;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("steam_", 0) == 0) answers += line + "\n";
    }
    EXPECT_EQ(answers, expected.str());
    EXPECT_FALSE(fs::exists(db_)) << "no database is opened";
}

TEST_F(StoreProgram, ADatabaseOfRandomBytesLeavesTheStoreOffWithAClearLine) {
    const std::string folder = MakeProgramFolder(root_, "game", true);
    ASSERT_EQ(std::system(("head -c 4096 /dev/urandom > " + ShellQuote(db_)).c_str()), 0);
    const RunResult r = Run(folder, WriteGame(root_, "obj_write", 3, 0, 480), root_);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(InOrder(r.out, {"Store service: the database " + db_ + " cannot be used (file is not a database)",
                                "\nthe store is off\n"}))
        << r.out;
    EXPECT_TRUE(InOrder(r.out, {"SteamAPI_InitSafe() failed\n", "SteamInit failed: Steam must be running"})) << r.out;
}

}  // namespace

namespace {

// Python's json reads the entries text and its sqlite3 ranks the board's
// rows itself: "ok" when the entries are the ranks two above to two below
// the user's, with their names, scores and ranks, else what differs.
std::string CheckAroundUser(const std::string& entriesFile, const std::string& db) {
    const char* script =
        "import json, sqlite3, sys\n"
        "got = [(e['name'], e['score'], e['rank']) for e in json.load(open(sys.argv[1]))['entries']]\n"
        "c = sqlite3.connect(sys.argv[2])\n"
        "me = 76561197960265728 + c.execute('SELECT account_id FROM user').fetchone()[0]\n"
        "names = dict(c.execute('SELECT steam_id, persona_name FROM users'))\n"
        "names[me] = c.execute('SELECT persona_name FROM user').fetchone()[0]\n"
        "rows = c.execute(\"SELECT e.steam_id, e.score FROM leaderboard_entries e JOIN leaderboards b\"\n"
        "    \" ON b.id = e.leaderboard_id WHERE b.name = 'lb_demo' ORDER BY e.score DESC, e.rowid\").fetchall()\n"
        "mine = [i for i, r in enumerate(rows) if r[0] == me][0]\n"
        "want = [(names.get(r[0], ''), r[1], i + 1) for i, r in enumerate(rows)\n"
        "        if mine - 2 <= i <= mine + 2]\n"
        "print('ok' if got == want else 'got %r want %r' % (got, want))\n";
    return CaptureOutput("python3 -c " + ShellQuote(script) + " " + ShellQuote(entriesFile) + " " + ShellQuote(db) +
                         " 2>&1");
}

TEST_F(StoreProgram, ACompiledGameUploadsThreeScoresToACatalogueBoardThenDownloadsAroundTheUser) {
    const std::string folder = MakeProgramFolder(root_, "game", true);
    WriteFile(folder + "/store_catalogue.json", R"({"leaderboards": [{"name": "lb_demo", "sort": 2, "display": 1}]})");
    // A first run makes the database with the catalogue's board; other
    // players' entries are then put around where the user will land.
    ASSERT_EQ(Run(folder, WriteGame(root_, "obj_write", 3, 0, 480), root_).code, 0);
    ASSERT_EQ(Sql(db_, "SELECT name, sort_method, display_type FROM leaderboards"), "lb_demo|2|1\n");
    ASSERT_EQ(Sql(db_,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6)"
                  " INSERT INTO users (steam_id, persona_name) SELECT 500 + i, 'rival ' || i FROM n"),
              "");
    ASSERT_EQ(Sql(db_,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6)"
                  " INSERT INTO leaderboard_entries (leaderboard_id, steam_id, score)"
                  " SELECT (SELECT id FROM leaderboards WHERE name = 'lb_demo'), 500 + i, 100 * i - 50 FROM n"),
              "");

    const RunResult r =
        Run(folder,
            WriteGame(root_, "obj_board",
                      {{.type = 3, .subtype = 0, .codeIndex = 3}, {.type = 7, .subtype = 69, .codeIndex = 4}}, 480),
            root_);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(InOrder(
        r.out, {"uploads 1 2 3\n", "found leaderboard: lb_demo\n",
                // Sent newest first: 200, then 100 (not better), then 300.
                "upload post=3 success=1 updated=1 score=200\n", "upload post=2 success=1 updated=0 score=100\n",
                "upload post=1 success=1 updated=1 score=300\n", "download ", "got scores for lb:lb_demo 5 entries\n",
                "downloaded status=0 num_entries=5 lb_name=lb_demo\n", "entries-begin\n"}))
        << r.out;
    EXPECT_EQ(Sql(db_, "SELECT e.score FROM leaderboard_entries e WHERE e.steam_id = 76561197960265729"), "300\n");
    const size_t begin = r.out.find("entries-begin\n");
    const size_t end = r.out.find("\nentries-end\n");
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << r.out;
    const std::string file = root_ + "/entries.json";
    WriteFile(file, r.out.substr(begin + 14, end - begin - 14));
    EXPECT_EQ(CheckAroundUser(file, db_), "ok\n") << ReadFile(file);
}

}  // namespace
