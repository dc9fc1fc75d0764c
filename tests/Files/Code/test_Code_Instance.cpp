// Object base, pool and table; instances, their lists, object changes,
// copies, sprites, physics bodies; with-blocks over real instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Files/Code/Code_Instance.h"
#include "Files/Physics/Physics_Main.h"
#include "InstanceTestSupport.h"
#include "support/SkeletonSprites.h"

using namespace instancetest;

// A freed object goes back to the pool with its memory intact, so the test may still read `a`
// after FreeObject. That stops being true once FreeObjectPool has run.
TEST(ObjectPool, EmptyObjectReusedWithMoreSlotsGetsZeroFilledSlotsOfTheKind) {
    ZZObjectBase* a = AllocObject(0, KIND_UNDEFINED);
    EXPECT_EQ(a->slots, nullptr);
    EXPECT_EQ(a->slotCount, 0);
    // The index is saved now because FreeObject sets tableIndex to -1, and the test needs the old
    // position to check the emptied entry and its reuse.
    const int32_t index = a->tableIndex;
    ASSERT_GE(index, 0);
    EXPECT_EQ(ObjectTable.items[index], a);
    FreeObject(a);
    EXPECT_EQ(a->tableIndex, -1);
    EXPECT_EQ(ObjectTable.items[index], nullptr);

    // The reused object had no slot array, so one has to be made on this second allocation. Its
    // slots take the kind passed in, here real with value 0.0, and not the undefined of the first
    // use.
    ZZObjectBase* b = AllocObject(3, KIND_REAL);
    EXPECT_EQ(b, a) << "the pool hands back the freed object";
    EXPECT_EQ(b->tableIndex, index) << "the freed table index is taken first";
    ASSERT_NE(b->slots, nullptr);
    EXPECT_EQ(b->slotCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b->slots[i].Kind(), KIND_REAL);
        EXPECT_EQ(b->slots[i].val, 0.0);
    }
    FreeObject(b);
    FreeObjectPool();
    EXPECT_EQ(ObjectPool_Count(), 0);
}

// Freeing has to drop what a pooled object held, or its next user would inherit the string, the
// variable and the scope. The checks read the object after the free, while the pool still keeps
// it.
TEST(ObjectPool, FreedPlainObjectLosesItsValuesAndVariables) {
    ZZObjectBase* a = AllocObject(2, KIND_UNDEFINED);
    ZZSetString(&a->slots[0], "held");
    a->AddReal("extra", 4.0, 0);
    // Pointing the object at itself gives outerScope a non-null value without a second object, so
    // the null found later must come from the free.
    a->outerScope = a;
    FreeObject(a);
    EXPECT_EQ(a->slots[0].Kind(), KIND_UNDEFINED);
    EXPECT_EQ(a->variables->count, 0);
    EXPECT_EQ(a->outerScope, nullptr);
    FreeObjectPool();
}

TEST(ObjectTableTest, GrowsByHalfWhenFullAndKeepsEveryEntry) {
    std::vector<ZZObjectBase*> objects;
    // The null check lets the first allocation happen when there is no table yet. The loop ends
    // with count equal to capacity, so the next allocation has to grow the table.
    while (ObjectTable.items == nullptr || ObjectTable.count < ObjectTable.capacity) {
        objects.push_back(AllocObject(0, KIND_UNDEFINED));
    }
    const int32_t before = ObjectTable.capacity;
    EXPECT_EQ(before, 128);
    objects.push_back(AllocObject(0, KIND_UNDEFINED));  // the 129th
    // Growth adds half of the old capacity: 128 + 64 = 192.
    EXPECT_EQ(ObjectTable.capacity, 192);
    // Objects remember their place by tableIndex, so growing must keep each entry at its old
    // index.
    for (ZZObjectBase* o : objects) EXPECT_EQ(ObjectTable.items[o->tableIndex], o);
    for (ZZObjectBase* o : objects) FreeObject(o);
    EXPECT_EQ(ObjectTable.count, 0);
    FreeObjectPool();
}

