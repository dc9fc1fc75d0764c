// The HTTP client over the curl back end of the Http layer, against
// http_server.py (http.server's ThreadingHTTPServer with handlers of its own)
// on 127.0.0.1, in an engine booted by the program's start-up, which puts
// the client's poll into the async pass: the tests step frames until their
// requests are delivered. The server is the oracle for what was sent (its
// /echo) and for the bytes (hashlib's SHA-1 in X-Body-SHA1). Handlers that
// hold their answer at a named gate let a test look at a request while it
// waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"
#include "HttpClientFixture.h"
#include "Platform/Http/Http.h"
#include "support/HttpLoopback.h"
#include "support/MiniWorld.h"

namespace {

using httptest::g_Outcomes;
using httptest::Outcome;

constexpr const char* kServer = "tests/Files/IO/Win32/http_server.py";

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

class HttpClientTest : public httptest::HttpWorldTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start(kServer)) << "the test server did not start";
        HttpWorldTest::SetUp();
    }
    void TearDown() override {
        HttpWorldTest::TearDown();
        Http_SetTestCaFile(nullptr);
    }

    std::string Url(const std::string& path) const { return server_.Url(path); }
    // Frames until n handlers have reached the gate.
    bool Arrived(const std::string& gate, int n) {
        return FramesUntil([&] { return server_.Fetch("/arrived?name=" + gate) == std::to_string(n); });
    }
    void Release(const std::string& gate) { EXPECT_EQ(server_.Fetch("/release?name=" + gate), "released") << gate; }

    support::LoopbackServer server_;
};

