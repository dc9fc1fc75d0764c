// The local store service's leaderboards: boards and their entries in the
// database (tables in StoreService.h), the catalogue's boards made at the
// start, ranks computed from the board's sort method at each download, and
// the downloaded entry sets kept in memory for GetDownloadedLeaderboardEntry.
#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "Platform/Store/local/StoreDatabase.h"
#include "Platform/Store/local/StoreModules.h"
#include "Platform/Store/local/StoreService.h"

namespace {

// Names are 1 to 127 bytes, as the client's own.
constexpr size_t kMaxNameBytes = 127;
// Downloads kept readable; the oldest goes first.
constexpr size_t kKeptDownloads = 64;

struct Entry {
    uint64_t steamId = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
};

struct Download {
    StoreEntriesHandle handle = 0;
    std::vector<LeaderboardEntry_t> entries;
    std::vector<std::vector<int32_t>> details;
};

struct Board {
    int64_t id = 0;
    int32_t sortMethod = kLeaderboardSortDescending;
};

std::deque<Download> g_downloads;
StoreEntriesHandle g_nextEntries = 1;
std::string g_name;  // the text GetLeaderboardName answers

bool ValidName(const char* name) {
    if (name == nullptr) return false;
    const size_t n = strnlen(name, kMaxNameBytes + 1);
    return n > 0 && n <= kMaxNameBytes;
}

// The board of the running application with that handle.
bool FindBoard(StoreLeaderboardHandle handle, Board* board) {
    if (handle == 0 || handle > INT64_MAX) return false;
    StoreStatement s(StoreService_Database(), "SELECT id, sort_method FROM leaderboards WHERE id = ?1 AND app_id = ?2");
    s.Bind(1, static_cast<int64_t>(handle)).Bind(2, StoreService_AppId());
    if (s.Step() != SQLITE_ROW) return false;
    board->id = sqlite3_column_int64(s.get(), 0);
    board->sortMethod = static_cast<int32_t>(sqlite3_column_int64(s.get(), 1));
    return true;
}

// The board's entries best first: by score in the board's order, an earlier
// entry first among equal scores.
std::vector<Entry> Ranked(const Board& board) {
    const char* sql = board.sortMethod == kLeaderboardSortAscending
                          ? "SELECT steam_id, score, details FROM leaderboard_entries WHERE leaderboard_id = ?1"
                            " ORDER BY score ASC, rowid ASC"
                          : "SELECT steam_id, score, details FROM leaderboard_entries WHERE leaderboard_id = ?1"
                            " ORDER BY score DESC, rowid ASC";
    StoreStatement s(StoreService_Database(), sql);
    s.Bind(1, board.id);
    std::vector<Entry> out;
    while (s.Step() == SQLITE_ROW) {
        Entry e;
        e.steamId = static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0));
        const int64_t score = sqlite3_column_int64(s.get(), 1);
        e.score = static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
        const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(s.get(), 2));
        const int bytes = sqlite3_column_bytes(s.get(), 2);
        // Whole little-endian int32 details; a trailing part is not one.
        for (int at = 0; blob != nullptr && at + 4 <= bytes; at += 4) {
            e.details.push_back(static_cast<int32_t>(static_cast<uint32_t>(blob[at]) | blob[at + 1] << 8 |
                                                     blob[at + 2] << 16 | static_cast<uint32_t>(blob[at + 3]) << 24));
        }
        out.push_back(std::move(e));
    }
    return out;
}

// 1-based rank of the user in a ranked list; 0 when absent.
int32_t RankOf(const std::vector<Entry>& ranked, uint64_t steamId) {
    for (size_t i = 0; i < ranked.size(); ++i) {
        if (ranked[i].steamId == steamId) return static_cast<int32_t>(i + 1);
    }
    return 0;
}

bool Better(int32_t sortMethod, int32_t score, int32_t than) {
    return sortMethod == kLeaderboardSortAscending ? score < than : score > than;
}

// The user's friends (and the user), by id.
std::vector<uint64_t> FriendsAndUser() {
    std::vector<uint64_t> ids{StoreService_SteamId()};
    StoreStatement s(StoreService_Database(), "SELECT steam_id FROM users WHERE friend != 0");
    while (s.Step() == SQLITE_ROW) ids.push_back(static_cast<uint64_t>(sqlite3_column_int64(s.get(), 0)));
    return ids;
}

bool MakeBoard(uint32_t app, const std::string& name, int64_t sort, int64_t display) {
    StoreStatement s(StoreService_Database(),
                     "INSERT OR IGNORE INTO leaderboards (app_id, name, sort_method, display_type)"
                     " VALUES (?1, ?2, ?3, ?4)");
    s.Bind(1, app).Bind(2, name).Bind(3, sort).Bind(4, display);
    return s.Step() == SQLITE_DONE;
}

}  // namespace

