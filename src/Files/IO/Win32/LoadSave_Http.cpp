#include "Files/IO/Win32/LoadSave_Http.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "Files/Base/Console.h"
#include "Platform/Http/Http.h"
#include "Platform/MemoryManager.h"

// The transfer record of one running request: what the worker needs, set
// before it starts; what it publishes while it runs; and what it leaves for
// the main thread once it has ended.
struct HttpWork {
    // Inputs: written on the main thread before the worker starts, then
    // only read.
    HTTP_REQ_CONTEXT_WIN32::Kind kind = HTTP_REQ_CONTEXT_WIN32::Kind::Get;
    std::string url;
    HttpUrlParts parts;      // host empty: the URL was refused
    std::string crackError;  // why
    std::string verb;
    std::string headers;
    const uint8_t* body = nullptr;  // the request's own copy
    size_t bodyLength = 0;
    bool hasBody = false;
    int64_t bodyLimit = INT32_MAX;
    HttpSession* session = nullptr;
    std::thread thread;

    // Published while the worker runs; the request's poll copies them.
    std::atomic<int32_t> state{ASYNC_STATE_CREATED};
    std::atomic<int64_t> contentLength{-1};
    std::atomic<int32_t> received{0};
    std::atomic<int32_t> capacity{0};
    // Set last, with release: everything below is the main thread's once it
    // reads true.
    std::atomic<bool> ended{false};

    uint8_t* data = nullptr;  // the receive buffer, taken from the request
    int32_t dataCapacity = 0;
    int32_t used = 0;
    bool responded = false;
    int32_t status = 0;
    std::string rawHeaders;
    std::string error;
};

