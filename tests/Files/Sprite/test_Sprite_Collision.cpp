// The precise tests of a placed sprite frame: the pairwise test maps room
// pixels by truncation, the shape tests by floor; masks per frame, masks
// made by kind, and the boxes' clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Sprite/Sprite_Class.h"

namespace {

// A one-frame sprite whose mask is the rows given ('X' solid).
void Fill(CSprite* s, const std::vector<std::string>& rows, int32_t ox = 0, int32_t oy = 0) {
    s->frameCount = 1;
    s->height = static_cast<int32_t>(rows.size());
    s->width = static_cast<int32_t>(rows.front().size());
    s->xOrigin = ox;
    s->yOrigin = oy;
    s->bboxRight = s->width - 1;
    s->bboxBottom = s->height - 1;
    std::vector<uint8_t> mask;
    for (const std::string& r : rows)
        for (char c : r) mask.push_back(c == 'X' ? 1 : 0);
    s->masks = {mask};
}

SpriteBox At(int32_t x, int32_t y, const CSprite& s) {
    return SpriteBox{x - s.xOrigin, y - s.yOrigin, x - s.xOrigin + s.width - 1, y - s.yOrigin + s.height - 1};
}

TEST(SpriteCollision, TheEdgeCases) {
    CSprite a, b;
    // One shared column: sprite a at 0..3, b at 3..6; they meet exactly where
    // both masks are solid in room column 3.
    Fill(&a, {"...X", "...."});
    Fill(&b, {"....", "X..."});
    EXPECT_FALSE(a.PreciseCollision(0, At(0, 0, a), 0, 0, 1, 1, 0, &b, 0, At(3, 0, b), 3, 0, 1, 1, 0));
    b.masks = {{1, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_TRUE(a.PreciseCollision(0, At(0, 0, a), 0, 0, 1, 1, 0, &b, 0, At(3, 0, b), 3, 0, 1, 1, 0));

    // Sprite 2 without masks: its frame rectangle.
    b.masks.clear();
    EXPECT_TRUE(a.PreciseCollision(0, At(0, 0, a), 0, 0, 1, 1, 0, &b, 0, At(3, 0, b), 3, 0, 1, 1, 0));
    EXPECT_FALSE(a.PreciseCollision(0, At(0, 0, a), 0, 0, 1, 1, 0, &b, 0, At(4, 0, b), 4, 0, 1, 1, 0));

    // Half a pixel left of the frame: truncation gives column 0 (pairwise),
    // floor gives -1 (shapes). Scale 2 at x 1: room pixel 0 maps to -0.5.
    CSprite solid, whole;
    Fill(&solid, {"XX", "XX"});
    Fill(&whole, {"XXXX"});
    whole.masks.clear();
    const SpriteBox wide{-4, 0, 8, 3};
    EXPECT_TRUE(solid.PreciseCollision(0, wide, 1, 0, 2, 2, 0, &whole, 0, SpriteBox{0, 0, 0, 0}, 0, 0, 1, 1, 0));
    EXPECT_FALSE(solid.CollisionPoint(0, wide, 1, 0, 2, 2, 0, 0, 0));
    EXPECT_TRUE(solid.CollisionPoint(0, wide, 1, 0, 2, 2, 0, 1, 0));

    // A horizontal segment hits the same given either way round.
    CSprite dot;
    Fill(&dot, {"....", "..X."});
    const SpriteBox dotBox = At(10, 10, dot);
    for (int32_t y : {10, 11}) {
        const bool hit = y == 11;
        EXPECT_EQ(dot.CollisionLine(0, dotBox, 10, 10, 1, 1, 0, 0, y, 20, y), hit);
        EXPECT_EQ(dot.CollisionLine(0, dotBox, 10, 10, 1, 1, 0, 20, y, 0, y), hit);
    }

    // Box kind 2 clamps to the frame.
    CSprite big;
    big.frameCount = 1;
    big.width = 64;
    big.height = 64;
    const int32_t box[4] = {-5, 3, 1000, 70};
    big.CollisionMask(true, 2, box, 1, 0);
    EXPECT_EQ(big.bboxLeft, 0);
    EXPECT_EQ(big.bboxRight, 63);
    EXPECT_EQ(big.bboxTop, 3);
    EXPECT_EQ(big.bboxBottom, 63);
    EXPECT_EQ(big.bboxMode, SPRITE_BBOX_AUTOMATIC);

    // Ellipse masks on a 4-wide box: cx = left + 1, rx = 1.5.
    CSprite e;
    e.width = 6;
    e.height = 1;
    e.bboxLeft = 1;
    e.bboxRight = 4;
    std::vector<uint8_t> m;
    e.BuildMask(nullptr, &m, nullptr, 2, 2, 0);
    // x - 2 over 1.5: x = 1, 2, 3 inside (|q| < 1), x = 4 at 1.33 outside.
    EXPECT_EQ(m, (std::vector<uint8_t>{0, 1, 1, 1, 0, 0}));

    // Not-separate masks: later masks unite with mask 0 only.
    CSprite n;
    n.width = 2;
    n.height = 1;
    std::vector<uint8_t> m0{1, 0}, m1, m2;
    e.width = 2;
    n.BuildMask(&m0, &m2, nullptr, 0, 0, 0);
    EXPECT_EQ(m2, (std::vector<uint8_t>{1, 0}));

    // Frame -1 of four masks is mask 3.
    CSprite four;
    Fill(&four, {"X"});
    four.masks = {{0}, {0}, {0}, {1}};
    four.frameCount = 4;
    EXPECT_TRUE(four.CollisionPoint(-1, At(0, 0, four), 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(four.CollisionPoint(0, At(0, 0, four), 0, 0, 1, 1, 0, 0, 0));
    EXPECT_TRUE(four.CollisionPoint(7, At(0, 0, four), 0, 0, 1, 1, 0, 0, 0));
}

TEST(SpriteCollision, ShapesWithoutMasksAnswerTrueAndEmptySpritesFalse) {
    CSprite s;
    Fill(&s, {"X."});
    s.masks.clear();
    const SpriteBox box = At(0, 0, s);
    EXPECT_TRUE(s.CollisionPoint(0, box, 0, 0, 1, 1, 0, 1, 0));
    EXPECT_TRUE(s.CollisionRectangle(0, box, 0, 0, 1, 1, 0, box));
    EXPECT_TRUE(s.CollisionEllipse(0, box, 0, 0, 1, 1, 0, box));
    EXPECT_TRUE(s.CollisionLine(0, box, 0, 0, 1, 1, 0, 0, 0, 5, 3));
    CSprite empty;
    EXPECT_FALSE(empty.CollisionPoint(0, box, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_FALSE(empty.PreciseCollision(0, box, 0, 0, 1, 1, 0, &s, 0, box, 0, 0, 1, 1, 0));
}

TEST(SpriteCollision, ScaleZeroAndHugeCoordinatesNeverHit) {
    CSprite s;
    Fill(&s, {"XX", "XX"});
    const SpriteBox box{-10, -10, 10, 10};
    EXPECT_FALSE(s.CollisionPoint(0, box, 0, 0, 0, 1, 0, 1, 1));
    EXPECT_FALSE(s.CollisionRectangle(0, box, 0, 0, 0, 0, 30, box));
    EXPECT_FALSE(s.PreciseCollision(0, box, 0, 0, 0, 0, 0, &s, 0, box, 0, 0, 1, 1, 0));
    EXPECT_FALSE(s.CollisionPoint(0, box, 0, 0, 1e-30f, 1e-30f, 0, 1, 1));
}

TEST(SpriteCollision, ThinEllipsesAdmitTheirCentreLine) {
    CSprite s;
    Fill(&s, {"X..", "...", "..."});
    const SpriteBox box = At(0, 0, s);
    // Radius 0 across: only column 0 (the centre) takes part.
    EXPECT_TRUE(s.CollisionEllipse(0, box, 0, 0, 1, 1, 0, SpriteBox{0, 0, 0, 2}));
    EXPECT_TRUE(s.CollisionEllipse(0, box, 0, 0, 1, 1, 0, SpriteBox{0, 0, 1, 0}));
    EXPECT_FALSE(s.CollisionEllipse(0, box, 0, 0, 1, 1, 0, SpriteBox{1, 0, 1, 2}));
}

}  // namespace
