// What instances use of the physics layer: fixture templates, a room's world
// with its pixel scale, and the per-instance body the world binds fixtures
// to. This keeps the shapes and settings an instance's body is built from;
// stepping the world belongs to the physics back end.
//
// Ownership: the fixture table owns its fixtures until PhysicsFixture_Delete;
// an instance owns its CPhysicsObject; a room owns its world, which must
// outlive the bodies bound in it. Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CPhysicsWorld;

constexpr int32_t PHYSICS_SHAPE_CIRCLE = 0;
constexpr int32_t PHYSICS_SHAPE_BOX = 1;
constexpr int32_t PHYSICS_SHAPE_POLYGON = 2;

struct PhysicsPoint {
    float x, y;  // metres
};

class CPhysicsFixture {
  public:
    void SetPolygonShape() {
        shape = PHYSICS_SHAPE_POLYGON;
        points.clear();
    }
    void SetCircleShape(float r) {
        shape = PHYSICS_SHAPE_CIRCLE;
        radius = r;
    }
    void AddPoint(float x, float y) { points.push_back({x, y}); }

    int32_t id = -1;
    int32_t shape = PHYSICS_SHAPE_POLYGON;
    float density = 0.0f, restitution = 0.0f, linearDamping = 0.0f, angularDamping = 0.0f, friction = 0.0f;
    int32_t collisionGroup = 0;
    bool sensor = false, awake = true, kinematic = false;
    float radius = 0.0f;  // metres
    std::vector<PhysicsPoint> points;
};

// The body of one instance in its room's world.
class CPhysicsObject {
  public:
    CPhysicsObject(CPhysicsWorld* world, CInstance* instance) : world(world), instance(instance) {}
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    CPhysicsWorld* world;
    CInstance* instance;
    float offsetX = 0.0f, offsetY = 0.0f;   // metres
    std::vector<CPhysicsFixture> fixtures;  // copies of the bound templates
};

class CPhysicsWorld {
  public:
    CPhysicsWorld(float pixelToMetres, int32_t roomSpeed) : pixelToMetres(pixelToMetres), updateSpeed(roomSpeed) {}

    // Creates instance's body on first use (the given one when not null) and
    // attaches a copy of fixture; returns the body.
    CPhysicsObject* BindFixture(CPhysicsFixture* fixture, CInstance* instance, CPhysicsObject* body, float offsetX,
                                float offsetY);
    // Destroys a body of this world.
    void DestroyBody(CPhysicsObject* body);

    float pixelToMetres;
    int32_t updateSpeed;
    int32_t bodyCount = 0;
};

// A new fixture template with the next fixture id.
CPhysicsFixture* PhysicsFixture_Create();
// False when id is not in the table.
bool PhysicsFixture_Delete(int32_t id);

struct InstanceAssetHooks;
// Fills the physics members of the instances' asset hooks.
void Physics_FillInstanceHooks(InstanceAssetHooks* hooks);
