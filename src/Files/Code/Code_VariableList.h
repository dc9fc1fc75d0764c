// CVariableList: the variables of a ZZObjectBase that have no slot, in a fixed
// 64-bucket chained hash keyed by variable id, by name, or (script-object
// layer) by any value. Nodes come from one process-wide free list shared by
// every list and are never given back to the system.
//
// A list owns copies of its keys and values (strings and arrays by reference
// count). Callers look up before they insert, so a list never holds two nodes
// for one key. Thread: main thread only; the free list is unlocked.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

struct VariableListNode {
    VariableListNode* next;  // next node of the same bucket
    VariableListNode* link;  // next node of the free list while free
    RValue key;              // KIND_INT32 id, KIND_STRING name, or any value
    RValue value;
    uint32_t hash;  // bucket = hash & 63
};

struct VariableListIterator {
    VariableListNode* current;  // null at the end of the walk
    int32_t bucket;
    int32_t end;
};

class CVariableList {
  public:
    static constexpr int32_t kBucketCount = 64;

    CVariableList();
    virtual ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    // Pushes node at the head of its bucket.
    void Insert(VariableListNode* node);
    VariableListNode* FindId(int32_t id) const;
    bool Contains(int32_t id) const { return FindId(id) != nullptr; }
    VariableListNode* FindName(const char* name) const;
    VariableListNode* FindKey(const RValue& key) const;

    // Reads variable id (element arrayIndex, or the whole value for
    // ARRAY_INDEX_NONE) into out, which must hold nothing to release. Missing:
    // real 0 and true, or real 12345678.9 and false when the game option that
    // makes unset reads fail is on.
    bool GetValue(int32_t id, int32_t arrayIndex, RValue* out);
    // Stores value into variable id, creating it when missing.
    void SetValue(int32_t id, int32_t arrayIndex, const RValue* value);

    // Node makers; the node is not inserted.
    static VariableListNode* NewIdNode(int32_t id);
    static VariableListNode* NewNameNode(const char* name);
    static VariableListNode* NewKeyNode(const RValue& key);
    static VariableListNode* NewNode(const RValue& key, const RValue& value);
    static VariableListNode* CopyNode(const VariableListNode* source);

    // Unlinks node from this list, releases its key and value and returns it
    // to the free list. The node must belong to this list.
    void RemoveNode(VariableListNode* node);
    void Clear();
    // Clears this list, then holds copies of every node of source.
    void CopyFrom(const CVariableList& source);

    // Starts a walk over every node (bucket by bucket, newest first in each).
    void IteratorStart(VariableListIterator* it) const;
    // Advances it and returns the new current node (null at the end).
    VariableListNode* IteratorNext(VariableListIterator* it) const;

    // Save form: count, then (name, value) pairs. Deserialise warns about and
    // skips names the game does not have; it returns false, keeping what it
    // read, when the record is damaged or truncated.
    void Serialise(IValueBuffer* buffer) const;
    bool Deserialise(IValueBuffer* buffer);

    VariableListNode* buckets[kBucketCount];
    VariableListNode* lastAdded;  // kept by every insertion; not read
    int32_t count;
};

// The game option bit 0x400000: reads of unset variables fail. Set by the
// options module once the game's options are loaded.
void VariableList_SetUnsetReadsFail(bool on);
// Nodes currently on the shared free list (tests and diagnostics).
int32_t VariableList_FreeNodeCount();
