#include "Files/Support/Support_DS_Map.h"

#include <cstddef>
#include <cstring>

#include "Files/Base/Digest.h"
#include "Platform/MemoryManager.h"

namespace {

// The largest bucket count the hash map allocates.
constexpr int32_t kMaxBuckets = 1 << 30;

// A hash element and its entry in one block, so an insertion costs one
// allocation. The element comes first: freeing the element frees the entry.
struct MapNode {
    CHashMapElement<CDS_MapEntry> element;
    CDS_MapEntry entry;
};
static_assert(offsetof(MapNode, element) == 0);

void FreeNode(CHashMapElement<CDS_MapEntry>* e) {
    e->value->key.Free();
    e->value->value.Free();
    MEM_FREE(e);
}

// Key equality of the find-next / find-previous walk: the stored key's kind
// against the given key's whole kind word, reals exactly, int64 by payload,
// strings by text when both have a record.
bool WalkEquals(const RValue& stored, const RValue& key) {
    if ((stored.kind & KIND_MASK) != key.kind) return false;
    switch (key.kind) {
        case KIND_REAL:
            return stored.val == key.val;
        case KIND_INT64:
            return stored.v64 == key.v64;
        case KIND_STRING: {
            if (stored.pString == nullptr || key.pString == nullptr) return false;
            const char* a = stored.pString->text ? stored.pString->text : "";
            const char* b = key.pString->text ? key.pString->text : "";
            return std::strcmp(a, b) == 0;
        }
        default:
            return false;
    }
}

}  // namespace

CDS_Map::CDS_Map(int32_t bucketCount) : m_tag(DsNested_NewTag()) {
    if (bucketCount < 1) bucketCount = kDefaultBuckets;
    if (bucketCount > kMaxBuckets) bucketCount = kMaxBuckets;
    m_hash = new CHashMap<CDS_MapEntry>(bucketCount);
    // The hash map rounds its bucket array up to a power of two; the bucket of
    // a key stays hash & (count - 1), so a count that is not a power of two
    // leaves some buckets unused, as stored maps and their order expect.
    m_hash->mask = bucketCount - 1;
}

CDS_Map::~CDS_Map() {
    Clear();
    delete m_hash;
}

uint32_t CDS_Map::KeyHash(const RValue* key) {
    if (key->kind == KIND_STRING) return key->pString ? key->pString->TextCrc() : CRC32_String(nullptr);
    return CRC32_Bytes(&key->v64, sizeof key->v64);
}

CDS_Map::Element* CDS_Map::FindElement(const RValue* key, uint32_t hash) const {
    const int32_t h = static_cast<int32_t>(hash);
    for (Element* e = m_hash->buckets[h & m_hash->mask].head; e != nullptr; e = e->next) {
        if (e->key != h) continue;
        // A shared text record is the common case for script keys; Equals
        // gives the same answer, after a call.
        const RValue& stored = e->value->key;
        if ((stored.kind & KIND_MASK) == KIND_STRING && (key->kind & KIND_MASK) == KIND_STRING &&
            stored.pString == key->pString)
            return e;
        if (RValue::Equals(stored, *key)) return e;
    }
    return nullptr;
}

CDS_MapEntry* CDS_Map::FindEntry(const RValue* key) const {
    Element* e = FindElement(key, KeyHash(key));
    return e != nullptr ? e->value : nullptr;
}

void CDS_Map::Insert(const RValue* key, const RValue* value, uint32_t hash) {
    auto* node = static_cast<MapNode*>(MEM_ALLOC(sizeof(MapNode)));
    std::memset(static_cast<void*>(&node->entry), 0, sizeof node->entry);
    node->entry.key = *key;
    node->entry.value = *value;
    Element* e = &node->element;
    e->key = static_cast<int32_t>(hash);
    e->value = &node->entry;
    e->next = nullptr;
    CHashMapBucket<CDS_MapEntry>& b = m_hash->buckets[e->key & m_hash->mask];
    e->previous = b.tail;
    if (b.tail != nullptr) {
        b.tail->next = e;
    } else {
        b.head = e;
    }
    b.tail = e;
    ++m_hash->count;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
    const uint32_t hash = KeyHash(key);
    if (FindElement(key, hash) != nullptr) return false;
    Insert(key, value, hash);
    return true;
}

