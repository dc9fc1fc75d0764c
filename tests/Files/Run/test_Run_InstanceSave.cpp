// The instance save record: a record written and read back gives the same
// fields, the object is bound as the record says, and a record with another
// slot count still loads with its warning.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Instance.h"
#include "support/MiniWorld.h"

namespace {

using miniworld::g_Log;

// Gives each test a freshly started world with one room holding one instance of object 0. The
// tests take that instance as the source of a record, write it to a buffer, rewind, and read it
// into a separately built instance.
class InstanceSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // These globals outlive a single test, so they are reset before the world starts. Two
        // variable slots are needed because the first test writes slots[1].
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.instanceSlotCount = 2;
        assetwriter::AssetWriter w;
        w.header().projectName = "InstanceSave";
        // The order of these calls sets the indices the tests rely on: obj_a is 0 and obj_b is 1.
        w.AddObject({.name = "obj_a", .depth = 4});
        w.AddObject({.name = "obj_b", .depth = 8});
        w.AddRoom({.name = "rm", .instances = {{.x = 1, .y = 2, .object = 0}}});
        ASSERT_TRUE(world_.Start(w)) << g_Log;
    }
    void TearDown() override { world_.Stop(); }

    // Walks the object's family and compares pointers, not ids, because a loaded copy has the same
    // id as the instance it was saved from. The cursor carries the position from FamilyFirst to
    // each FamilyNext.
    static bool InFamily(int32_t object, const CInstance* p) {
        InstanceObjectModel* model = Instance_ObjectModel();
        void* cursor = nullptr;
        for (CInstance* q = model->FamilyFirst(model->Find(object), &cursor); q != nullptr;
             q = model->FamilyNext(&cursor)) {
            if (q == p) return true;
        }
        return false;
    }

    miniworld::MiniWorld world_;
};

TEST_F(InstanceSaveTest, ARecordReadBackGivesTheSameFields) {
    CInstance* p = Room_Current()->m_active.first;
    // The fractions used here, such as 0.25, 12.5 and 6.5, are exact in binary, so the reads below
    // can be compared for equality without a tolerance.
    p->imageBlend = 0xFFFFFF;
    p->imageAlpha = 0.25f;
    p->SetPosition(12.5f, -3.0f);
    p->hspeed = 2.0f;
    p->depth = -7.0f;
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) p->alarm[i] = 100 + i;
    p->pathOriginX = 9.0f;
    p->timelineLoop = true;
    p->solid = true;
    p->slots[1].kind = KIND_REAL;
    p->slots[1].val = 6.5;
    IBuffer buffer(256, buffer_grow, 1);
    p->Serialise(&buffer);
    // Element 11 (imageBlend, u32) sits 40 bytes in; the box was brought up
    // to date before writing.
    uint32_t blend = 0;
    std::memcpy(&blend, buffer.GetData() + 40, 4);
    EXPECT_EQ(blend, 0xFFFFFFu);
    EXPECT_FALSE(p->bboxDirty);

    // Writing leaves the position at the end of the record, so it has to go back to the start
    // before reading.
    buffer.Seek(buffer_seek_start, 0);
    // Built with id 0 and object -1, so the values checked below must have come from the record.
    auto q = std::make_unique<CInstance>(0.0f, 0.0f, 0, -1, false);
    ASSERT_TRUE(q->Deserialise(&buffer, false));
    // The read must end exactly where the data ends; a field added to only one side would show
    // here.
    EXPECT_EQ(buffer.seekPos, buffer.usedSize);
    EXPECT_EQ(q->id, p->id);
    EXPECT_EQ(q->objectIndex, 0);
    EXPECT_EQ(q->imageBlend, 0xFFFFFFu);
    EXPECT_EQ(q->imageAlpha, 0.25f);
    EXPECT_EQ(q->x, 12.5f);
    EXPECT_EQ(q->y, -3.0f);
    EXPECT_EQ(q->xprevious, p->xprevious);
    EXPECT_EQ(q->hspeed, 2.0f);
    EXPECT_EQ(q->depth, -7.0f);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) EXPECT_EQ(q->alarm[i], 100 + i) << i;
    EXPECT_EQ(q->pathOriginX, 9.0f);
    EXPECT_TRUE(q->timelineLoop);
    EXPECT_TRUE(q->solid);
    EXPECT_EQ(q->bboxLeft, p->bboxLeft);
    EXPECT_EQ(q->bboxBottom, p->bboxBottom);
    EXPECT_EQ(q->slots[1].val, 6.5);
    // With false as the second argument the object index is restored, but the copy is not joined
    // to the object's family.
    EXPECT_FALSE(InFamily(0, q.get()));
}

