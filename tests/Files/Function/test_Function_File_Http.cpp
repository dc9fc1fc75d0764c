// The HTTP built-ins against a fake client behind the client hooks: URL
// checks, request ids, header filtering, the body sent and its
// Content-Length, the three completions' maps, the hold on a receiving
// buffer; and zip_unzip into the save area.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/FileTestSupport.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"

using namespace filetest;

namespace {

// One call the built-ins made of the client.
struct Call {
    // Names the hook that was called: "get", "post" or "request". The get and post hooks have no
    // method or headers to record and leave those strings empty.
    std::string kind, url, method, headers, body;
    // Tells a null body pointer from an empty body, which the body string alone cannot show. The
    // get hook records false and the post hook true, while the request hook looks at the pointer.
    bool hasBody = false;
    // The context Listed made for this call. A test that answers it must end it with Finish, which
    // deletes it; the rest are left for the AsyncRequests_Clear in TearDown.
    HTTP_REQ_CONTEXT* request = nullptr;
};
std::vector<Call> g_Calls;
bool g_Accept = true;

// Making the context is all the fake does to get a request onto the list: after two accepted calls
// AsyncRequests_Count is expected to be 2 although no hook adds anything itself.
HTTP_REQ_CONTEXT* Listed(const char* url, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup,
                         void* userData) {
    return new HTTP_REQ_CONTEXT(url, 0, complete, cleanup, userData, false);
}

// The hooks are filled in by position: get, post, then the general request. Each tests g_Accept
// before it makes a context, so a refusal leaves neither a recorded call nor a listed request.
const HttpClientHooks kFake{
    [](const char* url, int32_t, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup,
       void* userData) {
        if (!g_Accept) return false;
        g_Calls.push_back({"get", url, "", "", "", false, Listed(url, complete, cleanup, userData)});
        return true;
    },
    [](const char* url, const char* body, HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup,
       void* userData) {
        if (!g_Accept) return false;
        // The post hook gets no length, so its body is read as C text up to the first NUL.
        g_Calls.push_back({"post", url, "", "", body, true, Listed(url, complete, cleanup, userData)});
        return true;
    },
    [](const char* url, const char* method, const char* headers, const void* body,
       HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData,
       int32_t bodyLength) {
        if (!g_Accept) return false;
        Call c{"request", url, method, headers, "", body != nullptr, Listed(url, complete, cleanup, userData)};
        // The body is copied by its length because buffer bodies contain NUL bytes: "abcd"
        // followed by four zeros must be recorded as 8 bytes, not 4.
        if (body != nullptr) c.body.assign(static_cast<const char*>(body), static_cast<size_t>(bodyLength));
        g_Calls.push_back(c);
        return true;
    },
};

class HttpTest : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        g_Calls.clear();
        // Globals outlive a test, and one test ends its refusal checks by changing both this flag
        // and the installed client, so both are set again here.
        g_Accept = true;
        File_SetHttpClient(&kFake);
    }
    void TearDown() override {
        // The order matters: File_CloseAll gives back the holds that undelivered requests had on
        // buffers, so it runs after the list is emptied and while the buffers still exist.
        AsyncRequests_Clear();
        File_CloseAll(false);
        Buffer_FreeAll();
        FileTest::TearDown();
    }
    // The request answers: body bytes, status and header block; then its
    // completion builds the map (returned, with its subtype), and after the
    // caller is done with the map, Finish runs the clean-up as the
    // asynchronous pass does.
    int32_t Answer(HTTP_REQ_CONTEXT* r, const std::string& body, int32_t status, int32_t* subtype) {
        // With an empty body the context keeps the data fields it was built with, which is how a
        // test plays a reply that brought nothing.
        if (!body.empty()) {
            r->data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<int64_t>(body.size())));
            std::memcpy(r->data, body.data(), body.size());
            r->dataCapacity = r->dataLength = static_cast<int32_t>(body.size());
        }
        r->httpStatus = status;
        // The status line here is fixed at 200 whatever status was passed. The completion is
        // expected to report httpStatus, as the test that answers with 201 shows.
        r->ParseHeaders("HTTP/1.1 200 OK\r\nX-Reply: yes\r\n");
        r->state = ASYNC_STATE_DONE;
        // Starts at -1, so a completion that stores no index does not hand back the number of some
        // live map.
        int32_t map = -1;
        *subtype = r->onComplete(r, r->userData, &map);
        return map;
    }
    // Ends what Answer began. The clean-up takes the context as its argument, so it has to run
    // before the delete; a buffer that received the response is free again after this.
    static void Finish(HTTP_REQ_CONTEXT* r, int32_t map) {
        DsMap_Destroy(map);
        if (r->onCleanup != nullptr) r->onCleanup(r);
        delete r;
    }
    // The number -12345 stands for a missing entry or one that is not a real. It differs from 0
    // and -1, which are both genuine values of "status".
    static double RealAt(int32_t map, const char* key) {
        RValue k = Str(key);
        const CDS_MapEntry* e = DsMap_Get(map)->FindEntry(&k);
        k.Free();
        return e != nullptr && e->value.Kind() == KIND_REAL ? e->value.val : -12345;
    }
    // A missing entry gives "<absent>", so it cannot be taken for an entry that holds the empty
    // text.
    static std::string TextAt(int32_t map, const char* key) {
        RValue k = Str(key);
        const CDS_MapEntry* e = DsMap_Get(map)->FindEntry(&k);
        k.Free();
        return e != nullptr ? fntest::TextOf(e->value) : "<absent>";
    }
    // Splits a header block into a set, so the tests do not depend on the order the map yields its
    // entries. For "A: 1\r\nB: 2\r\n" the first end is 4, the next line starts at 6, its end is
    // 10, and the loop stops at 12.
    static std::set<std::string> Lines(const std::string& headers) {
        std::set<std::string> out;
        size_t at = 0;
        while (at < headers.size()) {
            const size_t end = headers.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
            // Without this break, npos + 2 would wrap round to 1 and the loop would carry on from
            // there.
            if (end == std::string::npos) break;
            out.insert(headers.substr(at, end - at));
            at = end + 2;
        }
        return out;
    }
};

