// The local store service's workshop: items, their pending updates, the
// user's subscriptions and the UGC files of items' content and previews as
// tables (StoreService.h), queries kept in memory until released, and the
// installation of subscribed items under <store folder>/workshop/<app>/<item>/.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Store/local/StoreModules.h"
#include "Platform/Store/local/StoreService.h"

namespace {

// The largest content or preview file taken in.
constexpr int64_t kMaxItemFileBytes = 64 << 20;

struct Query {
    bool byUser = false;
    uint32_t account = 0;
    int32_t listType = 0, queryType = 0;
    uint32_t creatorApp = 0, consumerApp = 0, page = 1;
    std::vector<std::string> required, excluded;
    std::string searchText, fileName;
    bool matchAny = false;
    std::vector<SteamUGCDetails_t> results;
};

std::map<StoreUGCQueryHandle, Query> g_queries;
StoreUGCQueryHandle g_nextQuery = 1;

sqlite3* Db() { return StoreService_Database(); }

std::string ColumnText(sqlite3_stmt* s, int column) {
    const unsigned char* t = sqlite3_column_text(s, column);
    return t != nullptr
               ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, column)))
               : std::string();
}

// Copies text into a field of n bytes, cut and terminated.
void Field(char* field, size_t n, const std::string& text) {
    const size_t m = std::min(n - 1, text.size());
    std::memcpy(field, text.data(), m);
    field[m] = '\0';
}

std::string JoinTags(const StoreStringArray* tags) {
    std::string joined;
    if (tags == nullptr || tags->strings == nullptr) return joined;
    for (int32_t i = 0; i < tags->count; ++i) {
        if (tags->strings[i] == nullptr) continue;
        if (!joined.empty()) joined += ',';
        joined += tags->strings[i];
    }
    return joined;
}

std::vector<std::string> SplitTags(const std::string& tags) {
    std::vector<std::string> out;
    std::stringstream in(tags);
    for (std::string t; std::getline(in, t, ',');)
        if (!t.empty()) out.push_back(t);
    return out;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
    return StoreService_ReadFile(path.c_str(), kMaxItemFileBytes, bytes);
}

bool WriteFileBytes(const std::string& path, const void* bytes, size_t n) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    size_t put = 0;
    while (put < n) {
        const ssize_t w = write(fd, static_cast<const char*>(bytes) + put, n - put);
        if (w <= 0) break;
        put += static_cast<size_t>(w);
    }
    return close(fd) == 0 && put == n;
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

