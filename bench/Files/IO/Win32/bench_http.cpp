// Transfers through the HTTP client (a request on the async list, its worker
// on the curl back end, the body into the request's growing buffer, the
// delivery in the async pass) beside libcurl used directly over the same
// URLs of http_server.py on 127.0.0.1, in one run:
//   - one 50 MB body, beside one curl_easy_perform into a std::vector;
//   - eight 1 MB bodies at once, beside eight threads each running one
//     curl_easy_perform.
// The figures are MB/s of body; the ratio to the baseline is the client's
// cost, since both wait on the same server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"
#include "support/HttpLoopback.h"
#include "support/MiniWorld.h"

namespace {

constexpr int64_t kBig = 50 * 1000 * 1000;
constexpr int64_t kSmall = 1000 * 1000;
constexpr int kConcurrent = 8;

support::LoopbackServer& Server() {
    static support::LoopbackServer* server = [] {
        if (getenv("QUILL_TEST_SOURCE_DIR") == nullptr) setenv("QUILL_TEST_SOURCE_DIR", QUILL_SOURCE_DIR, 1);
        auto* s = new support::LoopbackServer;
        if (!s->Start("tests/Files/IO/Win32/http_server.py")) std::abort();
        return s;
    }();
    return *server;
}

// The URL of n bytes; the i-th of several gets its own seed.
std::string BytesUrl(int64_t n, int i = 0) {
    return Server().Url("/bytes?n=" + std::to_string(n) + "&seed=bench" + std::to_string(i));
}

size_t IntoVector(char* data, size_t size, size_t count, void* user) {
    auto* out = static_cast<std::vector<char>*>(user);
    out->insert(out->end(), data, data + size * count);
    return size * count;
}

size_t CurlFetch(const std::string& url) {
    std::vector<char> body;
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, IntoVector);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(e);
    curl_easy_cleanup(e);
    return rc == CURLE_OK ? body.size() : 0;
}

// What a delivered request left: bytes received, or -1 when it failed.
std::map<int32_t, int64_t> g_Received;

int32_t Count(HTTP_REQ_CONTEXT* r, void*, int32_t* mapIndex) {
    const auto* w = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(r);
    g_Received[r->id] = r->httpStatus == 200 && w->errorText == nullptr ? r->dataLength : -1;
    *mapIndex = -1;
    return 0;
}

// A booted engine (the program's start-up installs the client) for the
// client's runs.
class World {
  public:
    World() {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        assetwriter::AssetWriter w;
        w.AddRoom(miniworld::EmptyRoom());
        ok_ = world_.Start(w);
    }
    bool ok() const { return ok_; }
    // Starts the URLs as GETs and runs the frame's async pass (the client's
    // poll, then the request pass) until all are delivered; the bytes
    // received, or -1 when one failed. The rest of a frame is left out: on
    // the test graphics device it costs more than the transfer.
    int64_t Fetch(const std::vector<std::string>& urls) {
        g_Received.clear();
        for (const std::string& u : urls) HTTP_Get(u.c_str(), -1, Count, nullptr, nullptr);
        // Passes a millisecond apart: a game's frame loop sleeps between
        // frames too, and a spinning one would take a core from the
        // transfers.
        while (g_Received.size() < urls.size()) {
            HandleAsync();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int64_t total = 0;
        for (const auto& [id, n] : g_Received) {
            if (n < 0) return -1;
            total += n;
        }
        return total;
    }

  private:
    miniworld::MiniWorld world_;
    bool ok_ = false;
};

void Report(benchmark::State& state, int64_t bytesPerIteration, const char* label) {
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * bytesPerIteration) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.SetLabel(label);
}

void BM_Client50MB(benchmark::State& state) {
    const std::string url = BytesUrl(kBig);
    CurlFetch(url);  // the server makes and keeps the bytes once
    World world;
    if (!world.ok()) state.SkipWithError("the world did not start");
    for (auto _ : state) {
        if (world.Fetch({url}) != kBig) state.SkipWithError("the transfer failed");
    }
    Report(state, kBig, "client");
}

void BM_Curl50MB(benchmark::State& state) {
    const std::string url = BytesUrl(kBig);
    CurlFetch(url);
    for (auto _ : state) {
        if (CurlFetch(url) != static_cast<size_t>(kBig)) state.SkipWithError("the transfer failed");
    }
    Report(state, kBig, "curl_easy_perform into a vector (baseline)");
}

std::vector<std::string> EightUrls() {
    std::vector<std::string> urls;
    for (int i = 0; i < kConcurrent; ++i) {
        urls.push_back(BytesUrl(kSmall, i));
        CurlFetch(urls.back());
    }
    return urls;
}

void BM_ClientEight1MB(benchmark::State& state) {
    const std::vector<std::string> urls = EightUrls();
    World world;
    if (!world.ok()) state.SkipWithError("the world did not start");
    for (auto _ : state) {
        if (world.Fetch(urls) != kConcurrent * kSmall) state.SkipWithError("a transfer failed");
    }
    Report(state, kConcurrent * kSmall, "client, eight workers");
}

void BM_CurlEightThreads1MB(benchmark::State& state) {
    const std::vector<std::string> urls = EightUrls();
    for (auto _ : state) {
        std::vector<size_t> got(kConcurrent);
        std::vector<std::thread> threads;
        for (int i = 0; i < kConcurrent; ++i) threads.emplace_back([&, i] { got[i] = CurlFetch(urls[i]); });
        for (std::thread& t : threads) t.join();
        for (size_t n : got) {
            if (n != static_cast<size_t>(kSmall)) state.SkipWithError("a transfer failed");
        }
    }
    Report(state, kConcurrent * kSmall, "eight curl threads (baseline)");
}

BENCHMARK(BM_Client50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Curl50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ClientEight1MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_CurlEightThreads1MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Server().Stop();
    return 0;
}
