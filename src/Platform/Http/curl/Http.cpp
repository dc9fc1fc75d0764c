// Http layer, curl back end. The interface is in Platform/Http/Http.h.
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Platform/Http/Http.h"

struct HttpTransfer {
    std::string url;
    HttpResponse response;  // the worker's until done is set
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::thread worker;
};

namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    t->response.body.insert(t->response.body.end(), data, data + size * count);
    return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<HttpTransfer*>(user);
    t->response.headers.append(data, size * count);
    return size * count;
}

// Non-zero aborts the transfer: the owner is releasing it.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<HttpTransfer*>(user)->stop.load() ? 1 : 0;
}

void Run(HttpTransfer* t) {
    CURL* curl = curl_easy_init();
    if (curl != nullptr) {
        curl_easy_setopt(curl, CURLOPT_URL, t->url.c_str());
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, t);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t);
        if (curl_easy_perform(curl) == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            t->response.status = static_cast<int32_t>(status);
        } else {
            t->response.status = 0;
            t->response.body.clear();
        }
        curl_easy_cleanup(curl);
    }
    t->done.store(true);
}

std::once_flag g_global;

}  // namespace

HttpTransfer* Http_StartGet(const char* url) {
    if (url == nullptr) return nullptr;
    std::call_once(g_global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto* t = new HttpTransfer;
    t->url = url;
    try {
        t->worker = std::thread(Run, t);
    } catch (...) {
        delete t;
        return nullptr;
    }
    return t;
}

bool Http_Finished(HttpTransfer* transfer, HttpResponse* out) {
    if (transfer == nullptr || !transfer->done.load()) return false;
    if (transfer->worker.joinable()) transfer->worker.join();
    *out = std::move(transfer->response);
    transfer->response = HttpResponse{};
    return true;
}

void Http_Release(HttpTransfer* transfer) {
    if (transfer == nullptr) return;
    transfer->stop.store(true);
    if (transfer->worker.joinable()) transfer->worker.join();
    delete transfer;
}

void HttpTest_SetResponse(const std::string&, int32_t, std::vector<uint8_t>) {}
void HttpTest_Reset() {}
