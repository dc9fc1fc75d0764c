// Shared by the physics tests: a booted engine (MiniWorld) running a
// physics scene, with its bodies found by the scene's order, the error
// reports captured, the world's sub-steps recorded through the step seam,
// the collision events counted, and the compiled code slots free for the
// test's events.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/BuiltinCall.h"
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

// A built-in called by name through the function table with real
// arguments, as compiled code calls it, for self (other: the second
// instance, self when not given); its real result, NaN when it sets none.
inline double CallBuiltin(const char* name, const std::vector<double>& args, CInstance* self = nullptr,
                          CInstance* other = nullptr) {
    double result = std::nan("");
    EXPECT_TRUE(support::CallBuiltinReals(name, args, self, other != nullptr ? other : self, &result)) << name;
    return result;
}

// The sub-steps the worlds took, through the step seam.
inline std::vector<float> g_Steps;
// The contact records held after each sub-step.
inline std::vector<int32_t> g_RecordsAfterStep;
inline void RecordStep(b2World* world, float dt, int32 velocityIterations, int32 positionIterations) {
    g_Steps.push_back(dt);
    world->Step(dt, velocityIterations, positionIterations);
    const CRoom* room = Room_Current();
    g_RecordsAfterStep.push_back(
        room != nullptr && room->m_pPhysicsWorld != nullptr ? room->m_pPhysicsWorld->contacts.Count() : -1);
}

// One collision event as it ran: the ids of self and other, the frame, and
// what the current contact told self.
struct Collision {
    int32_t frame;
    int32_t self, other;
    uint32_t manifolds;  // of the current record
    double points;       // phy_collision_points
};
inline std::vector<Collision> g_Collisions;
inline int32_t g_Frame = 0;

class PhysicsWorldTest : public ::testing::Test {
  protected:
    // Code index of the collision events that log into g_Collisions.
    static constexpr int32_t kLogCollision = 0;

    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Code[kLogCollision] = [](CInstance* self, CInstance* other) {
            const CPhysicsWorld* w = Room_Current()->m_pPhysicsWorld;
            const PhysicsContactRecord* r = w != nullptr ? w->currentContact : nullptr;
            g_Collisions.push_back({g_Frame, self->id, other->id, r != nullptr ? r->manifoldCount : 0u,
                                    Read(self, "phy_collision_points")});
        };
        g_Reports.clear();
        g_Steps.clear();
        g_RecordsAfterStep.clear();
        g_Collisions.clear();
        g_Frame = 0;
    }
    void TearDown() override {
        world.Stop();
        Physics_SetStepFunction(nullptr);
    }

    // Boots the scene's block to its room, capturing the error reports from
    // the start (the room entry binds the first bodies).
    bool Start(const physicsscene::Scene& scene) {
        if (!world.Boot()) return false;
        Error_SetReportSink(Capture);
        if (!world.Start(physicsscene::Write(scene))) return false;
        return Room_Current() != nullptr && Room_Current()->m_pPhysicsWorld != nullptr;
    }
    // Runs n frames, numbering them in g_Frame (from 1 after the start).
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            ++g_Frame;
            ASSERT_EQ(world.Frames(1), 1) << miniworld::g_Log;
        }
    }
    // Records every later sub-step in g_Steps.
    static void RecordSteps() { Physics_SetStepFunction(RecordStep); }

    static CPhysicsWorld* World() { return Room_Current()->m_pPhysicsWorld; }
    // The instance placed n-th in the scene.
    static CInstance* Placed(int32_t n) { return ZZFindInstance(physicsscene::kFirstId + n); }
    static b2Body* BodyOf(int32_t n) {
        CInstance* i = Placed(n);
        return i != nullptr && i->physicsBody != nullptr ? i->physicsBody->body : nullptr;
    }
    bool Reported(const std::string& part) const { return ReportCount(part) > 0; }
    static int32_t ReportCount(const std::string& part) {
        int32_t n = 0;
        for (const Report& r : g_Reports)
            if (r.text.find(part) != std::string::npos) ++n;
        return n;
    }
    // Collision events that self (a placed index) ran with other.
    static int32_t CollisionsOf(int32_t self, int32_t other) {
        int32_t n = 0;
        for (const Collision& c : g_Collisions)
            if (c.self == physicsscene::kFirstId + self && c.other == physicsscene::kFirstId + other) ++n;
        return n;
    }

    // A template deleted with the test's boot.
    static CPhysicsFixture* Box(float halfWidth, float halfHeight, float density) {
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetBoxShape(halfWidth, halfHeight);
        f->def->density = density;
        return f;
    }
    static CPhysicsFixture* Polygon(const std::vector<b2Vec2>& points, float density) {
        CPhysicsFixture* f = PhysicsFixture_Create();
        f->SetPolygonShape();
        for (const b2Vec2& p : points) f->AddPoint(p.x, p.y);
        f->def->density = density;
        return f;
    }

    miniworld::MiniWorld world;
};

// A scene of plain instances (objects without physics) for the tests that
// bind templates themselves, in a world without gravity.
inline physicsscene::Scene Plain(int32_t count, int32_t roomSpeed = 30) {
    physicsscene::Scene s;
    s.gravityY = 0;
    s.roomSpeed = roomSpeed;
    s.kinds.push_back({.name = "obj_plain", .physics = false});
    for (int32_t i = 0; i < count; ++i) s.bodies.push_back({0, 100 + 40 * i, 100});
    return s;
}

}  // namespace physicstest
