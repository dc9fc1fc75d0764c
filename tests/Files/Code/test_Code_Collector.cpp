// The collector: off without the script-object layer; with it, what the
// roots reach survives and unreachable objects, cycles included, go back to
// the pool.
#include <gtest/gtest.h>

#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Variable.h"
#include "InstanceTestSupport.h"

using namespace instancetest;

namespace {

// Builds small graphs of script objects by writing their slots directly, runs ZZCollectGarbage and
// looks in ObjectTable for what is left. The fixture makes a fresh g_pGlobal for each test to
// serve as a root, and a test that wants collection turns ScriptObjectLayerOn on itself. Table
// indexes are saved before a pass, because an object that may have been freed must not be read
// afterwards.
void Link(ZZObjectBase* from, int32_t slot, ZZObjectBase* to) {
    from->slots[slot].Free();
    from->slots[slot].pObj = to;
    from->slots[slot].kind = KIND_OBJECT;
}

// Compares the pointer without following it, so o may already have been freed.
bool Registered(ZZObjectBase* o, int32_t index) { return index >= 0 && ObjectTable.items[index] == o; }

class CollectorTest : public InstanceTest {
  protected:
    void SetUp() override {
        InstanceTest::SetUp();
        // Two slots: the tests hang an object on slot 0 and an array on slot 1.
        g_pGlobal = AllocObject(2, KIND_UNDEFINED);
    }
    void TearDown() override {
        ScriptObjectLayerOn = false;
        for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
            ZZObjectBase* o = ObjectTable.items[i];
            // Frees plain objects alone; instances sit in the same table but are deleted by
            // InstanceTest::TearDown.
            if (o != nullptr && o->subKind == OBJECT_SUBKIND_PLAIN) FreeObject(o);
        }
        g_pGlobal = nullptr;
        // Pooled objects would otherwise carry over and upset the exact ObjectPool_Count check.
        FreeObjectPool();
        InstanceTest::TearDown();
    }
};

}  // namespace

TEST_F(CollectorTest, WithTheLayerOffNothingIsFreed) {
    ZZObjectBase* loose = AllocObject(1, KIND_UNDEFINED);
    const int32_t index = loose->tableIndex;
    // Several passes, so that an object freed only by a later one would show as well.
    for (int i = 0; i < 3; ++i) ZZCollectGarbage();
    EXPECT_TRUE(Registered(loose, index));
}

TEST_F(CollectorTest, FreesAnUnreachableCycleAndKeepsWhatTheGlobalsReach) {
    ScriptObjectLayerOn = true;
    ZZObjectBase* kept = AllocObject(1, KIND_UNDEFINED);
    ZZObjectBase* keptChild = AllocObject(0, KIND_UNDEFINED);
    Link(g_pGlobal, 0, kept);
    kept->AddObject("child", keptChild, 0);  // reached through the variable list
    ZZObjectBase* a = AllocObject(1, KIND_UNDEFINED);
    ZZObjectBase* b = AllocObject(1, KIND_UNDEFINED);
    // Each of the two is referenced by the other, but no root leads to either, so being referenced
    // must not be enough to survive.
    Link(a, 0, b);
    Link(b, 0, a);
    const int32_t ia = a->tableIndex, ib = b->tableIndex;
    const int32_t keptIndex = kept->tableIndex, childIndex = keptChild->tableIndex;

    ZZCollectGarbage();
    EXPECT_TRUE(Registered(kept, keptIndex));
    EXPECT_TRUE(Registered(keptChild, childIndex));
    EXPECT_TRUE(Registered(g_pGlobal, g_pGlobal->tableIndex));
    EXPECT_EQ(ObjectTable.items[ia], nullptr);
    EXPECT_EQ(ObjectTable.items[ib], nullptr);
    EXPECT_EQ(ObjectPool_Count(), 2);
    // Either index is accepted, as the order of reuse is not part of the check.
    ZZObjectBase* next = AllocObject(0, KIND_UNDEFINED);
    EXPECT_TRUE(next->tableIndex == ia || next->tableIndex == ib) << "a freed index is reused";
}

