// The store layer's start-up in a boot of the real start-up, on the layer's
// test back end: what each game header id, library and client leads to on the
// debug console and in the program's folder, the interface holder, a second
// start-up, shutdown and start-up again, and the user queries over the
// service's user row.
#include <sys/stat.h>

#include <climits>

#include "Files/Networking/Network_Main.h"
#include "Files/Steam/steam_leaderboards.h"
#include "SteamTestSupport.h"

namespace {

using namespace steamtest;

// The order is the order of start-up, and both the positive-id case and the restart after a
// shutdown are held to it. The text about g_bSteamInitialised ends without a newline, so the
// console runs it straight into the next "Steam_Init", and the two have to stay joined in one
// entry here.
const std::vector<std::string> kInitialisationLines = {
    "Steam_Init\n",
    "Steam - SteamAPI_InitSafe\n",
    "Steam - SteamClient()->SetWarningMessageHook()\n",
    "Steam - Steam_UserStats_Init()\n",
    "Steam - Steam_RemoteStorage_Init()\n",
    "Steam - Steam_Screenshots_Init()\n",
    "Steam - Steam_Friends_Init()\n",
    "Steam - Steam_UGC_Init()\n",
    "g_bSteamInitialised being set to trueSteam_Init\n",
    "LoadSteamLib and _steamInit both ok\n",
};

// A directory counts as existing too, since stat only has to succeed.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// What each start-up leaves: the lines of the debug console in order, the
// id file, whether the library was asked for and is still open, and whether
// the layer is on.
TEST(SteamStartup, EachHeaderIdLibraryAndClientGivesItsLinesFileAndState) {
    // One row of the table. arrange runs once the world exists but before the boot, and may be
    // null. An empty lines list has a meaning of its own: the console must not mention Steam at
    // all.
    struct Case {
        const char* what;
        int32_t appId;
        std::function<void()> arrange;
        std::vector<std::string> lines;  // "%F" stands for the program folder
        const char* idFile;              // null: no file
        bool libraryAsked, open, on;
    };
    // The two negative ids share this ending: the library is loaded, SteamAPI_InitSafe fails, and
    // the reason is given in the "SteamInit failed" line.
    const std::vector<std::string> failedInit = {
        "Steam - SteamAPI_InitSafe\n", "SteamAPI_InitSafe() failed\n", "Steam_Init\n",
        "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n"};
    // The program folder is known only once a StoreWorld has been made inside the loop, so the
    // path carries a marker until then.
    std::vector<std::string> positive = {"steamfile:%F/steam_appid.txt\n"};
    positive.insert(positive.end(), kInitialisationLines.begin(), kInitialisationLines.end());
    // A negative id is announced by its magnitude, so -480 prints as 480, and it writes no id
    // file.
    std::vector<std::string> negative = {"Steam being initialised with appId 480\n", "Steam_Init\n"};
    negative.insert(negative.end(), failedInit.begin(), failedInit.end());
    // The magnitude of INT32_MIN is 2147483648, one more than an int32_t can hold, so this line
    // pins that the id is negated and printed without overflowing.
    std::vector<std::string> lowest = {"Steam being initialised with appId 2147483648\n"};
    lowest.insert(lowest.end(), failedInit.begin(), failedInit.end());
    // The last three flags are libraryAsked, open and on. Only id 0 leaves the library unasked;
    // every failing case asks for it and must end with it closed again.
    const Case cases[] = {
        {"id 0", 0, nullptr, {}, nullptr, false, false, false},
        {"a positive id", 480, nullptr, positive, "480", true, true, true},
        {"a negative id", -480, nullptr, negative, nullptr, true, false, false},
        {"the lowest id", INT32_MIN, nullptr, lowest, nullptr, true, false, false},
        {"no library",
         480,
         [] { StoreFake_FailLoad(126); },
         {"steamfile:%F/steam_appid.txt\n", "Steam_Init\n", "ERROR: Failed to load steam_api.dll error 126\n",
          "Failed LoadSteamLib() call: Error loading steam_api.dll\n",
          "SteamInit failed: Error loading steam_api.dll\n"},
         "480",
         true,
         false,
         false},
        {"a library that does not load",
         7,
         [] { StoreFake_FailLoad(193); },
         {"ERROR: Failed to load steam_api.dll error 193\n", "SteamInit failed: Error loading steam_api.dll\n"},
         "7",
         true,
         false,
         false},
        {"two entry points missing",
         480,
         [] {
             // Two are taken away, not one, to show that the search goes on after the first miss:
             // each name gets its own error line, followed by a single overall failure.
             StoreFake_LackEntryPoint("SteamAPI_RunCallbacks");
             StoreFake_LackEntryPoint("SteamAPI_UnregisterCallResult");
         },
         {"Steam_Init\n", "ERROR: Failed to find function SteamAPI_RunCallbacks error 127\n",
          "ERROR: Failed to find function SteamAPI_UnregisterCallResult error 127\n",
          "Failed LoadSteamLib() call: Failed to find steam api functions\n",
          "SteamInit failed: Failed to find steam api functions\n"},
         "480",
         true,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoreWorld w;
        if (c.arrange) c.arrange();
        // The boot has to succeed in every case, including those where the store fails: a store
        // that cannot start never stops the game.
        ASSERT_TRUE(w.Start(c.appId)) << miniworld::g_Log;
        const std::string& log = miniworld::g_Log;
        std::vector<std::string> lines;
        for (std::string l : c.lines) {
            if (const size_t at = l.find("%F"); at != std::string::npos) l.replace(at, 2, w.folder);
            lines.push_back(l);
        }
        EXPECT_TRUE(InOrder(log, lines)) << log;
        // An ordered search for no lines would pass on any log, so the id 0 case needs this check
        // of absence to prove anything.
        if (c.lines.empty()) {
            EXPECT_EQ(log.find("Steam"), std::string::npos) << log;
        }
        // A failure is reported once. Neither a working start nor id 0, which never tries, may
        // print the line.
        EXPECT_EQ(Count(log, "SteamInit failed"), c.on || c.lines.empty() ? 0u : 1u) << log;
        EXPECT_EQ(Count(log, "ERROR: Failed to find function"),
                  std::string(c.what) == "two entry points missing" ? 2u : 0u);
        if (c.idFile != nullptr) {
            EXPECT_EQ(ReadFile(w.folder + "/steam_appid.txt"), c.idFile);
        } else {
            EXPECT_FALSE(Exists(w.folder + "/steam_appid.txt"));
        }
        EXPECT_EQ(StoreFake_LastOpenPath(), c.libraryAsked ? w.folder + "/steam_api.so" : std::string());
        // With a negative id the library was opened and then refused, so this also checks that a
        // failed initialisation closes what it opened.
        EXPECT_EQ(StoreFake_IsOpen(), c.open);
        EXPECT_EQ(Steam_IsInitialised(), c.on);
        EXPECT_EQ(RealOf(Call("steam_initialised", {})), c.on ? 1.0 : 0.0);
        // Nothing but the id file and the database is left in the folder
        // (the data folder is the save area's).
        const std::string listing = CaptureOutput("ls -A " + ShellQuote(w.folder) + " | grep -vx data");
        // The -shm and -wal files are SQLite's write-ahead log companions, present because the
        // database is still open at this point. The expected names follow the sorted order of ls,
        // and grep -x drops only an entry named exactly "data".
        EXPECT_EQ(listing, std::string(c.idFile != nullptr ? "steam_appid.txt\n" : "") +
                               (c.on ? "store.db\nstore.db-shm\nstore.db-wal\n" : ""))
            << listing;
    }
}

// The old id has ten digits, as has the new one, so a write over the old bytes without truncation
// would leave "\nextra text\n" behind the new digits and fail the comparison.
TEST(SteamStartup, APositiveIdReplacesAnOlderIdFileWithItsDigitsAlone) {
    StoreWorld w;
    WriteFile(w.folder + "/steam_appid.txt", "1234567890\nextra text\n");
    ASSERT_TRUE(w.Start(2147483647));
    EXPECT_EQ(ReadFile(w.folder + "/steam_appid.txt"), "2147483647");
    EXPECT_EQ(StoreFake_AppId(), 2147483647u);
}

TEST(SteamStartup, AnIdFileThatCannotBeWrittenIsSaidAndTheStartGoesOn) {
    StoreWorld w;
    // A folder where the file would go: the rename over it fails.
    ASSERT_EQ(mkdir((w.folder + "/steam_appid.txt").c_str(), 0700), 0);
    // The boot still succeeds, although the store itself then fails at SteamAPI_InitSafe, as the
    // last expected line shows.
    ASSERT_TRUE(w.Start(480));
    const std::string path = w.folder + "/steam_appid.txt";
    EXPECT_TRUE(InOrder(miniworld::g_Log, {"steamfile:" + path + "\n", "Failed to open " + path + "\n", "Steam_Init\n",
                                           "SteamAPI_InitSafe() failed\n"}))
        << miniworld::g_Log;
    // No temporary file is left behind.
    EXPECT_EQ(CaptureOutput("ls -A " + ShellQuote(w.folder) + " | grep -vx data"), "steam_appid.txt\n");
}

TEST(SteamStartup, ASecondStartAfterASuccessOrAFailureSaysSoAndDoesNothingElse) {
    for (const bool succeed : {true, false}) {
        SCOPED_TRACE(succeed ? "after a success" : "after a failure");
        StoreWorld w;
        if (!succeed) StoreFake_FailLoad(126);
        ASSERT_TRUE(w.Start(480));
        const size_t from = miniworld::g_Log.size();
        // The planned load failure is lifted before the second call. If Steam_Init tried again it
        // would now succeed, so a layer that stays off proves that a failed start is remembered,
        // not retried.
        StoreFake_FailLoad(0);
        Steam_Init();
        // The comparison is exact, so one extra line from a repeated step would fail it.
        EXPECT_EQ(miniworld::g_Log.substr(from), "Steam already initialised\n");
        EXPECT_EQ(Steam_IsInitialised(), succeed);
    }
}

TEST(SteamStartup, ANullControllerLeavesItAndEveryLaterInterfaceNullAndTheStartCompletes) {
    StoreWorld w;
    StoreFake_NullInterface(storeversion::kController);
    ASSERT_TRUE(w.Start(480));
    EXPECT_TRUE(
        InOrder(miniworld::g_Log, {"Steam - Steam_UGC_Init()\n", "SteamUGC is NULL, stopping init\n",
                                   "g_bSteamInitialised being set to true", "LoadSteamLib and _steamInit both ok\n"}))
        << miniworld::g_Log;
    // The two lists below follow the order in which the interfaces are fetched. Fetching stops at
    // the first null, so those before the controller are set, while the controller and all after
    // it stay null. That is also why the console names SteamUGC although the controller was the
    // one withheld.
    const SteamInterfaces& i = Steam_Interfaces();
    const void* earlier[] = {i.user,      i.friends,        i.utils,      i.matchmaking,   i.matchmakingServers,
                             i.userStats, i.apps,           i.networking, i.remoteStorage, i.screenshots,
                             i.http,      i.unifiedMessages};
    for (const void* p : earlier) EXPECT_NE(p, nullptr);
    const void* later[] = {i.controller, i.ugc, i.appList, i.music, i.musicRemote, i.htmlSurface, i.inventory, i.video};
    for (const void* p : later) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(RealOf(Call("steam_initialised", {})), 1.0);
    // The queries over the interfaces that came back still answer.
    EXPECT_EQ(RealOf(Call("steam_get_app_id", {})), 480.0);
}

TEST(SteamStartup, AMissingInterfaceIsNeverCalledAndItsOperationsAnswerTheirFailureValues) {
    // Each row follows from the fetch order user, friends, utils, matchmaking, userStats, apps.
    // Without user nothing later is fetched, so even the app id reads 0. Without utils the user
    // answers remain but the app id is gone. Without userStats the app id is 480 again, and
    // without apps only the language is lost. The language is empty in each row because apps is
    // last of these.
    const struct {
        const char* version;
        double loggedOn, appId, account;
        const char* language;
        double ready;
    } cases[] = {
        {storeversion::kUser, 0, 0, 0, "", 0},
        {storeversion::kUtils, 1, 0, 1, "", 0},
        {storeversion::kUserStats, 1, 480, 1, "", 0},
        {storeversion::kApps, 1, 480, 1, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        StoreWorld w;
        StoreFake_NullInterface(c.version);
        ASSERT_TRUE(w.Start(480));
        // A missing interface does not turn the layer off, so the built-ins below get past the
        // check for that and meet the null pointer itself.
        ASSERT_TRUE(Steam_IsInitialised()) << miniworld::g_Log;
        // Statistics arrive with a frame's callbacks, so frames have to pass before a 0 from
        // steam_stats_ready means more than "not yet".
        w.Frames(2);
        EXPECT_EQ(RealOf(Call("steam_is_user_logged_on", {})), c.loggedOn);
        EXPECT_EQ(RealOf(Call("steam_get_app_id", {})), c.appId);
        EXPECT_EQ(RealOf(Call("steam_get_user_account_id", {})), c.account);
        EXPECT_EQ(TextOf(Call("steam_current_game_language", {Real(0)})), c.language);
        // Without utils no notification is this game's, so the statistics
        // never arrive; without the statistics interface none are asked for.
        EXPECT_EQ(RealOf(Call("steam_stats_ready", {})), c.ready) << miniworld::g_Log;
        // The same column serves here because an achievement can be set only once the statistics
        // have arrived.
        EXPECT_EQ(RealOf(Call("steam_set_achievement", {Str("ach")})), c.ready);
    }
}

TEST(SteamStartup, InitialisedIsZeroBeforeAndAfterShutdownAndAStartAfterShutdownStartsAgain) {
    StoreWorld w;
    EXPECT_FALSE(Steam_IsInitialised());
    ASSERT_TRUE(w.Start(480));
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find("steam_initialised", &id));
    EXPECT_EQ(RealOf(Call("steam_initialised", {})), 1.0);
    EXPECT_EQ(SteamLeaderboards_Count(), 0) << "the leaderboard table is made, and stays empty";
    const size_t from = miniworld::g_Log.size();
    Steam_Shutdown();
    EXPECT_EQ(miniworld::g_Log.substr(from), "Steam_Shutdown\n");
    EXPECT_FALSE(StoreFake_IsOpen());
    // -1 means that there is no table, as against 0 for an empty one, so this shows that shutdown
    // destroyed it.
    EXPECT_EQ(SteamLeaderboards_Count(), -1);
    EXPECT_EQ(RealOf(Call("steam_initialised", {})), 0.0);
    // With the layer off the answer is -1, distinct from the 0 given when the layer is on but the
    // statistics have not come.
    EXPECT_EQ(RealOf(Call("steam_stats_ready", {})), -1.0);
    Steam_Shutdown();  // a second one does nothing
    EXPECT_EQ(miniworld::g_Log.substr(from), "Steam_Shutdown\n");

    // Unlike a second start without a shutdown, this one runs every step again, so Steam_Shutdown
    // must also clear the memory of having started.
    Steam_Init();
    EXPECT_TRUE(InOrder(miniworld::g_Log.substr(from), kInitialisationLines)) << miniworld::g_Log.substr(from);
    EXPECT_EQ(RealOf(Call("steam_initialised", {})), 1.0);
    EXPECT_TRUE(InOrder(w.Frames(1), {"Received stats and achievements from Steam\n"}));
    // The program's shutdown stops the layer, once.
    w.world.Stop();
    // The two are the first explicit shutdown and the one made by Stop; the repeated call in
    // between printed nothing.
    EXPECT_EQ(Count(miniworld::g_Log, "Steam_Shutdown\n"), 2u);
    EXPECT_FALSE(Steam_IsInitialised());
}

TEST(SteamStartup, TheUserRowGivesTheQueriesAndAnAccountIdWithBit31ReadsNonNegative) {
    StoreWorld w;
    // The user table as the service documents it, made by Python first.
    const std::vector<std::string> made = w.Rows(std::vector<std::string>{
        "CREATE TABLE user (id INTEGER PRIMARY KEY CHECK (id = 1), account_id INTEGER NOT NULL,"
        " persona_name TEXT NOT NULL, language TEXT NOT NULL, logged_on INTEGER NOT NULL DEFAULT 1)",
        "INSERT INTO user VALUES (1, 2147483649, 'Ann', 'german', 1)", "SELECT count(*) FROM user"});
    // Each statement gives its own output: nothing for the CREATE and the INSERT, then the row
    // count.
    ASSERT_EQ(made, (std::vector<std::string>{"", "", "1\n"}));
    ASSERT_TRUE(w.Start(480));
    // 2147483649 is 2^31 + 1, which a signed 32-bit reading would turn into -2147483647.
    EXPECT_EQ(RealOf(Call("steam_get_user_account_id", {})), 2147483649.0);
    RValue id = Call("steam_get_user_steam_id", {});
    // The full id is above 2^53, where a double no longer holds every whole number, so it has to
    // come back as a 64-bit integer. Here the sum is 76561200107749377.
    ASSERT_EQ(id.Kind(), static_cast<uint32_t>(KIND_INT64));
    EXPECT_EQ(id.v64, 76561197960265728LL + 2147483649LL);
    EXPECT_EQ(RealOf(Call("steam_is_user_logged_on", {})), 1.0);
    EXPECT_EQ(RealOf(Call("steam_get_app_id", {})), 480.0);
    EXPECT_EQ(TextOf(Call("steam_current_game_language", {Real(0)})), "german");
    EXPECT_EQ(TextOf(Call("steam_available_languages", {Real(0)})), "german");
    EXPECT_TRUE(InOrder(miniworld::g_Log, {"Steam - Steam_UGC_Init()\n", "Logged in steam user id 2147483649\n"}));
}

TEST(SteamStartup, ADatabaseOfRandomBytesFailsTheStartWithAClearLine) {
    StoreWorld w;
    ASSERT_EQ(std::system(("head -c 8192 /dev/urandom > " + ShellQuote(w.db)).c_str()), 0);
    const std::string before = ReadFile(w.db);
    // The service writes its own complaint to stderr and not to the debug console, so the two
    // texts are checked separately.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(w.Start(480));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Store service: the database " + w.db + " cannot be used (file is not a database)"),
              std::string::npos)
        << err;
    EXPECT_TRUE(InOrder(miniworld::g_Log, {"SteamAPI_InitSafe() failed\n", "SteamInit failed: Steam must be running"}));
    EXPECT_FALSE(Steam_IsInitialised());
    // A file that is not a database may be something the player wants to keep, so the failed open
    // must not truncate or replace it.
    EXPECT_EQ(ReadFile(w.db), before) << "the file is left as it was";
}

}  // namespace
