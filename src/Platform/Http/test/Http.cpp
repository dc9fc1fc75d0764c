// Http layer, test back end. The interface is in Platform/Http/Http.h.
#include <map>

#include "Platform/Http/Http.h"

struct HttpTransfer {
    std::string url;
};

namespace {
std::map<std::string, HttpResponse>& Script() {
    static std::map<std::string, HttpResponse> script;
    return script;
}
}  // namespace

void HttpTest_SetResponse(const std::string& url, int32_t status, std::vector<uint8_t> body) {
    HttpResponse& r = Script()[url];
    r.status = status;
    r.body = std::move(body);
}

void HttpTest_Reset() { Script().clear(); }

HttpTransfer* Http_StartGet(const char* url) { return url != nullptr ? new HttpTransfer{url} : nullptr; }

bool Http_Finished(HttpTransfer* transfer, HttpResponse* out) {
    if (transfer == nullptr) return false;
    const auto it = Script().find(transfer->url);
    if (it == Script().end()) {
        *out = HttpResponse{404, {}, {}};
    } else {
        *out = it->second;
    }
    return true;
}

void Http_Release(HttpTransfer* transfer) { delete transfer; }
