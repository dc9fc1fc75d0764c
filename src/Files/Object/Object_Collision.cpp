/*
 * Runs the collision events between instances of paired objects. HandleCollision walks the pair
 * list, collects the second object's instances in the one shared BroadPhase and asks it for
 * candidates near an instance of the first. A candidate that passes CollisionInstance goes to
 * Collide, which runs both events and, when either is solid, moves the two back before and on
 * again after. Event code may move instances, so the hash is then marked dirty and the next query
 * rebins it before answering.
 */
#include "Files/Object/Object_Collision.h"

#include <algorithm>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Object/Object_Event.h"

namespace {

constexpr int32_t kCellShift = 6;        // 64-pixel cells
constexpr int32_t kMaxCellsPerBox = 64;  // larger boxes are always candidates

// The instances of one object, binned by box. Built per pair, reused.
class BroadPhase {
  public:
    // Collects the instances of list that take part in the pass of stamp.
    void Build(SLinkedList<CInstance>& list, uint64_t stamp) {
        m_items.clear();
        for (auto* n = list.first; n != nullptr; n = n->next) {
            if (Event_TakesPart(n->value, stamp)) m_items.push_back(n->value);
        }
        m_seen.assign(m_items.size(), 0);
        m_query = 0;
        Rebin();
    }

    // Bins every collected instance by its current box.
    void Rebin() {
        m_dirty = false;
        m_large.clear();
        // A power of two, so that m_mask can stand in for a modulo, and at least twice the item
        // count: 9 items need 18, which gives 32.
        size_t buckets = 16;
        while (buckets < m_items.size() * 2) buckets <<= 1;
        m_mask = buckets - 1;
        // Counts go in one slot high, so the running sum below turns m_start[b] into the first
        // entry of bucket b and m_start[b + 1] into its end. Bucket counts of 2, 0, 3 give 0, 2,
        // 2, 5.
        m_start.assign(buckets + 1, 0);
        m_boxes.resize(m_items.size());
        for (size_t k = 0; k < m_items.size(); ++k) {
            m_boxes[k] = CellBox(m_items[k]);
            const CellRange& c = m_boxes[k];
            if (c.large) {
                m_large.push_back(static_cast<int32_t>(k));
                continue;
            }
            for (int32_t y = c.y0; y <= c.y1; ++y) {
                for (int32_t x = c.x0; x <= c.x1; ++x) ++m_start[Bucket(x, y) + 1];
            }
        }
        for (size_t b = 0; b < buckets; ++b) m_start[b + 1] += m_start[b];
        m_entries.assign(m_start[buckets], 0);
        std::vector<int32_t>& fill = m_fill;
        // Write cursors, one per bucket; m_start itself must stay intact for the queries.
        fill.assign(m_start.begin(), m_start.end() - 1);
        for (size_t k = 0; k < m_items.size(); ++k) {
            const CellRange& c = m_boxes[k];
            if (c.large) continue;
            for (int32_t y = c.y0; y <= c.y1; ++y) {
                for (int32_t x = c.x0; x <= c.x1; ++x) m_entries[fill[Bucket(x, y)]++] = static_cast<int32_t>(k);
            }
        }
    }

    void MarkDirty() { m_dirty = true; }

    // Positions (in collected order) of the instances that may touch a and
    // come after position from, ascending.
    const std::vector<int32_t>& Candidates(CInstance* a, int32_t from) {
        if (m_dirty) Rebin();
        m_out.clear();
        // A new query number invalidates all marks in m_seen without touching them. Only when the
        // counter wraps to 0 must they be erased, since an old mark could equal a number used
        // again.
        if (++m_query == 0) {
            std::fill(m_seen.begin(), m_seen.end(), 0);
            m_query = 1;
        }
        auto take = [&](int32_t k) {
            // An instance can turn up repeatedly: its box may cover several of the cells visited,
            // or two cells may hash to one bucket.
            if (k > from && m_seen[k] != m_query) {
                m_seen[k] = m_query;
                m_out.push_back(k);
            }
        };
        const CellRange c = CellBox(a);
        if (c.large) {
            for (size_t k = 0; k < m_items.size(); ++k) take(static_cast<int32_t>(k));
        } else {
            for (int32_t y = c.y0; y <= c.y1; ++y) {
                for (int32_t x = c.x0; x <= c.x1; ++x) {
                    const size_t b = Bucket(x, y);
                    for (int32_t e = m_start[b]; e < m_start[b + 1]; ++e) take(m_entries[e]);
                }
            }
            for (int32_t k : m_large) take(k);
        }
        // Buckets yield positions in hash order, but HandleCollision resumes after the last
        // position handled and so needs them ascending.
        std::sort(m_out.begin(), m_out.end());
        return m_out;
    }