// The Add calls go through an extensibility check that the script layer's getProperty hook can
// answer. The first half runs without hooks, where objects count as extensible; the second
// installs a hook that says no.
TEST(ObjectBase, AddFamilyStoresByKindAndRespectsExtensible) {
    ZZObjectBase* o = AllocObject(0, KIND_UNDEFINED);
    o->AddString("s", "text", PROP_ENUMERABLE);
    o->AddBool("b", true, 0);
    o->AddNull("n", 0);
    o->AddInt("i", 7, 0);
    EXPECT_STREQ(o->variables->FindName("s")->value.GetString(), "text");
    EXPECT_EQ(o->variables->FindName("s")->value.flags, PROP_ENUMERABLE);
    EXPECT_EQ(o->variables->FindName("b")->value.val, 1.0);
    EXPECT_EQ(o->variables->FindName("n")->value.Kind(), KIND_NULL);
    EXPECT_EQ(o->variables->FindName("i")->value.val, 7.0);
    o->AddReal("i", 8.0, 0);
    EXPECT_EQ(o->variables->count, 4) << "a second Add replaces the value";
    EXPECT_TRUE(IsExtensible(o)) << "no layer, no [[Extensible]] property";

    ScriptObjectLayerHooks hooks{};
    // The hook writes a result for this one name and leaves `out` untouched for others, so other
    // property lookups see no value from it.
    hooks.getProperty = [](ZZObjectBase*, RValue* out, const char* name) {
        if (std::string(name) == "[[Extensible]]") {
            out->kind = KIND_BOOL;
            out->val = 0.0;
        }
    };
    ScriptObjectLayer_SetHooks(hooks);
    EXPECT_FALSE(IsExtensible(o));
    // A refused Add reports nothing to the caller; the missing variable is the visible sign.
    o->AddReal("refused", 1.0, 0);
    EXPECT_EQ(o->variables->FindName("refused"), nullptr);
    // The hooks are not tied to `o`. Left in place, they would make objects in later tests refuse
    // new variables.
    ScriptObjectLayer_SetHooks(ScriptObjectLayerHooks{});
    FreeObject(o);
    FreeObjectPool();
}

TEST_F(InstanceTest, NewInstanceTakesDefaultsAndItsObjectsFields) {
    FakeObject& o = model.Add(3, "obj_ship");
    // Bits 1 and 4 of the flags turn up below as solid and persistent, while visible stays false
    // because its bit is not set. The 7 becomes the depth and the final 2 the mask index.
    o.defaults = {1u | 4u, -1, 7, 2};
    g_InstancePassCounter = 41;
    // The constructor reads this global to size the slot array, so it must be set before Make. It
    // goes back to 0 right after, so that later instances get no slots from it.
    g_InstanceVariableCount = 2;
    CInstance* p = Make(100001, 3, 10.5f, 20.0f);
    g_InstanceVariableCount = 0;
    EXPECT_EQ(p->subKind, OBJECT_SUBKIND_INSTANCE);
    EXPECT_EQ(ObjectTable.items[p->tableIndex], p);
    EXPECT_EQ(p->passStamp, 41u);
    EXPECT_EQ(p->object, AsObject(&o));
    EXPECT_TRUE(p->solid);
    EXPECT_FALSE(p->visible);
    EXPECT_TRUE(p->persistent);
    EXPECT_EQ(p->depth, 7.0f);
    EXPECT_EQ(p->maskIndex, 2);
    EXPECT_EQ(p->xstart, 10.5f);
    EXPECT_EQ(p->yprevious, 20.0f);
    EXPECT_EQ(p->gravityDirection, 270.0f);
    EXPECT_EQ(p->imageBlend, 0xFFFFFFu);
    EXPECT_EQ(p->mouseOver, 2);
    EXPECT_EQ(p->GetAlarm(11), -1);
    EXPECT_EQ(p->timelineSpeed, 1.0f);
    ASSERT_EQ(p->slotCount, 2);
    // Instance slots start as unset, which is a different kind from the undefined or real slots
    // AllocObject hands out.
    EXPECT_EQ(p->slots[1].Kind(), KIND_UNSET);
    EXPECT_EQ(o.own, std::vector<CInstance*>{p});

    // A negative object index is stored as 0 but with a null object pointer, so objectIndex alone
    // cannot tell "no object" from object 0. The last check shows that no object 0 was created in
    // the model by the lookup.
    CInstance* none = Make(100002, -1);
    EXPECT_EQ(none->objectIndex, 0);
    EXPECT_EQ(none->object, nullptr);
    EXPECT_TRUE(model.objects.count(0) == 0);
}

TEST_F(InstanceTest, DeletedInstanceLeavesTableAndObjectLists) {
    FakeObject& o = model.Add(1, "obj");
    auto* p = new CInstance(0, 0, 100005, 1, true);
    // The index is copied before the delete, since `p` must not be read afterwards.
    const int32_t index = p->tableIndex;
    delete p;
    EXPECT_EQ(ObjectTable.items[index], nullptr);
    EXPECT_TRUE(o.own.empty());
    CInstance* q = Make(100006, 1);
    EXPECT_EQ(q->tableIndex, index) << "the freed slot is reused";
}

