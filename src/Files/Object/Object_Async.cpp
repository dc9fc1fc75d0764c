/*
 * Keeps a singly linked list of asynchronous requests and delivers their results as events.
 * HandleAsync runs the installed pumps, then walks the list until a walk completes nothing; a
 * finished request is unlinked, completed, dispatched, cleaned up and deleted, in that order.
 * Posted map events take the same path, as requests marked done right after construction with a
 * record as user data. g_AsyncLoad names the result map around a dispatch, and a map or buffer is
 * destroyed by index only after its identity has been compared with the one recorded earlier.
 */
#include "Files/Object/Object_Async.h"

#include <cstring>
#include <string>

#include "Files/Base/Runner_Ids.h"
#include "Files/Object/Object_Event.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

int32_t g_AsyncLoad = -1;
int32_t g_HttpRequestId = 0;

namespace {

HTTP_REQ_CONTEXT* g_First = nullptr;
AsyncPumps g_Pumps;
AsyncBufferTable g_Buffers;

// Subtypes outside these ranges are dropped: 62 passes, while 65, 66 and 68 do not, even though
// they are above the 60 that RequestWalk tests for.
bool Dispatched(int32_t subtype) {
    return (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
}

bool Listed(const HTTP_REQ_CONTEXT* r) {
    for (const HTTP_REQ_CONTEXT* at = g_First; at != nullptr; at = at->next) {
        if (at == r) return true;
    }
    return false;
}

void LinkAtTail(HTTP_REQ_CONTEXT* r) {
    r->next = nullptr;
    // Walking a pointer to the link rather than to the node makes an empty list no special case:
    // the first link is then g_First itself.
    HTTP_REQ_CONTEXT** at = &g_First;
    while (*at != nullptr) at = &(*at)->next;
    *at = r;
}

void Unlink(HTTP_REQ_CONTEXT* r) {
    for (HTTP_REQ_CONTEXT** at = &g_First; *at != nullptr; at = &(*at)->next) {
        if (*at == r) {
            *at = r->next;
            r->next = nullptr;
            return;
        }
    }
}

// Destroys the map async_load names when it is still the one identified,
// and clears async_load.
void DropResultMap(const AsyncIdentity& identity) {
    if (g_AsyncLoad >= 0) Async_DestroyMapIfSame(g_AsyncLoad, identity);
    g_AsyncLoad = -1;
}

// Walks the list once; true when a request completed (the walk must start
// again from the head, since the routines may have changed the list). The
// next request is read before the current one is handled.
bool RequestWalk() {
    HTTP_REQ_CONTEXT* next = nullptr;
    for (HTTP_REQ_CONTEXT* r = g_First; r != nullptr; r = next) {
        next = r->next;
        if (!r->active) continue;
        // Returning true after a completion makes HandleAsync start over, so requests ahead of the
        // completed one are polled again in the same call, and onPoll has to tolerate that.
        if (r->onPoll != nullptr) r->onPoll(r);
        if (r->state == ASYNC_STATE_RECEIVING) {
            g_AsyncLoad = -1;
            if (r->onComplete == nullptr) continue;
            g_AsyncLoad = r->BuildProgressMap();
            const AsyncIdentity shown = Async_MapIdentity(g_AsyncLoad);
            AsyncEvent_Dispatch(ASYNC_EVENT_HTTP);
            DropResultMap(shown);
        } else if (r->state == ASYNC_STATE_DONE) {
            // Off the list before its routines run, so a nested search or count no longer sees it
            // and the final delete finds nothing to unlink.
            Unlink(r);
            g_AsyncLoad = -1;
            // A request without completion yields subtype 0: no event, but clean-up and delete
            // still follow.
            const int32_t subtype = r->onComplete != nullptr ? r->onComplete(r, r->userData, &g_AsyncLoad) : 0;
            // Taken before the dispatch, because an event may destroy the map and let a new one
            // have its index; DropResultMap then leaves the new one alone.
            const AsyncIdentity shown = Async_MapIdentity(g_AsyncLoad);
            if (subtype >= 60) AsyncEvent_Dispatch(subtype);
            DropResultMap(shown);
            if (r->onCleanup != nullptr) r->onCleanup(r);
            delete r;
            return true;
        }
    }
    return false;
}

char* CopyText(const char* text) {
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(n)));
    std::memcpy(copy, text, n);
    return copy;
}

