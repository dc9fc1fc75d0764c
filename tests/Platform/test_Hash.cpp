/*
 * Checks CHashMap's bucket choice, chain order, iteration and value disposal, partly by looking
 * straight into its buckets. A key belongs to the bucket given by its low bits under mask, and
 * elements sharing a bucket form a doubly linked chain in insertion order. Where disposal is
 * tested, Counted's static tallies show what happened to the values, and the change in
 * MemoryManager::BytesInUse shows which blocks were released. Those tallies are shared, so each
 * pass over a dispose mode resets them first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Counted.h"
#include "Platform/Hash.h"

namespace {

using HashMapTest = ContainerTest;

// With 512 buckets the mask is 511, so keys 1, 513 and 1025 all fall into bucket 1.
TEST_F(HashMapTest, KeysSharingABucketAreBothFoundAndDeletingOneKeepsTheOther) {
    CHashMap<Counted> map(512);
    EXPECT_EQ(map.mask, 511);
    Counted a(1), b(513);
    map.Insert(1, &a);
    map.Insert(513, &b);
    EXPECT_EQ(map.buckets[1].head->value, &a);
    EXPECT_EQ(map.buckets[1].tail->value, &b);
    EXPECT_EQ(map.Find(1), &a);
    EXPECT_EQ(map.Find(513), &b);
    // Key 1025 shares the bucket but was never inserted, so Find has to compare whole keys and not
    // just reach a filled chain.
    EXPECT_EQ(map.Find(1025), nullptr);
    EXPECT_EQ(map.count, 2);

    EXPECT_TRUE(map.Delete(1, DISPOSE_KEEP));
    EXPECT_EQ(map.Find(1), nullptr);
    EXPECT_EQ(map.Find(513), &b);
    // The one element left must be both head and tail, with no link back to the freed one.
    EXPECT_EQ(map.buckets[1].head, map.buckets[1].tail);
    EXPECT_EQ(map.buckets[1].head->previous, nullptr);
    EXPECT_EQ(map.count, 1);
    EXPECT_FALSE(map.Delete(1, DISPOSE_KEEP));
    EXPECT_FALSE(map.Remove(1));
}

// Insert does not look for an existing key. It appends, so lookups and removals meet the oldest
// element first, and each removal takes just one.
TEST_F(HashMapTest, DuplicateKeyGivesTwoElementsAndFirstInsertedIsTakenFirst) {
    CHashMap<Counted> map(512);
    Counted first(1), second(2);
    map.Insert(7, &first);
    map.Insert(7, &second);
    EXPECT_EQ(map.count, 2);
    EXPECT_EQ(map.Find(7), &first);
    EXPECT_TRUE(map.Remove(7));
    EXPECT_EQ(map.Find(7), &second);
    EXPECT_TRUE(map.Delete(7, DISPOSE_KEEP));
    EXPECT_EQ(map.Find(7), nullptr);
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.buckets[7].head, nullptr);
    EXPECT_EQ(map.buckets[7].tail, nullptr);
    EXPECT_EQ(Counted::destroyed, 0);
}

TEST_F(HashMapTest, UnlinkingTheMiddleOfAChainKeepsBothNeighboursLinked) {
    // Four buckets give mask 3, so keys 0, 4 and 8 all chain in bucket 0 as a, b, c.
    CHashMap<Counted> map(4);
    Counted a(0), b(4), c(8);
    map.Insert(0, &a);
    map.Insert(4, &b);
    map.Insert(8, &c);
    EXPECT_TRUE(map.Remove(4));
    EXPECT_EQ(map.buckets[0].head->next->value, &c);
    EXPECT_EQ(map.buckets[0].tail->previous->value, &a);
    EXPECT_TRUE(map.Remove(8));  // the tail
    EXPECT_EQ(map.buckets[0].tail->value, &a);
    EXPECT_EQ(map.buckets[0].head->next, nullptr);
}

TEST_F(HashMapTest, IterationVisitsBucketsInOrderThenEndsAtMinusOne) {
    CHashMap<Counted> map(512);
    Counted v511(511), v7(7), v0(0), v519(519);
    map.Insert(511, &v511);
    map.Insert(7, &v7);
    map.Insert(0, &v0);
    map.Insert(519, &v519);  // bucket 7, behind key 7

    CHashMapIterator<Counted> it;
    std::vector<int> seen, buckets;
    for (Counted* v = map.GetIterator(it); v != nullptr; v = CHashMap<Counted>::IteratorNext(it)) {
        seen.push_back(v->id);
        buckets.push_back(it.bucketIndex);
    }
    // Buckets are visited in rising order and a chain from head to tail, so insertion order
    // matters only between 7 and 519.
    EXPECT_EQ(seen, (std::vector<int>{0, 7, 519, 511}));
    EXPECT_EQ(buckets, (std::vector<int>{0, 7, 7, 511}));
    EXPECT_EQ(it.bucketIndex, -1);
    EXPECT_EQ(it.current, nullptr);
    EXPECT_EQ(CHashMap<Counted>::IteratorNext(it), nullptr);  // stays at the end
    EXPECT_EQ(CHashMap<Counted>::NextBucket(it), nullptr);
    EXPECT_EQ(it.bucketIndex, -1);
}

TEST_F(HashMapTest, IteratingAnEmptyMapEndsAtOnce) {
    CHashMap<Counted> map(16);
    CHashMapIterator<Counted> it;
    EXPECT_EQ(map.GetIterator(it), nullptr);
    EXPECT_EQ(it.bucketIndex, -1);
    // The iterator is bound to its map even when there is nothing to visit.
    EXPECT_EQ(it.map, &map);
}

// 100 rounds up to 128 buckets, mask 127, while 512 is already a power of two and stays. Zero and
// negative requests still get one bucket, mask 0.
TEST_F(HashMapTest, BucketCountIsRoundedUpToAPowerOfTwo) {
    struct Case {
        int32_t asked, mask;
    } cases[] = {{512, 511}, {1, 0}, {0, 0}, {-5, 0}, {100, 127}, {1024, 1023}};
    for (const Case& c : cases) {
        CHashMap<Counted> map(c.asked);
        EXPECT_EQ(map.mask, c.mask) << c.asked;
        Counted v(1);
        // Masking -3 with 127 gives 125, a valid index, where a remainder would be negative.
        map.Insert(-3, &v);  // negative keys land in a bucket too
        EXPECT_EQ(map.Find(-3), &v);
    }
}

// What each dispose mode does to a value: destructor run, class delete used,
// MemoryManager block released.
struct DisposeCase {
    int mode;
    bool destroyed, deleted, blockFreed;
};
// Mode 7 matches none of the named modes and is expected to leave the value alone, as DISPOSE_KEEP
// does.
const DisposeCase kDisposeCases[] = {
    {DISPOSE_DELETE, true, true, false},  // value made with new
    {DISPOSE_FREE, false, false, true},  {DISPOSE_DESTRUCT_FREE, true, false, true},
    {DISPOSE_KEEP, false, false, false}, {7, false, false, false},
};

// The value must come from the allocator that its mode will release it to: new for DISPOSE_DELETE,
// a MemoryManager block for the others.
Counted* MakeFor(int mode, int id) { return mode == DISPOSE_DELETE ? new Counted(id) : Counted::InBlock(id); }
// Releases what a mode that keeps the value left behind.
void ReleaseKept(Counted* v, const DisposeCase& c) {
    // Only when neither the destructor ran nor the block was freed is the value still whole. In
    // the other cases touching it would be a use after free.
    if (!c.destroyed && !c.blockFreed) {
        v->~Counted();
        MEM_FREE(v);
    }
}

TEST_F(HashMapTest, DeleteDisposesByMode) {
    for (const DisposeCase& c : kDisposeCases) {
        Counted::Reset();
        CHashMap<Counted> map(512);
        Counted* v = MakeFor(c.mode, 5);
        map.Insert(5, v);
        int64_t live = MemoryManager::BytesInUse();
        EXPECT_TRUE(map.Delete(5, c.mode));
        int64_t released = live - MemoryManager::BytesInUse();
        int64_t element = sizeof(CHashMapElement<Counted>);
        EXPECT_EQ(Counted::destroyed, c.destroyed ? 1 : 0) << "mode " << c.mode;
        EXPECT_EQ(Counted::deleted, c.deleted ? 1 : 0) << "mode " << c.mode;
        // The map's own element is released in every mode; the value's block adds to that only in
        // the two modes that free it.
        EXPECT_EQ(released, element + (c.blockFreed ? int64_t{sizeof(Counted)} : 0)) << "mode " << c.mode;
        EXPECT_EQ(map.count, 0);
        ReleaseKept(v, c);
    }
}

TEST_F(HashMapTest, ClearDisposesByModeFromTheLastBucketDown) {
    for (const DisposeCase& c : kDisposeCases) {
        Counted::Reset();
        std::vector<Counted*> values;
        {
            CHashMap<Counted> map(512);
            // Keys 7 and 519 share bucket 7, so the disposal order also shows how a chain is
            // walked.
            for (int key : {0, 7, 511, 519, 1}) {
                values.push_back(MakeFor(c.mode, key));
                map.Insert(key, values.back());
            }
            int64_t live = MemoryManager::BytesInUse();
            map.Clear(c.mode);
            EXPECT_EQ(map.count, 0);
            for (int b = 0; b <= map.mask; ++b) {
                ASSERT_EQ(map.buckets[b].head, nullptr);
                ASSERT_EQ(map.buckets[b].tail, nullptr);
            }
            EXPECT_EQ(map.Find(7), nullptr);
            int64_t per = sizeof(CHashMapElement<Counted>) + (c.blockFreed ? int64_t{sizeof(Counted)} : 0);
            EXPECT_EQ(live - MemoryManager::BytesInUse(), 5 * per) << "mode " << c.mode;
            EXPECT_EQ(Counted::destroyed, c.destroyed ? 5 : 0) << "mode " << c.mode;
            EXPECT_EQ(Counted::deleted, c.deleted ? 5 : 0) << "mode " << c.mode;
            if (c.destroyed) {
                // Buckets go from the highest down, but inside bucket 7 the chain still runs from
                // the head, so 7 comes before 519.
                EXPECT_EQ(Counted::order, (std::vector<int>{511, 7, 519, 1, 0}));
            }
        }
        // Runs after the map's own destructor, which must not have touched the values it was told
        // to keep.
        for (Counted* v : values) ReleaseKept(v, c);
    }
}

TEST_F(HashMapTest, DestroyingAMapFreesItsElementsButNotItsValues) {
    Counted a(1), b(2);
    {
        CHashMap<Counted> map(8);
        map.Insert(1, &a);
        // 9 masked with 7 is 1, so the destructor has a chain of two to free.
        map.Insert(9, &b);
    }
    EXPECT_EQ(Counted::destroyed, 0);
}

}  // namespace
