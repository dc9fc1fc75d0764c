// The request list over the program's start-up and the real ds_map table:
// posted map events, their maps' lifetime, the order of delivery, progress
// reports, header parsing and the shutdown of the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Object/Object_Async.h"
#include "Files/Object/Object_Event.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/MiniWorld.h"

namespace {

using miniworld::g_Code;

constexpr int32_t kAsync72 = 1, kAsync62 = 2, kAsync75 = 3, kStep = 4;

// What an asynchronous event saw: its subtype, async_load and the map's
// "tag" entry (or "event_type" text, for system events).
struct Seen {
    int32_t subtype;
    int32_t load;
    std::string value;
    bool operator==(const Seen&) const = default;
};
std::vector<Seen> g_Seen;

std::string ValueOf(int32_t load, const char* key) {
    CDS_Map* m = DsMap_Get(load);
    if (m == nullptr) return "<no map>";
    RValue k{};
    ZZSetString(&k, key);
    CDS_MapEntry* e = m->FindEntry(&k);
    k.Free();
    if (e == nullptr) return "<none>";
    if (e->value.Kind() == KIND_STRING) return e->value.GetString();
    return std::to_string(static_cast<int64_t>(e->value.val));
}

void Record(int32_t subtype, const char* key) { g_Seen.push_back({subtype, g_AsyncLoad, ValueOf(g_AsyncLoad, key)}); }

int32_t TaggedMap(double tag) {
    return DsMap_CreateFromEntries(1, "tag", tag, static_cast<const char*>(nullptr));
}

class AsyncRequests : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Seen.clear();
        g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        g_Code[kAsync72] = [](CInstance*, CInstance*) { Record(72, "tag"); };
        g_Code[kAsync62] = [](CInstance*, CInstance*) { Record(62, "sizeDownloaded"); };
        g_Code[kAsync75] = [](CInstance*, CInstance*) { Record(75, "event_type"); };
        assetwriter::AssetWriter w;
        w.AddObject({.name = "obj_listener",
                     .events = {{.type = 7, .subtype = 72, .codeIndex = kAsync72},
                                {.type = 7, .subtype = 62, .codeIndex = kAsync62},
                                {.type = 7, .subtype = 75, .codeIndex = kAsync75},
                                {.type = 3, .subtype = 0, .codeIndex = kStep}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    }
    void TearDown() override { world.Stop(); }

    miniworld::MiniWorld world;
};

// The start-up's hooks at work: a map posted by game code is the async_load
// of the game's event in the next frame, and is gone afterwards.
TEST_F(AsyncRequests, APostedMapReachesTheGamesEventThroughTheFrameLoop) {
    g_Code[kStep] = [](CInstance*, CInstance*) {
        if (g_Seen.empty() && AsyncRequests_Count() == 0) Async_PostMapEvent(TaggedMap(41), 72);
    };
    ASSERT_EQ(world.Frames(2), 2);
    ASSERT_FALSE(g_Seen.empty());
    EXPECT_EQ(g_Seen[0].subtype, 72);
    EXPECT_EQ(g_Seen[0].value, "41");
    EXPECT_EQ(DsMap_Get(g_Seen[0].load), nullptr);
    EXPECT_EQ(g_AsyncLoad, -1);
}

// The gamepad poster start-up installs: a pad found by the device scan posts
// the system event 75 with {"event_type", "pad_index"}.
TEST_F(AsyncRequests, StartUpPostsGamepadConnectionsAsMapEvents) {
    g_Code[kAsync75] = [](CInstance*, CInstance*) {
        Record(75, "event_type");
        g_Seen.back().value += " " + ValueOf(g_AsyncLoad, "pad_index");
    };
    InputFake_SetPad(1, true, InputPadState{});
    WindowFake_PushMessage(WM_DEVICECHANGE, 7, 0);
    ASSERT_EQ(world.Frames(3), 3);
    ASSERT_EQ(g_Seen.size(), 1u);
    EXPECT_EQ(g_Seen[0].value, "gamepad discovered 1");
    EXPECT_EQ(DsMap_Get(g_Seen[0].load), nullptr);
    InputFake_SetPad(1, false);
}

TEST_F(AsyncRequests, TwoCompletionsInOneFrameArriveInListOrderEachWithItsOwnMap) {
    const int32_t a = TaggedMap(1), b = TaggedMap(2), quiet = TaggedMap(3);
    Async_PostMapEvent(a, 72);
    Async_PostMapEvent(quiet, 40);  // below 60: no event, map destroyed all the same
    Async_PostMapEvent(b, 72);
    EXPECT_EQ(AsyncRequests_Count(), 3);
    HandleAsync();
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{72, a, "1"}, {72, b, "2"}}));
    EXPECT_EQ(AsyncRequests_Count(), 0);
    for (int32_t m : {a, b, quiet}) EXPECT_EQ(DsMap_Get(m), nullptr) << m;
    EXPECT_EQ(g_AsyncLoad, -1);
}

