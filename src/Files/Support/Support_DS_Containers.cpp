#include "Files/Support/Support_DS_Containers.h"

#include <cstring>
#include <utility>

#include "Files/Base/Common.h"
#include "Platform/MemoryManager.h"

namespace {

// An argument that may point into the storage about to grow (a caller passing
// one of the container's own elements) is copied out first.
class StableArg {
  public:
    StableArg(const RValue* value, const RValue* storage) : m_value(value) {
        if (storage == nullptr) return;
        const int64_t slots = MemoryManager::BlockSize(storage) / static_cast<int64_t>(sizeof(RValue));
        if (value >= storage && value < storage + slots) {
            m_copy = *value;
            m_value = &m_copy;
        }
    }
    const RValue* get() const { return m_value; }
    ~StableArg() { m_copy.Free(); }

  private:
    const RValue* m_value;
    RValue m_copy;
};

// The copy rule of every container but the map: the storage grows to the
// source's capacity, takes it, and each of its slots, live or not, is released
// and replaced by a copy of the source's slot.
void CopyStorage(RValue** values, int32_t* capacity, const RValue* source, int32_t sourceCapacity) {
    if (sourceCapacity > 0) DsStorage_Grow(values, sourceCapacity);
    *capacity = sourceCapacity;
    for (int32_t i = 0; i < sourceCapacity; ++i) (*values)[i] = source[i];
}

// The storage size after a growth from `slots` that must hold `needed`:
// half as much again, and at least `needed`. A fixed step of 16 would copy
// the whole block every 16 stores, so that filling one with n values cost
// n^2 / 32 slot copies; half the size keeps a store's cost constant on
// average. Growth stops at the most slots a block holds; a need past that
// goes to the memory manager's out-of-memory report.
int64_t GrownSlots(int32_t slots, int64_t needed) {
    int64_t grown = int64_t{slots} + slots / 2;
    if (grown > kDsMaxSlots) grown = kDsMaxSlots;
    return grown < needed ? needed : grown;
}

// The growth step of the stacks and priority queues: when `used` reaches the
// capacity, the storage grows (16, 32, 48, 72, 108, ...). Returns the new
// capacity, or 0 when no growth was needed.
int32_t GrowWhenFull(RValue** values, int32_t* capacity, int32_t used) {
    if (used < *capacity) return 0;
    const int64_t slots = GrownSlots(*capacity, int64_t{used} + 16);
    DsStorage_Grow(values, slots);
    *capacity = static_cast<int32_t>(slots);
    return *capacity;
}

void SwapBits(RValue* a, RValue* b) {
    RValue t;
    std::memcpy(static_cast<void*>(&t), a, sizeof(RValue));
    std::memcpy(static_cast<void*>(a), b, sizeof(RValue));
    std::memcpy(static_cast<void*>(b), &t, sizeof(RValue));
}

}  // namespace

// -------------------------------------------------------------------- stack

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value) {
    StableArg arg(value, m_values);
    GrowWhenFull(&m_values, &m_capacity, m_count);
    m_values[m_count] = *arg.get();
    ++m_count;
}

RValue* CDS_Stack::Pop() {
    if (m_count == 0) return nullptr;
    --m_count;
    return &m_values[m_count];
}

RValue* CDS_Stack::Top() { return m_count == 0 ? nullptr : &m_values[m_count - 1]; }

void CDS_Stack::Clear() {
    DsStorage_Free(&m_values);
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    m_count = source->m_count;
    CopyStorage(&m_values, &m_capacity, source->m_values, source->m_capacity);
}

// -------------------------------------------------------------------- queue

CDS_Queue::~CDS_Queue() {
    DsStorage_Free(&m_values);
    m_start = m_end = m_capacity = m_slots = 0;
}

void CDS_Queue::Reserve(int32_t capacity) {
    if (capacity <= m_slots) return;
    const int64_t slots = GrownSlots(m_slots, capacity);
    DsStorage_Grow(&m_values, slots);
    m_slots = static_cast<int32_t>(slots);
}

void CDS_Queue::Enqueue(const RValue* value) {
    StableArg arg(value, m_values);
    if (m_end >= m_capacity) {
        // The stored capacity steps by 16, whatever the storage holds.
        m_capacity = m_end + 16;
        Reserve(m_capacity);
    }
    m_values[m_end] = *arg.get();
    ++m_end;
}