void StoreBoards_Forget() {
    g_downloads.clear();
    g_nextEntries = 1;
    g_name.clear();
}

void StoreBoards_MakeCatalogued(uint32_t appId) {
    const std::string path = StoreService_LibraryFolder() + "/store_catalogue.json";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;  // no catalogue: nothing to make
    std::string text;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    std::fclose(f);
    json_tokener* tok = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    const bool whole =
        json_tokener_get_error(tok) == json_tokener_success && json_tokener_get_parse_end(tok) == text.size();
    json_tokener_free(tok);
    json_object* boards = nullptr;
    std::string why;
    if (!whole || !json_object_is_type(root, json_type_object)) {
        why = "is not one JSON object";
    } else if (json_object_object_get_ex(root, "leaderboards", &boards) &&
               !json_object_is_type(boards, json_type_array)) {
        why = "has \"leaderboards\" that is not an array";
    }
    const size_t count = why.empty() && boards != nullptr ? json_object_array_length(boards) : 0;
    for (size_t i = 0; i < count && why.empty(); ++i) {
        json_object* b = json_object_array_get_idx(boards, i);
        json_object *name = nullptr, *sort = nullptr, *display = nullptr;
        const bool ok = json_object_is_type(b, json_type_object) && json_object_object_get_ex(b, "name", &name) &&
                        json_object_is_type(name, json_type_string) && json_object_object_get_ex(b, "sort", &sort) &&
                        json_object_is_type(sort, json_type_int) && json_object_object_get_ex(b, "display", &display) &&
                        json_object_is_type(display, json_type_int);
        const int64_t method = ok ? json_object_get_int64(sort) : 0;
        if (!ok || !ValidName(json_object_get_string(name)) ||
            (method != kLeaderboardSortAscending && method != kLeaderboardSortDescending)) {
            why = "has a leaderboard that is not {\"name\": 1 to 127 bytes, \"sort\": 1 or 2, \"display\": a number}";
        } else if (!MakeBoard(appId, json_object_get_string(name), method, json_object_get_int64(display))) {
            why = "lists a leaderboard the database does not take (" +
                  std::string(sqlite3_errmsg(StoreService_Database())) + ")";
        }
    }
    json_object_put(root);
    if (!why.empty()) {
        std::fprintf(stderr, "Store service: %s %s; its leaderboards are not all made\n", path.c_str(), why.c_str());
    }
}

StoreCallHandle StoreBoards_Find(const char* name, bool create, int32_t sortMethod, int32_t displayType) {
    if (!StoreService_Started() || !ValidName(name)) return 0;
    LeaderboardFindResult_t answer{0, 0};
    if (create && sortMethod != kLeaderboardSortAscending && sortMethod != kLeaderboardSortDescending) {
        StoreService_Warn("leaderboard " + std::string(name) + " is not made: its sort method is neither 1 nor 2");
    } else if (create && !MakeBoard(StoreService_AppId(), name, sortMethod, displayType)) {
        StoreService_Warn("leaderboard " + std::string(name) +
                          " cannot be made: " + sqlite3_errmsg(StoreService_Database()));
    }
    StoreStatement s(StoreService_Database(), "SELECT id FROM leaderboards WHERE app_id = ?1 AND name = ?2");
    s.Bind(1, StoreService_AppId()).Bind(2, std::string(name));
    if (s.Step() == SQLITE_ROW) {
        answer.leaderboard = static_cast<StoreLeaderboardHandle>(sqlite3_column_int64(s.get(), 0));
        answer.found = 1;
    }
    return StoreService_Answer(LeaderboardFindResult_t::kCallbackId, &answer, sizeof answer);
}

const char* StoreBoards_Name(StoreLeaderboardHandle board) {
    g_name.clear();
    if (!StoreService_Started() || board == 0 || board > INT64_MAX) return g_name.c_str();
    StoreStatement s(StoreService_Database(), "SELECT name FROM leaderboards WHERE id = ?1 AND app_id = ?2");
    s.Bind(1, static_cast<int64_t>(board)).Bind(2, StoreService_AppId());
    if (s.Step() == SQLITE_ROW && sqlite3_column_type(s.get(), 0) == SQLITE_TEXT) {
        g_name.assign(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)),
                      static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
    }
    return g_name.c_str();
}