TEST_F(HttpTest, OnlyHttpAndHttpsUrlsMakeRequestsWhoseIdsFollowTheList) {
    struct Case {
        const char* url;
        bool made;
    } cases[] = {
        {"http://example.test/a", true}, {"https://example.test/b", true}, {"ftp://example.test/c", false},
        {"HTTP://example.test/d", false}, {"httpx://e", false},          {"", false},
    };
    for (const Case& c : cases) {
        const size_t before = g_Calls.size();
        // Read before the call, because an accepted request takes the counter's present value as
        // its id.
        const int32_t next = g_HttpRequestId;
        const double id = N("http_get", {Str(c.url)});
        EXPECT_EQ(id, c.made ? next : -1) << c.url;
        EXPECT_EQ(g_Calls.size(), before + (c.made ? 1 : 0)) << c.url;
    }
    // The two accepted URLs are still waiting, since nothing has answered them.
    EXPECT_EQ(AsyncRequests_Count(), 2);
    g_Accept = false;
    EXPECT_EQ(N("http_post_string", {Str("http://x.test/"), Str("body")}), -1) << "the client refused";
    EXPECT_EQ(N("http_request", {Str("http://x.test/"), Str("GET"), Real(-1), Str("")}), -1);
    File_SetHttpClient(nullptr);
    // Set back to true so that the -1 below comes from the missing client and not from the refusal
    // flag.
    g_Accept = true;
    EXPECT_EQ(N("http_get", {Str("http://x.test/")}), -1) << "no client installed";
    // Still the two from the loop: neither the refused calls nor the one without a client left a
    // request behind.
    EXPECT_EQ(AsyncRequests_Count(), 2);
}

