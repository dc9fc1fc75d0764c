// Shared by the command and instance built-in tests: a booted engine in a
// 640 x 480 room with a few objects whose create and destroy events count
// themselves, one 16 x 16 box sprite (origin at the top-left corner) made at
// run time, and the error reports captured instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/MiniWorld.h"

namespace cmdtest {

// Objects of the world.
enum : int32_t { kWall = 0, kBall = 1, kChild = 2, kOther = 3 };
// Code indices.
enum : int32_t { kBallCreate = 0, kBallDestroy = 1, kOtherCreate = 2, kOtherDestroy = 3 };

struct Report {
    std::string text;
    bool fatal;
};
inline std::vector<Report> g_Reports;
inline void Capture(const char* text, bool fatal) { g_Reports.push_back({text ? text : "", fatal}); }

// Event trace: "C<id>" create of obj_ball (and its child), "D<id>" its
// destroy, "c<id>" / "d<id>" those of obj_other.
inline std::string g_Trace;
inline std::function<void(CInstance*)> g_OnDestroy;  // extra behaviour of obj_ball's destroy

inline assetwriter::AssetWriter World(int32_t rooms = 1) {
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_wall", .solid = true});
    w.AddObject({.name = "obj_ball",
                 .events = {{.type = EVENT_CREATE, .subtype = 0, .codeIndex = kBallCreate},
                            {.type = EVENT_DESTROY, .subtype = 0, .codeIndex = kBallDestroy}}});
    w.AddObject({.name = "obj_child", .parent = kBall});
    w.AddObject({.name = "obj_other",
                 .events = {{.type = EVENT_CREATE, .subtype = 0, .codeIndex = kOtherCreate},
                            {.type = EVENT_DESTROY, .subtype = 0, .codeIndex = kOtherDestroy}}});
    for (int32_t r = 0; r < rooms; ++r) {
        w.AddRoom(miniworld::EmptyRoom(r == 0 ? "rm_one" : (r == 1 ? "rm_two" : "rm_three")));
    }
    return w;
}

class CommandWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        g_Trace.clear();
        g_Reports.clear();
        g_OnDestroy = nullptr;
        auto tag = [](const char* t, CInstance* self, CInstance* other) {
            g_Trace += t + std::to_string(self->id) + (self == other ? "" : "!") + " ";
        };
        miniworld::g_Code[kBallCreate] = [tag](CInstance* s, CInstance* o) { tag("C", s, o); };
        miniworld::g_Code[kBallDestroy] = [tag](CInstance* s, CInstance* o) {
            tag("D", s, o);
            if (g_OnDestroy) g_OnDestroy(s);
        };
        miniworld::g_Code[kOtherCreate] = [tag](CInstance* s, CInstance* o) { tag("c", s, o); };
        miniworld::g_Code[kOtherDestroy] = [tag](CInstance* s, CInstance* o) { tag("d", s, o); };
    }
    void TearDown() override {
        New_Room = ROOM_REQUEST_NONE;
        g_CommandHooks = CommandHooks{};
        world_.Stop();
        Error_SetReportSink(nullptr);
    }

    void Start(int32_t rooms = 1) {
        ASSERT_TRUE(world_.Start(World(rooms)));
        CSprite* box = Sprite_Data(Sprite_CreateNew());
        box->frameCount = 1;
        box->width = box->height = 16;
        box->bboxRight = box->bboxBottom = 15;
        sprite_ = box->index;
        Error_SetReportSink(Capture);
        g_Trace.clear();
    }

    // An instance with the box sprite, made through the create command.
    CInstance* Make(int32_t object, float x, float y) {
        CInstance* i = Command_CreateInstance(object, x, y);
        if (i != nullptr) i->SetSpriteIndex(sprite_);
        return i;
    }
    // A solid box sprite instance of obj_wall.
    CInstance* Wall(float x, float y) { return Make(kWall, x, y); }

    // Calls a registered built-in by name with real arguments.
    static RValue Call(const char* name, CInstance* self, CInstance* other, std::vector<double> args) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        BuiltinProc fn = nullptr;
        Code_Function_Get(id, nullptr, &fn, nullptr, nullptr);
        std::vector<RValue> values(args.size());
        for (size_t k = 0; k < args.size(); ++k) {
            values[k].kind = KIND_REAL;
            values[k].val = args[k];
        }
        RValue result;
        result.kind = KIND_UNDEFINED;
        if (fn != nullptr) fn(result, self, other, static_cast<int32_t>(args.size()), values.data());
        return result;
    }
    static double Real(const RValue& v) { return v.kind == KIND_REAL ? v.val : -12345.0; }

    miniworld::MiniWorld world_;
    int32_t sprite_ = -1;
};

}  // namespace cmdtest
