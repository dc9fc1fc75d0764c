// Http layer, test back end. The interface is in Platform/Http/Http.h.
//
// Replies come from a script keyed by the exact URL a request was made with;
// every request is recorded. Workers and the test share the script and the
// records, so both sit under one lock.
#include "Platform/Http/Http.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>

// Carries nothing but the cancel flag. No code here clears it, so a cancelled session fails every
// later Http_Perform as well.
struct HttpSession {
    bool cancelled = false;  // under g_Lock
};

namespace {

std::mutex g_Lock;
std::condition_variable g_Wake;  // a session was cancelled
std::map<std::string, HttpTestReply> g_Replies;
std::vector<HttpTestRecord> g_Records;
bool g_FailOpen = false;

// Copies the body bytes out of the caller's buffer, so the record outlives that buffer. hasBody is
// kept apart from the bytes, so an empty body still differs from none.
HttpTestRecord RecordOf(const HttpRequest& r) {
    HttpTestRecord out;
    out.url = r.url;
    out.parts = r.parts;
    out.secure = r.secure;
    out.verb = r.verb;
    out.headers = r.headers;
    out.acceptAll = r.acceptAll;
    out.hasBody = r.hasBody;
    if (r.body != nullptr) out.body.assign(r.body, r.body + r.bodyLength);
    return out;
}

bool IsDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

bool Http_Open(const char*, std::string* error) {
    std::lock_guard<std::mutex> hold(g_Lock);
    if (g_FailOpen && error != nullptr) *error = "the test refused to open the library";
    return !g_FailOpen;
}

// scheme://[user[:password]@]host[:port][/path][?query][#fragment], with
// http and https only; nothing is decoded or encoded.
bool Http_CrackUrl(const char* url, HttpUrlParts* parts, std::string* error) {
    *parts = HttpUrlParts{};
    // A null url becomes empty text, has no "://" and ends in the refusal below.
    const std::string text = url != nullptr ? url : "";
    const size_t sep = text.find("://");
    const std::string scheme = sep != std::string::npos ? text.substr(0, sep) : std::string();
    std::string rest = sep != std::string::npos ? text.substr(sep + 3) : std::string();
    // The fragment goes first, so a '/', '?' or '@' inside it cannot disturb the later splits.
    const size_t hash = rest.find('#');
    if (hash != std::string::npos) rest.resize(hash);
    const size_t pathAt = rest.find_first_of("/?");
    std::string authority = rest.substr(0, pathAt);
    HttpUrlParts p;
    p.path = pathAt != std::string::npos ? rest.substr(pathAt) : "/";
    if (p.path[0] == '?') p.path = "/" + p.path;
    // The last '@' ends the user info but the first ':' splits it, so "a:b@c@host" gives user "a",
    // password "b@c" and host "host".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = userInfo.find(':');
        p.user = userInfo.substr(0, colon);
        if (colon != std::string::npos) p.password = userInfo.substr(colon + 1);
    }
    const size_t colon = authority.rfind(':');
    std::string port = scheme == "https" ? "443" : "80";
    // A ']' after the last colon means that colon belongs to a bracketed IPv6 address: "[::1]"
    // keeps the default port, while "[::1]:8080" splits into "[::1]" and "8080".
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        port = authority.substr(colon + 1);
        authority.resize(colon);
    }
    p.host = authority;
    p.scheme = scheme == "https" ? kHttpSchemeHttps : kHttpSchemeHttp;
    // The length test runs before atoi, so the number fits an int; "65536" passes it and fails on
    // range. A colon with nothing after it fails IsDigits.
    const bool ok = (scheme == "http" || scheme == "https") && !p.host.empty() && IsDigits(port) && port.size() <= 5 &&
                    std::atoi(port.c_str()) <= 65535;
    if (!ok) {
        if (error != nullptr) *error = "not an http or https URL";
        return false;
    }
    p.port = static_cast<uint16_t>(std::atoi(port.c_str()));
    *parts = p;
    return true;
}

