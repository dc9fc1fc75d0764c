// Asynchronous requests and their delivery: the request list that the async
// pass walks once a frame, the two ways of posting an already finished
// result (a ds_map, optionally with a buffer to delete after it), and the
// dispatch of an asynchronous "other" event to every object that handles it,
// with async_load naming the result map while it runs.
//
// A request is listed from construction until the pass after its state
// becomes ASYNC_STATE_DONE: the pass unlinks it, calls its completion (which
// builds the event's ds_map and returns the subtype), performs the event,
// destroys the map, calls its clean-up and deletes it. A receiving request
// (ASYNC_STATE_RECEIVING) posts a progress event on every pass instead.
//
// Maps are named by ds_map index, and a script may destroy a map and have
// its index reused by a new one while a request still names it. Each holder
// here therefore records the identity (address and nested tag) of the map it
// was given and destroys a map by index only while that same map sits there;
// the same goes for a posted buffer (through the buffer table's identity).
//
// Ownership: the list owns its requests. Thread: the list, the id counter and
// async_load belong to the main thread; request routines run on it inside
// HandleAsync. Worker threads of a request kind touch only that request's own
// transfer fields and are stopped by the kind's worker stop (see
// AsyncPumps::stopWorkers) before the list is emptied at shutdown.
#pragma once

#include <cstdint>

#include "Files/Base/Runner_Ids.h"

// The ds_map index of the result being delivered; -1 at all other times.
extern int32_t g_AsyncLoad;
// The id the next request takes; built-ins read it just before starting a
// request to learn the id they return. Starts at 0 in every run.
extern int32_t g_HttpRequestId;

constexpr int32_t ASYNC_STATE_CREATED = 1;
constexpr int32_t ASYNC_STATE_RECEIVING = 3;
constexpr int32_t ASYNC_STATE_DONE = 7;
constexpr int32_t ASYNC_EVENT_HTTP = OTHER_ASYNC_HTTP;

// Which map (or buffer) an index named when it was handed over: compared
// again before the holder destroys it by index.
struct AsyncIdentity {
    const void* object = nullptr;  // null: nothing was there
    uint64_t tag = 0;
};
// The identity of the ds_map now at index (nothing for a free slot).
AsyncIdentity Async_MapIdentity(int32_t index);
// Destroys the ds_map at index when it is still the one identified; false
// (and nothing destroyed) otherwise.
bool Async_DestroyMapIfSame(int32_t index, const AsyncIdentity& identity);

struct HTTP_REQ_CONTEXT {
    using CompleteFn = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
    using CleanupFn = void (*)(HTTP_REQ_CONTEXT* request);
    using PollFn = void (*)(HTTP_REQ_CONTEXT* request);

    // Copies url (null: none), allocates capacity bytes of data set to 0xFF
    // (none for 0 or less), takes the next id and links the request at the
    // head of the list, or at its tail when append is set.
    HTTP_REQ_CONTEXT(const char* url, int32_t capacity, CompleteFn complete, CleanupFn cleanup, void* userData,
                     bool append);
    // Frees data and url and destroys the header map when it is still the
    // one ParseHeaders made. Derived kinds clean up their own state first.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Builds the header map from a raw CR LF header block: one string entry
    // per "Name: value" line (the first of repeated names stays); lines
    // without ": " (the status line) are skipped. Null makes no map. Main
    // thread only: it takes a ds_map index.
    void ParseHeaders(const char* text);

    // The progress map of a receiving request: {"id", "status" = 1, "url",
    // "contentLength", "sizeDownloaded"}; returns its ds_map index.
    virtual int32_t BuildProgressMap();

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t active = 1;
    int32_t state = ASYNC_STATE_CREATED;
    CompleteFn onComplete = nullptr;
    CleanupFn onCleanup = nullptr;
    PollFn onPoll = nullptr;
    void* userData = nullptr;
    char* url = nullptr;  // owned
    int32_t id = 0;
    int32_t httpStatus = 200;
    int32_t headerMap = -1;
    AsyncIdentity headerMapIdentity;
    uint8_t* data = nullptr;  // owned
    int32_t dataCapacity = 0;
    int32_t dataLength = 0;
    int32_t contentLength = -1;

