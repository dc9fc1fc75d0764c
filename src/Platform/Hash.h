// CHashMap: a chained hash map from 32-bit integer keys to value pointers.
// The bucket of a key is key & mask (keys are not otherwise hashed), so ids
// handed out in sequence spread evenly. The bucket count is fixed for the life
// of the map: it never rehashes. Buckets and elements are MemoryManager
// blocks; the values belong to the caller and are disposed of only by Delete
// and Clear, by the mode the caller passes. Not thread-safe.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

// Dispose modes of CHashMap::Delete / CHashMap::Clear (and SLinkedList::Clear).
// Any value other than 1, 2 and 3 leaves the value alone.
enum : int {
    DISPOSE_KEEP = 0,
    DISPOSE_DELETE = 1,         // delete value (virtual deleting destructor)
    DISPOSE_FREE = 2,           // MemoryManager::Free(value), no destructor
    DISPOSE_DESTRUCT_FREE = 3,  // value->~T() in place, then MemoryManager::Free(value)
};

template <typename T>
inline void DisposeValue(T* value, int mode) {
    if (value == nullptr) return;
    switch (mode) {
        case DISPOSE_DELETE:
            delete value;
            break;
        case DISPOSE_FREE:
            MEM_FREE(value);
            break;
        case DISPOSE_DESTRUCT_FREE:
            value->~T();
            MEM_FREE(value);
            break;
        default:
            break;
    }
}

template <typename T>
struct CHashMapElement {
    CHashMapElement* previous;
    CHashMapElement* next;
    int32_t key;
    T* value;
};

template <typename T>
struct CHashMapBucket {
    CHashMapElement<T>* head;
    CHashMapElement<T>* tail;
};

template <typename T>
class CHashMap;

// Walks a map bucket by bucket, each bucket from head to tail. bucketIndex is
// -1 once the walk has ended. Valid only while no element it points at is
// removed.
template <typename T>
struct CHashMapIterator {
    int32_t bucketIndex;
    CHashMapElement<T>* current;
    CHashMap<T>* map;
};

template <typename T>
class CHashMap {
  public:
    using Element = CHashMapElement<T>;
    using Iterator = CHashMapIterator<T>;

    // bucketCount must be a power of two; any other count is rounded up to
    // the next one (at least 1), so key & mask always names a bucket.
    explicit CHashMap(int32_t bucketCount) {
        int32_t n = 1;
        while (n < bucketCount && n < (1 << 30)) n <<= 1;
        buckets = static_cast<CHashMapBucket<T>*>(MEM_ALLOC_ZERO(int64_t{n} * sizeof(CHashMapBucket<T>)));
        mask = n - 1;
        count = 0;
    }
    // Frees the elements and the buckets; the values are left to their owner
    // (call Clear with a dispose mode first when the map owns them).
    ~CHashMap() {
        for (int32_t b = mask; b >= 0; --b) {
            Element* e = buckets[b].head;
            while (e != nullptr) {
                Element* next = e->next;
                MEM_FREE(e);
                e = next;
            }
        }
        MEM_FREE(buckets);
    }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // Appends a new element at the tail of the key's bucket. An existing
    // element with the same key is kept; Find and Delete reach the older one.
    Element* Insert(int32_t key, T* value) {
        auto* e = static_cast<Element*>(MEM_ALLOC(sizeof(Element)));
        CHashMapBucket<T>& b = buckets[key & mask];
        e->previous = b.tail;
        e->next = nullptr;
        e->key = key;
        e->value = value;
        if (b.tail != nullptr) {
            b.tail->next = e;
        } else {
            b.head = e;
        }
        b.tail = e;
        ++count;
        return e;
    }

    // The first inserted element with this key, or null.
    Element* FindElement(int32_t key) const {
        for (Element* e = buckets[key & mask].head; e != nullptr; e = e->next) {
            if (e->key == key) return e;
        }
        return nullptr;
    }
    T* Find(int32_t key) const {
        Element* e = FindElement(key);
        return e != nullptr ? e->value : nullptr;
    }

    // Unlinks the first element with this key, disposes of its value by mode
    // and frees the element. False when no element has the key.
    bool Delete(int32_t key, int mode) {
        Element* e = Unlink(key);
        if (e == nullptr) return false;
        DisposeValue(e->value, mode);
        MEM_FREE(e);
        return true;
    }
    // Delete that leaves the value alone.
    bool Remove(int32_t key) {
        Element* e = Unlink(key);
        if (e == nullptr) return false;
        MEM_FREE(e);
        return true;
    }

    // Empties the map from the last bucket down to the first, each chain from
    // its head, disposing of every value by mode.
    void Clear(int mode) {
        for (int32_t b = mask; b >= 0; --b) {
            Element* e = buckets[b].head;
            buckets[b].head = nullptr;
            buckets[b].tail = nullptr;
            while (e != nullptr) {
                Element* next = e->next;
                DisposeValue(e->value, mode);
                MEM_FREE(e);
                --count;
                e = next;
            }
        }
    }

    // Starts a walk at bucket 0; returns the first value, or null (and the
    // end state) for an empty map.
    T* GetIterator(Iterator& it) {
        it.bucketIndex = 0;
        it.current = nullptr;
        it.map = this;
        return NextBucket(it);
    }
    // The head of the first non-empty bucket at or after it.bucketIndex.
    static T* NextBucket(Iterator& it) {
        CHashMap* m = it.map;
        for (int32_t b = it.bucketIndex; b >= 0 && b <= m->mask; ++b) {
            if (m->buckets[b].head != nullptr) {
                it.bucketIndex = b;
                it.current = m->buckets[b].head;
                return it.current->value;
            }
        }
        it.bucketIndex = -1;
        it.current = nullptr;
        return nullptr;
    }
    static T* IteratorNext(Iterator& it) {
        if (it.current == nullptr) return nullptr;
        it.current = it.current->next;
        if (it.current != nullptr) return it.current->value;
        ++it.bucketIndex;
        return NextBucket(it);
    }

    CHashMapBucket<T>* buckets;
    int32_t mask;   // bucket count - 1
    int32_t count;  // number of elements

    // Unlinks this very element (one the map holds) and frees it, leaving
    // the value alone: for owners that keep their elements, when several
    // share a key.
    void RemoveElement(Element* e) {
        UnlinkElement(e);
        MEM_FREE(e);
    }

  private:
    Element* Unlink(int32_t key) {
        Element* e = FindElement(key);
        if (e != nullptr) UnlinkElement(e);
        return e;
    }
    void UnlinkElement(Element* e) {
        CHashMapBucket<T>& b = buckets[e->key & mask];
        if (e->previous != nullptr) {
            e->previous->next = e->next;
        } else {
            b.head = e->next;
        }
        if (e->next != nullptr) {
            e->next->previous = e->previous;
        } else {
            b.tail = e->previous;
        }
        --count;
    }
};
