// Objects: the OBJT loader, parents, inherited and collision events, instance
// lists, the table operations and the refusals of damaged data.
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Runner/LoadFixture.h"

using namespace loadtest;
using assetwriter::AssetWriter;

namespace {

using ObjectTest = LoaderTest;

// 0 R, 1 P (parent R), 2 K (parent P), 3 Q (parent R), 4 absent, 5 loner.
AssetWriter Family() {
    AssetWriter w;
    w.AddObject({.name = "R",
                 .depth = 3,
                 .events = {{.type = 0, .subtype = 0, .codeIndex = 4}, {.type = 3, .subtype = 0, .codeIndex = 5}}});
    w.AddObject({.name = "P", .parent = 0, .events = {{.type = 4, .subtype = 0, .codeIndex = 6}}});
    w.AddObject({.name = "K",
                 .solid = true,
                 .persistent = true,
                 .parent = 1,
                 .events = {{.type = 3, .subtype = 0, .codeIndex = 7}}});
    w.AddObject({.name = "Q", .visible = false, .parent = 0});
    w.AddEmptyObjectSlot();
    w.AddObject({.name = "loner", .parent = 100000});
    return w;
}

TEST_F(ObjectTest, LoadsFieldsParentsAndAbsentSlots) {
    ASSERT_TRUE(Load(Family().Build()));
    EXPECT_EQ(Object_Count(), 6);
    EXPECT_FALSE(Object_Exists(4));
    EXPECT_STREQ(Object_GetName(4), "<undefined>");
    EXPECT_EQ(Object_Find("Q"), 3);
    EXPECT_EQ(Object_Find("q"), -1);
    CObject* k = Object_Get(2);
    EXPECT_TRUE(k->IsSolid());
    EXPECT_TRUE(k->IsVisible());
    EXPECT_TRUE(k->IsPersistent());
    EXPECT_FALSE(Object_Get(3)->IsVisible());
    EXPECT_EQ(Object_Get(0)->m_depth, 3);
    EXPECT_EQ(k->m_pParent, Object_Get(1));
    EXPECT_EQ(Object_Get(0)->m_pParent, nullptr);  // -100: none
    EXPECT_EQ(Object_Get(5)->m_pParent, nullptr);  // 100000 and above: never linked
    EXPECT_TRUE(k->HasAncestor(0));
    EXPECT_FALSE(k->HasAncestor(3));
}

TEST_F(ObjectTest, EventsAreFoundThroughTheParentChain) {
    ASSERT_TRUE(Load(Family().Build()));
    ASSERT_TRUE(Object_Prepare());
    CObject* k = Object_Get(2);
    // K has no create event: its grandparent's; K's own step wins over R's.
    ASSERT_NE(k->FindInheritedEvent(0, 0), nullptr);
    EXPECT_EQ(k->FindInheritedEvent(0, 0), Object_Get(0)->GetEvent(0, 0));
    EXPECT_EQ(k->FindInheritedEvent(3, 0), k->GetEvent(3, 0));
    EXPECT_TRUE(k->HasEvent(3, 0));
    EXPECT_FALSE(k->HasEvent(3, 1));
    EXPECT_EQ(k->GetEvent(3, 200), nullptr);
    // P collides with R: so K (child of P) collides with Q (child of R).
    EXPECT_EQ(k->FindInheritedEvent(4, 3), Object_Get(1)->GetEvent(4, 0));
    EXPECT_EQ(k->FindInheritedEvent(4, 5), nullptr);
    EXPECT_EQ(k->FindInheritedEvent(4, 4), nullptr);  // absent object
    k->FindInheritedEvent(0, 0)->Execute(nullptr, nullptr);
    EXPECT_EQ(g_Calls, std::vector<int>{4});
    // The last event Object_Prepare bound: K's step.
    EXPECT_EQ(g_CurrentEvent.object, 2);
    EXPECT_EQ(g_CurrentEvent.type, 3);
}

TEST_F(ObjectTest, OwnCollisionEventWinsAndDeletedObjectsResolveNothing) {
    AssetWriter w = Family();
    ASSERT_TRUE(Load(w.Build()));
    CObject* k = Object_Get(2);
    CEvent* own = new CEvent();
    *k->EventSlot(4, 3) = own;
    // A CEvent without code is absent: the rule through Q's parent still answers.
    EXPECT_EQ(k->FindInheritedEvent(4, 3), Object_Get(1)->GetEvent(4, 0));
    own->m_hasCode = true;
    own->m_codeIndex = 7;
    EXPECT_EQ(k->FindInheritedEvent(4, 3), own);
    own->m_hasCode = false;
    ASSERT_TRUE(Object_Delete(3));
    EXPECT_EQ(k->FindInheritedEvent(4, 3), nullptr);
    ASSERT_TRUE(Object_Delete(1));
    EXPECT_EQ(k->m_pParent, nullptr);
    EXPECT_EQ(k->FindInheritedEvent(0, 0), nullptr);  // the chain stops at the missing parent
}

TEST_F(ObjectTest, InstanceListsFollowTheFamily) {
    ASSERT_TRUE(Load(Family().Build()));
    int slots[3];
    auto* a = reinterpret_cast<CInstance*>(&slots[0]);
    auto* b = reinterpret_cast<CInstance*>(&slots[1]);
    auto* c = reinterpret_cast<CInstance*>(&slots[2]);
    Object_Get(2)->AddInstance(a);
    Object_Get(1)->AddInstance(b);
    Object_Get(3)->AddInstance(c);
    EXPECT_EQ(Object_Get(2)->m_instances.count, 1);
    EXPECT_EQ(Object_Get(1)->m_instances.count, 1);
    EXPECT_EQ(Object_Get(1)->m_instancesFamily.count, 2);
    EXPECT_EQ(Object_Get(0)->m_instancesFamily.count, 3);
    Object_Get(2)->RemoveInstance(a);
    EXPECT_EQ(Object_Get(0)->m_instancesFamily.count, 2);
    EXPECT_EQ(Object_Get(1)->m_instancesFamily.first->value, b);
    Object_ClearInstanceLists();
    EXPECT_EQ(Object_Get(0)->m_instancesFamily.count, 0);
    EXPECT_EQ(Object_Get(3)->m_instances.count, 0);
}

TEST_F(ObjectTest, AddNamesTheNewObjectByIndex) {
    ASSERT_TRUE(Load(Family().Build()));
    EXPECT_EQ(Object_Add(), 6);
    EXPECT_STREQ(Object_GetName(6), "__newobject6");
    EXPECT_EQ(Object_Add(), 7);
    CObject* o = Object_Get(7);
    EXPECT_EQ(o->m_spriteIndex, -1);
    EXPECT_EQ(o->m_parentIndex, -1);
    EXPECT_EQ(o->m_flags, OBJECT_FLAG_VISIBLE);
}

TEST_F(ObjectTest, ParentCycleIsBroken) {
    AssetWriter w;
    w.AddObject({.name = "A", .parent = 1});
    w.AddObject({.name = "B", .parent = 2});
    w.AddObject({.name = "C", .parent = 0});
    ASSERT_TRUE(Load(w.Build()));
    EXPECT_NE(g_Log.find("makes a cycle"), std::string::npos) << g_Log;
    int broken = 0;
    for (int i = 0; i < 3; ++i) broken += Object_Get(i)->m_pParent == nullptr;
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(Object_Get(0)->FindInheritedEvent(0, 0), nullptr);  // the walk ends
    EXPECT_FALSE(Object_Get(0)->HasAncestor(7));
}

TEST_F(ObjectTest, RefusedEventTables) {
    struct Case {
        const char* what;
        assetwriter::Event event;
        bool patchTypeCount;
    };
    const Case cases[] = {
        {"subtype above 255", {.type = 5, .subtype = 256, .codeIndex = 4}, false},
        {"collision with an object past the count", {.type = 4, .subtype = 2, .codeIndex = 4}, false},
        {"thirteen event types", {.type = 0, .subtype = 0, .codeIndex = 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssetWriter w;
        w.AddObject({.name = "A", .events = {c.event}});
        w.AddObject({.name = "B"});
        std::vector<uint8_t> b = w.Build();
        if (c.patchTypeCount) PutU32(b, EntryOffset(b, "OBJT", 0) + 80, 13);
        EXPECT_FALSE(Load(b));
    }
    AssetWriter ok;
    ok.AddObject({.name = "A", .events = {{.type = 4, .subtype = 1, .codeIndex = 4}, {.type = 5, .subtype = 255}}});
    ok.AddObject({.name = "B"});
    EXPECT_TRUE(Load(ok.Build()));
}

TEST_F(ObjectTest, PrepareFailsForACodeIndexOutsideTheFunctions) {
    AssetWriter w;
    w.AddObject({.name = "obj_bad", .events = {{.type = 8, .subtype = 0, .codeIndex = kFunctionCount}}});
    ASSERT_TRUE(Load(w.Build()));
    EXPECT_FALSE(Object_Prepare());
    ASSERT_EQ(g_Fatal.size(), 1u);
    EXPECT_EQ(g_Fatal[0].rfind("COMPILATION ERROR in Object: obj_bad", 0), 0u) << g_Fatal[0];
    EXPECT_EQ(g_CurrentEvent.object, 0);
    EXPECT_EQ(g_CurrentEvent.type, 8);
}

TEST_F(ObjectTest, PhysicsFieldsByVersion) {
    for (uint8_t version : {uint8_t(8), uint8_t(15)}) {
        SCOPED_TRACE(int(version));
        AssetWriter w;
        w.header().bytecodeVersion = version;
        w.AddObject(
            {.name = "A",
             .physics =
                 {.enabled = true, .friction = 0.7f, .awake = false, .kinematic = true, .points = {{1, 2}, {3, 4}}},
             .events = {{.type = 0, .subtype = 0, .codeIndex = 4}}});
        ASSERT_TRUE(Load(w.Build()));
        CObject* o = Object_Get(0);
        EXPECT_TRUE(o->m_physicsObject);
        ASSERT_EQ(o->m_physicsVertexCount, 2);
        EXPECT_FLOAT_EQ(o->m_pPhysicsVertices[3], 4.0f);
        EXPECT_FLOAT_EQ(o->m_physicsFriction, version == 8 ? 0.2f : 0.7f);
        EXPECT_EQ(o->m_physicsAwake, version == 8);
        EXPECT_EQ(o->m_physicsKinematic, version != 8);
        EXPECT_NE(o->GetEvent(0, 0), nullptr);  // the event table follows the points
    }
}

}  // namespace