// A bad entry is dropped by itself and the request still goes out with the others. Of the entries
// added, three survive, and the length of the body is added to them.
TEST_F(HttpTest, HeaderEntriesThatCouldSplitTheRequestAreLeftOut) {
    const int32_t map = DsMap_Create();
    DsMap_AddString(map, "X-Good", "yes");
    DsMap_AddReal(map, "X-Number", 42);
    DsMap_AddString(map, "Bad Key", "v");
    DsMap_AddString(map, "X-CR", "a\rb");
    DsMap_AddString(map, "X-LF", "a\nInjected: 1");
    DsMap_AddString(map, "X-Colon:", "v");
    DsMap_AddString(map, "", "empty");
    // The two bytes after T are a UTF-8 letter, and bytes outside ASCII are not allowed in a
    // header name.
    DsMap_AddString(map, "T\xC3\xA4g", "v");
    // Holds the punctuation that HTTP allows in a header name, so the filter must not be stricter
    // than that.
    DsMap_AddString(map, "X-Tchar!#$%&'*+-.^_`|~", "ok");
    RValue key = Str("X-Nul");
    RValue value;
    value.kind = KIND_STRING;
    // Built by hand because C text would end at the NUL. The three bytes are copied by count,
    // which puts the NUL in the middle of the value.
    value.pString = new RefCountedString(3);
    std::memcpy(value.pString->text, "a\0b", 3);
    DsMap_Get(map)->Add(&key, &value);
    key.Free();
    value.Free();
    // A key that is a number is left out as well, even though its value is ordinary text.
    RValue numberKey = Real(5);
    RValue text = Str("v");
    DsMap_Get(map)->Add(&numberKey, &text);
    text.Free();
    ASSERT_GE(N("http_request", {Str("http://x.test/"), Str("PUT"), Real(map), Str("data")}), 0);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].method, "PUT");
    EXPECT_EQ(Lines(g_Calls[0].headers),
              (std::set<std::string>{"X-Good: yes", "X-Number: 42", "X-Tchar!#$%&'*+-.^_`|~: ok", "Content-Length: 4"}));
    EXPECT_EQ(g_Calls[0].body, "data");
    // A bad method cannot be dropped as a header can, so the whole request is refused and the
    // client is not called.
    EXPECT_EQ(N("http_request", {Str("http://x.test/"), Str("BAD METHOD"), Real(map), Str("")}), -1);
    EXPECT_EQ(N("http_request", {Str("http://x.test/"), Str("GET\r\nX: y"), Real(map), Str("")}), -1);
    EXPECT_EQ(g_Calls.size(), 1u);
}

