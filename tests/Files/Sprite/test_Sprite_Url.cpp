// Sprites from http:// URLs over the program's start-up and the real curl
// back end of the Http layer, served by python's http.server on 127.0.0.1
// from files sprite_files_oracle.py made: the index comes at once, the
// sprite stays empty until the asynchronous event 60, and the event's map
// carries "filename", "id", "http_status" and "status" (0 only when the image
// was decoded into the sprite).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "support/HttpLoopback.h"
#include "support/MiniWorld.h"
#include "support/SourceTree.h"

namespace {

using support::Python;
using support::SourceDir;

using miniworld::g_Code;

// Used twice in SetUp, as the slot in g_Code and as the event's codeIndex. The two must agree or
// the event never reaches the recorder.
constexpr int32_t kImageLoaded = 1;

// What one event 60 saw.
struct Seen {
    // The -2 defaults match no expected result (status is 0 or -1, indices start at 0), so a
    // record that was never filled cannot pass for a real one.
    std::string filename;
    double id = -2, status = -2, httpStatus = -2;
    int32_t keys = 0;
    int32_t framesThen = -1;  // the sprite's frame count during the event; -1 no sprite
};
// Global because the handler placed in g_Code captures nothing. A second event for the same id
// overwrites the first, so the size counts distinct ids, not events.
std::map<int32_t, Seen> g_Seen;  // by "id"

// The key is a temporary runtime string, freed as soon as the lookup is done; the entry read
// afterwards belongs to the map. An absent key and a value of another kind both give -12345, which
// no expectation uses.
double RealAt(CDS_Map* m, const char* key) {
    RValue k{};
    ZZSetString(&k, key);
    const CDS_MapEntry* e = m->FindEntry(&k);
    k.Free();
    return e != nullptr && e->value.Kind() == KIND_REAL ? e->value.val : -12345;
}

// The marker "<absent>" keeps a missing or non-string value apart from an empty string.
std::string TextAt(CDS_Map* m, const char* key) {
    RValue k{};
    ZZSetString(&k, key);
    const CDS_MapEntry* e = m->FindEntry(&k);
    k.Free();
    return e != nullptr && e->value.Kind() == KIND_STRING ? e->value.GetString() : "<absent>";
}

// Runs inside the event and copies what it needs out of the map that g_AsyncLoad names. With no
// map it records nothing, and RunUntilSeen then waits until its deadline.
void RecordImageLoaded() {
    CDS_Map* m = DsMap_Get(g_AsyncLoad);
    if (m == nullptr) return;
    Seen s;
    s.filename = TextAt(m, "filename");
    s.id = RealAt(m, "id");
    s.status = RealAt(m, "status");
    s.httpStatus = RealAt(m, "http_status");
    s.keys = m->Size();
    // Read during the event, not after it, to show whether decoding came first. A deleted sprite
    // gives -1, an existing one without images gives 0.
    const CSprite* sprite = Sprite_Data(static_cast<int32_t>(s.id));
    s.framesThen = sprite != nullptr ? sprite->frameCount : -1;
    g_Seen[static_cast<int32_t>(s.id)] = s;
}

// Each test gets its own directory, server and running world. The files are made first, then the
// server is started over them, and the world starts last, once the handler table is filled.
class SpriteUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // buffer, and dir_ is taken only after it succeeds.
        std::string templ = std::string(P_tmpdir) + "/quill_sprite_url_XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        const std::string cmd =
            Python() + " " + SourceDir() + "/tests/Files/Sprite/sprite_files_oracle.py serve " + dir_;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        // python3 -m http.server on 127.0.0.1, a port the system picks.
        ASSERT_TRUE(server_.StartPython({"-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir_}, true));
        g_Seen.clear();
        // Clears handlers left by an earlier test before the single slot used here is set.
        g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        g_Code[kImageLoaded] = [](CInstance*, CInstance*) { RecordImageLoaded(); };
        assetwriter::AssetWriter w;
        w.AddObject({.name = "obj_listener", .events = {{.type = 7, .subtype = 60, .codeIndex = kImageLoaded}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        // The room holds an instance of the listener so that there is something to receive the
        // event.
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    }
    void TearDown() override {
        world_.Stop();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Frames until events for all of ids arrived (or 20 s passed); before
    // its event a sprite that still exists has no frames.
    void RunUntilSeen(const std::vector<int32_t>& ids) {
        // Running out of time only ends the loop and fails nothing here, so the caller has to
        // check g_Seen itself. The clock is steady, so changes of the system time do not move the
        // deadline.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            bool all = true;
            for (int32_t id : ids) {
                if (g_Seen.count(id) != 0) continue;
                all = false;
                // A sprite deleted while its request is pending has no data to look at, but its
                // event is still waited for.
                if (Sprite_Exists(id)) {
                    EXPECT_EQ(Sprite_Data(id)->frameCount, 0) << "sprite " << id << " before its event";
                }
            }
            if (all || std::chrono::steady_clock::now() > until) break;
            ASSERT_EQ(world_.Frames(1), 1);
            // Gives the transfers real time to progress between frames instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string dir_;
    support::LoopbackServer server_;
    miniworld::MiniWorld world_;
};

TEST_F(SpriteUrlTest, TheEventCarriesTheOutcomeAndTheSpriteFillsOnlyThen) {
    // Both counts are taken as baselines, so the checks below do not depend on what the world's
    // start already created.
    const int32_t first = Sprite_Number();
    const int32_t requests = AsyncRequests_Count();
    const int32_t png = Sprite_Add(server_.Url("ring.png").c_str(), 1, true, true, false, true, 6, 6);
    const int32_t gif = Sprite_Add(server_.Url("ring.gif").c_str(), 2, true, true, false, true, 0, 0);
    const int32_t junk = Sprite_Add(server_.Url("junk.png").c_str(), 1, true, true, false, true, 0, 0);
    const int32_t empty = Sprite_Add(server_.Url("empty.png").c_str(), 1, true, true, false, true, 0, 0);
    const int32_t missing = Sprite_Add(server_.Url("missing.png").c_str(), 1, true, true, false, true, 0, 0);
    // The server ignores the query when it looks up the file, so this fetches the same ring.png
    // under a URL that can be told apart in the event map and the log.
    const int32_t gone = Sprite_Add(server_.Url("ring.png?deleted").c_str(), 1, true, true, false, true, 0, 0);
    const int32_t refilled = Sprite_CreateNew();
    // The indices come at once, one slot each, every sprite empty.
    EXPECT_EQ((std::vector<int32_t>{png, gif, junk, empty, missing, gone, refilled}),
              (std::vector<int32_t>{first, first + 1, first + 2, first + 3, first + 4, first + 5, first + 6}));
    for (int32_t id = png; id <= refilled; ++id) EXPECT_EQ(Sprite_Data(id)->frameCount, 0);
    EXPECT_FALSE(Sprite_Replace(refilled, server_.Url("ring.png?again").c_str(), 1, true, false, false, true, 0, 0));
    EXPECT_EQ(Sprite_Data(refilled)->frameCount, 0);
    // Six adds and one replace; Sprite_CreateNew starts no request.
    EXPECT_EQ(AsyncRequests_Count(), requests + 7);
    ASSERT_TRUE(Sprite_Delete(gone));

    RunUntilSeen({png, gif, junk, empty, missing, gone, refilled});
    // Exactly seven also rules out an event with an unexpected or missing id, which would be
    // stored under a key of its own.
    ASSERT_EQ(g_Seen.size(), 7u) << miniworld::g_Log;

    struct Expect {
        int32_t id;
        std::string url;
        double httpStatus, status;
        int32_t framesThen;
    };
    // A 200 alone does not mean success: status is 0 only where frames were decoded. The deleted
    // sprite's transfer also ends with 200, yet reports -1 because there is no sprite left to
    // fill.
    const Expect expects[] = {
        {png, server_.Url("ring.png"), 200, 0, 1},
        {gif, server_.Url("ring.gif"), 200, 0, 2},
        {junk, server_.Url("junk.png"), 200, -1, 0},
        {empty, server_.Url("empty.png"), 200, -1, 0},
        {missing, server_.Url("missing.png"), 404, -1, 0},
        {gone, server_.Url("ring.png?deleted"), 200, -1, -1},
        {refilled, server_.Url("ring.png?again"), 200, 0, 1},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.url);
        const Seen& s = g_Seen[e.id];
        EXPECT_EQ(s.keys, 4);
        EXPECT_EQ(s.filename, e.url);
        EXPECT_EQ(s.id, e.id);
        EXPECT_EQ(s.httpStatus, e.httpStatus);
        EXPECT_EQ(s.status, e.status);
        EXPECT_EQ(s.framesThen, e.framesThen) << "decoded before the event runs";
    }

    // The decoded ring: transparent on keys out the bottom-left colour.
    std::ifstream in(dir_ + "/ring.rgba", std::ios::binary);
    const std::vector<uint8_t> rgba(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(rgba.size(), 12u * 12u * 4u);
    // Row 11, column 0 of the 12 x 12 RGBA image, byte 528: the bottom-left pixel.
    const uint8_t* key = &rgba[11 * 12 * 4];
    std::vector<uint8_t> ringMask(144);
    // Compares three bytes, so colour alone decides and alpha plays no part in the expected mask.
    for (size_t i = 0; i < 144; ++i) ringMask[i] = std::memcmp(&rgba[i * 4], key, 3) != 0 ? 1 : 0;
    const CSprite* p = Sprite_Data(png);
    EXPECT_EQ(p->width, 12);
    EXPECT_EQ(p->xOrigin, 6);
    ASSERT_EQ(p->MaskCount(), 1);
    EXPECT_EQ(p->masks[0], ringMask);
    EXPECT_EQ(p->bboxLeft, 0);
    EXPECT_EQ(p->bboxRight, 11);
    EXPECT_STREQ(p->name, ("__newsprite" + std::to_string(png)).c_str());
    const CSprite* g = Sprite_Data(gif);
    EXPECT_EQ(g->width, 6);
    EXPECT_EQ(g->MaskCount(), 2);
    // Replaced with transparent off: the alpha stays, no masks.
    const CSprite* r = Sprite_Data(refilled);
    EXPECT_EQ(r->width, 12);
    EXPECT_FALSE(r->MasksPresent());
    EXPECT_STREQ(r->name, ("__newsprite" + std::to_string(refilled)).c_str());

    // Only undecodable bytes are reported; the deleted slot stays empty.
    const std::string& log = miniworld::g_Log;
    // The newline after the URL pins the end of the message. The searches below leave it out, so
    // they would also catch a message that goes on after the URL.
    EXPECT_NE(log.find("Failed to decode data in Sprite_Add " + server_.Url("junk.png") + "\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Failed to decode data in Sprite_Add " + server_.Url("empty.png")), std::string::npos);
    EXPECT_EQ(log.find("Failed to decode data in Sprite_Add " + server_.Url("ring.png?deleted")), std::string::npos);
    EXPECT_EQ(log.find("Failed to decode data in Sprite_Add " + server_.Url("missing.png")), std::string::npos);
    EXPECT_FALSE(Sprite_Exists(gone));
    // Back to the baseline: failed downloads and the one for the deleted sprite must release their
    // requests too.
    EXPECT_EQ(AsyncRequests_Count(), requests);
}

}  // namespace
