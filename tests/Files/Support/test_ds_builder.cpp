// The engine's map builder and queue entry points: maps of asynchronous
// results under the lowest free ds_map index, first keys kept, pointer and
// real queue values, and the checks of the built-ins they stand for.
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Support/DsTestSupport.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Tables.h"

using namespace dstest;

namespace {

// The static inside a function gives the captureless lambda in SetUp a place to write to.
std::vector<std::string>& Sink() {
    static std::vector<std::string> s;
    return s;
}

class BuilderTest : public DsTest {
  protected:
    void SetUp() override {
        DsTest::SetUp();
        Sink().clear();
        Error_SetReportSink([](const char* text, bool) { Sink().push_back(text); });
        // Connects the nested-container code with the real tables; the last test relies on this
        // when destroying a list has to reach a map by its index.
        DsNested_SetTables(DsTables_Nested());
    }
    void TearDown() override {
        // The tables are emptied after each test because the tests expect the first index handed
        // out to be 0.
        DsTables_FreeAll();
        Error_SetReportSink(nullptr);
        DsTest::TearDown();
    }
};

// The key is a temporary that is freed after the lookup; the entry found still belongs to the map,
// so its value is turned into text without being freed here.
std::string ValueOf(CDS_Map* m, const char* key) {
    RValue k = Str(key);
    CDS_MapEntry* e = m->FindEntry(&k);
    k.Free();
    return e ? TextOf(&e->value) : "absent";
}

TEST_F(BuilderTest, TheBuilderMakesAMapOfTheTriplesInTheLowestFreeIndex) {
    // Each entry is a key, a real and a text. A text that is not null wins, so "status" holds "ok"
    // and not 0.0; with a null text the real is stored, so "id" holds 7.
    const int32_t a = DsMap_CreateFromEntries(2, "id", 7.0, static_cast<const char*>(nullptr), "status", 0.0, "ok");
    EXPECT_EQ(a, 0);
    CDS_Map* m = DsMap_Get(a);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Size(), 2);
    EXPECT_EQ(m->BucketCount(), 4096);
    EXPECT_EQ(ValueOf(m, "id"), valuetest::Text(Real(7)));
    EXPECT_EQ(ValueOf(m, "status"), "s:ok");

    // The second "k" is dropped and not written over the first: the size is 1 and the value stays
    // 1.
    const int32_t b = DsMap_CreateFromEntries(2, "k", 1.0, static_cast<const char*>(nullptr), "k", 2.0,
                                              static_cast<const char*>(nullptr));
    EXPECT_EQ(b, 1);
    EXPECT_EQ(DsMap_Get(b)->Size(), 1);
    EXPECT_EQ(ValueOf(DsMap_Get(b), "k"), valuetest::Text(Real(1)));

    EXPECT_EQ(DsMap_CreateFromEntries(0), 2);
    EXPECT_EQ(DsMap_Get(2)->Size(), 0);
    DsMap_Destroy(1);
    EXPECT_EQ(DsMap_Get(1), nullptr);
    // Indices 0 and 2 are in use, so the hole at 1 is filled first and the next map gets 3. A
    // negative count builds an empty map, as 0 does.
    EXPECT_EQ(DsMap_CreateFromEntries(-3), 1);
    EXPECT_EQ(DsMap_CreateFromEntries(0), 3);
    EXPECT_TRUE(Sink().empty());
}

TEST_F(BuilderTest, GetAndDestroyFollowTheTableAndTheBuiltInsChecks) {
    EXPECT_EQ(DsMap_Get(-1), nullptr);
    EXPECT_EQ(DsMap_Get(0), nullptr);
    EXPECT_EQ(DsMap_Get(1 << 30), nullptr);
    const int32_t m = DsMap_CreateFromEntries(0);
    DsMap_Destroy(m);
    DsMap_Destroy(m);  // a free slot inside the table: no message
    EXPECT_TRUE(Sink().empty());
    // Unlike the freed slot above, this index lies outside the table, and that is what brings the
    // message.
    DsMap_Destroy(5);
    ASSERT_EQ(Sink().size(), 1u);
    EXPECT_EQ(Sink()[0], "Data structure with index does not exist.");
}

TEST_F(BuilderTest, QueueEntriesEnqueuePointersOrRealsAndCheckTheirIndex) {
    const int32_t q = DsQueue_Create();
    EXPECT_EQ(q, 0);
    int object = 0;
    // The count is in pairs of a real and a pointer. A pointer that is not null wins over its
    // real, so 3.0 is ignored, while the null in the second pair lets 4.5 through.
    DsQueue_Enqueue(q, 2, 3.0, static_cast<void*>(&object), 4.5, static_cast<void*>(nullptr));
    EXPECT_EQ(DsQueue_Size(q), 2);
    RValue r = Real(0);
    DsQueue_Dequeue(q, &r);
    EXPECT_EQ(r.kind, static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.ptr, &object);
    DsQueue_Dequeue(q, &r);
    EXPECT_EQ(r.kind, static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(r.val, 4.5);
    DsQueue_Dequeue(q, &r);  // empty: the result stays
    EXPECT_EQ(r.val, 4.5);
    DsQueue_Enqueue(q, 1, 1.0, static_cast<void*>(nullptr));
    DsQueue_Clear(q);
    EXPECT_EQ(DsQueue_Size(q), 0);
    EXPECT_TRUE(Sink().empty());

    // Negative indices call nothing; a bad index reports as the built-in does.
    EXPECT_EQ(DsQueue_Size(-1), 0);
    DsQueue_Enqueue(-1, 1, 1.0, static_cast<void*>(nullptr));
    // With a count of 0 the arguments that follow are not enqueued, as the size check below
    // confirms.
    DsQueue_Enqueue(q, 0, 1.0, static_cast<void*>(nullptr));
    DsQueue_Dequeue(-1, &r);
    DsQueue_Clear(-1);
    EXPECT_TRUE(Sink().empty());
    EXPECT_EQ(DsQueue_Size(q), 0);
    EXPECT_EQ(DsQueue_Size(3), 0);
    DsQueue_Enqueue(3, 2, 1.0, static_cast<void*>(nullptr), 2.0, static_cast<void*>(nullptr));
    // Three messages fit one from the size call and one for each of the two pairs, so a bad index
    // is reported per value and not per call.
    EXPECT_EQ(Sink().size(), 3u);
}

TEST_F(BuilderTest, ABuiltMapGoesWithTheListThatOwnsIt) {
    // The nested destruction of the tables reaches maps made by the builder.
    const int32_t l = g_DsLists.NewIndex();
    g_DsLists.objects[l] = new CDS_List();
    const int32_t m = DsMap_CreateFromEntries(1, "x", 1.0, static_cast<const char*>(nullptr));
    RValue v = Real(m);
    // The mark is what tells a map index from a plain number. It has to be set before Add, because
    // the list keeps its own copy and marking v later would not reach it.
    DsNested_Mark(&v, DS_MARK_MAP);
    g_DsLists.Get(l)->Add(&v);
    g_DsLists.Destroy(l);
    EXPECT_EQ(DsMap_Get(m), nullptr);
}

}  // namespace
