// The physics world beside raw Box2D doing the same work, in one run, each
// figure printed with its baseline and their ratio:
// - frames per second of a pile of 500 boxes on a floor, every touching
//   pair with collision events both ways: the engine's motion pass (the
//   world update: step, write-back into the instances, the collision events)
//   against a Box2D world stepping the same bodies with a listener that only
//   records each solved contact; the engine's whole frame loop (sleep off,
//   drawing on the test back end's memory device) is printed beside them;
// - 1,000 bindings of a box template to instances whose object has a
//   collision event, against CreateBody and CreateFixture of the same boxes
//   in the same booted process.
// The best of several rounds counts for each figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Physics/PhysicsFixture_Class.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "support/MiniWorld.h"
#include "support/PhysicsScene.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kBoxes = 500;
constexpr int32_t kFrames = 240;
constexpr int32_t kBindings = 1000;
constexpr int32_t kRounds = 5;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

physicsscene::Scene Pile() { return physicsscene::Pile(kBoxes, 1280); }

int64_t g_events = 0;

// ------------------------------------------------------------------- pile

struct PileRates {
    double world;   // motion passes a second
    double frames;  // whole frames a second
};

// Each round starts the pile afresh and runs kFrames frames, timing the
// motion pass of each (the world update in a physics room) and the frames.
PileRates EnginePile() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Code[0] = [](CInstance*, CInstance*) { ++g_events; };
    PileRates best{0, 0};
    for (int32_t r = 0; r < kRounds; ++r) {
        for (bool whole : {false, true}) {
            miniworld::MiniWorld world;
            if (!world.Start(physicsscene::Write(Pile()))) {
                std::fprintf(stderr, "bench_physics: the pile did not start\n");
                std::exit(1);
            }
            g_Run.frameSync = false;
            const Clock::time_point start = Clock::now();
            for (int32_t f = 0; f < kFrames; ++f) {
                if (whole) {
                    Run_Frame();
                } else {
                    HandleInstanceMovement(false);
                }
            }
            const double rate = kFrames / Seconds(start);
            double& slot = whole ? best.frames : best.world;
            slot = std::max(slot, rate);
            world.Stop();
        }
    }
    return best;
}

// Records what the engine's listener is handed: each solved contact.
struct Recorder : b2ContactListener {
    std::vector<b2Contact*> solved;
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { solved.push_back(contact); }
};

double RawPileFps() {
    const physicsscene::Scene s = Pile();
    b2World world(b2Vec2(float(s.gravityX), float(s.gravityY)));
    Recorder recorder;
    world.SetContactListener(&recorder);
    for (const physicsscene::Placed& p : s.bodies) {
        const physicsscene::Kind& k = s.kinds[size_t(p.kind)];
        b2BodyDef bd;
        bd.type = k.density > 0.0f ? b2_dynamicBody : b2_staticBody;
        bd.position.Set(float(p.x) * s.scale, float(p.y) * s.scale);
        bd.angle = -p.angle * b2_pi / 180.0f;
        b2PolygonShape shape;
        shape.SetAsBox(float(k.halfWidth) * s.scale, float(k.halfHeight) * s.scale);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = k.density;
        fd.friction = k.friction;
        fd.restitution = k.restitution;
        world.CreateBody(&bd)->CreateFixture(&fd);
    }
    const Clock::time_point start = Clock::now();
    for (int32_t f = 0; f < kFrames; ++f) {
        recorder.solved.clear();
        world.Step(1.0f / float(s.roomSpeed), 10, 10);
        g_events += int64_t(recorder.solved.size());
    }
    return kFrames / Seconds(start);
}

// --------------------------------------------------------------- bindings

struct BindingRates {
    double engine;  // bindings a second
    double raw;     // CreateBody and CreateFixture pairs a second
};

// Both in one booted engine, so that the two meet the same heap: the engine
// binds a box template to instances whose object has a collision event
// (with itself: one category, one filter refresh), then raw Box2D makes the
// same boxes in a world of its own.
BindingRates Bindings() {
    physicsscene::Scene s;
    s.gravityY = 0;
    s.kinds = {{.name = "obj_plain", .collidesWith = {0}, .physics = false}};
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    miniworld::MiniWorld world;
    if (!world.Start(physicsscene::Write(s))) {
        std::fprintf(stderr, "bench_physics: the bindings' room did not start\n");
        std::exit(1);
    }
    CPhysicsWorld* w = Room_Current()->m_pPhysicsWorld;
    CPhysicsFixture* box = PhysicsFixture_Create();
    box->SetBoxShape(0.4f, 0.4f);
    box->def->density = 1.0f;
    std::vector<CInstance*> instances;
    for (int32_t i = 0; i < kBindings; ++i)
        instances.push_back(Room_Current()->AddInstance(float(i % 40) * 16, float(i / 40) * 16, 0));
    BindingRates rates{};
    Clock::time_point start = Clock::now();
    for (CInstance* i : instances) w->BindFixture(box, i, 0, 0);
    rates.engine = kBindings / Seconds(start);

    b2World raw(b2Vec2(0, 0));
    b2PolygonShape shape;
    shape.SetAsBox(0.4f, 0.4f);
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 1.0f;
    start = Clock::now();
    for (int32_t i = 0; i < kBindings; ++i) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(float(i % 40) * 1.6f, float(i / 40) * 1.6f);
        raw.CreateBody(&bd)->CreateFixture(&fd);
    }
    rates.raw = kBindings / Seconds(start);
    world.Stop();
    return rates;
}

double Best(double (*run)()) {
    double best = 0.0;
    for (int32_t r = 0; r < kRounds; ++r) best = std::max(best, run());
    return best;
}

}  // namespace

int main() {
    const PileRates engine = EnginePile();
    const double raw = Best(RawPileFps);
    std::printf(
        "pile of %d boxes, %d frames: engine world update %.1f frames/s, raw Box2D %.1f frames/s, ratio %.3f"
        " (whole engine frames on the memory device: %.1f/s)\n",
        kBoxes, kFrames, engine.world, raw, engine.world / raw, engine.frames);
    BindingRates bind{0, 0};
    for (int32_t r = 0; r < kRounds; ++r) {
        const BindingRates round = Bindings();
        bind.engine = std::max(bind.engine, round.engine);
        bind.raw = std::max(bind.raw, round.raw);
    }
    const double engineBind = bind.engine, rawBind = bind.raw;
    std::printf("%d bindings: engine %.0f bindings/s, raw CreateBody+CreateFixture %.0f/s, ratio %.3f\n", kBindings,
                engineBind, rawBind, engineBind / rawBind);
    std::printf("(events and solved contacts counted: %lld)\n", static_cast<long long>(g_events));
    return 0;
}
