// One scripted reply of the Http layer's test back end per input, made of
// the input's bytes: a status, a raw header block, a Content-Length text, a
// body limit, body chunks and perhaps a failure before or during the body.
// The HTTP client reads it on a worker as it reads any response, and the
// main thread parses the header block into a ds_map and delivers the
// request. What was delivered must hold together: the bytes received fit
// the buffer and the limit, the status is 0 exactly when no response came,
// a failure leaves an error text; and nothing leaks.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/Win32/HttpClientRecorder.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/Http/Http.h"

namespace {

void Quiet(const char*) {}

bool Ready() {
    Console_SetDebugSink(Quiet);
    DsNested_SetTables(DsTables_Nested());
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Ready();
    (void)ready;
    FuzzedDataProvider in(data, size);
    HttpTestReply reply;
    reply.status = in.ConsumeIntegral<int16_t>();
    reply.headers = in.ConsumeRandomLengthString(4096);
    reply.contentLength = in.ConsumeRandomLengthString(32);
    const int64_t limit = in.ConsumeIntegralInRange<int64_t>(1, 1 << 20);
    const uint8_t failure = in.ConsumeIntegral<uint8_t>();
    if (failure % 3 != 0) {
        reply.failure = {failure % 3 == 1 ? "HttpSendRequest" : "InternetReadFile", in.ConsumeRandomLengthString(64)};
        reply.failAfterChunks = failure % 3 == 1 ? -1 : failure / 3;
    }
    size_t bytes = 0;
    while (in.remaining_bytes() > 0) {
        const std::string chunk = in.ConsumeRandomLengthString(40000);
        bytes += chunk.size();
        reply.chunks.emplace_back(chunk.begin(), chunk.end());
    }

    HttpTest_Reset();
    HttpTest_SetReply("http://fuzz/reply", reply);
    HTTP_SetBodyLimitForTests(limit);
    httptest::g_Outcomes.clear();
    const int32_t id = httptest::Get("http://fuzz/reply");
    if (id < 0) std::abort();
    while (!httptest::g_Outcomes[id].done) {
        HTTP_Poll();
        HandleAsync();
        std::this_thread::yield();
    }
    const httptest::Outcome& o = httptest::g_Outcomes[id];
    if (o.body.size() > bytes || static_cast<int64_t>(o.body.size()) > limit) std::abort();
    if (o.capacity < static_cast<int32_t>(o.body.size()) || o.capacity > std::max<int64_t>(limit, kHttpInitialCapacity))
        std::abort();
    const bool responded = reply.failure.name.empty() || reply.failAfterChunks >= 0;
    if ((o.status == 0) != (!responded || reply.status == 0)) std::abort();
    if (!reply.failure.name.empty() && o.error.empty()) std::abort();
    if (AsyncRequests_Count() != 0 || HTTP_RunningWorkers() != 0) std::abort();
    DsTables_FreeAll();
    return 0;
}
