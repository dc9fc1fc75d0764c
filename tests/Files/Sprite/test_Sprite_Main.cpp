// Sprite collision masks: rectangular and precise pixels, the mask of each
// frame, damaged masks, and placed tests at the edges of the placement box.
#include <gtest/gtest.h>

#include "Files/Sprite/Sprite_Main.h"

namespace {

CSprite TwoFrames() {
    CSprite s;
    s.frameCount = 2;
    s.width = 2;
    s.height = 2;
    s.bboxRight = 1;
    s.bboxBottom = 1;
    s.preciseCollision = true;
    s.masks = {{1, 0, 0, 0}, {0, 0, 0, 1}};
    return s;
}

TEST(SpriteMasks, FramesWrapAndDamagedMasksHaveNoPixels) {
    CSprite s = TwoFrames();
    EXPECT_TRUE(s.MaskPixel(0, 0, 0));
    EXPECT_FALSE(s.MaskPixel(0, 1, 1));
    EXPECT_TRUE(s.MaskPixel(1, 1, 1));
    EXPECT_TRUE(s.MaskPixel(2, 0, 0));   // frame 2 of two masks: mask 0
    EXPECT_TRUE(s.MaskPixel(-1, 1, 1));  // wraps the other way
    EXPECT_FALSE(s.MaskPixel(0, -1, 0));
    EXPECT_FALSE(s.MaskPixel(0, 2, 0));
    s.masks[1].pop_back();  // short: no set pixel, no read past its end
    EXPECT_FALSE(s.MaskPixel(1, 1, 1));
    EXPECT_TRUE(s.MaskPixel(0, 0, 0));
}

TEST(SpriteMasks, RectangularMaskIsTheBoundingBox) {
    CSprite s = TwoFrames();
    s.preciseCollision = false;
    s.bboxLeft = 1;
    s.bboxRight = 5;  // may reach past the image
    EXPECT_FALSE(s.MaskPixel(0, 0, 0));
    EXPECT_TRUE(s.MaskPixel(0, 5, 1));
    EXPECT_FALSE(s.MaskPixel(0, 5, 2));
    s.preciseCollision = true;
    s.masks.clear();  // precise without masks: the box again
    EXPECT_TRUE(s.MaskPixel(0, 5, 1));
}

TEST(SpriteMasks, PlacedTestsStayInsideThePlacementBox) {
    CSprite s = TwoFrames();
    // The instance box given is 100..101 at (100, 100); a box claiming more
    // does not let pixels outside the mask hit.
    SpritePlacement at{0, SpriteBox{100, 100, 101, 101}, 100, 100, 1, 1, 0};
    EXPECT_TRUE(s.CollisionPoint(at, 100, 100));
    EXPECT_FALSE(s.CollisionPoint(at, 99, 100));
    EXPECT_TRUE(s.CollisionRectangle(at, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_FALSE(s.CollisionRectangle(at, 101, 100, 101, 101));
    at.box = SpriteBox{90, 90, 120, 120};
    EXPECT_FALSE(s.CollisionRectangle(at, 102, 90, 120, 120));
    EXPECT_TRUE(s.CollisionLine(at, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    EXPECT_FALSE(s.CollisionLine(at, 100, 101, 100, 120));
    EXPECT_FALSE(s.CollisionSprite(at, nullptr, at));
    SpritePlacement other = at;
    other.frame = 1;
    EXPECT_FALSE(s.CollisionSprite(at, &s, other));
    other.x = 99;
    other.y = 99;  // its (1, 1) now lies on our (0, 0)
    EXPECT_TRUE(s.CollisionSprite(at, &s, other));
}

}  // namespace
