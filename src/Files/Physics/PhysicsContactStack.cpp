/*
 * Gathers contacts while the physics world steps and hands them back afterwards, last first. The
 * listener calls Push, which merges contacts of one fixture pair into one record through the hash
 * index; Pop then takes records off the end. A popped record stays in the buffer until the next
 * Push, so ForgetFixture can still reach it.
 */
#include "Files/Physics/PhysicsContactStack.h"

#include <cstring>
#include <functional>

#include "Files/Base/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kGrowth = 10;

// The memory is raw, with no constructors run, so Push must set each field it wants read.
PhysicsContactRecord* Allocate(int32_t records) {
    return static_cast<PhysicsContactRecord*>(MEM_ALLOC(int64_t{records} * int64_t{sizeof(PhysicsContactRecord)}));
}

}  // namespace

size_t PhysicsContactStack::PairHash::operator()(const std::pair<const b2Fixture*, const b2Fixture*>& p) const {
    const std::hash<const void*> h;
    return h(p.first) * 31u ^ h(p.second);
}

PhysicsContactStack::PhysicsContactStack() : records(Allocate(kGrowth)), capacity(kGrowth) {}

PhysicsContactStack::~PhysicsContactStack() { MEM_FREE(records); }

void PhysicsContactStack::Push(b2Contact* contact) {
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    // This push may overwrite the popped record or free its block.
    popped = nullptr;
    // A manifold without points (a sensor's) leaves the world form at zero.
    b2WorldManifold world;
    world.normal.SetZero();
    for (b2Vec2& p : world.points) p.SetZero();
    world.Initialize(contact->GetManifold(), a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                     b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    const PhysicsWorldManifold form{world.normal, {world.points[0], world.points[1]}};

    using Pair = std::pair<const b2Fixture*, const b2Fixture*>;
    // Ordered by address, so that A with B and B with A find the same record.
    const Pair key = a < b ? Pair(a, b) : Pair(b, a);
    // The value count is the index a new record will get below; an existing pair keeps its old
    // one.
    const auto [at, added] = index.try_emplace(key, count);
    if (!added) {
        PhysicsContactRecord& r = records[at->second];
        if (r.manifoldCount >= PHYSICS_CONTACT_MANIFOLDS) {
            g_pDebugConsole->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
        r.manifolds[r.manifoldCount] = *contact->GetManifold();
        r.worldManifolds[r.manifoldCount] = form;
        ++r.manifoldCount;
        return;
    }
    // Grows before a reference to the new record is taken, since the old block is freed.
    if (count == capacity) {
        PhysicsContactRecord* grown = Allocate(capacity + kGrowth);
        std::memcpy(grown, records, size_t(count) * sizeof(PhysicsContactRecord));
        MEM_FREE(records);
        records = grown;
        capacity += kGrowth;
    }
    // Manifold slots past manifoldCount stay unset.
    PhysicsContactRecord& r = records[count++];
    r.manifoldCount = 1;
    r.fixtureA = a;
    r.fixtureB = b;
    r.manifolds[0] = *contact->GetManifold();
    r.worldManifolds[0] = form;
}

PhysicsContactRecord* PhysicsContactStack::Pop() {
    if (count == 0) return nullptr;
    // The index serves the pushes of one frame's steps; the pops that follow
    // empty the stack before the next push.
    if (!index.empty()) index.clear();
    popped = &records[--count];
    return popped;
}

void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture) {
    // The popped record sits at records[count], just past the held ones. After one pop from three,
    // count is 2 and the loop covers indices 0 to 2.
    const int32_t held = popped != nullptr ? count + 1 : count;
    for (int32_t i = 0; i < held; ++i) {
        if (records[i].fixtureA == fixture) records[i].fixtureA = nullptr;
        if (records[i].fixtureB == fixture) records[i].fixtureB = nullptr;
    }
}

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    // Box2D does not solve sensor contacts, so PostSolve never reports them.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) contacts->Push(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) { contacts->Push(contact); }
