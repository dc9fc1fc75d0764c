// Shared by the room tests: loads blocks written by the asset writer, with
// the object table installed for instances, a compiled-function table whose
// functions record (function, self id) calls, and the create-event seam
// recording (object, self id).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../Runner/LoadFixture.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"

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

class RoomTest : public loadtest::LoaderTest {
  protected:
    void SetUp() override {
        LoaderTest::SetUp();
        g_Ran.clear();
        Instance_InstallObjectTable();
        // Bound by the chunk walk, before the rooms' code objects are made.
        g_Game.link->functions = kCompiled;
        g_Game.link->functionCount = 5;
        g_RoomHooks = RoomHooks{};
        g_RoomHooks.performEventForObject = [](CInstance* self, CObject* object, int32_t type, int32_t) {
            if (type == 0) g_Ran.emplace_back(std::string("create ") + object->GetName(), self->id);
        };
    }
    void TearDown() override {
        Room_Free();
        Code_Table_Free();
        Code_SetCompiledFunctions(nullptr, 0);
        g_RoomHooks = RoomHooks{};
        LoaderTest::TearDown();
    }

    // Ids of the current room's active instances in list order.
    static std::vector<int32_t> ActiveIds() {
        std::vector<int32_t> ids;
        for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) ids.push_back(p->id);
        return ids;
    }
};

}  // namespace roomtest
