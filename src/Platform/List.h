// CList: a growable list of pointers that never holds the same pointer twice.
// Owners read items[0..count) directly and empty the list by setting count to
// 0. Capacity starts at 32 and only ever doubles. The item array is a
// MemoryManager block; the pointed-to objects belong to the owner. Not
// thread-safe.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

template <typename T>
class CList {
  public:
    static constexpr int32_t kInitialCapacity = 32;

    CList() : items(static_cast<T**>(MEM_ALLOC_ZERO(kInitialCapacity * sizeof(T*)))), capacity(kInitialCapacity) {}
    ~CList() { MEM_FREE(items); }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    // Returns the index of p: its existing index when already present,
    // otherwise the slot it was appended to. A full list doubles first.
    int32_t Add(T* p) {
        if (count == capacity) {
            capacity *= 2;
            items = static_cast<T**>(MEM_REALLOC(items, int64_t{capacity} * sizeof(T*)));
        }
        for (int32_t i = 0; i < count; ++i) {
            if (items[i] == p) return i;
        }
        items[count] = p;
        return count++;
    }

    T** items;
    int32_t capacity;
    int32_t count = 0;
};

class CInstance;

// The with-blocks' scratch instance list (main thread only). Created with 32
// slots on first call; the same list is returned until ZZFreeInstanceList.
CList<CInstance>* ZZEnsureInstanceList();
// Frees the scratch list at interpreter shutdown; a later ZZEnsureInstanceList
// makes a new one.
void ZZFreeInstanceList();
