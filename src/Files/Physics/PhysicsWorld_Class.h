// The physics world of a room (CPhysicsWorld) over a Box2D world, and the
// body of an instance in it (CPhysicsObject).
//
// Units: instances live in pixels and degrees (angles counter-clockwise on a
// y-down screen), bodies in metres and radians; metres = pixels x the
// world's pixel-to-metre scale, and a body angle is the instance angle
// negated, in radians.
//
// Collision filtering: the library's filter bits are 16 wide, so each
// fixture's user data points at a PhysicsFilter (32-bit category and mask,
// 16-bit group) that the world's contact filter reads.
//
// Ownership: a room owns its world; the world owns its b2World, listener,
// filter, debug renderer and contact stack. Each body's user data is its
// instance, and the instance owns the CPhysicsObject. A body is destroyed in
// the world that made it; a world that goes first takes the CPhysicsObject
// from every instance whose body it holds. Thread: main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "Files/Physics/PhysicsContactStack.h"
#include "Platform/Hash.h"

class CInstance;
class CPhysicsFixture;
class CPhysicsWorld;
class CPhysicsParticleGroup;

constexpr int32_t PHYSICS_CATEGORY_COUNT = 32;

// The collision filter of the fixtures of one binding.
struct PhysicsFilter {
    uint32_t category;
    uint32_t mask;
    int16_t group;
};

// What the fixtures of instances of one object collide with: the category
// is taken by its object for the life of the world; the mask lists the
// categories of the objects it has collision events with.
struct PhysicsCollisionCategory {
    int32_t objectIndex = -1;  // -1: free
    uint32_t bit = 0;
    uint32_t mask = 0;
};

// One binding of a template to an instance: the library fixtures it made
// (a second one for the reversed side of a two-sided chain) and the filter
// record their user data points at.
struct PhysicsBinding {
    b2Fixture* fixtures[2];
    PhysicsFilter filter;
};

// The instance whose body this is (its user data), or null.
inline CInstance* Physics_InstanceOf(const b2Body* body) {
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

class CPhysicsObject {
  public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int32_t category, float offsetX, float offsetY);
    // Destroys the body in its own world (with the joints on it) unless the
    // world already took it.
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    // The next binding id for the fixtures (one or two) of one binding.
    int32_t AddFixtureBinding(b2Fixture* first, b2Fixture* second, const PhysicsFilter& filter);
    // Null when id names no binding.
    PhysicsBinding* FindBinding(int32_t id) const { return bindings->Find(id); }

    // Positions in metres, angles as each names them; each wakes the body.
    // Non-finite values are refused through the assertion hook.
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    // A static body given a speed becomes kinematic first.
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void SetLinearDamping(float damping);
    void SetAngularDamping(float damping);
    void SetFixedRotation(bool on);
    // Forces and impulses (unscaled) at world points in metres, or, for the
    // local forms, at points and in directions of the body's frame; they act
    // only on dynamic bodies, waking them.
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float fx, float fy);
    void ApplyLocalImpulse(float lx, float ly, float ix, float iy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    // Centre in metres in the body's frame.
    void SetMassData(float mass, float centreX, float centreY, float inertia);

    // The first fixture of the binding; 0 when the id has none.
    float GetFriction(int32_t id) const;
    float GetDensity(int32_t id) const;
    float GetRestitution(int32_t id) const;
    // Every fixture of the binding; nothing when the id has none.
    void SetFriction(int32_t id, float value);
    void SetRestitution(int32_t id, float value);
    // Also recomputes the body's mass.
    void SetDensity(int32_t id, float value);
    // Destroys the binding's fixtures (they leave the contact records first)
    // and forgets the id; the body stays. False when the id is not bound.
    bool RemoveFixture(int32_t id);

    CPhysicsWorld* world;        // the world that made the body
    b2Body* body;                // null once the world took it
    float offsetX, offsetY;      // pixels, body frame: body origin to instance
    float previousX, previousY;  // metres, before the last step
    int32_t category;            // the object's at binding, -1 for none
    int32_t nextBindingId = 0;
    CHashMap<PhysicsBinding>* bindings;  // owned, 16 buckets
};

