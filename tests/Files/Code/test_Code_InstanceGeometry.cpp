// Instance motion (direction and speed from hspeed and vspeed and back,
// friction, gravity), bounding boxes at scales and angles, and path
// following with each end action.
#include <cmath>

#include "Files/Code/Code_InstanceGeometry.h"
#include "Files/Path/Path_Main.h"
#include "GeometryTestSupport.h"
#include "InstanceTestSupport.h"

using instancetest::InstanceTest;

namespace {

class GeometryTest : public InstanceTest {
  protected:
    void TearDown() override {
        Path_Init();
        InstanceTest::TearDown();
    }
};

TEST(GeometryRounding, NearestTiesToEvenTruncateAndSaturate) {
    EXPECT_EQ(Geometry_Nearest(2.5), 2);
    EXPECT_EQ(Geometry_Nearest(3.5), 4);
    EXPECT_EQ(Geometry_Nearest(-2.5), -2);
    EXPECT_EQ(Geometry_Truncate(-2.7), -2);
    EXPECT_EQ(Geometry_Nearest(1e20), INT32_MAX);
    EXPECT_EQ(Geometry_Truncate(-1e20), INT32_MIN);
    EXPECT_EQ(Geometry_Nearest(NAN), 0);
    EXPECT_EQ(Geometry_Truncate(INFINITY), INT32_MAX);
    EXPECT_EQ(Geometry_Snap(2.99995f), 3.0f);
    EXPECT_EQ(Geometry_Snap(2.9998f), 2.9998f);
}

struct HVCase {
    float h, v, direction, speed;
};

TEST_F(GeometryTest, DirectionAndSpeedFromHVSpeed) {
    const HVCase cases[] = {
        {0, 0, 0, 0},           {3, -4, 53.130104f, 5}, {0, 5, 270, 5},
        {0, -2, 90, 2},         {-1, 0, 180, 1},        {1, 1, 315, std::sqrt(2.0f)},
        {-3, 4, 233.13011f, 5}, {2, 0, 0, 2},           {0.5f, -0.5f, 45, std::sqrt(0.5f)},
    };
    CInstance* p = Make(100001, -1);
    for (const HVCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
        p->hspeed = c.h;
        p->vspeed = c.v;
        p->bboxDirty = false;
        p->ComputeDirectionSpeed();
        EXPECT_NEAR(p->direction, c.direction, 1e-4);
        EXPECT_FLOAT_EQ(p->speed, c.speed);
        EXPECT_TRUE(p->bboxDirty);
    }
    p->hspeed = 3;
    p->vspeed = -4;
    p->ComputeDirectionSpeed();
    EXPECT_EQ(p->speed, 5.0f);  // exactly
}

struct DirSpeedCase {
    float direction, speed, h, v;
};

TEST_F(GeometryTest, HVSpeedFromDirectionAndSpeedSnapsNearIntegers) {
    // Exact expectations: the tiny cosines of 90 and 270 and the sine of 180
    // snap to 0, and 45 degrees at sqrt(2) snaps to whole units.
    const DirSpeedCase cases[] = {
        {90, 10, 0, -10}, {270, 3, 0, 3}, {180, 2, -2, 0}, {0, 7, 7, 0}, {45, std::sqrt(2.0f), 1, -1},
    };
    CInstance* p = Make(100001, -1);
    for (const DirSpeedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction);
        p->direction = c.direction;
        p->speed = c.speed;
        p->ComputeHVSpeed();
        EXPECT_EQ(p->hspeed, c.h);
        EXPECT_EQ(p->vspeed, c.v);
    }
    p->direction = 30;
    p->speed = 2;
    p->ComputeHVSpeed();
    EXPECT_NEAR(p->hspeed, std::sqrt(3.0), 1e-6);
    EXPECT_NEAR(p->vspeed, -1.0, 1e-6);
}

