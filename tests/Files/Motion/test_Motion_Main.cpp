// The free-space planners over a real start-up (a 16 x 16 box sprite whose
// origin is its top-left corner; walls are solid): straight steps and paths,
// the potential-field steps and paths with their settings, and the mp_*
// natives' argument handling, grid instances and messages.
#include <cmath>
#include <string>

#include "../Run/CommandWorld.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Tables.h"

using namespace cmdtest;

namespace {

// Places balls and walls in a freshly started world, runs a planner on them, and checks where the
// ball stands, which way it faces, which points its path received and which errors were reported.
// The planners are called directly where geometry and settings matter, and by native name where
// argument handling, grids and messages matter. State shared by the whole program (potential
// settings, paths, grids, reports) is what the steps of a test build on, so their order counts.
// Expected positions follow from 16-pixel boxes: a box at x reaches x + 16, and boxes that merely
// touch do not collide.
class MotionTest : public CommandWorld {
  protected:
    void SetUp() override {
        CommandWorld::SetUp();
        Start();
        // Maximum rotation 30, rotation step 10, look-ahead 3, turning on the spot allowed. Tests
        // change these values without putting them back, so each one must begin from a known set.
        Motion_PotentialSettings(30, 10, 3, true);
    }
    int32_t NewPath() { return Path_Add(); }
    // Keeps the positions and drops the third value of each point. The index must name an existing
    // path, because the pointer is used without a null check.
    static std::vector<std::pair<double, double>> Points(int32_t path) {
        std::vector<std::pair<double, double>> out;
        const CPath* p = Path_Data(path);
        for (int32_t k = 0; k < p->PointCount(); ++k) {
            double x, y, s;
            p->GetPoint(k, &x, &y, &s);
            out.push_back({x, y});
        }
        return out;
    }
};

TEST(MotionDirection, PointDirectionTable) {
    struct Case {
        double x2, y2, expected;
    };
    // Angles run counter-clockwise while y grows downwards, so (0, 1) lies at 270 and (0, -1) at
    // 90. Two equal points have no direction and give 0.
    for (Case c : {Case{1, 0, 0}, Case{0, 1, 270}, Case{0, -1, 90}, Case{-1, 0, 180}, Case{1, -1, 45}, Case{1, 1, 315},
                   Case{-1, 1, 225}, Case{0, 0, 0}}) {
        EXPECT_NEAR(Motion_PointDirection(0, 0, c.x2, c.y2), c.expected, 1e-9) << c.x2 << "," << c.y2;
    }
}

TEST_F(MotionTest, LinearStepTable) {
    struct Case {
        const char* what;
        float wallX;  // a wall at (wallX, 0); < -999: none
        double gx, gy, step;
        bool reached;
        float x, y;  // where the ball ends
    };
    // The goal (3, 4) is exactly 5 away, so a distance equal to the step still counts as reached.
    // With the wall at 40, a step to 30 would cover 30 to 46, so the ball stays. The result speaks
    // of the goal's distance, not of the move: a blocked goal one step away still gives true.
    const Case cases[] = {
        {"at the goal", -1000, 0, 0, 5, true, 0, 0},
        {"one step along", -1000, 100, 0, 5, false, 5, 0},
        {"goal within a step", -1000, 3, 4, 5, true, 3, 4},
        {"next step blocked", 40, 100, 0, 30, false, 0, 0},
        {"goal one step away but blocked", 40, 30, 0, 30, true, 0, 0},
        {"downwards", -1000, 0, 100, 10, false, 0, 10},
    };
    for (const Case& c : cases) {
        CInstance* ball = Make(kBall, 0, 0);
        CInstance* wall = c.wallX > -999 ? Wall(c.wallX, 0) : nullptr;
        EXPECT_EQ(Motion_LinearStep(ball, c.gx, c.gy, c.step, TARGET_ALL, false), c.reached) << c.what;
        EXPECT_FLOAT_EQ(ball->x, c.x) << c.what;
        EXPECT_FLOAT_EQ(ball->y, c.y) << c.what;
        // Rows share one world, so a row's ball and wall must be gone before the next row places
        // its own at the same spots.
        Command_DestroyInstance(ball);
        if (wall != nullptr) Command_DestroyInstance(wall);
        Run_TestRunFrames(0);
    }
    // The direction follows the move.
    CInstance* ball = Make(kBall, 0, 0);
    Motion_LinearStep(ball, 0, 100, 10, TARGET_ALL, false);
    EXPECT_FLOAT_EQ(ball->direction, 270);
}

TEST_F(MotionTest, CheckAllAndSelectorsChooseTheObstacles) {
    CInstance* ball = Make(kBall, 0, 0);
    // At x = 10 the ball would reach 26 and so overlap this instance, which starts at 20.
    Make(kOther, 20, 0);  // not solid
    // Only solid instances block without check all; with it every instance.
    EXPECT_FALSE(Motion_IsFree(ball, 10, 0, TARGET_ALL, true));
    EXPECT_TRUE(Motion_IsFree(ball, 10, 0, TARGET_ALL, false));
    // Naming the object finds the same obstacle, while naming kWall below finds none although
    // check all is on: the selector narrows what is tested first.
    EXPECT_FALSE(Motion_IsFree(ball, 10, 0, kOther, true));
    EXPECT_TRUE(Motion_IsFree(ball, 10, 0, kWall, true));
}

TEST_F(MotionTest, LinearPathFoundOrCutShortAndTheInstanceIsGivenBack) {
    CInstance* ball = Make(kBall, 0, 0);
    // A walk to the right would leave the direction at 0, so finding 123 afterwards proves it was
    // restored.
    ball->SetDirection(123);
    const int32_t path = NewPath();
    ASSERT_TRUE(Motion_LinearPath(ball, Path_Data(path), 25, 0, 10, TARGET_ALL, false));
    using P = std::pair<double, double>;
    // The last step is cut from 10 to 5 so that the path ends on the goal itself.
    EXPECT_EQ(Points(path), (std::vector<P>{{0, 0}, {10, 0}, {20, 0}, {25, 0}}));
    EXPECT_FALSE(Path_Data(path)->IsClosed());
    EXPECT_FLOAT_EQ(ball->x, 0);
    EXPECT_FLOAT_EQ(ball->direction, 123);
    // A wall at 40 stops the walk at 20 (30 would overlap it).
    Wall(40, 0);
    EXPECT_FALSE(Motion_LinearPath(ball, Path_Data(path), 100, 0, 10, TARGET_ALL, false));
    // The same path is used again and holds just the new points, so planning must empty it first.
    // A failed walk still leaves the part it managed.
    EXPECT_EQ(Points(path), (std::vector<P>{{0, 0}, {10, 0}, {20, 0}}));
    EXPECT_FLOAT_EQ(ball->x, 0);
    // A step of zero could never advance, and a null path has nowhere to put points; both must
    // give false.
    EXPECT_FALSE(Motion_LinearPath(ball, Path_Data(path), 100, 0, 0, TARGET_ALL, false));
    EXPECT_FALSE(Motion_LinearPath(ball, nullptr, 100, 0, 5, TARGET_ALL, false));
    // A step far below single precision at this position ends the walk.
    ball->SetPosition(1.0e7f, 0);
    // Floats near 1e7 are 1 apart, so adding 1e-6 leaves x unchanged. Without a check for that,
    // the walk would never end.
    EXPECT_FALSE(Motion_LinearPath(ball, Path_Data(path), 2.0e7, 0, 1e-6, TARGET_ALL, false));
}

TEST_F(MotionTest, PotentialSettingsAreClampedToOne) {
    CInstance* ball = Make(kBall, 0, 0);
    // The three numbers are raised from 0 to 1, while the last argument is a plain flag and 0
    // turns it off.
    CommandWorld::Call("mp_potential_settings", ball, ball, {0, 0, 0, 0});
    const MotionPotentialSettings s = Motion_GetPotentialSettings();
    EXPECT_EQ(s.maxRotation, 1);
    EXPECT_EQ(s.rotationStep, 1);
    EXPECT_EQ(s.ahead, 1);
    EXPECT_FALSE(s.onTheSpot);
    CommandWorld::Call("mp_potential_settings", ball, ball, {45, 5, 2, 1});
    EXPECT_EQ(Motion_GetPotentialSettings().maxRotation, 45);
    EXPECT_TRUE(Motion_GetPotentialSettings().onTheSpot);
}

TEST_F(MotionTest, TryDirectionNeedsASmallTurnAndBothPointsFree) {
    CInstance* ball = Make(kBall, 0, 100);
    ball->SetDirection(0);
    EXPECT_FALSE(Motion_TryDirection(45, ball, 5, TARGET_ALL, false));  // a turn of 45 > 30
    EXPECT_TRUE(Motion_TryDirection(-20, ball, 5, TARGET_ALL, false));  // 340, a turn of 20
    EXPECT_FLOAT_EQ(ball->direction, 340);
    // Direction 340 points right and slightly down, so a step of 5 adds about 4.70 to x and 1.71
    // to y.
    EXPECT_NEAR(ball->x, 5 * std::cos(20 * M_PI / 180), 1e-4);
    EXPECT_NEAR(ball->y, 100 + 5 * std::sin(20 * M_PI / 180), 1e-4);
    // The look-ahead point (3 steps) must be free as well as the step point.
    ball->SetPosition(0, 100);
    ball->SetDirection(0);
    // The step point covers 5 to 21 and is free. The look-ahead point at 15 covers 15 to 31 and
    // hits the wall at 28, so it alone refuses the move.
    Wall(28, 100);
    EXPECT_FALSE(Motion_TryDirection(0, ball, 5, TARGET_ALL, false));
    EXPECT_FLOAT_EQ(ball->x, 0);
    EXPECT_FALSE(Motion_TryDirection(0, ball, 5, TARGET_ALL, true));
}

TEST_F(MotionTest, PotentialStepTurnsAroundAnObstacleOrOnTheSpot) {
    CInstance* ball = Make(kBall, 0, 100);
    ball->SetDirection(0);
    // Free: straight at the goal.
    EXPECT_FALSE(Motion_PotentialStep(ball, 200, 100, 5, TARGET_ALL, false));
    EXPECT_FLOAT_EQ(ball->x, 5);
    EXPECT_FLOAT_EQ(ball->y, 100);
    // Goal within a step: reached, moved there.
    EXPECT_TRUE(Motion_PotentialStep(ball, 8, 100, 5, TARGET_ALL, false));
    EXPECT_FLOAT_EQ(ball->x, 8);
    // A wall ahead and below: the first direction that clears it, trying
    // g - m before g + m, is 30 degrees up (a look-ahead of one step).
    Motion_PotentialSettings(30, 10, 1, true);
    ball->SetPosition(0, 100);
    ball->SetDirection(0);
    // The wall's top is at 108 and the ball's bottom at 116. A step of 20 at 10 degrees up puts
    // the bottom at about 112.5, at 20 degrees about 109.2, both still overlapping; 30 degrees
    // gives 106 and clears it. Turning down stays inside the wall's height.
    Wall(30, 108);
    EXPECT_FALSE(Motion_PotentialStep(ball, 200, 100, 20, TARGET_ALL, false));
    EXPECT_FLOAT_EQ(ball->direction, 30);
    EXPECT_NEAR(ball->x, 20 * std::cos(M_PI / 6), 1e-4);
    EXPECT_NEAR(ball->y, 100 - 20 * std::sin(M_PI / 6), 1e-4);
    Motion_PotentialSettings(30, 10, 3, true);
    // Boxed in: no direction works; it turns on the spot by the maximum rotation.
    CInstance* boxed = Make(kBall, 300, 300);
    boxed->SetDirection(0);
    // Eight walls leave a gap of 4 pixels on each side. A step of 5 to the right would put the
    // ball's edge at 321, past the wall at 320; a diagonal step fits, but its look-ahead point
    // does not.
    for (float wx : {280.f, 300.f, 320.f}) {
        for (float wy : {280.f, 300.f, 320.f}) {
            if (wx != 300 || wy != 300) Wall(wx, wy);
        }
    }
    EXPECT_FALSE(Motion_PotentialStep(boxed, 500, 300, 5, TARGET_ALL, false));
    EXPECT_FLOAT_EQ(boxed->x, 300);
    EXPECT_FLOAT_EQ(boxed->direction, 30);
    Motion_PotentialSettings(30, 10, 3, false);
    EXPECT_FALSE(Motion_PotentialStep(boxed, 500, 300, 5, TARGET_ALL, false));
    // With turning on the spot off, the direction stays at the 30 left by the previous call.
    EXPECT_FLOAT_EQ(boxed->direction, 30);
}

TEST_F(MotionTest, PotentialPathAroundAnObstacleNeedsRoomInTheFactor) {
    CInstance* ball = Make(kBall, 0, 100);
    ball->SetDirection(0);
    Wall(60, 100);
    const int32_t path = NewPath();
    // A factor of 1 fails as soon as the path is longer than the distance.
    EXPECT_FALSE(Motion_PotentialPath(ball, Path_Data(path), 150, 100, 4, 1, TARGET_ALL, false));
    // The instance is moved during the search, so a failed search must also put back position and
    // direction.
    EXPECT_FLOAT_EQ(ball->x, 0);
    EXPECT_FLOAT_EQ(ball->direction, 0);
    ASSERT_TRUE(Motion_PotentialPath(ball, Path_Data(path), 150, 100, 4, 3, TARGET_ALL, false));
    const auto pts = Points(path);
    EXPECT_EQ(pts.front(), (std::pair<double, double>{0, 100}));
    EXPECT_EQ(pts.back(), (std::pair<double, double>{150, 100}));
    EXPECT_GT(Path_Data(path)->GetLength(), 150);
    // The limit is factor times straight distance, 3 x 150 = 450, with one step of 4 as slack.
    EXPECT_LE(Path_Data(path)->GetLength(), 450 + 4);
    EXPECT_FLOAT_EQ(ball->x, 0);
    EXPECT_FLOAT_EQ(ball->y, 100);
    // A factor below 1 allows less than the straight line, and a step of 0 makes no progress, so
    // neither can succeed.
    EXPECT_FALSE(Motion_PotentialPath(ball, Path_Data(path), 150, 100, 4, 0.5, TARGET_ALL, false));
    EXPECT_FALSE(Motion_PotentialPath(ball, Path_Data(path), 150, 100, 0, 3, TARGET_ALL, false));
    // Walled in: the length stops changing and the search gives up.
    CInstance* boxed = Make(kBall, 300, 300);
    for (float wx : {280.f, 300.f, 320.f}) {
        for (float wy : {280.f, 300.f, 320.f}) {
            if (wx != 300 || wy != 300) Wall(wx, wy);
        }
    }
    // A factor of 1000 over a distance of 200 permits 200,000 pixels, so the length limit is not
    // what ends this search.
    EXPECT_FALSE(Motion_PotentialPath(boxed, Path_Data(path), 500, 300, 5, 1000, TARGET_ALL, false));
}

TEST_F(MotionTest, NativesCheckThePathAndPlanForSelf) {
    CInstance* ball = Make(kBall, 0, 0);
    EXPECT_EQ(Real(Call("mp_linear_path", ball, ball, {55, 10, 0, 1, 0})), 0.0);
    EXPECT_EQ(Real(Call("mp_potential_path_object", ball, ball, {55, 10, 0, 1, 2, kWall})), 0.0);
    EXPECT_EQ(Real(Call("mp_grid_path", ball, ball, {0, 55, 0, 0, 1, 1, 0})), 0.0);
    ASSERT_EQ(g_Reports.size(), 3u);
    for (const Report& r : g_Reports) EXPECT_EQ(r.text, "Trying to assign to a non-existing path.");
    // Emptied here so that the final check covers just the calls with valid paths.
    g_Reports.clear();
    EXPECT_EQ(Real(Call("mp_linear_step", ball, ball, {100, 0, 5, 0})), 0.0);
    EXPECT_FLOAT_EQ(ball->x, 5);
    // From x = 5, a further step of 5 would cover 10 to 26 and overlap this non-solid instance.
    Make(kOther, 20, 0);
    // The _object form with obj_other blocks; the plain form without check
    // all does not.
    EXPECT_EQ(Real(Call("mp_linear_step_object", ball, ball, {100, 0, 5, kOther})), 0.0);
    EXPECT_FLOAT_EQ(ball->x, 5);
    EXPECT_EQ(Real(Call("mp_potential_step", ball, ball, {100, 0, 5, 0})), 0.0);
    EXPECT_FLOAT_EQ(ball->x, 10);
    const double path = NewPath();
    // The ball starts at 10 and walks straight over the instance at 20, since walls are the
    // selected obstacle.
    EXPECT_EQ(Real(Call("mp_linear_path_object", ball, ball, {path, 30, 0, 10, kWall})), 1.0);
    EXPECT_EQ(Points(static_cast<int32_t>(path)).back(), (std::pair<double, double>{30, 0}));
    EXPECT_TRUE(g_Reports.empty());
}

// A long path through the natives: 45,301 points a pixel apart, every one
// where the walk put it, and the instance given back.
TEST_F(MotionTest, ALongLinearPathHasEveryPointOfTheWalk) {
    CInstance* ball = Make(kBall, 0, 0);
    const double path = NewPath();
    EXPECT_EQ(Real(Call("mp_linear_path", ball, ball, {path, 45300, 0, 1, 0})), 1.0);
    const auto points = Points(static_cast<int32_t>(path));
    ASSERT_EQ(points.size(), 45301u);
    // Whole numbers of this size are exact in floats and doubles, so the points can be compared
    // for equality. ASSERT stops at the first wrong one instead of printing thousands.
    for (size_t k = 0; k < points.size(); ++k) {
        ASSERT_EQ(points[k], (std::pair<double, double>{double(k), 0})) << k;
    }
    EXPECT_EQ(Path_Data(static_cast<int32_t>(path))->GetLength(), 45300.0);
    EXPECT_FLOAT_EQ(ball->x, 0);
    EXPECT_TRUE(g_Reports.empty());
}

TEST_F(MotionTest, GridNatives) {
    EXPECT_EQ(Real(Call("mp_grid_create", nullptr, nullptr, {0, 0, 0, 4, 16, 16})), -1.0);
    // 2^20 by 2^20 makes 2^40 cells, more than a 32-bit count can hold, so creation must refuse
    // and report.
    EXPECT_EQ(Real(Call("mp_grid_create", nullptr, nullptr, {0, 0, 1 << 20, 1 << 20, 16, 16})), -1.0);
    EXPECT_EQ(g_Reports.size(), 2u);
    g_Reports.clear();
    const double grid = Real(Call("mp_grid_create", nullptr, nullptr, {0, 0, 10, 10, 16, 16}));
    ASSERT_EQ(grid, 0.0);
    // A wall at (32, 32) covers cell (2, 2) exactly; a ball at (40, 8) covers
    // cells 2..3 by 0..1.
    CInstance* wall = Wall(32, 32);
    CInstance* ball = Make(kBall, 40, 8);
    Call("mp_grid_add_instances", ball, wall, {grid, kWall, 0});
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 2, 2})), -1.0);
    // The wall ends at 48, exactly where column 3 begins, and touching must not mark that cell.
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 3, 2})), 0.0);
    // Here -1 selects the calling instance, the ball, and -2 further down selects the other one,
    // the wall.
    Call("mp_grid_add_instances", ball, wall, {grid, -1, 1});
    for (double h = 2; h <= 3; ++h) {
        for (double v = 0; v <= 1; ++v) EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, h, v})), -1.0);
    }
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 4, 0})), 0.0);
    // Without clearing, the mark left on (2, 2) would let the next check pass even if -2 found
    // nothing.
    Call("mp_grid_clear_all", nullptr, nullptr, {grid});
    Call("mp_grid_add_instances", ball, wall, {grid, -2, 0});
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 2, 2})), -1.0);
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 2, 0})), 0.0);
    Call("mp_grid_add_cell", nullptr, nullptr, {grid, 9, 9});
    Call("mp_grid_clear_cell", nullptr, nullptr, {grid, 2, 2});
    // With 16-pixel cells, x from 0 to 20 touches columns 0 and 1, and y from 64 to 70 lies in row
    // 4.
    Call("mp_grid_add_rectangle", nullptr, nullptr, {grid, 0, 64, 20, 70});
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 1, 4})), -1.0);
    // A rectangle shrunk to one point still clears the cell holding it, so both ends are
    // inclusive.
    Call("mp_grid_clear_rectangle", nullptr, nullptr, {grid, 16, 64, 16, 64});
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 1, 4})), 0.0);
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 9, 9})), -1.0);
    // An unknown grid gives -1 as well, so a caller cannot tell it from a blocked cell.
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid + 1, 0, 0})), -1.0);
    const double path = NewPath();
    // Start and goal lie in cells (0, 0) and (8, 8), both unmarked; the marked (9, 9) is not
    // needed.
    EXPECT_EQ(Real(Call("mp_grid_path", ball, ball, {grid, path, 8, 8, 140, 140, 1})), 1.0);
    EXPECT_EQ(Real(Call("mp_grid_path", ball, ball, {grid + 3, path, 8, 8, 140, 140, 1})), 0.0);
    // Nothing is asserted about the drawing; the call just has to return without adding a report,
    // as the count below shows.
    Call("mp_grid_draw", nullptr, nullptr, {grid});
    // To a ds_grid: the sizes must match.
    const int32_t ds = g_DsGrids.NewIndex();
    // One row short of the 10 x 10 planning grid, which brings on the size error.
    g_DsGrids.objects[ds] = new CDS_Grid(10, 9);
    Call("mp_grid_to_ds_grid", nullptr, nullptr, {grid, static_cast<double>(ds)});
    Call("mp_grid_to_ds_grid", nullptr, nullptr, {grid, static_cast<double>(ds + 1)});
    Call("mp_grid_to_ds_grid", nullptr, nullptr, {grid + 1, static_cast<double>(ds)});
    ASSERT_EQ(g_Reports.size(), 3u);
    EXPECT_EQ(g_Reports[0].text, "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    EXPECT_EQ(g_Reports[1].text, "Invalid source or destination grid");
    EXPECT_EQ(g_Reports[2].text, "Invalid source or destination grid");
    g_DsGrids.Get(ds)->SetSize(10, 10);
    Call("mp_grid_to_ds_grid", nullptr, nullptr, {grid, static_cast<double>(ds)});
    // Cell values are copied as they are, -1 for blocked and 0 for free.
    EXPECT_EQ(g_DsGrids.Get(ds)->Cell(9, 9)->val, -1.0);
    EXPECT_EQ(g_DsGrids.Get(ds)->Cell(0, 0)->val, 0.0);
    Call("mp_grid_destroy", nullptr, nullptr, {grid});
    // Cell (0, 0) held 0 before, so reading -1 now shows that the grid is gone.
    EXPECT_EQ(Real(Call("mp_grid_get_cell", nullptr, nullptr, {grid, 0, 0})), -1.0);
}

}  // namespace
