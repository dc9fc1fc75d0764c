// Delivery of asynchronous results: the request list that the async pass
// walks, and the dispatch of an asynchronous "other" event to every object
// that handles it, with async_load naming the result map while it runs.
//
// The request list here is the least the pass needs until the request module
// takes it over: a request is polled while active, reports progress while
// receiving, and when done fills a ds_map (entered in the ds index tables,
// see DsNested_Tables) through its completion routine, which returns the
// event subtype. The map is destroyed right after the event.
//
// Ownership: the list owns its requests (deleted after delivery, or by
// AsyncRequests_Clear without delivery). Thread: main thread only; request
// routines run on the main thread inside HandleAsync.
#pragma once

#include <cstdint>

#include "Files/Base/Runner_Ids.h"

// The ds_map index of the result being delivered; -1 at all other times.
extern int32_t g_AsyncLoad;

constexpr int32_t ASYNC_STATE_RECEIVING = 3;
constexpr int32_t ASYNC_STATE_DONE = 7;
constexpr int32_t ASYNC_EVENT_HTTP = OTHER_ASYNC_HTTP;

class AsyncRequest {
  public:
    virtual ~AsyncRequest() = default;
    // Advances the request; may change state.
    virtual void Poll() {}
    // Whether the request reports receiving progress / has a completion.
    virtual bool HasCompletion() const { return true; }
    // Fills the progress map {"id", "status" = 1, "url", "contentLength",
    // "sizeDownloaded"} and returns its ds_map index (or -1).
    virtual int32_t MakeProgressMap() { return -1; }
    // Stores the result map's index in g_AsyncLoad (or leaves -1) and returns
    // the event subtype; below 60 nothing is dispatched.
    virtual int32_t Complete() = 0;
    // Runs after the result map is destroyed.
    virtual void Cleanup() {}

    bool active = true;
    int32_t state = 0;
    AsyncRequest* next = nullptr;  // the list's link; set by the list only
};

// Appends request to the list, taking ownership.
void AsyncRequests_Add(AsyncRequest* request);
int32_t AsyncRequests_Count();
// Deletes every request without delivering it (shutdown).
void AsyncRequests_Clear();

// Hooks of the other pumps HandleAsync runs first (in-app purchases, the
// script callback queue, the HTTP client); null entries are skipped.
struct AsyncPumps {
    void (*purchases)() = nullptr;
    void (*callbacks)() = nullptr;
    void (*http)() = nullptr;
};
void Async_SetPumps(const AsyncPumps& pumps);

// The pumps, then the request pass: one event per progress report or
// completion, each with its own async_load.
void HandleAsync();
// Performs (7, subtype) on every instance of the objects handling it, for the
// subtypes delivered through the request list (60-64, 67, 69-75).
void AsyncEvent_Dispatch(int32_t subtype);
