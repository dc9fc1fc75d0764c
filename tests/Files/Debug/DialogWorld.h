// A game booted through the program's start-up (MiniWorld) for the dialog
// tests: one listener instance whose asynchronous dialog event (other 63)
// keeps async_load's entries as texts, and whose step runs what the test
// queued for the next step. Dialogs are the test window back end's record.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Files/Debug/InputQuery.h"
#include "Files/IO/Win32/HttpClientRecorder.h"
#include "Files/Object/Object_Async.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/MiniWorld.h"

namespace dialogtest {

using Entries = std::map<std::string, std::string>;

constexpr int32_t kOnDialog = 1, kOnStep = 2;
constexpr const char* kDisplayName = "Dialog Test";

inline std::vector<Entries> g_Events;                  // every dialog event's async_load, in order
inline std::vector<std::function<void()>> g_NextStep;  // run by the next step, then dropped

inline WindowDialogAnswer Ok(const std::string& text = "", const std::string& password = "") {
    return WindowDialogAnswer{true, text, password};
}
inline WindowDialogAnswer Cancel() { return WindowDialogAnswer{}; }

class DialogWorld : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(StartGame()); }
    void TearDown() override { world_.Stop(); }

    bool StartGame() {
        g_Events.clear();
        g_NextStep.clear();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Code[kOnDialog] = [](CInstance*, CInstance*) {
            g_Events.push_back(httptest::MapTexts(g_AsyncLoad));
        };
        miniworld::g_Code[kOnStep] = [](CInstance*, CInstance*) {
            std::vector<std::function<void()>> now;
            now.swap(g_NextStep);
            for (auto& f : now) f();
        };
        assetwriter::AssetWriter w;
        w.header().displayName = kDisplayName;
        w.AddObject({.name = "obj_listener",
                     .events = {{.type = 7, .subtype = OTHER_ASYNC_DIALOG, .codeIndex = kOnDialog},
                                {.type = 3, .subtype = 0, .codeIndex = kOnStep}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        return world_.Start(w);
    }
    // Runs f in the next step's event pass, then that frame.
    void InStep(std::function<void()> f) {
        g_NextStep.push_back(std::move(f));
        world_.Frames(1);
    }
    static const std::vector<WindowFakeDialog>& Dialogs() { return WindowFake_Dialogs(); }
    static Entries Event(int32_t id, int32_t status) {
        return Entries{{"id", std::to_string(id)}, {"status", std::to_string(status)}};
    }

    miniworld::MiniWorld world_;
};

}  // namespace dialogtest