StoreCallHandle StoreBoards_Upload(StoreLeaderboardHandle handle, int32_t method, int32_t score, const int32_t* details,
                                   int32_t detailCount) {
    if (!StoreService_Started()) return 0;
    LeaderboardScoreUploaded_t answer{0, handle, score, 0, 0, 0};
    Board board;
    const uint64_t user = StoreService_SteamId();
    if (StoreService_LoggedOn() && FindBoard(handle, &board) &&
        (method == kLeaderboardUploadKeepBest || method == kLeaderboardUploadForceUpdate)) {
        const std::vector<Entry> before = Ranked(board);
        const int32_t previous = RankOf(before, user);
        const bool write = previous == 0 || method == kLeaderboardUploadForceUpdate ||
                           Better(board.sortMethod, score, before[static_cast<size_t>(previous - 1)].score);
        bool stored = true;
        if (write) {
            const int32_t n = details != nullptr ? std::clamp(detailCount, 0, kLeaderboardDetailsMax) : 0;
            std::vector<uint8_t> blob;
            for (int32_t i = 0; i < n; ++i) {
                const auto v = static_cast<uint32_t>(details[i]);
                for (int shift = 0; shift < 32; shift += 8) blob.push_back(static_cast<uint8_t>(v >> shift));
            }
            StoreStatement s(StoreService_Database(),
                             "INSERT INTO leaderboard_entries (leaderboard_id, steam_id, score, details)"
                             " VALUES (?1, ?2, ?3, ?4) ON CONFLICT (leaderboard_id, steam_id) DO UPDATE SET"
                             " score = excluded.score, details = excluded.details");
            s.Bind(1, board.id)
                .Bind(2, static_cast<int64_t>(user))
                .Bind(3, score)
                .BindBlob(4, blob.data(), blob.size());
            stored = s.Step() == SQLITE_DONE;
            if (!stored) StoreService_Warn("the score could not be stored: " + s.Error());
        }
        if (stored) {
            answer.success = 1;
            answer.scoreChanged = write ? 1 : 0;
            answer.globalRankPrevious = previous;
            answer.globalRankNew = write ? RankOf(Ranked(board), user) : previous;
        }
    }
    return StoreService_Answer(LeaderboardScoreUploaded_t::kCallbackId, &answer, sizeof answer);
}

StoreCallHandle StoreBoards_Download(StoreLeaderboardHandle handle, int32_t type, int32_t start, int32_t end) {
    if (!StoreService_Started()) return 0;
    Board board;
    LeaderboardScoresDownloaded_t answer{handle, 0, 0};
    if (FindBoard(handle, &board)) {
        const std::vector<Entry> ranked = Ranked(board);
        const int64_t n = static_cast<int64_t>(ranked.size());
        // Ranks first..last, 1-based, clamped to the board.
        int64_t first = 1, last = 0;
        std::vector<uint64_t> only;
        if (type == kLeaderboardDownloadGlobal) {
            first = std::max<int64_t>(start, 1);
            last = std::min<int64_t>(end, n);
        } else if (type == kLeaderboardDownloadAroundUser) {
            const int64_t mine = RankOf(ranked, StoreService_SteamId());
            if (mine > 0) {
                first = std::max<int64_t>(mine + start, 1);
                last = std::min<int64_t>(mine + end, n);
            }
        } else if (type == kLeaderboardDownloadFriends) {
            only = FriendsAndUser();
            last = n;
        }
        Download d;
        for (int64_t rank = first; rank <= last; ++rank) {
            const Entry& e = ranked[static_cast<size_t>(rank - 1)];
            if (type == kLeaderboardDownloadFriends && std::find(only.begin(), only.end(), e.steamId) == only.end())
                continue;
            d.entries.push_back(
                {e.steamId, static_cast<int32_t>(rank), e.score, static_cast<int32_t>(e.details.size()), 0});
            d.details.push_back(e.details);
        }
        d.handle = g_nextEntries++;
        answer.entries = d.handle;
        answer.entryCount = static_cast<int32_t>(d.entries.size());
        g_downloads.push_back(std::move(d));
        if (g_downloads.size() > kKeptDownloads) g_downloads.pop_front();
    }
    return StoreService_Answer(LeaderboardScoresDownloaded_t::kCallbackId, &answer, sizeof answer);
}

bool StoreBoards_Entry(StoreEntriesHandle entries, int32_t index, LeaderboardEntry_t* entry, int32_t* details,
                       int32_t detailsMax) {
    for (const Download& d : g_downloads) {
        if (d.handle != entries) continue;
        if (index < 0 || static_cast<size_t>(index) >= d.entries.size()) return false;
        if (entry != nullptr) *entry = d.entries[static_cast<size_t>(index)];
        const std::vector<int32_t>& mine = d.details[static_cast<size_t>(index)];
        const size_t n =
            details != nullptr && detailsMax > 0 ? std::min(mine.size(), static_cast<size_t>(detailsMax)) : 0;
        std::copy_n(mine.begin(), n, details);
        return true;
    }
    return false;
}