// The class kind's callbacks forward to its virtual routines.
int32_t ClassComplete(HTTP_REQ_CONTEXT* r, void*, int32_t*) { return static_cast<AsyncRequest*>(r)->Complete(); }
void ClassCleanup(HTTP_REQ_CONTEXT* r) { static_cast<AsyncRequest*>(r)->Cleanup(); }
// Runs ahead of the state test in RequestWalk, so a change of HasCompletion counts in the same
// walk.
void ClassPoll(HTTP_REQ_CONTEXT* r) {
    auto* a = static_cast<AsyncRequest*>(r);
    a->Poll();
    // A kind without completion neither reports progress nor builds a map.
    a->onComplete = a->HasCompletion() ? ClassComplete : nullptr;
}

}  // namespace

AsyncIdentity Async_MapIdentity(int32_t index) {
    AsyncIdentity identity;
    IDsNestedTables* tables = DsNested_Tables();
    if (index < 0 || tables == nullptr) return identity;
    if (CDS_Map* map = tables->FindMap(index)) {
        identity.object = map;
        identity.tag = map->NestedTag();
    }
    return identity;
}

// Address and tag must both match, so a new map placed at an old one's address is still told apart
// by a different tag. An identity that recorded nothing matches nothing.
bool Async_DestroyMapIfSame(int32_t index, const AsyncIdentity& identity) {
    if (index < 0 || identity.object == nullptr) return false;
    const AsyncIdentity now = Async_MapIdentity(index);
    if (now.object != identity.object || now.tag != identity.tag) return false;
    DsNested_Tables()->DestroyMap(index);
    return true;
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url_, int32_t capacity, CompleteFn complete, CleanupFn cleanup,
                                   void* userData_, bool append)
    : onComplete(complete), onCleanup(cleanup), userData(userData_) {
    if (url_ != nullptr) url = CopyText(url_);
    if (capacity > 0) {
        data = static_cast<uint8_t*>(MEM_ALLOC(capacity));
        std::memset(data, 0xFF, static_cast<size_t>(capacity));
        dataCapacity = capacity;
    }
    id = g_HttpRequestId++;
    // Append to an empty list falls into the other branch, where head and tail are the same place.
    if (append && g_First != nullptr) {
        LinkAtTail(this);
    } else {
        next = g_First;
        g_First = this;
    }
}

// The id is taken at construction, not when AsyncRequests_Add links the request, so ids follow
// creation order.
HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(Unlisted) { id = g_HttpRequestId++; }

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    // A request deleted while listed (a producer giving up) leaves the list.
    Unlink(this);
    if (data != nullptr) MEM_FREE(data);
    if (url != nullptr) MEM_FREE(url);
    if (headerMap != -1) Async_DestroyMapIfSame(headerMap, headerMapIdentity);
}

void HTTP_REQ_CONTEXT::ParseHeaders(const char* text) {
    if (text == nullptr) return;
    if (headerMap != -1) Async_DestroyMapIfSame(headerMap, headerMapIdentity);
    headerMap = DsMap_CreateFromEntries(0);
    headerMapIdentity = Async_MapIdentity(headerMap);
    CDS_Map* map = DsMap_Get(headerMap);
    const char* at = text;
    while (*at != 0) {
        while (*at == '\r' || *at == '\n') ++at;
        const char* end = at;
        while (*end != 0 && *end != '\r' && *end != '\n') ++end;
        const std::string line(at, static_cast<size_t>(end - at));
        // Splits at the first colon and space: "Content-Type: text/html" gives 12, so the key is
        // the first 12 characters and the value starts at 14. Later separators stay in the value.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && map != nullptr) {
            map->AddEntry(line.substr(0, colon).c_str(), 0, line.substr(colon + 2).c_str());
        }
        at = end;
    }
}

int32_t HTTP_REQ_CONTEXT::BuildProgressMap() {
    return DsMap_CreateFromEntries(5, "id", static_cast<double>(id), static_cast<const char*>(nullptr), "status",
                                   1.0, static_cast<const char*>(nullptr), "url", 0.0, url != nullptr ? url : "",
                                   "contentLength", static_cast<double>(contentLength),
                                   static_cast<const char*>(nullptr), "sizeDownloaded",
                                   static_cast<double>(dataLength), static_cast<const char*>(nullptr));
}

AsyncRequest::AsyncRequest() : HTTP_REQ_CONTEXT(Unlisted{}) {
    onComplete = ClassComplete;
    onCleanup = ClassCleanup;
    onPoll = ClassPoll;
}

void AsyncRequests_Add(HTTP_REQ_CONTEXT* request) {
    if (request == nullptr || Listed(request)) return;
    LinkAtTail(request);
}

