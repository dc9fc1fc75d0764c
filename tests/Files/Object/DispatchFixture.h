// A mini world for the event-dispatch tests: a block written with the asset
// writer whose events call recording C++ functions, loaded and bound, with
// the loaded object table installed for instances and a room of our own.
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
#include "Top/Console.h"
#include "Top/Quillon.h"
#include "Win32/QuillonM.h"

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
        Runner_ResetForTests();
        Error_SetSilent(true);
        Console_SetQuiet(true);
        g_Calls.clear();
        g_Actions.clear();
        g_Errors.clear();
        g_RunnerHooks.debugOutput = [](const char*) {};
        g_RunnerLoadHooks = RunnerLoadHooks{};
        g_RunnerLoadHooks.reportFatal = [](const char* text) { g_Errors.emplace_back(text); };
        ZZError_SetReportHandler([](const char* text) { g_Errors.emplace_back(text); });
        g_Game.link = new ZZLinkRecord();
        g_Game.link->functionCount = kFunctionCount;
        g_Game.link->functions = kFunctions.data();
        WindowFake_Reset();
        InputFake_Reset();
        Event_RequestJoystickDetection();
        DsNested_SetTables(&maps);
        room = InstanceRoomView{&active, &deactivated, nullptr, 30, &waiting};
        info.width = 640;
        info.height = 480;
        Event_SetRoomInfo(&info);
        Event_SetRoomRequest(&newRoom);
    }
    void TearDown() override {
        AsyncRequests_Clear();
        Instance_PendingObjectChanges().count = 0;
        Instance_PendingDepthChanges().count = 0;
        Instance_DeleteAll();
        Instance_SetCurrentRoom(nullptr);
        Instance_SetObjectModel(nullptr);
        ObjectLists_Free();
        Event_SetRoomInfo(nullptr);
        Event_SetRoomRequest(nullptr);
        DsNested_SetTables(nullptr);
        ZZError_SetReportHandler(nullptr);
        Sprite_Init();
        TimeLine_Free();
        Script_FreeAll();
        Object_Free();
        Runner_FreeGameData();
        g_Game = LoadedGame{};
        g_RunnerLoadHooks = RunnerLoadHooks{};
        Runner_ResetForTests();
        Error_ClearEndedOnError();
        Console_SetQuiet(false);
        Error_SetSilent(false);
    }

    // Loads and binds the block, builds the event lists and installs the room.
    void Load(const assetwriter::AssetWriter& w) {
        block_ = w.Build();
        const uint32_t size = static_cast<uint32_t>(block_.size());
        ASSERT_TRUE(LoadGameHeader(block_.data(), size));
        ASSERT_TRUE(ProcessChunks(block_.data(), size));
        ASSERT_TRUE(Object_Prepare());
        ASSERT_TRUE(TimeLine_Prepare());
        Instance_InstallObjectTable();
        Instance_SetCurrentRoom(&room);
        ObjectLists_Build();
        Event_SetCurrent(-1, -1, -1);  // binding leaves the last bound event here
    }

    CInstance* Make(int32_t objectIndex, float x = 0, float y = 0) {
        auto* p = new CInstance(x, y, nextId_++, objectIndex, true);
        InstanceIdMap().Insert(p->id, p);
        active.InsertByDepth(p);
        return p;
    }

    std::vector<int32_t> Codes() const {
        std::vector<int32_t> v;
        for (const Call& c : g_Calls) v.push_back(c.code);
        return v;
    }

    std::vector<uint8_t> block_;
    InstanceList active, deactivated;
    CList<CInstance> waiting;
    InstanceRoomView room{};
    EventRoomInfo info;
    int32_t newRoom = -1;
    MapTable maps;
    int32_t nextId_ = 100001;
};

// A 16 x 16 sprite with a box mask and its origin at the top left.
inline int32_t AddBoxSprite(int32_t size = 16) {
    auto* s = new CSprite();
    s->frameCount = 1;
    s->width = s->height = size;
    s->bboxRight = s->bboxBottom = size - 1;
    return Sprite_Add(s);
}

}  // namespace dispatchtest
