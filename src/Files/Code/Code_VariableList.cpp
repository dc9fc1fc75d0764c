/*
 * Keeps variables as nodes in 64 bucket chains, each node filed under the low six bits of its
 * stored hash. A write looks the id up first and makes a node only when that fails; a read of a
 * missing id inserts nothing. Nodes come from a shared free list, and removing or clearing
 * releases their contents and puts them back there. Makers and finders must compute a key's hash
 * the same way, or a stored node can't be found again. Saving writes names in place of ids, and
 * loading maps each name back to an id.
 */
#include "Files/Code/Code_VariableList.h"

#include <cstring>
#include <new>
#include <utility>

#include "Files/Base/Digest.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"
#include "Files/Base/Console.h"

namespace {

VariableListNode* g_freeNodes = nullptr;
int32_t g_freeNodeCount = 0;
bool g_unsetReadsFail = false;

constexpr double kUnsetReadValue = 12345678.9;

// A node from the free list, or a new one; links null, key and value
// undefined (the taker sets them).
VariableListNode* TakeNode() {
    // Recycled nodes went through ReleaseNode, which freed key and value, so the makers may write
    // over both fields without releasing anything.
    VariableListNode* node = g_freeNodes;
    if (node != nullptr) {
        g_freeNodes = node->link;
        --g_freeNodeCount;
    } else {
        node = new VariableListNode;
        new (&node->key) RValue();
        new (&node->value) RValue();
    }
    node->next = nullptr;
    node->link = nullptr;
    node->hash = 0;
    return node;
}

// The node must already be unlinked from its bucket: next is wiped here and link takes over as the
// chain pointer.
void ReleaseNode(VariableListNode* node) {
    node->key.Free();
    node->value.Free();
    node->next = nullptr;
    node->link = g_freeNodes;
    g_freeNodes = node;
    ++g_freeNodeCount;
}

// Overwrites v without releasing it, so v must not hold a string or array reference.
void SetReal(RValue* v, double d) {
    v->val = d;
    v->flags = 0;
    v->kind = KIND_REAL;
}

}  // namespace

void VariableList_SetUnsetReadsFail(bool on) { g_unsetReadsFail = on; }
int32_t VariableList_FreeNodeCount() { return g_freeNodeCount; }

CVariableList::CVariableList() : lastAdded(nullptr), count(0) {
    for (auto& b : buckets) b = nullptr;
}

CVariableList::~CVariableList() { Clear(); }

// Makes no duplicate check: a second node for the same key would sit in front of the older one and
// hide it from the finders.
void CVariableList::Insert(VariableListNode* node) {
    // The mask acts as a remainder because the bucket count is a power of two: hash 70 & 63 gives
    // bucket 6.
    VariableListNode*& head = buckets[node->hash & (kBucketCount - 1)];
    node->next = head;
    head = node;
    ++count;
    lastAdded = node;
}

// Relies on NewIdNode using the id itself as the hash, so id 130 is looked for in bucket 130 & 63
// = 2.
VariableListNode* CVariableList::FindId(int32_t id) const {
    // Only id keys match: a name or value key shares the bucket but its
    // payload is no id.
    for (VariableListNode* n = buckets[static_cast<uint32_t>(id) & (kBucketCount - 1)]; n != nullptr; n = n->next) {
        if (n->key.Kind() == KIND_INT32 && n->key.v32 == id) return n;
    }
    return nullptr;
}

VariableListNode* CVariableList::FindName(const char* name) const {
    if (name == nullptr) return nullptr;
    const uint32_t hash = CRC32_String(name);
    for (VariableListNode* n = buckets[hash & (kBucketCount - 1)]; n != nullptr; n = n->next) {
        // The full hash is compared first so that strcmp runs only on likely matches; strcmp is
        // still needed because two names can share a CRC.
        if (n->hash != hash || n->key.Kind() != KIND_STRING) continue;
        const char* text = n->key.GetString();
        if (text != nullptr && std::strcmp(text, name) == 0) return n;
    }
    return nullptr;
}

VariableListNode* CVariableList::FindKey(const RValue& key) const {
    // Must narrow the hash to 32 bits exactly as NewKeyNode does, since both the bucket and the
    // comparison below depend on it.
    const uint32_t hash = static_cast<uint32_t>(RValue::Hash(key));
    for (VariableListNode* n = buckets[hash & (kBucketCount - 1)]; n != nullptr; n = n->next) {
        if (n->hash == hash && RValue::Equals(n->key, key)) return n;
    }
    return nullptr;
}

bool CVariableList::GetValue(int32_t id, int32_t arrayIndex, RValue* out) {
    // Cleared before the lookup, so that an error left by an earlier access is not taken for one
    // of this read.
    ArrayAccessError.outOfRange = false;
    ArrayAccessError.targetMissing = false;
    VariableListNode* node = FindId(id);
    if (node != nullptr) return ZZArrayGet(out, &node->value, arrayIndex);
    if (g_unsetReadsFail) {
        SetReal(out, kUnsetReadValue);
        return false;
    }
    SetReal(out, 0.0);
    return true;
}

void CVariableList::SetValue(int32_t id, int32_t arrayIndex, const RValue* value) {
    ArrayAccessError.outOfRange = false;
    VariableListNode* node = FindId(id);
    if (node == nullptr) {
        node = NewIdNode(id);
        Insert(node);
    }
    // A node made just above holds real 0 here, so an indexed write starts from that and not from
    // an undefined value.
    ZZSetIndexed(&node->value, value, arrayIndex);
}

