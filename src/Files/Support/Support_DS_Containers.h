// The ds_stack, ds_queue, ds_list and ds_priority containers.
//
// Ownership and pointer results follow the shared container rules in
// Support_Data_Structures.h. Comparisons use CompareValues with g_DsEpsilon.
// Copying a container onto itself leaves it as it is.
//
// Thread: main thread only.
#pragma once

#include "Files/Support/Support_Data_Structures.h"

class CDS_Stack {
  public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    // The former top, which stays in its slot; null when empty.
    RValue* Pop();
    RValue* Top();
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Releases every value and frees the storage.
    void Clear();
    // Null clears.
    void Copy(const CDS_Stack* source);

    // Text form (Support_DS_Text.h): a new NUL-terminated hex text in a
    // MemoryManager block that the caller frees.
    char* WriteText() const;
    // Rebuilds the container from a text; false, with the container
    // unchanged, for a text of another kind or a damaged one.
    bool ReadText(const char* text, bool legacy);

    int32_t Capacity() const { return m_capacity; }
    // Slot i of the storage, live or not (i below Capacity()).
    const RValue* Slot(int32_t i) const { return &m_values[i]; }
    RValue* SlotAt(int32_t i) { return &m_values[i]; }

  private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
};

// Slots m_start..m_end-1 hold the queue; dequeued values stay in their slots
// until compaction or a later store overwrites them.
//
// The capacity is the stored one: it grows to end + 16 whenever an enqueue
// finds end at it, and the text form and copies carry it. The storage under
// it grows faster (by half its size), so filling a queue stays linear; slots
// past the capacity are never written before the capacity covers them.
class CDS_Queue {
  public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // The former head, which stays readable until the next store; null when
    // empty. Moves the queue down to slot 0 once more than 16 slots and more
    // than half of the used range lie before the head.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    int32_t Size() const { return m_end - m_start; }
    bool Empty() const { return m_start == m_end; }
    // Releases every slot; storage and capacity stay.
    void Clear();
    void Copy(const CDS_Queue* source);

    // Text form (Support_DS_Text.h): a new NUL-terminated hex text in a
    // MemoryManager block that the caller frees.
    char* WriteText() const;
    // Rebuilds the container from a text; false, with the container
    // unchanged, for a text of another kind or a damaged one.
    bool ReadText(const char* text, bool legacy);

    int32_t Start() const { return m_start; }
    int32_t End() const { return m_end; }
    int32_t Capacity() const { return m_capacity; }
    // Slot i of the storage (Start() <= i < End() holds the queue).
    const RValue* Slot(int32_t i) const { return &m_values[i]; }
    RValue* SlotAt(int32_t i) { return &m_values[i]; }

  private:
    // Makes the capacity slots (at least) storage.
    void Reserve(int32_t capacity);

    int32_t m_end = 0;
    int32_t m_start = 0;
    int32_t m_capacity = 0;
    int32_t m_slots = 0;  // slots of storage, never below m_capacity
    RValue* m_values = nullptr;
};

class CDS_List {
  public:
    CDS_List();
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Grows by max(16, capacity / 8) slots when full.
    void Add(const RValue* value);
    // 0 <= index <= count; other indices do nothing.
    void Insert(int32_t index, const RValue* value);
    // Stores at index, extending the list when index >= count (slots in
    // between keep what the storage holds). previous, when given, receives the
    // old value and is the result. A negative index does nothing; an index the
    // storage cannot reach is refused with a non-fatal error. Both give null.
    RValue* Set(int32_t index, const RValue* value, RValue* previous = nullptr);
    void Replace(int32_t index, const RValue* value);
    void Delete(int32_t index);
    RValue* GetValue(int32_t index);
    // Lowest index whose element compares equal, or -1.
    int32_t FindIndex(const RValue* value) const;
    // Insertion sort: ascending keeps equal elements in order, descending
    // reverses them.
    void Sort(bool ascending);
    // 8 x count swaps of two slots drawn from Random_Int.
    void Shuffle();
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Destroys the nested containers that the elements name, then releases the
    // elements; storage and capacity stay.
    void Clear();
    // Null clears (with nested destruction); otherwise copies every slot of the
    // source's capacity, marks included, nested containers not.
    void Copy(const CDS_List* source);

    // Text form (Support_DS_Text.h): a new NUL-terminated hex text in a
    // MemoryManager block that the caller frees.
    char* WriteText() const;
    // Rebuilds the container from a text; false, with the container
    // unchanged, for a text of another kind or a damaged one.
    bool ReadText(const char* text, bool legacy);

    int32_t Capacity() const { return m_capacity; }
    uint32_t NestedTag() const { return m_tag; }
    bool IsClearing() const { return m_clearing; }

  private:
    void GrowTo(int64_t slots);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    uint32_t m_tag;
    bool m_clearing = false;
};

// Entries (values[i], priorities[i]) in slot order: appended, and a deletion
// moves the last entry into the vacated slot. Not kept sorted.
class CDS_Priority {
  public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // On the lowest slot whose value compares equal; nothing when none does.
    void ChangePriority(const RValue* value, const RValue* priority);
    void DeleteValue(const RValue* value);
    // result becomes the real 0, then a copy of the value taken out; ties go to
    // the lowest slot.
    void DeleteMin(RValue* result);
    void DeleteMax(RValue* result);
    RValue* FindMin();
    RValue* FindMax();
    RValue* FindPriority(const RValue* value);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);

    // Text form (Support_DS_Text.h): a new NUL-terminated hex text in a
    // MemoryManager block that the caller frees.
    char* WriteText() const;
    // Rebuilds the container from a text; false, with the container
    // unchanged, for a text of another kind or a damaged one.
    bool ReadText(const char* text, bool legacy);

    // Entry i in storage order (i below Size()): its value and its priority.
    const RValue* ValueAt(int32_t i) const { return &m_values[i]; }
    const RValue* PriorityAt(int32_t i) const { return &m_priorities[i]; }
    // The value of entry i, to store into (its priority stays).
    RValue* ValueSlot(int32_t i) { return &m_values[i]; }

  private:
    int32_t Match(const RValue* value) const;
    int32_t Extreme(int sign) const;
    void TakeOut(int32_t m, RValue* result);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
};
