// A mini world for the event-dispatch tests: a block written with the asset
// writer whose events call recording C++ functions, started through the
// program's start-up (MiniWorld) into a room the tests fill with instances,
// whose passes they then run one at a time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Async.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Object/Object_Passes.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "Files/Base/Console.h"
#include "Top/Quillon.h"
#include "Win32/QuillonM.h"
#include "support/MiniWorld.h"

namespace dispatchtest {

// One run of an event's code.
struct Call {
    int32_t code;
    int32_t self;
    int32_t other;
    int32_t eventObject;
    int32_t eventType;
    int32_t eventNumber;
    bool operator==(const Call&) const = default;
};
inline std::vector<Call> g_Calls;
// Extra behaviour of code index N, run after the call is recorded.
inline std::map<int32_t, std::function<void(CInstance*, CInstance*)>> g_Actions;
inline std::vector<std::string> g_Errors;

inline int32_t IdOf(const CInstance* p) { return p != nullptr ? p->id : -4; }

template <int N>
void Native(CInstance* self, CInstance* other, RValue& result, int32_t, RValue**) {
    g_Calls.push_back({N, IdOf(self), IdOf(other), g_CurrentEvent.object, g_CurrentEvent.type, g_CurrentEvent.subtype});
    auto it = g_Actions.find(N);
    if (it != g_Actions.end()) it->second(self, other);
    result.kind = KIND_UNDEFINED;
}

template <int... N>
constexpr auto MakeFunctions(std::integer_sequence<int, N...>) {
    return std::array<ZZNameFunction, sizeof...(N)>{ZZNameFunction{"qsl_Object_fn", Native<N>}...};
}
constexpr int32_t kFunctionCount = 32;
inline const auto kFunctions = MakeFunctions(std::make_integer_sequence<int, kFunctionCount>{});

// The ds_map index table the async pass destroys result maps through.
class MapTable final : public IDsNestedTables {
  public:
    int32_t Add() {
        maps.push_back(new CDS_Map(16));
        return static_cast<int32_t>(maps.size() - 1);
    }
    CDS_Map* FindMap(int32_t i) override { return i >= 0 && i < int32_t(maps.size()) ? maps[i] : nullptr; }
    CDS_List* FindList(int32_t) override { return nullptr; }
    void DestroyMap(int32_t i) override {
        CDS_Map* m = FindMap(i);
        if (m == nullptr) return;
        maps[i] = nullptr;
        delete m;
    }
    void DestroyList(int32_t) override {}
    ~MapTable() override {
        for (CDS_Map* m : maps) delete m;
    }
    std::vector<CDS_Map*> maps;
};

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Calls.clear();
        g_Actions.clear();
        g_Errors.clear();
        // Every code index records its call, then runs its extra behaviour.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.functions = kFunctions.data();
        miniworld::g_Link.functionCount = kFunctionCount;
        ASSERT_TRUE(world.Boot());
        Error_SetSilent(true);
        Console_SetQuiet(true);
        g_RunnerLoadHooks.reportFatal = [](const char* text) { g_Errors.emplace_back(text); };
        // The tests read the fatal report's text; the program shows it.
        ZZError_SetReportHandler([](const char* text) { g_Errors.emplace_back(text); });
        // No ds_map table exists in the engine yet: the async pass destroys
        // its result maps through the tests' own.
        DsNested_SetTables(&maps);
    }
    void TearDown() override {
        world.Stop();
        DsNested_SetTables(nullptr);
        ZZError_SetReportHandler(nullptr);
        Error_ClearEndedOnError();
        Console_SetQuiet(false);
        Error_SetSilent(false);
    }

    // Starts the game w describes through the program's start-up, with a
    // room of its own (640 x 480, no instances) when w has none; the tests
    // make their instances in it.
    void Load(const assetwriter::AssetWriter& w) {
        assetwriter::AssetWriter game = w;
        if (game.RoomOrder().empty()) game.AddRoom(miniworld::EmptyRoom("rm_dispatch"));
        ASSERT_TRUE(world.Start(game)) << miniworld::g_Log;
        ASSERT_NE(Room_Current(), nullptr);
        // The tests change persistence and views between passes through a
        // plain record: it starts as the running room reads now, and the
        // passes read it live from here on.
        if (const EventRoom* running = Event_Room()) {
            info.width = running->Width();
            info.height = running->Height();
            info.persistent = running->Persistent();
            info.viewsEnabled = running->ViewsEnabled();
            for (int32_t v = 0; v < EVENT_VIEW_COUNT; ++v) info.views[v] = running->View(v);
        }
        Event_SetRoomInfo(&info);
        g_Calls.clear();
    }

    // An instance of objectIndex made in the current room as the room makes
    // its own (id map, depth list, layer); no event runs.
    CInstance* Make(int32_t objectIndex, float x = 0, float y = 0) {
        return Room_Current()->AddInstance(x, y, objectIndex);
    }

    std::vector<int32_t> Codes() const {
        std::vector<int32_t> v;
        for (const Call& c : g_Calls) v.push_back(c.code);
        return v;
    }

    miniworld::MiniWorld world;
    EventRoomInfo info;
    // The frame loop's pending room request.
    int32_t& newRoom = New_Room;
    MapTable maps;
};

// A 16 x 16 sprite with a box mask and its origin at the top left.
inline int32_t AddBoxSprite(int32_t size = 16) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    s->frameCount = 1;
    s->width = s->height = size;
    s->bboxRight = s->bboxBottom = size - 1;
    return s->index;
}

}  // namespace dispatchtest