namespace {

constexpr const char* kAgent = "Quillon HTTP";
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";
constexpr size_t kErrorBytes = 512;

bool g_Opened = false;
HTTP_REQ_CONTEXT_WIN32* g_Threads[kHttpMaxWorkers] = {};
int32_t g_Running = 0;
// Waiting requests, oldest first.
std::vector<HTTP_REQ_CONTEXT_WIN32*> g_Waiting;
int64_t g_BodyLimit = INT32_MAX;
int32_t g_FailStarts = 0;

std::string FormatError(const char* name, const char* message) {
    char text[kErrorBytes];
    std::snprintf(text, sizeof text, "%s: %s\n", name, message);
    return text;
}

void HTTP_LogError(const char* name, const std::string& message) {
    g_pDebugConsole->Output("%s", FormatError(name, message.c_str()).c_str());
}

int32_t ClampToInt32(int64_t n) { return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

// The response as the worker reads it into the request's buffer.
class ResponseReader final : public HttpReceiver {
  public:
    explicit ResponseReader(HttpWork* w) : w_(w) {}

    void OnResponse(int32_t status, const std::string& rawHeaders, const std::string& contentLength) override {
        w_->responded = true;
        w_->status = status;
        w_->rawHeaders = rawHeaders;
        const int64_t announced = HTTP_ParseContentLength(contentLength.c_str());
        if (announced >= 0) {
            // Compared before adding 1: an announced length may be INT64_MAX.
            const int64_t want =
                std::min(announced < kHttpPreallocateCap ? announced + 1 : kHttpPreallocateCap, w_->bodyLimit);
            if (want > w_->dataCapacity) Resize(want);
        }
        w_->contentLength.store(announced);
        // Last: a poll that reads state 3 also reads the length and the
        // buffer's size as they stand before the body.
        w_->state.store(ASYNC_STATE_RECEIVING);
    }

    bool OnBody(const uint8_t* bytes, size_t count) override {
        const int64_t n = static_cast<int64_t>(count);
        const int64_t needed = int64_t{w_->used} + n;
        if (needed > w_->bodyLimit) {
            char message[128];
            std::snprintf(message, sizeof message, "the body passes %lld bytes", static_cast<long long>(w_->bodyLimit));
            w_->error = FormatError("InternetReadFile", message);
            return false;
        }
        if (needed > w_->dataCapacity) {
            int64_t next = int64_t{w_->dataCapacity} * 3 / 2;
            Resize(std::min(std::max(next, needed), w_->bodyLimit));
        }
        std::memcpy(w_->data + w_->used, bytes, count);
        w_->used = static_cast<int32_t>(needed);
        w_->received.store(w_->used);
        return true;
    }

  private:
    // Moves the bytes received so far into a block of size bytes. Only they
    // are copied and nothing is cleared: the rest of the buffer is never
    // read, and a large body is mostly capacity it has not reached yet.
    void Resize(int64_t size) {
        auto* fresh = static_cast<uint8_t*>(MEM_ALLOC(size));
        if (w_->used > 0) std::memcpy(fresh, w_->data, static_cast<size_t>(w_->used));
        MEM_FREE(w_->data);
        w_->data = fresh;
        w_->dataCapacity = static_cast<int32_t>(size);
        w_->capacity.store(w_->dataCapacity);
    }

    HttpWork* w_;
};

// The worker routine of all three kinds: the steps of opening, sending and
// reading, with the state each step leaves.
void RunWorker(HttpWork* w) {
    if (w->parts.host.empty()) {
        w->error = FormatError("InternetConnect", w->crackError.c_str());
        w->ended.store(true, std::memory_order_release);
        return;
    }
    HttpRequest request;
    request.url = w->url;
    request.parts = w->parts;
    request.secure = w->parts.port == 443 || w->parts.scheme == kHttpSchemeHttps;
    switch (w->kind) {
        case HTTP_REQ_CONTEXT_WIN32::Kind::Get:
            request.verb = "GET";
            w->state.store(HTTP_STATE_OPENED);
            break;
        case HTTP_REQ_CONTEXT_WIN32::Kind::Post:
            request.verb = "POST";
            request.acceptAll = true;
            request.headers = kFormType;
            w->state.store(HTTP_STATE_OPENED);
            break;
        case HTTP_REQ_CONTEXT_WIN32::Kind::Request:
            // Exact, case-sensitive verbs move the state; any other keeps it.
            request.verb = w->verb;
            request.headers = w->headers;
            if (w->verb == "POST") w->state.store(HTTP_STATE_POST_OPENED);
            if (w->verb == "GET") w->state.store(HTTP_STATE_OPENED);
            request.acceptAll = w->verb != "GET";
            break;
    }
    request.hasBody = w->hasBody;
    request.body = w->body;
    request.bodyLength = w->bodyLength;
    ResponseReader reader(w);
    HttpFailure failure;
    if (!Http_Perform(w->session, request, &reader, &failure) && w->error.empty()) {
        w->error = FormatError(failure.name.c_str(), failure.text.c_str());
    }
    w->ended.store(true, std::memory_order_release);
}

// The request's poll: the worker's published progress into the fields the
// async pass reads.
void SyncFromWorker(HTTP_REQ_CONTEXT* base) {
    auto* r = static_cast<HTTP_REQ_CONTEXT_WIN32*>(base);
    HttpWork* w = r->work;
    if (w == nullptr) return;
    // In the order opposite to the worker's stores: what a state or a count
    // was published after is seen with it.
    r->state = w->state.load();
    r->contentLength = ClampToInt32(w->contentLength.load());
    r->dataLength = w->received.load();
    r->dataCapacity = w->capacity.load();
}

// Joins the ended (or stopped) worker and hands its buffer back to the
// request; with deliver, the response and the error too.
void TakeBack(HTTP_REQ_CONTEXT_WIN32* r, bool deliver) {
    HttpWork* w = r->work;
    if (w->thread.joinable()) w->thread.join();
    r->data = w->data;
    r->dataCapacity = w->dataCapacity;
    r->dataLength = w->used;
    if (deliver) {
        r->httpStatus = w->responded ? w->status : 0;
        r->contentLength = ClampToInt32(w->contentLength.load());
        if (w->responded && !w->rawHeaders.empty()) r->ParseHeaders(w->rawHeaders.c_str());
        if (!w->error.empty()) r->SetError(w->error.c_str());
    }
    Http_FreeSession(w->session);
    delete w;
    r->work = nullptr;
}

void RemoveEntry(int32_t i) {
    g_Threads[i] = g_Threads[g_Running - 1];
    g_Threads[--g_Running] = nullptr;
}

void ForgetWaiting(HTTP_REQ_CONTEXT_WIN32* r) {
    g_Waiting.erase(std::remove(g_Waiting.begin(), g_Waiting.end(), r), g_Waiting.end());
}

// Ends r at once as failed because its worker could not start.
void FailStart(HTTP_REQ_CONTEXT_WIN32* r, const std::string& why) {
    HTTP_LogError("Create Http Thread", why);
    r->httpStatus = 0;
    r->SetError(FormatError("Create Http Thread", why.c_str()).c_str());
    r->state = ASYNC_STATE_DONE;
}

// False when all workers run. Otherwise r's worker is started, or r is
// ended as failed when it cannot be; true in both cases.
bool HTTP_StartThread(HTTP_REQ_CONTEXT_WIN32* r) {
    if (g_Running == kHttpMaxWorkers) return false;
    auto* w = new HttpWork;
    w->kind = r->kind;
    w->url = r->url != nullptr ? r->url : "";
    if (!Http_CrackUrl(r->url, &w->parts, &w->crackError)) {
        HTTP_LogError("InternetCanonicalizeUrl", w->crackError);
        w->parts = HttpUrlParts{};
    }
    if (r->kind == HTTP_REQ_CONTEXT_WIN32::Kind::Request) {
        const auto* full = static_cast<HTTP_REQ_CONTEXT_FULL*>(r);
        w->verb = full->verb;
        w->headers = full->headers;
    }
    w->hasBody = r->hasRequestBody;
    w->body = r->requestBody.data();
    w->bodyLength = r->requestBody.size();
    w->bodyLimit = g_BodyLimit;
    w->state.store(r->state);
    w->data = r->data;
    w->dataCapacity = r->dataCapacity;
    w->capacity.store(r->dataCapacity);
    r->data = nullptr;
    r->work = w;

    std::string why;
    w->session = Http_NewSession();
    if (w->session == nullptr) {
        why = "no transfer handle could be made";
    } else if (g_FailStarts > 0) {
        --g_FailStarts;
        why = std::system_category().message(EAGAIN);
    } else {
        try {
            w->thread = std::thread(RunWorker, w);
        } catch (const std::system_error& e) {
            why = e.code().message();
        }
    }
    if (!why.empty()) {
        TakeBack(r, false);
        FailStart(r, why);
        return true;
    }
    g_Threads[g_Running++] = r;
    return true;
}

// Starts the oldest waiting request that is active.
void HTTP_StartQueued() {
    for (auto it = g_Waiting.begin(); it != g_Waiting.end(); ++it) {
        HTTP_REQ_CONTEXT_WIN32* r = *it;
        if (!r->active) continue;
        g_Waiting.erase(it);
        r->state = ASYNC_STATE_CREATED;
        HTTP_StartThread(r);
        return;
    }
}

bool OpenLayer() {
    if (g_Opened) return true;
    std::string error;
    if (!Http_Open(kAgent, &error)) {
        HTTP_LogError("InternetOpen", error);
        return false;
    }
    g_Opened = true;
    return true;
}

// Starts r, or queues it with its waiting state.
void Launch(HTTP_REQ_CONTEXT_WIN32* r, int32_t waitingState) {
    if (HTTP_StartThread(r)) return;
    r->state = waitingState;
    g_Waiting.push_back(r);
}

}  // namespace

HTTP_REQ_CONTEXT_WIN32::HTTP_REQ_CONTEXT_WIN32(Kind k, const char* u, const void* body, int32_t bodyLength,
                                               CompleteFn complete, CleanupFn cleanup, void* user)
    : HTTP_REQ_CONTEXT(u, std::max(kHttpInitialCapacity, bodyLength), complete, cleanup, user, false), kind(k) {
    onPoll = SyncFromWorker;
    hasRequestBody = body != nullptr;
    if (hasRequestBody && bodyLength > 0) {
        const auto* bytes = static_cast<const uint8_t*>(body);
        requestBody.assign(bytes, bytes + bodyLength);
    }
    requestBodyLength = static_cast<int32_t>(requestBody.size());
}

HTTP_REQ_CONTEXT_WIN32::~HTTP_REQ_CONTEXT_WIN32() {
    if (work != nullptr) {
        Http_Cancel(work->session);
        TakeBack(this, false);
        for (int32_t i = 0; i < g_Running; ++i) {
            if (g_Threads[i] == this) {
                RemoveEntry(i);
                break;
            }
        }
    }
    ForgetWaiting(this);
    if (errorText != nullptr) MEM_FREE(errorText);
}

void HTTP_REQ_CONTEXT_WIN32::SetError(const char* text) {
    if (errorText == nullptr) errorText = static_cast<char*>(MEM_ALLOC(kErrorBytes));
    std::snprintf(errorText, kErrorBytes, "%s", text != nullptr ? text : "");
}

HTTP_REQ_CONTEXT_FULL::HTTP_REQ_CONTEXT_FULL(const char* u, const char* v, const char* h, const void* body,
                                             int32_t bodyLength, CompleteFn complete, CleanupFn cleanup, void* user)
    : HTTP_REQ_CONTEXT_WIN32(Kind::Request, u, body, bodyLength, complete, cleanup, user),
      verb(v != nullptr ? v : ""),
      headers(h != nullptr ? h : "") {}

bool HTTP_Get(const char* url, int32_t, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup,
              void* userData) {
    if (url == nullptr || !OpenLayer()) return false;
    Launch(new HTTP_REQ_CONTEXT_WIN32(HTTP_REQ_CONTEXT_WIN32::Kind::Get, url, nullptr, 0, complete, cleanup, userData),
           HTTP_STATE_QUEUED_GET);
    return true;
}

bool HTTP_Post(const char* url, const char* body, HTTP_REQ_CONTEXT::CompleteFn complete,
               HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData) {
    if (url == nullptr || !OpenLayer()) return false;
    const char* text = body != nullptr ? body : "";
    const auto length = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX));
    Launch(
        new HTTP_REQ_CONTEXT_WIN32(HTTP_REQ_CONTEXT_WIN32::Kind::Post, url, text, length, complete, cleanup, userData),
        HTTP_STATE_QUEUED_POST);
    return true;
}

