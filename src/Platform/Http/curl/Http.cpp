// Http layer, curl back end. The interface is in Platform/Http/Http.h.
//
// A session is one easy handle driven through its own multi handle, so that
// Http_Cancel can wake a transfer that waits on the network at once
// (curl_multi_wakeup) instead of at the next progress tick.
#include "Platform/Http/Http.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

struct HttpSession {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::atomic<bool> cancelled{false};
};

namespace {

constexpr size_t kBlock = 32768;

std::mutex g_SettingsLock;
std::string g_Agent;   // under g_SettingsLock
std::string g_CaFile;  // under g_SettingsLock; empty: the system's store

std::once_flag g_GlobalOnce;
CURLcode g_GlobalResult = CURLE_FAILED_INIT;

bool StartLibrary() {
    std::call_once(g_GlobalOnce, [] { g_GlobalResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return g_GlobalResult == CURLE_OK;
}

// One part of a parsed URL; "" when it is absent.
std::string Part(CURLU* url, CURLUPart part, unsigned flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::string();
    std::string out(text);
    curl_free(text);
    return out;
}

// Finds the first line of a header block named name (any case) and gives its
// value without the blanks around it.
bool FindHeader(const std::string& block, const char* name, std::string* value) {
    const size_t n = std::strlen(name);
    size_t at = 0;
    while (at < block.size()) {
        size_t end = block.find('\n', at);
        if (end == std::string::npos) end = block.size();
        const std::string line = block.substr(at, end - at);
        at = end + 1;
        if (line.size() <= n || line[n] != ':' || strncasecmp(line.c_str(), name, n) != 0) continue;
        size_t b = n + 1, e = line.size();
        while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
        while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t' || line[e - 1] == '\r')) --e;
        if (value != nullptr) *value = line.substr(b, e - b);
        return true;
    }
    return false;
}

std::string ContentLengthOf(const std::string& block) {
    std::string value;
    return FindHeader(block, "Content-Length", &value) ? value : std::string();
}

// One request's state inside the callbacks.
struct Transfer {
    HttpSession* session = nullptr;
    HttpReceiver* receiver = nullptr;
    std::string block;      // the header block of the latest response
    bool complete = false;  // its empty line has arrived
    bool reported = false;  // handed to the receiver
    bool refused = false;   // the receiver stopped the body

    void Report() {
        if (reported) return;
        reported = true;
        long status = 0;
        curl_easy_getinfo(session->easy, CURLINFO_RESPONSE_CODE, &status);
        receiver->OnResponse(static_cast<int32_t>(status), block, ContentLengthOf(block));
    }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response (after an interim one or a redirect) replaces the
        // block; trailers after the body are not part of it.
        if (!t->reported) {
            t->block = line;
            t->complete = false;
        }
    } else if (!t->complete && !t->reported) {
        t->block += line;
        if (line == "\r\n" || line == "\n") {
            t->complete = true;
            // The receiver hears of the final response as soon as its headers
            // are in, before any body: not an interim one, nor a redirect
            // that is about to be followed.
            long status = 0;
            curl_easy_getinfo(t->session->easy, CURLINFO_RESPONSE_CODE, &status);
            const bool redirect = status >= 300 && status < 400 && FindHeader(t->block, "Location", nullptr);
            if (status >= 200 && !redirect) t->Report();
        }
    }
    return n;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->session->cancelled.load()) return 0;
    t->Report();
    for (size_t at = 0; at < n; at += kBlock) {
        const size_t piece = std::min(kBlock, n - at);
        if (!t->receiver->OnBody(reinterpret_cast<const uint8_t*>(data) + at, piece)) {
            t->refused = true;
            return 0;
        }
    }
    return n;
}

// Runs the easy handle through the session's multi handle until it ends or
// the session is cancelled.
CURLcode RunTransfer(HttpSession* s) {
    if (curl_multi_add_handle(s->multi, s->easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    for (;;) {
        if (s->cancelled.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(s->multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(s->multi, &left)) {
                if (m->msg == CURLMSG_DONE) result = m->data.result;
            }
            break;
        }
        if (curl_multi_poll(s->multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(s->multi, s->easy);
    return result;
}

// The header lines curl sends: the caller's, then the Accept line (or its
// removal), no Expect line, and no Content-Type of curl's own choosing.
curl_slist* HeaderList(const HttpRequest& r) {
    curl_slist* list = nullptr;
    bool contentType = false;
    size_t at = 0;
    while (at < r.headers.size()) {
        size_t end = r.headers.find("\r\n", at);
        if (end == std::string::npos) end = r.headers.size();
        std::string line = r.headers.substr(at, end - at);
        at = end + 2;
        if (line.empty()) continue;
        const size_t colon = line.find(':');
        if (colon == 12 && strncasecmp(line.c_str(), "Content-Type", 12) == 0) contentType = true;
        // curl drops "Name:" with nothing after it; "Name;" sends it empty.
        if (colon != std::string::npos && line.find_first_not_of(' ', colon + 1) == std::string::npos) {
            line = line.substr(0, colon) + ";";
        }
        list = curl_slist_append(list, line.c_str());
    }
    list = curl_slist_append(list, r.acceptAll ? "Accept: */*" : "Accept:");
    list = curl_slist_append(list, "Expect:");
    if (!contentType) list = curl_slist_append(list, "Content-Type:");
    return list;
}

// Errors met while the body arrives: the response came, its body broke off.
bool IsReadError(CURLcode code) {
    return code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_BAD_CONTENT_ENCODING ||
           code == CURLE_HTTP2 || code == CURLE_HTTP2_STREAM || code == CURLE_OPERATION_TIMEDOUT;
}

}  // namespace

bool Http_Open(const char* agent, std::string* error) {
    if (!StartLibrary()) {
        if (error != nullptr) *error = curl_easy_strerror(g_GlobalResult);
        return false;
    }
    std::lock_guard<std::mutex> hold(g_SettingsLock);
    g_Agent = agent != nullptr ? agent : "";
    return true;
}

bool Http_CrackUrl(const char* url, HttpUrlParts* parts, std::string* error) {
    *parts = HttpUrlParts{};
    if (url == nullptr) {
        if (error != nullptr) *error = curl_url_strerror(CURLUE_MALFORMED_INPUT);
        return false;
    }
    CURLU* u = curl_url();
    if (u == nullptr) {
        if (error != nullptr) *error = curl_url_strerror(CURLUE_OUT_OF_MEMORY);
        return false;
    }
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, url, CURLU_ALLOW_SPACE | CURLU_URLENCODE);
    const std::string scheme = rc == CURLUE_OK ? Part(u, CURLUPART_SCHEME, 0) : std::string();
    if (rc == CURLUE_OK && scheme != "http" && scheme != "https") rc = CURLUE_UNSUPPORTED_SCHEME;
    if (rc != CURLUE_OK) {
        if (error != nullptr) *error = curl_url_strerror(rc);
        curl_url_cleanup(u);
        return false;
    }
    parts->scheme = scheme == "https" ? kHttpSchemeHttps : kHttpSchemeHttp;
    parts->host = Part(u, CURLUPART_HOST, 0);
    parts->port = static_cast<uint16_t>(std::atoi(Part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str()));
    parts->path = Part(u, CURLUPART_PATH, 0);
    if (parts->path.empty()) parts->path = "/";
    const std::string query = Part(u, CURLUPART_QUERY, 0);
    if (!query.empty()) parts->path += "?" + query;
    parts->user = Part(u, CURLUPART_USER, CURLU_URLDECODE);
    parts->password = Part(u, CURLUPART_PASSWORD, CURLU_URLDECODE);
    curl_url_cleanup(u);
    return true;
}

HttpSession* Http_NewSession() {
    if (!StartLibrary()) return nullptr;
    auto* s = new HttpSession;
    s->easy = curl_easy_init();
    s->multi = curl_multi_init();
    if (s->easy == nullptr || s->multi == nullptr) {
        Http_FreeSession(s);
        return nullptr;
    }
    return s;
}

void Http_FreeSession(HttpSession* session) {
    if (session == nullptr) return;
    if (session->easy != nullptr) curl_easy_cleanup(session->easy);
    if (session->multi != nullptr) curl_multi_cleanup(session->multi);
    delete session;
}

void Http_Cancel(HttpSession* session) {
    if (session == nullptr) return;
    session->cancelled.store(true);
    curl_multi_wakeup(session->multi);
}

bool Http_Perform(HttpSession* session, const HttpRequest& request, HttpReceiver* receiver, HttpFailure* failure) {
    std::string agent, caFile;
    {
        std::lock_guard<std::mutex> hold(g_SettingsLock);
        agent = g_Agent;
        caFile = g_CaFile;
    }
    CURL* e = session->easy;
    curl_easy_reset(e);
    Transfer t;
    t.session = session;
    t.receiver = receiver;
    char message[CURL_ERROR_SIZE] = {};
    const std::string url = std::string(request.secure ? "https://" : "http://") + request.parts.host + ":" +
                            std::to_string(request.parts.port) + request.parts.path;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(kBlock));
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
    if (!caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caFile.c_str());
    if (!request.parts.user.empty() || !request.parts.password.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, request.parts.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, request.parts.password.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);

    const bool head = strcasecmp(request.verb.c_str(), "HEAD") == 0;
    if (request.hasBody && !head) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyLength));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                         request.bodyLength > 0 ? request.body : reinterpret_cast<const uint8_t*>(""));
        if (request.verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    } else if (request.verb != "GET") {
        if (head) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }
    curl_slist* headers = HeaderList(request);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = RunTransfer(session);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OK) {
        t.Report();
        return true;
    }
    failure->text = message[0] != 0 ? message : curl_easy_strerror(code);
    if (session->cancelled.load()) {
        failure->text = "the request was stopped";
    } else if (!t.reported && t.complete && IsReadError(code)) {
        t.Report();  // the headers came whole; the body broke off before its first byte
    }
    failure->name = t.reported || t.refused ? "InternetReadFile" : "HttpSendRequest";
    return false;
}

void Http_SetTestCaFile(const char* path) {
    std::lock_guard<std::mutex> hold(g_SettingsLock);
    g_CaFile = path != nullptr ? path : "";
}

// The test back end's scripting; nothing to script here.
void HttpTest_SetReply(const std::string&, HttpTestReply) {}
void HttpTest_SetResponse(const std::string&, int32_t, std::vector<uint8_t>) {}
void HttpTest_FailOpen(bool) {}
std::vector<HttpTestRecord> HttpTest_Requests() { return {}; }
void HttpTest_Reset() {}