// What a request is left with once delivered, one GET at a time, with the
// debug console's lines for it.
TEST_F(HttpClientTest, EachResponseIsDeliveredAsTheServerSentIt) {
    const std::string closed = "127.0.0.1:" + std::to_string(support::ClosedPort());
    struct Row {
        const char* what;
        std::string url;
        int32_t status = 200;
        std::string body = "";  // exactly, unless sha1 or length says otherwise
        bool sha1 = false;      // the body's SHA-1 is the server's X-Body-SHA1
        int32_t length = -1;    // only the body's size is known
        int32_t contentLength = -1;
        int32_t capacity = kHttpInitialCapacity;
        std::vector<std::pair<std::string, std::string>> headers = {};
        std::vector<std::string> absent = {};
        std::string error = "";   // the error text's start; "" for none
        std::string logged = "";  // also on the debug console
    };
    const Row rows[] = {
        {.what = "a 5 MB body",
         .url = Url("/bytes?n=5000000&seed=five"),
         .sha1 = true,
         .contentLength = 5000000,
         .capacity = 5000001},
        {.what = "a 404 keeps its body and headers",
         .url = Url("/status?code=404&body=not+here"),
         .status = 404,
         .body = "not here",
         .contentLength = 8,
         .headers = {{"X-Kept", "yes"}, {"Content-Length", "8"}}},
        {.what = "301 then 200: the final response",
         .url = Url("/redirect?to=%2Fstatus%3Fcode%3D200%26body%3Dfinal"),
         .body = "final",
         .contentLength = 5,
         .headers = {{"X-Kept", "yes"}},
         .absent = {"X-Hop", "Location"}},
        {.what = "ten redirects are followed",
         .url = Url("/hops?k=10"),
         .body = "done",
         .contentLength = 4,
         .headers = {{"X-Final", "1"}}},
        {.what = "an eleventh is not", .url = Url("/hops?k=11"), .status = 0, .error = "HttpSendRequest: "},
        {.what = "a redirect away from http",
         .url = Url("/redirect?to=ftp%3A%2F%2F127.0.0.1%2Fx"),
         .status = 0,
         .error = "HttpSendRequest: "},
        {.what = "a response cut after 1000 of 200000 bytes",
         .url = Url("/cut?total=200000&send=1000"),
         .length = 1000,
         .contentLength = 200000,
         .capacity = 200001,
         .headers = {{"Content-Length", "200000"}},
         .error = "InternetReadFile: "},
        {.what = "a closed port", .url = "http://" + closed + "/x", .status = 0, .error = "HttpSendRequest: "},
        {.what = "a closed port named with a user and password",
         .url = "http://quill:secret-word@" + closed + "/x",
         .status = 0,
         .error = "HttpSendRequest: "},
        {.what = "a port the URL parser refuses",
         .url = "http://quill:secret-word@127.0.0.1:99999/x",
         .status = 0,
         .error = "InternetConnect: ",
         .logged = "InternetCanonicalizeUrl: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t mark = miniworld::g_Log.size();
        const int32_t id = httptest::Get(row.url);
        ASSERT_GE(id, 0);
        const Outcome& o = Delivered(id);
        const std::string log = miniworld::g_Log.substr(mark);
        EXPECT_EQ(o.status, row.status);
        if (row.sha1) {
            EXPECT_EQ(support::Sha1Hex(o.body), o.headers.count("X-Body-SHA1") ? o.headers.at("X-Body-SHA1") : "");
        } else if (row.length >= 0) {
            EXPECT_EQ(o.body.size(), static_cast<size_t>(row.length));
        } else {
            EXPECT_EQ(o.body, row.body);
        }
        EXPECT_EQ(o.contentLength, row.contentLength);
        EXPECT_EQ(o.capacity, row.capacity);
        for (const auto& [name, value] : row.headers) {
            EXPECT_EQ(o.headers.count(name) ? o.headers.at(name) : "<absent>", value) << name;
        }
        for (const std::string& name : row.absent) EXPECT_EQ(o.headers.count(name), 0u) << name;
        if (row.error.empty()) {
            EXPECT_EQ(o.error, "");
            EXPECT_EQ(Count(log, "HttpError:"), 0u) << log;
        } else {
            EXPECT_TRUE(StartsWith(o.error, row.error) && o.error.size() > row.error.size() + 1) << o.error;
            EXPECT_EQ(o.error.back(), '\n');
            EXPECT_EQ(Count(log, "HttpError:"), 1u) << log;
            EXPECT_NE(log.find("HttpError:" + o.error), std::string::npos) << log;
        }
        if (!row.logged.empty()) {
            EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        }
    }
    EXPECT_EQ(miniworld::g_Log.find("secret-word"), std::string::npos) << miniworld::g_Log;
}

// The request as the server received it: the request line, the header lines
// and the body, byte for byte.
TEST_F(HttpClientTest, TheServerSeesWhatEachKindOfRequestSends) {
    const std::string binary("\0\xff\r\nzz", 6);
    struct Row {
        const char* what;
        std::function<int32_t()> start;
        std::string line;
        bool accept = true;            // "Accept: */*"; otherwise no Accept line
        std::string contentType = "";  // "" none
        std::string body = "";
        std::vector<std::pair<std::string, std::string>> headers = {};
    };
    const std::string putLines = "X-One: 1\r\nContent-Type: application/octet-stream\r\nContent-Length: 6\r\n";
    const Row rows[] = {
        {.what = "GET",
         .start = [&] { return httptest::Get(Url("/echo?q=a b")); },
         .line = "GET /echo?q=a+b HTTP/1.1",
         .accept = false},
        {.what = "POST",
         .start = [&] { return httptest::Post(Url("/echo"), "name=two words&x=1"); },
         .line = "POST /echo HTTP/1.1",
         .contentType = "application/x-www-form-urlencoded",
         .body = "name=two words&x=1"},
        {.what = "PUT with its own lines and a binary body",
         .start = [&] { return httptest::Request(Url("/echo"), "PUT", putLines, binary); },
         .line = "PUT /echo HTTP/1.1",
         .contentType = "application/octet-stream",
         .body = binary,
         .headers = {{"X-One", "1"}}},
        {.what = "post in lower case",
         .start = [&] { return httptest::Request(Url("/echo"), "post", "Content-Length: 3\r\n", "a=b"); },
         .line = "post /echo HTTP/1.1",
         .body = "a=b"},
        {.what = "GET as a general request",
         .start = [&] { return httptest::Request(Url("/echo"), "GET", "X-Two: 2\r\n", "", false); },
         .line = "GET /echo HTTP/1.1",
         .accept = false,
         .headers = {{"X-Two", "2"}}},
        {.what = "DELETE without a body",
         .start = [&] { return httptest::Request(Url("/echo"), "DELETE", "", "", false); },
         .line = "DELETE /echo HTTP/1.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const int32_t id = row.start();
        ASSERT_GE(id, 0);
        const Outcome& o = Delivered(id);
        ASSERT_EQ(o.status, 200) << o.error;
        const size_t end = o.body.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << o.body;
        EXPECT_EQ(o.body.substr(end + 4), row.body);
        EXPECT_EQ(support::Sha1Hex(row.body), o.headers.at("X-Body-SHA1"));
        std::vector<std::string> lines;
        for (size_t at = 0; at < end + 2;) {
            const size_t next = o.body.find("\r\n", at);
            lines.push_back(o.body.substr(at, next - at));
            at = next + 2;
        }
        EXPECT_EQ(lines[0], row.line);
        std::vector<std::pair<std::string, std::string>> seen;
        for (size_t i = 1; i < lines.size(); ++i) {
            const size_t colon = lines[i].find(": ");
            seen.emplace_back(lines[i].substr(0, colon), colon == std::string::npos ? "" : lines[i].substr(colon + 2));
        }
        auto values = [&](const std::string& name) {
            std::vector<std::string> out;
            for (const auto& [k, v] : seen) {
                if (k == name) out.push_back(v);
            }
            return out;
        };
        EXPECT_EQ(values("User-Agent"), std::vector<std::string>{"Quillon HTTP"});
        EXPECT_EQ(values("Accept"), row.accept ? std::vector<std::string>{"*/*"} : std::vector<std::string>{});
        EXPECT_EQ(values("Content-Type"),
                  row.contentType.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.contentType});
        EXPECT_EQ(values("Expect"), std::vector<std::string>{});
        EXPECT_LE(values("Content-Length").size(), 1u);
        for (const auto& [name, value] : row.headers) EXPECT_EQ(values(name), std::vector<std::string>{value});
    }
}

// While the server holds the answer: GET and POST requests are opened (5),
// a general one moves only for the exact verbs "GET" (5) and "POST" (6).
TEST_F(HttpClientTest, AWaitingRequestShowsTheStateItsVerbGives) {
    const std::string url = Url("/status?code=200&body=ok&hold=states");
    struct Row {
        const char* what;
        std::function<int32_t()> start;
        int32_t state;
    };
    const Row rows[] = {
        {"http_get", [&] { return httptest::Get(url); }, HTTP_STATE_OPENED},
        {"http_post_string", [&] { return httptest::Post(url, "a=1"); }, HTTP_STATE_OPENED},
        {"GET", [&] { return httptest::Request(url, "GET", "", "", false); }, HTTP_STATE_OPENED},
        {"POST", [&] { return httptest::Request(url, "POST", "", "a=1"); }, HTTP_STATE_POST_OPENED},
        {"post", [&] { return httptest::Request(url, "post", "", "a=1"); }, ASYNC_STATE_CREATED},
        {"PUT", [&] { return httptest::Request(url, "PUT", "", "a=1"); }, ASYNC_STATE_CREATED},
    };
    std::vector<int32_t> ids;
    for (const Row& row : rows) ids.push_back(row.start());
    ASSERT_TRUE(Arrived("states", static_cast<int>(ids.size())));
    world_.Frames(1);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(StateOf(ids[i]), rows[i].state) << rows[i].what;
    Release("states");
    for (size_t i = 0; i < ids.size(); ++i) {
        const Outcome& o = Delivered(ids[i]);
        EXPECT_EQ(o.status, 200) << rows[i].what;
        EXPECT_EQ(o.body, "ok") << rows[i].what;
    }
}

// Ten requests made in one frame: eight run, the last two wait with their
// kind's state; every worker that ends starts the oldest waiting request.
TEST_F(HttpClientTest, TenRequestsInOneFrameRunEightAndQueueTwoOldestFirst) {
    struct Row {
        const char* kind;
        std::function<int32_t(const std::string&)> start;
        int32_t waiting;
    };
    const Row rows[] = {
        {"get", [](const std::string& u) { return httptest::Get(u); }, HTTP_STATE_QUEUED_GET},
        {"post", [](const std::string& u) { return httptest::Post(u, "k=v"); }, HTTP_STATE_QUEUED_POST},
        {"request", [](const std::string& u) { return httptest::Request(u, "GET", "", "", false); },
         HTTP_STATE_QUEUED_REQUEST},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        auto gate = [&](int i) { return std::string(row.kind) + "-" + std::to_string(i); };
        std::vector<int32_t> ids;
        for (int i = 0; i < 10; ++i) {
            ids.push_back(row.start(Url("/status?code=200&body=" + std::to_string(i) + "&hold=" + gate(i))));
        }
        EXPECT_EQ(HTTP_RunningWorkers(), kHttpMaxWorkers);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(StateOf(ids[i]) == row.waiting, i >= 8) << i;
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(Arrived(gate(i), 1)) << i;

        Release(gate(3));
        EXPECT_EQ(Delivered(ids[3]).body, "3");
        EXPECT_NE(StateOf(ids[8]), row.waiting);
        EXPECT_EQ(StateOf(ids[9]), row.waiting);
        ASSERT_TRUE(Arrived(gate(8), 1));
        Release(gate(5));
        EXPECT_EQ(Delivered(ids[5]).body, "5");
        EXPECT_NE(StateOf(ids[9]), row.waiting);
        ASSERT_TRUE(Arrived(gate(9), 1));
        for (int i = 0; i < 10; ++i) Release(gate(i));
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Delivered(ids[i]).body, std::to_string(i));
        EXPECT_EQ(HTTP_RunningWorkers(), 0);
    }
}

