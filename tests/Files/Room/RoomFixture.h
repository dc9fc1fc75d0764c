// Shared by the room tests: loads blocks written by the asset writer through
// the program's start-up (MiniWorld), with a compiled-function table whose
// functions record (function, self id) calls, and the create-event seam
// recording (object, self id). The block helpers and the loader tests'
// recording function come from LoadFixture.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../Runner/LoadFixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "support/MiniWorld.h"

namespace roomtest {

inline std::vector<std::pair<std::string, int32_t>> g_Ran;  // what ran, for which instance id

template <int N>
void Compiled(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    g_Ran.emplace_back("code" + std::to_string(N), self ? self->id : -999);
}
// The link record's name/function table; entry 4 is the loader tests' own.
inline const ZZNameFunction kCompiled[] = {
    {"qsl_Room_0", Compiled<0>}, {"qsl_Room_1", Compiled<1>},           {"qsl_Room_2", Compiled<2>},
    {"qsl_Room_3", Compiled<3>}, {"qsl_Object_4", loadtest::Native<4>},
};

class RoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Ran.clear();
        loadtest::g_Calls.clear();
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.functions = kCompiled;
        miniworld::g_Link.functionCount = 5;
        // The tests watch which create events run, in which order and for
        // which instance, without event dispatch; one test takes it away to
        // run them through dispatch.
        g_RoomHooks = RoomHooks{};
        g_RoomHooks.performEventForObject = [](CInstance* self, CObject* object, int32_t type, int32_t) {
            if (type == 0) g_Ran.emplace_back(std::string("create ") + object->GetName(), self->id);
        };
        Boot();
    }
    void TearDown() override {
        world.Stop();
        g_RoomHooks = RoomHooks{};
    }

    // Loads bytes through the program's start-up up to the first room
    // (MiniWorld::Load), each time in a fresh pass: the tests enter rooms
    // themselves.
    bool Load(std::vector<uint8_t> bytes) {
        if (world.started()) {
            world.Stop();
            Boot();
        }
        return world.Load(std::move(bytes));
    }

    // Ids of the current room's active instances in list order.
    static std::vector<int32_t> ActiveIds() {
        std::vector<int32_t> ids;
        for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) ids.push_back(p->id);
        return ids;
    }

    miniworld::MiniWorld world;

  private:
    void Boot() {
        loadtest::g_Log.clear();
        ASSERT_TRUE(world.Boot());
        // The room tests read the debug console where the loader tests do.
        Console_SetDebugSink([](const char* text) { loadtest::g_Log += text; });
    }
};

}  // namespace roomtest
