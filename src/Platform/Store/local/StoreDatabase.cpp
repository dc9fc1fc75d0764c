#include "Platform/Store/local/StoreDatabase.h"

#include <sqlite3.h>

#include <cmath>

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS user (id INTEGER PRIMARY KEY CHECK (id = 1), account_id INTEGER NOT NULL,"
    " persona_name TEXT NOT NULL, language TEXT NOT NULL, logged_on INTEGER NOT NULL DEFAULT 1);"
    "INSERT OR IGNORE INTO user (id, account_id, persona_name, language, logged_on)"
    " VALUES (1, 1, 'Player', 'english', 1);"
    "CREATE TABLE IF NOT EXISTS stats (app_id INTEGER NOT NULL, name TEXT NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'avgrate')), value NOT NULL,"
    " rate_count REAL, rate_length REAL, PRIMARY KEY (app_id, name));"
    "CREATE TABLE IF NOT EXISTS achievements (app_id INTEGER NOT NULL, name TEXT NOT NULL,"
    " achieved INTEGER NOT NULL, unlock_time INTEGER, PRIMARY KEY (app_id, name));"
    "CREATE TABLE IF NOT EXISTS leaderboards (id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL, name TEXT NOT NULL,"
    " sort_method INTEGER NOT NULL, display_type INTEGER NOT NULL, UNIQUE (app_id, name));"
    "CREATE TABLE IF NOT EXISTS leaderboard_entries (leaderboard_id INTEGER NOT NULL, steam_id INTEGER NOT NULL,"
    " score INTEGER NOT NULL, details BLOB NOT NULL DEFAULT x'', PRIMARY KEY (leaderboard_id, steam_id));"
    "CREATE TABLE IF NOT EXISTS users (steam_id INTEGER PRIMARY KEY, persona_name TEXT NOT NULL,"
    " friend INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS overlay_activations (id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL,"
    " page TEXT NOT NULL, target TEXT, number INTEGER);"
    "CREATE TABLE IF NOT EXISTS screenshots (id INTEGER PRIMARY KEY, app_id INTEGER NOT NULL, bytes BLOB NOT NULL,"
    " width INTEGER NOT NULL, height INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value NOT NULL);"
    "INSERT OR IGNORE INTO settings (name, value) VALUES ('cloud_quota_total', 104857600),"
    " ('cloud_enabled_app', 1), ('cloud_enabled_account', 1);"
    "CREATE TABLE IF NOT EXISTS cloud_files (app_id INTEGER NOT NULL, name TEXT NOT NULL, bytes BLOB NOT NULL,"
    " persisted INTEGER NOT NULL DEFAULT 1, sync_platforms INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (app_id, name));"
    "CREATE TABLE IF NOT EXISTS workshop_items (id INTEGER PRIMARY KEY, owner INTEGER NOT NULL,"
    " creator_app_id INTEGER NOT NULL, consumer_app_id INTEGER NOT NULL, file_type INTEGER NOT NULL DEFAULT 0,"
    " title TEXT NOT NULL DEFAULT '', description TEXT NOT NULL DEFAULT '', visibility INTEGER NOT NULL DEFAULT 0,"
    " tags TEXT NOT NULL DEFAULT '', file_name TEXT NOT NULL DEFAULT '', time_created INTEGER NOT NULL,"
    " time_updated INTEGER NOT NULL, votes_up INTEGER NOT NULL DEFAULT 0, votes_down INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS ugc_files (handle INTEGER PRIMARY KEY, item_id INTEGER NOT NULL,"
    " role TEXT NOT NULL CHECK (role IN ('content', 'preview')), name TEXT NOT NULL, bytes BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS workshop_updates (handle INTEGER PRIMARY KEY, item_id INTEGER NOT NULL,"
    " title TEXT, description TEXT, visibility INTEGER, tags TEXT, content_folder TEXT, preview_path TEXT,"
    " submitted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS workshop_subscriptions (steam_id INTEGER NOT NULL, item_id INTEGER NOT NULL,"
    " time_added INTEGER NOT NULL, PRIMARY KEY (steam_id, item_id));";

// How long opening waits for another connection's lock; once open, no call
// waits, so a locked database never holds up a frame.
constexpr int kOpenWaitMs = 2000;

std::string Text(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t != nullptr
               ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, column)))
               : std::string();
}