// A script that destroys the event's map and makes another one, which takes
// the same index, keeps its new map.
TEST_F(AsyncRequests, AMapThatReplacedTheEventsMapUnderItsIndexSurvives) {
    int32_t replacement = -1;
    g_Code[kAsync72] = [&replacement](CInstance*, CInstance*) {
        Record(72, "tag");
        DsMap_Destroy(g_AsyncLoad);
        replacement = TaggedMap(99);
    };
    const int32_t m = TaggedMap(5);
    Async_PostMapEvent(m, 72);
    HandleAsync();
    ASSERT_EQ(replacement, m);  // the lowest free index was reused
    EXPECT_EQ(ValueOf(m, "tag"), "99");
    DsMap_Destroy(m);
}

// Destroyed and replaced between the post and the delivery: the event does
// not show the stranger's map, and leaves it alone.
TEST_F(AsyncRequests, AMapReplacedBeforeDeliveryIsNeitherShownNorDestroyed) {
    const int32_t m = TaggedMap(5);
    Async_PostMapEvent(m, 72);
    DsMap_Destroy(m);
    ASSERT_EQ(TaggedMap(6), m);
    HandleAsync();
    EXPECT_EQ(g_Seen, (std::vector<Seen>{{72, -1, "<no map>"}}));
    EXPECT_EQ(ValueOf(m, "tag"), "6");
    DsMap_Destroy(m);
}

// A buffer posted with its map is deleted after the event, unless its slot
// holds another buffer by then.
struct FakeBuffers {
    static inline std::vector<int> slots;  // identity per index; 0: free
    static inline std::vector<int32_t> destroyed;
    static AsyncIdentity Identity(int32_t i) {
        AsyncIdentity id;
        if (i >= 0 && i < static_cast<int32_t>(slots.size()) && slots[i] != 0) {
            id.object = &slots[i];
            id.tag = static_cast<uint64_t>(slots[i]);
        }
        return id;
    }
    static void Destroy(int32_t i) {
        destroyed.push_back(i);
        slots[i] = 0;
    }
};

TEST_F(AsyncRequests, APostedBufferIsDeletedOnlyWhileItsSlotHoldsIt) {
    FakeBuffers::slots = {11, 12};
    FakeBuffers::destroyed.clear();
    Async_SetBufferTable({FakeBuffers::Identity, FakeBuffers::Destroy});
    Async_PostMapBufferEvent(TaggedMap(1), 0, 72);
    Async_PostMapBufferEvent(TaggedMap(2), 1, 72);
    FakeBuffers::slots[1] = 13;  // buffer 1 deleted by the script, its index reused
    HandleAsync();
    Async_SetBufferTable({});
    EXPECT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(FakeBuffers::destroyed, (std::vector<int32_t>{0}));
    EXPECT_EQ(FakeBuffers::slots[1], 13);
}

// A receiving request reports progress on every pass and stays listed; its
// producer completes it later, found by id.
TEST_F(AsyncRequests, ProgressEveryPassWhileReceivingThenCompletionById) {
    const int32_t firstId = g_HttpRequestId;
    auto complete = [](HTTP_REQ_CONTEXT*, void*, int32_t* map) {
        *map = TaggedMap(7);
        return 72;
    };
    auto* r = new HTTP_REQ_CONTEXT("http://example.invalid/x", 16, complete, nullptr, nullptr, false);
    EXPECT_EQ(r->id, firstId);
    EXPECT_EQ(g_HttpRequestId, firstId + 1);
    EXPECT_EQ(r->data[15], 0xFF);
    r->state = ASYNC_STATE_RECEIVING;
    r->dataLength = 5;
    HandleAsync();
    r->dataLength = 9;
    HandleAsync();
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0].value, "5");
    EXPECT_EQ(g_Seen[1].value, "9");
    EXPECT_EQ(DsMap_Get(g_Seen[0].load), nullptr);
    ASSERT_EQ(AsyncRequests_Find(firstId), r);
    r->state = ASYNC_STATE_DONE;
    HandleAsync();
    ASSERT_EQ(g_Seen.size(), 3u);
    EXPECT_EQ(g_Seen[2], (Seen{72, g_Seen[2].load, "7"}));
    EXPECT_EQ(AsyncRequests_Find(firstId), nullptr);
}