// A chunked body of 300000 bytes has no length: the buffer grows by half
// whenever a block does not fit. The server pauses at each size.
TEST_F(HttpClientTest, WithoutALengthTheBufferGrowsByHalfAsTheBodyArrives) {
    const std::vector<int32_t> stops = {131072, 196608, 294912};
    const int32_t id = httptest::Get(Url("/bytes?n=300000&chunked=1&stops=131072,196608,294912&gate=grow"));
    std::vector<int32_t> capacities;
    for (size_t i = 0; i < stops.size(); ++i) {
        ASSERT_TRUE(FramesUntil([&] { return Listed(id) != nullptr && Listed(id)->dataLength == stops[i]; })) << i;
        EXPECT_EQ(StateOf(id), ASYNC_STATE_RECEIVING);
        EXPECT_EQ(Listed(id)->contentLength, -1);
        capacities.push_back(Listed(id)->dataCapacity);
        Release("grow-" + std::to_string(i));
    }
    const Outcome& o = Delivered(id);
    capacities.push_back(o.capacity);
    EXPECT_EQ(capacities, (std::vector<int32_t>{131072, 196608, 294912, 442368}));
    EXPECT_EQ(o.body.size(), 300000u);
    EXPECT_EQ(support::Sha1Hex(o.body), o.headers.at("X-Body-SHA1"));
    EXPECT_EQ(o.error, "");
}

