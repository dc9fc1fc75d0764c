// The local store service's cloud files: rows of cloud_files keyed by the
// application and the name (a key, never a path), the quota and enabled
// flags from the settings table, sharing, and the publication of a cloud
// file as a workshop item.
#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "Platform/Store/local/StoreModules.h"
#include "Platform/Store/local/StoreService.h"

namespace {

// Longest name taken, in bytes.
constexpr size_t kMaxCloudName = 259;

bool NameOk(const char* name) {
    if (name == nullptr) return false;
    const size_t n = std::strlen(name);
    return n > 0 && n <= kMaxCloudName;
}

int64_t Setting(const char* name, int64_t fallback) {
    StoreStatement s(StoreService_Database(), "SELECT value FROM settings WHERE name = ?1");
    s.Bind(1, std::string(name));
    if (s.Step() != SQLITE_ROW || sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER) return fallback;
    return sqlite3_column_int64(s.get(), 0);
}

// Bytes of the persisted files of the application, apart from except's.
int64_t PersistedBytes(const std::string& except) {
    StoreStatement s(StoreService_Database(),
                     "SELECT coalesce(sum(length(bytes)), 0) FROM cloud_files WHERE app_id = ?1 AND persisted != 0"
                     " AND name != ?2");
    s.Bind(1, StoreService_AppId()).Bind(2, except);
    return s.Step() == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : INT64_MAX;
}

int64_t QuotaTotal() {
    const int64_t total = Setting("cloud_quota_total", 100 << 20);
    return total < 0 ? 0 : total > INT32_MAX ? INT32_MAX : total;
}

bool Enabled() { return Setting("cloud_enabled_app", 1) != 0 && Setting("cloud_enabled_account", 1) != 0; }

// A statement on one file of the application: ?1 the application, ?2 the
// name; true when it changed a row.
bool ChangeFile(const char* sql, const char* name) {
    if (!StoreService_Started() || !NameOk(name)) return false;
    StoreStatement s(StoreService_Database(), sql);
    s.Bind(1, StoreService_AppId()).Bind(2, std::string(name));
    return s.Step() == SQLITE_DONE && sqlite3_changes(StoreService_Database()) > 0;
}

// Runs a query on one file of the application and gives its first column.
bool FileColumn(const char* sql, const char* name, int64_t* value) {
    if (!StoreService_Started() || !NameOk(name)) return false;
    StoreStatement s(StoreService_Database(), sql);
    s.Bind(1, StoreService_AppId()).Bind(2, std::string(name));
    if (s.Step() != SQLITE_ROW) return false;
    *value = sqlite3_column_int64(s.get(), 0);
    return true;
}

bool Exists(const char* name) {
    int64_t v = 0;
    return FileColumn("SELECT 1 FROM cloud_files WHERE app_id = ?1 AND name = ?2", name, &v);
}

class RemoteStorage final : public ISteamRemoteStorage {
  public:
    bool FileWrite(const char* name, const void* data, int32_t size) override {
        if (!StoreService_Started() || !NameOk(name) || size < 0 || (size > 0 && data == nullptr) || !Enabled())
            return false;
        const std::string key(name);
        if (PersistedBytes(key) + size > QuotaTotal()) return false;
        // One statement: the row is replaced whole or not at all.
        StoreStatement s(StoreService_Database(),
                         "INSERT INTO cloud_files (app_id, name, bytes, persisted) VALUES (?1, ?2, ?3, 1)"
                         " ON CONFLICT (app_id, name) DO UPDATE SET bytes = excluded.bytes, persisted = 1");
        s.Bind(1, StoreService_AppId()).Bind(2, key).BindBlob(3, data, static_cast<size_t>(size));
        if (s.Step() == SQLITE_DONE) return true;
        StoreService_Warn("the cloud file could not be written: " + s.Error());
        return false;
    }

    int32_t FileRead(const char* name, void* data, int32_t size) override {
        if (!StoreService_Started() || !NameOk(name) || size <= 0 || data == nullptr) return 0;
        StoreStatement s(StoreService_Database(), "SELECT bytes FROM cloud_files WHERE app_id = ?1 AND name = ?2");
        s.Bind(1, StoreService_AppId()).Bind(2, std::string(name));
        if (s.Step() != SQLITE_ROW) return 0;
        const int n = sqlite3_column_bytes(s.get(), 0);
        const void* bytes = sqlite3_column_blob(s.get(), 0);
        const int32_t copied = n < size ? n : size;
        if (copied > 0 && bytes != nullptr) std::memcpy(data, bytes, static_cast<size_t>(copied));
        return bytes != nullptr ? copied : 0;
    }

