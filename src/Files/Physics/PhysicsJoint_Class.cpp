#include "Files/Physics/PhysicsJoint_Class.h"

#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Physics/Physics_IdTable.h"

namespace {

PhysicsIdTable<CPhysicsJoint, 512> g_registry;

CHashMap<CPhysicsJoint>& Map() { return g_registry.Map(); }

}  // namespace

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def) {
    auto* entry = new CPhysicsJoint{world, world->world->CreateJoint(&def), g_registry.NextId()};
    entry->joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(entry);
    Map().Insert(entry->id, entry);
    return entry;
}

CPhysicsJoint* PhysicsJoint_Find(int32_t id) { return Map().Find(id); }

CPhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint) {
    if (joint == nullptr) return nullptr;
    auto* entry = reinterpret_cast<CPhysicsJoint*>(const_cast<b2Joint*>(joint)->GetUserData().pointer);
    return entry != nullptr && PhysicsJoint_Find(entry->id) == entry ? entry : nullptr;
}

bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id) {
    CPhysicsJoint* entry = PhysicsJoint_Find(id);
    if (entry == nullptr) return false;
    Map().Remove(id);
    world->world->DestroyJoint(entry->joint);
    delete entry;
    return true;
}

int32_t PhysicsJoint_Count() { return g_registry.Count(); }

void PhysicsJoint_DeleteAll() { g_registry.Reset(); }