// Lower depths come first, and a newcomer goes behind those of equal depth. Depths 5, 0, 5, -3
// give the ids 100003 (-3), 100001 (0), 100000 (5), 100002 (5).
TEST(InstanceListTest, EqualDepthsKeepInsertionOrder) {
    InstanceList list;
    float depths[] = {5, 0, 5, -3};
    std::vector<CInstance*> made;
    for (int i = 0; i < 4; ++i) {
        made.push_back(new CInstance(0, 0, 100000 + i, -1, false));
        made.back()->depth = depths[i];
        list.InsertByDepth(made.back());
    }
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{100003, 100001, 100000, 100002}));
    EXPECT_EQ(list.count, 4);
    list.Remove(made[1]);
    // Removing an unlinked instance must leave count and the end pointers alone; a second
    // decrement would give 2 instead of 3.
    list.Remove(made[1]);  // no longer linked: nothing happens
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{100003, 100000, 100002}));
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.last, made[2]);
    // The list does not own its instances. It still links them during these deletes, so it must
    // not be walked from here on.
    for (CInstance* p : made) delete p;
}

TEST_F(InstanceTest, IdMapFindsAndDeleteAllEmptiesIt) {
    model.Add(0, "obj");
    // A mask of 511 means 512 buckets, fewer than the 600 instances, so some ids share a bucket
    // and Find has to tell them apart. The mask check also shows that the map does not grow.
    for (int i = 0; i < 600; ++i) Make(100000 + i, 0);
    EXPECT_EQ(InstanceIdMap().Find(100599)->id, 100599);
    EXPECT_EQ(InstanceIdMap().mask, 511);
    Instance_DeleteAll();
    EXPECT_EQ(InstanceIdMap().count, 0);
    EXPECT_EQ(InstanceIdMap().Find(100001), nullptr);
    EXPECT_TRUE(model.objects[0].own.empty());
    // The fixture's list may still link the instances just deleted, so it is emptied before
    // teardown can follow those pointers.
    active = InstanceList{};
}

// The image index survives a sprite change while it is below the new frame count: 2.7 is kept with
// 3 frames and reset to 0 with 2. An index with no sprite behind it, such as 99, gives an image
// number of 0.
TEST_F(InstanceTest, SpriteChangeResetsImageIndexPastTheFrameCount) {
    CSprite* three = Sprite_Data(Sprite_CreateNew());
    three->frameCount = 3;
    CSprite* two = Sprite_Data(Sprite_CreateNew());
    two->frameCount = 2;
    const int32_t s3 = three->index, s2 = two->index;
    CInstance* p = Make(100001, -1);
    p->imageIndex = 2.7f;
    p->SetSpriteIndex(s3);
    EXPECT_FLOAT_EQ(p->imageIndex, 2.7f);
    EXPECT_EQ(p->GetImageNumber(), 3);
    p->SetSpriteIndex(s2);
    EXPECT_EQ(p->imageIndex, 0.0f);
    p->SetSpriteIndex(99);
    EXPECT_EQ(p->GetImageNumber(), 0);

    CSprite* skeletal = Sprite_Data(Sprite_CreateNew());
    skeletal->kind = SPRITE_KIND_SKELETON;
    // The frame count is 1 on purpose: the 45 expected below can then come only from the animation
    // length, 1.5 s times 30 steps per second.
    skeletal->frameCount = 1;
    skeletal->skeleton = support::LoadGuard().release();  // its first animation lasts 1.5 s
    ASSERT_NE(skeletal->skeleton, nullptr);
    p->SetSpriteIndex(skeletal->index);
    ASSERT_NE(p->GetSkeleton(), nullptr);
    EXPECT_EQ(p->GetImageNumber(), 45) << "1.5 s at room speed 30";
}

