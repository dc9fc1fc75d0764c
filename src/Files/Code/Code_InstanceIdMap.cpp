// The instance id map: the 512-bucket CHashMap whose walking order (bucket by
// bucket, each from its oldest element) the room's layers follow, and beside
// it what makes entering, leaving and finding constant time however many
// instances share a bucket: each instance keeps its own element, and an
// open-addressed index gives, per id, the oldest element of that id and how
// many elements carry it.
//
// Elements that callers insert into the map directly (tests, old callers)
// are not indexed; while any exist, lookups fall back to the buckets.
#include <cstring>
#include <vector>

#include "Files/Code/Code_Instance.h"

namespace {

using Element = CHashMapElement<CInstance>;

class IdIndex {
  public:
    // The oldest indexed element of id, or null.
    Element* First(int32_t id) const {
        if (m_used == 0) return nullptr;
        for (uint32_t i = Home(id);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.count == 0) return nullptr;
            if (s.id == id) return s.first;
        }
    }
    // e was appended to the map under its key.
    void Add(Element* e) {
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        Slot& s = Locate(e->key);
        if (s.count++ == 0) {
            s.id = e->key;
            s.first = e;
            ++m_used;
        }
    }
    // e is about to be unlinked from the map; next is the element after it
    // in its bucket.
    void Remove(const Element* e) {
        Slot& s = Locate(e->key);
        if (s.count == 0) return;
        if (--s.count == 0) {
            Erase(&s);
            return;
        }
        if (s.first != e) return;
        // Another element of this id remains, later in the same bucket (a
        // bucket keeps insertion order, and e was the oldest).
        for (Element* n = e->next; n != nullptr; n = n->next) {
            if (n->key == e->key) {
                s.first = n;
                return;
            }
        }
    }
    void Clear() {
        m_slots.assign(m_slots.size(), Slot{});
        m_used = 0;
    }

  private:
    struct Slot {
        int32_t id = 0;
        int32_t count = 0;  // 0: empty slot
        Element* first = nullptr;
    };
    // Ids are handed out one after another, and rooms make, destroy and
    // look up instances in runs of them: sixteen consecutive ids share a run
    // of sixteen slots (four cache lines), so a mass removal in the order the
    // instances were made walks the table instead of jumping about a table
    // of megabytes; the runs are spread by a multiplicative hash of the rest
    // of the id, so ids with a large power-of-two stride do not pile up in
    // one place.
    uint32_t Home(int32_t id) const {
        const uint32_t u = static_cast<uint32_t>(id);
        return (((u >> 4) * 0x9E3779B1u) >> m_shift << 4 | (u & 15u)) & m_mask;
    }
    // The slot of id, or the empty slot where it would go.
    Slot& Locate(int32_t id) {
        for (uint32_t i = Home(id);; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (s.count == 0 || s.id == id) return s;
        }
    }
    // Linear probing: the entries after the gap that would no longer be
    // reached from their home slot move into it.
    void Erase(Slot* gone) {
        uint32_t hole = static_cast<uint32_t>(gone - m_slots.data());
        *gone = Slot{};
        --m_used;
        for (uint32_t i = (hole + 1) & m_mask; m_slots[i].count != 0; i = (i + 1) & m_mask) {
            const uint32_t home = Home(m_slots[i].id);
            // Moves when the home lies cyclically outside (hole, i].
            if (((i - home) & m_mask) >= ((i - hole) & m_mask)) {
                m_slots[hole] = m_slots[i];
                m_slots[i] = Slot{};
                hole = i;
            }
        }
    }
    void Grow() {
        std::vector<Slot> old = std::move(m_slots);
        const size_t size = old.empty() ? 64 : old.size() * 2;
        m_slots.assign(size, Slot{});
        m_mask = static_cast<uint32_t>(size - 1);
        // The hash's top bits pick one of size / 16 runs.
        m_shift = 32 + 4;
        for (size_t n = size; n > 1; n >>= 1) --m_shift;
        m_used = 0;
        for (const Slot& s : old) {
            if (s.count == 0) continue;
            Slot& t = Locate(s.id);
            t = s;
            ++m_used;
        }
    }

    std::vector<Slot> m_slots;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    size_t m_used = 0;
};

IdIndex& Index() {
    static IdIndex index;
    return index;
}

// Elements entered through Instance_EnterIdMap, still in the map.
int32_t g_indexed = 0;
// Set while Instance_DeleteAll empties the map: nothing is in it any more.
bool g_emptying = false;

// True while every element of the map is indexed.
bool AllIndexed() { return g_emptying || g_indexed == InstanceIdMap().count; }

// The element holding this very instance when it was inserted directly.
Element* UnindexedElementOf(const CInstance* instance) {
    if (AllIndexed()) return nullptr;
    CHashMap<CInstance>& map = InstanceIdMap();
    for (Element* e = map.buckets[instance->id & map.mask].head; e != nullptr; e = e->next) {
        if (e->value == instance) return e;
    }
    return nullptr;
}

}  // namespace

CHashMap<CInstance>& InstanceIdMap() {
    static CHashMap<CInstance> map(512);
    return map;
}

bool Instance_InIdMap(const CInstance* instance) {
    return instance->idMapElement != nullptr || UnindexedElementOf(instance) != nullptr;
}

void Instance_EnterIdMap(CInstance* instance) {
    if (Instance_InIdMap(instance)) return;
    Element* e = InstanceIdMap().Insert(instance->id, instance);
    instance->idMapElement = e;
    Index().Add(e);
    ++g_indexed;
}

bool Instance_LeaveIdMap(CInstance* instance) {
    // CHashMap removes by key only, which would take the first element of
    // that id: the wrong one when two instances share it.
    if (Element* e = instance->idMapElement) {
        Index().Remove(e);
        --g_indexed;
        instance->idMapElement = nullptr;
        InstanceIdMap().RemoveElement(e);
        return true;
    }
    Element* e = UnindexedElementOf(instance);
    if (e == nullptr) return false;
    InstanceIdMap().RemoveElement(e);
    return true;
}

CInstance* Instance_Find(int32_t id) {
    if (!AllIndexed()) return InstanceIdMap().Find(id);
    const Element* e = Index().First(id);
    return e != nullptr ? e->value : nullptr;
}

void Instance_DeleteAll() {
    // As CHashMap::Clear does: from the last bucket down, each chain unhooked
    // before its instances are deleted, so a destructor's own look into the
    // map finds nothing to remove.
    CHashMap<CInstance>& map = InstanceIdMap();
    Index().Clear();
    g_indexed = 0;
    g_emptying = true;
    for (int32_t b = map.mask; b >= 0; --b) {
        Element* e = map.buckets[b].head;
        map.buckets[b].head = nullptr;
        map.buckets[b].tail = nullptr;
        while (e != nullptr) {
            Element* next = e->next;
            CInstance* instance = e->value;
            MEM_FREE(e);
            --map.count;
            if (instance != nullptr) {
                instance->idMapElement = nullptr;
                delete instance;
            }
            e = next;
        }
    }
    g_emptying = false;
}
