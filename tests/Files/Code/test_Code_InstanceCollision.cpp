// Instance collision tests against points, rectangles, ellipses, segments
// and other instances, with rectangular and per-pixel masks. Most cases use
// a 4 x 4 diagonal mask placed at (10, 10), so its box is 10..13 and only
// (10,10), (11,11), (12,12) and (13,13) are set.
#include "Files/Code/Code_InstanceGeometry.h"
#include "GeometryTestSupport.h"
#include "InstanceTestSupport.h"

using geometrytest::AddMaskSprite;
using instancetest::InstanceTest;

namespace {

const std::vector<std::string> kDiagonal = {"X...", ".X..", "..X.", "...X"};

class CollisionTest : public InstanceTest {
  protected:
    void SetUp() override {
        InstanceTest::SetUp();
        diagonal = AddMaskSprite(kDiagonal, true);
        solidBox = AddMaskSprite({"..", ".."}, false);  // rectangular: the whole box
        a = Make(100001, -1, 10, 10);
        a->SetSpriteIndex(diagonal);
    }
    int32_t diagonal = -1, solidBox = -1;
    CInstance* a = nullptr;
};

struct PointCase {
    float px, py;
    bool precise, hit;
};

TEST_F(CollisionTest, Point) {
    const PointCase cases[] = {
        {10, 10, true, true},        {11, 10, true, false},  {11, 10, false, true},     {13, 13, true, true},
        {13.9f, 13.9f, false, true}, {14, 13, false, false}, {9.99f, 10, false, false}, {10.4f, 10.4f, true, true},
        {12.6f, 12.4f, true, false},  // the precise test takes the rounded point
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(a->CollisionPoint(c.px, c.py, c.precise), c.hit) << c.px << "," << c.py << " precise " << c.precise;
    }
    a->marked = true;
    EXPECT_FALSE(a->CollisionPoint(10, 10, false));
}

struct ShapeCase {
    const char* what;
    float x1, y1, x2, y2;
    bool rectangle, ellipse, line;  // precise answers
};

TEST_F(CollisionTest, RectangleEllipseAndLinePrecise) {
    const ShapeCase cases[] = {
        {"row 10 right of the set pixel", 11, 10, 13, 10, false, false, false},
        {"row 10 from the left", 9, 10, 14, 10, true, true, true},
        {"corners given in reverse", 13, 12, 11, 10, true, true, false},  // the segment runs beside the diagonal
        {"column 11", 11, 0, 11, 20, true, true, true},
        {"beside the box", 0, 0, 9.5f, 9.5f, false, false, false},
        {"touching the top-left pixel", 0, 0, 10, 10, true, false, true},
        {"ring around (12, 10)", 11, 9, 13, 11, true, false, false},
        {"anti-diagonal", 13, 10, 10, 13, true, true, false},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a->CollisionRectangle(c.x1, c.y1, c.x2, c.y2, true), c.rectangle);
        EXPECT_EQ(a->CollisionEllipse(c.x1, c.y1, c.x2, c.y2, true), c.ellipse);
        EXPECT_EQ(a->CollisionLine(c.x1, c.y1, c.x2, c.y2, true), c.line);
    }
}

