// Backgrounds from http:// URLs served by Python's http.server on 127.0.0.1
// through the real HTTP layer (curl), in a world booted by the program's
// start-up: the index comes at once and the background stays 0 x 0 until the
// "image loaded" event (60), whose async_load holds exactly "filename", "id",
// "http_status" and "status"; a 404, undecodable bytes and a deleted slot
// leave nothing decoded; the signature decides the decoder; replace answers
// false and fills the slot later.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "support/MiniWorld.h"
#include "support/SourceTree.h"

extern char** environ;

namespace {

using support::SourceDir;

using miniworld::MiniWorld;

// The image folder and the server over it; both go with the fixture.
class Server {
  public:
    Server() {
        const char* t = std::getenv("TMPDIR");
        std::string templ = std::string(t && t[0] ? t : "/tmp") + "/quill_bghttp_XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) return;
        folder_ = templ;
        const std::string script = SourceDir() + "/tests/Files/Background/";
        if (std::system(("/usr/bin/python3 '" + script + "background_images.py' make '" + folder_ + "'").c_str()) != 0)
            return;
        const std::string server = script + "bg_http_server.py", portFile = folder_ + "/port";
        const char* argv[] = {"/usr/bin/python3", server.c_str(), folder_.c_str(), portFile.c_str(), nullptr};
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        for (int i = 0; i < 500 && pid_ > 0 && port_ == 0; ++i) {
            std::ifstream in(portFile);
            if (!(in >> port_)) port_ = 0;
            if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Server() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty() && std::system(("rm -rf '" + folder_ + "'").c_str()) != 0) std::abort();
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    int port() const { return port_; }
    std::string Url(const char* file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }

  private:
    std::string folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// One event 60 as an instance saw it.
struct Seen {
    std::map<std::string, std::string> entries;  // key -> value as text
    int32_t width = -1, height = -1;              // the background's then
};
std::vector<Seen> g_Seen;

std::string AsText(const RValue& v) {
    if (v.Kind() == KIND_STRING) return v.GetString() ? v.GetString() : "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v.val);
    return buf;
}

void OnImageLoaded(CInstance*, CInstance*) {
    Seen s;
    const CDS_Map* map = DsMap_Get(g_AsyncLoad);
    ASSERT_NE(map, nullptr);
    for (const CDS_MapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key))
        s.entries[AsText(e->key)] = AsText(e->value);
    if (const CBackground* b = Background_Data(std::atoi(s.entries["id"].c_str()))) {
        s.width = b->GetWidth();
        s.height = b->GetHeight();
    }
    g_Seen.push_back(s);
}

class BackgroundHttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GT(server_.port(), 0) << "the HTTP server did not start";
        g_Seen.clear();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Code[0] = OnImageLoaded;
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        const int32_t listener = w.AddObject({.name = "obj_listener", .events = {{.type = 7, .subtype = 60}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances.push_back({.x = 0, .y = 0, .object = listener});
        w.AddRoom(room);
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    }
    // Steps frames until n events arrived (or 60 seconds passed: a loaded
    // machine can take many seconds over a loopback download).
    void WaitForEvents(size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g_Seen.size() < n && std::chrono::steady_clock::now() < end) {
            world_.Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(g_Seen.size(), n) << miniworld::g_Log;
    }
    const Seen* Find(int32_t id) const {
        for (const Seen& s : g_Seen)
            if (s.entries.count("id") && std::atoi(s.entries.at("id").c_str()) == id) return &s;
        return nullptr;
    }

    Server server_;
    MiniWorld world_;
};

TEST_F(BackgroundHttpTest, DownloadsFillTheirBackgroundWhenEvent60Comes) {
    struct Case {
        const char* file;
        int32_t httpStatus, status, width, height;
    } cases[] = {
        {"alpha.png", 200, 0, 20, 12},
        {"photo.png", 200, 0, 16, 8},   // JPEG bytes: the signature decides
        {"small.gif", 200, 0, 6, 5},
        {"absent.png", 404, -1, 0, 0},  // the server's error page is not decoded
        {"junk.png", 200, -1, 0, 0},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        const int32_t before = Background_Number();
        ids.push_back(Background_Add(server_.Url(c.file).c_str(), false, false, true));
        EXPECT_EQ(ids.back(), before) << c.file;
        EXPECT_EQ(Background_Data(ids.back())->GetWidth(), 0) << c.file;
    }
    world_.Frames(1);
    // A download may already have finished within that frame; every one whose
    // event has not come yet is still empty.
    for (int32_t id : ids) {
        if (!Find(id)) {
            EXPECT_EQ(Background_Data(id)->GetWidth(), 0) << "before its event, " << id;
        }
    }

    WaitForEvents(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        const Seen* s = Find(ids[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->entries.size(), 4u);
        EXPECT_EQ(s->entries.at("filename"), server_.Url(c.file));
        EXPECT_EQ(s->entries.at("http_status"), std::to_string(c.httpStatus));
        EXPECT_EQ(s->entries.at("status"), std::to_string(c.status));
        EXPECT_EQ(s->width, c.width);
        EXPECT_EQ(s->height, c.height);
        EXPECT_TRUE(Background_Exists(ids[i]));
    }
    EXPECT_NE(miniworld::g_Log.find("Failed to decode background data in " + server_.Url("junk.png")),
              std::string::npos);
    EXPECT_EQ(miniworld::g_Log.find("Failed to decode background data in " + server_.Url("absent.png")),
              std::string::npos);
}

TEST_F(BackgroundHttpTest, ReplaceAnswersFalseAndADeletedSlotOnlyGetsTheEvent) {
    const int32_t empty = Background_AddEmpty();
    const int32_t gone = Background_AddEmpty();
    ASSERT_TRUE(Background_Delete(empty));
    // Replace into the emptied slot: a background is there at once, 0 x 0.
    EXPECT_FALSE(Background_Replace(empty, server_.Url("small.gif").c_str(), false, false, true));
    ASSERT_TRUE(Background_Exists(empty));
    EXPECT_EQ(Background_Data(empty)->GetWidth(), 0);
    EXPECT_FALSE(Background_Replace(gone, server_.Url("alpha.png").c_str(), true, false, true));
    ASSERT_TRUE(Background_Delete(gone));
    EXPECT_FALSE(Background_Replace(99, server_.Url("alpha.png").c_str(), false, false, true));

    WaitForEvents(2);
    const Seen* filled = Find(empty);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->entries.at("status"), "0");
    EXPECT_EQ(Background_Data(empty)->GetWidth(), 6);
    const Seen* deleted = Find(gone);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->entries.at("http_status"), "200");
    EXPECT_EQ(deleted->entries.at("status"), "-1");
    EXPECT_FALSE(Background_Exists(gone));
}

}  // namespace