TEST_F(GeometryTest, SettersKeepTheFourValuesConsistent) {
    CInstance* p = Make(100001, -1);
    const float stored[][2] = {{-90, 270}, {720, 0}, {360, 0}, {400, 40}, {-725, 355}, {90, 90}};
    for (const auto& d : stored) {
        p->SetDirection(d[0]);
        EXPECT_FLOAT_EQ(p->direction, d[1]) << d[0];
    }
    p->SetDirection(NAN);  // none of these loops for ever
    EXPECT_TRUE(std::isnan(p->direction));
    p->SetDirection(-1e30f);
    EXPECT_GE(p->direction, 0.0f);
    EXPECT_LT(p->direction, 360.0f);
    p->SetDirection(INFINITY);
    EXPECT_TRUE(std::isnan(p->direction));

    p->SetDirection(90);
    p->SetSpeed(4);
    EXPECT_EQ(p->hspeed, 0.0f);
    EXPECT_EQ(p->vspeed, -4.0f);
    p->SetHSpeed(3);
    EXPECT_NEAR(p->direction, 53.130104f, 1e-4);
    EXPECT_EQ(p->speed, 5.0f);
    p->SetVSpeed(0);
    EXPECT_EQ(p->direction, 0.0f);
    EXPECT_EQ(p->speed, 3.0f);

    // An unchanged value recomputes nothing.
    p->direction = 123;
    p->SetHSpeed(3);
    EXPECT_EQ(p->direction, 123.0f);
    p->SetSpeed(3);
    EXPECT_EQ(p->hspeed, 3.0f);

    p->hspeed = 3;
    p->vspeed = 0;
    p->AddMotion(90, 4);  // motion_add upward
    EXPECT_EQ(p->vspeed, -4.0f);
    EXPECT_EQ(p->speed, 5.0f);
    EXPECT_NEAR(p->direction, 53.130104f, 1e-4);
}

struct FrictionCase {
    float speed, friction, after;
};

TEST_F(GeometryTest, FrictionNeverReversesMotion) {
    const FrictionCase cases[] = {
        {5, 2, 3}, {1, 2, 0}, {-1, 2, 0}, {-5, 2, -3}, {0, 1, 0}, {2, -1, 3}, {2, 2, 0}, {0.5f, 0, 0.5f},
    };
    CInstance* p = Make(100001, -1);
    for (const FrictionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " friction " << c.friction);
        p->direction = 0;
        p->speed = c.speed;
        p->hspeed = c.speed;
        p->vspeed = 0;
        p->friction = c.friction;
        p->ApplyFrictionGravity();
        EXPECT_EQ(p->speed, c.after);
        EXPECT_EQ(p->hspeed, c.after);
    }
}

TEST_F(GeometryTest, GravityAddsMotionAfterFriction) {
    CInstance* p = Make(100001, -1);
    p->gravity = 0.5f;  // gravity direction defaults to 270, down
    p->ApplyFrictionGravity();
    p->ApplyFrictionGravity();
    EXPECT_FLOAT_EQ(p->vspeed, 1.0f);
    EXPECT_NEAR(p->hspeed, 0.0f, 1e-6);
    EXPECT_EQ(p->direction, 270.0f);
    EXPECT_EQ(p->speed, 1.0f);

    p->SetDirection(0);
    p->SetSpeed(3);
    p->friction = 1;
    p->gravity = 1;
    p->ApplyFrictionGravity();  // speed 2 to the right, then 1 down
    EXPECT_FLOAT_EQ(p->hspeed, 2.0f);
    EXPECT_FLOAT_EQ(p->vspeed, 1.0f);
    EXPECT_FLOAT_EQ(p->speed, std::sqrt(5.0f));
    EXPECT_NEAR(p->direction, 360.0 - std::atan2(1.0, 2.0) * 180.0 / M_PI, 1e-4);
}

struct BoxCase {
    const char* what;
    float x, y, xscale, yscale, angle;
    int32_t left, top, right, bottom;
};