// A Content-Length is used when it is a number the buffer can satisfy: "2" sends "ab". With "100",
// "-3" or "junk" all 8 bytes go, and the header sent is rewritten to 8.
TEST_F(HttpTest, TheBodySentIsAtMostWhatTheBufferHoldsWithAMatchingLength) {
    struct Case {
        const char* contentLength;  // the script's header, or null
        int32_t written;            // bytes written into a fixed 8-byte buffer
        std::string body;           // what the client gets
    } cases[] = {
        // Without a usable Content-Length: every byte the buffer holds.
        {nullptr, 4, std::string("abcd\0\0\0\0", 8)},
        {"2", 4, "ab"},
        {"100", 4, std::string("abcd\0\0\0\0", 8)},
        {"-3", 4, std::string("abcd\0\0\0\0", 8)},
        {"junk", 3, std::string("abc\0\0\0\0\0", 8)},
    };
    for (const Case& c : cases) {
        // Cleared for each row so that g_Calls[0] is the call this row made.
        g_Calls.clear();
        const int32_t headers = DsMap_Create();
        if (c.contentLength != nullptr) DsMap_AddString(headers, "Content-Length", c.contentLength);
        const int32_t index = Buffer_Create(8, buffer_fixed, 1);
        // Writes the first c.written letters. The rest of the 8 bytes stay zero, and they are sent
        // too when no usable length cuts the body short.
        Buffer_Get(index)->WriteBlock("abcdefgh", 1, c.written);
        ASSERT_GE(N("http_request", {Str("http://x.test/"), Str("POST"), Real(headers), Real(index)}), 0);
        ASSERT_EQ(g_Calls.size(), 1u);
        EXPECT_TRUE(g_Calls[0].hasBody);
        EXPECT_EQ(g_Calls[0].body, c.body) << (c.contentLength ? c.contentLength : "none");
        EXPECT_EQ(Lines(g_Calls[0].headers),
                  std::set<std::string>{"Content-Length: " + std::to_string(c.body.size())});
        EXPECT_EQ(Buffer_Get(index)->inUseCount, 0) << "a body buffer is copied, not held";
    }
    // A text body keeps its own length whatever the header said.
    g_Calls.clear();
    const int32_t headers = DsMap_Create();
    // Lower case on purpose: if the name were compared exactly, the script's 999 would go out
    // beside the computed 5.
    DsMap_AddString(headers, "content-length", "999");
    N("http_request", {Str("http://x.test/"), Str("POST"), Real(headers), Str("hello")});
    EXPECT_EQ(Lines(g_Calls[0].headers), std::set<std::string>{"Content-Length: 5"});
    // A real as the body is a buffer index and a string is the text itself, so 77 with no such
    // buffer is refused.
    EXPECT_EQ(N("http_request", {Str("http://x.test/"), Str("GET"), Real(headers), Real(77)}), -1)
        << "no buffer at that index";
}

TEST_F(HttpTest, TheTextCompletionsMap) {
    const double id = N("http_post_string", {Str("http://x.test/p"), Str("q=1")});
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].body, "q=1");
    int32_t subtype = 0;
    HTTP_REQ_CONTEXT* r = g_Calls[0].request;
    const int32_t map = Answer(r, "reply", 201, &subtype);
    EXPECT_EQ(subtype, 62);
    EXPECT_EQ(RealAt(map, "id"), id);
    EXPECT_EQ(TextAt(map, "url"), "http://x.test/p");
    EXPECT_EQ(TextAt(map, "result"), "reply");
    // Comes from httpStatus, since the header block that Answer parses says 200.
    EXPECT_EQ(RealAt(map, "http_status"), 201);
    EXPECT_EQ(RealAt(map, "status"), 0);
    // The reply's headers are a map of their own, and the entry holds its index as a real.
    const int32_t headers = static_cast<int32_t>(RealAt(map, "response_headers"));
    EXPECT_EQ(TextAt(headers, "X-Reply"), "yes");
    Finish(r, map);

    N("http_get", {Str("http://x.test/empty")});
    // The list of calls was not cleared, so the second request is at index 1.
    r = g_Calls[1].request;
    const int32_t empty = Answer(r, "", 404, &subtype);
    EXPECT_EQ(RealAt(empty, "status"), -1) << "nothing received";
    EXPECT_EQ(TextAt(empty, "result"), "");
    Finish(r, empty);
}

