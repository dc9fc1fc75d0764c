// The joint registry: every joint a world makes for scripts is entered here
// under a joint id (from 1, never reused), which is what scripts hold. A
// joint leaves the registry when it is deleted by id, when a body it holds is
// destroyed and when its world is destroyed; the registry itself is global
// and outlives worlds. The joint kinds and their values are built on top.
//
// Ownership: the registry owns its entries; each entry names a joint its
// world owns, and the joint's user data points back at the entry. Thread:
// main thread only.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

class CPhysicsJoint {
  public:
    CPhysicsWorld* world;  // the world the joint was made in
    b2Joint* joint;
    int32_t id;
};

// Creates the joint in world's b2World and enters it under the next id.
CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def);
// Null when id names no entry.
CPhysicsJoint* PhysicsJoint_Find(int32_t id);
// The entry of a joint made through the registry, or null.
CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// False when id is unknown; else the entry is removed, the joint destroyed in
// world and the entry deleted.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);
// The number of entries.
int32_t PhysicsJoint_Count();
// Deletes every entry (their joints went with their worlds) and starts the
// ids from 1 again.
void PhysicsJoint_DeleteAll();
