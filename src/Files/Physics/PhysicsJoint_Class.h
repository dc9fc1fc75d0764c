// The joint registry: every joint a world makes for scripts is entered here
// under a joint id (from 1, never reused), which is what scripts hold. A
// joint leaves the registry when it is deleted by id, when a body it holds is
// destroyed and when its world is destroyed; the registry itself is global
// and outlives worlds. Deleting a revolute or prismatic joint first deletes
// every gear joint built over it, since a gear joint keeps pointers to both
// of its joints.
//
// Values are read and set by selector (0-24), in the script's units: lengths
// in pixels through the current room's world scale, angles as each selector
// names them. A selector that does not apply to the joint's kind reads 0 and
// sets nothing. A value the library would assert on (a non-finite one, a
// lower limit above the upper, a negative maximum force or torque) is refused
// through the assertion hook and leaves the joint as it was.
//
// Ownership: the registry owns its entries; each entry names a joint its
// world owns, and the joint's user data points back at the entry. Thread:
// main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

// The kinds as scripts know them: the library's type numbers, and 10 for a
// rope (which the library makes as a distance joint with a maximum length).
enum PhysicsJointKind : int32_t {
    PHYSICS_JOINT_REVOLUTE = 1,
    PHYSICS_JOINT_PRISMATIC = 2,
    PHYSICS_JOINT_DISTANCE = 3,
    PHYSICS_JOINT_PULLEY = 4,
    PHYSICS_JOINT_GEAR = 6,
    PHYSICS_JOINT_WHEEL = 7,
    PHYSICS_JOINT_WELD = 8,
    PHYSICS_JOINT_FRICTION = 9,
    PHYSICS_JOINT_ROPE = 10,
};

// The value selectors (phy_joint_* constants and the unnamed 19-24).
enum PhysicsJointSelector : int32_t {
    PHYSICS_JOINT_ANCHOR_1_X = 0,
    PHYSICS_JOINT_ANCHOR_1_Y = 1,
    PHYSICS_JOINT_ANCHOR_2_X = 2,
    PHYSICS_JOINT_ANCHOR_2_Y = 3,
    PHYSICS_JOINT_REACTION_FORCE_X = 4,
    PHYSICS_JOINT_REACTION_FORCE_Y = 5,
    PHYSICS_JOINT_REACTION_TORQUE = 6,
    PHYSICS_JOINT_MOTOR_SPEED = 7,
    PHYSICS_JOINT_ANGLE = 8,
    PHYSICS_JOINT_MOTOR_TORQUE = 9,
    PHYSICS_JOINT_MAX_MOTOR_TORQUE = 10,
    PHYSICS_JOINT_TRANSLATION = 11,
    PHYSICS_JOINT_SPEED = 12,
    PHYSICS_JOINT_MOTOR_FORCE = 13,
    PHYSICS_JOINT_MAX_MOTOR_FORCE = 14,
    PHYSICS_JOINT_LENGTH_1 = 15,
    PHYSICS_JOINT_LENGTH_2 = 16,
    PHYSICS_JOINT_DAMPING_RATIO = 17,
    PHYSICS_JOINT_FREQUENCY = 18,
    PHYSICS_JOINT_LOWER_LIMIT = 19,
    PHYSICS_JOINT_UPPER_LIMIT = 20,
    PHYSICS_JOINT_LIMIT_ENABLED = 21,
    PHYSICS_JOINT_MAX_LENGTH = 22,
    PHYSICS_JOINT_MAX_TORQUE = 23,
    PHYSICS_JOINT_MAX_FORCE = 24,
};

class CPhysicsJoint {
  public:
    // Revolute, prismatic and wheel joints: both bodies woken, then the
    // motor switched; other kinds: nothing.
    void EnableMotor(bool enable);
    // The selector's value; 0 for a selector the kind does not have.
    float GetValue(int32_t selector) const;

    CPhysicsWorld* world;  // the world the joint was made in
    b2Joint* joint;
    int32_t id;
    int32_t kind;  // PhysicsJointKind
    // Distance, wheel and weld joints: the spring as scripts give it; the
    // library's stiffness and damping are made from these and the bodies.
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
};

// The spring of a joint entry: frequency (hertz) and damping ratio.
struct PhysicsJointSpring {
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
};

// Creates the joint in world's b2World and enters it under the next id. The
// caller has checked def against the library's assertions.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def, int32_t kind,
                                   PhysicsJointSpring spring = {});
// Null when id names no entry.
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
// The entry of a joint made through the registry, or null.
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// False when id is unknown; else the gear joints over it go first, then the
// entry is removed, the joint destroyed in its own world and the entry
// deleted.
bool PhysicsJoint_Delete(int32_t id);
// Every entry whose joint touches body (the body's joint edges), deleted.
void PhysicsJoint_DeleteOnBody(b2Body* body);
// Every entry of world, deleted with its joint.
void PhysicsJoint_DeleteOfWorld(const CPhysicsWorld* world);
// Sets the selector's value; nothing for a selector the kind does not have
// or a value the library would refuse.
void PhysicsJoint_SetValue(CPhysicsJoint* entry, int32_t selector, float value);
// The number of entries.
int32_t PhysicsJoint_Count();
// Deletes every entry (their joints went with their worlds) and starts the
// ids from 1 again.
void PhysicsJoint_DeleteAll();