// Box2D's debug-draw sink of a world. It draws nothing yet: debug drawing
// fills it in.
class CPhysicsDebugRender : public b2Draw {
  public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world(world) {}
    void DrawPolygon(const b2Vec2*, int32, const b2Color&) override {}
    void DrawSolidPolygon(const b2Vec2*, int32, const b2Color&) override {}
    void DrawCircle(const b2Vec2&, float, const b2Color&) override {}
    void DrawSolidCircle(const b2Vec2&, float, const b2Vec2&, const b2Color&) override {}
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override {}
    void DrawTransform(const b2Transform&) override {}
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

    CPhysicsWorld* world;
};

// Lets two fixtures collide by their PhysicsFilter records: a shared
// non-zero group collides when positive; otherwise each mask must hold the
// other's category. Fixtures without a record use the library's rule.
class CPhysicsContactFilter : public b2ContactFilter {
  public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

class CPhysicsWorld {
  public:
    // Gravity (0, 10), 10 iterations, not paused, every category free.
    CPhysicsWorld(float pixelToMetres, int32_t updateSpeed);
    // The other world's update speed, iterations, scale and gravity; no
    // bodies, joints, particles or categories.
    explicit CPhysicsWorld(const CPhysicsWorld& other);
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Metres per second squared, unscaled. A gravity other than (0, 0) wakes
    // every sleeping dynamic body. Non-finite values are refused.
    void SetGravity(float x, float y);
    // One frame: path-following instances push their positions into static
    // and kinematic bodies, then (unless paused) the sub-steps that advance
    // the world by 1 / roomSpeed seconds, the write-back into the instances
    // and the collision events. Nothing at all when roomSpeed <= 0.
    void Update(int32_t roomSpeed, bool anyPathFollowing);

    // The category of an object's fixtures, taken on first use and shared
    // with an ancestor that has as many collision partners; -1 when the
    // object has no partners or no category is left (reported).
    int32_t CategoryFor(int32_t objectIndex);
    int32_t AssignCategory(int32_t objectIndex);
    // Brings every bound fixture's filter up to its category's mask; walks
    // the fixtures only when a mask grew since the last walk.
    void RefreshFilters();

    // Binds template to instance: the first binding makes the body (placed
    // so that the instance sits at the offset, in pixels, from the body
    // origin, turned by the instance's angle), later ones add fixtures.
    // Returns the binding id, or -1 when no fixture was made (no shape, too
    // few polygon points, or a check failed).
    int32_t BindFixture(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // Destroys object's body in this world: its fixtures leave the contact
    // records, its joints leave the registry.
    void DestroyBody(CPhysicsObject* object);

    // The collision events of the frame's contact records.
    void DispatchContacts();
    // The contact being dispatched, as instance sees it: 0 points, or false,
    // when there is none or instance is not part of it. Points in pixels.
    int32_t GetCurrentContactPointCount(const CInstance* instance) const;
    bool GetCurrentContactPoint(const CInstance* instance, int32_t index, float* x, float* y) const;
    bool GetCurrentContactNormal(const CInstance* instance, int32_t index, float* x, float* y) const;

    // Joints through the registry.
    bool DeleteJoint(int32_t id);
    void DestroyAllJoints();

    PhysicsContactStack contacts;
    PhysicsContactRecord* currentContact = nullptr;
    b2World* world;
    // Physics particle groups by index; physics particles fill it.
    std::vector<CPhysicsParticleGroup*> particleGroups;
    CPhysicsDebugRender* debugRender;
    CRunnerContactListener* contactListener;
    CPhysicsContactFilter contactFilter;
    int32_t updateSpeed;
    int32_t iterations = 10;
    float pixelToMetres;
    bool paused = false;
    PhysicsCollisionCategory categories[PHYSICS_CATEGORY_COUNT];

  private:
    void Init();
    void PushPathPositions();
    void WriteBack();
    // The record's points of manifold holding point number index: false when
    // there is no such point.
    bool FindContactPoint(const CInstance* instance, int32_t index, uint32_t* manifold, int32_t* point) const;

    bool masksGrew = false;
};
