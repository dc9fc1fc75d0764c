// CObject: an object definition (sprite, mask, depth, flags, parent, physics
// settings and the code of its events) and the two instance lists every
// object keeps. Only event lookup, the collision-event rule and the family
// list follow the parent chain; nothing else is inherited.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Base/Runner_Ids.h"
#include "Platform/SLinkedList.h"

class CInstance;
struct ZZNameFunction;
class CCode;

// Flag bits of CObject::m_flags.
constexpr uint32_t OBJECT_FLAG_SOLID = 0x1;
constexpr uint32_t OBJECT_FLAG_VISIBLE = 0x2;
constexpr uint32_t OBJECT_FLAG_PERSISTENT = 0x4;

// Highest subtype of an event of any type but collision; a collision's
// subtype names an object and is bounded by the object count instead.
constexpr int32_t EVENT_SUBTYPE_MAX = 255;

// The code of one event or timeline moment: the compiled function of its code
// index. An event without code (its action list was empty) counts as absent.
class CEvent {
  public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads the action list at offset actions ({count, action offsets}); the
    // first action's word 8 is the code index. An offset of 0 (list or
    // record) means none: the event stays without code. False when the list
    // or the record does not lie in the block.
    bool Load(const uint8_t* base, uint32_t size, uint32_t actions);
    // Binds the code index to the name/function table, or, without a
    // compiled function, to a code object over its CODE entry's byte code.
    // False when the index has neither.
    bool Compile();
    // Runs the code with self and other; false when it is not bound.
    bool Execute(CInstance* self, CInstance* other);
    bool HasCode() const { return m_hasCode; }

    bool m_hasCode = false;
    int32_t m_codeIndex = -1;
    const ZZNameFunction* m_pEntry = nullptr;
    CCode* m_pCode = nullptr;  // owned; byte code only
};

// One row of the event table: entries indexed by subtype, null where the
// object has no event of that subtype. The row owns the array and the events.
struct CObjectEventRow {
    int32_t count = 0;
    CEvent** entries = nullptr;
};

// Frees every node of an instance list, and each instance forgets its node
// there (CInstance::objectLinks); the instances are not otherwise touched.
void ObjectList_Empty(SLinkedList<CInstance>& list);

class CObject {
  public:
    // A cleared object keyed by index, with empty lists and no name.
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // No sprite, parent or mask; visible only; depth 0; no name, no events;
    // both instance lists emptied (the instances are not touched). The physics
    // settings are left as they are.
    void Clear();

    // Clears the object and reads one OBJT entry at entry (which lies in the
    // asset block of base .. base+size; version is the byte-code version of
    // the game header; objectCount bounds collision subtypes, which must name
    // an object slot below it). An event-list or event offset of 0 is no
    // event. False when the entry does not fit the block or holds a count or
    // subtype the tables refuse.
    bool Load(const uint8_t* base, uint32_t size, uint32_t entry, int32_t version, int32_t objectCount);

    // Owned copy of text; null for an empty or missing text.
    void SetName(const char* text);
    // Takes ownership of text (a MemoryManager block), freeing the old name.
    void AdoptName(char* text);
    const char* GetName() const { return m_pName; }

    // The object's own event (no parents). A type outside 0..11 or a negative
    // subtype is a fatal "Invalid event argument" and gives null.
    CEvent* GetEvent(int32_t type, int32_t subtype) const;
    // The event through the parent chain, and for collisions through the other
    // object's ancestors; null when none. An event without code is absent.
    // owner, when given, receives the index of the object whose table holds
    // the event (left alone when none is found).
    CEvent* FindInheritedEvent(int32_t type, int32_t subtype, int32_t* owner = nullptr) const;
    // The object or an ancestor has the event (no collision rule).
    bool HasEvent(int32_t type, int32_t subtype) const;
    // One of the parent indices above this object equals index.
    bool HasAncestor(int32_t index) const;

