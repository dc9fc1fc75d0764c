// The ds_map container: entries of a key and a value, both script values,
// found by the key's hash.
//
// Hash: CRC32_String of the text for an unmarked string key, else CRC32_Bytes
// over the key's 8 payload bytes. The bucket is hash & (bucket count - 1), so
// the entry order (buckets ascending, each in insertion order) depends only on
// the hashes and the bucket count; the text form and every walk follow it.
// Keys match when the stored hash is equal and RValue::Equals holds.
//
// Memory follows the entries, not the bucket count: the buckets are a
// promise of order, kept by chains over a smaller array that is allocated at
// the first entry and doubles as entries come (up to one chain per bucket).
// A chain holds the buckets that share its low bits, in bucket order, each
// bucket's entries in insertion order.
//
// Entries returned by the find operations stay valid until they are removed.
// Thread: main thread only.
#pragma once

#include "Files/Support/Support_Data_Structures.h"
#include "Platform/Hash.h"

struct CDS_MapEntry {
    RValue key;
    RValue value;
};

class CDS_Map {
  public:
    static constexpr int32_t kDefaultBuckets = 4096;

    // A bucket count below 1 gives the default count.
    explicit CDS_Map(int32_t bucketCount = kDefaultBuckets);
    // Clear (with nested destruction), then frees the buckets.
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    static uint32_t KeyHash(const RValue* key);

    CDS_MapEntry* FindEntry(const RValue* key) const;
    bool Exists(const RValue* key) const { return FindEntry(key) != nullptr; }
    // False, and the present value stays, when the key is present.
    bool Add(const RValue* key, const RValue* value);
    // Add of a string key made from keyText with a string value (text not
    // null) or the real.
    bool AddEntry(const char* keyText, double real, const char* text);
    // Overwrites the matching entry (key and value), else adds. previous, when
    // given, receives the old value, or the new one when the key was absent.
    void Set(const RValue* key, const RValue* value, RValue* previous = nullptr);
    // True when an entry was replaced; false when the key was added.
    bool Replace(const RValue* key, const RValue* value);
    // Removes the matching entry; nested containers its value names stay.
    bool Delete(const RValue* key);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }

    CDS_MapEntry* FindFirst() const;
    CDS_MapEntry* FindLast() const;
    // The entry after / before the first entry whose key is exactly the given
    // real, int64 or string (kind compared as a whole word); null otherwise.
    CDS_MapEntry* FindNext(const RValue* key) const;
    CDS_MapEntry* FindPrevious(const RValue* key) const;

    // Destroys the nested containers that marked values name, then removes
    // every entry; the buckets stay.
    void Clear();
    // Drops every entry (no nested destruction), then copies the source's
    // entries in its entry order. A map copied onto itself stays as it is.
    void Copy(const CDS_Map* source);

    // Map form (Support_DS_Text.h): T:KEY:VALUE entries in entry order, a new
    // NUL-terminated text in a MemoryManager block that the caller frees.
    char* WriteText() const;
    // Drops every entry (no nested destruction) and adds the text's entries
    // without key tests. Never fails and never reads past the text's NUL.
    bool ReadText(const char* text);

    int32_t BucketCount() const { return m_mask + 1; }
    // Chains allocated (0 before the first entry); for tests and benchmarks.
    int32_t ChainCount() const { return m_chains; }
    uint32_t NestedTag() const { return m_tag; }
    bool IsClearing() const { return m_clearing; }

    using Element = CHashMapElement<CDS_MapEntry>;
    // Entry-order walk over the elements (null at the end).
    Element* FirstElement() const;
    Element* NextElement(const Element* e) const;

  private:
    using Chain = CHashMapBucket<CDS_MapEntry>;

    int32_t BucketOf(const Element* e) const { return e->key & m_mask; }
    Chain& ChainOf(int32_t bucket) const { return m_chainArray[bucket & (m_chains - 1)]; }
    // The first entry of the first non-empty bucket at or after `bucket`,
    // or null.
    Element* FirstFrom(int32_t bucket) const;
    Element* FindElement(const RValue* key, uint32_t hash) const;
    // Doubles the chains (8 at first) while the entries outnumber them.
    void Grow();
    void Insert(const RValue* key, const RValue* value, uint32_t hash);
    void RemoveAll();
    void Unlink(Element* e);

    Chain* m_chainArray = nullptr;  // MemoryManager block of m_chains chains
    int32_t m_chains = 0;           // a power of two, or 0
    int32_t m_maxChains = 1;        // one chain per bucket: the power of two above m_mask
    int32_t m_mask = 0;             // bucket count - 1
    int32_t m_count = 0;
    // The lowest and highest bucket an entry was put in since the map was
    // last empty: bounds of every walk.
    int32_t m_lowBucket = 0;
    int32_t m_highBucket = -1;
    uint32_t m_tag;
    bool m_clearing = false;
};
