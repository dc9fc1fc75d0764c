// The per-instance built-in variables (x, speed, alarm, sprite_index,
// phy_rotation ...): their getters and setters over CInstance, registered
// into the built-in variable table in a fixed order (ids 0-83; the global
// names follow from 84).
//
// Setters convert the assigned value as the built-ins' argument getters do
// (reals, bools, int32 and int64, number texts); any other kind is a fatal
// error naming the variable, and the write changes nothing. A non-finite
// number counts as 0. Integer fields take the value narrowed to single precision and rounded
// to the nearest integer, halves to even.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CPhysicsObject;
class CPhysicsWorld;

// The number of names Variable_Instance_Register adds.
constexpr int32_t kInstanceVariableCount = 84;

// Appends the 84 per-instance names to the built-in variable table, in their
// id order. Start-up runs it once, on an empty table, before the global names.
void Variable_Instance_Register();

// The step's length in microseconds (delta_time), kept by the frame loop;
// installed by start-up. Null: reads 0.
void Variable_Instance_SetDeltaTimeSource(uint64_t (*source)());

// What a body reports of itself: metres, radians, seconds.
struct PhysicsBodyState {
    float angle;            // radians
    float x, y;             // position
    float vx, vy;           // linear velocity, metres per second
    float angularVelocity;  // radians per second
    float angularDamping, linearDamping;
    bool bullet, fixedRotation, active, awake;
    int32_t type;  // PHYSICS_BODY_*
    float mass;
    float inertia;  // about the centre of mass
    float localCentreX, localCentreY;
    float worldCentreX, worldCentreY;
    float previousX, previousY;  // the position before the last world step
};
constexpr int32_t PHYSICS_BODY_STATIC = 0;
constexpr int32_t PHYSICS_BODY_KINEMATIC = 1;
constexpr int32_t PHYSICS_BODY_DYNAMIC = 2;

// The physics simulation as the phy_* variables reach it; the physics back
// end installs it. Every member may be null: a null read means the body has
// no simulated state (the getters then give no value), a null setter ignores
// the write. Angles passed to the setters are degrees; lengths are metres.
struct PhysicsVariableHooks {
    bool (*read)(const CPhysicsObject* body, PhysicsBodyState* out);
    void (*setRotation)(CPhysicsObject* body, float degrees);
    void (*setPosition)(CPhysicsObject* body, float x, float y);
    void (*setLinearVelocity)(CPhysicsObject* body, float vx, float vy);
    void (*setAngularVelocity)(CPhysicsObject* body, float degreesPerSecond);
    void (*setAngularDamping)(CPhysicsObject* body, float damping);
    void (*setLinearDamping)(CPhysicsObject* body, float damping);
    void (*setBullet)(CPhysicsObject* body, bool on);
    void (*setFixedRotation)(CPhysicsObject* body, bool on);
    void (*setActive)(CPhysicsObject* body, bool on);
    // The contact being dispatched: its point count for instance (0 when the
    // instance is not part of it), point i in pixels, and its normal.
    int32_t (*contactPointCount)(CPhysicsWorld* world, CInstance* instance);
    bool (*contactPoint)(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y);
    bool (*contactNormal)(CPhysicsWorld* world, CInstance* instance, int32_t index, float* x, float* y);
};
// Copies hooks; the default has every member null.
void Variable_Instance_SetPhysicsHooks(const PhysicsVariableHooks& hooks);
