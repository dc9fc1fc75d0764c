/*
 * Loads object definitions, finds and runs their events, and keeps the lists of an object's
 * instances. CObject::Load fills the settings and event rows from a bounds-checked block;
 * CEvent::Compile must then run before Execute has anything to call. Event lookup climbs parents
 * by m_parentIndex, while instance membership climbs by m_pParent. An instance sits in its
 * object's own list and array, and in the family list of that object and of each ancestor. Its
 * objectLinks record holds the nodes, so AddInstance, RemoveInstance and ObjectList_Empty have to
 * keep record and lists in step.
 */
#include "Files/Object/Object_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Main.h"
#include "Platform/MemoryManager.h"

// ---------------------------------------------------------------- CEvent

bool CEvent::Load(const uint8_t* base, uint32_t size, uint32_t actions) {
    // Offset 0 is "none" throughout the block: no action list, or no action
    // record, leaves the event without code. Offset 0 is never read: it is the
    // block's own "FORM" header, not an entry.
    if (actions == 0) return true;
    AssetBlock b{base, size};
    uint32_t count;
    if (!b.U32(actions, &count) || !b.Has(actions + 4, uint64_t{count} * 4)) return false;
    if (count == 0) return true;
    uint32_t action = 0;
    b.U32(actions + 4, &action);
    if (action == 0) return true;
    int32_t codeIndex;
    // Only the first record counts. All 56 bytes of it have to lie in the block, though just the
    // word at offset 32 is read.
    if (!b.Has(action, 14 * 4) || !b.S32(action + 32, &codeIndex)) return false;
    m_codeIndex = codeIndex;
    m_hasCode = true;
    m_pEntry = nullptr;
    return true;
}

CEvent::~CEvent() { delete m_pCode; }

bool CEvent::Compile() {
    if (!m_hasCode) return true;
    m_pEntry = Code_GetCompiledFunction(m_codeIndex);
    // Without a compiled function the event runs its CODE entry's byte code.
    delete m_pCode;
    // Byte code wins when the index has it: the compiled entry is then cleared, and Execute tests
    // m_pCode first. False comes back only when neither exists.
    m_pCode = Code_NewByteCodeObject(m_codeIndex);
    if (m_pCode != nullptr) {
        m_pEntry = nullptr;
        return true;
    }
    return m_pEntry != nullptr;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
    if (m_pCode != nullptr) {
        RValue result;
        Code_Execute(self, other, m_pCode, &result, 0);
        result.Free();
        return true;
    }
    if (m_pEntry == nullptr || m_pEntry->function == nullptr) return false;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    const ProfilerSite site(PROFILE_CODE, m_codeIndex);
    m_pEntry->function(self, other, result, 0, nullptr);
    result.Free();
    return true;
}

// ---------------------------------------------------------------- CObject

namespace {

// An event without code counts as absent, so an empty slot in a child does not hide the parent's
// event.
bool LiveEvent(const CEvent* e) { return e != nullptr && e->HasCode(); }

// Own event without the argument check (callers have checked the type).
CEvent* OwnEvent(const CObject* o, int32_t type, int32_t subtype) {
    const CObjectEventRow& row = o->m_events[type];
    if (subtype < 0 || subtype >= row.count) return nullptr;
    CEvent* e = row.entries[subtype];
    return LiveEvent(e) ? e : nullptr;
}

// The highest subtype a row of type may hold: collisions name another
// object, so they are bounded by the object count (a game may have more than
// 256 objects); every other type by EVENT_SUBTYPE_MAX.
int32_t SubtypeLimit(int32_t type, int32_t objectCount) {
    // With 300 objects a collision row goes up to 299; with none the limit is -1, which shuts out
    // every subtype.
    return type == EVENT_COLLISION ? objectCount - 1 : EVENT_SUBTYPE_MAX;
}

// Step 1 of the inherited lookup: the object and then its parents by index.
// The walk is bounded by the table size, so a cycle made at run time cannot
// hang it.
CEvent* ChainEvent(const CObject* o, int32_t type, int32_t subtype, int32_t* owner = nullptr) {
    // A chain without a cycle visits each object at most once, so count + 1 steps never cut a
    // valid one short. owner is written only on a hit.
    for (int32_t steps = Object_Count() + 1; o != nullptr && steps > 0; --steps) {
        if (CEvent* e = OwnEvent(o, type, subtype)) {
            if (owner != nullptr) *owner = o->m_index;
            return e;
        }
        if (o->m_parentIndex < 0) return nullptr;
        o = Object_Get(o->m_parentIndex);
    }
    return nullptr;
}

}  // namespace

