// Maps: keys of different kinds, entry order by the buckets of the engine's
// CRC-32 (checked against zlib's), the walks, keys that share a hash, copies,
// and the nested containers that clearing and destroying take along.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Support/DsTestSupport.h"

using namespace dstest;

namespace {

using MapTest = DsTest;

// The engine's CRC register is zlib's CRC-32 without the final complement.
uint32_t ZlibRaw(const void* bytes, size_t n) {
    // zlib complements the register at the end, and the complement here undoes that. Masking the
    // result with the bucket count minus one gives the bucket the tests expect.
    return ~static_cast<uint32_t>(crc32(0L, static_cast<const Bytef*>(bytes), static_cast<uInt>(n)));
}

std::vector<std::string> WalkKeys(const CDS_Map& m) {
    std::vector<std::string> keys;
    // The walk looks up its place again by key at every step, so it stops early at a key that does
    // not equal itself in a walk, such as an int32. Tests with such keys step through elements
    // instead.
    for (CDS_MapEntry* e = m.FindFirst(); e != nullptr; e = m.FindNext(&e->key)) keys.push_back(TextOf(&e->key));
    return keys;
}

// A key matches by kind as well as by number, so the int64 1 finds nothing although a real 1 and
// an int32 1 are present.
TEST_F(MapTest, RealIntAndStringOneAreThreeKeys) {
    CDS_Map m;
    RValue r1 = Real(1), i1 = Int32(1), s1 = Str("1");
    RValue a = Str("real"), b = Str("int32"), c = Str("string");
    EXPECT_TRUE(m.Add(&r1, &a));
    EXPECT_TRUE(m.Add(&i1, &b));
    EXPECT_TRUE(m.Add(&s1, &c));
    EXPECT_EQ(m.Size(), 3);
    EXPECT_EQ(TextOf(&m.FindEntry(&r1)->value), "s:real");
    EXPECT_EQ(TextOf(&m.FindEntry(&i1)->value), "s:int32");
    EXPECT_EQ(TextOf(&m.FindEntry(&s1)->value), "s:string");
    RValue i64 = Int64(1);
    EXPECT_FALSE(m.Exists(&i64));
    for (RValue* v : {&s1, &a, &b, &c}) v->Free();
}

TEST_F(MapTest, AddKeepsReplaceOverwritesSetGivesThePreviousValue) {
    CDS_Map m;
    RValue k = Str("k"), v1 = Real(1), v2 = Real(2), v3 = Str("three");
    EXPECT_TRUE(m.Add(&k, &v1));
    // A refused add leaves the stored value alone, so the entry still holds 1 afterwards.
    EXPECT_FALSE(m.Add(&k, &v2));
    EXPECT_EQ(m.FindEntry(&k)->value.val, 1.0);
    EXPECT_TRUE(m.Replace(&k, &v2));
    EXPECT_EQ(m.FindEntry(&k)->value.val, 2.0);
    RValue absent = Str("absent");
    // False here means that the key was absent, not that nothing happened: the entry is added all
    // the same, as the next check shows.
    EXPECT_FALSE(m.Replace(&absent, &v1));
    EXPECT_TRUE(m.Exists(&absent));

    RValue previous;
    RValue fresh = Str("fresh");
    m.Set(&fresh, &v3, &previous);
    EXPECT_EQ(TextOf(&previous), "s:three") << "an absent key gives the new value as the previous one";
    // The second call finds the key, so it hands back the value it replaces, "three", and stores
    // 1.
    m.Set(&fresh, &v1, &previous);
    EXPECT_EQ(TextOf(&previous), "s:three");
    EXPECT_EQ(m.FindEntry(&fresh)->value.val, 1.0);
    EXPECT_TRUE(m.AddEntry("text", 0, "value"));
    // A null text makes the entry take the number; otherwise the text is the value.
    EXPECT_TRUE(m.AddEntry("real", 4.5, nullptr));
    EXPECT_FALSE(m.AddEntry("real", 5, nullptr));
    RValue real = Str("real");
    EXPECT_EQ(m.FindEntry(&real)->value.val, 4.5);
    // The five entries are k, absent, fresh, text and real.
    EXPECT_EQ(m.Size(), 5);
    EXPECT_TRUE(m.Delete(&absent));
    EXPECT_FALSE(m.Delete(&absent));
    EXPECT_EQ(m.Size(), 4);
    for (RValue* v : {&k, &v3, &absent, &previous, &fresh, &real}) v->Free();
}

// Buckets are chosen by hash & (count - 1) without rounding the count. A count of 3 gives mask 2,
// so its entries fall into buckets 0 and 2 only. Counts of 0 and -5 fall back to 4096, and a
// single bucket leaves the order of addition.
TEST_F(MapTest, EntryOrderFollowsTheCrcBucketsWhateverTheOrderOfAdditions) {
    struct Case {
        int32_t buckets;
        int32_t mask;  // hash & (count - 1)
    } cases[] = {{4096, 4095}, {0, 4095}, {-5, 4095}, {64, 63}, {3, 2}, {1, 0}};
    std::vector<std::string> texts;
    // 7919 shares no factor with 1000, so the 300 keys are distinct but come in scattered order:
    // 0, 919, 838 and so on.
    for (int i = 0; i < 300; ++i) texts.push_back("key" + std::to_string(i * 7919 % 1000));
    // Keys long enough for the bulk path of the engine's CRC.
    for (size_t n : {60, 64, 65, 100, 257}) texts.push_back(std::string(n, 'k') + std::to_string(n));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buckets);
        CDS_Map m(c.buckets);
        EXPECT_EQ(m.BucketCount(), c.mask + 1);
        struct Expected {
            uint32_t bucket;
            size_t added;
            std::string key;
        };
        std::vector<Expected> expected;
        for (size_t i = 0; i < texts.size(); ++i) {
            RValue k = Str(texts[i].c_str()), v = Real(static_cast<double>(i));
            m.Add(&k, &v);
            k.Free();
            // The hash covers the bytes of the text without its terminating zero, and the "s:" is
            // just how TextOf shows a string.
            expected.push_back({ZlibRaw(texts[i].data(), texts[i].size()) & c.mask, i, "s:" + texts[i]});
        }
        // Reals hash by their 8 payload bytes.
        for (double d : {0.5, 1.0, -2.0, 1e300}) {
            RValue k = Real(d);
            m.Add(&k, &k);
            expected.push_back({ZlibRaw(&d, 8) & c.mask, expected.size(), TextOf(&k)});
        }
        // The sort has to be stable: entries that share a bucket keep the order in which they were
        // added, as the map's walk does.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Expected& a, const Expected& b) { return a.bucket < b.bucket; });
        std::vector<std::string> want;
        for (const Expected& e : expected) want.push_back(e.key);
        EXPECT_EQ(WalkKeys(m), want);
        EXPECT_EQ(TextOf(&m.FindLast()->key), want.back());
        std::vector<std::string> backwards;
        // Walking back from the last entry must visit the same keys in exactly the reverse order,
        // also inside a shared bucket.
        for (CDS_MapEntry* e = m.FindLast(); e != nullptr; e = m.FindPrevious(&e->key))
            backwards.push_back(TextOf(&e->key));
        std::reverse(backwards.begin(), backwards.end());
        EXPECT_EQ(backwards, want);
    }
}