// ChangeObject works in two stages. Depth and the pending lists change at once, while the objects'
// instance lists and the place in the active list wait for ApplyObjectChange.
TEST_F(InstanceTest, ObjectChangeMovesFamilyListsWhenApplied) {
    model.Add(1, "obj_parent_a");
    model.Add(2, "obj_a", 1);
    model.Add(3, "obj_b");
    CInstance* other = Make(100001, 3);  // depth 0
    // These defaults are set after `other` was made, so `other` keeps depth 0 and `p` alone picks
    // up -4 when it changes object.
    model.objects[3].defaults = {0u, -1, -4, -1};
    CInstance* p = Make(100002, 2);
    EXPECT_EQ(model.objects[1].family, std::vector<CInstance*>{p});

    p->ChangeObject(3);
    // The repeated call must not enter the instance twice, nor overwrite objectBeforeChange with
    // object 3. The old object is needed later to know which lists to leave.
    p->ChangeObject(3);
    EXPECT_EQ(Instance_PendingObjectChanges().count, 1);
    EXPECT_EQ(Instance_PendingDepthChanges().count, 1);
    EXPECT_EQ(p->objectBeforeChange, AsObject(&model.objects[2]));
    EXPECT_EQ(p->depth, -4.0f);
    EXPECT_EQ(model.objects[1].family.size(), 1u) << "lists change only when applied";

    // Applying takes `p` out of object 2's own list and out of the family list of its parent,
    // object 1, then adds it behind `other` in object 3's list.
    p->ApplyObjectChange();
    EXPECT_TRUE(model.objects[1].family.empty());
    EXPECT_TRUE(model.objects[2].own.empty());
    EXPECT_EQ(model.objects[3].own, (std::vector<CInstance*>{other, p}));
    EXPECT_EQ(Ids(active), (std::vector<int32_t>{100002, 100001})) << "re-sorted by its new depth";
}

// Until the change is applied the instance still sits in its old object's lists and in both
// pending lists. The destructor has to clear all of these, or a later pass over them would reach
// freed memory.
TEST_F(InstanceTest, InstanceDeletedWithAChangePendingLeavesNoStalePointers) {
    model.Add(1, "obj_a");
    model.Add(2, "obj_b");
    auto* p = new CInstance(0, 0, 100010, 1, true);
    p->ChangeObject(2);
    delete p;
    EXPECT_TRUE(model.objects[1].own.empty());
    EXPECT_EQ(Instance_PendingObjectChanges().count, 0);
    EXPECT_EQ(Instance_PendingDepthChanges().count, 0);
}

TEST_F(InstanceTest, CopyTakesStateAndIdButKeepsLayerAndMouseState) {
    model.Add(1, "obj");
    // Both instances need one slot, so the global stays at 1 for both Make calls.
    g_InstanceVariableCount = 1;
    CInstance* src = Make(100001, 1, 5, 6);
    CInstance* dst = Make(100002, 1);
    g_InstanceVariableCount = 0;
    src->pathIndex = 2;
    src->pathPosition = 0.25f;
    src->pathOriginX = 40;
    src->pathOriginY = 50;
    src->SetAlarm(3, 9);
    src->layerId = 7;
    src->mouseOver = 1;
    ZZSetString(&src->slots[0], "shared");
    // The same string is also stored as a variable keyed by number, so the copy has to carry over
    // both the slots and the variable map.
    src->variables->SetValue(100005, ARRAY_INDEX_NONE, &src->slots[0]);
    dst->CopyFrom(src, true);
    EXPECT_EQ(dst->id, 100001);
    EXPECT_EQ(dst->pathOriginX, 40.0f);
    EXPECT_EQ(dst->pathOriginY, 50.0f);
    EXPECT_EQ(dst->pathPosition, 0.25f);
    EXPECT_EQ(dst->GetAlarm(3), 9);
    EXPECT_EQ(dst->x, 5.0f);
    // These two keep the values `dst` was constructed with, -1 and 2, and do not take the 7 and 1
    // set on the source.
    EXPECT_EQ(dst->layerId, -1);
    EXPECT_EQ(dst->mouseOver, 2);
    EXPECT_EQ(dst->slots[0].pString, src->slots[0].pString);
    // The string is shared and not duplicated. Its four references are the slot and the variable
    // in the source, and the same two in the copy.
    EXPECT_EQ(src->slots[0].pString->refCount, 4);
    EXPECT_TRUE(dst->variables->Contains(100005));
    EXPECT_EQ(model.objects[1].own.size(), 2u) << "the copy left and rejoined the object's lists";
    dst->id = 100002;  // instance_copy restores the new id
}

// Setters mark the box dirty when the value really changes, which spares a recalculation on
// repeated writes. Path positions are held within 0 to 1, so 1.5 becomes 1 and -2 becomes 0.
TEST_F(InstanceTest, AccessorsMarkTheBoxOnlyOnChangeAndClamp) {
    CInstance* p = Make(100001, -1);
    p->bboxDirty = false;
    p->SetImageXScale(1.0f);
    p->SetPosition(p->x, p->y);
    EXPECT_FALSE(p->bboxDirty);
    p->SetImageAngle(90.0f);
    EXPECT_TRUE(p->bboxDirty);
    p->SetPathPosition(1.5f);
    EXPECT_EQ(p->pathPosition, 1.0f);
    p->SetPathPositionPrevious(-2.0f);
    EXPECT_EQ(p->pathPositionPrevious, 0.0f);
    // A write to an alarm index out of range is dropped, and reading one gives -1, the same value
    // as an alarm that is not set.
    p->SetAlarm(12, 5);
    EXPECT_EQ(p->GetAlarm(12), -1);
    EXPECT_EQ(p->GetAlarm(-1), -1);
}

