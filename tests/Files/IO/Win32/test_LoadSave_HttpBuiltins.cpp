// The HTTP client behind the http_* built-ins and the URL images, in an
// engine booted by the program's start-up on the curl back end against
// http_server.py on 127.0.0.1: every request ends in its asynchronous event
// (62 for the built-ins, 60 for sprites and backgrounds), whose async_load
// map carries what the server answered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../Function/FunctionTestSupport.h"
#include "Files/Background/Background_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "HttpClientRecorder.h"
#include "support/HttpLoopback.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace {

using httptest::MapTexts;

// Slots of g_Code that the start-up code fills and the listener's events name by codeIndex. The
// same constant has to stand in both places, or an event would run another function or none.
constexpr int32_t kOnHttp = 1, kOnImage = 2;

// One event as an instance saw it: async_load's entries, and for event 62
// the entries of the response-header map it names.
struct Seen {
    int32_t subtype = 0;
    std::map<std::string, std::string> entries;
    std::map<std::string, std::string> headers;
    // Stays -1 for event 62, and for an image event whose id names no sprite or background at that
    // moment.
    int32_t width = -1;  // the sprite's or background's then
};
// Finished events in order of arrival. It is global because the handlers are lambdas without
// captures, so SetUp has to empty it for the next test.
std::vector<Seen> g_Seen;

// Copies the event's maps into plain strings while the event is running, so the tests can look at
// them many frames later without needing the engine's maps to exist still.
void Record(int32_t subtype) {
    Seen s;
    s.subtype = subtype;
    s.entries = MapTexts(g_AsyncLoad);
    if (subtype == 62) {
        // Progress events are dropped before they reach g_Seen. The test waits for a number of
        // entries, and a download that reports progress would otherwise end the wait too early.
        if (s.entries.count("status") && s.entries.at("status") == "1") return;  // progress
        // The entry holds the number of a second map, written as text, hence the conversion before
        // its entries are copied.
        if (s.entries.count("response_headers"))
            s.headers = MapTexts(std::atoi(s.entries.at("response_headers").c_str()));
    }
    // A missing key gives an empty text, which atoi turns into 0, where at() would throw inside
    // the event.
    auto text = [&s](const char* key) { return s.entries.count(key) ? s.entries.at(key) : std::string(); };
    const int32_t id = std::atoi(text("id").c_str());
    // The event does not say which kind of image it is for, and a sprite and a background may have
    // the same id. The word "sprite" in the URL decides which table is asked, so a test must put
    // it in sprite URLs and keep it out of background URLs.
    const bool sprite = text("filename").find("sprite") != std::string::npos;
    if (subtype == 60 && sprite && Sprite_Data(id) != nullptr) s.width = Sprite_Data(id)->width;
    if (subtype == 60 && !sprite && Background_Data(id) != nullptr) s.width = Background_Data(id)->GetWidth();
    g_Seen.push_back(s);
}

class HttpBuiltinsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(save_.root().empty());
        ASSERT_TRUE(server_.Start("tests/Files/IO/Win32/http_server.py"));
        g_Seen.clear();
        // The whole table is emptied first, so no handler of an earlier test stays. The two slots
        // are then filled before the world starts, since its listener refers to them.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        // The handler receives just the two instances, so the subtype is written out here and must
        // match the one given to the listener's event below.
        miniworld::g_Code[kOnHttp] = [](CInstance*, CInstance*) { Record(62); };
        miniworld::g_Code[kOnImage] = [](CInstance*, CInstance*) { Record(60); };
        assetwriter::AssetWriter w;
        w.header().projectName = "HttpBoot";
        const int32_t listener = w.AddObject({.name = "obj_listener",
                                              .events = {{.type = 7, .subtype = 62, .codeIndex = kOnHttp},
                                                         {.type = 7, .subtype = 60, .codeIndex = kOnImage}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances.push_back({.x = 0, .y = 0, .object = listener});
        w.AddRoom(room);
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    }
    void TearDown() override { world_.Stop(); }
    // Finds the first recorded event of this subtype with this id. The subtype is part of the
    // search because image ids are numbered apart from request ids. Null means that no such event
    // came.
    static const Seen* Find(int32_t subtype, int32_t id) {
        for (const Seen& s : g_Seen) {
            if (s.subtype == subtype && s.entries.count("id") && std::atoi(s.entries.at("id").c_str()) == id) return &s;
        }
        return nullptr;
    }
    // Sprites and backgrounds number their slots apart: found by URL.
    static const Seen* FindImage(const std::string& url) {
        for (const Seen& s : g_Seen) {
            if (s.subtype == 60 && s.entries.count("filename") && s.entries.at("filename") == url) return &s;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the world goes first, then the server it talks to,
    // then the folder it writes to. Keep this order when adding members.
    support::TempSaveArea save_;
    support::LoopbackServer server_;
    miniworld::MiniWorld world_;
};

using fntest::CallReal;
using fntest::Real;
using fntest::Str;

TEST_F(HttpBuiltinsTest, EveryCallerGetsItsEventWithTheServersAnswer) {
    const double get = CallReal("http_get", {Str(server_.Url("/status?code=200&body=got"))});
    const double file =
        CallReal("http_get_file", {Str(server_.Url("/bytes?n=70000&seed=file")), Str("downloads/data.bin")});
    const double post = CallReal("http_post_string", {Str(server_.Url("/echo")), Str("k=v&w=two")});
    // A map with one entry, whose text value should reach the server as the header line "X-A: 1";
    // the echoed PUT request below is searched for it.
    const int32_t lines = DsMap_CreateFromEntries(1, "X-A", 0.0, "1");
    const double request =
        CallReal("http_request", {Str(server_.Url("/echo")), Str("PUT"), Real(lines), Str("payload")});
    // The four built-ins share one counter: if the first request gets 5, the others get 6, 7 and
    // 8. The start value itself is left open.
    EXPECT_EQ((std::vector<double>{get, file, post, request}), (std::vector<double>{get, get + 1, get + 2, get + 3}));
    // The widths differ, 4 and 5, so an image loaded into the wrong slot would be noticed. The
    // bare "sprite" in the first query is there for Record, which tells the two kinds apart by it.
    const std::string spriteUrl = server_.Url("/png?w=4&h=3&sprite"), backgroundUrl = server_.Url("/png?w=5&h=2");
    const int32_t sprite = Sprite_Add(spriteUrl.c_str(), 1, false, false, false, true, 0, 0);
    const int32_t background = Background_Add(backgroundUrl.c_str(), false, false, true);
    ASSERT_GE(sprite, 0);
    ASSERT_GE(background, 0);

    // Four built-in requests and two images make six events. They may arrive in any order, so the
    // checks look them up by id or URL.
    EXPECT_TRUE(support::StepUntil([this] { world_.Frames(1); }, [] { return g_Seen.size() >= 6; }))
        << miniworld::g_Log;
    EXPECT_EQ(g_Seen.size(), 6u);
    // A std::map is walked in key order, so this list is sorted too. Comparing it whole shows that
    // no key is missing and none is extra.
    const std::vector<std::string> textKeys = {"http_status", "id", "response_headers", "result", "status", "url"};
    auto keys = [](const Seen& s) {
        std::vector<std::string> out;
        for (const auto& [k, v] : s.entries) out.push_back(k);
        return out;
    };

    const Seen* g = Find(62, static_cast<int32_t>(get));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(keys(*g), textKeys);
    EXPECT_EQ(g->entries.at("result"), "got");
    EXPECT_EQ(g->entries.at("http_status"), "200");
    EXPECT_EQ(g->entries.at("status"), "0");
    EXPECT_EQ(g->entries.at("url"), server_.Url("/status?code=200&body=got"));
    EXPECT_EQ(g->headers.at("X-Kept"), "yes");

    const Seen* f = Find(62, static_cast<int32_t>(file));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(keys(*f), textKeys);
    EXPECT_EQ(f->entries.at("status"), "0");
    // For a file download the result is the path of the saved file rather than the body. The
    // relative name given to the call ends up in the save area, under the project name from SetUp.
    const std::string path = f->entries.at("result");
    EXPECT_EQ(path, save_.root() + "/HttpBoot/downloads/data.bin");
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved.size(), 70000u);
    // The server sends the hash of the body it produced, so the 70000 bytes are compared without
    // the test having to generate them again.
    EXPECT_EQ(support::Sha1Hex(saved), f->headers.at("X-Body-SHA1"));

    const Seen* p = Find(62, static_cast<int32_t>(post));
    ASSERT_NE(p, nullptr);
    const std::string echoed = p->entries.at("result");
    // rfind with position 0 can match at the very start alone, so this is a "begins with" check.
    EXPECT_EQ(echoed.rfind("POST /echo HTTP/1.1\r\n", 0), 0u) << echoed;
    EXPECT_NE(echoed.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << echoed;
    // 13 is the four characters of the blank line plus the nine of "k=v&w=two". The body must
    // follow the headers directly and nothing may come after it.
    EXPECT_EQ(echoed.substr(echoed.size() - 13), "\r\n\r\nk=v&w=two");

    const Seen* r = Find(62, static_cast<int32_t>(request));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->entries.at("http_status"), "200");
    const std::string put = r->entries.at("result");
    EXPECT_EQ(put.rfind("PUT /echo HTTP/1.1\r\n", 0), 0u) << put;
    EXPECT_NE(put.find("\r\nX-A: 1\r\n"), std::string::npos) << put;
    EXPECT_NE(put.find("\r\nAccept: */*\r\n"), std::string::npos) << put;
    EXPECT_EQ(put.substr(put.size() - 11), "\r\n\r\npayload");

    // Image events carry no result, url or response_headers; the address comes under "filename"
    // instead.
    const std::vector<std::string> imageKeys = {"filename", "http_status", "id", "status"};
    const Seen* s = FindImage(spriteUrl);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(keys(*s), imageKeys);
    EXPECT_EQ(s->entries.at("id"), std::to_string(sprite));
    EXPECT_EQ(s->entries.at("status"), "0");
    EXPECT_EQ(s->entries.at("http_status"), "200");
    EXPECT_EQ(s->width, 4);
    const Seen* b = FindImage(backgroundUrl);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(keys(*b), imageKeys);
    EXPECT_EQ(b->entries.at("id"), std::to_string(background));
    EXPECT_EQ(b->entries.at("status"), "0");
    EXPECT_EQ(b->width, 5);
    // Delivered requests must also leave the list, or they would pile up over a long game.
    EXPECT_EQ(AsyncRequests_Count(), 0);
}

}  // namespace
