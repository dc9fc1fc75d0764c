// The Http layer's curl back end on its own, against http_server.py on
// 127.0.0.1: URL cracking, the response as the receiver is handed it (the
// final response's header block, its Content-Length text, the body in blocks
// of at most 32768 bytes), what goes on the wire, and cancelling a transfer
// from another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Http/Http.h"
#include "support/HttpLoopback.h"

namespace {

// Keeps what it is handed; stops the body after stopAfter blocks when that
// is 0 or more.
class Receiver final : public HttpReceiver {
  public:
    // Copies the three values, so a test can look at them after the transfer has ended. responses
    // is a count and not a flag: a header block handed over for a redirect as well as for the
    // final answer would show as 2. Body bytes already stored at this point mean the order was
    // broken.
    void OnResponse(int32_t s, const std::string& headers, const std::string& length) override {
        ++responses;
        status = s;
        block = headers;
        contentLength = length;
        bodyBeforeResponse = !body.empty();
    }
    // The return value tells the sender whether to go on. With stopAfter at -1 the test before ||
    // already holds, so blocks is not counted and stays 0. With stopAfter = 1 the first block
    // makes blocks 1, and 1 < 1 ends the body; the bytes of that block have been kept by then.
    bool OnBody(const uint8_t* bytes, size_t count) override {
        if (responses == 0) bodyBeforeResponse = true;
        largest = std::max(largest, count);
        smallest = std::min(smallest, count);
        body.append(reinterpret_cast<const char*>(bytes), count);
        return stopAfter < 0 || ++blocks < stopAfter;
    }

    int responses = 0;
    int32_t status = -1;
    std::string block, contentLength, body;
    bool bodyBeforeResponse = false;
    // largest stays 0 when no block arrives, so the upper limit on the block size also holds for
    // an empty body.
    size_t largest = 0, smallest = SIZE_MAX;
    int blocks = 0;
    int stopAfter = -1;
};

// The value of a header line in a raw block; "<absent>" when none.
std::string HeaderIn(const std::string& block, const std::string& name) {
    // The leading CRLF ties the match to the start of a line and keeps the status or request line
    // out, since nothing comes before that one. The name must match in case and be followed by a
    // colon and a space.
    const size_t at = block.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "<absent>";
    // The 4 skips the CRLF before the name and the colon and space after it. For "\r\nX-One:
    // 1\r\n" found at 0 the value starts at 0 + 5 + 4 = 9 and is one character long.
    const size_t from = at + name.size() + 4;
    return block.substr(from, block.find("\r\n", from) - from);
}

class HttpCurlTest : public ::testing::Test {
  protected:
    // Each step needs the one before: the server, then the layer, then a session. An ASSERT that
    // fails leaves SetUp and the test body is skipped, but TearDown still runs, which is why
    // session_ starts as nullptr. The name given to Http_Open is the User-Agent that the wire test
    // looks for.
    void SetUp() override {
        ASSERT_TRUE(server_.Start("tests/Files/IO/Win32/http_server.py"));
        std::string error;
        ASSERT_TRUE(Http_Open("Quill Layer Test", &error)) << error;
        session_ = Http_NewSession();
        ASSERT_NE(session_, nullptr);
    }
    // Frees the session that session_ holds at the end, which need not be the one SetUp made: the
    // cancelling test puts a new one in its place.
    void TearDown() override { Http_FreeSession(session_); }

    // A GET (or verb) of path on the test server.
    HttpRequest Ask(const std::string& path, const std::string& verb = "GET") const {
        // Fills both the URL text and its cracked parts, so a test can change one part afterwards.
        // A URL that does not crack is reported with EXPECT, because ASSERT cannot be used in a
        // function that returns a value.
        HttpRequest r;
        r.url = server_.Url(path);
        std::string error;
        EXPECT_TRUE(Http_CrackUrl(r.url.c_str(), &r.parts, &error)) << error;
        r.verb = verb;
        return r;
    }
    bool Perform(const HttpRequest& r, Receiver* into, HttpFailure* failure) {
        return Http_Perform(session_, r, into, failure);
    }

