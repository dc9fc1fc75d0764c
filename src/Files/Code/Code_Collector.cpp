/*
 * Mark-and-sweep collection for script objects. ZZCollectGarbage marks from the global object, the
 * scope chain, the room's instances and registered root walkers, then frees unmarked objects of
 * the collectable kinds. Marking goes through Push, which records an object once, and Drain, which
 * follows its slots and variables. The collection in progress is shared through g_state, so the
 * marking calls used by walkers work only while it is set.
 */
#include "Files/Code/Code_Collector.h"

#include <unordered_set>
#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"

// An object counts as visited when its visitMark has reached this number. Raising it makes all
// earlier marks stale without a pass over the objects.
uint32_t g_CollectorGeneration = 0;

namespace {

struct RootEntry {
    CollectorRootWalker walker;
    void* context;
};

std::vector<RootEntry>& Roots() {
    static std::vector<RootEntry> roots;
    return roots;
}

// Only objects of these kinds are ever swept; unreached objects of other kinds stay.
std::unordered_set<int32_t>& Collectable() {
    static std::unordered_set<int32_t> kinds{OBJECT_SUBKIND_PLAIN};
    return kinds;
}

// The collection in progress. Marking runs on an explicit work list so long
// chains of objects cannot exhaust the machine stack.
struct MarkState {
    uint8_t* bitmap = nullptr;
    int32_t length = 0;
    std::vector<ZZObjectBase*> work;
    // Arrays already walked. Without it an array that contains itself would never finish.
    std::unordered_set<const RefCountedArray*> arrays;
};
MarkState* g_state = nullptr;

void Push(MarkState& s, ZZObjectBase* object) {
    if (object == nullptr || object->visitMark >= g_CollectorGeneration) return;
    // Marked when queued, not when taken off, so cycles and shared objects enter the list once. An
    // object without a table index gets no bit, but its values are still followed.
    object->visitMark = g_CollectorGeneration;
    if (object->tableIndex >= 0 && object->tableIndex < s.length) s.bitmap[object->tableIndex] = 1;
    s.work.push_back(object);
}

void PushValue(MarkState& s, const RValue& v) {
    const uint32_t k = v.Kind();
    if ((k == KIND_OBJECT || k == KIND_ACCESSOR) && v.pObj != nullptr) {
        Push(s, v.pObj);
    } else if (k == KIND_ARRAY && v.pArray != nullptr && s.arrays.insert(v.pArray).second) {
        // Values stored in arrays keep their objects alive too.
        const RefCountedArray* a = v.pArray;
        for (int32_t r = 0; r < a->rowCount; ++r) {
            for (int32_t c = 0; c < a->rows[r].length; ++c) PushValue(s, a->rows[r].values[c]);
        }
    }
}

void Drain(MarkState& s) {
    while (!s.work.empty()) {
        ZZObjectBase* object = s.work.back();
        s.work.pop_back();
        for (int32_t i = 0; i < object->slotCount; ++i) PushValue(s, object->slots[i]);
        const CVariableList* list = object->variables;
        if (list->count == 0) continue;
        for (const VariableListNode* head : list->buckets) {
            for (const VariableListNode* n = head; n != nullptr; n = n->next) {
                // Keys are values too and may hold objects, so both sides of the entry are marked.
                PushValue(s, n->key);
                PushValue(s, n->value);
            }
        }
    }
}

void MarkList(MarkState& s, const InstanceList* list) {
    for (CInstance* p = list != nullptr ? list->first : nullptr; p != nullptr; p = p->next) Push(s, p);
}

}  // namespace

void MarkObject(ZZObjectBase* object, uint8_t* bitmap, int32_t bitmapLength) {
    MarkState local;
    // During a collection the running state is used and the bitmap passed in is ignored.
    MarkState& s = g_state != nullptr ? *g_state : local;
    if (g_state == nullptr) {
        s.bitmap = bitmap;
        s.length = bitmapLength;
    }
    Push(s, object);
    Drain(s);
}

void Collector_MarkObject(ZZObjectBase* object) {
    if (g_state == nullptr) return;
    Push(*g_state, object);
    Drain(*g_state);
}

void Collector_MarkValue(const RValue& value) {
    if (g_state == nullptr) return;
    PushValue(*g_state, value);
    Drain(*g_state);
}

int32_t Collector_AddRoots(CollectorRootWalker walker, void* context) {
    std::vector<RootEntry>& roots = Roots();
    for (size_t i = 0; i < roots.size(); ++i) {
        // Reuses a removed entry, so the list does not grow with repeated adding and removing.
        if (roots[i].walker == nullptr) {
            roots[i] = {walker, context};
            return static_cast<int32_t>(i);
        }
    }
    roots.push_back({walker, context});
    return static_cast<int32_t>(roots.size()) - 1;
}

void Collector_RemoveRoots(int32_t handle) {
    std::vector<RootEntry>& roots = Roots();
    // The entry is cleared, not erased, because handles are positions and erasing would shift the
    // later ones.
    if (handle >= 0 && static_cast<size_t>(handle) < roots.size()) roots[handle] = {nullptr, nullptr};
}

void Collector_SetCollectable(int32_t subKind, bool collectable) {
    if (collectable) {
        Collectable().insert(subKind);
    } else {
        Collectable().erase(subKind);
    }
}

void ZZCollectGarbage() {
    // The g_state test turns away a collection requested while one is running, for instance from a
    // walker.
    if (!ScriptObjectLayerOn || g_state != nullptr) return;
    ++g_CollectorGeneration;
    MarkState s;
    s.length = ObjectTable.capacity;
    s.bitmap = static_cast<uint8_t*>(MEM_ALLOC_ZERO(s.length > 0 ? s.length : 1));
    g_state = &s;

    Push(s, g_pGlobal);
    for (ZZObjectBase* scope = Variable_ScopeChain(); scope != nullptr; scope = scope->outerScope) Push(s, scope);
    if (InstanceRoomView* room = Instance_CurrentRoom()) {
        MarkList(s, room->active);
        MarkList(s, room->deactivated);
    }
    // Instances outside the current room (persistent rooms, pending
    // activations) belong to their rooms and stay alive, so do their values.
    for (int32_t i = 0; i < s.length; ++i) {
        ZZObjectBase* object = ObjectTable.items[i];
        if (object != nullptr && object->subKind == OBJECT_SUBKIND_INSTANCE) Push(s, object);
    }
    Drain(s);
    // Walkers report their objects through Collector_MarkObject and Collector_MarkValue, which
    // need g_state to be set already.
    for (const RootEntry& root : Roots()) {
        if (root.walker != nullptr) root.walker(root.context);
    }
    Drain(s);

    const std::unordered_set<int32_t>& collectable = Collectable();
    // Bounded by the length at the start, as later slots have no bit, and by the current capacity,
    // read again on each pass because FreeObject runs inside the loop.
    for (int32_t i = 0; i < s.length && i < ObjectTable.capacity; ++i) {
        ZZObjectBase* object = ObjectTable.items[i];
        if (s.bitmap[i] == 0 && object != nullptr && collectable.count(object->subKind) != 0) FreeObject(object);
    }
    // Reset only after the sweep, so a collection requested while objects are being freed is still
    // refused.
    g_state = nullptr;
    MEM_FREE(s.bitmap);
}