TEST_F(CollectorTest, InstancesAndWhatTheyHoldSurviveInOrOutOfTheRoom) {
    ScriptObjectLayerOn = true;
    // Instances made while the count is 1 get the slot 0 that Link writes to below.
    g_InstanceVariableCount = 1;
    CInstance* inRoom = Make(100001, -1);
    auto* elsewhere = new CInstance(0, 0, 100002, -1, false);  // a persistent room's
    // Entered in the id map by hand and never put in the room's active list, unlike the instance
    // from Make.
    InstanceIdMap().Insert(100002, elsewhere);
    g_InstanceVariableCount = 0;
    ZZObjectBase* heldByRoom = AllocObject(0, KIND_UNDEFINED);
    ZZObjectBase* heldElsewhere = AllocObject(0, KIND_UNDEFINED);
    Link(inRoom, 0, heldByRoom);
    Link(elsewhere, 0, heldElsewhere);
    const int32_t i1 = heldByRoom->tableIndex, i2 = heldElsewhere->tableIndex;
    // Without a room its lists cannot be what keeps the instances, so they must be reached some
    // other way.
    Instance_SetCurrentRoom(nullptr);  // game end: no current room
    ZZCollectGarbage();
    EXPECT_TRUE(Registered(inRoom, inRoom->tableIndex));
    EXPECT_TRUE(Registered(elsewhere, elsewhere->tableIndex));
    EXPECT_TRUE(Registered(heldByRoom, i1));
    EXPECT_TRUE(Registered(heldElsewhere, i2));
}

TEST_F(CollectorTest, RegisteredRootsAndArrayElementsKeepObjectsAlive) {
    ScriptObjectLayerOn = true;
    // Static, so the lambda can use it without a capture and still convert to a plain function
    // pointer.
    static ZZObjectBase* s_held = nullptr;
    s_held = AllocObject(0, KIND_UNDEFINED);
    const int32_t heldIndex = s_held->tableIndex;
    const int32_t handle = Collector_AddRoots([](void*) { Collector_MarkObject(s_held); }, nullptr);

    ZZObjectBase* inArray = AllocObject(0, KIND_UNDEFINED);
    const int32_t arrayIndex = inArray->tableIndex;
    RValue element;
    element.pObj = inArray;
    element.kind = KIND_OBJECT;
    // The object is now reachable only in two steps, from the global's slot 1 to the array and
    // from element 3 to the object.
    ZZArraySet(&g_pGlobal->slots[1], &element, 3);

    ZZCollectGarbage();
    EXPECT_TRUE(Registered(s_held, heldIndex));
    EXPECT_TRUE(Registered(inArray, arrayIndex));

    // Drops both holds; that the next pass frees the two objects shows that nothing else had kept
    // them.
    Collector_RemoveRoots(handle);
    g_pGlobal->slots[1].Free();
    ZZCollectGarbage();
    EXPECT_EQ(ObjectTable.items[heldIndex], nullptr);
    EXPECT_EQ(ObjectTable.items[arrayIndex], nullptr);
}

TEST_F(CollectorTest, LongChainsAreMarkedWithoutDeepRecursion) {
    ScriptObjectLayerOn = true;
    ZZObjectBase* head = AllocObject(1, KIND_UNDEFINED);
    Link(g_pGlobal, 0, head);
    ZZObjectBase* at = head;
    // With head the chain is 200001 objects long, so a marker calling itself once per link would
    // nest about 200000 calls and could exhaust the stack.
    for (int i = 0; i < 200000; ++i) {
        ZZObjectBase* n = AllocObject(1, KIND_UNDEFINED);
        Link(at, 0, n);
        at = n;
    }
    const int32_t before = ObjectTable.count;
    ZZCollectGarbage();
    // Everything hangs on the global object, so an equal count means that no link of the chain was
    // lost.
    EXPECT_EQ(ObjectTable.count, before);
}
