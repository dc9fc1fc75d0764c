// The instance side of the object table: how instances reach CObject.
#include "Files/Code/Code_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"

namespace {

// Forwards each call to the CObject it is given and keeps no state of its own; a family walk's
// position lives in the caller's cursor.
class ObjectTableModel final : public InstanceObjectModel {
  public:
    CObject* Find(int32_t objectIndex) override { return objectIndex < 0 ? nullptr : Object_Get(objectIndex); }
    void AddInstance(CObject* object, CInstance* instance) override { object->AddInstance(instance); }
    void RemoveInstance(CObject* object, CInstance* instance) override { object->RemoveInstance(instance); }
    ObjectInstanceDefaults Defaults(CObject* o) override {
        return {o->m_flags, o->m_spriteIndex, o->m_depth, o->m_maskIndex};
    }
    ObjectPhysicsSettings Physics(CObject* o) override {
        // A vertex count is passed on only together with a vertex array, so a reader looping up to
        // the count never indexes a null pointer.
        return {o->m_physicsObject,        o->m_physicsSensor,
                o->m_physicsShape,         o->m_physicsGroup,
                o->m_physicsDensity,       o->m_physicsRestitution,
                o->m_physicsLinearDamping, o->m_physicsAngularDamping,
                o->m_physicsFriction,      o->m_physicsAwake,
                o->m_physicsKinematic,     o->m_pPhysicsVertices != nullptr ? o->m_physicsVertexCount : 0,
                o->m_pPhysicsVertices};
    }
    const char* Name(CObject* o) override { return o->GetName() != nullptr ? o->GetName() : "<undefined>"; }
    // The cursor holds the node of the instance last returned, not the one after it. FamilyNext
    // reads that node's next pointer, so the node must still exist when the walk continues.
    CInstance* FamilyFirst(CObject* object, void** cursor) override {
        *cursor = object->m_instancesFamily.first;
        return Current(cursor);
    }
    CInstance* FamilyNext(void** cursor) override {
        auto* node = static_cast<SLinkedListNode<CInstance>*>(*cursor);
        *cursor = node != nullptr ? node->next : nullptr;
        return Current(cursor);
    }

  private:
    static CInstance* Current(void** cursor) {
        auto* node = static_cast<SLinkedListNode<CInstance>*>(*cursor);
        return node != nullptr ? node->value : nullptr;
    }
};

}  // namespace

void Instance_InstallObjectTable() {
    // Static because only the address is handed over, so the model has to outlive this call.
    static ObjectTableModel model;
    Instance_SetObjectModel(&model);
}
