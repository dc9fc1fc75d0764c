// The animation update event (other 58) of an instance drawn by the room
// renderer: it runs once a draw, and a sprite change or destroy inside it
// leaves the skeleton instance being drawn alive until the drawing call
// returns (run under AddressSanitizer too).
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics/Graphics_Room.h"
#include "SkeletonWorld.h"

namespace {

using skelworld::SkeletonWorldTest;

TEST_F(SkeletonWorldTest, TheRoomRendererPosesAndDrawsEachInstanceOnce) {
    CInstance* a = NewGuard(100, 100);
    CInstance* b = NewGuard(200, 150);
    // The guard page's texture as the recording names it.
    Guard()->DrawSkeleton(nullptr, nullptr, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    const uint64_t page = LastTexture();
    Drawn();
    ASSERT_EQ(world.Frames(3), 3);
    EXPECT_EQ(skelworld::g_Animations, 6) << "one update event per instance and frame";
    EXPECT_EQ(a->GetSkeleton()->currentFrame, b->GetSkeleton()->currentFrame);
    const std::vector<SVertexTex> v = Drawn(page);
    EXPECT_EQ(v.size(), 3u * 2 * 12) << "a region and a mesh per instance and frame";
}

TEST_F(SkeletonWorldTest, ASpriteChangeInTheUpdateEventWaitsForTheDrawToEnd) {
    CInstance* guard = NewGuard();
    CSkeletonInstance* first = guard->GetSkeleton();
    ASSERT_NE(first, nullptr);
    skelworld::g_OnAnimate = [](CInstance* self) { Command_SetSprite(self, skelworld::kGuard2); };
    Drawn();
    DrawingInstance = guard;
    Sprite_Data(skelworld::kGuard)->Draw(0, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
    DrawingInstance = nullptr;
    EXPECT_EQ(skelworld::g_Animations, 1);
    EXPECT_EQ(Drawn().size(), 12u) << "the posed skeleton was drawn to the end";
    EXPECT_EQ(guard->spriteIndex, skelworld::kGuard2);
    CSkeletonInstance* second = guard->GetSkeleton();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data, Guard(skelworld::kGuard2)->Data());
    // A change to a sprite without a skeleton drops it.
    skelworld::g_OnAnimate = [](CInstance* self) { Command_SetSprite(self, skelworld::kBox); };
    ASSERT_EQ(world.Frames(2), 2);
    EXPECT_EQ(guard->GetSkeleton(), nullptr);
}

TEST_F(SkeletonWorldTest, DestroyingTheInstanceInTheUpdateEventIsClean) {
    NewGuard(50, 60);
    NewGuard(150, 60);
    skelworld::g_OnAnimate = [](CInstance* self) { Command_DestroyInstance(self); };
    ASSERT_EQ(world.Frames(3), 3);
    EXPECT_EQ(skelworld::g_Animations, 2) << "each drawn once, then gone";
}

}  // namespace

namespace {

// The instances' own collision tests reach the skeleton through the hooks
// start-up installs: the box comes from the bounding polygons, and the
// precise tests from the polygons themselves.
TEST_F(SkeletonWorldTest, InstanceCollisionsUseTheSkeletonsPolygons) {
    CInstance* guard = NewGuard(100, 100);
    CInstance* other = NewGuard(104, 98);
    CInstance* far = NewGuard(400, 100);
    EXPECT_TRUE(guard->CollisionPoint(100, 90, true));
    EXPECT_FALSE(guard->CollisionPoint(90, 90, true)) << "beside the torso, inside the box";
    EXPECT_EQ(guard->bboxLeft, 92) << "the box of the polygons";
    EXPECT_EQ(guard->bboxBottom, 100);
    EXPECT_TRUE(guard->CollisionLine(80, 90, 120, 90, true));
    EXPECT_FALSE(guard->CollisionLine(80, 110, 120, 110, true));
    EXPECT_TRUE(guard->CollisionRectangle(104, 85, 130, 95, true));
    EXPECT_TRUE(guard->CollisionEllipse(90, 80, 110, 100, true));
    EXPECT_TRUE(guard->CollisionInstance(other, true));
    EXPECT_FALSE(guard->CollisionInstance(far, true));
    EXPECT_EQ(guard->GetImageNumber(), 45);
}

}  // namespace