TEST_F(InstanceSaveTest, TheObjectIsJoinedOnlyForAnActiveInstance) {
    CInstance* p = Room_Current()->m_active.first;
    for (bool deactivated : {false, true}) {
        p->deactivated = deactivated;
        IBuffer buffer(256, buffer_grow, 1);
        p->Serialise(&buffer);
        buffer.Seek(buffer_seek_start, 0);
        // Starts out with object 1, so the load has to replace it by the record's 0 and must not
        // leave the copy in family 1.
        auto q = std::make_unique<CInstance>(0.0f, 0.0f, 0, 1, false);
        ASSERT_TRUE(q->Deserialise(&buffer, true));
        EXPECT_EQ(q->objectIndex, 0);
        EXPECT_EQ(InFamily(0, q.get()), !deactivated) << deactivated;
        EXPECT_FALSE(InFamily(1, q.get()));
    }
    p->deactivated = false;
}

TEST_F(InstanceSaveTest, AnotherSlotCountLoadsWithTheWarning) {
    const int32_t running = g_InstanceVariableCount;
    // The count is changed before each instance is built: the saved one is filled with 10 slots
    // and the loaded one with 12.
    g_InstanceVariableCount = 10;
    auto saved = std::make_unique<CInstance>(0.0f, 0.0f, 100500, 0, false);
    for (int32_t i = 0; i < 10; ++i) {
        saved->slots[i].kind = KIND_REAL;
        saved->slots[i].val = i;
    }
    IBuffer buffer(256, buffer_grow, 1);
    saved->Serialise(&buffer);
    g_InstanceVariableCount = 12;
    auto loaded = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
    for (int32_t i = 0; i < 12; ++i) {
        loaded->slots[i].kind = KIND_REAL;
        // Marks each slot with a value the record does not hold. Slots 0 to 9 must then be
        // overwritten by 0 to 9, while 10 and 11 keep 110 and 111.
        loaded->slots[i].val = 100 + i;
    }
    g_Log.clear();
    buffer.Seek(buffer_seek_start, 0);
    const bool ok = loaded->Deserialise(&buffer, false);
    // Restored before the first ASSERT, which would otherwise leave the test early with the global
    // still at 12.
    g_InstanceVariableCount = running;
    ASSERT_TRUE(ok);
    EXPECT_NE(g_Log.find("WARNING! game_load variable mismatch - unpredictable results!\n"), std::string::npos);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(loaded->slots[i].val, i) << i;
    EXPECT_EQ(loaded->slots[10].val, 110);
    EXPECT_EQ(loaded->slots[11].val, 111);
    EXPECT_EQ(buffer.seekPos, buffer.usedSize);
}

TEST_F(InstanceSaveTest, ARecordCutShortIsRefused) {
    CInstance* p = Room_Current()->m_active.first;
    IBuffer full(256, buffer_grow, 1);
    p->Serialise(&full);
    const int32_t n = full.seekPos;
    // Tries each length from 0 up to one byte short of the whole record, so a cut inside a field
    // is covered as well as one between fields.
    for (int32_t cut = 0; cut < n; ++cut) {
        IBuffer part(cut > 0 ? cut : 1, buffer_grow, 1);
        if (cut > 0) part.WriteBlock(full.GetData(), 1, cut);
        part.Seek(buffer_seek_start, 0);
        // The buffer is created with at least one byte, so for the empty case its used size is set
        // to 0 by hand.
        if (cut == 0) part.usedSize = 0;
        auto q = std::make_unique<CInstance>(0.0f, 0.0f, 0, -1, false);
        EXPECT_FALSE(q->Deserialise(&part, false)) << cut;
    }
}

}  // namespace