HttpSession* Http_NewSession() { return new HttpSession; }
void Http_FreeSession(HttpSession* session) { delete session; }

void Http_Cancel(HttpSession* session) {
    if (session == nullptr) return;
    std::lock_guard<std::mutex> hold(g_Lock);
    session->cancelled = true;
    // All sessions wait on the one g_Wake, so waking a single waiter could pick the wrong session
    // and leave this one asleep.
    g_Wake.notify_all();
}

// Records the request, copies its reply and waits out the delay under the lock, then delivers with
// the lock released. The receiver can therefore call back into this layer without deadlock, and a
// script change cannot alter a reply already being delivered.
bool Http_Perform(HttpSession* session, const HttpRequest& request, HttpReceiver* receiver, HttpFailure* failure) {
    HttpTestReply reply;
    {
        std::unique_lock<std::mutex> hold(g_Lock);
        // Recorded before the wait, so cancelled and failing requests are listed too.
        g_Records.push_back(RecordOf(request));
        const auto it = g_Replies.find(request.url);
        if (it != g_Replies.end()) {
            reply = it->second;
        } else {
            reply.status = 404;
        }
        // The wait releases the lock, letting other requests and Http_Cancel proceed. The flag is
        // tested before sleeping, so a session cancelled earlier fails at once, even with no
        // delay.
        g_Wake.wait_for(hold, std::chrono::milliseconds(reply.delayMs), [session] { return session->cancelled; });
        if (session->cancelled) {
            *failure = {"HttpSendRequest", "the request was stopped"};
            return false;
        }
    }
    // A negative failAfterChunks fails the request before the receiver hears anything.
    if (!reply.failure.name.empty() && reply.failAfterChunks < 0) {
        *failure = reply.failure;
        return false;
    }
    receiver->OnResponse(reply.status, reply.headers, reply.contentLength);
    for (size_t i = 0; i < reply.chunks.size(); ++i) {
        // With failAfterChunks 2 and three chunks, chunks 0 and 1 arrive and then the request
        // fails. A value at or past the chunk count delivers them all and still fails after the
        // loop.
        if (!reply.failure.name.empty() && static_cast<int32_t>(i) == reply.failAfterChunks) break;
        const std::vector<uint8_t>& chunk = reply.chunks[i];
        if (!chunk.empty() && !receiver->OnBody(chunk.data(), chunk.size())) {
            *failure = {"InternetReadFile", "the receiver stopped the body"};
            return false;
        }
    }
    if (!reply.failure.name.empty()) {
        *failure = reply.failure;
        return false;
    }
    return true;
}

// Scripted replies involve no TLS connection, so there is no certificate check for the file to
// affect.
void Http_SetTestCaFile(const char*) {}

void HttpTest_SetReply(const std::string& url, HttpTestReply reply) {
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Replies[url] = std::move(reply);
}

void HttpTest_SetResponse(const std::string& url, int32_t status, std::vector<uint8_t> body) {
    HttpTestReply reply;
    reply.status = status;
    if (!body.empty()) reply.chunks.push_back(std::move(body));
    // Called without holding g_Lock, since HttpTest_SetReply takes it and the mutex is not
    // recursive.
    HttpTest_SetReply(url, std::move(reply));
}

void HttpTest_FailOpen(bool fail) {
    std::lock_guard<std::mutex> hold(g_Lock);
    g_FailOpen = fail;
}

std::vector<HttpTestRecord> HttpTest_Requests() {
    std::lock_guard<std::mutex> hold(g_Lock);
    // Returns a copy made under the lock, so workers may go on adding records while the test reads
    // it.
    return g_Records;
}

void HttpTest_Reset() {
    std::lock_guard<std::mutex> hold(g_Lock);
    g_Replies.clear();
    g_Records.clear();
    g_FailOpen = false;
}
