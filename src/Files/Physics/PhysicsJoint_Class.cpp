#include "Files/Physics/PhysicsJoint_Class.h"

#include "Files/Physics/PhysicsWorld_Class.h"
#include "Platform/Hash.h"

namespace {

constexpr int32_t kRegistryBuckets = 512;

struct Registry {
    CHashMap<CPhysicsJoint>* map = nullptr;
    int32_t lastId = 0;
};
Registry g_registry;

CHashMap<CPhysicsJoint>& Map() {
    if (g_registry.map == nullptr) g_registry.map = new CHashMap<CPhysicsJoint>(kRegistryBuckets);
    return *g_registry.map;
}

}  // namespace

CPhysicsJoint* PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def) {
    auto* entry = new CPhysicsJoint{world, world->world->CreateJoint(&def), ++g_registry.lastId};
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

int32_t PhysicsJoint_Count() { return g_registry.map != nullptr ? g_registry.map->count : 0; }

void PhysicsJoint_DeleteAll() {
    if (g_registry.map != nullptr) {
        g_registry.map->Clear(DISPOSE_DELETE);
        delete g_registry.map;
        g_registry.map = nullptr;
    }
    g_registry.lastId = 0;
}