namespace {

using ListNode = SLinkedListNode<CInstance>;

void AppendFamilyLink(InstanceObjectLinks& l, SLinkedList<CInstance>* list, ListNode* node) {
    // Negative while the inline slots last, so the heap block is grown only after them: at k = 0
    // the capacity becomes 4, at k = 4 it becomes 8.
    const int32_t k = l.familyCount - InstanceObjectLinks::kInlineFamily;
    if (k >= 0 && k >= l.moreCapacity) {
        l.moreCapacity = l.moreCapacity == 0 ? 4 : l.moreCapacity * 2;
        l.moreFamily = static_cast<InstanceFamilyLink*>(
            MEM_REALLOC(l.moreFamily, int64_t{l.moreCapacity} * int64_t{sizeof(InstanceFamilyLink)}));
    }
    l.Family(l.familyCount++) = InstanceFamilyLink{list, node};
}

// The links once the instance is in no list of its object any more.
void ResetLinks(InstanceObjectLinks& l) {
    l.object = nullptr;
    l.own = nullptr;
    l.arraySlot = -1;
    // The overflow block and its capacity are kept, so the next AddInstance can fill it again
    // without allocating.
    l.familyCount = 0;
}

bool HoldsAnyNode(InstanceObjectLinks& l) {
    if (l.own != nullptr) return true;
    for (int32_t i = 0; i < l.familyCount; ++i) {
        if (l.Family(i).node != nullptr) return true;
    }
    return false;
}

}  // namespace

// Works on an own list or a family list. Every reference an instance keeps to a node is cleared
// before that node is removed, so a later RemoveInstance cannot use it again.
void ObjectList_Empty(SLinkedList<CInstance>& list) {
    while (ListNode* n = list.first) {
        CInstance* inst = n->value;
        if (inst != nullptr) {
            InstanceObjectLinks& l = inst->objectLinks;
            if (l.own == n) {
                l.own = nullptr;
                if (l.object != nullptr && l.arraySlot >= 0) {
                    std::vector<CInstance*>& array = l.object->m_instanceArray;
                    if (size_t(l.arraySlot) < array.size() && array[size_t(l.arraySlot)] == inst) {
                        array[size_t(l.arraySlot)] = nullptr;
                        ++l.object->m_instanceArrayHoles;
                    }
                    l.arraySlot = -1;
                }
            }
            for (int32_t i = 0; i < l.familyCount; ++i) {
                if (l.Family(i).node == n) l.Family(i).node = nullptr;
            }
            if (!HoldsAnyNode(l)) ResetLinks(l);
        }
        list.RemoveNode(n);
    }
}

CObject::CObject(int32_t index) : m_index(index) { Clear(); }

CObject::~CObject() {
    Clear();
    MEM_FREE(m_pPhysicsVertices);
}

void CObject::Clear() {
    m_spriteIndex = -1;
    m_parentIndex = -1;
    m_maskIndex = -1;
    m_flags = OBJECT_FLAG_VISIBLE;
    m_depth = 0;
    m_pParent = nullptr;
    MEM_FREE(m_pName);
    m_pName = nullptr;
    for (CObjectEventRow& row : m_events) {
        for (int32_t i = 0; i < row.count; ++i) delete row.entries[i];
        MEM_FREE(row.entries);
        row.entries = nullptr;
        row.count = 0;
    }
    for (std::vector<int32_t>& used : m_eventSubtypes) used.clear();
    // Works although m_pParent is already null, because RemoveInstance follows the lists recorded
    // in objectLinks and not the parent chain.
    EmptyInstanceLists();
}