TEST_F(HttpTest, AResponseIntoABufferHoldsItUntilTheRequestHasRun) {
    const int32_t index = Buffer_Create(2, buffer_fixed, 1);
    const int32_t headers = DsMap_Create();
    // The script's length must not survive on a GET: the buffer is where the response goes, so no
    // body is sent for the header to describe.
    DsMap_AddString(headers, "Content-Length", "10");
    ASSERT_GE(N("http_request", {Str("http://x.test/"), Str("GET"), Real(headers), Real(index)}), 0);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_FALSE(g_Calls[0].hasBody);
    EXPECT_EQ(Lines(g_Calls[0].headers), std::set<std::string>{}) << "no body, no length";
    IBuffer* buffer = Buffer_Get(index);
    EXPECT_EQ(buffer->inUseCount, 1);
    int32_t subtype = 0;
    HTTP_REQ_CONTEXT* r = g_Calls[0].request;
    const int32_t map = Answer(r, "abcdef", 200, &subtype);
    EXPECT_EQ(subtype, 62);
    EXPECT_EQ(buffer->size, 6) << "any buffer type grows to take the response";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer->data), 6), "abcdef");
    EXPECT_EQ(RealAt(map, "result"), 6);
    EXPECT_EQ(RealAt(map, "contentLength"), 6);
    EXPECT_EQ(RealAt(map, "sizeDownloaded"), 6);
    EXPECT_EQ(RealAt(map, "status"), 0);
    EXPECT_EQ(buffer->inUseCount, 1) << "held while the event runs";
    Finish(r, map);
    EXPECT_EQ(buffer->inUseCount, 0);

    // A request never delivered (the list emptied at game end) gives its
    // hold back at File_CloseAll.
    buffer->Seek(buffer_seek_start, 0);
    N("http_request", {Str("http://x.test/"), Str("GET"), Real(-1), Real(index)});
    EXPECT_EQ(buffer->inUseCount, 1);
    AsyncRequests_Clear();
    File_CloseAll(false);
    EXPECT_EQ(buffer->inUseCount, 0);
}

TEST_F(HttpTest, AFileDownloadIsWrittenIntoTheSaveArea) {
    N("http_get_file", {Str("http://x.test/f"), Str("dl/file.bin")});
    ASSERT_EQ(g_Calls.size(), 1u);
    int32_t subtype = 0;
    HTTP_REQ_CONTEXT* r = g_Calls[0].request;
    // The length is given because the data starts with a NUL, which would otherwise make an empty
    // string.
    const int32_t map = Answer(r, std::string("\x00\x01\x02", 3), 200, &subtype);
    EXPECT_EQ(TextAt(map, "result"), save + "/dl/file.bin");
    EXPECT_EQ(RealAt(map, "status"), 0);
    EXPECT_EQ(ReadText(save + "/dl/file.bin"), std::string("\x00\x01\x02", 3));
    Finish(r, map);
    // An absolute path outside the save area is refused before the client is asked, so the count
    // of calls stays at 1.
    EXPECT_EQ(N("http_get_file", {Str("http://x.test/f"), Str(other + "/x.bin")}), -1) << "outside the save area";
    EXPECT_EQ(g_Calls.size(), 1u);
}

// ---------------------------------------------------------------------- ZIP

TEST_F(HttpTest, ZipArchivesAreExtractedIntoTheSaveArea) {
    const std::string zip = game + "/pack.zip";
    const std::string script = "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                               "    z.writestr('a.txt', 'alpha')\n"
                               "    z.writestr('d/b.txt', 'beta')\n";
    WriteText(root + "/make.py", script);
    ASSERT_EQ(RunProgram("python3", root + "/make.py " + zip).code, 0);
    // The result counts the files extracted, here a.txt and d/b.txt. The archive is found in the
    // game folder by its bare name.
    EXPECT_EQ(N("zip_unzip", {Str("pack.zip"), Str("out")}), 2);
    EXPECT_EQ(ReadText(save + "/out/a.txt"), "alpha");
    EXPECT_EQ(ReadText(save + "/out/d/b.txt"), "beta");
    EXPECT_EQ(N("zip_unzip", {Str("pack.zip"), Str(other)}), 0) << "a refused folder extracts nothing";
    EXPECT_FALSE(Exists(other + "/a.txt"));
    EXPECT_FALSE(Exists(save + "/a.txt")) << "and never into the save area's root instead";
    EXPECT_EQ(N("zip_unzip", {Str("missing.zip"), Str("out2")}), 0);
}

}  // namespace