TEST_F(HttpClientTest, AnAnnouncedLengthSizesTheBufferBeforeTheBody) {
    const int32_t id = httptest::Get(Url("/bytes?n=200000&stops=0&gate=length"));
    ASSERT_TRUE(FramesUntil([&] { return StateOf(id) == ASYNC_STATE_RECEIVING; }));
    EXPECT_EQ(Listed(id)->dataCapacity, 200001);
    EXPECT_EQ(Listed(id)->dataLength, 0);
    EXPECT_EQ(Listed(id)->contentLength, 200000);
    Release("length-0");
    const Outcome& o = Delivered(id);
    EXPECT_EQ(o.capacity, 200001);
    EXPECT_EQ(support::Sha1Hex(o.body), o.headers.at("X-Body-SHA1"));
}

TEST_F(HttpClientTest, FramesGoOnWhileASlowServerHoldsTheAnswer) {
    const int32_t id = httptest::Get(Url("/status?code=200&body=late&hold=slow"));
    ASSERT_TRUE(Arrived("slow", 1));
    EXPECT_EQ(world_.Frames(30), 30);
    EXPECT_EQ(StateOf(id), HTTP_STATE_OPENED);
    EXPECT_FALSE(g_Outcomes[id].done);
    Release("slow");
    EXPECT_EQ(Delivered(id).body, "late");
}

