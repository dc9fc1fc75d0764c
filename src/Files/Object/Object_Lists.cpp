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

// Sets list to objects, its capacity a whole number of growth steps: each
// list is written once, so a list of n objects costs n, not n*n/5 as one
// growth step per append would.
void SetList(ObjectEventList& list, const std::vector<int32_t>& objects) {
    const int32_t count = static_cast<int32_t>(objects.size());
    if (count > list.capacity) {
        list.capacity = (count + kGrowth - 1) / kGrowth * kGrowth;
        list.objects = static_cast<int32_t*>(MEM_REALLOC(list.objects, int64_t{list.capacity} * sizeof(int32_t)));
    }
    if (count > 0) std::memcpy(list.objects, objects.data(), objects.size() * sizeof(int32_t));
    list.count = count;
}

void FreeList(ObjectEventList& list) {
    MEM_FREE(list.objects);
    list = ObjectEventList{};
}

struct OwnEvent {
    int32_t type;
    int32_t subtype;
};

// What the list building reads of the object table, gathered in one walk over
// the objects: whether each index holds an object, its parent index, and the
// events its own table holds with code. The builds below then walk these
// compact arrays, not every object's tables once per event type (with a few
// thousand objects those reads are what the time goes to).
struct EventTable {
    int32_t objects = 0;
    std::vector<uint8_t> present;
    std::vector<int32_t> parent;
    std::vector<uint32_t> first;  // object i's events: events[first[i], first[i + 1])
    std::vector<OwnEvent> events;

    EventTable() {
        objects = Object_Count() > 0 ? Object_Count() : 0;
        present.assign(size_t(objects), 0);
        parent.assign(size_t(objects), -1);
        first.assign(size_t(objects) + 1, 0);
        for (int32_t i = 0; i < objects; ++i) {
            first[size_t(i)] = static_cast<uint32_t>(events.size());
            const CObject* o = Object_Get(i);
            if (o == nullptr) continue;
            present[size_t(i)] = 1;
            parent[size_t(i)] = o->m_parentIndex;
            for (int32_t type = 0; type < OBJECT_LIST_TYPES; ++type) {
                const CObjectEventRow& row = o->m_events[type];
                for (int32_t s : o->m_eventSubtypes[type]) {
                    if (s < row.count && row.entries[s] != nullptr && row.entries[s]->HasCode())
                        events.push_back(OwnEvent{type, s});
                }
            }
        }
        first[size_t(objects)] = static_cast<uint32_t>(events.size());
    }
    bool Present(int32_t i) const { return i >= 0 && i < objects && present[size_t(i)] != 0; }

    // Calls visit(index) for the object at index and then each ancestor by
    // parent index, as the inherited event lookup walks them, stopping at a
    // negative index or one that names no object; each object once, so a
    // cycle made at run time ends the walk. mark is new for every walk.
    template <typename Visit>
    void WalkChain(int32_t index, std::vector<uint32_t>& seen, uint32_t mark, Visit visit) const {
        for (; Present(index) && seen[size_t(index)] != mark; index = parent[size_t(index)]) {
            seen[size_t(index)] = mark;
            visit(index);
        }
    }
    // Calls f(subtype) for every own event of object i of that type.
    template <typename F>
    void ForEachOwn(int32_t i, int32_t type, F f) const {
        for (uint32_t k = first[size_t(i)]; k < first[size_t(i) + 1]; ++k) {
            if (events[k].type == type) f(events[k].subtype);
        }
    }
};

// Fills (type, 0 .. lastSubtype) with every existing object having the event
// itself or through a parent (CObject::HasEvent), in ascending index: each
// object's chain is walked once for all the subtypes its tables hold.
void Fill(const EventTable& t, int32_t type, int32_t lastSubtype) {
    std::vector<std::vector<int32_t>> lists(size_t(lastSubtype) + 1);
    std::vector<uint32_t> seen(size_t(t.objects), 0), taken(size_t(lastSubtype) + 1, 0);
    uint32_t mark = 0;
    for (int32_t i = 0; i < t.objects; ++i) {
        if (!t.Present(i)) continue;
        const uint32_t subtypeMark = ++mark;
        t.WalkChain(i, seen, ++mark, [&](int32_t o) {
            t.ForEachOwn(o, type, [&](int32_t s) {
                if (s > lastSubtype || taken[size_t(s)] == subtypeMark) return;
                taken[size_t(s)] = subtypeMark;
                lists[size_t(s)].push_back(i);
            });
        });
    }
    for (int32_t s = 0; s <= lastSubtype; ++s) SetList(g_Lists[type][s], lists[size_t(s)]);
}

