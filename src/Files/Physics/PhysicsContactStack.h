// The contacts of one world's frame: while the world steps, its listener
// records every solved contact (and every sensor contact as it begins), one
// record per touching fixture pair with up to eight manifolds gathered over
// the frame's sub-steps. After the steps the records are popped, last pushed
// first, and their collision events performed (CPhysicsWorld's dispatch).
//
// The stack is empty outside the world update: every record pushed during a
// frame's steps is popped by the same frame's dispatch.
//
// Ownership: the world owns its stack and listener; records name fixtures
// they do not own (null once the fixture is forgotten). Thread: main thread
// (the listener runs inside b2World::Step on the stepping thread).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>

constexpr uint32_t PHYSICS_CONTACT_MANIFOLDS = 8;

// The world-space form of one manifold, in metres: the normal points from
// fixture A towards fixture B.
struct PhysicsWorldManifold {
    b2Vec2 normal;
    b2Vec2 points[b2_maxManifoldPoints];
};

struct PhysicsContactRecord {
    uint32_t manifoldCount;  // 1-8
    b2Fixture* fixtureA;     // null once that fixture was removed
    b2Fixture* fixtureB;
    b2Manifold manifolds[PHYSICS_CONTACT_MANIFOLDS];
    PhysicsWorldManifold worldManifolds[PHYSICS_CONTACT_MANIFOLDS];
};

class PhysicsContactStack {
  public:
    PhysicsContactStack();
    ~PhysicsContactStack();
    PhysicsContactStack(const PhysicsContactStack&) = delete;
    PhysicsContactStack& operator=(const PhysicsContactStack&) = delete;

    // Adds the contact's manifold to the record of its fixture pair (either
    // order), or to a new record; a ninth manifold of one pair is dropped
    // with a warning on the debug console. The pair's record is found
    // through a hash index, so a frame of n touching pairs costs O(n).
    void Push(b2Contact* contact);
    // The last record, removed; null when empty. Valid until the next Push.
    PhysicsContactRecord* Pop();
    // Clears every reference to fixture, which is about to be destroyed, in
    // the records still held and in the one last popped (whose events may be
    // running): records that lose a fixture are skipped by the dispatch, and
    // the current contact then names no instance through it.
    void ForgetFixture(const b2Fixture* fixture);

    int32_t Count() const { return count; }
    int32_t Capacity() const { return capacity; }

  private:
    struct PairHash {
        size_t operator()(const std::pair<const b2Fixture*, const b2Fixture*>& p) const;
    };

    PhysicsContactRecord* records;  // MemoryManager block of capacity records
    int32_t count = 0;
    PhysicsContactRecord* popped = nullptr;  // the last Pop's record, until the next Push
    int32_t capacity;
    // (lower, higher fixture address) -> record index, for the records pushed
    // since the stack was last empty.
    std::unordered_map<std::pair<const b2Fixture*, const b2Fixture*>, int32_t, PairHash> index;
};

// Records solved contacts (PostSolve) and beginning sensor contacts
// (BeginContact) into a world's stack.
class CRunnerContactListener : public b2ContactListener {
  public:
    explicit CRunnerContactListener(PhysicsContactStack* contacts) : contacts(contacts) {}
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override;

  private:
    PhysicsContactStack* contacts;
};
