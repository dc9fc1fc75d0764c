/*
 * Starts a platform transfer and wraps it in a request that the async pass polls. Poll does
 * nothing until the transfer has finished, then copies the response into the request's own fields
 * and marks it done. The request owns the transfer and releases it in its destructor.
 */
#include "Files/Object/Object_HttpGet.h"

#include <cstring>
#include <string>
#include <vector>

#include "Platform/Http/Http.h"
#include "Platform/MemoryManager.h"

namespace {

// A GET whose transfer the platform layer runs; polled by the async pass.
struct HttpGetRequest final : HTTP_REQ_CONTEXT {
    HttpGetRequest(const char* u, CompleteFn complete, CleanupFn cleanup, void* user)
        : HTTP_REQ_CONTEXT(u, 0, complete, cleanup, user, false) {
        onPoll = Poll;
    }
    ~HttpGetRequest() override { Http_Release(transfer); }
    HttpGetRequest(const HttpGetRequest&) = delete;
    HttpGetRequest& operator=(const HttpGetRequest&) = delete;

    static void Poll(HTTP_REQ_CONTEXT* r) {
        auto* self = static_cast<HttpGetRequest*>(r);
        // Once done, the copied response stays as it is on later polls.
        if (self->state == ASYNC_STATE_DONE || self->transfer == nullptr) return;
        HttpResponse response;
        if (!Http_Finished(self->transfer, &response)) return;
        self->httpStatus = response.status;
        if (!response.headers.empty()) self->ParseHeaders(response.headers.c_str());
        // Capped so that n + 1, with the terminating zero, still fits an int32_t. A 5-byte body
        // gives length 5 and capacity 6; an empty one still gets a one-byte buffer.
        const auto n = static_cast<int32_t>(std::min<size_t>(response.body.size(), INT32_MAX - 1));
        if (self->data != nullptr) MEM_FREE(self->data);
        self->data = static_cast<uint8_t*>(MEM_ALLOC(int64_t{n} + 1));
        if (n > 0) std::memcpy(self->data, response.body.data(), static_cast<size_t>(n));
        self->data[n] = 0;
        self->dataCapacity = n + 1;
        self->dataLength = n;
        self->contentLength = n;
        // Set last, when all result fields are filled.
        self->state = ASYNC_STATE_DONE;
    }

    HttpTransfer* transfer = nullptr;
};

}  // namespace

bool HTTP_Get(const char* url, int32_t, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup,
              void* userData) {
    if (url == nullptr) return false;
    HttpTransfer* transfer = Http_StartGet(url);
    if (transfer == nullptr) {
        // The request never runs: its clean-up still frees the user data.
        HTTP_REQ_CONTEXT dropped(url, 0, nullptr, nullptr, userData, false);
        // dropped lives on the stack, so the clean-up must not keep the pointer.
        if (cleanup != nullptr) cleanup(&dropped);
        return false;
    }
    auto* request = new HttpGetRequest(url, complete, cleanup, userData);
    request->transfer = transfer;
    return true;
}