// The chains under the buckets come with the entries: none for an empty
// map, doubling as entries are added, never more than one per bucket; and
// through adds, deletes and re-adds the walk stays in bucket order, each
// bucket in the order its entries were added (zlib's CRC as the oracle).
TEST_F(MapTest, ChainsFollowTheEntriesAndTheWalkKeepsTheBucketOrder) {
    // The chain limit is the bucket count rounded up to a power of two, so 100 gives 128, while
    // the bucket is still found with 100 - 1 as the mask. The row with 1 << 30 buckets shows that
    // chains grow with the entries and not with the bucket count.
    const struct {
        int32_t buckets;
        int32_t maxChains;
    } rows[] = {{4096, 4096}, {100, 128}, {1, 1}, {1 << 30, 1 << 30}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.buckets);
        CDS_Map m(row.buckets);
        EXPECT_EQ(m.ChainCount(), 0);
        struct Live {
            uint32_t bucket;
            int serial;
            std::string key;
        };
        std::vector<Live> live;
        int serial = 0;
        auto add = [&](const std::string& text) {
            RValue k = Str(text.c_str());
            // A key is recorded only when the map accepts it, so a repeated key keeps its earlier
            // place in the expected order.
            if (m.Add(&k, &k))
                live.push_back({ZlibRaw(text.data(), text.size()) & uint32_t(row.buckets - 1), serial++, "s:" + text});
            k.Free();
        };
        auto check = [&] {
            std::vector<Live> want = live;
            std::stable_sort(want.begin(), want.end(), [](const Live& a, const Live& b) {
                return a.bucket != b.bucket ? a.bucket < b.bucket : a.serial < b.serial;
            });
            std::vector<std::string> keys;
            for (const Live& l : want) keys.push_back(l.key);
            std::vector<std::string> walked;
            // This walk steps from element to element and does not search by key, unlike WalkKeys.
            for (auto* e = m.FirstElement(); e != nullptr; e = m.NextElement(e))
                walked.push_back(TextOf(&e->value->key));
            EXPECT_EQ(walked, keys);
            if (!keys.empty()) {
                EXPECT_EQ(TextOf(&m.FindLast()->key), keys.back());
            }
            EXPECT_EQ(m.Size(), static_cast<int32_t>(live.size()));
        };
        add("first");
        // The first entry brings 8 chains, or a single one when the map has just one bucket.
        EXPECT_EQ(m.ChainCount(), std::min(8, row.maxChains));
        for (int i = 0; i < 1500; ++i) add("k" + std::to_string(i * 7919 % 3000));
        // With 1501 entries the count must lie between 1501 and 3002 unless the limit is lower.
        // Doubling from 8 makes that 2048 for 4096 buckets, and the limit of 128 applies for 100
        // buckets.
        EXPECT_LE(m.ChainCount(), std::min(2 * m.Size(), row.maxChains));
        EXPECT_GE(m.ChainCount(), std::min(m.Size(), row.maxChains));
        check();
        // Every third one out, then new keys and some of the old ones back.
        for (size_t i = 0; i < live.size(); i += 2) {
            RValue k = Str(live[i].key.substr(2).c_str());
            EXPECT_TRUE(m.Delete(&k));
            k.Free();
            live.erase(live.begin() + long(i));
        }
        for (int i = 0; i < 400; ++i) add("n" + std::to_string(i) + (i % 3 == 0 ? "" : "x"));
        // These repeat the first 300 keys from above. Those still present are refused, and the
        // deleted ones return with a new serial at the end of their bucket.
        for (int i = 0; i < 300; ++i) add("k" + std::to_string(i * 7919 % 3000));
        check();
        m.Clear();
        EXPECT_EQ(m.FindFirst(), nullptr);
        EXPECT_EQ(m.FindLast(), nullptr);
        live.clear();
        // Adding after the clear proves that the map can build its chains again from nothing.
        add("again");
        check();
    }
}

