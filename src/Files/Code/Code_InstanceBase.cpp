/*
 * Manages the life of script objects and the storage of their variables. AllocObject takes an
 * object from a free list, or constructs one, and enters it in ObjectTable. FreeObject takes it
 * out of the table, then either deletes it or empties it and puts it back on the list. A variable
 * lives in a numbered slot or in the object's named list, and FindOrAllocVariable chooses between
 * them. The Add methods reach that storage through PlaceFor, which first asks the script layer
 * whether the object may be extended.
 */
#include "Files/Code/Code_InstanceBase.h"

#include <cstring>
#include <utility>

#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Platform/MemoryManager.h"

ObjectTableState ObjectTable = {nullptr, 0, 0, 0};
bool ScriptObjectLayerOn = false;

namespace {

// Free list linked through nextFree, last in, first out. Its objects are unregistered and hold no
// values, but keep their slot array and variable list for reuse.
ZZObjectBase* g_poolHead = nullptr;
int32_t g_poolCount = 0;
ScriptObjectLayerHooks g_layerHooks = {};

void EnsureTable() {
    if (ObjectTable.items != nullptr) return;
    ObjectTable.capacity = kObjectTableInitialCapacity;
    // Zeroed memory matters here: a null entry is what marks an index as free.
    ObjectTable.items =
        static_cast<ZZObjectBase**>(MEM_ALLOC_ZERO(int64_t{ObjectTable.capacity} * sizeof(ZZObjectBase*)));
}

// Overwrites slots in the half-open range from..to without calling Free, so they must be raw
// memory or already released.
void InitSlots(RValue* slots, int32_t from, int32_t to, uint32_t kind) {
    for (int32_t i = from; i < to; ++i) {
        slots[i].v64 = 0;
        slots[i].flags = 0;
        slots[i].kind = kind;
    }
}

}  // namespace

void ScriptObjectLayer_SetHooks(const ScriptObjectLayerHooks& hooks) { g_layerHooks = hooks; }
const ScriptObjectLayerHooks& ScriptObjectLayer_Hooks() { return g_layerHooks; }

// ------------------------------------------------------------ ZZObjectBase

ZZObjectBase::ZZObjectBase(int32_t count, uint32_t kind)
    : slots(nullptr),
      nextFree(nullptr),
      outerScope(nullptr),
      slotCount(0),
      slotCapacity(0),
      variables(new CVariableList()),
      visitMark(0),
      tableIndex(-1),
      subKind(OBJECT_SUBKIND_PLAIN) {
    // A count of zero or less leaves slots null and the capacity 0. The object has no table index
    // until ObjectTable_Register gives it one.
    if (count >= 1) {
        slots = static_cast<RValue*>(MEM_ALLOC(int64_t{count} * sizeof(RValue)));
        InitSlots(slots, 0, count, kind);
        slotCount = count;
        slotCapacity = count;
    }
}

ZZObjectBase::~ZZObjectBase() {
    if (slots != nullptr) {
        // Runs to slotCapacity, not slotCount, because a recycled object may use fewer slots than
        // it owns. Slots up to the capacity have been initialised, so Free is valid on them.
        for (int32_t i = 0; i < slotCapacity; ++i) slots[i].Free();
        MEM_FREE(slots);
        slots = nullptr;
    }
    delete variables;
    variables = nullptr;
    // Repeated from ObjectTable_Unregister because an object deleted directly does not pass
    // through there.
    VM_ForgetDebugThing(this);
}

// Null means the object refuses extension, and the Add methods then do nothing. The check comes
// before the look-up, so it also covers names that already exist.
RValue* ZZObjectBase::PlaceFor(const char* name) {
    if (!IsExtensible(this)) return nullptr;
    return FindOrAllocVariable(this, name);
}

void ZZObjectBase::AddObject(const char* name, ZZObjectBase* object, uint32_t attributes) {
    RValue* place = PlaceFor(name);
    if (place == nullptr) return;
    place->Free();
    place->pObj = object;
    place->kind = KIND_OBJECT;
    place->flags = attributes;
}

// Stored as a real 1.0 or 0.0, so the variable's kind reads back as KIND_REAL.
void ZZObjectBase::AddBool(const char* name, bool value, uint32_t attributes) {
    AddReal(name, value ? 1.0 : 0.0, attributes);
}

// Stored as a double, exact for every integer up to 2^53; 9007199254740993 becomes
// 9007199254740992.
void ZZObjectBase::AddInt(const char* name, int64_t value, uint32_t attributes) {
    AddReal(name, static_cast<double>(value), attributes);
}

void ZZObjectBase::AddReal(const char* name, double value, uint32_t attributes) {
    RValue* place = PlaceFor(name);
    if (place == nullptr) return;
    place->Free();
    place->val = value;
    place->kind = KIND_REAL;
    place->flags = attributes;
}

void ZZObjectBase::AddString(const char* name, const char* text, uint32_t attributes) {
    RValue* place = PlaceFor(name);
    if (place == nullptr) return;
    ZZSetString(place, text);
    place->flags = attributes;
}

void ZZObjectBase::AddPointer(const char* name, void* pointer, uint32_t attributes) {
    RValue* place = PlaceFor(name);
    if (place == nullptr) return;
    place->Free();
    place->ptr = pointer;
    place->kind = KIND_PTR;
    place->flags = attributes;
}

void ZZObjectBase::AddNull(const char* name, uint32_t attributes) {
    RValue* place = PlaceFor(name);
    if (place == nullptr) return;
    place->Free();
    place->kind = KIND_NULL;
    place->flags = attributes;
}