RValue* CDS_Queue::Dequeue() {
    if (m_start == m_end) return nullptr;
    const int32_t head = m_start;
    ++m_start;
    if (m_start > 16 && m_end / 2 < m_start) {
        // The slots written all lie below the head just taken, so it stays
        // readable.
        const int32_t size = m_end - m_start;
        for (int32_t i = 0; i < size; ++i) m_values[i] = m_values[m_start + i];
        m_end = size;
        m_start = 0;
    }
    return &m_values[head];
}

RValue* CDS_Queue::Head() { return m_start == m_end ? nullptr : &m_values[m_start]; }
RValue* CDS_Queue::Tail() { return m_start == m_end ? nullptr : &m_values[m_end - 1]; }

void CDS_Queue::Clear() {
    m_start = 0;
    m_end = 0;
    for (int32_t i = 0; i < m_slots; ++i) m_values[i].Free();
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    m_end = source->m_end;
    m_start = source->m_start;
    Reserve(source->m_capacity);
    CopyStorage(&m_values, &m_capacity, source->m_values, source->m_capacity);
}

// --------------------------------------------------------------------- list

CDS_List::CDS_List() : m_tag(DsNested_NewTag()) {}

CDS_List::~CDS_List() {
    Clear();
    DsStorage_Free(&m_values);
    m_capacity = 0;
}

void CDS_List::GrowTo(int64_t slots) {
    DsStorage_Grow(&m_values, slots);
    m_capacity = static_cast<int32_t>(slots);
}

void CDS_List::Add(const RValue* value) {
    StableArg arg(value, m_values);
    if (m_count >= m_capacity) GrowTo(int64_t{m_count} + (m_capacity / 8 > 16 ? m_capacity / 8 : 16));
    m_values[m_count] = *arg.get();
    ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue* value) {
    if (index < 0 || index > m_count) return;
    StableArg arg(value, m_values);
    if (m_count >= m_capacity) GrowTo(int64_t{m_count} + 16);
    // Slot count lies outside the list; whatever it still holds goes before
    // the elements move over it.
    m_values[m_count].Free();
    std::memmove(static_cast<void*>(&m_values[index + 1]), &m_values[index],
                 static_cast<size_t>(m_count - index) * sizeof(RValue));
    std::memset(static_cast<void*>(&m_values[index]), 0, sizeof(RValue));
    m_values[index] = *arg.get();
    ++m_count;
}

RValue* CDS_List::Set(int32_t index, const RValue* value, RValue* previous) {
    if (index < 0) return nullptr;
    StableArg arg(value, m_values);
    if (index >= m_count) {
        if (int64_t{index} + 1 + 16 > kDsMaxSlots) {
            Ds_ReportError("ds_list_set: index %d is beyond what a list can hold\n", index);
            return nullptr;
        }
        m_count = index + 1;
    }
    if (m_count >= m_capacity) GrowTo(int64_t{m_count} + 16);
    RValue& slot = m_values[index];
    if (previous != nullptr) *previous = slot;
    slot = *arg.get();
    return previous;
}

void CDS_List::Replace(int32_t index, const RValue* value) {
    if (index < 0 || index >= m_count) return;
    m_values[index] = *value;
}

void CDS_List::Delete(int32_t index) {
    if (index < 0 || index >= m_count) return;
    m_values[index].Free();
    std::memmove(static_cast<void*>(&m_values[index]), &m_values[index + 1],
                 static_cast<size_t>(m_count - index - 1) * sizeof(RValue));
    std::memset(static_cast<void*>(&m_values[m_count - 1]), 0, sizeof(RValue));
    --m_count;
}

RValue* CDS_List::GetValue(int32_t index) {
    if (index < 0 || index >= m_count) return nullptr;
    return &m_values[index];
}

int32_t CDS_List::FindIndex(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (CompareValues(&m_values[i], value, g_DsEpsilon) == 0) return i;
    }
    return -1;
}

void CDS_List::Sort(bool ascending) {
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j >= 1; --j) {
            const int c = CompareValues(&m_values[j - 1], &m_values[j], g_DsEpsilon);
            if ((c > 0) != ascending) break;
            SwapBits(&m_values[j - 1], &m_values[j]);
        }
    }
}

