// A chain of 200 links hanging from a static anchor by revolute joints, made
// through the joint built-ins, beside raw Box2D stepping the same bodies and
// joints, in one run: frames per second of the engine's motion pass (the
// world update: steps, write-back into the instances, no collision events)
// against b2World::Step of the raw world, and their ratio. The best of
// several rounds counts for each figure.
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "support/BuiltinCall.h"
#include "support/MiniWorld.h"
#include "support/PhysicsScene.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kLinks = 200;
constexpr int32_t kFrames = 300;
constexpr int32_t kRounds = 5;
constexpr int32_t kSpacing = 6;  // pixels between link centres

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The anchor, then the links in a horizontal row to its right; no collision
// events, so the links pass through each other as the chain swings.
physicsscene::Scene Chain() {
    physicsscene::Scene s;
    s.width = 1600;
    s.height = 1600;
    s.kinds.push_back({.name = "obj_anchor", .halfWidth = 4, .halfHeight = 4, .density = 0.0f});
    s.kinds.push_back({.name = "obj_link", .halfWidth = 3, .halfHeight = 1});
    s.bodies.push_back({0, 100, 100});
    for (int32_t i = 1; i <= kLinks; ++i) s.bodies.push_back({1, 100 + i * kSpacing, 100});
    return s;
}

double Call(const char* name, const std::vector<double>& args) {
    double result = 0;
    if (!support::CallBuiltinReals(name, args, nullptr, nullptr, &result)) {
        std::fprintf(stderr, "bench_physics_joints: %s is not registered\n", name);
        std::exit(1);
    }
    return std::isnan(result) ? -1 : result;
}

double EngineFps() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    miniworld::MiniWorld world;
    if (!world.Start(physicsscene::Write(Chain()))) {
        std::fprintf(stderr, "bench_physics_joints: the chain did not start\n");
        std::exit(1);
    }
    // Each link hangs from the previous one (the anchor first) at the point
    // half-way between their centres.
    for (int32_t i = 1; i <= kLinks; ++i) {
        const double x = 100 + i * kSpacing - kSpacing / 2.0;
        if (Call("physics_joint_revolute_create", {double(physicsscene::kFirstId + i - 1),
                                                   double(physicsscene::kFirstId + i), x, 100, 0, 0, 0, 0, 0, 0, 0}) <
            0) {
            std::fprintf(stderr, "bench_physics_joints: a joint was refused\n");
            std::exit(1);
        }
    }
    g_Run.frameSync = false;
    const Clock::time_point start = Clock::now();
    for (int32_t f = 0; f < kFrames; ++f) HandleInstanceMovement(false);
    const double fps = kFrames / Seconds(start);
    world.Stop();
    return fps;
}

double RawFps() {
    const physicsscene::Scene s = Chain();
    b2World world(b2Vec2(float(s.gravityX), float(s.gravityY)));
    std::vector<b2Body*> bodies;
    for (const physicsscene::Placed& p : s.bodies) {
        const physicsscene::Kind& k = s.kinds[size_t(p.kind)];
        b2BodyDef bd;
        bd.type = k.density > 0.0f ? b2_dynamicBody : b2_staticBody;
        bd.position.Set(float(p.x) * s.scale, float(p.y) * s.scale);
        b2PolygonShape shape;
        shape.SetAsBox(float(k.halfWidth) * s.scale, float(k.halfHeight) * s.scale);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = k.density;
        fd.filter.maskBits = 0;
        b2Body* body = world.CreateBody(&bd);
        body->CreateFixture(&fd);
        bodies.push_back(body);
    }
    for (int32_t i = 1; i <= kLinks; ++i) {
        b2RevoluteJointDef def;
        const float x = (100.0f + float(i * kSpacing) - float(kSpacing) / 2.0f) * s.scale;
        def.Initialize(bodies[size_t(i - 1)], bodies[size_t(i)], b2Vec2(x, 100.0f * s.scale));
        world.CreateJoint(&def);
    }
    const Clock::time_point start = Clock::now();
    for (int32_t f = 0; f < kFrames; ++f) world.Step(1.0f / float(s.roomSpeed), 10, 10);
    return kFrames / Seconds(start);
}

}  // namespace

int main() {
    double engine = 0, raw = 0;
    for (int32_t r = 0; r < kRounds; ++r) {
        engine = std::max(engine, EngineFps());
        raw = std::max(raw, RawFps());
    }
    std::printf(
        "chain of %d revolute links, %d frames: engine world update %.1f frames/s, raw Box2D %.1f frames/s,"
        " ratio %.3f\n",
        kLinks, kFrames, engine, raw, engine / raw);
    return 0;
}
