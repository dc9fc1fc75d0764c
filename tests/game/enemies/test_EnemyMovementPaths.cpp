// The path patterns in the booted game, in rm_level_mode, frame by frame (MovementWorld.h), through the edge
// cases their description lists: the speed each step keeps, the entries that start a path once (absolute for
// 110 and 111), the side rules of 158 and 165, the set-up's speed of 148 and 149, and the end actions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "MovementWorld.h"

namespace {

using movementtest::Read;
using nebula::Set;

// The fixture boots a world of its own for each test, since gtest builds a fresh fixture every
// time. The tests then alternate between running a number of frames and reading instance
// variables, so each count is the number of steps since the enemies were made.
class EnemyPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Start());
        world_.StopDrawing();
        nebula::SetGlobal(var::level, 0);
    }
    // Makes the enemy through CreateEnemy and looks its instance up by the id that call returns.
    // The lookup can give null, so a caller has to check the pointer before it reads from it.
    // Values in pre and post reach CreateEnemy as separate lists.
    static CInstance* Enemy(double pattern, double x, double y, std::vector<std::pair<std::string, double>> pre = {},
                            std::vector<std::pair<std::string, double>> post = {}) {
        return nebula::FindInstance(movementtest::CreateEnemy(pattern, x, y, pre, std::nullopt, post));
    }
    movementtest::World world_;
};

TEST_F(EnemyPaths, Pattern15AtRowMinus256StandsStillOnItsPath) {
    CInstance* e = Enemy(15, 300, -256);
    ASSERT_NE(e, nullptr);
    for (int i = 0; i < 20; ++i) {
        // Checking after every frame, not just at the end, catches an enemy that moves off and
        // comes back within the twenty steps.
        world_.Frames(1);
        EXPECT_EQ(Read(e, "spd"), 0);
        EXPECT_EQ(Read(e, "path_speed"), 0);
        EXPECT_EQ(Read(e, "x"), 300);
        EXPECT_EQ(Read(e, "y"), -256);
    }
    // At row 384 it runs at 8.
    CInstance* deep = Enemy(15, 600, 384);
    world_.Frames(1);
    EXPECT_EQ(Read(deep, "spd"), 8);
}

TEST_F(EnemyPaths, Pattern24RunsAt4OnItsStartColumnAnd9A100PixelsAside) {
    CInstance* on = Enemy(24, 300, 100, {{"pth_index", nebula::pth_movement_3}});
    // This enemy starts in column 600 and the post list moves it to 700, so it stands 100 pixels
    // off its start column while the first one stands on its own.
    CInstance* aside = Enemy(24, 600, 100, {{"pth_index", nebula::pth_movement_3}}, {{"x", 700}});
    ASSERT_NE(on, nullptr);
    ASSERT_NE(aside, nullptr);
    world_.Frames(1);
    EXPECT_EQ(Read(on, "path_index"), nebula::pth_movement_3);
    EXPECT_EQ(Read(on, "path_speed"), 4);
    EXPECT_EQ(Read(aside, "path_speed"), 9);
}

TEST_F(EnemyPaths, Patterns110And111FallTo64ThenJumpOntoTheirAbsoluteSweeps) {
    CInstance* left = Enemy(110, 200, -128);
    CInstance* right = Enemy(111, 200, -128);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The fall is 2 a step: 32 steps from -128 give -64 exactly, and at that point the path has
    // not started yet. It starts in step 33.
    world_.Frames(32);
    for (CInstance* e : {left, right}) {
        EXPECT_EQ(Read(e, "x"), 200);
        EXPECT_EQ(Read(e, "y"), -64);
        EXPECT_EQ(Read(e, "path_index"), -1);
    }
    // Both enemies fell in column 200, yet they are next found near x 96 and x 928. A path laid
    // relative to the enemy would have begun at 200 instead.
    world_.Frames(1);
    EXPECT_EQ(Read(left, "path_index"), nebula::pth_movement_7);
    EXPECT_EQ(Read(right, "path_index"), nebula::pth_movement_8);
    EXPECT_EQ(Read(left, "vspeed"), 0);
    // Put on the path's first point, then 4 along it in the same step's motion.
    EXPECT_NEAR(std::hypot(Read(left, "x") - 96, Read(left, "y") + 64), 4, 0.01);
    EXPECT_NEAR(std::hypot(Read(right, "x") - 928, Read(right, "y") + 64), 4, 0.01);
}

