// Variable lists: lookups by id, name and value, unset reads, removal,
// copies, the walk, and the save form.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Base/Console.h"
#include "ValueTestSupport.h"

using namespace valuetest;

namespace {

// Returns the number even when the read fails, so a test can look at the failure marker. Pass ok
// to learn which of the two happened.
double ReadReal(CVariableList& list, int32_t id, bool* ok = nullptr) {
    RValue out;
    bool r = list.GetValue(id, ARRAY_INDEX_NONE, &out);
    if (ok) *ok = r;
    double d = out.val;
    out.Free();
    return d;
}

class VariableListTest : public ValueTest {
  protected:
    void TearDown() override {
        // The switch is global and would otherwise turn unset reads into failures in the tests
        // that follow.
        VariableList_SetUnsetReadsFail(false);
        Code_Variable_Reset();
        ValueTest::TearDown();
    }
};

}  // namespace

// Ids 64 apart share a bucket: 5, 69 and 133 all leave 5 when divided by 64. A lookup therefore
// has to compare the id itself, not just pick the bucket.
TEST_F(VariableListTest, IdsSharingABucketAreFoundSeparately) {
    CVariableList list;
    RValue five = Real(5), sixtyNine = Real(69);
    list.SetValue(5, ARRAY_INDEX_NONE, &five);
    list.SetValue(69, ARRAY_INDEX_NONE, &sixtyNine);
    list.Insert(CVariableList::NewNameNode("five"));  // a name node in bucket-mates' way
    EXPECT_EQ(ReadReal(list, 5), 5.0);
    EXPECT_EQ(ReadReal(list, 69), 69.0);
    // 133 was never stored. Its bucket is not empty, yet the answer must be null and not one of
    // its neighbours.
    EXPECT_EQ(list.FindId(133), nullptr);
    EXPECT_EQ(list.count, 3);
    list.SetValue(5, ARRAY_INDEX_NONE, &sixtyNine);
    EXPECT_EQ(list.count, 3) << "a second store reuses the node";
    EXPECT_EQ(ReadReal(list, 5), 69.0);
}

TEST_F(VariableListTest, UnsetReadGivesZeroOrTheFailureMarker) {
    CVariableList list;
    bool ok = false;
    // By default a missing id reads as 0 and the call still succeeds, so the caller cannot tell it
    // from a stored zero.
    EXPECT_EQ(ReadReal(list, 100001, &ok), 0.0);
    EXPECT_TRUE(ok);
    // From here the same read returns false and leaves a marker number in the output.
    VariableList_SetUnsetReadsFail(true);
    EXPECT_EQ(ReadReal(list, 100001, &ok), 12345678.9);
    EXPECT_FALSE(ok);
}

TEST_F(VariableListTest, NamesAndValueKeysAreFoundByContent) {
    CVariableList list;
    list.Insert(CVariableList::NewNameNode("hp"));
    RValue key;
    ZZCreateString(&key, "prop");
    RValue value = Real(3);
    list.Insert(CVariableList::NewNode(key, value));
    EXPECT_NE(list.FindName("hp"), nullptr);
    EXPECT_EQ(list.FindName("hq"), nullptr);
    // A second string with the same text as the key, created separately, so finding the node
    // depends on comparing content and not on sharing one string object.
    RValue probe;
    ZZCreateString(&probe, "prop");
    ASSERT_NE(list.FindKey(probe), nullptr);
    EXPECT_EQ(list.FindKey(probe)->value.val, 3.0);
    probe.Free();
    key.Free();
}

// A name's node, and a string value key's, carries zlib's CRC-32 of the text
// without the final complement, short names and names long enough for the
// bulk path of the engine's CRC alike; lookups find them through it.
TEST_F(VariableListTest, NameAndStringKeyHashesAreZlibsRegister) {
    CVariableList list;
    // The lengths sit around multiples of 64: 63, 64 and 65 straddle the first, and 130 is two
    // blocks and two bytes more.
    for (size_t length : {1, 7, 63, 64, 65, 130, 1000}) {
        std::string name;
        // The starting letter depends on the length and each step moves on by seven letters,
        // wrapping after z. Length 1 gives b, and length 7 starts with h, then o.
        for (size_t i = 0; i < length; ++i) name += char('a' + (i * 7 + length) % 26);
        // crc32 complements its result at the end, and the ~ here undoes that. The cast to 32 bits
        // comes first because zlib's return type can be 64 bits wide, and complementing that would
        // set the upper half, which would spoil the direct comparison further down.
        const uint32_t want = ~uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(name.data()), uInt(length)));
        VariableListNode* node = CVariableList::NewNameNode(name.c_str());
        EXPECT_EQ(node->hash, want) << "name of " << length;
        list.Insert(node);
        EXPECT_EQ(list.FindName(name.c_str()), node) << length;
        RValue key;
        ZZCreateString(&key, ("key." + name).c_str());
        VariableListNode* keyed = CVariableList::NewKeyNode(key);
        // The prefix "key." adds four bytes to the name, hence length + 4. The terminating zero is
        // not hashed.
        EXPECT_EQ(keyed->hash, ~uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(key.GetString()), uInt(length + 4))));
        list.Insert(keyed);
        EXPECT_EQ(list.FindKey(key), keyed) << length;
        key.Free();
    }
}