    CInstance* Item(int32_t k) const { return m_items[k]; }

  private:
    struct CellRange {
        int32_t x0, y0, x1, y1;
        bool large;
    };
    static CellRange CellBox(CInstance* inst) {
        inst->UpdateBoundingBox();
        // Boxes are inclusive; two boxes that share a pixel share a cell.
        CellRange c{inst->bboxLeft >> kCellShift, inst->bboxTop >> kCellShift, inst->bboxRight >> kCellShift,
                    inst->bboxBottom >> kCellShift, false};
        const int64_t w = int64_t{c.x1} - c.x0 + 1, h = int64_t{c.y1} - c.y0 + 1;
        // A box of 8 by 8 cells is still binned; 9 by 8 makes 72 and counts as large. So does an
        // inverted box, which keeps it a candidate for CollisionInstance to decide.
        c.large = w <= 0 || h <= 0 || w * h > kMaxCellsPerBox;
        return c;
    }
    size_t Bucket(int32_t x, int32_t y) const {
        // Unsigned, so negative cells wrap with defined results. Distant cells may share a bucket,
        // which only adds candidates.
        const uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
        return h & m_mask;
    }

    std::vector<CInstance*> m_items;
    std::vector<CellRange> m_boxes;
    std::vector<int32_t> m_start, m_fill, m_entries, m_large, m_out;
    std::vector<uint32_t> m_seen;
    uint32_t m_query = 0;
    size_t m_mask = 0;
    bool m_dirty = false;
};

// The path position goes back along with x and y, so that StepPath in MoveOn does not start from
// an already advanced one.
void GoBack(CInstance* i) {
    i->SetPosition(i->xprevious, i->yprevious);
    i->SetPathPosition(i->pathPositionPrevious);
}

void MoveOn(CInstance* i) {
    i->StepPath();
    i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
}

// Both instances touch: the solid rule around the two collision events.
void Collide(CInstance* a, CInstance* b) {
    // Read once, before the events: code that changes solid does not alter how this contact is
    // finished.
    const bool solid = a->solid || b->solid;
    if (solid) {
        GoBack(a);
        GoBack(b);
    }
    PerformEventForInstance(a, b, EVENT_COLLISION, b->objectIndex);
    PerformEventForInstance(b, a, EVENT_COLLISION, a->objectIndex);
    if (solid) {
        MoveOn(a);
        MoveOn(b);
        // The events may have changed speed or position, so the step is tried again; if the two
        // still touch, they go back once more.
        if (a->CollisionInstance(b, true)) {
            GoBack(a);
            GoBack(b);
        }
    }
}

BroadPhase g_BroadPhase;

}  // namespace

void HandleCollision() {
    ProfilerSite site(PROFILE_PHASE, 0);
    int32_t pairCount = 0;
    const CollisionPair* pairs = ObjectLists_Pairs(&pairCount);
    for (int32_t p = 0; p < pairCount; ++p) {
        CObject* first = Object_Get(pairs[p].first);
        CObject* second = Object_Get(pairs[p].second);
        if (first == nullptr || second == nullptr || first->m_instances.count == 0) continue;
        const uint64_t stamp = Event_TakePassStamp();
        BroadPhase& broad = g_BroadPhase;
        broad.Build(second->m_instances, stamp);
        for (auto* n = first->m_instances.first; n != nullptr; n = n->next) {
            CInstance* a = n->value;
            int32_t from = -1;
            while (Event_TakesPart(a, stamp)) {
                // Each candidate list is taken afresh after an event, from the
                // position after the last instance handled.
                const std::vector<int32_t>& candidates = broad.Candidates(a, from);
                bool ranEvent = false;
                for (int32_t k : candidates) {
                    CInstance* b = broad.Item(k);
                    // Advances on misses too. With candidates 2, 5, 9 and a hit at 5, the next
                    // query returns only positions above 5; Rebin keeps the positions, so no b is
                    // handled twice for this a and the loop ends.
                    from = k;
                    if (!Event_TakesPart(b, stamp) || !a->CollisionInstance(b, true)) continue;
                    Collide(a, b);
                    broad.MarkDirty();
                    ranEvent = true;
                    break;
                }
                if (!ranEvent) break;
            }
        }
    }
}