TEST_F(EnemyPaths, Pattern152FromMinus96Walks16StepsAndStartsItsPathInThe17th) {
    CInstance* e = Enemy(152, 300, -96);
    ASSERT_NE(e, nullptr);
    // At 4 a step, 16 steps cover the 64 pixels from -96 to -32. Reaching that row does not start
    // the path; the following step does.
    world_.Frames(16);
    EXPECT_EQ(Read(e, "y"), -32);
    EXPECT_EQ(Read(e, "start"), 0);
    EXPECT_EQ(Read(e, "path_index"), -1);
    world_.Frames(1);
    EXPECT_EQ(Read(e, "start"), 1);
    EXPECT_EQ(Read(e, "path_index"), nebula::pth_movement_25);
    EXPECT_EQ(Read(e, "path_speed"), 6);
}

TEST_F(EnemyPaths, Pattern158OnTheCentreLineTakesTheRightHalfFirst) {
    CInstance* centre = Enemy(158, 512, -40);
    CInstance* left = Enemy(158, 300, -40);
    world_.Frames(3);
    EXPECT_EQ(Read(centre, "path_index"), nebula::pth_movement_29);
    EXPECT_EQ(Read(left, "path_index"), nebula::pth_movement_28);
}

// Both outside enemies walk in at 4 a step. From -200 the left one is at -68 after 33 steps and at
// -64 after 34, where it starts. The right one is at 1088 after 34 steps and still walking, so it
// starts one step later: the left limit counts when reached, the right one has to be passed.
TEST_F(EnemyPaths, Pattern165WalksInFromEitherSideAndStartsItsCrossing) {
    CInstance* fromLeft = Enemy(165, -200, 200);
    CInstance* fromRight = Enemy(165, 1224, 300);
    CInstance* inside = Enemy(165, 500, 400);
    ASSERT_NE(fromLeft, nullptr);
    world_.Frames(1);
    EXPECT_EQ(Read(inside, "path_index"), nebula::pth_movement_32);
    world_.Frames(32);
    EXPECT_EQ(Read(fromLeft, "x"), -68);
    EXPECT_EQ(Read(fromLeft, "path_index"), -1);
    world_.Frames(1);  // the 34th step: at -64, and on its way
    EXPECT_EQ(Read(fromLeft, "path_index"), nebula::pth_movement_31);
    EXPECT_EQ(Read(fromRight, "x"), 1088);
    EXPECT_EQ(Read(fromRight, "path_index"), -1);
    world_.Frames(1);  // the 35th
    EXPECT_EQ(Read(fromRight, "path_index"), nebula::pth_movement_32);
    EXPECT_EQ(Read(fromRight, "start"), 1);
}

TEST_F(EnemyPaths, Patterns148And149KeepTheirSetUpsSpeed) {
    CInstance* a = Enemy(148, 300, 100);
    CInstance* b = Enemy(149, 600, 100);
    for (int i = 0; i < 100; ++i) {
        world_.Frames(1);
        EXPECT_EQ(Read(a, "path_speed"), 4);
        EXPECT_EQ(Read(b, "path_speed"), 5);
    }
}

TEST_F(EnemyPaths, Patterns6And7StopAtTheirPathsEndWhile10Restarts) {
    // A spd of 60 lets the paths run out within the 301 frames. A path_index of -1 then means the
    // path has ended, while pattern 10 still holds its path after the same time.
    CInstance* six = Enemy(6, 300, 0, {}, {{"spd", 60}});
    CInstance* seven = Enemy(7, 600, 0, {}, {{"spd", 60}});
    CInstance* ten = Enemy(10, 500, 200, {}, {{"spd", 60}});
    ASSERT_NE(six, nullptr);
    world_.Frames(1);
    EXPECT_EQ(Read(six, "path_speed"), 60);
    world_.Frames(300);
    EXPECT_EQ(Read(six, "path_index"), -1);
    EXPECT_EQ(Read(seven, "path_index"), -1);
    EXPECT_EQ(Read(ten, "path_index"), nebula::pth_movement_5);
}

}  // namespace