// A pair for every object i whose events answer collisions with object j:
// its own or an ancestor's event against j or against one of j's ancestors
// (CObject::FindInheritedEvent), in the order of a walk over i and then j,
// each pair of indices once in either order. The pass walks each object's
// own instances, so every pair of concrete objects is tested once and a
// child's instances are reached through the pair of the child itself.
//
// Built from the events outwards rather than by asking every (i, j): the
// objects j that an event against s answers are s itself and its
// descendants, so the work follows the events, the parent chains and the
// pairs made (n log n for n objects with a bounded number of events and
// chain lengths).
void BuildPairs(const EventTable& t) {
    const size_t objects = size_t(t.objects);
    std::vector<uint32_t> seen(objects, 0);
    uint32_t mark = 0;
    // answers[answerFirst[s], answerFirst[s + 1]): the objects j, ascending,
    // that are s or descend from it.
    std::vector<std::pair<int32_t, int32_t>> chained;  // (s, j)
    for (int32_t j = 0; j < t.objects; ++j) {
        if (t.Present(j)) t.WalkChain(j, seen, ++mark, [&](int32_t s) { chained.emplace_back(s, j); });
    }
    std::vector<uint32_t> answerFirst(objects + 1, 0);
    for (const auto& [s, j] : chained) ++answerFirst[size_t(s) + 1];
    for (size_t s = 0; s < objects; ++s) answerFirst[s + 1] += answerFirst[s];
    std::vector<int32_t> answers(chained.size());
    {
        std::vector<uint32_t> at(answerFirst.begin(), answerFirst.end() - 1);
        for (const auto& [s, j] : chained) answers[at[size_t(s)]++] = j;  // j ascending within each s
    }

    std::vector<CollisionPair> pairs;
    std::unordered_set<uint64_t> listed;
    std::vector<uint32_t> takenSubtype(objects, 0);
    std::vector<int32_t> others;
    for (int32_t i = 0; i < t.objects; ++i) {
        if (!t.Present(i)) continue;
        others.clear();
        const uint32_t subtypeMark = ++mark;
        t.WalkChain(i, seen, ++mark, [&](int32_t o) {
            t.ForEachOwn(o, EVENT_COLLISION, [&](int32_t s) {
                if (!t.Present(s) || takenSubtype[size_t(s)] == subtypeMark) return;
                takenSubtype[size_t(s)] = subtypeMark;
                others.insert(others.end(), answers.begin() + answerFirst[size_t(s)],
                              answers.begin() + answerFirst[size_t(s) + 1]);
            });
        });
        std::sort(others.begin(), others.end());
        others.erase(std::unique(others.begin(), others.end()), others.end());
        CObject* a = Object_Get(i);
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
    const EventTable table;
    Fill(table, 0, 0);     // create
    Fill(table, 1, 0);     // destroy
    Fill(table, 2, 12);    // alarm
    Fill(table, 3, 16);    // step
    Fill(table, 5, 255);   // keyboard
    Fill(table, 6, 128);   // mouse
    Fill(table, 7, 128);   // other
    Fill(table, 8, 0);     // draw
    Fill(table, 9, 255);   // key press
    Fill(table, 10, 255);  // key release
    BuildPairs(table);
}

void ObjectLists_Free() {
    for (auto& row : g_Lists) {
        for (ObjectEventList& list : row) FreeList(list);
    }
    MEM_FREE(g_Pairs);
    g_Pairs = nullptr;
    g_PairCount = g_PairCapacity = 0;
}