// Adds a physics world and a one-frame sprite to the instance fixture. SetUp runs the base first
// because it then changes the room the base provides. The world is a member, so it still exists
// while TearDown runs.
class PhysicsInstanceTest : public InstanceTest {
  protected:
    void SetUp() override {
        InstanceTest::SetUp();
        room.physicsWorld = &world;
        CSprite* s = Sprite_Data(Sprite_CreateNew());
        s->frameCount = 1;
        sprite = s->index;
    }
    // The points are a flat list of numbers whose meaning depends on the shape. The object is
    // added at index 1, so the tests create their instances with object index 1.
    FakeObject& PhysicsObject(int32_t shape, std::vector<float> points) {
        FakeObject& o = model.Add(1, "obj_ball");
        o.defaults.spriteIndex = sprite;
        o.physics.usesPhysics = true;
        o.physics.shapeKind = shape;
        o.physics.density = 0.8f;
        o.points = std::move(points);
        return o;
    }
    // The body's only fixture and its shape.
    static const b2Fixture* OnlyFixture(const CInstance* p) {
        // Box2D chains a body's fixtures in a linked list. A null result means none or more than
        // one, and the caller must have checked that physicsBody exists.
        const b2Fixture* f = p->physicsBody->body->GetFixtureList();
        return f != nullptr && f->GetNext() == nullptr ? f : nullptr;
    }
    // The first argument scales pixels to world units, so a radius of 8 pixels becomes 0.8 in the
    // tests below.
    CPhysicsWorld world{0.1f, 30};
    int32_t sprite = -1;
};

TEST_F(PhysicsInstanceTest, CircleBodyTakesRadiusAndOffsetFromItsPoints) {
    // The circle's numbers are centre x, centre y and radius: centre (16, 16) gives the offset of
    // -16, and radius 8 gives 8 * 0.1 = 0.8.
    PhysicsObject(OBJECT_SHAPE_CIRCLE, {16, 16, 8, 0});
    CInstance* p = Make(100001, 1);
    p->CreatePhysicsBody(&room);
    ASSERT_NE(p->physicsBody, nullptr);
    const b2Fixture* f = OnlyFixture(p);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetType(), b2Shape::e_circle);
    EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 0.8f);
    EXPECT_FLOAT_EQ(f->GetDensity(), 0.8f);
    EXPECT_FLOAT_EQ(p->physicsBody->offsetX, -16.0f);
    EXPECT_EQ(world.world->GetBodyCount(), 1);
    // A rebuild must destroy the old body before or after making the new one; a count of 2 would
    // mean the old one was left in the world.
    p->RebuildPhysicsBody(&room);
    EXPECT_EQ(world.world->GetBodyCount(), 1);
}

TEST_F(PhysicsInstanceTest, CircleWithTooFewPointsIsReportedAndBuildsNoBody) {
    // With just the two centre values there is no radius to read, so creation stops with an error
    // that names the object and leaves physicsBody null.
    PhysicsObject(OBJECT_SHAPE_CIRCLE, {16, 16});
    CInstance* p = Make(100001, 1);
    p->CreatePhysicsBody(&room);
    EXPECT_EQ(p->physicsBody, nullptr);
    EXPECT_EQ(world.world->GetBodyCount(), 0);
    EXPECT_NE(LastError().find("Corrupt shape data for obj_ball"), std::string::npos) << LastError();
}