TEST_F(MapTest, WalksEndAtTheEdgesAndMatchKindsAsWholeWords) {
    CDS_Map m;
    EXPECT_EQ(m.FindFirst(), nullptr);
    EXPECT_EQ(m.FindLast(), nullptr);
    RValue a = Str("a"), b = Str("b"), absent = Str("absent"), i = Int32(7), i64 = Int64(9);
    m.Add(&a, &a);
    m.Add(&b, &b);
    m.Add(&i, &i);
    m.Add(&i64, &i64);
    EXPECT_EQ(m.FindNext(&m.FindLast()->key), nullptr);
    EXPECT_EQ(m.FindPrevious(&m.FindFirst()->key), nullptr);
    EXPECT_EQ(m.FindNext(&absent), nullptr);
    EXPECT_EQ(m.FindPrevious(&absent), nullptr);
    // The int32 entry is in the map and FindEntry finds such keys, yet a walk cannot continue from
    // one. The order is therefore collected by elements below.
    EXPECT_EQ(m.FindNext(&i), nullptr) << "an int32 key equals no entry in a walk";
    std::vector<std::string> order;  // int64 keys do take part in walks
    for (auto* e = m.FirstElement(); e != nullptr; e = m.NextElement(e)) order.push_back(TextOf(&e->value->key));
    const size_t at = std::find(order.begin(), order.end(), "kind10") - order.begin();
    // The position is asserted before it is used as an index. The int64 key may happen to be last,
    // and then the next entry is null.
    ASSERT_LT(at, order.size());
    EXPECT_EQ(TextOf(m.FindNext(&i64) ? &m.FindNext(&i64)->key : nullptr),
              at + 1 < order.size() ? order[at + 1] : "null");
    RValue markedA = a;
    // The text is the same and just a mark bit in the kind differs, so the walk must compare the
    // entire kind and not the basic type alone.
    markedA.kind |= DS_MARK_LIST;
    EXPECT_EQ(m.FindNext(&markedA), nullptr);
    for (RValue* v : {&a, &b, &absent, &markedA}) v->Free();
}

TEST_F(MapTest, SetAndDeleteMatchByEqualityNotByHashAlone) {
    // An eight-byte text hashes like a non-string key whose payload is those
    // bytes.
    CDS_Map m;
    RValue text = Str("abcdefgh");
    RValue payload = Int64(0);
    std::memcpy(&payload.v64, "abcdefgh", 8);
    // The rest of the test relies on this collision, so it stops here if the two hashes differ.
    ASSERT_EQ(CDS_Map::KeyHash(&text), CDS_Map::KeyHash(&payload));
    RValue v1 = Str("text value"), v2 = Str("payload value");
    m.Add(&text, &v1);
    // Set must see that the entry with the same hash has another key, and add a second entry
    // instead of overwriting the text's value.
    m.Set(&payload, &v2);
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(TextOf(&m.FindEntry(&text)->value), "s:text value");
    EXPECT_EQ(TextOf(&m.FindEntry(&payload)->value), "s:payload value");
    // Deleting one of the colliding keys must leave the other in place, and a second delete must
    // not fall through to it.
    EXPECT_TRUE(m.Delete(&payload));
    EXPECT_TRUE(m.Exists(&text));
    EXPECT_FALSE(m.Delete(&payload));
    EXPECT_EQ(m.Size(), 1);
    for (RValue* v : {&text, &v1, &v2}) v->Free();
}

