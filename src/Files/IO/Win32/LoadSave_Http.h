// The HTTP client: GET, POST and any other verb, each request on the async
// list and its transfer on a worker thread of its own through the Http
// platform layer, at most eight at a time. Requests beyond that wait in the
// list (state 8 POST, 9 GET, 10 general request) and start oldest first, one
// as each worker ends.
//
// A request's result: httpStatus (0 when no response came), the body in
// data / dataLength, contentLength (the announced length, -1 when none), the
// response-header map, and an error text when a step failed. The async pass
// delivers it once HTTP_Poll has seen its worker end and set state 7.
//
// Threads: every function here runs on the main thread. A worker writes only
// its own request's transfer record; what the main thread reads while the
// worker runs (state, content length, bytes received, capacity) is published
// through atomics and copied into the request by its poll routine. The body,
// the raw header text (parsed into the map here, on the main thread) and the
// error text are taken over only after the worker has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Object/Object_Async.h"

constexpr int32_t HTTP_STATE_OPENED = 5;       // a GET or POST request was opened
constexpr int32_t HTTP_STATE_POST_OPENED = 6;  // a general request whose verb is "POST"
constexpr int32_t HTTP_STATE_QUEUED_POST = 8;
constexpr int32_t HTTP_STATE_QUEUED_GET = 9;
constexpr int32_t HTTP_STATE_QUEUED_REQUEST = 10;

constexpr int32_t kHttpMaxWorkers = 8;
constexpr int32_t kHttpInitialCapacity = 131072;
// An announced length grows the buffer to length + 1 at once, up to this;
// beyond it the buffer grows as the body arrives.
constexpr int64_t kHttpPreallocateCap = 16 * 1024 * 1024;

struct HttpWork;

// A GET or POST request. The body (POST) is kept in the request for the
// worker to send; the receive buffer starts at 131072 bytes, or the body's
// size when that is larger.
struct HTTP_REQ_CONTEXT_WIN32 : HTTP_REQ_CONTEXT {
    enum class Kind { Get, Post, Request };

    HTTP_REQ_CONTEXT_WIN32(Kind kind, const char* url, const void* body, int32_t bodyLength, CompleteFn complete,
                           CleanupFn cleanup, void* userData);
    // Stops and waits for the request's worker if it still runs.
    ~HTTP_REQ_CONTEXT_WIN32() override;

    // Keeps text (at most 511 bytes of it) as the request's error text.
    void SetError(const char* text);

    Kind kind;
    bool hasRequestBody = false;  // a body is sent, perhaps of 0 bytes
    int32_t requestBodyLength = 0;
    std::vector<uint8_t> requestBody;
    char* errorText = nullptr;  // owned, 512 bytes once set
    HttpWork* work = nullptr;   // the worker's record while it runs
};

// A request with its own verb and header lines.
struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT_WIN32 {
    HTTP_REQ_CONTEXT_FULL(const char* url, const char* verb, const char* headers, const void* body, int32_t bodyLength,
                          CompleteFn complete, CleanupFn cleanup, void* userData);

    std::string verb;
    std::string headers;
};

// Each makes one request that takes the id g_HttpRequestId holds at the call
// and starts it, or queues it when eight workers run; true then, and complete
// and cleanup run once in the async pass. False when url is null or the
// client cannot open the Http layer ("InternetOpen: ..." on the debug
// console): no request, no callback, userData stays the caller's. A worker
// that cannot start ends its request at once as failed, still delivered.
// kind is not used (callers pass -1).
bool HTTP_Get(const char* url, int32_t kind, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup,
              void* userData);
// A form POST of the zero-terminated text body.
bool HTTP_Post(const char* url, const char* body, HTTP_REQ_CONTEXT::CompleteFn complete,
               HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData);
// verb and the CR LF header lines sent as given; body of bodyLength bytes
// (a negative length: a zero-terminated text), or null for none.
bool HTTP_Request(const char* url, const char* verb, const char* headers, const void* body,
                  HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData,
                  int32_t bodyLength);

// Once a frame, before the request pass: ends the requests whose workers
// have ended (state 7, "HttpError:%s\n" on the debug console for an error)
// and starts the oldest waiting request as a worker frees up.
void HTTP_Poll();
// Shutdown: stops every running transfer and joins its worker; the requests
// stay listed, undelivered, for the list to free. The layer is opened again
// by the next request.
void HTTP_StopWorkers();
// Workers running now.
int32_t HTTP_RunningWorkers();

// An announced Content-Length: decimal digits with blanks around them, in
// 64 bits (a longer number counts as INT64_MAX); -1 for anything else.
int64_t HTTP_ParseContentLength(const char* text);

// For tests: the size a body may reach before its read fails (default and
// most: 2147483647 bytes), and how many of the next worker starts fail as if
// the system refused a thread.
void HTTP_SetBodyLimitForTests(int64_t bytes);
void HTTP_FailThreadStartsForTests(int32_t count);