TEST_F(VariableListTest, RemovingALaterNodeKeepsTheRestAndSavesCount) {
    Code_Variable_InitTables(0, 3);
    Code_Variable_Define("a", VARSCOPE_INSTANCE, 0);
    Code_Variable_Define("b", VARSCOPE_INSTANCE, 1);
    Code_Variable_Define("c", VARSCOPE_INSTANCE, 2);
    CVariableList list;
    // Ids 100000, 100064 and 100128 share a bucket.
    for (int32_t id : {100000, 100064, 100128}) {
        RValue v = Real(id);
        list.SetValue(id, ARRAY_INDEX_NONE, &v);
    }
    // New nodes go to the front of a bucket, so the chain reads 100128, 100064, 100000 and this
    // takes out the middle one. Its neighbours must be joined up, or 100000 would be lost.
    list.RemoveNode(list.FindId(100064));
    EXPECT_EQ(list.count, 2);
    EXPECT_NE(list.FindId(100000), nullptr);
    EXPECT_NE(list.FindId(100128), nullptr);
    EXPECT_EQ(list.FindId(100064), nullptr);

    MemoryValueBuffer buffer;
    list.Serialise(&buffer);
    int32_t saved = 0;
    // The save form opens with the number of entries as a 32-bit integer. It has to be the count
    // after the removal, 2, since a loader relies on it to know how many records follow.
    std::memcpy(&saved, buffer.bytes.data(), 4);
    EXPECT_EQ(saved, 2);
}

TEST_F(VariableListTest, CopySharesStringsAndHoldsEqualEntries) {
    CVariableList source;
    RValue text;
    ZZCreateString(&text, "shared");
    source.SetValue(100003, ARRAY_INDEX_NONE, &text);
    RValue seven = Real(7);
    source.SetValue(100004, ARRAY_INDEX_NONE, &seven);
    {
        CVariableList copy;
        copy.CopyFrom(source);
        EXPECT_EQ(copy.count, 2);
        // The same pointer on both sides: the copy takes another reference to the string and does
        // not duplicate the text.
        EXPECT_EQ(copy.FindId(100003)->value.pString, text.pString);
        // One reference each for text, source and copy.
        EXPECT_EQ(text.pString->refCount, 3);
        EXPECT_EQ(ReadReal(copy, 100004), 7.0);
    }
    // The block has ended and destroyed the copy, which gave back its reference. The source list
    // and text still hold theirs.
    EXPECT_EQ(text.pString->refCount, 2);
    text.Free();
}

TEST_F(VariableListTest, WalkVisitsEveryNodeBucketByBucket) {
    CVariableList list;
    EXPECT_EQ(VariableListIterator{}.current, nullptr);
    VariableListIterator it;
    // Starting a walk on an empty list leaves current null, so the loop below would simply not
    // run. The same iterator can be started again once the list has nodes.
    list.IteratorStart(&it);
    EXPECT_EQ(it.current, nullptr);
    // Divided by 64, these leave 3, 3, 1 and 63. 67 is stored after 3 and goes in front of it, so
    // the walk meets 67 first although buckets are visited in rising order.
    for (int32_t id : {3, 67, 1, 63}) {
        RValue v = Real(id);
        list.SetValue(id, ARRAY_INDEX_NONE, &v);
    }
    std::vector<int32_t> order;
    list.IteratorStart(&it);
    for (VariableListNode* n = it.current; n != nullptr; n = list.IteratorNext(&it)) order.push_back(n->key.v32);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 67, 3, 63})) << "bucket 1, bucket 3 newest first, bucket 63";
}

TEST_F(VariableListTest, LoadWarnsAboutUnknownNamesAndKeepsTheOthers) {
    Code_Variable_InitTables(0, 2);
    Code_Variable_Define("hp", VARSCOPE_INSTANCE, 0);
    Code_Variable_Define("gone", VARSCOPE_INSTANCE, 1);
    CVariableList list;
    RValue hp = Real(42);
    RValue text;
    ZZCreateString(&text, "bye");
    list.SetValue(100000, ARRAY_INDEX_NONE, &hp);
    list.SetValue(100001, ARRAY_INDEX_NONE, &text);
    // Drops only the local reference. The list keeps its own, so the string is still there to be
    // saved.
    text.Free();
    MemoryValueBuffer buffer;
    list.Serialise(&buffer);

    // Rebuilds the name table without gone, as if the save were loaded into a game that no longer
    // has that variable.
    Code_Variable_Reset();
    Code_Variable_InitTables(0, 1);
    Code_Variable_Define("hp", VARSCOPE_INSTANCE, 0);
    // The warning goes to standard output, so the capture must start before the load and be
    // collected before the text is checked.
    testing::internal::CaptureStdout();
    CVariableList loaded;
    // An unknown name is not a failure: the load returns true and drops that one entry, leaving a
    // count of 1.
    EXPECT_TRUE(loaded.Deserialise(&buffer));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: Load game failed to find variable \"gone\""), std::string::npos) << out;
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(ReadReal(loaded, 100000), 42.0);
}

TEST_F(VariableListTest, DamagedSaveRecordFailsWithoutReadingPastTheEnd) {
    Code_Variable_InitTables(0, 1);
    Code_Variable_Define("hp", VARSCOPE_INSTANCE, 0);
    CVariableList list;
    RValue hp = Real(1);
    list.SetValue(100000, ARRAY_INDEX_NONE, &hp);
    MemoryValueBuffer buffer;
    list.Serialise(&buffer);
    // Tries each shorter length, from an empty buffer up to one byte less than the full record.
    // The complete record is left out because it would load.
    for (size_t cut = 0; cut < buffer.bytes.size(); ++cut) {
        MemoryValueBuffer shorter;
        shorter.bytes.assign(buffer.bytes.begin(), buffer.bytes.begin() + cut);
        // A fresh list for each cut, so nothing from an earlier partial load can affect the next.
        CVariableList loaded;
        EXPECT_FALSE(loaded.Deserialise(&shorter)) << "cut at " << cut;
    }
}