TEST_F(GeometryTest, BoundingBoxAtScalesAndAngles) {
    // A 10 x 20 sprite with its origin at (5, 10).
    const int32_t centred = geometrytest::AddBoxSprite(10, 20, 5, 10);
    const BoxCase cases[] = {
        {"plain", 100, 100, 1, 1, 0, 95, 90, 104, 109},
        {"wide", 100, 100, 2, 1, 0, 90, 90, 109, 109},
        {"mirrored", 100, 100, -1, 1, 0, 95, 90, 104, 109},
        {"flipped", 100, 100, 1, -1, 0, 95, 90, 104, 109},
        {"half tie to even", 100.5f, 100, 1, 1, 0, 96, 90, 105, 109},
        {"next tie to even", 101.5f, 100, 1, 1, 0, 96, 90, 105, 109},
        {"quarter turn", 100, 100, 1, 1, 90, 90, 95, 109, 104},
        {"half turn", 100, 100, 1, 1, 180, 95, 90, 104, 109},
        {"zero scale", 100, 100, 0, 1, 0, 100, 90, 99, 109},
        {"huge scale saturates", 0, 0, 1e30f, 1, 0, INT32_MIN, 90 - 100, INT32_MAX - 1, 9},
    };
    CInstance* p = Make(100001, -1);
    p->SetSpriteIndex(centred);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        p->x = c.x;
        p->y = c.y;
        p->imageXScale = c.xscale;
        p->imageYScale = c.yscale;
        p->imageAngle = c.angle;
        p->ComputeBoundingBox();
        EXPECT_FALSE(p->bboxDirty);
        EXPECT_EQ(p->bboxLeft, c.left);
        EXPECT_EQ(p->bboxTop, c.top);
        EXPECT_EQ(p->bboxRight, c.right);
        EXPECT_EQ(p->bboxBottom, c.bottom);
    }
}

TEST_F(GeometryTest, BoundingBoxTurnsCounterClockwiseOnScreen) {
    // Origin at the top-left corner: a quarter turn swings the sprite up
    // (its width along -y) and its height to the right.
    CInstance* p = Make(100001, -1, 100, 100);
    p->SetSpriteIndex(geometrytest::AddBoxSprite(10, 20, 0, 0));
    p->SetImageAngle(90);
    p->UpdateBoundingBox();
    EXPECT_EQ(p->bboxLeft, 100);
    EXPECT_EQ(p->bboxTop, 90);
    EXPECT_EQ(p->bboxRight, 119);
    EXPECT_EQ(p->bboxBottom, 99);

    // An eighth turn of a centred 10 x 10 grows the box to the diagonal.
    CInstance* q = Make(100002, -1, 0, 0);
    q->SetSpriteIndex(geometrytest::AddBoxSprite(10, 10, 5, 5));
    q->SetImageAngle(45);
    q->UpdateBoundingBox();
    EXPECT_EQ(q->bboxLeft, -7);
    EXPECT_EQ(q->bboxTop, -7);
    EXPECT_EQ(q->bboxRight, 6);
    EXPECT_EQ(q->bboxBottom, 6);
}

TEST_F(GeometryTest, BoundingBoxUsesTheMaskAndIsAPointWithoutSprite) {
    CInstance* p = Make(100001, -1, 3.7f, -2.3f);
    p->ComputeBoundingBox();
    EXPECT_EQ(p->bboxLeft, 3);
    EXPECT_EQ(p->bboxRight, 3);
    EXPECT_EQ(p->bboxTop, -2);
    EXPECT_EQ(p->bboxBottom, -2);
    EXPECT_FALSE(p->preciseMask);

    const int32_t big = geometrytest::AddBoxSprite(50, 50, 0, 0);
    const int32_t small = geometrytest::AddMaskSprite({"XX", "XX"}, true);
    p->SetPosition(10, 10);
    p->SetSpriteIndex(big);
    p->SetMaskIndex(small);
    p->UpdateBoundingBox();
    EXPECT_EQ(p->bboxRight, 11);
    EXPECT_EQ(p->bboxBottom, 11);
    EXPECT_TRUE(p->preciseMask);
    p->SetMaskIndex(-1);
    p->UpdateBoundingBox();
    EXPECT_EQ(p->bboxRight, 59);
    EXPECT_FALSE(p->preciseMask);
}

