// Fixture templates: a CPhysicsFixture describes a shape (metres) and its
// material, and the body settings that a binding which makes a new body
// uses. Bindings (CPhysicsWorld::BindFixture) create library fixtures from a
// template any number of times; deleting a template leaves those alone.
//
// Templates live in one global table by id (ids from 1, never reused) until
// deleted or until Physics_Shutdown empties the table.
//
// Ownership: the table owns its templates; a template owns its definition,
// shape, reversed chain and point array. Thread: main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CInstance;

class CPhysicsFixture {
  public:
    explicit CPhysicsFixture(int32_t id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Each shape setter first drops the previous shape and the point list.
    void SetCircleShape(float radius);
    // A polygon set as a box centred on the body origin; it holds no points
    // and refuses added ones.
    void SetBoxShape(float halfWidth, float halfHeight);
    // The two ends are also kept as the point list (count 2, room for 2).
    void SetEdgeShape(float x1, float y1, float x2, float y2);
    // An empty polygon or chain with room for 8 points.
    void SetPolygonShape();
    void SetChainShape(bool loop);

    // Polygon: refused (false, nothing added) once 8 points are held;
    // otherwise the point is kept and the result is ValidatePolygon's.
    // Chain: kept, the array growing to half as much again when full; true.
    // Any other shape, or none: false.
    bool AddPoint(float x, float y);
    // The held points form a strictly convex polygon listed clockwise on the
    // y-down screen (2 or fewer always pass). A failure is reported with the
    // fixture id.
    bool ValidatePolygon();

    // Builds the polygon or chain from the collected points before a binding
    // for instance. False when the binding must not go on: a polygon of 1 or
    // 2 points (a fatal error naming the instance's object), or points the
    // library would assert on (reported through the assertion hook).
    bool PrepareShape(const CInstance* instance);
    // The points reversed, as a second chain of a two-sided chain binding;
    // null for other shapes and for sensor chains (which collide from both
    // sides already). Built by PrepareShape.
    const b2ChainShape* ReverseChain() const { return reverseChain; }
    bool IsBox() const { return box; }

    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    bool awake = true;
    int32_t pointCount = 0;
    int32_t pointCapacity = 0;
    b2Vec2* points = nullptr;  // metres; MemoryManager block
    bool kinematic = false;
    bool chainLoop = false;
    int32_t fixtureId;
    b2FixtureDef* def;  // its shape is owned here too

  private:
    void DropShape();
    void MakePointList(int32_t capacity);

    b2ChainShape* reverseChain = nullptr;
    bool box = false;
};

// A new template with the next id and the library's defaults (friction 0.2,
// restitution 0, density 0, not a sensor, category 1, mask 0xFFFF, group 0).
CPhysicsFixture* PhysicsFixture_Create();
// Null when id names no template.
CPhysicsFixture* PhysicsFixture_Find(int32_t id);
// False when id is unknown; else the template is removed and destroyed.
bool PhysicsFixture_Delete(int32_t id);
// Destroys every template and starts the ids from 1 again.
void PhysicsFixture_DeleteAll();
