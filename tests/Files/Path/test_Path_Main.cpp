// Straight-segment paths: length, position and speed factor at a fraction,
// closing, clearing, and the path table. Paths hold single-precision points,
// so lengths compare as floats.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Files/Path/Path_Main.h"

namespace {

// One expected sample: the fraction t passed to GetPosition, and the position and speed factor
// that must come back.
struct At {
    double t, x, y, speed;
};

TEST(Path, PositionAtFractionOfLength) {
    CPath path;
    path.SetClosed(false);
    EXPECT_EQ(path.GetLength(), 0.0);
    double x, y, s;
    // With no points there is no length to take a fraction of, so the result falls back to the
    // origin at speed 100.
    path.GetPosition(0.5, &x, &y, &s);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(s, 100.0);

    EXPECT_EQ(path.AddPoint(0, 0, 100), 0);
    EXPECT_EQ(path.AddPoint(100, 0, 50), 1);
    EXPECT_EQ(path.AddPoint(100, 100, 50), 2);
    EXPECT_EQ(path.GetLength(), 200.0);
    // Both segments are 100 long, so 0.25 of 200 lies halfway along the first: x 50, speed midway
    // between 100 and 50, which is 75. Fractions below 0 and NaN give the start, those above 1 the
    // end.
    const At open[] = {{0, 0, 0, 100},    {0.25, 50, 0, 75}, {0.5, 100, 0, 50}, {0.75, 100, 50, 50},
                       {1, 100, 100, 50}, {-3, 0, 0, 100},   {7, 100, 100, 50}, {NAN, 0, 0, 100}};
    for (const At& a : open) {
        path.GetPosition(a.t, &x, &y, &s);
        EXPECT_DOUBLE_EQ(x, a.x) << a.t;
        EXPECT_DOUBLE_EQ(y, a.y) << a.t;
        EXPECT_DOUBLE_EQ(s, a.speed) << a.t;
    }
    EXPECT_DOUBLE_EQ(path.GetX(0.25), 50.0);
    EXPECT_DOUBLE_EQ(path.GetY(0.75), 50.0);

    // Closed: a last segment back to the start.
    path.SetClosed(true);
    EXPECT_TRUE(path.IsClosed());
    const double diagonal = std::sqrt(2.0) * 100.0;
    EXPECT_FLOAT_EQ(path.GetLength(), 200.0 + diagonal);
    EXPECT_DOUBLE_EQ(path.GetX(1.0), 0.0);
    // Half the diagonal past 200 is the middle of the closing segment from (100, 100) to (0, 0),
    // hence x 50.
    EXPECT_NEAR(path.GetX((200.0 + diagonal / 2) / path.GetLength()), 50.0, 1e-4);

    path.Clear();
    EXPECT_EQ(path.GetLength(), 0.0);
    EXPECT_EQ(path.PointCount(), 0);
}

// Setting the points at once gives the path that adding them one by one
// gives, open or closed, and replaces whatever the path held.
TEST(Path, SetPointsMatchesAddingThemOneByOne) {
    // The open segments measure 50, 60 and 40, so fractions fall inside segments of unequal
    // length.
    const std::vector<CPathPoint> points{{0, 0, 100}, {30, 40, 50}, {30, 100, 25}, {-10, 100, 100}};
    for (bool closed : {false, true}) {
        CPath added;
        for (const CPathPoint& p : points) added.AddPoint(p.x, p.y, p.speed);
        added.SetClosed(closed);
        CPath set;
        // A stray point and the opposite closed flag go in first, so the test fails if SetPoints
        // leaves either behind.
        set.AddPoint(999, 999, 1);
        set.SetClosed(!closed);
        set.SetPoints(points, closed);
        EXPECT_EQ(set.IsClosed(), closed);
        ASSERT_EQ(set.PointCount(), added.PointCount());
        // Exact equality is intended here: both ways of building must arrive at identical values,
        // not merely close ones.
        EXPECT_EQ(set.GetLength(), added.GetLength());
        for (double t : {0.0, 0.1, 0.37, 0.5, 0.8, 1.0}) {
            double x1, y1, s1, x2, y2, s2;
            set.GetPosition(t, &x1, &y1, &s1);
            added.GetPosition(t, &x2, &y2, &s2);
            EXPECT_EQ(x1, x2) << t << (closed ? " closed" : " open");
            EXPECT_EQ(y1, y2) << t;
            EXPECT_EQ(s1, s2) << t;
        }
    }
    CPath path;
    path.AddPoint(1, 2, 3);
    path.SetPoints({}, false);
    EXPECT_EQ(path.PointCount(), 0);
    EXPECT_EQ(path.GetLength(), 0.0);
}

TEST(Path, RepeatedPointsAndASinglePoint) {
    CPath path;
    path.SetClosed(false);
    path.AddPoint(5, 6, 80);
    EXPECT_EQ(path.GetLength(), 0.0);
    EXPECT_EQ(path.GetX(0.5), 5.0);
    path.SetClosed(true);  // one point has nothing to close
    EXPECT_EQ(path.GetLength(), 0.0);
    // The duplicate makes a segment of zero length, which interpolation must pass without dividing
    // by it.
    path.AddPoint(5, 6, 80);
    path.AddPoint(15, 6, 40);
    EXPECT_EQ(path.GetLength(), 20.0);  // there and back
    double x, y, s;
    // A quarter of 20 is 5, halfway from x 5 to x 15, so x is 10 and the speed is midway between
    // 80 and 40.
    path.GetPosition(0.25, &x, &y, &s);
    EXPECT_DOUBLE_EQ(x, 10.0);
    EXPECT_DOUBLE_EQ(s, 60.0);
}

TEST(Path, Table) {
    Path_Init();
    EXPECT_FALSE(Path_Exists(0));
    EXPECT_EQ(Path_Add(), 0);
    const CPath* p = Path_Data(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCount(), 0);
    EXPECT_TRUE(Path_Exists(0));
    EXPECT_EQ(Path_Data(-1), nullptr);
    EXPECT_EQ(Path_Data(1), nullptr);
    // Initialising again empties the table, so p is not used after this.
    Path_Init();
    EXPECT_FALSE(Path_Exists(0));
}

}  // namespace