    // Appends inst to the own list and the instance array, and to the family
    // lists of this object and every ancestor (by parent pointer). An
    // instance in this object's lists already stays where it is; one in
    // another object's lists leaves them first. The lists do not own
    // instances.
    void AddInstance(CInstance* inst);
    // Takes inst out of every list it joined through AddInstance on this
    // object (the family lists of the ancestors it had then, whatever the
    // chain is now); nothing when it is not in this object's lists. Constant
    // time in the list lengths.
    void RemoveInstance(CInstance* inst);
    // Takes every instance out of the own and family lists (each instance of
    // this object out of all its lists) and empties the array.
    void EmptyInstanceLists();
    // Takes this object's family (its instances and its descendants') out of
    // the family lists of its ancestors, for deleting the object: once the
    // chain through it is cut, nothing would reach those entries.
    void LeaveAncestorFamilies();

    // Grows row type to at least subtype + 1 entries (new entries null) and
    // returns the slot; null for a type or subtype out of range (a collision
    // subtype at or past the object count, any other above 255).
    CEvent** EventSlot(int32_t type, int32_t subtype);

    uint32_t m_flags = OBJECT_FLAG_VISIBLE;
    int32_t m_spriteIndex = -1;
    int32_t m_depth = 0;
    int32_t m_parentIndex = -1;  // any negative value: none
    int32_t m_maskIndex = -1;    // -1: the sprite's own mask
    char* m_pName = nullptr;     // owned, MemoryManager block
    int32_t m_index;

    // Physics settings an instance's body is built from.
    bool m_physicsObject = false;
    bool m_physicsSensor = false;
    int32_t m_physicsShape = 0;  // 0 circle, 1 box, 2 polygon
    int32_t m_physicsGroup = 0;
    float m_physicsDensity = 0.0f;
    float m_physicsRestitution = 0.0f;
    float m_physicsLinearDamping = 0.0f;
    float m_physicsAngularDamping = 0.0f;
    float m_physicsFriction = 0.0f;
    bool m_physicsAwake = false;
    bool m_physicsKinematic = false;
    int32_t m_physicsVertexCount = 0;
    float* m_pPhysicsVertices = nullptr;  // owned, x, y pairs

    CObject* m_pParent = nullptr;  // null: no parent, or not linked yet

    CObjectEventRow m_events[OBJECT_EVENT_TYPES];
    // Per type, every subtype whose slot was handed out (by Load or
    // EventSlot), each once, in that order: the walks that build the event
    // lists and collision pairs visit these instead of whole rows (a
    // collision row is as long as the highest object index it names).
    std::vector<int32_t> m_eventSubtypes[OBJECT_EVENT_TYPES];

    SLinkedList<CInstance> m_instances;        // this object's instances
    SLinkedList<CInstance> m_instancesFamily;  // and those of every descendant
    // The own list again as a contiguous array for the event passes, in the
    // list's order: a removed instance leaves a null until the array is
    // compacted, which waits while a pass walks it (CObjectInstanceWalk).
    std::vector<CInstance*> m_instanceArray;
    int32_t m_instanceArrayHoles = 0;
    int32_t m_instanceArrayWalks = 0;

    // Closes the array's holes when no walk is running; an instance's
    // arraySlot follows it.
    void CompactInstanceArray();

  private:
    // EventSlot without the range check: the caller has bounded subtype.
    CEvent** GrowRowTo(int32_t type, int32_t subtype);

  public:
    bool IsSolid() const { return (m_flags & OBJECT_FLAG_SOLID) != 0; }
    bool IsVisible() const { return (m_flags & OBJECT_FLAG_VISIBLE) != 0; }
    bool IsPersistent() const { return (m_flags & OBJECT_FLAG_PERSISTENT) != 0; }
};

// Marks a walk over an object's instance array (an event pass): instances
// removed meanwhile leave nulls, and indices stay put until the last walk of
// the object ends. Instances added meanwhile are appended; walk by index and
// read the array's size at every step.
class CObjectInstanceWalk {
  public:
    explicit CObjectInstanceWalk(CObject* object) : m_object(object) { ++object->m_instanceArrayWalks; }
    ~CObjectInstanceWalk() {
        if (--m_object->m_instanceArrayWalks == 0 && m_object->m_instanceArrayHoles > 0)
            m_object->CompactInstanceArray();
    }
    CObjectInstanceWalk(const CObjectInstanceWalk&) = delete;
    CObjectInstanceWalk& operator=(const CObjectInstanceWalk&) = delete;

  private:
    CObject* m_object;
};
