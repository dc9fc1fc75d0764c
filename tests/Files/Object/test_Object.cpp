// Objects: the OBJT loader, parents, inherited and collision events, instance
// lists, the table operations and the refusals of damaged data.
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Instance.h"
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
    // Instances of no object, listed by hand (each records where it is listed).
    CInstance made[3] = {{0, 0, 100001, -1, false}, {0, 0, 100002, -1, false}, {0, 0, 100003, -1, false}};
    CInstance *a = &made[0], *b = &made[1], *c = &made[2];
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
    // Added twice, listed once; removed through another object, not at all.
    Object_Get(1)->AddInstance(b);
    EXPECT_EQ(Object_Get(1)->m_instances.count, 1);
    Object_Get(3)->RemoveInstance(b);
    EXPECT_EQ(Object_Get(1)->m_instances.count, 1);
    Object_ClearInstanceLists();
    EXPECT_EQ(Object_Get(0)->m_instancesFamily.count, 0);
    EXPECT_EQ(Object_Get(3)->m_instances.count, 0);
    EXPECT_EQ(c->objectLinks.object, nullptr);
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

// Where object slot i's event k of type sits in a written block (version 9
// on, no physics points: the event table follows the entry's 20 words).
uint32_t EventTableAt(const std::vector<uint8_t>& b, uint32_t object) { return EntryOffset(b, "OBJT", object) + 80; }
uint32_t EventListAt(const std::vector<uint8_t>& b, uint32_t object, uint32_t type) {
    return U32At(b, EventTableAt(b, object) + 4 + 4 * type);
}
// The offset word of the event entry, and the entry itself {subtype, action list}.
uint32_t EventWordAt(const std::vector<uint8_t>& b, uint32_t object, uint32_t type, uint32_t k) {
    return EventListAt(b, object, type) + 4 + 4 * k;
}
uint32_t EventEntryAt(const std::vector<uint8_t>& b, uint32_t object, uint32_t type, uint32_t k) {
    return U32At(b, EventWordAt(b, object, type, k));
}