// A server certificate that openssl signed with an authority of the test's
// own: refused (the system store does not know it) until the layer's test
// setting trusts it; then the host name must still match.
TEST_F(HttpClientTest, HttpsIsRefusedUntilTheAuthorityIsTrusted) {
    char folder[] = "/tmp/quill_https_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string make =
        "cd '" + dir + "' && openssl req -x509" + ec + "-keyout ca.key -out ca.pem -days 2 -subj '/CN=Quill Test CA'" +
        " && openssl req" + ec + "-keyout server.key -out server.csr -subj '/CN=127.0.0.1'" +
        " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf" +
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2" +
        " -extfile ext.cnf 2>/dev/null >/dev/null";
    ASSERT_EQ(std::system((make + " 2>/dev/null").c_str()), 0) << make;
    support::LoopbackServer tls;
    ASSERT_TRUE(tls.Start(kServer, {"--tls", dir + "/server.pem", dir + "/server.key"}));
    const std::string url = tls.Url("/status?code=200&body=secure", "https");

    const Outcome& refused = Delivered(httptest::Get(url));
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(StartsWith(refused.error, "HttpSendRequest: ")) << refused.error;

    Http_SetTestCaFile((dir + "/ca.pem").c_str());
    const Outcome& fetched = Delivered(httptest::Get(url));
    EXPECT_EQ(fetched.status, 200) << fetched.error;
    EXPECT_EQ(fetched.body, "secure");
    EXPECT_EQ(fetched.error, "");

    // The certificate names 127.0.0.1 only.
    const Outcome& otherName =
        Delivered(httptest::Get("https://localhost:" + std::to_string(tls.port()) + "/status?code=200"));
    EXPECT_EQ(otherName.status, 0);
    EXPECT_TRUE(StartsWith(otherName.error, "HttpSendRequest: ")) << otherName.error;
    tls.Stop();
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// The program's shutdown with eight transfers waiting on the server and two
// queued: the workers are stopped and joined at once, nothing is delivered.
TEST_F(HttpClientTest, ShutdownStopsAndJoinsRunningWorkersWithinASecond) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 10; ++i) ids.push_back(httptest::Get(Url("/status?code=200&hold=never")));
    ASSERT_TRUE(Arrived("never", kHttpMaxWorkers));
    EXPECT_EQ(HTTP_RunningWorkers(), kHttpMaxWorkers);
    const auto start = std::chrono::steady_clock::now();
    world_.Stop();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(HTTP_RunningWorkers(), 0);
    EXPECT_EQ(AsyncRequests_Count(), 0);
    for (int32_t id : ids) EXPECT_FALSE(g_Outcomes[id].done);
}

}  // namespace