  protected:
    // For kinds that are listed by AsyncRequests_Add after construction.
    struct Unlisted {};
    explicit HTTP_REQ_CONTEXT(Unlisted);
};

// A request kind written as a class: Poll, Complete and Cleanup stand for the
// callbacks. Not listed until AsyncRequests_Add.
class AsyncRequest : public HTTP_REQ_CONTEXT {
  public:
    AsyncRequest();
    // Advances the request; may change state.
    virtual void Poll() {}
    // Whether the request has a completion (and so reports progress).
    virtual bool HasCompletion() const { return true; }
    // The progress map's ds_map index (or -1); by default the standard one.
    virtual int32_t MakeProgressMap() { return HTTP_REQ_CONTEXT::BuildProgressMap(); }
    // Stores the result map's index in g_AsyncLoad (or leaves -1) and returns
    // the event subtype; below 60 nothing is dispatched.
    virtual int32_t Complete() = 0;
    // Runs after the result map is destroyed.
    virtual void Cleanup() {}

    int32_t BuildProgressMap() override { return MakeProgressMap(); }
};

// Links request at the tail of the list, taking ownership (a request already
// listed is left where it is).
void AsyncRequests_Add(HTTP_REQ_CONTEXT* request);
int32_t AsyncRequests_Count();
// The listed request with that id; null when none.
HTTP_REQ_CONTEXT* AsyncRequests_Find(int32_t id);
// Shutdown: stops and joins the request workers (AsyncPumps::stopWorkers),
// then deletes every request without delivering it, and restarts the ids.
void AsyncRequests_Clear();

// The record of a posted map event (the user data of its request).
struct PostedMapEvent {
    int32_t mapIndex;
    int32_t subtype;
    int32_t bufferIndex;  // -1: none
    AsyncIdentity map;
    AsyncIdentity buffer;
};
// Posts a finished result: a request complete at once, at the tail of the
// list, whose event has the map at mapIndex as async_load; the map is
// destroyed after the event. A subtype below 60 performs no event.
void Async_PostMapEvent(int32_t mapIndex, int32_t subtype);
// The same, and the buffer at bufferIndex is deleted after the event.
void Async_PostMapBufferEvent(int32_t mapIndex, int32_t bufferIndex, int32_t subtype);
int32_t PostedMapEvent_Complete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
void PostedMapEvent_Cleanup(HTTP_REQ_CONTEXT* request);

// The buffer table as posted buffer events see it; null entries (the
// default) leave posted buffers alone.
struct AsyncBufferTable {
    // Identity of the buffer at index (object null for a free slot).
    AsyncIdentity (*identity)(int32_t index) = nullptr;
    // Deletes the buffer at index and frees its slot.
    void (*destroy)(int32_t index) = nullptr;
};
void Async_SetBufferTable(const AsyncBufferTable& table);

// Hooks of the other pumps HandleAsync runs first (in-app purchases, the
// script callback queue, the HTTP client), and the stop of the request
// workers run at shutdown; null entries are skipped.
struct AsyncPumps {
    void (*purchases)() = nullptr;
    void (*callbacks)() = nullptr;
    void (*http)() = nullptr;
    // Stops every worker thread of every request and waits for it to end.
    void (*stopWorkers)() = nullptr;
};
void Async_SetPumps(const AsyncPumps& pumps);
// The pumps as set now.
AsyncPumps Async_GetPumps();

// The pumps, then the request pass: one event per progress report or
// completion, each with its own async_load.
void HandleAsync();
// Performs (7, subtype) on every instance of the objects handling it, for the
// subtypes delivered through the request list (60-64, 67, 69-75).
void AsyncEvent_Dispatch(int32_t subtype);
