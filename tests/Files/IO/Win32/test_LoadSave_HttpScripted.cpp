// The HTTP client over the Http layer's test back end, in an engine booted by
// the program's start-up: what the client asks the layer for (TLS, URL
// parts, verb, Accept, header lines, body), and what it makes of replies a
// real server seldom gives (odd Content-Length texts, failures before and
// during the body, a body past the size limit), of a worker that cannot
// start and of a layer that cannot open.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Object/Object_Async.h"
#include "HttpClientFixture.h"
#include "Platform/Http/Http.h"

namespace {

using httptest::g_Outcomes;
using httptest::Outcome;

// Runs the client on the scripted back end. The back end is reset before the world starts, so
// start-up sees no replies from an earlier test, and the limits are put back after the world has
// stopped, when no request is running under them.
class HttpScriptedTest : public httptest::HttpWorldTest {
  protected:
    void SetUp() override {
        HttpTest_Reset();
        HttpWorldTest::SetUp();
    }
    void TearDown() override {
        HttpWorldTest::TearDown();
        // These settings are global to the client and outlive the world, so a test that lowers the
        // limit or leaves a failing start unused would change the next one.
        HTTP_SetBodyLimitForTests(INT32_MAX);
        HTTP_FailThreadStartsForTests(0);
        HttpTest_Reset();
    }
    // The request the back end was given for id, once it is delivered.
    HttpTestRecord Sent(int32_t id) {
        // Waiting comes first, because the worker hands the request to the back end in its own
        // time. Taking the last record is right just as long as one request is under way, so
        // callers must not start several before asking.
        Delivered(id);
        const std::vector<HttpTestRecord> all = HttpTest_Requests();
        EXPECT_FALSE(all.empty());
        // EXPECT_FALSE does not leave the function, and back() on an empty vector is undefined, so
        // an empty record is returned for the caller's checks to fail on.
        return all.empty() ? HttpTestRecord{} : all.back();
    }
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST_F(HttpScriptedTest, TheLayerIsAskedForWhatEachRequestNeeds) {
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    // One request and what the layer must have been asked for. The request is kept as a function
    // because the whole table is built before the first row runs, while Sent needs the requests
    // made one by one.
    struct Row {
        const char* what;
        std::function<int32_t()> start;
        bool secure;
        int32_t scheme;
        std::string host;
        uint16_t port;
        std::string path;
        std::string verb;
        // False for the verb "GET" and true for the others here, among them "get". The comparison
        // is by exact case, and the verb is passed on as written.
        bool acceptAll;
        std::string headers;
        // Kept apart from body so that an empty body differs from none: the empty form post has a
        // body of 0 bytes, a GET has none at all.
        bool hasBody;
        std::string body;
    };
    // The rows without a port expect 80 or 443 by scheme, and a URL without a path expects "/".
    // The PATCH body begins with a zero byte and is built with its length of 2, so treating it as
    // a C string anywhere would lose it.
    const Row rows[] = {
        {"port 443 with scheme http is TLS", [] { return httptest::Get("http://host:443/a"); }, true, kHttpSchemeHttp,
         "host", 443, "/a", "GET", false, "", false, ""},
        {"https", [] { return httptest::Get("https://host/b?c=d"); }, true, kHttpSchemeHttps, "host", 443, "/b?c=d",
         "GET", false, "", false, ""},
        {"http", [] { return httptest::Get("http://host"); }, false, kHttpSchemeHttp, "host", 80, "/", "GET", false, "",
         false, ""},
        {"a form post", [] { return httptest::Post("http://host:8080/p", "a=1&b=2"); }, false, kHttpSchemeHttp, "host",
         8080, "/p", "POST", true, form, true, "a=1&b=2"},
        {"an empty form post", [] { return httptest::Post("http://host/p", ""); }, false, kHttpSchemeHttp, "host", 80,
         "/p", "POST", true, form, true, ""},
        {"any verb with its lines and body",
         [] { return httptest::Request("https://host:8443/r", "PATCH", "X-Y: z\r\n", std::string("\0q", 2)); }, true,
         kHttpSchemeHttps, "host", 8443, "/r", "PATCH", true, "X-Y: z\r\n", true, std::string("\0q", 2)},
        {"a general GET sends no Accept", [] { return httptest::Request("http://host/g", "GET", "", "", false); },
         false, kHttpSchemeHttp, "host", 80, "/g", "GET", false, "", false, ""},
        {"the verb as written", [] { return httptest::Request("http://host/g", "get", "", "", false); }, false,
         kHttpSchemeHttp, "host", 80, "/g", "get", true, "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const HttpTestRecord r = Sent(row.start());
        EXPECT_EQ(r.secure, row.secure);
        EXPECT_EQ(r.parts.scheme, row.scheme);
        EXPECT_EQ(r.parts.host, row.host);
        EXPECT_EQ(r.parts.port, row.port);
        EXPECT_EQ(r.parts.path, row.path);
        EXPECT_EQ(r.verb, row.verb);
        EXPECT_EQ(r.acceptAll, row.acceptAll);
        EXPECT_EQ(r.headers, row.headers);
        EXPECT_EQ(r.hasBody, row.hasBody);
        EXPECT_EQ(r.body, Bytes(row.body));
    }
}

// Replies as the worker reads them and as the main thread parses them.
TEST_F(HttpScriptedTest, RepliesReachTheRequestAsTheClientReadsThem) {
    // Builds a scripted reply. With a failure set, failAfter says how many chunks are delivered
    // first; left at -1, the request fails before any response, so status and body stay empty even
    // if they are scripted.
    auto reply = [](int32_t status, const std::string& headers, const std::string& length,
                    std::vector<std::string> chunks, HttpFailure failure = {}, int32_t failAfter = -1) {
        HttpTestReply r;
        r.status = status;
        r.headers = headers;
        r.contentLength = length;
        for (const std::string& c : chunks) r.chunks.push_back(Bytes(c));
        r.failure = failure;
        r.failAfterChunks = failAfter;
        return r;
    };
    // Covers three rules of the header parser: the status line is no header, the second "Other"
    // does not replace the first, and "NoSpace:y" is left out because no blank follows its colon.
    const std::string block = "HTTP/1.1 200 OK\r\nName: x\r\nOther: 1\r\nOther: 2\r\nNoSpace:y\r\n\r\n";
    struct Row {
        const char* what;
        HttpTestReply reply;
        int32_t status;
        std::string body;
        // -1 stands for a length that is absent, negative or not a plain number. Blanks around the
        // digits are accepted, and a number too large for the field becomes INT32_MAX.
        int32_t contentLength;
        // Size of the receive buffer. An announced length of 200000 gives 200001, one byte more
        // than the body; a length of 3 leaves the initial size, and very large ones stop at
        // kHttpPreallocateCap, so a server's claim alone cannot make the client reserve that much.
        int32_t capacity;
        std::map<std::string, std::string> headers;
        std::string error;
    };
    const Row rows[] = {
        {"the first of repeated names stays",
         reply(200, block, "", {"ab"}),
         200,
         "ab",
         -1,
         kHttpInitialCapacity,
         {{"Name", "x"}, {"Other", "1"}},
         ""},
        {"a length with blanks", reply(200, "", " 200000 ", {"ab"}), 200, "ab", 200000, 200001, {}, ""},
        {"a length past int32",
         reply(200, "", "99999999999999999999", {"ab"}),
         200,
         "ab",
         INT32_MAX,
         static_cast<int32_t>(kHttpPreallocateCap),
         {},
         ""},
        {"a length past the preallocation cap",
         reply(200, "", "20000000", {"ab"}),
         200,
         "ab",
         20000000,
         static_cast<int32_t>(kHttpPreallocateCap),
         {},
         ""},
        {"a negative length", reply(200, "", "-5", {"ab"}), 200, "ab", -1, kHttpInitialCapacity, {}, ""},
        {"a length with letters", reply(200, "", "12abc", {"ab"}), 200, "ab", -1, kHttpInitialCapacity, {}, ""},
        {"a length smaller than the buffer", reply(200, "", "3", {"abc"}), 200, "abc", 3, kHttpInitialCapacity, {}, ""},
        {"a status that is not 200 keeps its body",
         reply(500, "", "", {"oops"}),
         500,
         "oops",
         -1,
         kHttpInitialCapacity,
         {},
         ""},
        {"no response",
         reply(200, "", "", {"ab"}, {"HttpSendRequest", "no route"}),
         0,
         "",
         -1,
         kHttpInitialCapacity,
         {},
         "HttpSendRequest: no route\n"},
        {"a body that breaks off",
         reply(206, "", "6", {"ab", "cd", "ef"}, {"InternetReadFile", "reset"}, 2),
         206,
         "abcd",
         6,
         kHttpInitialCapacity,
         {},
         "InternetReadFile: reset\n"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Replies are stored by URL, so a URL of its own for each row keeps one row from meeting
        // the reply of another.
        const std::string url = "http://host/reply" + std::to_string(n++);
        HttpTest_SetReply(url, row.reply);
        // The log keeps growing over the rows; the mark limits the check to what this request
        // added.
        const size_t mark = miniworld::g_Log.size();
        const Outcome& o = Delivered(httptest::Get(url));
        EXPECT_EQ(o.status, row.status);
        EXPECT_EQ(o.body, row.body);
        EXPECT_EQ(o.contentLength, row.contentLength);
        EXPECT_EQ(o.capacity, row.capacity);
        EXPECT_EQ(o.headers, row.headers);
        EXPECT_EQ(o.error, row.error);
        const std::string log = miniworld::g_Log.substr(mark);
        // The error text ends in a line feed of its own and the log line adds another. A request
        // without an error, even one with status 500, must log nothing.
        EXPECT_EQ(log, row.error.empty() ? "" : "HttpError:" + row.error + "\n");
    }
}

// The int32 fields cannot hold a body past the limit: the read ends as a
// failure with what fitted, the buffer never grown past the limit.
TEST_F(HttpScriptedTest, ABodyPastTheSizeLimitEndsTheReadAsAFailure) {
    // The first chunk of 150000 bytes fits under 200000, the second would make 300000. It is
    // refused whole, so the body ends with the last "a" and has no partial run of "b".
    HTTP_SetBodyLimitForTests(200000);
    HttpTestReply grows;
    grows.chunks = {std::vector<uint8_t>(150000, 'a'), std::vector<uint8_t>(150000, 'b')};
    HttpTest_SetReply("http://host/grows", grows);
    HttpTestReply announced;
    announced.contentLength = "1000000000000";
    announced.chunks = {std::vector<uint8_t>(100, 'c')};
    HttpTest_SetReply("http://host/announced", announced);

    const Outcome& g = Delivered(httptest::Get("http://host/grows"));
    // The status had arrived before the read failed, so it stays 200. The error text is what shows
    // that the body is incomplete.
    EXPECT_EQ(g.status, 200);
    EXPECT_EQ(g.body, std::string(150000, 'a'));
    EXPECT_LE(g.capacity, 200000);
    EXPECT_EQ(g.error.rfind("InternetReadFile: ", 0), 0u) << g.error;
    const Outcome& a = Delivered(httptest::Get("http://host/announced"));
    // The announced length is cut twice: to INT32_MAX for the field and to the limit for the
    // buffer. The 100 bytes that really come fit, so an exaggerated length by itself is no
    // failure.
    EXPECT_EQ(a.capacity, 200000);
    EXPECT_EQ(a.contentLength, INT32_MAX);
    EXPECT_EQ(a.body, std::string(100, 'c'));
    EXPECT_EQ(a.error, "");
}

// A request whose worker cannot start is finished as failed at once, so its
// event still comes; both when it is made and when it leaves the queue.
TEST_F(HttpScriptedTest, ARequestWhoseWorkerCannotStartStillArrivesAsFailed) {
    // Makes the next start of a worker fail, and just that one.
    HTTP_FailThreadStartsForTests(1);
    const int32_t now = httptest::Get("http://host/now");
    ASSERT_GE(now, 0);
    // Checked before any frame runs: the failure is settled inside the call itself. The id is
    // still valid, and the event comes through the usual delivery.
    EXPECT_EQ(StateOf(now), ASYNC_STATE_DONE);
    EXPECT_NE(miniworld::g_Log.find("Create Http Thread: "), std::string::npos) << miniworld::g_Log;
    const Outcome& o = Delivered(now);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.error.rfind("Create Http Thread: ", 0), 0u) << o.error;
    EXPECT_EQ(o.body, "");

    HttpTestReply slow;
    // Long enough to keep these workers busy until the world stops. The 200 ms of the other reply
    // leave time to queue a request before that worker ends.
    slow.delayMs = 60000;
    HttpTest_SetReply("http://host/slow", slow);
    HttpTestReply soon;
    soon.delayMs = 200;
    HttpTest_SetReply("http://host/soon", soon);
    // These and the one for "soon" take up all kHttpMaxWorkers places, so the next request has to
    // wait in the queue.
    for (int i = 0; i < kHttpMaxWorkers - 1; ++i) httptest::Get("http://host/slow");
    const int32_t ending = httptest::Get("http://host/soon");
    const int32_t queued = httptest::Get("http://host/queued");
    EXPECT_EQ(StateOf(queued), HTTP_STATE_QUEUED_GET);
    // Set after the other workers have started, as one of them would use up the failure otherwise.
    // The next start is then the queued request, taken up when "soon" ends.
    HTTP_FailThreadStartsForTests(1);
    Delivered(ending);
    const Outcome& q = Delivered(queued);
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.error.rfind("Create Http Thread: ", 0), 0u) << q.error;
    // The slow ones are still running; the failed start must not be counted as a worker, or its
    // place would be lost for later requests.
    EXPECT_EQ(HTTP_RunningWorkers(), kHttpMaxWorkers - 1);
    const auto start = std::chrono::steady_clock::now();
    // Stopping has to break off the workers in their 60 second wait. Waiting for them to finish
    // would go far past the second allowed here.
    world_.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(HTTP_RunningWorkers(), 0);
}

// A layer that cannot open makes no request (the built-in answers -1); the
// next request tries again.
TEST_F(HttpScriptedTest, ALayerThatCannotOpenRefusesTheRequestAndIsTriedAgain) {
    HttpTest_FailOpen(true);
    // Remembered so that the refused requests can be shown to leave nothing in the list, where an
    // entry without a worker would wait for good.
    const int32_t listed = AsyncRequests_Count();
    EXPECT_EQ(httptest::Get("http://host/a"), -1);
    EXPECT_EQ(httptest::Post("http://host/a", "x"), -1);
    EXPECT_EQ(httptest::Request("http://host/a", "GET", "", "", false), -1);
    EXPECT_EQ(AsyncRequests_Count(), listed);
    EXPECT_NE(miniworld::g_Log.find("InternetOpen: the test refused to open the library\n"), std::string::npos)
        << miniworld::g_Log;
    // The failed open must not be remembered as final: the same URL that was refused above now has
    // to succeed in the same world.
    HttpTest_FailOpen(false);
    HttpTest_SetResponse("http://host/a", 200, Bytes("fine"));
    EXPECT_EQ(Delivered(httptest::Get("http://host/a")).body, "fine");
}

}  // namespace
