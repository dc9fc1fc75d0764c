#include "Files/Object/Object_Lists.h"

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_EventName.h"
#include "Files/Object/Object_Main.h"
#include "Platform/MemoryManager.h"

CurrentEventState g_CurrentEvent;

void Event_SetCurrent(int32_t object, int32_t type, int32_t subtype) {
    g_CurrentEvent.object = object;
    g_CurrentEvent.type = type;
    g_CurrentEvent.subtype = subtype;
}

namespace {

constexpr int32_t kGrowth = 5;

ObjectEventList g_Lists[OBJECT_LIST_TYPES][OBJECT_LIST_SUBTYPES];
const ObjectEventList g_EmptyList{};

CollisionPair* g_Pairs = nullptr;
int32_t g_PairCount = 0;
int32_t g_PairCapacity = 0;

void Append(ObjectEventList& list, int32_t object) {
    if (list.count == list.capacity) {
        list.capacity += kGrowth;
        list.objects = static_cast<int32_t*>(MEM_REALLOC(list.objects, int64_t{list.capacity} * sizeof(int32_t)));
    }
    list.objects[list.count++] = object;
}

void FreeList(ObjectEventList& list) {
    MEM_FREE(list.objects);
    list = ObjectEventList{};
}

// Fills (type, 0 .. lastSubtype) with every existing object having the event.
void Fill(int32_t type, int32_t lastSubtype) {
    const int32_t objects = Object_Count();
    for (int32_t s = 0; s <= lastSubtype; ++s) {
        ObjectEventList& list = g_Lists[type][s];
        list.count = 0;
        for (int32_t i = 0; i < objects; ++i) {
            const CObject* o = Object_Get(i);
            if (o != nullptr && o->HasEvent(type, s)) Append(list, i);
        }
    }
}

bool PairListed(int32_t i, int32_t j) {
    for (int32_t k = 0; k < g_PairCount; ++k) {
        const CollisionPair& p = g_Pairs[k];
        if ((p.first == i && p.second == j) || (p.first == j && p.second == i)) return true;
    }
    return false;
}

// A pair for every object i whose events answer collisions with object j:
// its own or an ancestor's event against j or against one of j's ancestors.
// The pass walks each object's own instances, so every pair of concrete
// objects is tested once and a child's instances are reached through the
// pair of the child itself.
void BuildPairs() {
    g_PairCount = 0;
    const int32_t objects = Object_Count();
    for (int32_t i = 0; i < objects; ++i) {
        CObject* a = Object_Get(i);
        if (a == nullptr) continue;
        for (int32_t j = 0; j < objects; ++j) {
            CObject* b = Object_Get(j);
            if (b == nullptr || a->FindInheritedEvent(EVENT_COLLISION, j) == nullptr || PairListed(i, j)) continue;
            if (g_PairCount == g_PairCapacity) {
                g_PairCapacity += kGrowth;
                g_Pairs = static_cast<CollisionPair*>(
                    MEM_REALLOC(g_Pairs, int64_t{g_PairCapacity} * int64_t{sizeof(CollisionPair)}));
            }
            g_Pairs[g_PairCount++] = CollisionPair{i, j, a, b};
        }
    }
}

}  // namespace

const ObjectEventList& ObjectLists_Get(int32_t type, int32_t subtype) {
    if (type < 0 || type >= OBJECT_LIST_TYPES || subtype < 0 || subtype >= OBJECT_LIST_SUBTYPES) return g_EmptyList;
    return g_Lists[type][subtype];
}

const CollisionPair* ObjectLists_Pairs(int32_t* count) {
    *count = g_PairCount;
    return g_Pairs;
}

void ObjectLists_Build() {
    Event_InstallErrorNames();
    for (auto& row : g_Lists) {
        for (ObjectEventList& list : row) list.count = 0;
    }
    Fill(0, 0);     // create
    Fill(1, 0);     // destroy
    Fill(2, 12);    // alarm
    Fill(3, 16);    // step
    Fill(5, 255);   // keyboard
    Fill(6, 128);   // mouse
    Fill(7, 128);   // other
    Fill(8, 0);     // draw
    Fill(9, 255);   // key press
    Fill(10, 255);  // key release
    BuildPairs();
}

void ObjectLists_Free() {
    for (auto& row : g_Lists) {
        for (ObjectEventList& list : row) FreeList(list);
    }
    MEM_FREE(g_Pairs);
    g_Pairs = nullptr;
    g_PairCount = g_PairCapacity = 0;
}