// ------------------------------------------------------------------ paths

int32_t AddPath(std::initializer_list<std::array<double, 3>> points, bool closed = false) {
    const int32_t index = Path_Add();
    CPath* path = Path_Data(index);
    for (const auto& q : points) path->AddPoint(q[0], q[1], q[2]);
    path->SetClosed(closed);
    return index;
}

TEST_F(GeometryTest, StartPathRefusesMissingEmptyAndNegativeScale) {
    const int32_t line = AddPath({{{0, 0, 100}}, {{100, 0, 100}}});
    const int32_t dot = AddPath({{{5, 5, 100}}});
    CInstance* p = Make(100001, -1, 40, 40);
    p->StartPath(-3, 1, 1, 0, true, 0);
    EXPECT_EQ(p->pathIndex, -3);  // stored as given: no path
    EXPECT_FALSE(p->StepPath());
    p->StartPath(99, 1, 1, 0, true, 0);
    EXPECT_EQ(p->pathIndex, -1);
    p->StartPath(dot, 1, 1, 0, true, 0);
    EXPECT_EQ(p->pathIndex, -1);
    p->StartPath(line, 1, -1, 0, true, 0);
    EXPECT_EQ(p->pathIndex, -1);

    p->StartPath(line, 4, 1, 0, true, 0);
    EXPECT_EQ(p->pathIndex, line);
    EXPECT_EQ(p->pathPosition, 0.0f);
    EXPECT_EQ(p->pathOriginX, 40.0f);
    EXPECT_EQ(p->x, 40.0f);

    // Absolute, backwards: placed at the end, origin at the path's start.
    p->StartPath(line, -4, 1, 0, false, 0);
    EXPECT_EQ(p->pathPosition, 1.0f);
    EXPECT_EQ(p->pathPositionPrevious, 1.0f);
    EXPECT_EQ(p->x, 100.0f);
    EXPECT_EQ(p->y, 0.0f);
    EXPECT_EQ(p->pathOriginX, 0.0f);
    EXPECT_TRUE(p->bboxDirty);
}

TEST_F(GeometryTest, StepPathMovesAlongTheTurnedScaledPath) {
    const int32_t line = AddPath({{{0, 0, 100}}, {{100, 0, 100}}});
    CInstance* p = Make(100001, -1, 50, 50);
    p->StartPath(line, 10, 1, 0, true, 0);
    EXPECT_FALSE(p->StepPath());
    EXPECT_FLOAT_EQ(p->pathPosition, 0.1f);
    EXPECT_FLOAT_EQ(p->x, 60.0f);
    EXPECT_EQ(p->y, 50.0f);
    // Direction points along the movement; the speeds stay 0.
    EXPECT_EQ(p->direction, 0.0f);
    EXPECT_EQ(p->speed, 0.0f);
    EXPECT_EQ(p->hspeed, 0.0f);
    EXPECT_EQ(p->vspeed, 0.0f);

    // Turned a quarter and doubled: the path leads up, at half the rate.
    p->SetPosition(50, 50);
    p->StartPath(line, 20, 2, 90, true, 0);
    p->StepPath();
    EXPECT_FLOAT_EQ(p->pathPosition, 0.1f);
    EXPECT_NEAR(p->x, 50.0f, 1e-5);
    EXPECT_FLOAT_EQ(p->y, 30.0f);
    EXPECT_EQ(p->direction, 90.0f);

    // A point's speed factor scales the rate.
    const int32_t slow = AddPath({{{0, 0, 50}}, {{100, 0, 50}}});
    p->StartPath(slow, 10, 1, 0, true, 0);
    p->StepPath();
    EXPECT_FLOAT_EQ(p->pathPosition, 0.05f);

    // A path that goes away stops the stepping.
    Path_Init();
    EXPECT_FALSE(p->StepPath());
}

