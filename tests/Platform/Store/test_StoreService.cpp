// Our local store service on its own, reached the way the engine reaches it:
// opened through the store layer's test back end (the service linked in) and
// its entry points found by name, with Python's sqlite3 as the oracle of the
// database; and the shared library itself, loaded by full path from a folder
// of its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/DynamicLibrary.h"
#include "Platform/Store/Store.h"
#include "Platform/Store/StoreApi.h"
#include "Platform/Store/test/StoreFake.h"
#include "support/RunProgram.h"
#include "support/SqliteOracle.h"

namespace {

namespace fs = std::filesystem;

using support::ShellQuote;
using support::Sql;
using support::SqlAll;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The entry points of one opened library, typed.
struct Entries {
    StoreInitFn init = nullptr, initSafe = nullptr;
    StoreClientFn client = nullptr;
    StoreVoidFn runCallbacks = nullptr, shutdown = nullptr;
    StoreUserFn user = nullptr;
    StorePipeFn pipe = nullptr;
    StoreCallbackRegistry registry;

    // From any finder of names (the layer's back end or the system loader).
    explicit Entries(const std::function<void*(const char*)>& find) {
        init = reinterpret_cast<StoreInitFn>(find("SteamAPI_Init"));
        initSafe = reinterpret_cast<StoreInitFn>(find("SteamAPI_InitSafe"));
        client = reinterpret_cast<StoreClientFn>(find("SteamClient"));
        runCallbacks = reinterpret_cast<StoreVoidFn>(find("SteamAPI_RunCallbacks"));
        shutdown = reinterpret_cast<StoreVoidFn>(find("SteamAPI_Shutdown"));
        user = reinterpret_cast<StoreUserFn>(find("SteamAPI_GetHSteamUser"));
        pipe = reinterpret_cast<StorePipeFn>(find("SteamAPI_GetHSteamPipe"));
        registry.registerCallback = reinterpret_cast<StoreRegisterCallbackFn>(find("SteamAPI_RegisterCallback"));
        registry.unregisterCallback = reinterpret_cast<StoreUnregisterCallbackFn>(find("SteamAPI_UnregisterCallback"));
        registry.registerCallResult = reinterpret_cast<StoreCallResultFn>(find("SteamAPI_RegisterCallResult"));
        registry.unregisterCallResult = reinterpret_cast<StoreCallResultFn>(find("SteamAPI_UnregisterCallResult"));
    }
    ISteamUserStats* Stats() { return client()->GetISteamUserStats(user(), pipe(), storeversion::kUserStats); }
};

// What a receiver saw: the callback id or call handle, the structure's
// first fields, and the I/O-failure flag.
struct Seen {
    int64_t what;
    uint64_t gameId;
    int32_t result;
    bool ioFailure;
    bool operator==(const Seen&) const = default;
};

class Receiver {
  public:
    explicit Receiver(const StoreCallbackRegistry& r)
        : received_(this, &Receiver::OnReceived, r),
          stored_(this, &Receiver::OnStored, r),
          achievement_(this, &Receiver::OnAchievement, r) {}
    std::vector<Seen> seen;
    std::function<void()> onReceived;

  private:
    void OnReceived(UserStatsReceived_t* p) {
        seen.push_back({1101, p->gameId, p->result, false});
        if (onReceived) onReceived();
    }
    void OnStored(UserStatsStored_t* p) { seen.push_back({1102, p->gameId, p->result, false}); }
    void OnAchievement(UserAchievementStored_t* p) { seen.push_back({1103, p->gameId, 0, false}); }
    CCallback<Receiver, UserStatsReceived_t> received_;
    CCallback<Receiver, UserStatsStored_t> stored_;
    CCallback<Receiver, UserAchievementStored_t> achievement_;
};

class StoreService : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-store-service-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        db_ = folder_ + "/store.db";
        setenv("QUILL_STORE_DB", db_.c_str(), 1);
        StoreFake_Reset();
    }
    void TearDown() override {
        if (library_ != nullptr) {
            entries_->shutdown();
            Store_CloseLibrary(library_);
        }
        StoreFake_Reset();
        unsetenv("QUILL_STORE_DB");
        fs::remove_all(folder_);
    }

    // Opens the service as the library in the test's folder, with the id
    // file given (none when null), and starts it.
    bool Open(const char* idFile = "480") {
        if (idFile != nullptr) Write(folder_ + "/steam_appid.txt", idFile);
        int code = 0;
        library_ = Store_OpenLibrary((folder_ + "/steam_api.so").c_str(), &code);
        if (library_ == nullptr) return false;
        entries_ = std::make_unique<Entries>([this](const char* n) { return Store_FindEntryPoint(library_, n); });
        return entries_->initSafe();
    }
    Entries& E() { return *entries_; }
    ISteamUserStats* Stats() { return E().Stats(); }

    std::string folder_, db_;
    void* library_ = nullptr;
    std::unique_ptr<Entries> entries_;
};