// The points run clockwise on a screen whose y axis points down. Mirroring x alone would turn them
// anti-clockwise and trip the winding test, so they are added in reverse order.
TEST_F(PhysicsInstanceTest, MirroredPolygonAddsPointsInReverse) {
    PhysicsObject(OBJECT_SHAPE_POLYGON, {0, 0, 10, 0, 10, 20});
    CInstance* p = Make(100001, 1);
    p->imageXScale = -1.0f;
    p->CreatePhysicsBody(&room);
    ASSERT_NE(p->physicsBody, nullptr);
    const b2Fixture* f = OnlyFixture(p);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GetType(), b2Shape::e_polygon);
    // Mirrored and taken in reverse, the triangle is still clockwise on the
    // screen, so the winding test passed without a report; the library keeps
    // the points in its own hull order.
    EXPECT_EQ(LastError().find("concave or ordered anti-clockwise"), std::string::npos) << LastError();
    const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
    std::vector<std::pair<float, float>> pts;
    for (int32 i = 0; i < polygon->m_count; ++i) pts.emplace_back(polygon->m_vertices[i].x, polygon->m_vertices[i].y);
    // Sorting removes the library's vertex order from the comparison. Each x is multiplied by -1
    // and 0.1, so (10, 20) becomes (-1, 2).
    std::sort(pts.begin(), pts.end());
    const std::vector<std::pair<float, float>> mirrored{{-1.0f, 0.0f}, {-1.0f, 2.0f}, {0.0f, 0.0f}};
    EXPECT_EQ(pts, mirrored);
}

// A circle cannot be stretched along one axis. With an x scale of 2 and the y scale left alone, a
// scale of 1 is used, giving radius 0.8 and not 1.6. Unlike corrupt point data, this still builds
// a body.
TEST_F(PhysicsInstanceTest, UnevenCircleScaleIsReportedAndUsesOne) {
    PhysicsObject(OBJECT_SHAPE_CIRCLE, {0, 0, 8, 0});
    CInstance* p = Make(100001, 1);
    p->imageXScale = 2.0f;
    p->CreatePhysicsBody(&room);
    ASSERT_NE(p->physicsBody, nullptr);
    ASSERT_NE(OnlyFixture(p), nullptr);
    EXPECT_FLOAT_EQ(OnlyFixture(p)->GetShape()->m_radius, 0.8f);
    EXPECT_NE(LastError().find("should not vary across axes: obj_ball"), std::string::npos);
}

TEST_F(InstanceTest, WithBlockOverAnObjectVisitsItsFamilyAndPendingChanges) {
    model.Add(1, "obj_parent");
    model.Add(2, "obj_child", 1);
    model.Add(3, "obj_other");
    CInstance* a = Make(100001, 1);
    CInstance* b = Make(100002, 2);
    CInstance* c = Make(100003, 3);
    CInstance* dead = Make(100004, 2);
    dead->marked = true;
    // The change is not applied, so `c` is not yet in object 1's lists. The with-block has to find
    // it through the pending changes.
    c->ChangeObject(1);

    CInstance* self = nullptr;
    CInstance* other = nullptr;
    WithIterator it;
    std::vector<CInstance*> seen;
    // ZZWithBegin already sets self to the first instance, hence the do-while: ZZWithNext before
    // the first push would skip it. ZZWithEnd runs whether or not there was anything to visit.
    if (ZZWithBegin(&it, &self, &other, 1) > 0) {
        do seen.push_back(self);
        while (ZZWithNext(&it, &self));
    }
    ZZWithEnd(&it, &self, &other);
    // The visiting order is not part of what is tested, so both lists are sorted by address before
    // comparing.
    std::sort(seen.begin(), seen.end());
    std::vector<CInstance*> expected{a, b, c};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);

    // The target here is an instance id and not an object index, so the block runs for that one
    // instance.
    EXPECT_EQ(ZZWithBegin(&it, &self, &other, 100002), 1);
    EXPECT_EQ(self, b);
    ZZWithEnd(&it, &self, &other);
}

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"

// Runs instances against the real object table in place of the fake model. Parents must be linked
// after m_parentIndex is set and before an instance is made, because the family lists are reached
// through the parent.
TEST(InstanceObjectTable, InstancesJoinTheRealObjectsFamilyLists) {
    Object_Init();
    const int32_t parent = Object_Add();
    const int32_t child = Object_Add();
    Object_Get(child)->m_parentIndex = parent;
    Object_Get(child)->m_depth = 12;
    Object_Get(child)->m_flags = OBJECT_FLAG_SOLID;
    Object_LinkParents();
    Instance_InstallObjectTable();
    {
        // The instance lives in its own block so that its destructor leaves both lists while the
        // objects and the model still exist. The count of 0 after the block checks this.
        CInstance p(0, 0, 100001, child, true);
        EXPECT_EQ(p.object, Object_Get(child));
        EXPECT_EQ(p.depth, 12.0f);
        EXPECT_TRUE(p.solid);
        EXPECT_FALSE(p.visible);
        EXPECT_EQ(Object_Get(parent)->m_instancesFamily.count, 1);
        EXPECT_EQ(Object_Get(child)->m_instances.count, 1);
        void* cursor = nullptr;
        EXPECT_EQ(Instance_ObjectModel()->FamilyFirst(Object_Get(parent), &cursor), &p);
        EXPECT_EQ(Instance_ObjectModel()->FamilyNext(&cursor), nullptr);
        EXPECT_STREQ(Instance_ObjectModel()->Name(Object_Get(child)), "__newobject1");
    }
    EXPECT_EQ(Object_Get(parent)->m_instancesFamily.count, 0);
    // The model is uninstalled before the objects are freed, so nothing can look up objects
    // through it afterwards.
    Instance_SetObjectModel(nullptr);
    Object_Free();
}