int32_t AsyncRequests_Count() {
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* r = g_First; r != nullptr; r = r->next) ++n;
    return n;
}

HTTP_REQ_CONTEXT* AsyncRequests_Find(int32_t id) {
    for (HTTP_REQ_CONTEXT* r = g_First; r != nullptr; r = r->next) {
        if (r->id == id) return r;
    }
    return nullptr;
}

void AsyncRequests_Clear() {
    // No worker may still write into a request that is about to be freed.
    if (g_Pumps.stopWorkers != nullptr) g_Pumps.stopWorkers();
    // Each request is cleaned up as a delivered one is, so what it owns (a posted event's map and record,
    // an HTTP request's record) goes with it; none is delivered.
    while (g_First != nullptr) {
        HTTP_REQ_CONTEXT* r = g_First;
        // The head is taken off before its clean-up runs, and the loop tests g_First afresh, so a
        // request added by a clean-up is deleted as well.
        g_First = r->next;
        r->next = nullptr;
        if (r->onCleanup != nullptr) r->onCleanup(r);
        delete r;
    }
    g_AsyncLoad = -1;
    g_HttpRequestId = 0;
}

void Async_PostMapEvent(int32_t mapIndex, int32_t subtype) { Async_PostMapBufferEvent(mapIndex, -1, subtype); }

void Async_PostMapBufferEvent(int32_t mapIndex, int32_t bufferIndex, int32_t subtype) {
    auto* record = new PostedMapEvent{mapIndex, subtype, bufferIndex, Async_MapIdentity(mapIndex), {}};
    // Without an installed buffer table the recorded identity stays empty, and
    // PostedMapEvent_Cleanup then leaves the buffer alone.
    if (bufferIndex >= 0 && g_Buffers.identity != nullptr) record->buffer = g_Buffers.identity(bufferIndex);
    auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, PostedMapEvent_Complete, PostedMapEvent_Cleanup, record, true);
    r->state = ASYNC_STATE_DONE;
}

int32_t PostedMapEvent_Complete(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapIndex) {
    const auto* record = static_cast<const PostedMapEvent*>(userData);
    if (record == nullptr) return 0;
    // A map destroyed (and its index perhaps reused) since the post is not
    // shown as this event's result.
    const AsyncIdentity now = Async_MapIdentity(record->mapIndex);
    const bool same = record->map.object != nullptr && now.object == record->map.object && now.tag == record->map.tag;
    *mapIndex = same ? record->mapIndex : -1;
    return record->subtype;
}

void PostedMapEvent_Cleanup(HTTP_REQ_CONTEXT* request) {
    auto* record = static_cast<PostedMapEvent*>(request->userData);
    if (record == nullptr) return;
    // After a delivery DropResultMap has normally destroyed the map, so this finds a different
    // identity and does nothing. It is what frees the map when AsyncRequests_Clear drops the
    // request undelivered.
    Async_DestroyMapIfSame(record->mapIndex, record->map);
    if (record->bufferIndex >= 0 && record->buffer.object != nullptr && g_Buffers.identity != nullptr &&
        g_Buffers.destroy != nullptr) {
        const AsyncIdentity now = g_Buffers.identity(record->bufferIndex);
        if (now.object == record->buffer.object && now.tag == record->buffer.tag) g_Buffers.destroy(record->bufferIndex);
    }
    delete record;
    request->userData = nullptr;
}

void Async_SetBufferTable(const AsyncBufferTable& table) { g_Buffers = table; }

void Async_SetPumps(const AsyncPumps& pumps) { g_Pumps = pumps; }

AsyncPumps Async_GetPumps() { return g_Pumps; }

void HandleAsync() {
    // The pumps go first so that a result they post is delivered by the walks below in the same
    // call.
    if (g_Pumps.purchases != nullptr) g_Pumps.purchases();
    if (g_Pumps.callbacks != nullptr) g_Pumps.callbacks();
    if (g_Pumps.http != nullptr) g_Pumps.http();
    g_AsyncLoad = -1;
    // An event that posts another finished result during a completion keeps this loop going, since
    // each completion leads to another walk.
    while (RequestWalk()) {
    }
}

void AsyncEvent_Dispatch(int32_t subtype) {
    if (!Dispatched(subtype)) return;
    const uint64_t stamp = Event_TakePassStamp();
    Event_ForEachListInstance(EVENT_OTHER, subtype, stamp, [subtype](CInstance* inst) {
        PerformEvent(inst, inst, inst->objectIndex, EVENT_OTHER, subtype);
    });
}