// A row's statistic, or false when the row is not in the table's form.
bool ReadStat(sqlite3_stmt* s, StoreStat* stat) {
    const std::string kind = Text(s, 1);
    const int type = sqlite3_column_type(s, 2);
    if (kind == "int") {
        if (type != SQLITE_INTEGER) return false;
        const sqlite3_int64 v = sqlite3_column_int64(s, 2);
        if (v < INT32_MIN || v > INT32_MAX) return false;
        stat->kind = StoreStatKind::Int;
        stat->intValue = static_cast<int32_t>(v);
        return true;
    }
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
    const double value = sqlite3_column_double(s, 2);
    if (!std::isfinite(value)) return false;
    stat->floatValue = static_cast<float>(value);
    if (kind == "float") {
        stat->kind = StoreStatKind::Float;
        return true;
    }
    if (kind != "avgrate" || sqlite3_column_type(s, 3) == SQLITE_NULL || sqlite3_column_type(s, 4) == SQLITE_NULL)
        return false;
    stat->kind = StoreStatKind::AvgRate;
    stat->rateCount = sqlite3_column_double(s, 3);
    stat->rateLength = sqlite3_column_double(s, 4);
    return std::isfinite(stat->rateCount) && std::isfinite(stat->rateLength) && stat->rateLength > 0;
}

}  // namespace

bool StoreDatabase::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    *error = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return false;
}

bool StoreDatabase::Prepare(const char* sql, sqlite3_stmt** statement, std::string* error) {
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK) return true;
    *error = sqlite3_errmsg(db_);
    return false;
}

bool StoreDatabase::Open(const std::string& path, StoreUser* user, std::string* error) {
    Close();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        *error = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        Close();
        return false;
    }
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, kOpenWaitMs);
    // The journal mode answers a row; its text says whether the switch held.
    bool ok =
        Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) && Exec(kSchema, error) &&
        Prepare("BEGIN IMMEDIATE", &begin_, error) && Prepare("COMMIT", &commit_, error) &&
        Prepare("ROLLBACK", &rollback_, error) &&
        Prepare("SELECT name, kind, value, rate_count, rate_length FROM stats WHERE app_id = ?1", &loadStats_, error) &&
        Prepare("SELECT name, achieved FROM achievements WHERE app_id = ?1", &loadAchievements_, error) &&
        Prepare(
            "INSERT INTO stats (app_id, name, kind, value, rate_count, rate_length)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (app_id, name) DO UPDATE SET"
            " kind = excluded.kind, value = excluded.value, rate_count = excluded.rate_count,"
            " rate_length = excluded.rate_length",
            &putStat_, error) &&
        Prepare(
            "INSERT INTO achievements (app_id, name, achieved, unlock_time) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (app_id, name) DO UPDATE SET achieved = excluded.achieved,"
            " unlock_time = excluded.unlock_time",
            &putAchievement_, error) &&
        Prepare("DELETE FROM stats WHERE app_id = ?1", &deleteStats_, error) &&
        Prepare("DELETE FROM achievements WHERE app_id = ?1", &deleteAchievements_, error);
    if (ok) {
        sqlite3_stmt* s = nullptr;
        ok = Prepare("SELECT account_id, persona_name, language, logged_on FROM user WHERE id = 1", &s, error);
        if (ok && sqlite3_step(s) == SQLITE_ROW) {
            const sqlite3_int64 account = sqlite3_column_int64(s, 0);
            user->accountId = static_cast<uint32_t>(account);
            user->personaName = Text(s, 1);
            user->language = Text(s, 2);
            user->loggedOn = sqlite3_column_int64(s, 3) != 0;
            if (account < 0 || account > UINT32_MAX) {
                *error = "the user's account_id is not a 32-bit unsigned number";
                ok = false;
            }
        } else if (ok) {
            *error = "the user table has no row 1";
            ok = false;
        }
        sqlite3_finalize(s);
    }
    if (!ok) {
        Close();
        return false;
    }
    sqlite3_busy_timeout(db_, 0);
    return true;
}

void StoreDatabase::Close() {
    if (db_ == nullptr) return;
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &loadStats_, &loadAchievements_, &putStat_,
                             &putAchievement_, &deleteStats_, &deleteAchievements_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    inTransaction_ = false;
}