// ------------------------------------------- batched depth order, the id map

namespace {

// One-at-a-time placement as the list has always done it: before the first
// element deeper than the instance (the order the batch must reproduce).
void ReferenceInsert(std::vector<std::pair<float, int32_t>>& list, float depth, int32_t id) {
    // The negated comparison matters for NaN: a comparison with NaN is false, so a NaN in the list
    // is passed over and a NaN being inserted goes to the end. Equal depths are passed too, which
    // puts newcomers behind them.
    auto at = list.begin();
    while (at != list.end() && !(at->first > depth)) ++at;
    list.insert(at, {depth, id});
}

std::vector<int32_t> IdsOf(const std::vector<std::pair<float, int32_t>>& list) {
    std::vector<int32_t> ids;
    for (const auto& e : list) ids.push_back(e.second);
    return ids;
}

}  // namespace

TEST(InstanceListTest, BatchInsertGivesTheOneAtATimeOrder) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<float> existing;  // placed one at a time first
        std::vector<float> batch;     // then all at once
    } cases[] = {
        {"equal depths keep their order, after the equal ones there", {0, 0}, {0, 0, 0, 0}},
        {"into an empty list", {}, {5, 0, 5, -3, 0, 7, -3}},
        {"between existing ones", {-10, 0, 10, 20}, {15, -5, 10, 0, 25, -20, 10}},
        {"a NaN in the list is passed over", {3, nan, 1, 8}, {2, 9, 1, 3}},
        {"a NaN in the batch", {0, 5}, {4, nan, -1, 5}},
    };
    // Worked example for a NaN in the list: 3, NaN, 1, 8 placed singly give 1, 3, NaN, 8. The
    // batch 2, 9, 1, 3 then gives 1, 1, 2, 3, NaN, 3, 8, 9. The second 3 lands behind the NaN
    // because the search stops at 8, so sorting the batch and merging must reproduce that.
    for (const Case& c : cases) {
        InstanceList list;
        std::vector<std::pair<float, int32_t>> reference;
        std::vector<CInstance*> made, batch;
        int32_t id = 100000;
        for (float d : c.existing) {
            made.push_back(new CInstance(0, 0, id, -1, false));
            made.back()->depth = d;
            list.InsertByDepth(made.back());
            // The id is advanced after the call, so the instance and its reference entry carry the
            // same id and the two orders can be compared by id.
            ReferenceInsert(reference, d, id++);
        }
        for (float d : c.batch) {
            made.push_back(new CInstance(0, 0, id, -1, false));
            made.back()->depth = d;
            batch.push_back(made.back());
            ReferenceInsert(reference, d, id++);
        }
        list.InsertAllByDepth(batch.data(), int32_t(batch.size()));
        EXPECT_EQ(Ids(list), IdsOf(reference)) << c.what;
        EXPECT_EQ(list.count, int32_t(reference.size())) << c.what;
        ASSERT_NE(list.last, nullptr);
        EXPECT_EQ(list.last->id, reference.back().second) << c.what;
        // The links agree both ways.
        int32_t back = 0;
        // Ids(list) is compared above; this walk starts at the other end, so a wrong previous link
        // shows up as a different count.
        for (CInstance* p = list.last; p != nullptr; p = p->previous) ++back;
        EXPECT_EQ(back, list.count) << c.what;
        for (CInstance* p : made) delete p;
    }
}

