// The store service's SQLite database (the tables are described in
// StoreService.h): opening and checking it, the user row, one application's
// statistics and achievements, and the commit of changes in one transaction.
// Statements are prepared once per open and reused; every name is a bound
// parameter. Thread: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

enum class StoreStatKind { Int, Float, AvgRate };

struct StoreStat {
    StoreStatKind kind = StoreStatKind::Int;
    int32_t intValue = 0;
    float floatValue = 0.0f;  // Float; AvgRate: rateCount / rateLength
    double rateCount = 0.0;   // AvgRate only
    double rateLength = 0.0;
};

struct StoreUser {
    uint32_t accountId = 0;
    std::string personaName;
    std::string language;
    bool loggedOn = false;
};

// What a database step came to: done, refused because another connection
// holds the lock (nothing changed; try again later), or failed (the reason
// is in the error text).
enum class StoreOutcome { Done, Busy, Failed };

class StoreDatabase {
  public:
    StoreDatabase() = default;
    ~StoreDatabase() { Close(); }
    StoreDatabase(const StoreDatabase&) = delete;
    StoreDatabase& operator=(const StoreDatabase&) = delete;

    // Opens (making it when missing) and checks the database: the tables are
    // made, the user row read. False with the reason in *error.
    bool Open(const std::string& path, StoreUser* user, std::string* error);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // The connection, for the modules that keep their own statements (null
    // while closed).
    sqlite3* Handle() const { return db_; }

    // Every well-formed statistic and achievement row of the application.
    StoreOutcome Load(uint32_t app, std::map<std::string, StoreStat>* stats, std::map<std::string, bool>* achievements,
                      std::string* error);

    // One transaction: Begin, any of the changes, then Commit; a change that
    // fails ends it (rolled back) with its outcome.
    StoreOutcome Begin(std::string* error);
    StoreOutcome DeleteAll(uint32_t app, bool achievementsToo, std::string* error);
    StoreOutcome PutStat(uint32_t app, const std::string& name, const StoreStat& stat, std::string* error);
    StoreOutcome PutAchievement(uint32_t app, const std::string& name, bool achieved, int64_t unlockTime,
                                std::string* error);
    StoreOutcome Commit(std::string* error);

  private:
    StoreOutcome Step(sqlite3_stmt* statement, std::string* error);
    StoreOutcome Fail(int code, std::string* error);
    bool Prepare(const char* sql, sqlite3_stmt** statement, std::string* error);
    bool Exec(const char* sql, std::string* error);

    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* loadStats_ = nullptr;
    sqlite3_stmt* loadAchievements_ = nullptr;
    sqlite3_stmt* putStat_ = nullptr;
    sqlite3_stmt* putAchievement_ = nullptr;
    sqlite3_stmt* deleteStats_ = nullptr;
    sqlite3_stmt* deleteAchievements_ = nullptr;
};