TEST_F(ObjectTest, RefusedEventTables) {
    // The writer refuses what the loader refuses, so the damage is done to a
    // written block: a valid subtype is rewritten, or the type count.
    struct Case {
        const char* what;
        assetwriter::Event event;
        uint32_t patchSubtype;  // 0: leave the subtype as written
        bool patchTypeCount;
    };
    const Case cases[] = {
        {"subtype above 255", {.type = 5, .subtype = 255, .codeIndex = 4}, 256, false},
        {"collision with an object past the count", {.type = 4, .subtype = 1, .codeIndex = 4}, 2, false},
        {"collision subtype that reads negative", {.type = 4, .subtype = 1, .codeIndex = 4}, 0x80000000u, false},
        {"thirteen event types", {.type = 0, .subtype = 0, .codeIndex = 4}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssetWriter w;
        w.AddObject({.name = "A", .events = {c.event}});
        w.AddObject({.name = "B"});
        std::vector<uint8_t> b = w.Build();
        if (c.patchSubtype != 0) PutU32(b, EventEntryAt(b, 0, uint32_t(c.event.type), 0), c.patchSubtype);
        if (c.patchTypeCount) PutU32(b, EventTableAt(b, 0), 13);
        EXPECT_FALSE(Load(b));
    }
    AssetWriter ok;
    ok.AddObject({.name = "A", .events = {{.type = 4, .subtype = 1, .codeIndex = 4}, {.type = 5, .subtype = 255}}});
    ok.AddObject({.name = "B"});
    EXPECT_TRUE(Load(ok.Build()));
}

// A game may have more than 256 objects; a collision names its other object
// by index, so the bound is the object count.
TEST_F(ObjectTest, CollisionSubtypesAreBoundedByTheObjectCountNotByAByte) {
    constexpr int kObjects = 300;
    AssetWriter w;
    w.AddObject({.name = "ship", .events = {{.type = 4, .subtype = 299, .codeIndex = 4}}});
    w.AddObject({.name = "hunter", .events = {{.type = 4, .subtype = 260, .codeIndex = 5}}});
    for (int i = 2; i < kObjects - 1; ++i) w.AddObject({.name = "obj_" + std::to_string(i)});
    w.AddObject({.name = "rock", .parent = 260});  // 299
    std::vector<uint8_t> b = w.Build();
    ASSERT_TRUE(Load(b));
    ASSERT_TRUE(Object_Prepare());
    EXPECT_EQ(Object_Count(), kObjects);
    CObject* ship = Object_Get(0);
    ASSERT_NE(ship->GetEvent(4, 299), nullptr);
    EXPECT_EQ(ship->FindInheritedEvent(4, 299), ship->GetEvent(4, 299));
    // hunter collides with rock through rock's parent 260.
    EXPECT_EQ(Object_Get(1)->FindInheritedEvent(4, 299), Object_Get(1)->GetEvent(4, 260));
    ObjectLists_Build();
    int32_t pairs = 0;
    const CollisionPair* p = ObjectLists_Pairs(&pairs);
    std::vector<std::pair<int32_t, int32_t>> listed;
    for (int32_t i = 0; i < pairs; ++i) listed.emplace_back(p[i].first, p[i].second);
    EXPECT_EQ(listed, (std::vector<std::pair<int32_t, int32_t>>{{0, 299}, {1, 260}, {1, 299}}));
    ObjectLists_Free();
    // Run-time slots follow the same bound.
    EXPECT_NE(ship->EventSlot(4, 299), nullptr);
    EXPECT_EQ(ship->EventSlot(4, 300), nullptr);
    EXPECT_EQ(ship->EventSlot(5, 256), nullptr);

    PutU32(b, EventEntryAt(b, 0, 4, 0), kObjects);  // one past the last object
    EXPECT_FALSE(Load(b));
}

// Offset 0 means "none" for an event entry and for an action record; it is
// never read as an entry at the block's start (the "FORM" header).
TEST_F(ObjectTest, ZeroEventAndActionOffsetsMeanNone) {
    AssetWriter w;
    w.AddObject({.name = "A",
                 .events = {{.type = 3, .subtype = 0, .codeIndex = 4},
                            {.type = 3, .subtype = 2, .codeIndex = 5},
                            {.type = 0, .subtype = 0, .codeIndex = 6}}});
    w.AddObject({.name = "B", .parent = 0});
    std::vector<uint8_t> b = w.Build();
    PutU32(b, EventWordAt(b, 0, 3, 0), 0);       // step 0: no event entry
    PutU32(b, EventEntryAt(b, 0, 0, 0) + 8, 0);  // create: its one action record is none
    ASSERT_TRUE(Load(b));
    ASSERT_TRUE(Object_Prepare());
    CObject* a = Object_Get(0);
    EXPECT_EQ(a->GetEvent(3, 0), nullptr);
    ASSERT_NE(a->GetEvent(3, 2), nullptr);  // the other entry of the same list still loads
    EXPECT_TRUE(a->GetEvent(3, 2)->HasCode());
    EXPECT_EQ(a->GetEvent(3, 2)->m_codeIndex, 5);
    ASSERT_NE(a->GetEvent(0, 0), nullptr);
    EXPECT_FALSE(a->GetEvent(0, 0)->HasCode());
    EXPECT_EQ(Object_Get(1)->FindInheritedEvent(0, 0), nullptr);
    EXPECT_FALSE(Object_Get(1)->HasEvent(3, 0));

    // The same rule for an action list that a timeline moment points at.
    CEvent moment;
    EXPECT_TRUE(moment.Load(b.data(), static_cast<uint32_t>(b.size()), 0));
    EXPECT_FALSE(moment.HasCode());
}

// Deleting an object leaves nothing pointing at it: not its instances, not
// the instances waiting to change from or into it, and not the family lists
// of its ancestors (which would otherwise keep instances that can no longer
// leave them).
TEST_F(ObjectTest, DeleteLeavesNoInstancePointingAtTheObject) {
    ASSERT_TRUE(Load(Family().Build()));  // 0 R, 1 P (R), 2 K (P), 3 Q (R)
    Instance_InstallObjectTable();
    CObject* r = Object_Get(0);
    CObject* k = Object_Get(2);
    CObject* q = Object_Get(3);
    auto* ofP = new CInstance(0, 0, 100001, 1, true);
    auto* ofK = new CInstance(0, 0, 100002, 2, true);
    auto* intoP = new CInstance(0, 0, 100003, 3, true);
    intoP->ChangeObject(1);  // pending: listed under Q, object P
    auto* outOfP = new CInstance(0, 0, 100004, 1, true);
    outOfP->ChangeObject(3);  // pending: listed under P, object Q
    ASSERT_EQ(r->m_instancesFamily.count, 4);

    ASSERT_TRUE(Object_Delete(1));
    EXPECT_EQ(ofP->object, nullptr);
    EXPECT_EQ(ofP->objectIndex, 1);
    EXPECT_EQ(intoP->object, nullptr);
    EXPECT_EQ(intoP->objectBeforeChange, q);
    EXPECT_EQ(outOfP->objectBeforeChange, nullptr);
    EXPECT_EQ(outOfP->object, q);
    EXPECT_EQ(ofK->object, k);
    EXPECT_EQ(k->m_pParent, nullptr);
    // R keeps only what still reaches it: the instance listed under Q.
    ASSERT_EQ(r->m_instancesFamily.count, 1);
    EXPECT_EQ(r->m_instancesFamily.first->value, intoP);
    EXPECT_EQ(k->m_instancesFamily.count, 1);

    // Applying the changes and destroying everything touches only live objects.
    intoP->ApplyObjectChange();
    outOfP->ApplyObjectChange();
    EXPECT_EQ(q->m_instances.count, 1);
    EXPECT_EQ(q->m_instances.first->value, outOfP);
    ASSERT_EQ(r->m_instancesFamily.count, 1);
    EXPECT_EQ(r->m_instancesFamily.first->value, outOfP);
    for (CInstance* i : {ofP, ofK, intoP, outOfP}) delete i;
    EXPECT_EQ(r->m_instancesFamily.count, 0);
    EXPECT_EQ(k->m_instances.count, 0);
    Instance_SetObjectModel(nullptr);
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
