// What the local store service's modules share (inside the service only):
// the started client's state, the queue of answers, the warning hook, and a
// statement wrapper for the modules that keep no statements across calls.
// Thread: main thread only, but for the purchase interface's thread, which
// uses the statement wrapper, StoreService_ReadFile and its own connection.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "Platform/Store/StoreApi.h"

struct StoreUser;

// The client was started and its database is open.
bool StoreService_Started();
// The local user, logged on (and not logged off by the test back end).
bool StoreService_LoggedOn();
// The local user's 64-bit id (0 while not started) and row.
uint64_t StoreService_SteamId();
const StoreUser& StoreService_User();
// The open database (null while not started).
sqlite3* StoreService_Database();
// Queues the answer of a new asynchronous call of structure id and returns
// its call handle (never 0).
StoreCallHandle StoreService_Answer(int id, const void* data, uint32_t size);
// A warning through the client's hook (dropped while none is set).
void StoreService_Warn(const std::string& text);
// The folder of the library's own file, which holds its data files.
std::string StoreService_LibraryFolder();
// The whole regular file at path into *bytes, when it holds at most
// maxBytes; the file is opened without blocking, so a FIFO is never waited
// on.
bool StoreService_ReadFile(const char* path, int64_t maxBytes, std::string* bytes);
// The folder of the database, which holds the installed workshop items.
std::string StoreService_StoreFolder();
// The database's path as the start finds it (its folders made), or "" with
// the reason in *why; and the application id of "steam_appid.txt" in folder,
// or 0 with the reason. For the purchase interface, which starts on its own.
std::string StoreService_DatabasePath(std::string* why);
uint32_t StoreService_ReadAppId(const std::string& folder, std::string* why);

// One prepared statement, finalised with the object. Texts and blobs are
// bound as parameters, never put into SQL text.
class StoreStatement {
  public:
    StoreStatement(sqlite3* db, const char* sql) : db_(db) {
        if (db_ != nullptr && sqlite3_prepare_v2(db_, sql, -1, &s_, nullptr) != SQLITE_OK) s_ = nullptr;
    }
    ~StoreStatement() { sqlite3_finalize(s_); }
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    bool Ok() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }
    StoreStatement& Bind(int at, int64_t v) {
        if (s_ != nullptr) sqlite3_bind_int64(s_, at, v);
        return *this;
    }
    StoreStatement& Bind(int at, const std::string& text) {
        if (s_ != nullptr) sqlite3_bind_text(s_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    StoreStatement& BindBlob(int at, const void* bytes, size_t n) {
        // A zero-length blob, not NULL, for no bytes.
        if (s_ != nullptr) sqlite3_bind_blob64(s_, at, n > 0 ? bytes : "", n, SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (SQLITE_ERROR when the
    // statement did not prepare).
    int Step() { return s_ != nullptr ? sqlite3_step(s_) : SQLITE_ERROR; }
    // The error text of the connection.
    std::string Error() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "no database"; }

  private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

// Modules' own state, dropped when the client shuts down or the library
// is unloaded.
void StoreBoards_Forget();
void StoreFriends_Forget();
void StoreWorkshop_Forget();
// The boards listed in "store_catalogue.json" beside the library, made when
// missing at the start; a catalogue that does not parse says so on standard
// error and makes nothing.
void StoreBoards_MakeCatalogued(uint32_t appId);

// The leaderboard methods of ISteamUserStats (StoreLeaderboards.cpp).
StoreCallHandle StoreBoards_Find(const char* name, bool create, int32_t sortMethod, int32_t displayType);
const char* StoreBoards_Name(StoreLeaderboardHandle board);
StoreCallHandle StoreBoards_Upload(StoreLeaderboardHandle board, int32_t method, int32_t score, const int32_t* details,
                                   int32_t detailCount);
StoreCallHandle StoreBoards_Download(StoreLeaderboardHandle board, int32_t type, int32_t start, int32_t end);
bool StoreBoards_Entry(StoreEntriesHandle entries, int32_t index, LeaderboardEntry_t* entry, int32_t* details,
                       int32_t detailsMax);

// The friends and screenshot interfaces (StoreFriends.cpp).
ISteamFriends* StoreFriends_Interface();
ISteamScreenshots* StoreScreenshots_Interface();

// The purchase interface (StorePurchases.cpp), and its stop when the library
// is unloaded (the statistics' shutdown leaves it running).
IStorePurchases* StorePurchases_Interface();
void StorePurchases_Forget();

// The cloud files (StoreCloud.cpp) and the workshop (StoreWorkshop.cpp).
ISteamRemoteStorage* StoreCloud_Interface();
ISteamUGC* StoreWorkshop_Interface();
// A new item of the user's made from the cloud file (and the preview's, when
// one is named), in one transaction: its id, or 0.
StorePublishedFileId StoreWorkshop_PublishCloudFile(const char* file, const char* preview, uint32_t appId,
                                                    const char* title, const char* description, int32_t visibility,
                                                    const StoreStringArray* tags, int32_t fileType);
// Writes the UGC file to path and fills the download result's file name,
// size, owner and application: the result code.
int32_t StoreWorkshop_DownloadTo(StoreUGCHandle file, const char* path, RemoteStorageDownloadUGCResult_t* r);
