#include "Files/Object/Object_Lists.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_EventName.h"
#include "Files/Object/Object_Main.h"
#include "Platform/MemoryManager.h"

CurrentEventState g_CurrentEvent;

void Event_SetCurrent(int32_t object, int32_t type, int32_t subtype) {
    ++event_detail::g_ContextChanges;  // a running pass sets its own state again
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

// The subtypes of type for which o's own table holds an event with code.
std::vector<int32_t> OwnSubtypes(const CObject* o, int32_t type) {
    std::vector<int32_t> subtypes;
    const CObjectEventRow& row = o->m_events[type];
    for (int32_t s : o->m_eventSubtypes[type]) {
        if (s < row.count && row.entries[s] != nullptr && row.entries[s]->HasCode()) subtypes.push_back(s);
    }
    return subtypes;
}

// Calls visit(index) for the object at index and then each ancestor by
// parent index, as the inherited event lookup walks them; each object once,
// so a cycle made at run time ends the walk.
template <typename Visit>
void WalkChain(int32_t index, std::vector<uint32_t>& seen, uint32_t mark, Visit visit) {
    const int32_t objects = static_cast<int32_t>(seen.size());
    for (const CObject* o = Object_Get(index); o != nullptr;) {
        if (index >= 0 && index < objects) {
            if (seen[size_t(index)] == mark) return;
            seen[size_t(index)] = mark;
        }
        visit(index, o);
        if (o->m_parentIndex < 0) return;
        index = o->m_parentIndex;
        o = Object_Get(index);
    }
}

// Fills (type, 0 .. lastSubtype) with every existing object having the event
// itself or through a parent (CObject::HasEvent), in ascending index: each
// object's chain is walked once for all the subtypes its tables hold.
void Fill(int32_t type, int32_t lastSubtype) {
    for (int32_t s = 0; s <= lastSubtype; ++s) g_Lists[type][s].count = 0;
    const int32_t objects = Object_Count();
    std::vector<uint32_t> seen(size_t(objects > 0 ? objects : 0), 0), taken(size_t(lastSubtype) + 1, 0);
    uint32_t mark = 0;
    std::vector<int32_t> subtypes;
    for (int32_t i = 0; i < objects; ++i) {
        if (Object_Get(i) == nullptr) continue;
        subtypes.clear();
        const uint32_t subtypeMark = ++mark;
        WalkChain(i, seen, ++mark, [&](int32_t, const CObject* o) {
            for (int32_t s : OwnSubtypes(o, type)) {
                if (s > lastSubtype || taken[size_t(s)] == subtypeMark) continue;
                taken[size_t(s)] = subtypeMark;
                subtypes.push_back(s);
            }
        });
        for (int32_t s : subtypes) Append(g_Lists[type][s], i);
    }
}

// A pair for every object i whose events answer collisions with object j:
// its own or an ancestor's event against j or against one of j's ancestors
// (CObject::FindInheritedEvent), in the order of a walk over i and then j,
// each pair of indices once in either order. The pass walks each object's
// own instances, so every pair of concrete objects is tested once and a
// child's instances are reached through the pair of the child itself.
//
// Built from the events outwards rather than by asking every (i, j): the
// objects j that an event against s answers are s's descendants and s itself,
// so the work follows the events, the parent chains and the pairs made.
void BuildPairs() {
    g_PairCount = 0;
    const int32_t objects = Object_Count();
    std::vector<uint32_t> seen(size_t(objects > 0 ? objects : 0), 0);
    uint32_t mark = 0;
    // answers[s]: the objects j, ascending, that s is or descends from.
    std::vector<std::vector<int32_t>> answers(seen.size());
    for (int32_t j = 0; j < objects; ++j) {
        if (Object_Get(j) == nullptr) continue;
        WalkChain(j, seen, ++mark, [&](int32_t s, const CObject*) {
            if (s >= 0 && s < objects) answers[size_t(s)].push_back(j);
        });
    }
    std::vector<std::vector<int32_t>> own(seen.size());
    for (int32_t i = 0; i < objects; ++i) {
        if (const CObject* o = Object_Get(i)) own[size_t(i)] = OwnSubtypes(o, EVENT_COLLISION);
    }

    std::vector<CollisionPair> pairs;
    std::unordered_set<uint64_t> listed;
    std::vector<uint32_t> takenSubtype(seen.size(), 0);
    std::vector<int32_t> others;
    for (int32_t i = 0; i < objects; ++i) {
        CObject* a = Object_Get(i);
        if (a == nullptr) continue;
        others.clear();
        const uint32_t subtypeMark = ++mark;
        WalkChain(i, seen, ++mark, [&](int32_t o, const CObject* chained) {
            const std::vector<int32_t>& subtypes =
                o >= 0 && o < objects ? own[size_t(o)] : OwnSubtypes(chained, EVENT_COLLISION);
            for (int32_t s : subtypes) {
                if (s >= objects || takenSubtype[size_t(s)] == subtypeMark) continue;
                takenSubtype[size_t(s)] = subtypeMark;
                others.insert(others.end(), answers[size_t(s)].begin(), answers[size_t(s)].end());
            }
        });
        std::sort(others.begin(), others.end());
        others.erase(std::unique(others.begin(), others.end()), others.end());
        for (int32_t j : others) {
            const uint64_t key = (uint64_t(uint32_t(std::min(i, j))) << 32) | uint32_t(std::max(i, j));
            if (!listed.insert(key).second) continue;
            pairs.push_back(CollisionPair{i, j, a, Object_Get(j)});
        }
    }
    // One block, its capacity a whole number of growth steps.
    const int32_t count = static_cast<int32_t>(pairs.size());
    if (count > g_PairCapacity) {
        g_PairCapacity = (count + kGrowth - 1) / kGrowth * kGrowth;
        g_Pairs =
            static_cast<CollisionPair*>(MEM_REALLOC(g_Pairs, int64_t{g_PairCapacity} * int64_t{sizeof(CollisionPair)}));
    }
    if (count > 0) std::memcpy(g_Pairs, pairs.data(), pairs.size() * sizeof(CollisionPair));
    g_PairCount = count;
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