void CObject::EmptyInstanceLists() {
    // RemoveInstance also takes the instance out of the ancestors' families, which
    // ObjectList_Empty on this list alone would not do. It removes the head node, so the loop
    // advances.
    while (m_instances.first != nullptr) {
        CInstance* inst = m_instances.first->value;
        if (inst != nullptr && inst->objectLinks.object == this && inst->objectLinks.own == m_instances.first) {
            RemoveInstance(inst);
        } else {
            ObjectList_Empty(m_instances);  // nodes of no record: dropped as they are
        }
    }
    ObjectList_Empty(m_instancesFamily);
    m_instanceArray.clear();
    m_instanceArrayHoles = 0;
}

void CObject::SetName(const char* text) {
    MEM_FREE(m_pName);
    m_pName = nullptr;
    if (text == nullptr || text[0] == 0) return;
    size_t n = std::strlen(text);
    m_pName = static_cast<char*>(MEM_ALLOC(n + 1));
    std::memcpy(m_pName, text, n + 1);
}

// Takes ownership: the text is later released with MEM_FREE, so it has to come from the same
// allocator.
void CObject::AdoptName(char* text) {
    MEM_FREE(m_pName);
    m_pName = text;
}

// The slot may be empty, for the caller to fill. The pointer holds only until the row grows again,
// since growing can move the entries.
CEvent** CObject::EventSlot(int32_t type, int32_t subtype) {
    if (type < 0 || type >= OBJECT_EVENT_TYPES || subtype < 0 || subtype > SubtypeLimit(type, Object_Count()))
        return nullptr;
    return GrowRowTo(type, subtype);
}

CEvent** CObject::GrowRowTo(int32_t type, int32_t subtype) {
    CObjectEventRow& row = m_events[type];
    const bool grown = subtype >= row.count;
    if (grown) {
        // With count 2 and subtype 5 the row becomes 6 long, slots 2 to 5 are set to null and only
        // 5 joins the subtype list.
        MEM_SETLENGTH(&row.entries, int64_t{subtype + 1} * int64_t{sizeof(CEvent*)});
        for (int32_t i = row.count; i <= subtype; ++i) row.entries[i] = nullptr;
        row.count = subtype + 1;
    }
    // A slot past the old row is new to the list; an empty one inside it is
    // new unless it was handed out before and left empty.
    std::vector<int32_t>& used = m_eventSubtypes[type];
    if (grown || (row.entries[subtype] == nullptr && std::find(used.begin(), used.end(), subtype) == used.end())) {
        used.push_back(subtype);
    }
    return &row.entries[subtype];
}