bool HTTP_Request(const char* url, const char* verb, const char* headers, const void* body,
                  HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData,
                  int32_t bodyLength) {
    if (url == nullptr || verb == nullptr || !OpenLayer()) return false;
    if (body != nullptr && bodyLength < 0) {
        bodyLength = static_cast<int32_t>(std::min<size_t>(std::strlen(static_cast<const char*>(body)), INT32_MAX));
    }
    Launch(new HTTP_REQ_CONTEXT_FULL(url, verb, headers, body, bodyLength, complete, cleanup, userData),
           HTTP_STATE_QUEUED_REQUEST);
    return true;
}

void HTTP_Poll() {
    for (int32_t i = 0; i < g_Running; ++i) {
        HTTP_REQ_CONTEXT_WIN32* r = g_Threads[i];
        if (!r->work->ended.load(std::memory_order_acquire)) continue;
        TakeBack(r, true);
        if (r->errorText != nullptr) g_pDebugConsole->Output("HttpError:%s\n", r->errorText);
        r->state = ASYNC_STATE_DONE;
        // The entry moved into this place is looked at in the next frame.
        RemoveEntry(i);
        if (g_Running == kHttpMaxWorkers - 1) HTTP_StartQueued();
    }
}

void HTTP_StopWorkers() {
    for (int32_t i = 0; i < g_Running; ++i) Http_Cancel(g_Threads[i]->work->session);
    while (g_Running > 0) {
        HTTP_REQ_CONTEXT_WIN32* r = g_Threads[g_Running - 1];
        TakeBack(r, false);
        g_Threads[--g_Running] = nullptr;
    }
    g_Waiting.clear();
    g_Opened = false;
}

int32_t HTTP_RunningWorkers() { return g_Running; }

int64_t HTTP_ParseContentLength(const char* text) {
    if (text == nullptr) return -1;
    const char* at = text;
    while (*at == ' ' || *at == '\t') ++at;
    if (*at < '0' || *at > '9') return -1;
    int64_t n = 0;
    for (; *at >= '0' && *at <= '9'; ++at) {
        const int digit = *at - '0';
        n = n > (INT64_MAX - digit) / 10 ? INT64_MAX : n * 10 + digit;
    }
    while (*at == ' ' || *at == '\t') ++at;
    return *at == 0 ? n : -1;
}

void HTTP_SetBodyLimitForTests(int64_t bytes) { g_BodyLimit = std::clamp<int64_t>(bytes, 1, INT32_MAX); }

void HTTP_FailThreadStartsForTests(int32_t count) { g_FailStarts = std::max(0, count); }