VariableListNode* CVariableList::NewIdNode(int32_t id) {
    VariableListNode* node = TakeNode();
    // Zeroing all 64 bits first leaves no stale bits above the 32-bit id.
    node->key.v64 = 0;
    node->key.v32 = id;
    node->key.flags = 0;
    node->key.kind = KIND_INT32;
    SetReal(&node->value, 0.0);
    node->hash = static_cast<uint32_t>(id);
    return node;
}

VariableListNode* CVariableList::NewNameNode(const char* name) {
    VariableListNode* node = TakeNode();
    ZZCreateString(&node->key, name);
    SetReal(&node->value, 0.0);
    node->hash = CRC32_String(name ? name : "");
    return node;
}

// Leaves the value undefined; NewNode, or another caller, fills it in.
VariableListNode* CVariableList::NewKeyNode(const RValue& key) {
    VariableListNode* node = TakeNode();
    node->key = key;
    node->hash = static_cast<uint32_t>(RValue::Hash(key));
    return node;
}

VariableListNode* CVariableList::NewNode(const RValue& key, const RValue& value) {
    VariableListNode* node = NewKeyNode(key);
    node->value = value;
    return node;
}

VariableListNode* CVariableList::CopyNode(const VariableListNode* source) {
    VariableListNode* node = TakeNode();
    node->key = source->key;
    node->value = source->value;
    // Reusing the stored hash avoids computing it again and puts the copy in the same bucket
    // number as its source.
    node->hash = source->hash;
    return node;
}

void CVariableList::RemoveNode(VariableListNode* node) {
    // p addresses the pointer that leads to node, either the bucket head or a predecessor's next,
    // so one assignment unlinks it in both cases.
    VariableListNode** p = &buckets[node->hash & (kBucketCount - 1)];
    while (*p != nullptr && *p != node) p = &(*p)->next;
    if (*p == nullptr) return;  // not in this list: nothing to unlink
    *p = node->next;
    --count;
    // The node is about to be recycled and may turn up in another list, so lastAdded must not keep
    // pointing at it.
    if (lastAdded == node) lastAdded = nullptr;
    ReleaseNode(node);
}

void CVariableList::Clear() {
    for (auto& head : buckets) {
        VariableListNode* n = head;
        head = nullptr;
        while (n != nullptr) {
            // Read before the release, because ReleaseNode sets the node's own next to null.
            VariableListNode* next = n->next;
            ReleaseNode(n);
            n = next;
        }
    }
    lastAdded = nullptr;
    count = 0;
}

void CVariableList::CopyFrom(const CVariableList& source) {
    // Without this test a self-copy would clear the very nodes it is about to read.
    if (&source == this) return;
    Clear();
    for (VariableListNode* head : source.buckets) {
        // Insert pushes at the head, so each chain comes out reversed: A, B in the source becomes
        // B, A here.
        for (VariableListNode* n = head; n != nullptr; n = n->next) Insert(CopyNode(n));
    }
}

void CVariableList::IteratorStart(VariableListIterator* it) const {
    it->current = nullptr;
    it->end = kBucketCount;
    for (it->bucket = 0; it->bucket < it->end; ++it->bucket) {
        if (buckets[it->bucket] != nullptr) {
            it->current = buckets[it->bucket];
            return;
        }
    }
}

// Reads the current node's next, so don't remove that node before advancing: its next would be
// null and the walk would skip the rest of the bucket.
VariableListNode* CVariableList::IteratorNext(VariableListIterator* it) const {
    if (it->current == nullptr) return nullptr;
    it->current = it->current->next;
    while (it->current == nullptr) {
        if (++it->bucket >= it->end) return nullptr;
        it->current = buckets[it->bucket];
    }
    return it->current;
}

void CVariableList::Serialise(IValueBuffer* buffer) const {
    buffer->WriteInt32(count);
    for (VariableListNode* head : buckets) {
        for (VariableListNode* n = head; n != nullptr; n = n->next) {
            const char* name = n->key.Kind() == KIND_STRING
                                   ? n->key.GetString()
                                   : Code_Variable_GetName(nullptr, VARSCOPE_INSTANCE, n->key.v32);
            // A nameless entry is still written, as empty text, so that the number of pairs
            // matches the count written first.
            buffer->WriteString(name ? name : "");
            n->value.Serialise(buffer);
        }
    }
}

bool CVariableList::Deserialise(IValueBuffer* buffer) {
    Clear();
    int32_t n = 0;
    if (!buffer->ReadInt32(&n) || n < 0) return false;
    for (int32_t i = 0; i < n; ++i) {
        const char* text = buffer->ReadString();
        if (text == nullptr) return false;
        char* name = ZZStrDup(text);  // the buffer's text is valid only until its next read
        const int32_t id = Code_Variable_IdOfName(name);
        RValue value;
        // The value is read even when the name is unknown, because the buffer has to move past it
        // to reach the next pair.
        const bool ok = value.Deserialise(buffer);
        if (ok && id >= 0) {
            VariableListNode* node = NewIdNode(id);
            node->value = std::move(value);
            Insert(node);
        } else {
            if (ok) {
                g_pDebugConsole->Output("WARNING: Load game failed to find variable \"%s\"\n", name);
            }
            value.Free();
        }
        MEM_FREE(name);
        // Tested only after the name copy is freed, so a damaged value does not leak it. Entries
        // inserted earlier stay.
        if (!ok) return false;
    }
    return true;
}
