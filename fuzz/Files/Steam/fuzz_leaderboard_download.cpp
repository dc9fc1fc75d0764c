// Leaderboard download results of any shape through the store layer's
// download handler and the event builder of the asynchronous pass, with the
// client's answers (the entry count, the board's name, each entry, its
// details and its user's persona name) taken from the input through
// interfaces of the harness's own. Nothing may crash or read outside the
// record, and every entries text made must be one JSON object (json-c in its
// strict mode, with UTF-8 validated) whose "entries" array holds
// "num_entries" objects.
//
// Input: u8 flags (1: I/O failure, 2: the result names no pending request),
// i32 entry count, u8 n + n bytes of board name, then per entry: u8 entry
// flags (1: the client does not have it), i32 rank, i32 score, i32 detail
// count, u8 n + n bytes of persona name; the details are the input's next
// bytes, as many as the client is asked for. Missing bytes read as 0.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Object/Object_Async.h"
#include "Files/Steam/steam_leaderboards.h"
#include "Files/Steam/steam_main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "StoreFuzzSupport.h"
#include "support/MiniWorld.h"

namespace {

using storefuzz::Reader;

struct FakeEntry {
    bool missing = false;
    LeaderboardEntry_t entry{};
    std::string persona;
};

Reader* g_In = nullptr;
std::string g_BoardName;
std::vector<FakeEntry> g_Entries;

// The statistics interface as the download handler uses it: the board's
// name and each entry from the input, the details from the bytes that follow.
class FakeStats final : public ISteamUserStats {
  public:
    bool RequestCurrentStats() override { return false; }
    bool StoreStats() override { return false; }
    bool GetStat(const char*, int32_t*) override { return false; }
    bool GetStat(const char*, float*) override { return false; }
    bool SetStat(const char*, int32_t) override { return false; }
    bool SetStat(const char*, float) override { return false; }
    bool UpdateAvgRateStat(const char*, float, double) override { return false; }
    bool GetAchievement(const char*, bool*) override { return false; }
    bool SetAchievement(const char*) override { return false; }
    bool ClearAchievement(const char*) override { return false; }
    bool ResetAllStats(bool) override { return false; }
    StoreCallHandle FindLeaderboard(const char*) override { return 0; }
    StoreCallHandle FindOrCreateLeaderboard(const char*, int32_t, int32_t) override { return 0; }
    const char* GetLeaderboardName(StoreLeaderboardHandle) override { return g_BoardName.c_str(); }
    StoreCallHandle UploadLeaderboardScore(StoreLeaderboardHandle, int32_t, int32_t, const int32_t*, int32_t) override {
        return 0;
    }
    StoreCallHandle DownloadLeaderboardEntries(StoreLeaderboardHandle, int32_t, int32_t, int32_t) override { return 0; }
    bool GetDownloadedLeaderboardEntry(StoreEntriesHandle, int32_t index, LeaderboardEntry_t* entry, int32_t* details,
                                       int32_t detailsMax) override {
        if (index < 0 || static_cast<size_t>(index) >= g_Entries.size() || g_Entries[index].missing) return false;
        *entry = g_Entries[index].entry;
        entry->steamId = static_cast<uint64_t>(index);
        for (int32_t i = 0; i < detailsMax && details != nullptr; ++i) details[i] = g_In->I32();
        return true;
    }
};

class FakeFriends final : public ISteamFriends {
  public:
    const char* GetPersonaName() override { return ""; }
    const char* GetFriendPersonaName(uint64_t steamId) override {
        return steamId < g_Entries.size() ? g_Entries[steamId].persona.c_str() : "";
    }
    bool RequestUserInformation(uint64_t, bool) override { return false; }
    void ActivateGameOverlay(const char*) override {}
    void ActivateGameOverlayToUser(const char*, uint64_t) override {}
    void ActivateGameOverlayToWebPage(const char*) override {}
    void ActivateGameOverlayToStore(uint32_t, int32_t) override {}
};

FakeStats g_Stats;
FakeFriends g_Friends;

bool Setup() {
    SteamInterfaces fakes;
    fakes.userStats = &g_Stats;
    fakes.friends = &g_Friends;
    return storefuzz::BootQuietWorld(fakes);
}

const json_object* Key(const json_object* object, const char* key) {
    json_object* value = nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

// The map's entries text is strict JSON with num_entries objects.
void CheckEvent(int32_t mapIndex) {
    const CDS_Map* map = DsMap_Get(mapIndex);
    if (map == nullptr) std::abort();
    RValue key;
    ZZSetString(&key, "entries");
    const CDS_MapEntry* entries = map->FindEntry(&key);
    ZZSetString(&key, "num_entries");
    const CDS_MapEntry* count = map->FindEntry(&key);
    key.Free();
    if (entries == nullptr || count == nullptr) std::abort();
    if (entries->value.Kind() != KIND_STRING) return;  // a failed download's event
    const char* text = entries->value.GetString();
    const size_t length = std::strlen(text);
    json_tokener* tok = json_tokener_new();
    json_tokener_set_flags(tok, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    json_object* root = json_tokener_parse_ex(tok, text, static_cast<int>(length));
    const bool whole = json_tokener_get_error(tok) == json_tokener_success && json_tokener_get_parse_end(tok) == length;
    json_tokener_free(tok);
    const json_object* list = whole ? Key(root, "entries") : nullptr;
    if (list == nullptr || !json_object_is_type(list, json_type_array) ||
        json_object_array_length(list) != static_cast<size_t>(count->value.val)) {
        std::abort();
    }
    for (size_t i = 0; i < json_object_array_length(list); ++i) {
        const json_object* e = json_object_array_get_idx(list, i);
        if (!json_object_is_type(Key(e, "name"), json_type_string) || Key(e, "score") == nullptr ||
            Key(e, "rank") == nullptr)
            std::abort();
    }
    json_object_put(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    if (size > (1u << 16)) return 0;
    Reader in(data, size);
    g_In = &in;
    const uint8_t flags = in.U8();
    LeaderboardScoresDownloaded_t result{7, 9, in.I32()};
    g_BoardName = in.Text();
    g_Entries.clear();
    const int32_t known = std::min<int32_t>(std::max<int32_t>(result.entryCount, 0), kLeaderboardMaxEntries);
    for (int32_t i = 0; i < known; ++i) {
        FakeEntry e;
        e.missing = (in.U8() & 1) != 0;
        e.entry.globalRank = in.I32();
        e.entry.score = in.I32();
        e.entry.detailCount = in.I32();
        e.persona = in.Text();
        g_Entries.push_back(e);
    }
    const int32_t id = SteamLeaderboards_NewDownloadRequest();
    SteamLeaderboards_OnDownloadResult((flags & 2) != 0 ? id + 1 : id, result, (flags & 1) != 0);
    if (HTTP_REQ_CONTEXT* request = AsyncRequests_Find(id)) {
        int32_t map = -1;
        if (SteamLeaderboards_BuildDownloadEvent(request, nullptr, &map) != 69) std::abort();
        CheckEvent(map);
        DsMap_Destroy(map);
        delete request;
    }
    g_In = nullptr;
    fuzzworld::EndInput();
    return 0;
}