bool CDS_Map::AddEntry(const char* keyText, double real, const char* text) {
    RValue key;
    ZZCreateString(&key, keyText);
    RValue value;
    if (text != nullptr) {
        ZZCreateString(&value, text);
    } else {
        value.kind = KIND_REAL;
        value.val = real;
    }
    const bool added = Add(&key, &value);
    key.Free();
    value.Free();
    return added;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous) {
    const uint32_t hash = KeyHash(key);
    if (Element* e = FindElement(key, hash)) {
        if (previous != nullptr) *previous = e->value->value;
        e->value->key = *key;
        e->value->value = *value;
        return;
    }
    if (previous != nullptr) *previous = *value;
    Insert(key, value, hash);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
    const uint32_t hash = KeyHash(key);
    if (Element* e = FindElement(key, hash)) {
        e->value->value = *value;
        return true;
    }
    Insert(key, value, hash);
    return false;
}

void CDS_Map::Unlink(Element* e) {
    CHashMapBucket<CDS_MapEntry>& b = m_hash->buckets[e->key & m_hash->mask];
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
    --m_hash->count;
}

bool CDS_Map::Delete(const RValue* key) {
    Element* e = FindElement(key, KeyHash(key));
    if (e == nullptr) return false;
    Unlink(e);
    FreeNode(e);
    return true;
}

CDS_Map::Element* CDS_Map::FirstElement() const {
    for (int32_t b = 0; b <= m_hash->mask; ++b) {
        if (m_hash->buckets[b].head != nullptr) return m_hash->buckets[b].head;
    }
    return nullptr;
}

CDS_Map::Element* CDS_Map::NextElement(const Element* e) const {
    if (e->next != nullptr) return e->next;
    for (int32_t b = (e->key & m_hash->mask) + 1; b <= m_hash->mask; ++b) {
        if (m_hash->buckets[b].head != nullptr) return m_hash->buckets[b].head;
    }
    return nullptr;
}

CDS_MapEntry* CDS_Map::FindFirst() const {
    Element* e = FirstElement();
    return e != nullptr ? e->value : nullptr;
}

CDS_MapEntry* CDS_Map::FindLast() const {
    for (int32_t b = m_hash->mask; b >= 0; --b) {
        if (m_hash->buckets[b].tail != nullptr) return m_hash->buckets[b].tail->value;
    }
    return nullptr;
}

CDS_MapEntry* CDS_Map::FindNext(const RValue* key) const {
    for (Element* e = FirstElement(); e != nullptr; e = NextElement(e)) {
        if (WalkEquals(e->value->key, *key)) {
            Element* next = NextElement(e);
            return next != nullptr ? next->value : nullptr;
        }
    }
    return nullptr;
}

CDS_MapEntry* CDS_Map::FindPrevious(const RValue* key) const {
    Element* before = nullptr;
    for (Element* e = FirstElement(); e != nullptr; e = NextElement(e)) {
        if (WalkEquals(e->value->key, *key)) return before != nullptr ? before->value : nullptr;
        before = e;
    }
    return nullptr;
}

void CDS_Map::RemoveAll() {
    if (m_hash->count == 0) return;
    for (int32_t b = 0; b <= m_hash->mask; ++b) {
        Element* e = m_hash->buckets[b].head;
        m_hash->buckets[b].head = nullptr;
        m_hash->buckets[b].tail = nullptr;
        while (e != nullptr) {
            Element* next = e->next;
            FreeNode(e);
            e = next;
        }
    }
    m_hash->count = 0;
}

void CDS_Map::Clear() {
    // A nested container may lead back here through its own marks; while the
    // flag is up this map is not destroyed from under the walk.
    const bool wasClearing = m_clearing;
    m_clearing = true;
    if (DsNested_Tables() != nullptr) {
        for (Element* e = FirstElement(); e != nullptr; e = NextElement(e)) DsNested_Destroy(e->value->value);
    }
    RemoveAll();
    m_clearing = wasClearing;
}

void CDS_Map::Copy(const CDS_Map* source) {
    if (source == this) return;
    RemoveAll();
    if (source == nullptr) return;
    for (Element* e = source->FirstElement(); e != nullptr; e = source->NextElement(e))
        Insert(&e->value->key, &e->value->value, static_cast<uint32_t>(e->key));
}