    // As a member the server outlives the session: TearDown frees the session before the members
    // are destroyed.
    support::LoopbackServer server_;
    HttpSession* session_ = nullptr;
};

TEST(HttpCurlUrlTest, UrlsCrackIntoTheirPartsOrAreRefused) {
    // The default values let a refused row give its URL and false alone; the other fields are not
    // looked at for such a row.
    struct Row {
        const char* url;
        bool ok;
        std::string host = "", path = "", user = "", password = "";
        uint16_t port = 0;
        int32_t scheme = 0;
    };
    // A space becomes %20 in the path but + in the query, %40 in the password is decoded to @, and
    // the fragment is dropped. A missing path becomes "/", also in front of a bare query. A
    // missing port follows the scheme, 80 or 443, but an explicit 443 does not turn http into
    // https. Port 99999 is refused, as it does not fit in 16 bits.
    const Row rows[] = {
        {"http://h/a b?q=1 2", true, "h", "/a%20b?q=1+2", "", "", 80, kHttpSchemeHttp},
        {"https://u:p%40ss@h:8443/x#frag", true, "h", "/x", "u", "p@ss", 8443, kHttpSchemeHttps},
        {"http://[::1]:81/", true, "[::1]", "/", "", "", 81, kHttpSchemeHttp},
        {"http://h", true, "h", "/", "", "", 80, kHttpSchemeHttp},
        {"https://h?k=v", true, "h", "/?k=v", "", "", 443, kHttpSchemeHttps},
        {"http://h:443/", true, "h", "/", "", "", 443, kHttpSchemeHttp},
        {"ftp://h/", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
        {"http://h:99999/", false},
        {"http://", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        HttpUrlParts parts;
        // Filled beforehand so that a refused URL shows the host being cleared, not just left as
        // it was.
        parts.host = "stale";
        std::string error;
        EXPECT_EQ(Http_CrackUrl(row.url, &parts, &error), row.ok);
        if (!row.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(parts.host, "");
            continue;
        }
        EXPECT_EQ(parts.host, row.host);
        EXPECT_EQ(parts.path, row.path);
        EXPECT_EQ(parts.user, row.user);
        EXPECT_EQ(parts.password, row.password);
        EXPECT_EQ(parts.port, row.port);
        EXPECT_EQ(parts.scheme, row.scheme);
    }
}

TEST_F(HttpCurlTest, TheReceiverGetsTheFinalResponseOnceThenTheBodyInBlocks) {
    struct Row {
        const char* what;
        std::string path;
        int32_t status;
        std::string contentLength;
        std::string firstLine;
        size_t bodySize;
    };
    // The sizes force several blocks: 5000000 bytes need at least 153 of 32768, and the 300000
    // chunked bytes at least 10. The redirect target is escaped, so that "/bytes?n=10" arrives as
    // one value of "to" and its own query is not split off. A 404 still counts as a transfer that
    // succeeded, with its status and body handed over.
    const Row rows[] = {
        {"a 5 MB body with its length", "/bytes?n=5000000&seed=layer", 200, "5000000", "HTTP/1.1 200 OK", 5000000},
        {"a chunked body has no length", "/bytes?n=300000&chunked=1", 200, "", "HTTP/1.1 200 OK", 300000},
        {"after a redirect", "/redirect?to=%2Fbytes%3Fn%3D10", 200, "10", "HTTP/1.1 200 OK", 10},
        {"a 404", "/bytes?n=10&status=404", 404, "10", "HTTP/1.1 404 Not Found", 10},
        {"an empty body", "/bytes?n=0", 200, "0", "HTTP/1.1 200 OK", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Receiver got;
        HttpFailure failure;
        ASSERT_TRUE(Perform(Ask(row.path), &got, &failure)) << failure.name << ": " << failure.text;
        EXPECT_EQ(got.responses, 1);
        EXPECT_FALSE(got.bodyBeforeResponse);
        EXPECT_EQ(got.status, row.status);
        EXPECT_EQ(got.contentLength, row.contentLength);
        EXPECT_EQ(got.block.substr(0, got.block.find("\r\n")), row.firstLine);
        EXPECT_EQ(got.block.substr(got.block.size() - 4), "\r\n\r\n");
        // The block's own status line has no CRLF before it, so a match here would be a second
        // response's header block. The missing Location checked next shows the same from the other
        // side: it would come from the redirect answer.
        EXPECT_EQ(got.block.find("\r\nHTTP/"), std::string::npos) << "one response's block: " << got.block;
        EXPECT_EQ(HeaderIn(got.block, "Location"), "<absent>");
        EXPECT_EQ(got.body.size(), row.bodySize);
        EXPECT_LE(got.largest, 32768u);
        // The server sends the hash of the body it produced, so lost, repeated or reordered blocks
        // show even when the size is right.
        EXPECT_EQ(support::Sha1Hex(got.body), HeaderIn(got.block, "X-Body-SHA1"));
    }
}

TEST_F(HttpCurlTest, WhatGoesOnTheWireIsWhatTheRequestSays) {
    // The length has to be given: built from the literal alone, the string would end at the zero
    // byte and hold just "a".
    const std::string body("a\0b", 3);
    struct Row {
        const char* what;
        std::string verb;
        std::string headers;
        bool acceptAll;
        bool hasBody;
        std::string body;
        std::string expectLine;
        std::vector<std::pair<std::string, std::string>> seen;  // "<absent>" for none
    };
    const Row rows[] = {
        {"a bare GET",
         "GET",
         "",
         false,
         false,
         "",
         "GET /echo HTTP/1.1",
         {{"Accept", "<absent>"}, {"User-Agent", "Quill Layer Test"}, {"Content-Type", "<absent>"}}},
        {"accept all", "GET", "", true, false, "", "GET /echo HTTP/1.1", {{"Accept", "*/*"}}},
        {"a POST body without a type",
         "POST",
         "",
         true,
         true,
         body,
         "POST /echo HTTP/1.1",
         {{"Content-Type", "<absent>"}, {"Content-Length", "3"}, {"Expect", "<absent>"}}},
        {"lines as given, an empty value kept",
         "OPTIONS",
         "X-One: 1\r\nX-Empty:\r\n",
         false,
         false,
         "",
         "OPTIONS /echo HTTP/1.1",
         {{"X-One", "1"}, {"X-Empty", ""}}},
        {"a body with any verb",
         "PUT",
         "Content-Type: text/plain\r\n",
         true,
         true,
         body,
         "PUT /echo HTTP/1.1",
         {{"Content-Type", "text/plain"}, {"Content-Length", "3"}}},
        {"an empty body", "POST", "", true, true, "", "POST /echo HTTP/1.1", {{"Content-Length", "0"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HttpRequest r = Ask("/echo", row.verb);
        r.headers = row.headers;
        r.acceptAll = row.acceptAll;
        r.hasBody = row.hasBody;
        // The request holds a pointer into the row's string, so the row must stay alive and
        // unchanged until Perform returns.
        r.body = reinterpret_cast<const uint8_t*>(row.body.data());
        r.bodyLength = row.body.size();
        Receiver got;
        HttpFailure failure;
        ASSERT_TRUE(Perform(r, &got, &failure)) << failure.name << ": " << failure.text;
        // The echo reply's body is the request as the server saw it: request line, header lines, a
        // blank line, then the request's body. The first blank line splits the two.
        const size_t end = got.body.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << got.body;
        // Keeps one CRLF of the blank line, so the last header line is closed like the others when
        // HeaderIn reads it.
        const std::string head = got.body.substr(0, end + 2);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), row.expectLine);
        for (const auto& [name, value] : row.seen) EXPECT_EQ(HeaderIn(head, name), value) << name;
        EXPECT_EQ(got.body.substr(end + 4), row.body);
    }
}

TEST_F(HttpCurlTest, AHeadRequestEndsAfterTheHeaders) {
    Receiver got;
    HttpFailure failure;
    ASSERT_TRUE(Perform(Ask("/bytes?n=1234", "HEAD"), &got, &failure)) << failure.text;
    EXPECT_EQ(got.status, 200);
    // The length is that of the body a GET would bring. The transfer has to succeed without
    // waiting for those 1234 bytes.
    EXPECT_EQ(got.contentLength, "1234");
    EXPECT_EQ(got.body, "");
}

TEST_F(HttpCurlTest, AReceiverThatStopsTheBodyFailsTheRead) {
    Receiver got;
    // 300000 bytes cannot fit in one block of at most 32768, so body data is still due when the
    // receiver stops. The response has been handed over by then, which is why the failure carries
    // the name of the read step and not of the send step.
    got.stopAfter = 1;
    HttpFailure failure;
    EXPECT_FALSE(Perform(Ask("/bytes?n=300000"), &got, &failure));
    EXPECT_EQ(failure.name, "InternetReadFile");
    EXPECT_FALSE(failure.text.empty());
    EXPECT_EQ(got.responses, 1);
    EXPECT_EQ(got.blocks, 1);
}

// Cancelling wakes a transfer that waits on the network; one cancelled before
// it starts fails at once. A new session works as before.
TEST_F(HttpCurlTest, CancellingFromAnotherThreadEndsTheTransfer) {
    // Plain variables will do: the worker writes them and this thread reads them after join, which
    // orders the two.
    bool ended = false, result = true;
    HttpFailure failure;
    Receiver got;
    const HttpRequest held = Ask("/status?code=200&hold=cancel");
    std::thread worker([&] {
        result = Perform(held, &got, &failure);
        ended = true;
    });
    // Waits until the server has the request, so that the cancel meets a transfer already waiting
    // for its answer. Cancelled earlier, it would exercise the other case, a transfer that fails
    // at its start.
    ASSERT_TRUE(support::StepUntil([] {}, [&] { return server_.Fetch("/arrived?name=cancel") == "1"; }));
    Http_Cancel(session_);
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(result);
    // The server holds its answer back, so no header has come and the failure belongs to sending.
    // That also leaves the receiver without a response.
    EXPECT_EQ(failure.name, "HttpSendRequest");
    EXPECT_EQ(got.responses, 0);

    Receiver again;
    EXPECT_FALSE(Perform(Ask("/bytes?n=5"), &again, &failure)) << "the session stays cancelled";
    Http_FreeSession(session_);
    // Stored in session_ so that TearDown frees the new session and not the one freed here. The
    // receiver is used again as well: the 5 bytes checked below show that the refused attempt
    // added nothing to it.
    session_ = Http_NewSession();
    EXPECT_TRUE(Perform(Ask("/bytes?n=5"), &again, &failure)) << failure.text;
    EXPECT_EQ(again.body.size(), 5u);
    server_.Fetch("/release?name=cancel");
}

TEST_F(HttpCurlTest, NothingListeningFailsAtSending) {
    HttpRequest r = Ask("/x");
    // Changes the cracked port alone and leaves the URL text pointing at the running server. The
    // expected failure therefore also shows that the connection is made from the parts.
    r.parts.port = static_cast<uint16_t>(support::ClosedPort());
    Receiver got;
    HttpFailure failure;
    EXPECT_FALSE(Perform(r, &got, &failure));
    EXPECT_EQ(failure.name, "HttpSendRequest");
    EXPECT_FALSE(failure.text.empty());
    EXPECT_EQ(got.responses, 0);
}

}  // namespace