TEST_F(CollisionTest, BoxAnswersWithoutPrecision) {
    // Rectangle: the box alone; the reversed rectangle is the ordered one.
    EXPECT_TRUE(a->CollisionRectangle(11, 10, 13, 10, false));
    EXPECT_TRUE(a->CollisionRectangle(13.5f, 13.5f, 20, 20, false));
    EXPECT_FALSE(a->CollisionRectangle(14, 0, 20, 20, false));  // right + 1 <= min x
    EXPECT_FALSE(a->CollisionRectangle(20, 20, 14, 0, false));
    EXPECT_FALSE(a->CollisionRectangle(0, 0, 20, 9.9f, false));

    // Ellipse: a box corner (10, 10) outside the inscribed ellipse of
    // (0, 0, 11, 11) is a miss where the rectangle hits; a bigger one holds it.
    EXPECT_TRUE(a->CollisionRectangle(0, 0, 10.6f, 10.6f, false));
    EXPECT_FALSE(a->CollisionEllipse(0, 0, 10.6f, 10.6f, false));
    EXPECT_TRUE(a->CollisionEllipse(0, 0, 12, 12, false));
    // A centre over the box's columns passes whatever the corners.
    EXPECT_TRUE(a->CollisionEllipse(9, 0, 15, 10, false));
    // One pixel wide: tested as the rectangle.
    EXPECT_TRUE(a->CollisionEllipse(11.2f, 9, 11.3f, 20, true));
    EXPECT_FALSE(a->CollisionEllipse(11.2f, 9, 11.3f, 10.4f, true));

    // Line: clipped to the box's columns, y = 30 - x runs 20..16 there, below
    // the box, though the box test on its corners passes.
    EXPECT_TRUE(a->CollisionRectangle(0, 30, 30, 0, false));
    EXPECT_FALSE(a->CollisionLine(0, 30, 30, 0, false));
    EXPECT_TRUE(a->CollisionLine(0, 23, 30, -7, false));  // 13..9 there
    EXPECT_FALSE(a->CollisionLine(0, 9, 30, 9, false));   // above
    // Vertical segments: inside the columns or rejected, never divided by 0.
    EXPECT_TRUE(a->CollisionLine(12, -100, 12, 100, false));
    EXPECT_FALSE(a->CollisionLine(14, -100, 14, 100, false));

    a->marked = true;
    EXPECT_FALSE(a->CollisionRectangle(0, 0, 100, 100, false));
    EXPECT_FALSE(a->CollisionEllipse(0, 0, 100, 100, false));
    EXPECT_FALSE(a->CollisionLine(0, 0, 100, 100, false));
}

TEST_F(CollisionTest, PointInEllipseUsesTruncatedHalves) {
    // (0, 0, 11, 11): centre 5, radius 5.
    EXPECT_TRUE(PointInEllipse(0, 0, 11, 11, 5, 0));
    EXPECT_TRUE(PointInEllipse(0, 0, 11, 11, 10, 5));
    EXPECT_FALSE(PointInEllipse(0, 0, 11, 11, 11, 5));
    EXPECT_FALSE(PointInEllipse(0, 0, 11, 11, 9, 9));
    EXPECT_TRUE(PointInEllipse(-11, -11, 0, 0, -5, -9));  // halves truncate toward zero: centre -5
    // Two pixels wide: radius 0 holds only the centre column.
    EXPECT_TRUE(PointInEllipse(4, 0, 5, 10, 4, 5));
    EXPECT_FALSE(PointInEllipse(4, 0, 5, 10, 5, 5));
    EXPECT_TRUE(PointInEllipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0));
}

TEST_F(CollisionTest, Instances) {
    struct Case {
        const char* what;
        float x, y;
        bool rectangularMask;
        bool boxes, precise;
    };
    const Case cases[] = {
        {"same place", 10, 10, false, true, true},
        {"one to the right: diagonals side by side", 11, 10, false, true, false},
        {"sharing (12, 12) and (13, 13)", 12, 12, false, true, true},
        {"boxes touching edges", 14, 10, false, false, false},
        {"rectangle over (11, 11)", 11, 10, true, true, true},
        {"rectangle over no set pixel", 12, 10, true, true, false},
    };
    int32_t id = 100100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* b = Make(id++, -1, c.x, c.y);
        b->SetSpriteIndex(c.rectangularMask ? solidBox : diagonal);
        EXPECT_EQ(a->CollisionInstance(b, false), c.boxes);
        EXPECT_EQ(a->CollisionInstance(b, true), c.precise);
        EXPECT_EQ(b->CollisionInstance(a, true), c.precise);
        b->marked = true;
    }
    EXPECT_FALSE(a->CollisionInstance(a, false));
    EXPECT_FALSE(a->CollisionInstance(nullptr, false));

    // Two rectangular masks: the boxes decide, precise or not.
    CInstance* r1 = Make(id++, -1, 50, 50);
    CInstance* r2 = Make(id++, -1, 51, 51);
    r1->SetSpriteIndex(solidBox);
    r2->SetSpriteIndex(solidBox);
    EXPECT_TRUE(r1->CollisionInstance(r2, true));
    r2->marked = true;
    EXPECT_FALSE(r1->CollisionInstance(r2, false));
}