// A constructed request goes to the head of the list, a posted event to its
// tail; a request posted by an event is delivered in the same pass.
TEST_F(AsyncRequests, NewRequestsGoFirstPostedEventsLastAndAnEventsPostInTheSamePass) {
    auto complete = [](HTTP_REQ_CONTEXT* r, void*, int32_t* map) {
        *map = TaggedMap(100 + r->httpStatus);
        return 72;
    };
    Async_PostMapEvent(TaggedMap(1), 72);
    auto* a = new HTTP_REQ_CONTEXT(nullptr, 0, complete, nullptr, nullptr, false);
    auto* b = new HTTP_REQ_CONTEXT(nullptr, 0, complete, nullptr, nullptr, false);
    a->httpStatus = 1, b->httpStatus = 2;
    a->state = b->state = ASYNC_STATE_DONE;
    g_Code[kAsync72] = [](CInstance*, CInstance*) {
        Record(72, "tag");
        if (g_Seen.size() == 1) Async_PostMapEvent(TaggedMap(9), 72);
    };
    HandleAsync();
    std::vector<std::string> order;
    for (const Seen& seen : g_Seen) order.push_back(seen.value);
    EXPECT_EQ(order, (std::vector<std::string>{"102", "101", "1", "9"}));
    EXPECT_EQ(AsyncRequests_Count(), 0);
}

TEST_F(AsyncRequests, HeaderLinesBecomeStringEntriesAndTheFirstOfARepeatStays) {
    auto* r = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    r->ParseHeaders("HTTP/1.1 200 OK\r\nName: x\r\nOther: 1\r\n\r\nOther: 2\r\n");
    const int32_t h = r->headerMap;
    ASSERT_GE(h, 0);
    EXPECT_EQ(DsMap_Get(h)->Size(), 2);
    EXPECT_EQ(ValueOf(h, "Name"), "x");
    EXPECT_EQ(ValueOf(h, "Other"), "1");
    auto* none = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr, false);
    none->ParseHeaders(nullptr);
    EXPECT_EQ(none->headerMap, -1);
    // The header map lives as long as its request, but only its own map goes
    // with it.
    DsMap_Destroy(h);
    ASSERT_EQ(TaggedMap(8), h);
    delete r;
    EXPECT_EQ(ValueOf(h, "tag"), "8");
    delete none;
    DsMap_Destroy(h);
}

// Shutdown stops the workers before any request is freed.
TEST_F(AsyncRequests, ClearingTheListStopsTheWorkersFirst) {
    static std::vector<std::string> order;
    order.clear();
    struct Watched final : AsyncRequest {
        ~Watched() override { order.push_back("deleted"); }
        int32_t Complete() override { return 0; }
    };
    AsyncRequests_Add(new Watched());
    AsyncPumps pumps;
    pumps.stopWorkers = [] { order.push_back("stopped"); };
    Async_SetPumps(pumps);
    AsyncRequests_Clear();
    Async_SetPumps({});
    EXPECT_EQ(order, (std::vector<std::string>{"stopped", "deleted"}));
    EXPECT_EQ(AsyncRequests_Count(), 0);
}

// An event posted but not yet delivered when the game ends takes its map with it.
TEST_F(AsyncRequests, ClearingTheListFreesWhatAnUndeliveredEventOwns) {
    const int32_t m = TaggedMap(5);
    Async_PostMapEvent(m, 75);
    ASSERT_NE(DsMap_Get(m), nullptr);
    AsyncRequests_Clear();
    EXPECT_EQ(DsMap_Get(m), nullptr);
    EXPECT_EQ(AsyncRequests_Count(), 0);
}

}  // namespace