StoreOutcome StoreDatabase::Fail(int code, std::string* error) {
    *error = sqlite3_errstr(code);
    if (inTransaction_) {
        sqlite3_step(rollback_);
        sqlite3_reset(rollback_);
        inTransaction_ = false;
    }
    return code == SQLITE_BUSY || code == SQLITE_LOCKED ? StoreOutcome::Busy : StoreOutcome::Failed;
}

StoreOutcome StoreDatabase::Step(sqlite3_stmt* statement, std::string* error) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return StoreOutcome::Done;
    return Fail(rc, error);
}

StoreOutcome StoreDatabase::Load(uint32_t app, std::map<std::string, StoreStat>* stats,
                                 std::map<std::string, bool>* achievements, std::string* error) {
    if (db_ == nullptr) return StoreOutcome::Failed;
    stats->clear();
    achievements->clear();
    int rc = SQLITE_OK;
    sqlite3_bind_int64(loadStats_, 1, app);
    while ((rc = sqlite3_step(loadStats_)) == SQLITE_ROW) {
        StoreStat stat;
        if (sqlite3_column_type(loadStats_, 0) == SQLITE_TEXT && ReadStat(loadStats_, &stat))
            (*stats)[Text(loadStats_, 0)] = stat;
    }
    sqlite3_reset(loadStats_);
    if (rc != SQLITE_DONE) return Fail(rc, error);
    sqlite3_bind_int64(loadAchievements_, 1, app);
    while ((rc = sqlite3_step(loadAchievements_)) == SQLITE_ROW) {
        if (sqlite3_column_type(loadAchievements_, 0) == SQLITE_TEXT &&
            sqlite3_column_type(loadAchievements_, 1) == SQLITE_INTEGER)
            (*achievements)[Text(loadAchievements_, 0)] = sqlite3_column_int64(loadAchievements_, 1) != 0;
    }
    sqlite3_reset(loadAchievements_);
    if (rc != SQLITE_DONE) return Fail(rc, error);
    return StoreOutcome::Done;
}

StoreOutcome StoreDatabase::Begin(std::string* error) {
    if (db_ == nullptr) return StoreOutcome::Failed;
    const StoreOutcome o = Step(begin_, error);
    inTransaction_ = o == StoreOutcome::Done;
    return o;
}

StoreOutcome StoreDatabase::DeleteAll(uint32_t app, bool achievementsToo, std::string* error) {
    sqlite3_bind_int64(deleteStats_, 1, app);
    StoreOutcome o = Step(deleteStats_, error);
    if (o != StoreOutcome::Done || !achievementsToo) return o;
    sqlite3_bind_int64(deleteAchievements_, 1, app);
    return Step(deleteAchievements_, error);
}

StoreOutcome StoreDatabase::PutStat(uint32_t app, const std::string& name, const StoreStat& stat, std::string* error) {
    sqlite3_stmt* s = putStat_;
    sqlite3_bind_int64(s, 1, app);
    sqlite3_bind_text(s, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    switch (stat.kind) {
        case StoreStatKind::Int:
            sqlite3_bind_text(s, 3, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int64(s, 4, stat.intValue);
            break;
        case StoreStatKind::Float:
            sqlite3_bind_text(s, 3, "float", 5, SQLITE_STATIC);
            sqlite3_bind_double(s, 4, stat.floatValue);
            break;
        case StoreStatKind::AvgRate:
            sqlite3_bind_text(s, 3, "avgrate", 7, SQLITE_STATIC);
            sqlite3_bind_double(s, 4, stat.floatValue);
            sqlite3_bind_double(s, 5, stat.rateCount);
            sqlite3_bind_double(s, 6, stat.rateLength);
            break;
    }
    return Step(s, error);
}

StoreOutcome StoreDatabase::PutAchievement(uint32_t app, const std::string& name, bool achieved, int64_t unlockTime,
                                           std::string* error) {
    sqlite3_stmt* s = putAchievement_;
    sqlite3_bind_int64(s, 1, app);
    sqlite3_bind_text(s, 2, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 3, achieved ? 1 : 0);
    if (achieved) sqlite3_bind_int64(s, 4, unlockTime);  // unbound: NULL
    return Step(s, error);
}

StoreOutcome StoreDatabase::Commit(std::string* error) {
    const StoreOutcome o = Step(commit_, error);
    if (o == StoreOutcome::Done) inTransaction_ = false;
    return o;
}