TEST(InstanceListTest, BatchInsertMatchesOneAtATimeOverRandomDepths) {
    // Few distinct depths, so ties are common.
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps at 32 bits by definition, and the seed is fixed, so a failing
    // round can be reproduced.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 50; ++round) {
        InstanceList list;
        std::vector<std::pair<float, int32_t>> reference;
        std::vector<CInstance*> made, batch;
        // This gives 0 to 19 instances already in the list and 1 to 30 in the batch, so the list
        // may start empty but the batch never does.
        const int existing = int(next() % 20), added = int(next() % 30) + 1;
        for (int i = 0; i < existing + added; ++i) {
            // The depths run from -3 to 3. The cast to int comes before the subtraction, since an
            // unsigned 0 minus 3 would wrap to a huge value.
            const float d = float(int(next() % 7) - 3);
            made.push_back(new CInstance(0, 0, 100000 + i, -1, false));
            made.back()->depth = d;
            if (i < existing) {
                list.InsertByDepth(made.back());
            } else {
                batch.push_back(made.back());
            }
            ReferenceInsert(reference, d, 100000 + i);
        }
        list.InsertAllByDepth(batch.data(), int32_t(batch.size()));
        ASSERT_EQ(Ids(list), IdsOf(reference)) << "round " << round;
        for (CInstance* p : made) delete p;
    }
}

TEST_F(InstanceTest, DeletingOneOfTwoInstancesSharingAnIdLeavesTheOtherAndNothingDangling) {
    model.Add(0, "obj");
    CInstance* first = Make(100007, 0);
    auto* second = new CInstance(0, 0, 100007, 0, true);  // same id, entered after
    // The map accepts a second element with the same id and does not replace the first.
    // Instance_EnterIdMap checks for the instance itself, so it adds nothing and the count stays
    // at 2.
    InstanceIdMap().Insert(second->id, second);
    Instance_EnterIdMap(second);  // already held: not entered twice
    EXPECT_EQ(InstanceIdMap().count, 2);
    EXPECT_TRUE(Instance_InIdMap(second));

    // The destructor must remove the element that points to `second`. Removing by id alone could
    // drop `first` and leave a pointer to freed memory.
    delete second;  // the map's second element for 100007 goes with it
    EXPECT_EQ(InstanceIdMap().count, 1);
    EXPECT_EQ(InstanceIdMap().Find(100007), first);
    CHashMapIterator<CInstance> it;
    int32_t held = 0;
    for (CInstance* p = InstanceIdMap().GetIterator(it); p != nullptr; p = CHashMap<CInstance>::IteratorNext(it)) {
        EXPECT_EQ(p, first);
        ++held;
    }
    EXPECT_EQ(held, 1);

    // Leaving removes that very instance's element, not the first of its id.
    auto* third = new CInstance(0, 0, 100007, 0, true);
    InstanceIdMap().Insert(third->id, third);
    // The result says whether an element was removed, so the second call returns false even though
    // another instance with the same id is still held.
    EXPECT_TRUE(Instance_LeaveIdMap(third));
    EXPECT_FALSE(Instance_LeaveIdMap(third));
    EXPECT_EQ(InstanceIdMap().Find(100007), first);
    EXPECT_EQ(InstanceIdMap().count, 1);
    delete third;
}

// Both pending lists must reject repeats and close the gap when an instance is deleted, keeping
// the others in order. The two objects have the same default depth, yet ChangeObject still enters
// each instance in the depth list.
TEST_F(InstanceTest, PendingListsHoldAnInstanceOnceAndLoseItInOrderWhenDeleted) {
    model.Add(1, "obj_a");
    model.Add(2, "obj_b");
    std::vector<CInstance*> all;
    for (int i = 0; i < 40; ++i) all.push_back(Make(100100 + i, 1));  // past the list's first 32 slots
    for (CInstance* p : all) p->ChangeObject(2);
    for (CInstance* p : all) p->ChangeObject(2);
    CList<CInstance>& depths = Instance_PendingDepthChanges();
    ASSERT_EQ(depths.count, 40);
    ASSERT_EQ(Instance_PendingObjectChanges().count, 40);

    // The instance is unlinked from the active list first, because the delete would otherwise
    // leave that list with a pointer to freed memory.
    active.Remove(all[5]);
    delete all[5];
    ASSERT_EQ(depths.count, 39);
    // Entries before the deleted one stay put and later ones move down by one: position 4 holds
    // all[4], position 5 holds all[6] and position 38 holds all[39].
    for (int32_t i = 0; i < depths.count; ++i) EXPECT_EQ(depths.items[i], all[size_t(i < 5 ? i : i + 1)]);
    EXPECT_EQ(Instance_PendingObjectChanges().items[5], all[6]);

    // A list emptied by its owner takes the instance again.
    depths.count = 0;
    // Resetting count tells the instances nothing, so ChangeObject must not trust an old record
    // that all[7] was already entered; it has to notice that the list no longer holds it.
    all[7]->ChangeObject(1);
    ASSERT_EQ(depths.count, 1);
    EXPECT_EQ(depths.items[0], all[7]);
}