bool CObject::Load(const uint8_t* base, uint32_t size, uint32_t entry, int32_t version, int32_t objectCount) {
    Clear();
    AssetBlock b{base, size};
    int32_t w[20] = {};
    // Versions up to 5 have 8 words (32 bytes), 6 to 8 have 17 (68 bytes), and from 9 on 20 (80
    // bytes). The Has check below covers them all, so the single reads need no test.
    const int32_t words = version > 5 ? (version >= 9 ? 20 : 17) : 8;
    if (!b.Has(entry, uint64_t(words) * 4)) return false;
    for (int32_t i = 0; i < words; ++i) b.S32(entry + 4 * i, &w[i]);
    m_spriteIndex = w[1];
    m_flags = (w[2] != 0 ? OBJECT_FLAG_VISIBLE : 0) | (w[3] != 0 ? OBJECT_FLAG_SOLID : 0) |
              (w[5] != 0 ? OBJECT_FLAG_PERSISTENT : 0);
    m_depth = w[4];
    m_parentIndex = w[6];
    m_maskIndex = w[7];
    uint32_t pos = entry + 4 * words;
    MEM_FREE(m_pPhysicsVertices);
    m_pPhysicsVertices = nullptr;
    m_physicsVertexCount = 0;
    m_physicsObject = false;
    if (version > 5) {
        auto real = [&w](int i) {
            float f;
            std::memcpy(&f, &w[i], 4);
            return f;
        };
        m_physicsObject = w[8] != 0;
        m_physicsSensor = w[9] != 0;
        m_physicsShape = w[10];
        m_physicsDensity = real(11);
        m_physicsRestitution = real(12);
        m_physicsGroup = w[13];
        m_physicsLinearDamping = real(14);
        m_physicsAngularDamping = real(15);
        if (version >= 9) {
            m_physicsFriction = real(17);
            m_physicsAwake = w[18] != 0;
            m_physicsKinematic = w[19] != 0;
        } else {
            m_physicsFriction = 0.2f;
            m_physicsAwake = true;
            m_physicsKinematic = false;
        }
        // A negative count turns into a huge unsigned one and fails the size check, which
        // multiplies in 64 bits: -1 asks for 4294967295 * 8 bytes instead of wrapping to a small
        // number.
        uint32_t points = static_cast<uint32_t>(w[16]);
        if (!b.Has(pos, uint64_t{points} * 8)) return false;
        if (points > 0) {
            m_pPhysicsVertices = static_cast<float*>(MEM_ALLOC(uint64_t{points} * 8));
            std::memcpy(m_pPhysicsVertices, base + pos, uint64_t{points} * 8);
        }
        m_physicsVertexCount = static_cast<int32_t>(points);
        pos += points * 8;
        // The physics values reach the physics library as they stand.
        for (float f : {m_physicsDensity, m_physicsRestitution, m_physicsLinearDamping, m_physicsAngularDamping,
                        m_physicsFriction})
            if (!std::isfinite(f)) return false;
        for (uint32_t k = 0; k < points * 2; ++k)
            if (!std::isfinite(m_pPhysicsVertices[k])) return false;
    }

    uint32_t types;
    if (!b.U32(pos, &types) || !b.Has(pos + 4, uint64_t{types} * 4)) return false;
    if (types > uint32_t(OBJECT_EVENT_TYPES)) return false;
    for (uint32_t t = 0; t < types; ++t) {
        uint32_t list = 0, count = 0;
        b.U32(pos + 4 + 4 * t, &list);
        if (list == 0) continue;
        if (!b.U32(list, &count) || !b.Has(list + 4, uint64_t{count} * 4)) return false;
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t event = 0, subtype = 0;
            b.U32(list + 4 + 4 * k, &event);
            if (event == 0) continue;  // no event entry
            if (!b.U32(event, &subtype)) return false;
            // Compared as 64 bits, so 0xFFFFFFFF is rejected as too large instead of passing as
            // -1. The count comes from the caller, while EventSlot asks Object_Count.
            if (int64_t{subtype} > SubtypeLimit(int32_t(t), objectCount)) return false;
            CEvent** slot = GrowRowTo(int32_t(t), int32_t(subtype));
            // A subtype listed twice shares one event; the later entry replaces the code index if
            // it has code.
            if (*slot == nullptr) *slot = new CEvent();
            if (!(*slot)->Load(base, size, event + 4)) return false;
        }
    }
    return true;
}

// Only the object's own slot, with no climb to the parents, and an event without code is returned
// too.
CEvent* CObject::GetEvent(int32_t type, int32_t subtype) const {
    if (type < 0 || type >= OBJECT_EVENT_TYPES || subtype < 0) {
        ZZError("Invalid event argument");
        return nullptr;
    }
    const CObjectEventRow& row = m_events[type];
    return subtype < row.count ? row.entries[subtype] : nullptr;
}

CEvent* CObject::FindInheritedEvent(int32_t type, int32_t subtype, int32_t* owner) const {
    if (type < 0 || type >= OBJECT_EVENT_TYPES || subtype < 0) return nullptr;
    if (CEvent* e = ChainEvent(this, type, subtype, owner)) return e;
    if (type != EVENT_COLLISION) return nullptr;
    const CObject* other = Object_Get(subtype);
    if (other == nullptr) return nullptr;
    // If A has parent P and B has parent Q, a collision of A with B tries A/B, P/B, A/Q and P/Q in
    // that order, so a parent's handler for B comes before A's own for Q.
    for (int32_t steps = Object_Count() + 1; steps > 0 && other->m_parentIndex >= 0; --steps) {
        int32_t ancestor = other->m_parentIndex;
        other = Object_Get(ancestor);
        if (other == nullptr) return nullptr;
        if (CEvent* e = ChainEvent(this, type, ancestor, owner)) return e;
    }
    return nullptr;
}

// Looks at the parent chain only: a collision that FindInheritedEvent would find through the other
// object's ancestors gives false here.
bool CObject::HasEvent(int32_t type, int32_t subtype) const {
    if (type < 0 || type >= OBJECT_EVENT_TYPES || subtype < 0) return false;
    return ChainEvent(this, type, subtype) != nullptr;
}

