// Shared by the physics tests: a booted engine (MiniWorld) running a
// physics scene, with its bodies found by the scene's order, the error
// reports captured, and the compiled code slots free for the test's events.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/MiniWorld.h"
#include "support/PhysicsScene.h"

namespace physicstest {

struct Report {
    std::string text;
    bool fatal;
};
inline std::vector<Report> g_Reports;
inline void Capture(const char* text, bool fatal) { g_Reports.push_back({text != nullptr ? text : "", fatal}); }

inline uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline physicsscene::BodyBits BitsOf(const b2Body* b) {
    return {Bits(b->GetPosition().x), Bits(b->GetPosition().y), Bits(b->GetAngle()), b->IsAwake()};
}

// A built-in variable of an instance (array index -1: none); NaN when the
// getter gives no value.
inline double Read(CInstance* self, const char* name, int32_t index = ARRAY_INDEX_NONE) {
    const int32_t id = Variable_BuiltIn_Find(name);
    RValue v{};
    if (id < 0 || !g_BuiltinVariables[id].getter(self, index, &v)) return std::nan("");
    return v.val;
}
inline void Write(CInstance* self, const char* name, double value) {
    const int32_t id = Variable_BuiltIn_Find(name);
    RValue v{};
    v.kind = KIND_REAL;
    v.val = value;
    ASSERT_GE(id, 0) << name;
    ASSERT_NE(g_BuiltinVariables[id].setter, nullptr) << name;
    g_BuiltinVariables[id].setter(self, ARRAY_INDEX_NONE, &v);
}

class PhysicsWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        g_Reports.clear();
    }
    void TearDown() override { world.Stop(); }

    // Boots the scene's block to its room; reports are captured from then on.
    bool Start(const physicsscene::Scene& scene) {
        if (!world.Start(physicsscene::Write(scene))) return false;
        Error_SetReportSink(Capture);
        return Room_Current() != nullptr && Room_Current()->m_pPhysicsWorld != nullptr;
    }
    static CPhysicsWorld* World() { return Room_Current()->m_pPhysicsWorld; }
    // The instance placed n-th in the scene.
    static CInstance* Placed(int32_t n) { return ZZFindInstance(physicsscene::kFirstId + n); }
    static b2Body* BodyOf(int32_t n) {
        CInstance* i = Placed(n);
        return i != nullptr && i->physicsBody != nullptr ? i->physicsBody->body : nullptr;
    }
    bool Reported(const std::string& part) const {
        for (const Report& r : g_Reports)
            if (r.text.find(part) != std::string::npos) return true;
        return false;
    }

    miniworld::MiniWorld world;
};

}  // namespace physicstest