    bool FileForget(const char* name) override {
        return ChangeFile("UPDATE cloud_files SET persisted = 0 WHERE app_id = ?1 AND name = ?2", name);
    }
    bool FileDelete(const char* name) override {
        return ChangeFile("DELETE FROM cloud_files WHERE app_id = ?1 AND name = ?2", name);
    }

    StoreCallHandle FileShare(const char* name) override {
        if (!StoreService_Started()) return 0;
        RemoteStorageFileShareResult_t r{};
        int64_t rowid = 0;
        const bool found = FileColumn("SELECT rowid FROM cloud_files WHERE app_id = ?1 AND name = ?2", name, &rowid);
        r.result = !StoreService_LoggedOn() ? kStoreResultNoConnection : found ? kStoreResultOK : kStoreResultFail;
        r.file = found ? static_cast<StoreUGCHandle>(rowid) : 0;
        return StoreService_Answer(RemoteStorageFileShareResult_t::kCallbackId, &r, sizeof r);
    }

    bool SetSyncPlatforms(const char* name, uint32_t platforms) override {
        if (!StoreService_Started() || !NameOk(name)) return false;
        StoreStatement s(StoreService_Database(),
                         "UPDATE cloud_files SET sync_platforms = ?3 WHERE app_id = ?1 AND name = ?2");
        s.Bind(1, StoreService_AppId()).Bind(2, std::string(name)).Bind(3, static_cast<int64_t>(platforms));
        return s.Step() == SQLITE_DONE && sqlite3_changes(StoreService_Database()) > 0;
    }

    bool FileExists(const char* name) override { return Exists(name); }
    bool FilePersisted(const char* name) override {
        int64_t v = 0;
        return FileColumn("SELECT persisted FROM cloud_files WHERE app_id = ?1 AND name = ?2", name, &v) && v != 0;
    }
    int32_t GetFileSize(const char* name) override {
        int64_t v = 0;
        return FileColumn("SELECT length(bytes) FROM cloud_files WHERE app_id = ?1 AND name = ?2", name, &v)
                   ? static_cast<int32_t>(v)
                   : 0;
    }

    bool GetQuota(int32_t* total, int32_t* available) override {
        if (!StoreService_Started() || total == nullptr || available == nullptr) return false;
        const int64_t t = QuotaTotal();
        const int64_t used = PersistedBytes("");
        *total = static_cast<int32_t>(t);
        *available = static_cast<int32_t>(used >= t ? 0 : t - used);
        return true;
    }
    bool IsCloudEnabledForAccount() override {
        return StoreService_Started() && Setting("cloud_enabled_account", 1) != 0;
    }
    bool IsCloudEnabledForApp() override { return StoreService_Started() && Setting("cloud_enabled_app", 1) != 0; }

    StoreCallHandle PublishWorkshopFile(const char* file, const char* preview, uint32_t appId, const char* title,
                                        const char* description, int32_t visibility, const StoreStringArray* tags,
                                        int32_t fileType) override {
        if (!StoreService_Started()) return 0;
        RemoteStoragePublishFileResult_t r{};
        r.result = kStoreResultFail;
        const bool previewOk = preview == nullptr || preview[0] == '\0' || Exists(preview);
        if (!StoreService_LoggedOn()) {
            r.result = kStoreResultNoConnection;
        } else if (Exists(file) && previewOk) {
            r.publishedFileId =
                StoreWorkshop_PublishCloudFile(file, preview, appId, title, description, visibility, tags, fileType);
            if (r.publishedFileId != 0) r.result = kStoreResultOK;
        }
        return StoreService_Answer(RemoteStoragePublishFileResult_t::kCallbackId, &r, sizeof r);
    }

    StoreCallHandle UGCDownloadToLocation(uint64_t ugcHandle, const char* path, uint32_t) override {
        if (!StoreService_Started()) return 0;
        RemoteStorageDownloadUGCResult_t r{};
        r.result = StoreWorkshop_DownloadTo(ugcHandle, path, &r);
        r.file = ugcHandle;
        return StoreService_Answer(RemoteStorageDownloadUGCResult_t::kCallbackId, &r, sizeof r);
    }
};

RemoteStorage g_remoteStorage;

}  // namespace

ISteamRemoteStorage* StoreCloud_Interface() { return &g_remoteStorage; }