std::string InstallFolder(StorePublishedFileId item) {
    return StoreService_StoreFolder() + "/workshop/" + std::to_string(StoreService_AppId()) + "/" +
           std::to_string(item);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Subscribed(StorePublishedFileId item) {
    StoreStatement s(Db(), "SELECT 1 FROM workshop_subscriptions WHERE steam_id = ?1 AND item_id = ?2");
    s.Bind(1, static_cast<int64_t>(StoreService_SteamId())).Bind(2, static_cast<int64_t>(item));
    return s.Step() == SQLITE_ROW;
}

int64_t ContentBytes(StorePublishedFileId item) {
    StoreStatement s(Db(),
                     "SELECT coalesce(sum(length(bytes)), 0) FROM ugc_files WHERE item_id = ?1 AND"
                     " role = 'content'");
    s.Bind(1, static_cast<int64_t>(item));
    return s.Step() == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}

// Writes the item's content files into its install folder.
bool Install(StorePublishedFileId item) {
    const std::string app = StoreService_StoreFolder() + "/workshop/" + std::to_string(StoreService_AppId());
    if (!MakeFolder(StoreService_StoreFolder() + "/workshop") || !MakeFolder(app) || !MakeFolder(InstallFolder(item)))
        return false;
    StoreStatement s(Db(), "SELECT name, bytes FROM ugc_files WHERE item_id = ?1 AND role = 'content'");
    s.Bind(1, static_cast<int64_t>(item));
    bool ok = true;
    while (s.Step() == SQLITE_ROW) {
        const std::string name = ColumnText(s.get(), 0);
        // A stored name is one plain component.
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
        ok = WriteFileBytes(InstallFolder(item) + "/" + name, sqlite3_column_blob(s.get(), 1),
                            static_cast<size_t>(sqlite3_column_bytes(s.get(), 1))) &&
             ok;
    }
    return ok;
}

constexpr const char* kItemColumns =
    "SELECT id, file_type, creator_app_id, consumer_app_id, title, description, owner, time_created, time_updated,"
    " visibility, tags, file_name, votes_up, votes_down,"
    " (SELECT min(handle) FROM ugc_files u WHERE u.item_id = i.id AND u.role = 'content'),"
    " (SELECT coalesce(sum(length(bytes)), 0) FROM ugc_files u WHERE u.item_id = i.id AND u.role = 'content'),"
    " (SELECT min(handle) FROM ugc_files u WHERE u.item_id = i.id AND u.role = 'preview'),"
    " (SELECT coalesce(sum(length(bytes)), 0) FROM ugc_files u WHERE u.item_id = i.id AND u.role = 'preview'),"
    " (SELECT time_added FROM workshop_subscriptions w WHERE w.item_id = i.id AND w.steam_id = ?9)"
    " FROM workshop_items i";

SteamUGCDetails_t DetailsOf(sqlite3_stmt* s) {
    SteamUGCDetails_t d{};
    d.publishedFileId = static_cast<StorePublishedFileId>(sqlite3_column_int64(s, 0));
    d.result = kStoreResultOK;
    d.fileType = static_cast<int32_t>(sqlite3_column_int64(s, 1));
    d.creatorAppId = static_cast<uint32_t>(sqlite3_column_int64(s, 2));
    d.consumerAppId = static_cast<uint32_t>(sqlite3_column_int64(s, 3));
    Field(d.title, sizeof d.title, ColumnText(s, 4));
    Field(d.description, sizeof d.description, ColumnText(s, 5));
    d.steamIdOwner = static_cast<uint64_t>(sqlite3_column_int64(s, 6));
    d.timeCreated = static_cast<uint32_t>(sqlite3_column_int64(s, 7));
    d.timeUpdated = static_cast<uint32_t>(sqlite3_column_int64(s, 8));
    d.timeAddedToUserList = static_cast<uint32_t>(sqlite3_column_int64(s, 18));
    d.visibility = static_cast<int32_t>(sqlite3_column_int64(s, 9));
    d.acceptedForUse = 1;
    const std::string tags = ColumnText(s, 10);
    d.tagsTruncated = tags.size() >= sizeof d.tags ? 1 : 0;
    Field(d.tags, sizeof d.tags, tags);
    Field(d.fileName, sizeof d.fileName, ColumnText(s, 11));
    d.votesUp = static_cast<uint32_t>(sqlite3_column_int64(s, 12));
    d.votesDown = static_cast<uint32_t>(sqlite3_column_int64(s, 13));
    const double votes = static_cast<double>(d.votesUp) + d.votesDown;
    d.score = votes > 0 ? static_cast<float>(d.votesUp / votes) : 0.0f;
    d.file = static_cast<StoreUGCHandle>(sqlite3_column_int64(s, 14));
    d.fileSize = static_cast<int32_t>(std::min<int64_t>(sqlite3_column_int64(s, 15), INT32_MAX));
    d.previewFile = static_cast<StoreUGCHandle>(sqlite3_column_int64(s, 16));
    d.previewFileSize = static_cast<int32_t>(std::min<int64_t>(sqlite3_column_int64(s, 17), INT32_MAX));
    return d;
}

bool Matches(const Query& q, const SteamUGCDetails_t& d) {
    const std::vector<std::string> tags = SplitTags(d.tags);
    auto has = [&](const std::string& t) { return std::find(tags.begin(), tags.end(), t) != tags.end(); };
    if (!q.required.empty()) {
        const size_t n = static_cast<size_t>(std::count_if(q.required.begin(), q.required.end(), has));
        if (q.matchAny ? n == 0 : n != q.required.size()) return false;
    }
    if (std::any_of(q.excluded.begin(), q.excluded.end(), has)) return false;
    if (!q.fileName.empty() && q.fileName != d.fileName) return false;
    if (!q.searchText.empty() && std::strstr(d.title, q.searchText.c_str()) == nullptr &&
        std::strstr(d.description, q.searchText.c_str()) == nullptr)
        return false;
    return true;
}

// Runs the query: its matches in its order, one page of them kept; the
// number of matches.
uint32_t Run(Query& q) {
    std::string sql = std::string(kItemColumns) +
                      " WHERE (?1 = 0 OR creator_app_id = ?1) AND (?2 = 0 OR"
                      " consumer_app_id = ?2)";
    if (q.byUser) {
        if (q.listType == kStoreListPublished) {
            sql += " AND owner = ?3";
        } else if (q.listType == kStoreListSubscribed) {
            sql += " AND id IN (SELECT item_id FROM workshop_subscriptions WHERE steam_id = ?3)";
        } else {
            sql += " AND 0";
        }
        sql += " ORDER BY id";
    } else {
        sql += q.queryType == kStoreQueryByVote              ? " ORDER BY votes_up - votes_down DESC, id"
               : q.queryType == kStoreQueryByPublicationDate ? " ORDER BY time_created DESC, id DESC"
                                                             : " ORDER BY id";
    }
    StoreStatement s(Db(), sql.c_str());
    s.Bind(1, q.creatorApp).Bind(2, q.consumerApp).Bind(3, static_cast<int64_t>(0x0110000100000000ull | q.account));
    s.Bind(9, static_cast<int64_t>(StoreService_SteamId()));
    std::vector<SteamUGCDetails_t> all;
    while (s.Step() == SQLITE_ROW) {
        const SteamUGCDetails_t d = DetailsOf(s.get());
        if (Matches(q, d)) all.push_back(d);
    }
    const size_t from = static_cast<size_t>(q.page > 0 ? q.page - 1 : 0) * kStoreQueryPageSize;
    q.results.clear();
    for (size_t i = from; i < all.size() && q.results.size() < kStoreQueryPageSize; ++i) q.results.push_back(all[i]);
    return static_cast<uint32_t>(all.size());
}

// One item's details by id, or false.
bool Details(StorePublishedFileId item, SteamUGCDetails_t* d) {
    StoreStatement s(Db(), (std::string(kItemColumns) + " WHERE id = ?1").c_str());
    s.Bind(1, static_cast<int64_t>(item)).Bind(9, static_cast<int64_t>(StoreService_SteamId()));
    if (s.Step() != SQLITE_ROW) return false;
    *d = DetailsOf(s.get());
    return true;
}

// Sets one column of a pending update of the user's; ?1 the handle, ?2
// the value.
template <class V>
bool SetUpdate(StoreUGCUpdateHandle update, const char* column, const V& value) {
    if (!StoreService_Started() || update == 0) return false;
    const std::string sql =
        std::string("UPDATE workshop_updates SET ") + column + " = ?2 WHERE handle = ?1 AND submitted = 0";
    StoreStatement s(Db(), sql.c_str());
    s.Bind(1, static_cast<int64_t>(update)).Bind(2, value);
    return s.Step() == SQLITE_DONE && sqlite3_changes(Db()) > 0;
}

bool PutFile(int64_t item, const char* role, const std::string& name, const std::string& bytes) {
    StoreStatement s(Db(), "INSERT INTO ugc_files (item_id, role, name, bytes) VALUES (?1, ?2, ?3, ?4)");
    s.Bind(1, item).Bind(2, std::string(role)).Bind(3, name).BindBlob(4, bytes.data(), bytes.size());
    return s.Step() == SQLITE_DONE;
}

bool DropFiles(int64_t item, const char* role) {
    StoreStatement s(Db(), "DELETE FROM ugc_files WHERE item_id = ?1 AND role = ?2");
    s.Bind(1, item).Bind(2, std::string(role));
    return s.Step() == SQLITE_DONE;
}

bool Exec(const char* sql) { return sqlite3_exec(Db(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Applies a pending update in one transaction; false leaves the item as it
// was.
bool Apply(StoreUGCUpdateHandle update) {
    StoreStatement u(Db(),
                     "SELECT item_id, title, description, visibility, tags, content_folder, preview_path"
                     " FROM workshop_updates WHERE handle = ?1 AND submitted = 0");
    u.Bind(1, static_cast<int64_t>(update));
    if (u.Step() != SQLITE_ROW) return false;
    const int64_t item = sqlite3_column_int64(u.get(), 0);
    // The files first, outside the transaction: reading them may fail.
    std::vector<std::pair<std::string, std::string>> content;
    const bool hasContent = sqlite3_column_type(u.get(), 5) != SQLITE_NULL;
    if (hasContent) {
        const std::string folder = ColumnText(u.get(), 5);
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) return false;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            std::string bytes;
            if (name == "." || name == "..") continue;
            if (ReadFileBytes(folder + "/" + name, &bytes)) content.emplace_back(name, std::move(bytes));
        }
        closedir(dir);
        std::sort(content.begin(), content.end());
    }
    std::string preview;
    const bool hasPreview = sqlite3_column_type(u.get(), 6) != SQLITE_NULL;
    const std::string previewPath = ColumnText(u.get(), 6);
    if (hasPreview && !ReadFileBytes(previewPath, &preview)) return false;
    if (!Exec("BEGIN IMMEDIATE")) return false;
    StoreStatement set(Db(),
                       "UPDATE workshop_items SET title = coalesce(?2, title),"
                       " description = coalesce(?3, description), visibility = coalesce(?4, visibility),"
                       " tags = coalesce(?5, tags), time_updated = ?6 WHERE id = ?1");
    set.Bind(1, item).Bind(6, static_cast<int64_t>(std::time(nullptr)));
    for (int c = 1; c <= 4; ++c) {
        if (sqlite3_column_type(u.get(), c) != SQLITE_NULL)
            sqlite3_bind_value(set.get(), c + 1, sqlite3_column_value(u.get(), c));
    }
    bool ok = set.Step() == SQLITE_DONE;
    if (ok && hasContent) {
        ok = DropFiles(item, "content");
        for (const auto& [name, bytes] : content) ok = ok && PutFile(item, "content", name, bytes);
    }
    if (ok && hasPreview) {
        const size_t cut = previewPath.rfind('/');
        ok = DropFiles(item, "preview") &&
             PutFile(item, "preview", cut == std::string::npos ? previewPath : previewPath.substr(cut + 1), preview);
    }
    StoreStatement done(Db(), "UPDATE workshop_updates SET submitted = 1 WHERE handle = ?1");
    done.Bind(1, static_cast<int64_t>(update));
    ok = ok && done.Step() == SQLITE_DONE;
    if (ok && Exec("COMMIT")) return true;
    Exec("ROLLBACK");
    return false;
}

class Ugc final : public ISteamUGC {
  public:
    StoreUGCQueryHandle CreateQueryUserUGCRequest(uint32_t accountId, int32_t listType, int32_t, int32_t,
                                                  uint32_t creatorApp, uint32_t consumerApp, uint32_t page) override {
        if (!StoreService_Started() || page == 0) return 0;
        Query q;
        q.byUser = true;
        q.account = accountId;
        q.listType = listType;
        q.creatorApp = creatorApp;
        q.consumerApp = consumerApp;
        q.page = page;
        g_queries[g_nextQuery] = q;
        return g_nextQuery++;
    }
    StoreUGCQueryHandle CreateQueryAllUGCRequest(int32_t queryType, int32_t, uint32_t creatorApp, uint32_t consumerApp,
                                                 uint32_t page) override {
        if (!StoreService_Started() || page == 0) return 0;
        Query q;
        q.queryType = queryType;
        q.creatorApp = creatorApp;
        q.consumerApp = consumerApp;
        q.page = page;
        g_queries[g_nextQuery] = q;
        return g_nextQuery++;
    }
    StoreCallHandle SendQueryUGCRequest(StoreUGCQueryHandle query) override {
        const auto it = g_queries.find(query);
        if (!StoreService_Started() || it == g_queries.end()) return 0;
        SteamUGCQueryCompleted_t r{};
        r.query = query;
        r.result = kStoreResultOK;
        r.totalMatchingResults = Run(it->second);
        r.numResultsReturned = static_cast<uint32_t>(it->second.results.size());
        return StoreService_Answer(SteamUGCQueryCompleted_t::kCallbackId, &r, sizeof r);
    }
    bool GetQueryUGCResult(StoreUGCQueryHandle query, uint32_t index, SteamUGCDetails_t* details) override {
        const auto it = g_queries.find(query);
        if (it == g_queries.end() || details == nullptr || index >= it->second.results.size()) return false;
        *details = it->second.results[index];
        return true;
    }
    bool ReleaseQueryUGCRequest(StoreUGCQueryHandle query) override { return g_queries.erase(query) > 0; }
    bool AddRequiredTag(StoreUGCQueryHandle query, const char* tag) override {
        return Edit(
            query, [&](Query& q) { q.required.push_back(tag); }, tag);
    }
    bool AddExcludedTag(StoreUGCQueryHandle query, const char* tag) override {
        return Edit(
            query, [&](Query& q) { q.excluded.push_back(tag); }, tag);
    }
    bool SetReturnLongDescription(StoreUGCQueryHandle query, bool) override { return Known(query); }
    bool SetReturnTotalOnly(StoreUGCQueryHandle query, bool) override { return Known(query); }
    bool SetAllowCachedResponse(StoreUGCQueryHandle query, uint32_t) override { return Known(query); }
    bool SetCloudFileNameFilter(StoreUGCQueryHandle query, const char* name) override {
        return Edit(
            query, [&](Query& q) { q.fileName = name; }, name);
    }
    bool SetMatchAnyTag(StoreUGCQueryHandle query, bool any) override {
        return Edit(
            query, [&](Query& q) { q.matchAny = any; }, "");
    }
    bool SetSearchText(StoreUGCQueryHandle query, const char* text) override {
        return Edit(
            query, [&](Query& q) { q.searchText = text; }, text);
    }
    bool SetRankedByTrendDays(StoreUGCQueryHandle query, uint32_t) override { return Known(query); }

    StoreCallHandle RequestUGCDetails(StorePublishedFileId item, uint32_t) override {
        if (!StoreService_Started()) return 0;
        SteamUGCRequestUGCDetailsResult_t r{};
        if (!Details(item, &r.details)) {
            r.details.publishedFileId = item;
            r.details.result = kStoreResultFail;
        }
        return StoreService_Answer(SteamUGCRequestUGCDetailsResult_t::kCallbackId, &r, sizeof r);
    }

    StoreCallHandle CreateItem(uint32_t consumerApp, int32_t fileType) override {
        if (!StoreService_Started()) return 0;
        CreateItemResult_t r{};
        r.result = kStoreResultNoConnection;
        if (StoreService_LoggedOn()) {
            const int64_t now = std::time(nullptr);
            StoreStatement s(Db(),
                             "INSERT INTO workshop_items (owner, creator_app_id, consumer_app_id, file_type,"
                             " time_created, time_updated) VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
            s.Bind(1, static_cast<int64_t>(StoreService_SteamId()))
                .Bind(2, StoreService_AppId())
                .Bind(3, consumerApp)
                .Bind(4, fileType)
                .Bind(5, now);
            r.result = s.Step() == SQLITE_DONE ? kStoreResultOK : kStoreResultFail;
            if (r.result == kStoreResultOK) r.publishedFileId = static_cast<uint64_t>(sqlite3_last_insert_rowid(Db()));
        }
        return StoreService_Answer(CreateItemResult_t::kCallbackId, &r, sizeof r);
    }

    StoreUGCUpdateHandle StartItemUpdate(uint32_t consumerApp, StorePublishedFileId item) override {
        if (!StoreService_Started()) return 0;
        StoreStatement own(Db(), "SELECT 1 FROM workshop_items WHERE id = ?1 AND owner = ?2 AND consumer_app_id = ?3");
        own.Bind(1, static_cast<int64_t>(item))
            .Bind(2, static_cast<int64_t>(StoreService_SteamId()))
            .Bind(3, consumerApp);
        if (own.Step() != SQLITE_ROW) return 0;
        StoreStatement s(Db(), "INSERT INTO workshop_updates (item_id) VALUES (?1)");
        s.Bind(1, static_cast<int64_t>(item));
        return s.Step() == SQLITE_DONE ? static_cast<StoreUGCUpdateHandle>(sqlite3_last_insert_rowid(Db())) : 0;
    }
    bool SetItemTitle(StoreUGCUpdateHandle update, const char* title) override {
        return title != nullptr && std::strlen(title) < sizeof SteamUGCDetails_t::title &&
               SetUpdate(update, "title", std::string(title));
    }
    bool SetItemDescription(StoreUGCUpdateHandle update, const char* description) override {
        return description != nullptr && std::strlen(description) < sizeof SteamUGCDetails_t::description &&
               SetUpdate(update, "description", std::string(description));
    }
    bool SetItemVisibility(StoreUGCUpdateHandle update, int32_t visibility) override {
        return visibility >= 0 && visibility <= 2 && SetUpdate(update, "visibility", static_cast<int64_t>(visibility));
    }
    bool SetItemTags(StoreUGCUpdateHandle update, const StoreStringArray* tags) override {
        if (tags == nullptr || tags->count < 0) return false;
        for (int32_t i = 0; i < tags->count; ++i) {
            // A tag is one list element: no separator inside.
            if (tags->strings[i] != nullptr && std::strchr(tags->strings[i], ',') != nullptr) return false;
        }
        return SetUpdate(update, "tags", JoinTags(tags));
    }
    bool SetItemContent(StoreUGCUpdateHandle update, const char* folder) override {
        return folder != nullptr && IsFolder(folder) && SetUpdate(update, "content_folder", std::string(folder));
    }
    bool SetItemPreview(StoreUGCUpdateHandle update, const char* file) override {
        struct stat st;
        return file != nullptr && stat(file, &st) == 0 && S_ISREG(st.st_mode) &&
               SetUpdate(update, "preview_path", std::string(file));
    }
    StoreCallHandle SubmitItemUpdate(StoreUGCUpdateHandle update, const char*) override {
        if (!StoreService_Started()) return 0;
        SubmitItemUpdateResult_t r{};
        r.result = !StoreService_LoggedOn() ? kStoreResultNoConnection
                   : Apply(update)          ? kStoreResultOK
                                            : kStoreResultFail;
        return StoreService_Answer(SubmitItemUpdateResult_t::kCallbackId, &r, sizeof r);
    }
    int32_t GetItemUpdateProgress(StoreUGCUpdateHandle update, uint64_t* processed, uint64_t* total) override {
        if (processed != nullptr) *processed = 0;
        if (total != nullptr) *total = 0;
        if (!StoreService_Started()) return kStoreUpdateStatusInvalid;
        StoreStatement s(Db(), "SELECT submitted, item_id FROM workshop_updates WHERE handle = ?1");
        s.Bind(1, static_cast<int64_t>(update));
        if (s.Step() != SQLITE_ROW) return kStoreUpdateStatusInvalid;
        if (sqlite3_column_int64(s.get(), 0) == 0) return kStoreUpdateStatusPreparingConfig;
        // A submitted update has sent its whole content.
        const uint64_t bytes =
            static_cast<uint64_t>(ContentBytes(static_cast<uint64_t>(sqlite3_column_int64(s.get(), 1))));
        if (processed != nullptr) *processed = bytes;
        if (total != nullptr) *total = bytes;
        return kStoreUpdateStatusCommittingChanges;
    }

    StoreCallHandle SubscribeItem(StorePublishedFileId item) override {
        if (!StoreService_Started()) return 0;
        RemoteStorageSubscribePublishedFileResult_t r{};
        r.publishedFileId = item;
        r.result = kStoreResultFail;
        SteamUGCDetails_t d{};
        if (!StoreService_LoggedOn()) {
            r.result = kStoreResultNoConnection;
        } else if (Details(item, &d)) {
            StoreStatement s(Db(),
                             "INSERT OR IGNORE INTO workshop_subscriptions (steam_id, item_id, time_added)"
                             " VALUES (?1, ?2, ?3)");
            s.Bind(1, static_cast<int64_t>(StoreService_SteamId()))
                .Bind(2, static_cast<int64_t>(item))
                .Bind(3, static_cast<int64_t>(std::time(nullptr)));
            if (s.Step() == SQLITE_DONE) r.result = kStoreResultOK;
        }
        const StoreCallHandle call =
            StoreService_Answer(RemoteStorageSubscribePublishedFileResult_t::kCallbackId, &r, sizeof r);
        if (r.result == kStoreResultOK && Install(item)) {
            const ItemInstalled_t installed{StoreService_AppId(), item};
            StoreService_Post(ItemInstalled_t::kCallbackId, &installed, sizeof installed, false, 0);
        }
        return call;
    }
    StoreCallHandle UnsubscribeItem(StorePublishedFileId item) override {
        if (!StoreService_Started()) return 0;
        RemoteStorageUnsubscribePublishedFileResult_t r{};
        r.publishedFileId = item;
        StoreStatement s(Db(), "DELETE FROM workshop_subscriptions WHERE steam_id = ?1 AND item_id = ?2");
        s.Bind(1, static_cast<int64_t>(StoreService_SteamId())).Bind(2, static_cast<int64_t>(item));
        r.result = !StoreService_LoggedOn()                               ? kStoreResultNoConnection
                   : s.Step() == SQLITE_DONE && sqlite3_changes(Db()) > 0 ? kStoreResultOK
                                                                          : kStoreResultFail;
        return StoreService_Answer(RemoteStorageUnsubscribePublishedFileResult_t::kCallbackId, &r, sizeof r);
    }
    uint32_t GetNumSubscribedItems() override { return GetSubscribedItems(nullptr, UINT32_MAX); }
    uint32_t GetSubscribedItems(StorePublishedFileId* items, uint32_t max) override {
        if (!StoreService_Started()) return 0;
        StoreStatement s(Db(), "SELECT item_id FROM workshop_subscriptions WHERE steam_id = ?1 ORDER BY item_id");
        s.Bind(1, static_cast<int64_t>(StoreService_SteamId()));
        uint32_t n = 0;
        while (n < max && s.Step() == SQLITE_ROW) {
            if (items != nullptr) items[n] = static_cast<StorePublishedFileId>(sqlite3_column_int64(s.get(), 0));
            ++n;
        }
        return n;
    }
    uint32_t GetItemState(StorePublishedFileId item) override {
        if (!StoreService_Started() || !Subscribed(item)) return 0;
        return kStoreItemStateSubscribed | (IsFolder(InstallFolder(item)) ? kStoreItemStateInstalled : 0u);
    }
    bool GetItemInstallInfo(StorePublishedFileId item, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                            uint32_t* timeStamp) override {
        if ((GetItemState(item) & kStoreItemStateInstalled) == 0 || folder == nullptr || folderSize == 0) return false;
        const std::string path = InstallFolder(item);
        if (path.size() >= folderSize) return false;
        Field(folder, folderSize, path);
        SteamUGCDetails_t d{};
        Details(item, &d);
        if (sizeOnDisk != nullptr) *sizeOnDisk = static_cast<uint64_t>(ContentBytes(item));
        if (timeStamp != nullptr) *timeStamp = d.timeUpdated;
        return true;
    }
    bool GetItemDownloadInfo(StorePublishedFileId item, uint64_t* downloaded, uint64_t* total) override {
        if (!StoreService_Started() || !Subscribed(item)) return false;
        const uint64_t bytes = static_cast<uint64_t>(ContentBytes(item));
        if (downloaded != nullptr) *downloaded = bytes;
        if (total != nullptr) *total = bytes;
        return true;
    }

  private:
    static bool Known(StoreUGCQueryHandle query) { return g_queries.count(query) != 0; }
    template <class F>
    static bool Edit(StoreUGCQueryHandle query, F change, const char* text) {
        const auto it = g_queries.find(query);
        if (it == g_queries.end() || text == nullptr) return false;
        change(it->second);
        return true;
    }
};

Ugc g_ugc;

}  // namespace

ISteamUGC* StoreWorkshop_Interface() { return &g_ugc; }

void StoreWorkshop_Forget() {
    g_queries.clear();
    g_nextQuery = 1;
}

StorePublishedFileId StoreWorkshop_PublishCloudFile(const char* file, const char* preview, uint32_t appId,
                                                    const char* title, const char* description, int32_t visibility,
                                                    const StoreStringArray* tags, int32_t fileType) {
    auto cloudBytes = [](const char* name, std::string* bytes) {
        StoreStatement s(Db(), "SELECT bytes FROM cloud_files WHERE app_id = ?1 AND name = ?2");
        s.Bind(1, StoreService_AppId()).Bind(2, std::string(name));
        if (s.Step() != SQLITE_ROW) return false;
        const void* b = sqlite3_column_blob(s.get(), 0);
        bytes->assign(b != nullptr ? static_cast<const char*>(b) : "",
                      static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
        return true;
    };
    std::string content, shown;
    const bool withPreview = preview != nullptr && preview[0] != '\0';
    if (file == nullptr || !cloudBytes(file, &content) || (withPreview && !cloudBytes(preview, &shown))) return 0;
    if (!Exec("BEGIN IMMEDIATE")) return 0;
    const int64_t now = std::time(nullptr);
    StoreStatement s(Db(),
                     "INSERT INTO workshop_items (owner, creator_app_id, consumer_app_id, file_type, title,"
                     " description, visibility, tags, file_name, time_created, time_updated)"
                     " VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)");
    s.Bind(1, static_cast<int64_t>(StoreService_SteamId()))
        .Bind(2, appId)
        .Bind(3, fileType)
        .Bind(4, std::string(title != nullptr ? title : ""))
        .Bind(5, std::string(description != nullptr ? description : ""))
        .Bind(6, visibility)
        .Bind(7, JoinTags(tags))
        .Bind(8, std::string(file))
        .Bind(9, now);
    bool ok = s.Step() == SQLITE_DONE;
    const int64_t item = sqlite3_last_insert_rowid(Db());
    ok = ok && PutFile(item, "content", file, content) && (!withPreview || PutFile(item, "preview", preview, shown));
    if (ok && Exec("COMMIT")) return static_cast<StorePublishedFileId>(item);
    Exec("ROLLBACK");
    return 0;
}

int32_t StoreWorkshop_DownloadTo(StoreUGCHandle file, const char* path, RemoteStorageDownloadUGCResult_t* r) {
    StoreStatement s(Db(),
                     "SELECT u.name, u.bytes, i.owner FROM ugc_files u JOIN workshop_items i ON i.id = u.item_id"
                     " WHERE u.handle = ?1");
    s.Bind(1, static_cast<int64_t>(file));
    if (path == nullptr || s.Step() != SQLITE_ROW) return kStoreResultFail;
    Field(r->fileName, sizeof r->fileName, ColumnText(s.get(), 0));
    r->sizeInBytes = sqlite3_column_bytes(s.get(), 1);
    r->steamIdOwner = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 2));
    r->appId = StoreService_AppId();
    return WriteFileBytes(path, sqlite3_column_blob(s.get(), 1), static_cast<size_t>(r->sizeInBytes))
               ? kStoreResultOK
               : kStoreResultFail;
}