void ZZObjectBase::AddValue(const char* name, const RValue& value, uint32_t attributes) {
    RValue* place = PlaceFor(name);
    if (place == nullptr) return;
    if (place != &value) {
        RValue copy(value);  // value may live inside the place being released
        *place = std::move(copy);
    }
    // Set after the assignment so that attributes win over flags carried by value.
    place->flags = attributes;
}

// ------------------------------------------------------------ the table

int32_t ObjectTable_Register(ZZObjectBase* object) {
    EnsureTable();
    ObjectTableState& t = ObjectTable;
    if (t.count >= t.capacity) {
        // Grows by half, for example from 100 entries to 150. The new tail is set to null so the
        // search below sees it as free.
        const int32_t grown = t.capacity * 3 / 2;
        t.items = static_cast<ZZObjectBase**>(MEM_REALLOC(t.items, int64_t{grown} * sizeof(ZZObjectBase*)));
        for (int32_t i = t.capacity; i < grown; ++i) t.items[i] = nullptr;
        t.capacity = grown;
    }
    int32_t index = -1;
    // The search starts at the rover and wraps once. With capacity 8 and rover 5 it tries 5, 6, 7,
    // then 0 to 4.
    int32_t start = t.rover < 0 || t.rover >= t.capacity ? 0 : t.rover;
    for (int32_t i = start; i < t.capacity; ++i) {
        if (t.items[i] == nullptr) {
            index = i;
            break;
        }
    }
    for (int32_t i = 0; index < 0 && i < start; ++i) {
        if (t.items[i] == nullptr) index = i;
    }
    ++t.count;
    if (index >= 0) {
        t.items[index] = object;
        t.rover = index;
    }
    object->tableIndex = index;
    return index;
}

void ObjectTable_Unregister(ZZObjectBase* object) {
    ObjectTableState& t = ObjectTable;
    const int32_t index = object->tableIndex;
    // The entry must still hold this very object, so a second call, or one for an unregistered
    // object, leaves the table and count alone.
    if (index >= 0 && index < t.capacity && t.items[index] == object) {
        t.items[index] = nullptr;
        --t.count;
        // The next registration tries this index first, so a kept index may soon name a different
        // object.
        t.rover = index;
    }
    object->tableIndex = -1;
    VM_ForgetDebugThing(object);
}

// ------------------------------------------------------------ the pool

ZZObjectBase* AllocObject(int32_t slotCount, uint32_t kind) {
    ZZObjectBase* object = g_poolHead;
    if (object == nullptr) {
        object = new ZZObjectBase(slotCount, kind);
    } else {
        g_poolHead = object->nextFree;
        object->nextFree = nullptr;
        --g_poolCount;
        const int32_t wanted = slotCount < 0 ? 0 : slotCount;
        if (object->slotCapacity < wanted) {
            // ReAlloc zero-fills the growth: real 0 until the kind is set below.
            object->slots = static_cast<RValue*>(MEM_REALLOC(object->slots, int64_t{wanted} * sizeof(RValue)));
            object->slotCapacity = wanted;
        }
        // Only the count shrinks: an object with capacity 10 reused for 4 slots keeps its capacity
        // of 10.
        object->slotCount = wanted;
        // Overwriting without Free is sound because FreeObject released the slots before pooling
        // the object.
        if (kind != KIND_UNDEFINED) InitSlots(object->slots, 0, wanted, kind);
    }
    ObjectTable_Register(object);
    return object;
}

void FreeObject(ZZObjectBase* object) {
    if (object == nullptr) return;
    // Must come first, since it needs the object's tableIndex and the object may be deleted next.
    ObjectTable_Unregister(object);
    // Only plain objects are recycled; other kinds are destroyed.
    if (object->subKind != OBJECT_SUBKIND_PLAIN) {
        delete object;
        return;
    }
    for (int32_t i = 0; i < object->slotCapacity; ++i) object->slots[i].Free();
    if (object->variables->count != 0) object->variables->Clear();
    object->outerScope = nullptr;
    object->nextFree = g_poolHead;
    g_poolHead = object;
    ++g_poolCount;
}

void FreeObjectPool() {
    while (g_poolHead != nullptr) {
        // Read before the delete, which ends the life of the link.
        ZZObjectBase* next = g_poolHead->nextFree;
        delete g_poolHead;
        g_poolHead = next;
    }
    g_poolCount = 0;
}

int32_t ObjectPool_Count() { return g_poolCount; }

// ------------------------------------------------------------ properties

bool IsExtensible(ZZObjectBase* object) {
    // Without a script layer hook, objects count as extensible.
    if (g_layerHooks.getProperty == nullptr) return true;
    RValue v;
    // Acts as a marker: if the hook leaves the kind unset, the property was not supplied and the
    // answer is true.
    v.kind = KIND_UNSET;
    g_layerHooks.getProperty(object, &v, "[[Extensible]]");
    if (v.Kind() == KIND_UNSET) return true;
    const bool result = v.Kind() == KIND_REAL || v.Kind() == KIND_BOOL ? v.val != 0.0 : v.v64 != 0;
    v.Free();
    return result;
}

RValue* FindOrAllocVariable(ZZObjectBase* object, const char* name) {
    // A slot number outside this object's slotCount falls through to the named list: slot 5 on an
    // object with 3 slots is stored by name. A missing name gets a new node, so the result is
    // never null.
    const int32_t slot = object == g_pGlobal ? Code_Variable_FindGlobal(name) : Code_Variable_FindInstance(name);
    if (slot >= 0 && slot < object->slotCount) return &object->slots[slot];
    VariableListNode* node = object->variables->FindName(name);
    if (node == nullptr) {
        node = CVariableList::NewNameNode(name);
        object->variables->Insert(node);
    }
    return &node->value;
}