// A null key does not equal itself, so Add finds no duplicate and adds again, while Exists cannot
// find either entry.
TEST_F(MapTest, KeysNeverEqualToThemselvesAddAnEntryEachTime) {
    CDS_Map m;
    RValue nul;
    nul.kind = KIND_NULL;
    EXPECT_TRUE(m.Add(&nul, &nul));
    EXPECT_TRUE(m.Add(&nul, &nul));
    EXPECT_FALSE(m.Exists(&nul));
    EXPECT_EQ(m.Size(), 2);
}

TEST_F(MapTest, CopyDropsEntriesWithoutNestedDestructionAndSelfCopyKeepsThem) {
    FakeTables tables;
    DsNested_SetTables(&tables);
    const int32_t target = tables.NewMap();
    const int32_t nested = tables.NewList();
    RValue k = Str("k"), mark = Marked(nested, DS_MARK_LIST);
    // The value is the index of the nested list with a mark saying that it names a list. Copying
    // over this entry must leave the list alive, unlike Clear and destruction in the next test.
    tables.maps[target]->Add(&k, &mark);
    // One bucket makes the source walk in order of addition, b before a, so a different order in
    // the target shows that the entries were placed by its own buckets.
    CDS_Map source(1);
    RValue a = Str("a"), b = Str("b");
    source.Add(&b, &b);
    source.Add(&a, &a);
    tables.maps[target]->Copy(&source);
    EXPECT_TRUE(tables.destroyed.empty());
    EXPECT_NE(tables.FindList(nested), nullptr);
    // Each copied entry goes to its bucket in the target, so the target's
    // buckets decide the order.
    const bool aFirst = (ZlibRaw("a", 1) & 4095) < (ZlibRaw("b", 1) & 4095);
    EXPECT_EQ(WalkKeys(*tables.maps[target]),
              aFirst ? (std::vector<std::string>{"s:a", "s:b"}) : (std::vector<std::string>{"s:b", "s:a"}));
    // Copying a map onto itself must not empty it first, and the order stays as it was.
    source.Copy(&source);
    EXPECT_EQ(WalkKeys(source), (std::vector<std::string>{"s:b", "s:a"}));
    for (RValue* v : {&k, &a, &b}) v->Free();
}

TEST_F(MapTest, ClearAndDestroyTakeNestedContainersAlongButDeleteDoesNot) {
    FakeTables tables;
    DsNested_SetTables(&tables);
    const int32_t outer = tables.NewMap();
    const int32_t inner = tables.NewMap();
    const int32_t innerList = tables.NewList();
    const int32_t kept = tables.NewList();
    RValue k1 = Str("map"), k2 = Str("list"), k3 = Str("kept");
    RValue toInner = Marked(inner, DS_MARK_MAP), toList = Marked(innerList, DS_MARK_LIST);
    RValue toKept = Marked(kept, DS_MARK_LIST);
    tables.maps[outer]->Add(&k1, &toInner);
    tables.maps[inner]->Add(&k2, &toList);  // the inner map's own nested list
    tables.maps[outer]->Add(&k3, &toKept);
    // Delete removes the entry but not the list it names, so that list is also missing from the
    // destruction log below.
    EXPECT_TRUE(tables.maps[outer]->Delete(&k3));
    EXPECT_NE(tables.FindList(kept), nullptr);

    tables.DestroyMap(outer);
    // Maps and lists are numbered separately from 0. The outer map is logged before the inner one,
    // and the inner map takes its own list along.
    EXPECT_EQ(tables.destroyed, (std::vector<std::string>{"map 0", "map 1", "list 0"}));

    // A holder whose nested index went to an unrelated map leaves that map.
    const int32_t holder = tables.NewMap();
    const int32_t first = tables.NewMap();
    RValue toFirst = Marked(first, DS_MARK_MAP);
    tables.maps[holder]->Add(&k1, &toFirst);
    tables.DestroyMap(first);
    // The freed index is handed out again, so the holder's stale mark now names a map it never
    // owned. Clearing the holder must tell the two apart.
    EXPECT_EQ(tables.NewMap(), first);
    // The log is emptied because destroying the first map has already been recorded there.
    tables.destroyed.clear();
    tables.maps[holder]->Clear();
    EXPECT_TRUE(tables.destroyed.empty());
    EXPECT_TRUE(tables.maps[holder]->Empty());
    EXPECT_EQ(tables.maps[holder]->BucketCount(), 4096) << "clear keeps the buckets";
    for (RValue* v : {&k1, &k2, &k3}) v->Free();
}

}  // namespace