struct EndCase {
    int32_t action;
    float speed, start;
    float position, pathSpeed, x;
    bool stillOnPath;
};

TEST_F(GeometryTest, EndActionsAtBothEnds) {
    // A 100-pixel line from (0, 0); 30 pixels a step moves 0.3.
    const EndCase cases[] = {
        {0, 30, 0.9f, 1.0f, 30, 100, false},    // stop
        {1, 30, 0.9f, 0.2f, 30, 20, true},      // restart
        {2, 30, 0.9f, 0.2f, 30, 120, true},     // continue: the origin moves on
        {3, 30, 0.9f, 0.8f, -30, 80, true},     // reverse: 1.2 becomes 0.8
        {7, 30, 0.9f, 1.0f, 30, 100, false},    // unknown: stop
        {0, -30, 0.1f, 1.0f, -30, 100, false},  // stop backwards: at the end
        {1, -30, 0.1f, 0.8f, -30, 80, true},
        {2, -30, 0.1f, 0.8f, -30, -20, true},  // continue backwards: the origin moves back
        {3, -30, 0.1f, 0.2f, 30, 20, true},
    };
    const int32_t line = AddPath({{{0, 0, 100}}, {{100, 0, 100}}});
    int32_t id = 100001;
    for (const EndCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " speed " << c.speed);
        CInstance* p = Make(id++, -1, 0, 0);
        p->StartPath(line, c.speed, 1, 0, false, c.action);
        p->pathPosition = c.start;
        EXPECT_TRUE(p->StepPath());
        EXPECT_NEAR(p->pathPosition, c.position, 1e-6);
        EXPECT_EQ(p->pathSpeed, c.pathSpeed);
        EXPECT_NEAR(p->x, c.x, 1e-4);
        EXPECT_EQ(p->pathIndex, c.stillOnPath ? line : -1);
    }
}

TEST_F(GeometryTest, ReverseRunsBackAndForthAlongAClosedPath) {
    // A closed square of side 10 (length 40), 10 a step: each corner in turn.
    // Coming back, the position lands on 0 exactly: that is the start, so
    // the instance turns there rather than jumping to the far end.
    const int32_t square = AddPath({{{0, 0, 100}}, {{10, 0, 100}}, {{10, 10, 100}}, {{0, 10, 100}}}, true);
    CInstance* p = Make(100001, -1);
    p->StartPath(square, 10, 1, 0, false, 3);
    const float xs[] = {10, 10, 0, 0, 0, 10, 10, 0};
    const float ys[] = {0, 10, 10, 0, 10, 10, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const bool ended = p->StepPath();
        EXPECT_EQ(ended, i == 3 || i == 7) << i;
        EXPECT_NEAR(p->x, xs[i], 1e-4) << i;
        EXPECT_NEAR(p->y, ys[i], 1e-4) << i;
    }
}

TEST_F(GeometryTest, AStillPathSpeedLeavesTheEndActionsAlone) {
    // At position 0 with speed 0 every step lands on an end; the end actions
    // would jump the position to -1 or 2 and back on alternate steps.
    const int32_t line = AddPath({{{0, 0, 100}}, {{100, 0, 100}}});
    for (int32_t action = 0; action < 4; ++action) {
        SCOPED_TRACE(action);
        CInstance* p = Make(100001 + action, -1, 0, 0);
        p->StartPath(line, 0, 1, 0, false, action);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(p->StepPath());
            EXPECT_EQ(p->pathPosition, 0.0f);
            EXPECT_EQ(p->x, 0.0f);
            EXPECT_EQ(p->pathOriginX, 0.0f);
            EXPECT_EQ(p->pathIndex, line);
        }
    }
}

}  // namespace
