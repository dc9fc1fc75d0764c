// Platform layer interface: Http. One HTTP or HTTPS request at a time per
// session, run on the calling thread: the caller (the engine's HTTP client)
// gives the verb, the URL's parts, its header lines and the body; the layer
// hands back the final response's status, raw header block and
// Content-Length text once, then the body in blocks of at most 32768 bytes,
// or a failure named after the step that failed.
//
// The curl back end keeps one easy handle per session, follows redirects
// (http and https only, at most 10), keeps certificate and host checks on and
// takes proxies from the environment. The test back end answers from a
// script set by the test (status, headers, body chunks, a delay, a failure)
// and records every request it was given.
//
// Thread: Http_Open, Http_CrackUrl, Http_NewSession, Http_FreeSession and the
// test settings from the main thread; Http_Perform on the one worker that
// holds the session; Http_Cancel from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kHttpSchemeHttp = 3;
constexpr int32_t kHttpSchemeHttps = 4;

// A URL split into what a connection and a request need.
struct HttpUrlParts {
    std::string host;      // as written ("[::1]" keeps its brackets); empty: the URL was refused
    std::string path;      // the path, then '?' and the query when the URL has one; never empty
    std::string user;      // decoded; empty when the URL names none
    std::string password;  // decoded; empty when the URL names none
    uint16_t port = 0;
    int32_t scheme = kHttpSchemeHttp;
};

// One request as the layer sends it. Every pointer stays valid until
// Http_Perform returns.
struct HttpRequest {
    std::string url;  // the text the request was made with; only recorded
    HttpUrlParts parts;
    bool secure = false;     // over TLS, whatever parts.scheme says
    std::string verb;        // sent exactly as given
    std::string headers;     // CR LF terminated "Name: value" lines, sent as given
    bool acceptAll = false;  // "Accept: */*"; otherwise no Accept line at all
    bool hasBody = false;
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
};

// Where a running request delivers its response, on the thread that runs
// Http_Perform.
class HttpReceiver {
  public:
    virtual ~HttpReceiver() = default;
    // The final response (after redirects): its status, its raw header block
    // (status line first, CR LF lines, the empty line last) and the value of
    // its Content-Length line ("" when it has none). Called at most once,
    // before any OnBody.
    virtual void OnResponse(int32_t status, const std::string& rawHeaders, const std::string& contentLength) = 0;
    // The next 1 to 32768 bytes of the body. False stops the request; it
    // then fails at "InternetReadFile".
    virtual bool OnBody(const uint8_t* bytes, size_t count) = 0;
};

// Why a request ended early: the step ("InternetConnect" nothing could be
// reached, "HttpSendRequest" no response came, "InternetReadFile" the body
// broke off) and the library's message for it.
struct HttpFailure {
    std::string name;
    std::string text;
};

// Once before the first request, again harmlessly: the User-Agent of every
// later request. False, with the reason in *error, when the library cannot
// start.
bool Http_Open(const char* agent, std::string* error);
// Splits a URL into its parts; spaces and bytes above 127 are
// percent-encoded on the way. False, with the reason in *error and *parts
// emptied, for a text that is not an http or https URL.
bool Http_CrackUrl(const char* url, HttpUrlParts* parts, std::string* error);

// One worker's connection state. Null when it cannot be made.
struct HttpSession;
HttpSession* Http_NewSession();
// The session's Http_Perform must have returned (or never started).
void Http_FreeSession(HttpSession* session);
// Makes the session's running Http_Perform (or its next one) end soon as a
// failure. Any thread.
void Http_Cancel(HttpSession* session);
// Runs request to its end on the calling thread, handing the response to
// receiver. True when the whole response was read; false with *failure set.
bool Http_Perform(HttpSession* session, const HttpRequest& request, HttpReceiver* receiver, HttpFailure* failure);

// Trusts only the certificates in the PEM file at path for later requests
// (null: the system's store again). For tests with their own authority.
void Http_SetTestCaFile(const char* path);

// ------------------------------------------------------- test back end only
// What the test back end answers for one URL.
struct HttpTestReply {
    int32_t status = 200;
    std::string headers;                       // raw block handed over as is; may be empty
    std::string contentLength;                 // "" for none
    std::vector<std::vector<uint8_t>> chunks;  // body, one OnBody call each
    int32_t delayMs = 0;                       // before the response; cut short by Http_Cancel
    HttpFailure failure;                       // name empty: the reply ends well
    int32_t failAfterChunks = -1;              // -1: fail before responding; n: after n chunks
};
// A request as the test back end received it.
struct HttpTestRecord {
    std::string url;
    HttpUrlParts parts;
    bool secure = false;
    std::string verb;
    std::string headers;
    bool acceptAll = false;
    bool hasBody = false;
    std::vector<uint8_t> body;
};
// The reply for later requests made with exactly url. A URL with no reply
// gets status 404, no headers and no body.
void HttpTest_SetReply(const std::string& url, HttpTestReply reply);
// A reply of status and body with no headers.
void HttpTest_SetResponse(const std::string& url, int32_t status, std::vector<uint8_t> body);
// Makes Http_Open fail (true) or work again (false).
void HttpTest_FailOpen(bool fail);
// Every request performed since the last reset, in the order they started.
std::vector<HttpTestRecord> HttpTest_Requests();
// Forgets the replies, the records and the open failure.
void HttpTest_Reset();
