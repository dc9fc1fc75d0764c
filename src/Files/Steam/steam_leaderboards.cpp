/*
 * Uploads scores to named leaderboards and downloads their entries, first turning each name into a
 * store handle through an asynchronous find. A table remembers the names asked for; a request
 * whose board has no handle yet waits in a queue, which is sent once the find succeeds. Accepted
 * store calls each have a holder in one shared list until the answer arrives. An upload's answer
 * is posted as an event at once, while a download's is copied into an async request, from which
 * SteamLeaderboards_BuildDownloadEvent later makes the event. SteamLeaderboards_CreateTable must
 * run before boards are asked for.
 */
#include "Files/Steam/steam_leaderboards.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Digest.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Object/Object_Async.h"
#include "Files/Steam/steam_main.h"
#include "Files/Support/Support_DS_Builder.h"

namespace {

constexpr size_t kTableGrowth = 64;
constexpr size_t kNameBytes = 128;
// Bytes of a buffer that travel as details: 64 int32s.
constexpr int32_t kDetailBytes = kLeaderboardDetailsMax * 4;
constexpr int32_t kSteamEvent = 69;
// Fills the text slot of a map entry whose value is the number before it.
constexpr const char* kNoText = nullptr;

// A call-result holder: made for one call, deleted once its handler ran (or
// when the table is freed); the list owns them.
class Holder {
  public:
    // Virtual because the list deletes holders through this base, and the call result bound in the
    // derived class must be destroyed with them.
    virtual ~Holder() = default;
};
std::list<std::unique_ptr<Holder>> g_holders;

// Destroys the holder with this address. Holders call it on themselves, so it must be the last
// thing they do: no member may be touched afterwards.
void Drop(Holder* holder) {
    g_holders.remove_if([holder](const std::unique_ptr<Holder>& h) { return h.get() == holder; });
}

// Builds a holder, hands it to the list and returns a plain pointer for issuing or binding the
// call. The object stays at one address while the list changes, which the bound call result relies
// on.
template <class H, class... A>
H* Keep(A&&... args) {
    auto holder = std::make_unique<H>(std::forward<A>(args)...);
    H* raw = holder.get();
    g_holders.push_back(std::move(holder));
    return raw;
}

// One upload or download waiting for its board's handle. isUpload decides which fields count:
// score, postId and details for an upload; requestType, the range and requestId for a download.
struct LeaderboardRequest {
    char name[kNameBytes] = {};
    bool isUpload = false;
    int32_t requestType = 0;
    int32_t score = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t requestId = -1;  // download: the request, looked up by id when sent
    int32_t postId = 0;
    std::vector<int32_t> details;
};

// Null before SteamLeaderboards_CreateTable and after SteamLeaderboards_FreeTable.
std::unique_ptr<std::vector<LeaderboardTableEntry>> g_table;
// Newest first, as the requests are walked.
std::list<LeaderboardRequest> g_queue;
int32_t g_nextPostId = 1;

// Copies at most 127 bytes and zeroes the rest, so the result is terminated even when the name is
// cut. A null name gives an empty one.
void CopyName(char (&out)[kNameBytes], const char* name) {
    std::memset(out, 0, kNameBytes);
    if (name != nullptr) std::memcpy(out, name, strnlen(name, kNameBytes - 1));
}

// The pointer goes into the vector, so it holds only until the next AddEntry or RemoveEntry.
LeaderboardTableEntry* Lookup(const char* name) {
    if (g_table == nullptr) return nullptr;
    for (LeaderboardTableEntry& e : *g_table) {
        if (std::strcmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}

// Appends a board that is not yet found; the table must exist. Capacity grows in steps of 64, so
// the 65th entry raises it to at least 128 and moves the earlier entries.
LeaderboardTableEntry* AddEntry(const char* name, uint8_t createRequested) {
    if (g_table->size() == g_table->capacity()) g_table->reserve(g_table->size() + kTableGrowth);
    g_table->emplace_back();
    LeaderboardTableEntry& e = g_table->back();
    CopyName(e.name, name);
    e.createRequested = createRequested;
    return &e;
}

// Fills the gap with the last entry instead of shifting, so order is not kept: removing A from A,
// B, C leaves C, B. An unknown name or a missing table changes nothing.
void RemoveEntry(const char* name) {
    for (size_t i = 0; g_table != nullptr && i < g_table->size(); ++i) {
        if (std::strcmp((*g_table)[i].name, name) != 0) continue;
        (*g_table)[i] = g_table->back();
        g_table->pop_back();
        return;
    }
}

ISteamUserStats* Stats() { return Steam_Interfaces().userStats; }

// True also means that the user stats interface is present, which lets the code behind this test
// call through Stats() directly.
bool LoggedOn() {
    ISteamUser* user = Steam_Interfaces().user;
    return user != nullptr && Stats() != nullptr && user->BLoggedOn();
}

// A name the client can hold: shorter than 128 bytes.
bool NameFits(const char* name) {
    // The scan stops at 128 bytes, so a name of 127 passes and one of 128 is refused. Without the
    // test CopyName would cut the name, and a later Lookup with the full name would miss its
    // entry.
    const size_t n = strnlen(name, kNameBytes);
    if (n < kNameBytes) return true;
    g_pDebugConsole->Output("Leaderboard name is too long: a name must be shorter than %d bytes\n",
                            static_cast<int>(kNameBytes));
    return false;
}

const char* BoardName(StoreLeaderboardHandle handle) {
    const char* name = Stats() != nullptr ? Stats()->GetLeaderboardName(handle) : nullptr;
    return name != nullptr ? name : "";
}

// Completes a download request at once with status -1 (it still gets its
// event).
void FailRequest(int32_t requestId) {
    // The request is only marked here; its completion function sees the negative status and builds
    // the failure event. An id that is no longer known is ignored.
    if (HTTP_REQ_CONTEXT* r = AsyncRequests_Find(requestId)) {
        r->httpStatus = -1;
        r->state = ASYNC_STATE_DONE;
    }
}

void OnFindResult(class CLeaderboardFindHandler* holder, const LeaderboardFindResult_t& r, bool ioFailure);

// A holder waiting for the call result P, answered by Self::OnResult.
template <class Self, class P>
class ResultHolder : public Holder {
  protected:
    ResultHolder() : result_(Steam_CallbackRegistry()) {}
    // Binds the answer to this very object, so the holder has to stay in the list until OnResult
    // has run.
    void Wait(StoreCallHandle call) { result_.Set(call, static_cast<Self*>(this), &Self::OnResult); }

  private:
    CCallResult<Self, P> result_;
};

// Carries one name through its find. It keeps its own copy of the name and the create arguments,
// because the answer comes after the caller has returned and a retry issues the same call again.
class CLeaderboardFindHandler : public ResultHolder<CLeaderboardFindHandler, LeaderboardFindResult_t> {
  public:
    CLeaderboardFindHandler(const char* n, bool c, int32_t s, int32_t d) : create(c), sortMethod(s), displayType(d) {
        CopyName(name, n);
    }
    // Issues the find (or find-or-create) and waits for its answer; a
    // refused call ends the find at once as not found.
    void Issue() {
        const StoreCallHandle call =
            create ? Stats()->FindOrCreateLeaderboard(name, sortMethod, displayType) : Stats()->FindLeaderboard(name);
        if (call != 0) {
            Wait(call);
        } else {
            // The null result becomes a zeroed one in OnResult, which OnFindResult reads as not
            // found. That path drops this holder, so nothing may follow here.
            OnResult(nullptr, false);
        }
    }
    void OnResult(LeaderboardFindResult_t* r, bool ioFailure) {
        OnFindResult(this, r != nullptr ? *r : LeaderboardFindResult_t{0, 0}, ioFailure);
    }

    char name[kNameBytes];
    bool create;
    int32_t sortMethod, displayType;
};

class CLeaderboardUploadHandler : public ResultHolder<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> {
  public:
    explicit CLeaderboardUploadHandler(int32_t id) : postId(id) {}
    // A refused call has no answer to wait for.
    void Bind(StoreCallHandle call) { call != 0 ? Wait(call) : Drop(this); }
    void OnResult(LeaderboardScoreUploaded_t* r, bool ioFailure);

    int32_t postId;
};

class CLeaderboardDownloadHandler : public ResultHolder<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> {
  public:
    explicit CLeaderboardDownloadHandler(int32_t id) : requestId(id) {}
    // A refused call ends the download at once, as failed.
    void Bind(StoreCallHandle call) {
        if (call != 0) return Wait(call);
        // The id is a member, so the request is failed before Drop destroys the holder.
        FailRequest(requestId);
        Drop(this);
    }
    void OnResult(LeaderboardScoresDownloaded_t* r, bool ioFailure) {
        SteamLeaderboards_OnDownloadResult(requestId, *r, ioFailure);
        Drop(this);
    }

    int32_t requestId;
};

// The handle of a found board, or 0 while its find is pending (a find is
// issued for a name not seen before).
uint64_t Find(const char* name) {
    // An entry that is present but not found has a find under way, so a second call for the name
    // returns 0 without issuing another.
    if (LeaderboardTableEntry* e = Lookup(name)) return e->found ? e->handle : 0;
    AddEntry(name, 0);
    // A refused find may have removed the entry and freed the holder by the time Issue returns, so
    // neither is used again.
    Keep<CLeaderboardFindHandler>(name, false, 0, 0)->Issue();
    return 0;
}

// Like Find, but able to create the board. A name known only from a plain find still gets one
// create call; createRequested stops further ones, so repeated calls while the first is pending
// just return 0.
uint64_t FindOrCreate(const char* name, int32_t sortMethod, int32_t displayType) {
    LeaderboardTableEntry* e = Lookup(name);
    if (e != nullptr && e->found) return e->handle;
    if (e != nullptr && e->createRequested) return 0;
    if (e == nullptr) {
        AddEntry(name, 1);
    } else {
        e->createRequested = 1;
    }
    Keep<CLeaderboardFindHandler>(name, true, sortMethod, displayType)->Issue();
    return 0;
}

// Sends the score with the keep-best method. Without details the call gets a null pointer and a
// count of 0.
void SendUpload(uint64_t handle, int32_t score, const std::vector<int32_t>& details, int32_t postId) {
    const StoreCallHandle call = Stats()->UploadLeaderboardScore(handle, kLeaderboardUploadKeepBest, score,
                                                                 details.empty() ? nullptr : details.data(),
                                                                 static_cast<int32_t>(details.size()));
    Keep<CLeaderboardUploadHandler>(postId)->Bind(call);
}

void SendDownload(uint64_t handle, int32_t type, int32_t start, int32_t end, int32_t requestId) {
    const StoreCallHandle call = Stats()->DownloadLeaderboardEntries(handle, type, start, end);
    Keep<CLeaderboardDownloadHandler>(requestId)->Bind(call);
}

void SendRequest(const LeaderboardRequest& q, uint64_t handle) {
    if (q.isUpload) {
        g_pDebugConsole->Output("Sending queued LB post: %s, %d \n", BoardName(handle), q.score);
        SendUpload(handle, q.score, q.details, q.postId);
    } else {
        g_pDebugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", q.name, q.requestId, q.requestType,
                                q.rangeStart, q.rangeEnd);
        SendDownload(handle, q.requestType, q.rangeStart, q.rangeEnd, q.requestId);
    }
}

// Sends the waiting requests whose boards now have handles, for whichever board they are, and
// leaves the others queued. As new requests go in at the front, scores 10 and then 20 queued for
// one board go out as 20, then 10.
void SendQueued() {
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        const LeaderboardTableEntry* e = Lookup(it->name);
        if (e == nullptr || !e->found) {
            ++it;
            continue;
        }
        // Moved out first because the erase destroys the queue's element, and the request is still
        // needed for sending.
        const LeaderboardRequest q = std::move(*it);
        it = g_queue.erase(it);
        SendRequest(q, e->handle);
    }
}

// Empties the queue of one board's requests after its find failed. A download has an async request
// that must still complete, so it is failed; an upload has none.
void DropQueued(const char* name) {
    for (auto it = g_queue.begin(); it != g_queue.end();) {
        if (std::strcmp(it->name, name) != 0) {
            ++it;
            continue;
        }
        if (!it->isUpload) FailRequest(it->requestId);
        it = g_queue.erase(it);
    }
}

// Ends a find in one of four ways: the entry is gone, the call failed and is repeated, the board
// was found, or it does not exist. Apart from the repeat, each ends by dropping the holder.
void OnFindResult(CLeaderboardFindHandler* holder, const LeaderboardFindResult_t& r, bool ioFailure) {
    // Looked up again by name, since the entry may have moved or been removed while the call was
    // out.
    LeaderboardTableEntry* e = Lookup(holder->name);
    if (e == nullptr) {
        g_pDebugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", holder->name);
    } else if (ioFailure) {
        g_pDebugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", holder->name);
        holder->Issue();
        // The holder is kept for the repeated call. If that call was refused, Issue has already
        // dropped the holder, so it must not be touched here.
        return;
    } else if (r.found != 0) {
        g_pDebugConsole->Output("found leaderboard: %s\n", holder->name);
        // Handle and flag are set before SendQueued, which only sends requests whose entry is
        // marked found.
        e->handle = r.leaderboard;
        e->found = 1;
        SendQueued();
    } else {
        g_pDebugConsole->Output("Failed to find leaderboard \"%s\"\n", holder->name);
        DropQueued(holder->name);
        // Forgetting the name lets a later request for it issue a new find.
        RemoveEntry(holder->name);
    }
    Drop(holder);
}

// Reports the finished upload as an event, for failures too: success and updated then stay 0. A
// score the store accepted without changing the board gives success 1 and updated 0. The post_id
// is the value SteamLeaderboards_UploadScore returned, so the script can match the two.
void CLeaderboardUploadHandler::OnResult(LeaderboardScoreUploaded_t* r, bool ioFailure) {
    const std::string name = BoardName(r->leaderboard);
    int32_t success = 0, updated = 0;
    if (ioFailure) {
        g_pDebugConsole->Output("IO Error uploading score %d to \"%s\"\n", r->score, name.c_str());
    } else if (r->success != 0) {
        updated = r->scoreChanged != 0 ? 1 : 0;
        g_pDebugConsole->Output(updated ? "uploaded score %d to lb %s - score was updated\n"
                                        : "uploaded score %d to lb %s - score was not updated\n",
                                r->score, name.c_str());
        success = 1;
    } else {
        g_pDebugConsole->Output("Failed to upload score %d to \"%s\"\n", r->score, name.c_str());
    }
    // The leading number counts the entries, each a key, a number and a text; it has to change
    // with the list.
    const int32_t map = DsMap_CreateFromEntries(
        6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0, name.c_str(), "success",
        static_cast<double>(success), kNoText, "updated", static_cast<double>(updated), kNoText, "post_id",
        static_cast<double>(postId), kNoText, "score", static_cast<double>(r->score), kNoText);
    Async_PostMapEvent(map, kSteamEvent);
    Drop(this);
}

// The score details from a buffer's written bytes: empty for index -1, a
// missing buffer (said) or nothing written.
std::vector<int32_t> DetailsOf(int32_t bufferIndex) {
    std::vector<int32_t> details;
    if (bufferIndex < 0) return details;
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (buffer == nullptr) {
        g_pDebugConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        return details;
    }
    // The seek position marks the end of the written bytes. It is held within 0 and the buffer's
    // size so the copy cannot read past the data; the inner max keeps the upper bound from falling
    // below the lower.
    int32_t n = std::clamp(buffer->seekPos, 0, std::max(buffer->size, 0));
    if (n < 1 || buffer->GetData() == nullptr) return details;
    if (n > kDetailBytes) {
        g_pDebugConsole->Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", n);
        n = kDetailBytes;
    }
    // Zeroed so that a last, partly filled int32 is padded with zeros: 5 written bytes become 2
    // values, the final 3 bytes being 0.
    uint8_t area[kDetailBytes] = {};
    std::memcpy(area, buffer->GetData(), static_cast<size_t>(n));
    details.resize(static_cast<size_t>((n + 3) / 4));
    std::memcpy(details.data(), area, details.size() * 4);
    return details;
}

// Common path of the three download built-ins. Returns the async request's id, or -1 when logged
// off or the name is too long; the scores come later in the event with that id.
int32_t Download(const char* name, int32_t type, int32_t start, int32_t end) {
    if (!LoggedOn()) {
        g_pDebugConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    if (!NameFits(name)) return -1;
    // Made before the find, because both the sent and the queued path refer to the request by this
    // id.
    const int32_t id = SteamLeaderboards_NewDownloadRequest();
    if (const uint64_t handle = Find(name)) {
        SendDownload(handle, type, start, end, id);
    } else {
        LeaderboardRequest q;
        CopyName(q.name, name);
        q.requestType = type;
        q.rangeStart = start;
        q.rangeEnd = end;
        q.requestId = id;
        g_queue.push_front(std::move(q));
    }
    return id;
}

// The longest prefix of text within max bytes that does not end inside a
// UTF-8 sequence.
std::string CutName(const char* text) {
    // Looks one byte past the limit to tell a text that just fits from one that must be cut.
    size_t n = strnlen(text, kLeaderboardPersonaNameMax + 1);
    if (n > kLeaderboardPersonaNameMax) {
        // text[n] is the first byte left out. While it is a continuation byte the cut lies inside
        // a character, so the cut moves back to that character's lead byte and the whole character
        // is dropped.
        n = kLeaderboardPersonaNameMax;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    return std::string(text, n);
}

// The length of the well-formed UTF-8 sequence at s (n bytes left), or 0.
size_t Utf8Length(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    size_t len = 0;
    // Allowed range of the second byte; a few lead bytes narrow it below.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        // A smaller second byte would be an overlong form of a character that fits in two bytes;
        // the F0 case below does the same for three.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        // Keeps the value at or below U+10FFFF: F4 90 80 80 would be U+110000.
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so s[1] is read only when the sequence fits in the remaining
    // bytes.
    if (len > n || s[1] < lo || s[1] > hi) return 0;
    for (size_t i = 2; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
    }
    return len;
}

}  // namespace

// Starts with an empty table and queue, and post ids count from 1 again.
void SteamLeaderboards_CreateTable() {
    g_table = std::make_unique<std::vector<LeaderboardTableEntry>>();
    g_table->reserve(kTableGrowth);
    g_queue.clear();
    g_nextPostId = 1;
}

// Destroys the waiting holders along with the table their answers would be written to. Afterwards
// Lookup finds no name and the count is -1.
void SteamLeaderboards_FreeTable() {
    g_holders.clear();
    g_queue.clear();
    g_table.reset();
}

int32_t SteamLeaderboards_Count() { return g_table != nullptr ? static_cast<int32_t>(g_table->size()) : -1; }

// A return of 1 means the request was taken, not that the board exists. The outcome goes to the
// console and the table, and uploads or downloads made meanwhile wait in the queue.
int32_t SteamLeaderboards_Create(const char* name, int32_t sortMethod, int32_t displayType) {
    if (!LoggedOn()) {
        g_pDebugConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    if (!NameFits(name) || g_table == nullptr) return 0;
    FindOrCreate(name, sortMethod, displayType);
    return 1;
}

// Returns the post id that the upload event will carry, or -1 when logged off, the name is too
// long or there is no table.
int32_t SteamLeaderboards_UploadScore(const char* name, int32_t score, int32_t bufferIndex) {
    if (!LoggedOn()) {
        g_pDebugConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    if (!NameFits(name) || g_table == nullptr) return -1;
    // Read now, even if the upload has to wait, so later writes to the buffer do not alter the
    // queued details.
    std::vector<int32_t> details = DetailsOf(bufferIndex);
    const int32_t postId = g_nextPostId++;
    if (const uint64_t handle = Find(name)) {
        SendUpload(handle, score, details, postId);
    } else {
        LeaderboardRequest q;
        CopyName(q.name, name);
        q.isUpload = true;
        q.score = score;
        q.postId = postId;
        q.details = std::move(details);
        g_queue.push_front(std::move(q));
    }
    return postId;
}

int32_t SteamLeaderboards_DownloadRange(const char* name, int32_t start, int32_t end) {
    return Download(name, kLeaderboardDownloadGlobal, start, end);
}
int32_t SteamLeaderboards_DownloadAroundUser(const char* name, int32_t start, int32_t end) {
    return Download(name, kLeaderboardDownloadAroundUser, start, end);
}
// The range is passed as 0, 0, as a friends download takes none from the caller.
int32_t SteamLeaderboards_DownloadFriends(const char* name) {
    return Download(name, kLeaderboardDownloadFriends, 0, 0);
}

// Creates the async request with room for one whole LeaderboardDownloadRecord and the event
// builder as its completion function. Only the id is kept here, and later steps look the request
// up by it.
int32_t SteamLeaderboards_NewDownloadRequest() {
    auto* request = new HTTP_REQ_CONTEXT(nullptr, static_cast<int32_t>(sizeof(LeaderboardDownloadRecord)),
                                         SteamLeaderboards_BuildDownloadEvent, nullptr, nullptr, false);
    return request->id;
}

void SteamLeaderboards_OnDownloadResult(int32_t requestId, const LeaderboardScoresDownloaded_t& result,
                                        bool ioFailure) {
    HTTP_REQ_CONTEXT* request = AsyncRequests_Find(requestId);
    // The completion function serves as a type mark: only a request made for a leaderboard
    // download, with room for the record, may have its data treated as one.
    if (request == nullptr || request->onComplete != SteamLeaderboards_BuildDownloadEvent ||
        request->dataCapacity < static_cast<int32_t>(sizeof(LeaderboardDownloadRecord))) {
        g_pDebugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
        return;
    }
    // Set ahead of the failure test, so a failed download also completes and gets its event, with
    // status -1.
    request->state = ASYNC_STATE_DONE;
    request->httpStatus = 1;
    if (ioFailure || Stats() == nullptr) {
        g_pDebugConsole->Output("Download leaderboard scores: IO Failure\n");
        request->httpStatus = -1;
        return;
    }
    // The entries are copied now because the event is built later, from this record alone apart
    // from the persona names.
    auto* record = reinterpret_cast<LeaderboardDownloadRecord*>(request->data);
    std::memset(record, 0, sizeof *record);
    record->leaderboard = result.leaderboard;
    CopyName(record->name, BoardName(result.leaderboard));
    // The record's arrays have a fixed size, so a larger result is cut to kLeaderboardMaxEntries.
    const int32_t n = std::clamp(result.entryCount, 0, kLeaderboardMaxEntries);
    record->entryCount = n;
    g_pDebugConsole->Output("got scores for lb:%s %d entries\n", record->name, n);
    for (int32_t i = 0; i < n; ++i) {
        LeaderboardDetailBlock& block = record->blocks[i];
        if (!Stats()->GetDownloadedLeaderboardEntry(result.entries, i, &record->entries[i], block.details,
                                                    kLeaderboardDetailsMax)) {
            // An entry that cannot be read stays in the list as zeros, so the positions and the
            // count still agree.
            record->entries[i] = LeaderboardEntry_t{};
        }
        // The entry's own count may exceed the room given for details, so it is limited to what
        // the block can hold.
        block.count = std::clamp(record->entries[i].detailCount, 0, kLeaderboardDetailsMax);
    }
}

// Turns a finished request into the event map, stored through mapIndex, and returns the event
// number. A failed request gives status -1 and no entries; a good one gives status 0, the board's
// name and the entries as JSON text.
int32_t SteamLeaderboards_BuildDownloadEvent(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex) {
    const double id = static_cast<double>(request->id);
    const bool whole =
        request->data != nullptr && request->dataCapacity >= static_cast<int32_t>(sizeof(LeaderboardDownloadRecord));
    if (request->httpStatus < 0 || !whole) {
        *mapIndex = DsMap_CreateFromEntries(6, "event_type", 0.0, "leaderboard_download", "id", id, kNoText, "status",
                                            -1.0, kNoText, "lb_name", 0.0, kNoText, "num_entries", 0.0, kNoText,
                                            "entries", 0.0, kNoText);
        return kSteamEvent;
    }
    const auto* record = reinterpret_cast<const LeaderboardDownloadRecord*>(request->data);
    const int32_t n = std::clamp(record->entryCount, 0, kLeaderboardMaxEntries);
    ISteamFriends* friends = Steam_Interfaces().friends;
    std::string text = "{\n\"entries\": [\n";
    for (int32_t i = 0; i < n; ++i) {
        const LeaderboardEntry_t& e = record->entries[i];
        const char* persona = friends != nullptr ? friends->GetFriendPersonaName(e.steamId) : nullptr;
        // Cut before escaping, so the limit counts the name's own bytes and no escape sequence is
        // split.
        const std::string name = SteamLeaderboards_EscapeText(CutName(persona != nullptr ? persona : "").c_str());
        const int32_t count = std::clamp(record->blocks[i].count, 0, kLeaderboardDetailsMax);
        // Two full-length negative numbers with the longer format take 42 characters, so 64 is
        // enough.
        char numbers[64];
        if (count == 0) {
            std::snprintf(numbers, sizeof numbers, "%d , \"rank\":%d }", e.score, e.globalRank);
            text += "{ \"name\":\"" + name + "\" , \"score\":" + numbers;
        } else {
            // Base64 makes 4 characters of every 3 bytes, rounded up: 256 bytes give 344, plus the
            // terminator 345.
            char data[(kDetailBytes + 2) / 3 * 4 + 1];
            Base64_Encode(record->blocks[i].details, static_cast<int64_t>(count) * 4, data);
            std::snprintf(numbers, sizeof numbers, "%d , \"rank\":%d, \"data\":\"", e.score, e.globalRank);
            text += "{ \"name\":\"" + name + "\" , \"score\":" + numbers + data + "\" }";
        }
        // No comma after the last entry, which JSON forbids; with no entries the array is simply
        // empty.
        text += i + 1 < n ? ",\n" : "\n";
    }
    text += "]}";
    char name[kNameBytes];
    std::memcpy(name, record->name, kNameBytes);
    name[kNameBytes - 1] = 0;
    *mapIndex = DsMap_CreateFromEntries(6, "event_type", 0.0, "leaderboard_download", "id", id, kNoText, "status", 0.0,
                                        kNoText, "lb_name", 0.0, name, "num_entries", static_cast<double>(n), kNoText,
                                        "entries", 0.0, text.c_str());
    return kSteamEvent;
}

std::string SteamLeaderboards_EscapeText(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t len = Utf8Length(s + i, n - i)) {
            out.append(text + i, len);
            i += len;
        } else {
            out += "\\ufffd";
            ++i;
        }
    }
    return out;
}
