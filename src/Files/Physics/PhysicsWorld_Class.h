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
class CPhysicsJoint;
class IBuffer;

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

    // The body's circle and polygon fixtures, then its joints, in the
    // current draw colour; factor turns metres into pixels (1 / scale).
    void DrawDebug(float factor) const;

    CPhysicsWorld* world;        // the world that made the body
    b2Body* body;                // null once the world took it
    float offsetX, offsetY;      // pixels, body frame: body origin to instance
    float previousX, previousY;  // metres, before the last step
    int32_t category;            // the object's at binding, -1 for none
    int32_t nextBindingId = 0;
    CHashMap<PhysicsBinding>* bindings;  // owned, 16 buckets
};

// Box2D's debug-draw sink of a world: each callback becomes the engine's
// primitives (lines, filled triangles, ellipses) in room pixels, in the
// callback's colour (each component x 256, low 8 bits) under the current
// draw alpha. Rest-length points (DrawPoint) draw nothing.
class CPhysicsDebugRender : public b2Draw {
  public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : world(world) {}
    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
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

    // Joints through the registry (PhysicsWorld_Joints.cpp). Each create
    // takes the bodies of two instances (A first; both in this world and not
    // the same body), points and lengths in pixels, angles in radians; it
    // wakes both bodies and returns the new joint id, or -1 when the library
    // would refuse the joint (reported through the assertion hook).
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float ax, float ay, float bx, float by,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lowerAngle,
                                float upperAngle, bool limit, float maxMotorTorque, float motorSpeed, bool motor,
                                bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                                 float lower, float upper, bool limit, float maxMotorForce, float motorSpeed,
                                 bool motor, bool collide);
    // Local anchors in metres in each body's frame.
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundAx, float groundAy, float groundBx,
                              float groundBy, float localAx, float localAy, float localBx, float localBy, float ratio,
                              bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             bool motor, float maxMotorTorque, float motorSpeed, float frequency, float dampingRatio,
                             bool collide);
    // The reference angle in degrees, as scripts give it.
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceDegrees,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce, float maxTorque,
                                bool collide);
    // -1, creating nothing, unless both joints are revolute or prismatic
    // joints of this world.
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, CPhysicsJoint* first, CPhysicsJoint* second,
                            float ratio);
    // The registry's delete: the joint goes from its own world.
    bool DeleteJoint(int32_t id);
    // Every registry entry of this world, with its joint.
    void DestroyAllJoints();

    // Physics particles (PhysicsWorld_Particles.cpp): positions and lengths
    // in pixels, angles in degrees, as the particle built-ins pass them. The
    // world holds no particle system yet: these answer as an empty one (no
    // particle or group is made, every query of one gives 0, nothing is
    // drawn or written), while the system settings keep what is set.
    int32_t CreateParticle(uint32_t flags, float x, float y, float xVelocity, float yVelocity, int32_t colour,
                           float alpha, int32_t category);
    void DeleteParticle(int32_t index);
    int32_t DeleteParticlesInCircle(float x, float y, float radius);
    int32_t DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight);
    int32_t DeleteParticlesInPolygon(const b2Vec2* points, int32_t count);
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetCategoryFlags(int32_t category, uint32_t flags);
    void BeginParticleGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float xVelocity,
                            float yVelocity, float angularVelocity, int32_t colour, float alpha, float strength,
                            int32_t category);
    void SetParticleGroupCircle(float radius);
    void SetParticleGroupBox(float halfWidth, float halfHeight);
    void SetParticleGroupPolygon();
    void AddParticleGroupPoint(float x, float y);
    // The new group's index in the group table; -1 when none was made.
    int32_t EndParticleGroup();
    void JoinParticleGroups(int32_t a, int32_t b);
    void DeleteParticleGroup(int32_t index);
    void SetParticleGroupFlags(int32_t index, uint32_t flags);
    uint32_t GetParticleGroupFlags(int32_t index) const;
    enum class GroupQuery {
        Count,
        Mass,
        Inertia,
        CentreX,
        CentreY,
        VelocityX,
        VelocityY,
        AngularVelocity,
        X,
        Y,
        Angle
    };
    // 0 for an index outside the table or an empty slot.
    float ParticleGroupValue(int32_t index, GroupQuery query) const;
    // The group's first index and particle count; false for no group.
    bool ParticleGroupRange(int32_t index, int32_t* first, int32_t* count) const;
    // Writes particles first .. end-1 at the buffer's seek position and
    // seeks back; nothing outside the particles held.
    void WriteParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end);
    int32_t ParticleCount() const;
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame);
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t frame, float xScale,
                          float yScale, float angle, int32_t colour, float alpha);
    // The system settings: radius in pixels, the others unscaled.
    struct ParticleSettings {
        int32_t maxCount = 0;
        float radius = 1.0f;  // metres
        float density = 1.0f;
        float damping = 1.0f;
        float gravityScale = 1.0f;
    };
    ParticleSettings particleSettings;

    // Debug drawing (PhysicsDebugRender.cpp): the library's debug pass with
    // the script's phy_debug_render_* flags, drawn in room pixels; the
    // renderer's flags are 0 again afterwards.
    void DrawDebug(int32_t flags);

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