TEST_F(StoreService, TheStartNeedsAnApplicationIdBesideTheLibraryAndSaysWhyNot) {
    const struct {
        const char* file;  // null: no file
        bool starts;
        const char* says;
    } cases[] = {
        {nullptr, false, "steam_appid.txt cannot be read; the store is off\n"},
        {"", false, "holds no application id"},
        {"abc", false, "holds no application id"},
        {"0", false, "holds no application id"},
        {"-480", false, "holds no application id"},
        {"48 0", false, "holds no application id"},
        {"4294967296", false, "holds no application id"},
        {"480", true, nullptr},
        {" 4294967295\r\n", true, nullptr},
        {"folder", false, "steam_appid.txt cannot be read; the store is off\n"},
        {"long", false, "holds no application id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "(none)");
        fs::remove_all(folder_ + "/steam_appid.txt");
        const std::string file = c.file != nullptr ? c.file : "";
        const char* written = c.file;
        if (file == "folder") {
            // A folder in the file's place is not read.
            fs::create_directory(folder_ + "/steam_appid.txt");
            written = nullptr;
        } else if (file == "long") {
            written = nullptr;
            Write(folder_ + "/steam_appid.txt", "480" + std::string(100000, ' '));
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(Open(written), c.starts);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.says != nullptr) {
            EXPECT_EQ(err.rfind("Store service: " + folder_ + "/steam_appid.txt", 0), 0u) << err;
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
            EXPECT_EQ(E().client(), nullptr);
        } else {
            EXPECT_EQ(err, "");
            ISteamUtils* utils = E().client()->GetISteamUtils(E().pipe(), storeversion::kUtils);
            ASSERT_NE(utils, nullptr);
            EXPECT_EQ(std::to_string(utils->GetAppID()), std::string(c.file).substr(c.file[0] == ' ', 10));
        }
        E().shutdown();
        Store_CloseLibrary(library_);
        library_ = nullptr;
    }
}

TEST_F(StoreService, TheDatabaseGoesWhereTheEnvironmentSaysWithTheDocumentedTables) {
    struct Case {
        const char* what;
        std::function<void()> env;
        std::string expected;  // the database file made
    };
    const std::string home = folder_ + "/home", xdg = folder_ + "/xdg";
    const char* oldHome = getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    const Case cases[] = {
        {"QUILL_STORE_DB", [&] { setenv("QUILL_STORE_DB", (folder_ + "/given.db").c_str(), 1); },
         folder_ + "/given.db"},
        {"XDG_DATA_HOME",
         [&] {
             unsetenv("QUILL_STORE_DB");
             setenv("XDG_DATA_HOME", xdg.c_str(), 1);
         },
         xdg + "/quillrun-store/store.db"},
        {"HOME",
         [&] {
             unsetenv("QUILL_STORE_DB");
             unsetenv("XDG_DATA_HOME");
             setenv("HOME", home.c_str(), 1);
         },
         home + "/.local/share/quillrun-store/store.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.env();
        ASSERT_TRUE(Open());
        EXPECT_TRUE(fs::is_regular_file(c.expected));
        EXPECT_EQ(
            SqlAll(c.expected,
                   {"PRAGMA journal_mode", "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
                    "SELECT group_concat(name) FROM pragma_table_info('stats')",
                    "SELECT group_concat(name) FROM pragma_table_info('achievements')",
                    "SELECT group_concat(name) FROM pragma_table_info('user')", "SELECT * FROM user",
                    "SELECT group_concat(name) FROM pragma_table_info('leaderboards')",
                    "SELECT group_concat(name) FROM pragma_table_info('leaderboard_entries')",
                    "SELECT group_concat(name) FROM pragma_table_info('users')",
                    "SELECT group_concat(name) FROM pragma_table_info('overlay_activations')",
                    "SELECT group_concat(name) FROM pragma_table_info('screenshots')",
                    "SELECT group_concat(name || '=' || value) FROM settings",
                    "SELECT group_concat(name) FROM pragma_table_info('cloud_files')",
                    "SELECT group_concat(name) FROM pragma_table_info('workshop_items')",
                    "SELECT group_concat(name) FROM pragma_table_info('ugc_files')",
                    "SELECT group_concat(name) FROM pragma_table_info('workshop_updates')",
                    "SELECT group_concat(name) FROM pragma_table_info('workshop_subscriptions')"}),
            (std::vector<std::string>{
                "wal\n",
                "achievements\ncloud_files\nleaderboard_entries\nleaderboards\noverlay_activations\nscreenshots\n"
                "settings\nstats\nugc_files\nuser\nusers\nworkshop_items\nworkshop_subscriptions\nworkshop_updates\n",
                "app_id,name,kind,value,rate_count,rate_length\n", "app_id,name,achieved,unlock_time\n",
                "id,account_id,persona_name,language,logged_on\n", "1|1|Player|english|1\n",
                "id,app_id,name,sort_method,display_type\n", "leaderboard_id,steam_id,score,details\n",
                "steam_id,persona_name,friend\n", "id,app_id,page,target,number\n", "id,app_id,bytes,width,height\n",
                "cloud_quota_total=104857600,cloud_enabled_app=1,cloud_enabled_account=1\n",
                "app_id,name,bytes,persisted,sync_platforms\n",
                "id,owner,creator_app_id,consumer_app_id,file_type,title,description,visibility,tags,file_name,"
                "time_created,time_updated,votes_up,votes_down\n",
                "handle,item_id,role,name,bytes\n",
                "handle,item_id,title,description,visibility,tags,content_folder,preview_path,submitted\n",
                "steam_id,item_id,time_added\n"}));
        E().shutdown();
        Store_CloseLibrary(library_);
        library_ = nullptr;
    }
    setenv("HOME", savedHome.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // A named database in a folder that does not exist is not made.
    setenv("QUILL_STORE_DB", (folder_ + "/missing/store.db").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Open());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be used (unable to open database file)"),
              std::string::npos);
}

TEST_F(StoreService, DatabasesThatAreNotTheStoresFailTheStartWithTheirReason) {
    const struct {
        const char* what;
        std::vector<std::string> made;  // by Python; none: random bytes
        const char* reason;
    } cases[] = {
        {"random bytes", {}, "(file is not a database)"},
        {"a user table of another form",
         {"CREATE TABLE user (id INTEGER PRIMARY KEY)"},
         "table user has no column named account_id"},
        {"no user row",
         {"CREATE TABLE user (id INTEGER PRIMARY KEY CHECK (id = 2), account_id INTEGER NOT NULL,"
          " persona_name TEXT NOT NULL, language TEXT NOT NULL, logged_on INTEGER NOT NULL DEFAULT 1)"},
         "the user table has no row 1"},
        {"an account id beyond 32 bits",
         {"CREATE TABLE user (id INTEGER PRIMARY KEY CHECK (id = 1), account_id INTEGER NOT NULL,"
          " persona_name TEXT NOT NULL, language TEXT NOT NULL, logged_on INTEGER NOT NULL DEFAULT 1)",
          "INSERT INTO user VALUES (1, 4294967296, 'a', 'b', 1)"},
         "the user's account_id is not a 32-bit unsigned number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(db_);
        if (c.made.empty()) {
            ASSERT_EQ(std::system(("head -c 5000 /dev/urandom > " + ShellQuote(db_)).c_str()), 0);
        } else {
            ASSERT_EQ(SqlAll(db_, c.made), std::vector<std::string>(c.made.size()));
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Open());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Store service: the database " + db_ + " cannot be used (", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        Store_CloseLibrary(library_);
        library_ = nullptr;
    }
}

TEST_F(StoreService, TheClientAnswersItsVersionsAndHandlesOnlyAndTheTestBackEndCanRefuseOne) {
    ASSERT_TRUE(Open());
    ISteamClient* c = E().client();
    ASSERT_NE(c, nullptr);
    const StoreUserHandle u = E().user();
    const StorePipeHandle p = E().pipe();
    EXPECT_NE(c->GetISteamUser(u, p, storeversion::kUser), nullptr);
    EXPECT_NE(c->GetISteamVideo(u, p, storeversion::kVideo), nullptr);
    EXPECT_NE(c->GetISteamUtils(p, storeversion::kUtils), nullptr);
    EXPECT_EQ(c->GetISteamUser(u, p, "SteamUser017"), nullptr);
    EXPECT_EQ(c->GetISteamUser(u, p, storeversion::kFriends), nullptr);
    EXPECT_EQ(c->GetISteamUser(u, p, nullptr), nullptr);
    EXPECT_EQ(c->GetISteamUser(u + 1, p, storeversion::kUser), nullptr);
    EXPECT_EQ(c->GetISteamUtils(p + 1, storeversion::kUtils), nullptr);
    StoreFake_NullInterface(storeversion::kUGC);
    EXPECT_EQ(c->GetISteamUGC(u, p, storeversion::kUGC), nullptr);
    EXPECT_NE(c->GetISteamApps(u, p, storeversion::kApps), nullptr);
    E().shutdown();
    EXPECT_EQ(E().client(), nullptr) << "no client once shut down";
}

TEST_F(StoreService, RecordsAreDeliveredInOrderOnlyInsideRunCallbacks) {
    ASSERT_TRUE(Open());
    Receiver r(E().registry);
    ASSERT_TRUE(Stats()->RequestCurrentStats());
    const UserStatsStored_t stored{7, 8};
    StoreFake_Post(UserStatsStored_t::kCallbackId, &stored, sizeof stored, false);
    EXPECT_TRUE(r.seen.empty()) << "nothing before the pump";
    // What a receiver makes happen waits for the next call.
    r.onReceived = [&] {
        const UserAchievementStored_t a{9};
        StoreFake_Post(UserAchievementStored_t::kCallbackId, &a, sizeof a, false);
    };
    E().runCallbacks();
    EXPECT_EQ(r.seen, (std::vector<Seen>{{1101, 480, 1, false}, {1102, 7, 8, false}}));
    E().runCallbacks();
    EXPECT_EQ(r.seen.back(), (Seen{1103, 9, 0, false}));
    EXPECT_EQ(r.seen.size(), 3u);
    E().runCallbacks();
    EXPECT_EQ(r.seen.size(), 3u);
}

TEST_F(StoreService, AReceiverUnregisteredWhileARecordIsDeliveredIsNotRunAndAGoneOneNeverIs) {
    ASSERT_TRUE(Open());
    auto first = std::make_unique<Receiver>(E().registry);
    auto second = std::make_unique<Receiver>(E().registry);
    first->onReceived = [&] { second.reset(); };
    ASSERT_TRUE(Stats()->RequestCurrentStats());
    E().runCallbacks();
    EXPECT_EQ(first->seen.size(), 1u);
    first.reset();
    ASSERT_TRUE(Stats()->RequestCurrentStats());
    E().runCallbacks();  // nobody is registered: nothing runs
}

// A call result holder: the handler's answers.
struct CallHolder {
    explicit CallHolder(const StoreCallbackRegistry& r) : result(r) {}
    void On(UserStatsStored_t* p, bool ioFailure) { seen.push_back({0, p->gameId, p->result, ioFailure}); }
    CCallResult<CallHolder, UserStatsStored_t> result;
    std::vector<Seen> seen;
};

TEST_F(StoreService, ACallResultGetsTheRecordOfItsHandleOnceAndAnotherSizeAsAnIoFailure) {
    ASSERT_TRUE(Open());
    CallHolder h(E().registry);
    const UserStatsStored_t answer{480, 1};
    h.result.Set(5, &h, &CallHolder::On);
    StoreFake_Post(UserStatsStored_t::kCallbackId, &answer, sizeof answer, false, 6);  // another call's
    StoreFake_Post(UserStatsStored_t::kCallbackId, &answer, sizeof answer, false, 5);
    StoreFake_Post(UserStatsStored_t::kCallbackId, &answer, sizeof answer, false, 5);  // once only
    E().runCallbacks();
    EXPECT_EQ(h.seen, (std::vector<Seen>{{0, 480, 1, false}}));
    EXPECT_FALSE(h.result.IsActive());

    // Binding another handle first unbinds the old one.
    h.result.Set(7, &h, &CallHolder::On);
    h.result.Set(8, &h, &CallHolder::On);
    const uint8_t shortRecord[3] = {1, 2, 3};
    StoreFake_Post(UserStatsStored_t::kCallbackId, &answer, sizeof answer, false, 7);
    StoreFake_Post(UserStatsStored_t::kCallbackId, shortRecord, sizeof shortRecord, false, 8);
    E().runCallbacks();
    EXPECT_EQ(h.seen.back(), (Seen{0, 0, 0, true})) << "zeroed, with the I/O-failure flag";
    EXPECT_EQ(h.seen.size(), 2u);

    // The control flags the next record delivered.
    h.result.Set(9, &h, &CallHolder::On);
    StoreFake_FailNextIo();
    StoreFake_Post(UserStatsStored_t::kCallbackId, &answer, sizeof answer, false, 9);
    E().runCallbacks();
    EXPECT_EQ(h.seen.back(), (Seen{0, 480, 1, true}));
}

TEST_F(StoreService, StoreStatsCommitsInOneTransactionAndIsRefusedWhileAnotherProcessHoldsTheDatabase) {
    ASSERT_TRUE(Open());
    Receiver r(E().registry);
    ISteamUserStats* s = Stats();
    EXPECT_FALSE(s->SetAchievement("a")) << "nothing before the statistics are received";
    EXPECT_FALSE(s->StoreStats());
    ASSERT_TRUE(s->RequestCurrentStats());
    E().runCallbacks();
    ASSERT_TRUE(s->SetAchievement("a"));
    ASSERT_TRUE(s->SetAchievement("b"));
    ASSERT_TRUE(s->SetStat("n", int32_t{5}));

    support::SqliteExclusiveLock lock(db_, folder_);
    ASSERT_TRUE(lock.Held());
    EXPECT_FALSE(s->StoreStats());
    EXPECT_FALSE(s->StoreStats());
    E().runCallbacks();
    EXPECT_EQ(r.seen.size(), 1u) << "a refused store answers nothing";
    EXPECT_TRUE(lock.Release());

    EXPECT_TRUE(s->StoreStats());
    EXPECT_EQ(
        SqlAll(db_, {"SELECT name, achieved FROM achievements ORDER BY name", "SELECT name, kind, value FROM stats"}),
        (std::vector<std::string>{"a|1\nb|1\n", "n|int|5\n"}));
    E().runCallbacks();
    EXPECT_EQ(r.seen, (std::vector<Seen>{
                          {1101, 480, 1, false}, {1102, 480, 1, false}, {1103, 480, 0, false}, {1103, 480, 0, false}}));
    // A store with nothing changed answers 1102 alone.
    EXPECT_TRUE(s->StoreStats());
    E().runCallbacks();
    EXPECT_EQ(r.seen.back(), (Seen{1102, 480, 1, false}));
    EXPECT_EQ(r.seen.size(), 5u);
}

TEST_F(StoreService, ALoggedOffUserGetsNoStatisticsAndStoresNothing) {
    for (const bool byDatabase : {true, false}) {
        SCOPED_TRACE(byDatabase ? "logged_on 0 in the user row" : "the test back end's control");
        ASSERT_TRUE(Open());
        E().shutdown();
        Store_CloseLibrary(library_);
        library_ = nullptr;
        if (byDatabase) {
            ASSERT_EQ(Sql(db_, "UPDATE user SET logged_on = 0"), "");
        } else {
            ASSERT_EQ(Sql(db_, "UPDATE user SET logged_on = 1"), "");
            StoreFake_LogOff(true);
        }
        ASSERT_TRUE(Open());
        Receiver r(E().registry);
        ISteamUser* user = E().client()->GetISteamUser(E().user(), E().pipe(), storeversion::kUser);
        EXPECT_FALSE(user->BLoggedOn());
        EXPECT_EQ(user->GetSteamID(), 76561197960265729ull) << "the id stays known";
        ASSERT_TRUE(Stats()->RequestCurrentStats());
        E().runCallbacks();
        EXPECT_EQ(r.seen, (std::vector<Seen>{{1101, 480, kStoreResultNoConnection, false}}));
        EXPECT_FALSE(Stats()->SetAchievement("a"));
        EXPECT_FALSE(Stats()->StoreStats());
        E().shutdown();
        Store_CloseLibrary(library_);
        library_ = nullptr;
        StoreFake_LogOff(false);
    }
}

TEST_F(StoreService, RowsNotOfTheDocumentedFormAreLeftAloneAndNotRead) {
    ASSERT_TRUE(Open());
    E().shutdown();
    Store_CloseLibrary(library_);
    library_ = nullptr;
    ASSERT_EQ(Sql(db_,
                  "INSERT INTO stats (app_id, name, kind, value, rate_count, rate_length) VALUES"
                  " (480, 'text_int', 'int', 'abc', NULL, NULL), (480, 'big', 'int', 5000000000, NULL, NULL),"
                  " (480, 'rate_no_length', 'avgrate', 1.0, 1.0, NULL), (480, 'good', 'float', 1.5, NULL, NULL),"
                  " (480, 'good_int', 'int', -3, NULL, NULL)"),
              "");
    ASSERT_EQ(Sql(db_, "INSERT INTO achievements VALUES (480, 'half', 'yes', NULL), (480, 'whole', 1, 0)"), "");
    ASSERT_TRUE(Open());
    ISteamUserStats* s = Stats();
    ASSERT_TRUE(s->RequestCurrentStats());
    E().runCallbacks();
    int32_t i = 0;
    float f = 0;
    bool achieved = false;
    EXPECT_FALSE(s->GetStat("text_int", &i));
    EXPECT_FALSE(s->GetStat("big", &i));
    EXPECT_FALSE(s->GetStat("rate_no_length", &f));
    EXPECT_TRUE(s->GetStat("good", &f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(s->GetStat("good_int", &i));
    EXPECT_EQ(i, -3);
    EXPECT_TRUE(s->GetAchievement("whole", &achieved));
    EXPECT_TRUE(achieved);
    EXPECT_TRUE(s->GetAchievement("half", &achieved));
    EXPECT_FALSE(achieved) << "an unreadable row reads as never set";
    // The rows themselves are not touched by a store.
    ASSERT_TRUE(s->SetStat("other", int32_t{1}));
    ASSERT_TRUE(s->StoreStats());
    EXPECT_EQ(Sql(db_, "SELECT value FROM stats WHERE name IN ('text_int', 'big') ORDER BY name"), "5000000000\nabc\n");
}

// Made before the service's own state, as the engine's module holders are,
// so a program's exit destroys it after that state.
std::unique_ptr<Receiver> g_holderAtExit;

TEST_F(StoreService, AHolderStillRegisteredWhenTheProgramExitsUnregistersCleanly) {
    EXPECT_EXIT(
        {
            if (Open()) g_holderAtExit = std::make_unique<Receiver>(E().registry);
            std::exit(g_holderAtExit != nullptr ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The shared library as the engine's dl back end loads it.
TEST(StoreServiceLibrary, ExportsOnlyItsEntryPointsAndReadsTheIdBesideItself) {
    EXPECT_EQ(CaptureOutput("nm -D --defined-only " + ShellQuote(STORE_LIBRARY) + " | awk '{print $3}' | sort"),
              "QuillStore_Purchases\nSteamAPI_GetHSteamPipe\nSteamAPI_GetHSteamUser\nSteamAPI_Init\n"
              "SteamAPI_InitSafe\nSteamAPI_RegisterCallResult\nSteamAPI_RegisterCallback\nSteamAPI_RunCallbacks\n"
              "SteamAPI_Shutdown\nSteamAPI_UnregisterCallResult\nSteamAPI_UnregisterCallback\nSteamClient\n");
    char pattern[] = "/tmp/quill-store-library-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    fs::copy_file(STORE_LIBRARY, folder + "/steam_api.so");
    Write(folder + "/steam_appid.txt", "1234");
    setenv("QUILL_STORE_DB", (folder + "/store.db").c_str(), 1);
    int code = 0;
    void* module = DynamicLibrary_Open((folder + "/steam_api.so").c_str(), &code, nullptr);
    ASSERT_NE(module, nullptr) << code;
    Entries e([module](const char* n) { return DynamicLibrary_Find(module, n); });
    ASSERT_TRUE(e.initSafe());
    ISteamUtils* utils = e.client()->GetISteamUtils(e.pipe(), storeversion::kUtils);
    ASSERT_NE(utils, nullptr);
    EXPECT_EQ(utils->GetAppID(), 1234u);
    {
        // Gone before the library is.
        Receiver r(e.registry);
        ASSERT_TRUE(e.Stats()->RequestCurrentStats());
        EXPECT_FALSE(e.Stats()->SetStat("x", 1.0f)) << "not before the statistics are here";
        e.runCallbacks();
        ASSERT_EQ(r.seen.size(), 1u);
        EXPECT_EQ(r.seen[0], (Seen{1101, 1234, 1, false}));
        EXPECT_TRUE(e.Stats()->SetStat("x", 1.0f));
        EXPECT_TRUE(e.Stats()->StoreStats());
        EXPECT_EQ(Sql(folder + "/store.db", "SELECT app_id, name, value FROM stats"), "1234|x|1.0\n");
    }
    e.shutdown();
    DynamicLibrary_Close(module);
    unsetenv("QUILL_STORE_DB");
    fs::remove_all(folder);
}

}  // namespace
