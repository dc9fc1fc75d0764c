// The game the action-library tests boot through the program's start-up:
// the graphics tests' page, sprites, background and paths (GraphicsGame.h)
// in a 640 x 480 room, plus an actor whose events count what runs and whose
// user event 0 runs a test's calls as compiled event code does, a solid
// wall, a child of the actor, and a second room. Actions are called by
// their function-table index with self set, on a fixed seed and the fake
// clock; reports are recorded instead of shown. GoogleTest programs only.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Action.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "FunctionTestSupport.h"
#include "GraphicsGame.h"
#include "support/MiniWorld.h"

namespace actionworld {

// Object indices after the graphics game's drawer (0) and plain object (1).
enum : int32_t { kActor = 2, kWall = 3, kChild = 4, kMissingObject = 40 };
enum : int32_t { kFirstRoom = 0, kSecondRoom = 1 };
constexpr int32_t kUserEvent0 = 10, kUserEvent1 = 11;
constexpr int32_t kNoMoreLives = 6, kNoMoreHealth = 9;

// What the actor's events saw.
struct Counts {
    int32_t create = 0, destroy = 0, noMoreLives = 0, noMoreHealth = 0, parentUser1 = 0;
    float speedAtCreate = -1, directionAtCreate = -1;
};
inline Counts g_Counts;
// What scr_probe (code index kScrProbe) was handed; it returns "done".
constexpr int32_t kScrProbe = 8;
inline std::vector<double> g_ScriptArgs;
inline void ProbeScript(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
    g_ScriptArgs.clear();
    for (int32_t i = 0; i < argc; ++i) g_ScriptArgs.push_back(args[i]->Kind() == KIND_REAL ? args[i]->val : -1);
    ZZSetString(&result, "done");
}
// The miniworld's compiled functions with the script's in its slot.
inline const std::array<ZZNameFunction, miniworld::kCodeSlots>& FunctionTable() {
    static const auto table = [] {
        std::array<ZZNameFunction, miniworld::kCodeSlots> t = miniworld::kTable;
        t[kScrProbe] = {"qsl_Script_scr_probe", ProbeScript};
        return t;
    }();
    return table;
}
inline std::function<void(CInstance*)> g_User;  // the actor's user event 0

struct Report {
    std::string text;
    bool fatal;
};
inline std::vector<Report> g_Reports;
inline void RecordReport(const char* text, bool fatal) { g_Reports.push_back({text, fatal}); }

inline assetwriter::AssetWriter Game() {
    gfxgame::Options o;
    o.width = 640, o.height = 480;
    o.drawers = {{.x = 100, .y = 100, .object = kActor}};
    assetwriter::AssetWriter w = gfxgame::Game(gfxgame::PagePng(), o);
    w.AddObject({.name = "obj_actor",
                 .sprite = gfxgame::kPlain,
                 .events = {{.type = EVENT_CREATE, .subtype = 0, .codeIndex = 1},
                            {.type = EVENT_DESTROY, .subtype = 0, .codeIndex = 2},
                            {.type = EVENT_OTHER, .subtype = kNoMoreLives, .codeIndex = 3},
                            {.type = EVENT_OTHER, .subtype = kNoMoreHealth, .codeIndex = 4},
                            {.type = EVENT_OTHER, .subtype = kUserEvent0, .codeIndex = 5},
                            {.type = EVENT_OTHER, .subtype = kUserEvent1, .codeIndex = 6}}});
    w.AddObject({.name = "obj_wall", .sprite = gfxgame::kPlain, .solid = true});
    w.AddObject({.name = "obj_child",
                 .sprite = gfxgame::kPlain,
                 .parent = kActor,
                 .events = {{.type = EVENT_OTHER, .subtype = kUserEvent1, .codeIndex = 7}}});
    w.AddScript({.name = "scr_probe", .codeIndex = kScrProbe});
    w.AddRoom(miniworld::EmptyRoom("rm_second"));
    return w;
}

inline void InstallCode() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.functions = FunctionTable().data();
    miniworld::g_Link.functionCount = miniworld::kCodeSlots;
    miniworld::g_Code[1] = [](CInstance* self, CInstance*) {
        ++g_Counts.create;
        g_Counts.speedAtCreate = self->speed;
        g_Counts.directionAtCreate = self->direction;
    };
    miniworld::g_Code[2] = [](CInstance*, CInstance*) { ++g_Counts.destroy; };
    miniworld::g_Code[3] = [](CInstance*, CInstance*) { ++g_Counts.noMoreLives; };
    miniworld::g_Code[4] = [](CInstance*, CInstance*) { ++g_Counts.noMoreHealth; };
    miniworld::g_Code[5] = [](CInstance* self, CInstance*) {
        if (g_User) g_User(self);
    };
    miniworld::g_Code[6] = [](CInstance*, CInstance*) { ++g_Counts.parentUser1; };
    // The child's own user event 1 hands over to its parent's.
    miniworld::g_Code[7] = [](CInstance* self, CInstance*) {
        fntest::Call("action_inherited", std::vector<RValue>{}, self).Free();
    };
}

// The action by its table index, as compiled code calls it; the arguments
// are released afterwards.
inline RValue Act(CInstance* self, const char* name, std::vector<RValue> args = {}) {
    return fntest::Call(name, std::move(args), self);
}
inline RValue Act(CInstance* self, const char* name, std::initializer_list<RValue> args) {
    return fntest::Call(name, fntest::Steal(args), self);
}
// A question's answer: 1, 0, or -1 when it set no real.
inline double Ask(CInstance* self, const char* name, std::initializer_list<RValue> args = {}) {
    RValue r = Act(self, name, args);
    const double d = r.Kind() == KIND_REAL ? r.val : -1;
    r.Free();
    return d;
}

class ActionWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Counts = Counts{};
        g_User = nullptr;
        InstallCode();
        ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
        actor_ = FirstOf(kActor);
        ASSERT_NE(actor_, nullptr);
        g_Counts = Counts{};  // the room start's create event
        g_Reports.clear();
        Error_SetReportSink(RecordReport);
        Random_SetSeed(12345);
        Variable_SetActionRelative(false);
    }
    void TearDown() override {
        Error_SetReportSink(nullptr);
        g_User = nullptr;
        world_.Stop();
    }
    static CInstance* FirstOf(int32_t object) {
        CRoom* room = Room_Current();
        if (room == nullptr) return nullptr;
        for (CInstance* i = room->m_active.first; i != nullptr; i = i->next)
            if (i->objectIndex == object && !i->marked) return i;
        return nullptr;
    }
    // Runs f inside the actor's user event 0, as an event's compiled code.
    void InEvent(std::function<void(CInstance*)> f) { InEventOf(actor_, std::move(f)); }
    // The same in the user event 0 of another actor.
    static void InEventOf(CInstance* actor, std::function<void(CInstance*)> f) {
        g_User = std::move(f);
        PerformEventForInstance(actor, actor, EVENT_OTHER, kUserEvent0);
        g_User = nullptr;
    }
    std::vector<std::string> ReportTexts() const {
        std::vector<std::string> out;
        for (const Report& r : g_Reports) out.push_back(r.text);
        return out;
    }
    miniworld::MiniWorld world_;
    CInstance* actor_ = nullptr;
};

}  // namespace actionworld