TEST_F(CollisionTest, NoSpriteOrNoFramesNeverHits) {
    // The one-pixel box at the truncated position overlaps everything asked
    // here, yet no test hits without a collision sprite with frames.
    CInstance* bare = Make(100200, -1, 10.9f, 10.9f);
    for (bool precise : {false, true}) {
        EXPECT_FALSE(bare->CollisionPoint(10, 10, precise));
        EXPECT_FALSE(bare->CollisionRectangle(0, 0, 20, 20, precise));
        EXPECT_FALSE(bare->CollisionEllipse(0, 0, 20, 20, precise));
        EXPECT_FALSE(bare->CollisionLine(0, 0, 20, 20, precise));
        EXPECT_FALSE(bare->CollisionInstance(a, precise));
        EXPECT_FALSE(a->CollisionInstance(bare, precise));
    }
    CSprite* empty = Sprite_Data(Sprite_CreateNew());
    empty->bboxRight = empty->bboxBottom = 9;
    bare->SetSpriteIndex(empty->index);  // a box, but no frames
    EXPECT_FALSE(bare->CollisionRectangle(0, 0, 20, 20, false));
    EXPECT_FALSE(bare->CollisionInstance(a, false));
}

TEST_F(CollisionTest, PreciseMasksFollowScaleAngleFrameAndMask) {
    // Doubled: mask pixel (0, 0) covers room pixels 10..11.
    a->SetImageXScale(2);
    a->SetImageYScale(2);
    EXPECT_TRUE(a->CollisionPoint(11, 11, true));
    EXPECT_FALSE(a->CollisionPoint(12, 11, true));
    EXPECT_TRUE(a->CollisionPoint(17, 17, true));

    // A quarter turn about the top-left origin, in the box 10..13 x 6..9.
    // Room pixels map by their top-left corners through the single-precision
    // turn, then floor: of the diagonal only (10, 10), outside the box, and
    // (13, 6) land on set pixels (a float32 model of the mapping agrees).
    a->SetImageXScale(1);
    a->SetImageYScale(1);
    a->SetImageAngle(90);
    EXPECT_FALSE(a->CollisionPoint(10, 9, true));
    EXPECT_TRUE(a->CollisionPoint(13, 6, true));
    EXPECT_FALSE(a->CollisionPoint(10, 6, true));
    EXPECT_EQ(a->bboxTop, 6);
    EXPECT_TRUE(a->CollisionLine(9, 10, 14, 5, true));
    EXPECT_FALSE(a->CollisionLine(10, 6, 13, 9, true));

    // Mirrored: room column 10 maps to mask column 0 (its corner), which
    // lies outside the box 7..10's inner columns only at (10, 10); the rest
    // of the diagonal runs down and left from (9, 11).
    a->SetImageAngle(0);
    a->SetImageXScale(-1);
    EXPECT_TRUE(a->CollisionPoint(9, 11, true));
    EXPECT_TRUE(a->CollisionPoint(7, 13, true));
    EXPECT_FALSE(a->CollisionPoint(9, 10, true));
    EXPECT_FALSE(a->CollisionPoint(9, 13, true));

    // Frames pick their own masks; the mask index overrides the sprite.
    a->SetImageXScale(1);
    const int32_t twoIndex = AddMaskSprite({"X.", ".."}, true);
    CSprite* two = Sprite_Data(twoIndex);
    two->frameCount = 2;
    two->masks.push_back({0, 0, 0, 1});
    a->SetMaskIndex(twoIndex);
    EXPECT_TRUE(a->CollisionPoint(10, 10, true));
    a->imageIndex = 1.7f;
    EXPECT_FALSE(a->CollisionPoint(10, 10, true));
    EXPECT_TRUE(a->CollisionPoint(11, 11, true));
}

}  // namespace
