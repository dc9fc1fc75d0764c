#include "Files/Support/Support_DS_Map.h"

#include <algorithm>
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
    // The bucket of a key stays hash & (count - 1), so a count that is not a
    // power of two leaves some buckets unused, as stored maps and their order
    // expect.
    m_mask = bucketCount - 1;
    while (m_maxChains <= m_mask) m_maxChains <<= 1;
    m_lowBucket = m_mask + 1;
}

CDS_Map::~CDS_Map() {
    Clear();
    MEM_FREE(m_chainArray);
}

uint32_t CDS_Map::KeyHash(const RValue* key) {
    if (key->kind == KIND_STRING) return key->pString ? key->pString->TextCrc() : CRC32_String(nullptr);
    return CRC32_Bytes(&key->v64, sizeof key->v64);
}

CDS_Map::Element* CDS_Map::FindElement(const RValue* key, uint32_t hash) const {
    if (m_count == 0) return nullptr;
    const int32_t h = static_cast<int32_t>(hash);
    // The key's bucket is one run of its chain; equal hashes share a bucket.
    for (Element* e = ChainOf(h & m_mask).head; e != nullptr; e = e->next) {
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

void CDS_Map::Grow() {
    if (m_chains >= m_maxChains || (m_chains > 0 && m_count < m_chains)) return;
    const int32_t grown = m_chains == 0 ? std::min(8, m_maxChains) : m_chains * 2;
    auto* fresh = static_cast<Chain*>(MEM_ALLOC_ZERO(int64_t{grown} * int64_t(sizeof(Chain))));
    // A new chain takes its elements from one old chain only, in the old
    // chain's order, so it stays in bucket order.
    for (int32_t c = 0; c < m_chains; ++c) {
        for (Element* e = m_chainArray[c].head; e != nullptr;) {
            Element* next = e->next;
            Chain& to = fresh[BucketOf(e) & (grown - 1)];
            e->previous = to.tail;
            e->next = nullptr;
            if (to.tail != nullptr) {
                to.tail->next = e;
            } else {
                to.head = e;
            }
            to.tail = e;
            e = next;
        }
    }
    MEM_FREE(m_chainArray);
    m_chainArray = fresh;
    m_chains = grown;
}

void CDS_Map::Insert(const RValue* key, const RValue* value, uint32_t hash) {
    Grow();
    auto* node = static_cast<MapNode*>(MEM_ALLOC(sizeof(MapNode)));
    std::memset(static_cast<void*>(&node->entry), 0, sizeof node->entry);
    node->entry.key = *key;
    node->entry.value = *value;
    Element* e = &node->element;
    e->key = static_cast<int32_t>(hash);
    e->value = &node->entry;
    const int32_t bucket = BucketOf(e);
    // After the last element of a bucket at or below this one: the tail of
    // this bucket's run.
    Chain& chain = ChainOf(bucket);
    Element* after = chain.tail;
    while (after != nullptr && BucketOf(after) > bucket) after = after->previous;
    e->previous = after;
    e->next = after != nullptr ? after->next : chain.head;
    if (e->next != nullptr) {
        e->next->previous = e;
    } else {
        chain.tail = e;
    }
    if (after != nullptr) {
        after->next = e;
    } else {
        chain.head = e;
    }
    ++m_count;
    m_lowBucket = std::min(m_lowBucket, bucket);
    m_highBucket = std::max(m_highBucket, bucket);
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
    Chain& chain = ChainOf(BucketOf(e));
    if (e->previous != nullptr) {
        e->previous->next = e->next;
    } else {
        chain.head = e->next;
    }
    if (e->next != nullptr) {
        e->next->previous = e->previous;
    } else {
        chain.tail = e->previous;
    }
    if (--m_count == 0) {
        m_lowBucket = m_mask + 1;
        m_highBucket = -1;
    }
}

bool CDS_Map::Delete(const RValue* key) {
    Element* e = FindElement(key, KeyHash(key));
    if (e == nullptr) return false;
    Unlink(e);
    FreeNode(e);
    return true;
}

CDS_Map::Element* CDS_Map::FirstFrom(int32_t bucket) const {
    if (m_count == 0) return nullptr;
    int64_t b = std::max(bucket, m_lowBucket);
    // Bucket by bucket, for as many buckets as there are chains: consecutive
    // buckets lie in distinct chains, so the walk costs at most a look at
    // each chain however far apart the entries are.
    const int64_t window = std::min<int64_t>(m_highBucket, b + m_chains - 1);
    for (; b <= window; ++b) {
        for (Element* e = ChainOf(static_cast<int32_t>(b)).head; e != nullptr; e = e->next) {
            const int32_t at = BucketOf(e);
            if (at == b) return e;
            if (at > b) break;
        }
    }
    if (b > m_highBucket) return nullptr;
    // Further on (a sparse map over many buckets): the lowest bucket at or
    // after b that any chain holds, and its first entry.
    Element* best = nullptr;
    for (int32_t c = 0; c < m_chains; ++c) {
        for (Element* e = m_chainArray[c].head; e != nullptr; e = e->next) {
            if (BucketOf(e) < b) continue;
            if (best == nullptr || BucketOf(e) < BucketOf(best)) best = e;
            break;
        }
    }
    return best;
}

CDS_Map::Element* CDS_Map::FirstElement() const { return FirstFrom(0); }

CDS_Map::Element* CDS_Map::NextElement(const Element* e) const {
    if (e->next != nullptr && BucketOf(e->next) == BucketOf(e)) return e->next;
    return FirstFrom(BucketOf(e) + 1);
}

CDS_MapEntry* CDS_Map::FindFirst() const {
    Element* e = FirstElement();
    return e != nullptr ? e->value : nullptr;
}

CDS_MapEntry* CDS_Map::FindLast() const {
    if (m_count == 0) return nullptr;
    // Each chain's tail holds its highest bucket, and no two chains share one.
    const Element* last = nullptr;
    for (int32_t c = 0; c < m_chains; ++c) {
        const Element* tail = m_chainArray[c].tail;
        if (tail != nullptr && (last == nullptr || BucketOf(tail) > BucketOf(last))) last = tail;
    }
    return last != nullptr ? last->value : nullptr;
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
    if (m_count == 0) return;
    for (int32_t c = 0; c < m_chains; ++c) {
        Element* e = m_chainArray[c].head;
        m_chainArray[c].head = nullptr;
        m_chainArray[c].tail = nullptr;
        while (e != nullptr) {
            Element* next = e->next;
            FreeNode(e);
            e = next;
        }
    }
    m_count = 0;
    m_lowBucket = m_mask + 1;
    m_highBucket = -1;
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