void CDS_List::Shuffle() {
    const int64_t swaps = int64_t{8} * m_count;
    for (int64_t i = 1; i <= swaps; ++i) {
        const uint32_t a = Random_Int(m_count);
        const uint32_t b = Random_Int(m_count);
        SwapBits(&m_values[a], &m_values[b]);
    }
}

void CDS_List::Clear() {
    // A nested container may lead back here through its own marks; while the
    // flag is up this list is not destroyed from under the loop.
    const bool wasClearing = m_clearing;
    m_clearing = true;
    for (int32_t i = 0; i < m_count; ++i) {
        DsNested_Destroy(m_values[i]);
        m_values[i].kind &= KIND_MASK;
        m_values[i].Free();
    }
    m_count = 0;
    m_clearing = wasClearing;
}

void CDS_List::Copy(const CDS_List* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    m_count = source->m_count;
    CopyStorage(&m_values, &m_capacity, source->m_values, source->m_capacity);
}

// ----------------------------------------------------------- priority queue

CDS_Priority::~CDS_Priority() { Clear(); }

int32_t CDS_Priority::Match(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (CompareValues(&m_values[i], value, g_DsEpsilon) == 0) return i;
    }
    return -1;
}

int32_t CDS_Priority::Extreme(int sign) const {
    int32_t m = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        const int c = CompareValues(&m_priorities[i], &m_priorities[m], g_DsEpsilon);
        if (sign < 0 ? c < 0 : c > 0) m = i;
    }
    return m;
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    StableArg v(value, m_values);
    StableArg p(priority, m_priorities);
    if (int32_t grown = GrowWhenFull(&m_values, &m_valueCapacity, m_count)) {
        DsStorage_Grow(&m_priorities, grown);
        m_priorityCapacity = grown;
    }
    m_values[m_count] = *v.get();
    m_priorities[m_count] = *p.get();
    ++m_count;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    const int32_t i = Match(value);
    if (i >= 0) m_priorities[i] = *priority;
}

void CDS_Priority::DeleteValue(const RValue* value) {
    const int32_t i = Match(value);
    if (i < 0) return;
    m_values[i].Free();
    m_priorities[i].Free();
    m_values[i] = m_values[m_count - 1];
    m_priorities[i] = m_priorities[m_count - 1];
    --m_count;
}

void CDS_Priority::TakeOut(int32_t m, RValue* result) {
    *result = m_values[m];
    m_values[m].Free();
    m_priorities[m].Free();
    const int32_t last = m_count - 1;
    if (m != last) {
        // A move, so the last slot must not keep a second reference.
        std::memcpy(static_cast<void*>(&m_values[m]), &m_values[last], sizeof(RValue));
        std::memcpy(static_cast<void*>(&m_priorities[m]), &m_priorities[last], sizeof(RValue));
        std::memset(static_cast<void*>(&m_values[last]), 0, sizeof(RValue));
        std::memset(static_cast<void*>(&m_priorities[last]), 0, sizeof(RValue));
    }
    --m_count;
}

void CDS_Priority::DeleteMin(RValue* result) {
    result->Free();
    result->kind = KIND_REAL;
    if (m_count == 0) return;
    TakeOut(Extreme(-1), result);
}

void CDS_Priority::DeleteMax(RValue* result) {
    result->Free();
    result->kind = KIND_REAL;
    if (m_count == 0) return;
    TakeOut(Extreme(1), result);
}

RValue* CDS_Priority::FindMin() { return m_count == 0 ? nullptr : &m_values[Extreme(-1)]; }
RValue* CDS_Priority::FindMax() { return m_count == 0 ? nullptr : &m_values[Extreme(1)]; }

RValue* CDS_Priority::FindPriority(const RValue* value) {
    const int32_t i = Match(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

void CDS_Priority::Clear() {
    DsStorage_Free(&m_values);
    DsStorage_Free(&m_priorities);
    m_count = 0;
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    if (source == this) return;
    if (source == nullptr) {
        Clear();
        return;
    }
    m_count = source->m_count;
    CopyStorage(&m_values, &m_valueCapacity, source->m_values, source->m_valueCapacity);
    CopyStorage(&m_priorities, &m_priorityCapacity, source->m_priorities, source->m_priorityCapacity);
}
