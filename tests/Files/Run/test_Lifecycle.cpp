// One lifecycle: the program's start-up and shutdown run twice in one process
// give the same game, and a golden run pins the game's behaviour to a
// committed state hash.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Async.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/MiniWorld.h"
#include "support/StateHash.h"

namespace {

using assetwriter::AssetWriter;
using miniworld::g_Code;
using miniworld::g_Link;
using miniworld::MiniWorld;
using miniworld::StateHash;

enum : int32_t {
    kShipCreate = 0,
    kShipStep = 1,
    kShipAlarm = 2,
    kShotCreate = 3,
    kShotStep = 4,
    kRoomCode = 5,
    kRockCreate = 6,
    kRockAlarm = 7,
    kGameStart = 8,
};

// A user variable's slot in a slot array (id 100000 + slot).
void AddToSlot(ZZObjectBase* o, int32_t slot, double by) {
    if (o == nullptr || o->slots == nullptr || slot >= o->slotCount) return;
    RValue& v = o->slots[slot];
    if (v.Kind() != KIND_REAL) {
        v.Free();
        v.kind = KIND_REAL;
        v.val = 0;
    }
    v.val += by;
}

ZZLinkReference g_RoomGotoNext{"room_goto_next", -1};
ZZLinkReference* g_FunctionRefs[] = {&g_RoomGotoNext, nullptr};

// The demo's mover grown into a small game: a ship crosses the first room
// firing a shot every 7 steps (shots fly up and are removed past the top);
// after 40 steps it calls room_goto_next by its callable id. The second room
// holds rocks that drift and, on an alarm, split off a new rock. Every event
// counts itself in the global variables and in the instance's own slots.
//
// A messy game leaves behind what a pass may leave when it ends: a kept copy
// of a persistent room with its instances out of the id map, a persistent
// instance, a sprite and a path made at run time, a request still waiting,
// and a variable name defined while running.
class NeverDone final : public AsyncRequest {
  public:
    int32_t Complete() override { return 0; }
};

AssetWriter SkyGame(bool messy = false) {
    g_Code.assign(miniworld::kCodeSlots, nullptr);
    g_Code[kGameStart] = [](CInstance*, CInstance*) { AddToSlot(g_pGlobal, 0, 1); };
    if (messy) {
        g_Code[kGameStart] = [](CInstance*, CInstance*) {
            Sprite_CreateNew();
            Path_Add();
            AsyncRequests_Add(new NeverDone());
            Code_Variable_FindOrAdd("left_behind");
        };
    }
    g_Code[kShipCreate] = [](CInstance* self, CInstance*) {
        self->SetHSpeed(3);
        self->SetAlarm(0, 7);
    };
    g_Code[kShipStep] = [](CInstance* self, CInstance* other) {
        AddToSlot(self, 0, 1);
        if (self->x > 600) self->SetPosition(0, self->y);
        if (g_Run.stepCounter == 40 && Room_CurrentIndex() == 0) {
            RValue result{};
            result.kind = KIND_UNDEFINED;
            ZZCallBuiltin(self, other, &result, 0, g_RoomGotoNext.id, nullptr);
        }
    };
    g_Code[kShipAlarm] = [](CInstance* self, CInstance*) {
        Room_Current()->AddInstance(self->x, self->y, 1);
        g_Run.score += 10;
        AddToSlot(g_pGlobal, 1, 1);
        self->SetAlarm(0, 7);
    };
    g_Code[kShotCreate] = [](CInstance* self, CInstance*) { self->SetVSpeed(-8); };
    g_Code[kShotStep] = [](CInstance* self, CInstance*) {
        if (self->y < 0) self->marked = true;
    };
    g_Code[kRoomCode] = [](CInstance*, CInstance*) { AddToSlot(g_pGlobal, 2, 1); };
    g_Code[kRockCreate] = [](CInstance* self, CInstance*) {
        self->SetDirection(static_cast<float>(self->id % 360));
        self->SetSpeed(1.5f);
        self->SetAlarm(0, 11 + self->id % 5);
    };
    g_Code[kRockAlarm] = [](CInstance* self, CInstance*) {
        AddToSlot(self, 1, 1);
        if (Room_Current()->m_active.count < 12) Room_Current()->AddInstance(self->x, self->y, 2);
        self->SetAlarm(0, 13);
    };
    g_Link = miniworld::Link{};
    g_Link.globalCount = 4;
    g_Link.instanceSlotCount = 4;
    g_Link.functionRefs = g_FunctionRefs;

    AssetWriter w;
    w.header().projectName = "Sky";
    w.AddObject({.name = "obj_ship",
                 .depth = -10,
                 .persistent = messy,
                 .events = {{.type = 0, .subtype = 0, .codeIndex = kShipCreate},
                            {.type = 2, .subtype = 0, .codeIndex = kShipAlarm},
                            {.type = 3, .subtype = 0, .codeIndex = kShipStep},
                            {.type = 7, .subtype = 2, .codeIndex = kGameStart}}});
    w.AddObject({.name = "obj_shot",
                 .events = {{.type = 0, .subtype = 0, .codeIndex = kShotCreate},
                            {.type = 3, .subtype = 0, .codeIndex = kShotStep}}});
    w.AddObject({.name = "obj_rock",
                 .depth = 5,
                 .events = {{.type = 0, .subtype = 0, .codeIndex = kRockCreate},
                            {.type = 2, .subtype = 0, .codeIndex = kRockAlarm}}});
    w.AddRoom({.name = "rm_sky",
               .speed = 60,
               .persistent = messy,
               .creationCode = kRoomCode,
               .instances = {{.x = 10, .y = 400, .object = 0}}});
    w.AddRoom({.name = "rm_rocks",
               .speed = 60,
               .creationCode = kRoomCode,
               .instances = {{.x = 100, .y = 100, .object = 2}, {.x = 300, .y = 200, .object = 2}}});
    return w;
}

// What a boot leaves behind once it is shut down.
struct Leftovers {
    int32_t instances, rooms, objects, scripts, builtins, registered, requests, codes;
    bool global, sprite, path, name;
    bool operator==(const Leftovers&) const = default;
};
Leftovers AfterShutdown() {
    return {InstanceIdMap().count,
            Room_Count(),
            Object_Count(),
            Script_Count(),
            g_BuiltinFunctionCount,
            ObjectTable.count,
            AsyncRequests_Count(),
            g_CodeTableCount,
            g_pGlobal != nullptr,
            Sprite_Exists(0),
            Path_Exists(0),
            Code_Variable_Find("left_behind") >= 0};
}
constexpr Leftovers kNothingLeft{0, 0, 0, 0, 0, 0, 0, 0, false, false, false, false};

struct Pass {
    uint64_t atStart, atEnd;
    int32_t frames;
    std::string log;
    Leftovers left;
};

Pass BootRunShutDown(int32_t frames, bool messy = false) {
    Pass p{};
    MiniWorld world;
    const AssetWriter w = SkyGame(messy);
    EXPECT_TRUE(world.Start(w)) << miniworld::g_Log;
    p.atStart = StateHash();
    p.frames = world.Frames(frames);
    p.atEnd = StateHash();
    // Addresses in the log (the gamepad lines name their records) differ
    // from boot to boot; everything else must not.
    p.log = std::regex_replace(miniworld::g_Log, std::regex("0x[0-9a-f]+"), "0x?");
    world.Stop();
    p.left = AfterShutdown();
    return p;
}

TEST(Lifecycle, TwoBootsInOneProcessRunTheSameGame) {
    const Pass first = BootRunShutDown(100);
    const Pass second = BootRunShutDown(100);
    EXPECT_EQ(first.frames, 100);
    EXPECT_EQ(second.frames, 100);
    EXPECT_EQ(first.atStart, second.atStart);
    EXPECT_EQ(first.atEnd, second.atEnd);
    EXPECT_NE(first.atStart, first.atEnd);  // the game did something
    EXPECT_EQ(first.log, second.log);
    // Shutdown empties every table a boot fills.
    EXPECT_EQ(first.left, kNothingLeft);
    EXPECT_EQ(second.left, kNothingLeft);
}

TEST(Lifecycle, APassThatEndsMidGameLeavesNothingForTheNext) {
    const Pass clean = BootRunShutDown(100);
    // Stopped after the room change, with the persistent room kept.
    const Pass messy = BootRunShutDown(45, true);
    EXPECT_EQ(messy.frames, 45);
    EXPECT_EQ(messy.left, kNothingLeft);
    const Pass again = BootRunShutDown(100);
    EXPECT_EQ(again.atStart, clean.atStart);
    EXPECT_EQ(again.atEnd, clean.atEnd);
    EXPECT_EQ(again.log, clean.log);
    EXPECT_EQ(again.left, kNothingLeft);
}

TEST(Lifecycle, TheGameReallyRanBothRooms) {
    MiniWorld world;
    ASSERT_TRUE(world.Start(SkyGame())) << miniworld::g_Log;
    ASSERT_EQ(world.Frames(100), 100);
    EXPECT_EQ(Room_CurrentIndex(), 1) << miniworld::g_Log;
    EXPECT_GE(g_Run.score, 50);
    EXPECT_GT(Room_Current()->m_active.count, 2);
}

TEST(Lifecycle, AfterPreparingTheGameNoEventIsCurrent) {
    MiniWorld world;
    ASSERT_TRUE(world.Load(SkyGame().Build())) << miniworld::g_Log;
    EXPECT_EQ(g_CurrentEvent.object, -1);
    EXPECT_EQ(g_CurrentEvent.type, -1);
    EXPECT_EQ(g_CurrentEvent.subtype, -1);
}

// The golden run: the game above after 100 frames. A change in what the
// engine does with it changes this value, and the commit that changes it
// says why. To update: run test_lifecycle --gtest_filter=Lifecycle.GoldenRun
// and take the value the failure prints.
constexpr uint64_t kGoldenHash = 0x21e7cbc47cd28f31;

TEST(Lifecycle, GoldenRun) {
    const Pass p = BootRunShutDown(100);
    EXPECT_EQ(p.atEnd, kGoldenHash) << "state hash after 100 frames: 0x" << std::hex << p.atEnd;
}

}  // namespace