bool CObject::HasAncestor(int32_t index) const {
    int32_t p = m_parentIndex;
    for (int32_t steps = Object_Count() + 1; steps > 0 && p >= 0; --steps) {
        if (p == index) return true;
        const CObject* o = Object_Get(p);
        if (o == nullptr) return false;
        p = o->m_parentIndex;
    }
    return false;
}

void CObject::AddInstance(CInstance* inst) {
    InstanceObjectLinks& l = inst->objectLinks;
    if (l.object == this && l.own != nullptr) return;
    if (l.object != nullptr) l.object->RemoveInstance(inst);
    l.object = this;
    l.own = m_instances.Add(inst);
    l.arraySlot = static_cast<int32_t>(m_instanceArray.size());
    m_instanceArray.push_back(inst);
    int32_t steps = Object_Count() + 1;
    // An instance of A, with parent P and grandparent G, gets three family links, one each for A,
    // P and G.
    for (CObject* o = this; o != nullptr && steps > 0; o = o->m_pParent, --steps) {
        AppendFamilyLink(l, &o->m_instancesFamily, o->m_instancesFamily.Add(inst));
    }
}

void CObject::RemoveInstance(CInstance* inst) {
    InstanceObjectLinks& l = inst->objectLinks;
    if (l.object != this) return;
    if (l.own != nullptr) m_instances.RemoveNode(l.own);
    if (l.arraySlot >= 0 && size_t(l.arraySlot) < m_instanceArray.size() &&
        m_instanceArray[size_t(l.arraySlot)] == inst) {
        // A hole instead of an erase keeps the other instances' arraySlot values true and lets a
        // running array walk go on.
        m_instanceArray[size_t(l.arraySlot)] = nullptr;
        ++m_instanceArrayHoles;
    }
    for (int32_t i = 0; i < l.familyCount; ++i) {
        InstanceFamilyLink& f = l.Family(i);
        if (f.node != nullptr) f.list->RemoveNode(f.node);
    }
    ResetLinks(l);
    // Holes are closed in bulk, so a run of removals stays linear.
    if (m_instanceArrayWalks == 0 && m_instanceArrayHoles > 16 &&
        size_t(m_instanceArrayHoles) * 2 > m_instanceArray.size()) {
        // 17 holes in 33 slots compact (34 > 33), 17 in 34 do not; a walk in progress puts it off.
        CompactInstanceArray();
    }
}

// Has to run while m_pParent still leads to the ancestors to be left. Covers instances of
// descendants too, as they are in this object's family list, which itself stays intact.
void CObject::LeaveAncestorFamilies() {
    std::vector<const SLinkedList<CInstance>*> ancestors;
    int32_t steps = Object_Count() + 1;
    for (CObject* a = m_pParent; a != nullptr && steps > 0; a = a->m_pParent, --steps) {
        ancestors.push_back(&a->m_instancesFamily);
    }
    for (ListNode* n = m_instancesFamily.first; n != nullptr; n = n->next) {
        InstanceObjectLinks& l = n->value->objectLinks;
        for (int32_t i = 0; i < l.familyCount; ++i) {
            InstanceFamilyLink& f = l.Family(i);
            if (f.node == nullptr || std::find(ancestors.begin(), ancestors.end(), f.list) == ancestors.end()) continue;
            f.list->RemoveNode(f.node);
            // The entry stays in the record with a null node, which RemoveInstance and
            // HoldsAnyNode skip.
            f.node = nullptr;
        }
    }
}

void CObject::CompactInstanceArray() {
    if (m_instanceArrayWalks > 0) return;
    size_t kept = 0;
    for (CInstance* inst : m_instanceArray) {
        if (inst == nullptr) continue;
        inst->objectLinks.arraySlot = static_cast<int32_t>(kept);
        // The write position never passes the read position, so this can be done in place: [a,
        // null, b] becomes [a, b] and b's slot goes from 2 to 1.
        m_instanceArray[kept++] = inst;
    }
    m_instanceArray.resize(kept);
    m_instanceArrayHoles = 0;
}
