// The homing shot (obj_weapon_follow) in the booted game, in rm_level_mode, frame by frame (MovementWorld.h):
// its set-up, its flight to the point fixed at its launch, its lifetime, and its being shot down.
#include <gtest/gtest.h>

#include <cmath>

#include "MovementWorld.h"

NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(x_point);
NEBULA_VARIABLE(y_point);

namespace {

using movementtest::Read;
using nebula::Get;
using nebulatest::Game;

class HomingShot : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Start());
        world_.StopDrawing();
    }
    static size_t Particles() {
        return Game::Instances(nebula::obj_particle).size() + Game::Instances(nebula::obj_particle_gray).size();
    }
    movementtest::World world_;
};

TEST_F(HomingShot, WithoutAShipItStaysPutSpinsAndBurstsAfter90Steps) {
    const double id = movementtest::Create(nebula::obj_weapon_follow, 300, 300);
    CInstance* s = nebula::FindInstance(id);
    ASSERT_NE(s, nullptr);
    EXPECT_GE(Get(s, var::atk).Real(), 8);
    EXPECT_LE(Get(s, var::atk).Real(), 10);
    EXPECT_EQ(Get(s, var::x_point).Real(), 300);
    EXPECT_EQ(Get(s, var::y_point).Real(), 300);
    const double angle = Read(s, "image_angle"), hue = Read(s, "hue");
    world_.Frames(89);
    ASSERT_TRUE(movementtest::Alive(id));
    EXPECT_EQ(Read(s, "x"), 300);
    EXPECT_EQ(Read(s, "y"), 300);
    EXPECT_NEAR(Read(s, "hue"), hue + 89, 1e-9);
    EXPECT_NE(Read(s, "image_angle"), angle);
    const size_t before = Particles();
    world_.Frames(1);
    EXPECT_FALSE(movementtest::Alive(id));
    EXPECT_EQ(Particles(), before + 16);
}

TEST_F(HomingShot, ItClosesAThirtySecondOfTheGapAStepToWhereTheShipWasAtItsLaunch) {
    movementtest::CreateShip(100, 700);
    const double id = movementtest::Create(nebula::obj_weapon_follow, 900, 100);
    CInstance* s = nebula::FindInstance(id);
    ASSERT_NE(s, nullptr);
    // The ship moves away after the launch; the target stays.
    for (CInstance* ship : Game::Instances(nebula::obj_player)) nebula::Set(ship, var::x, 1000);
    world_.Frames(89);
    ASSERT_TRUE(movementtest::Alive(id));
    const double left = std::pow(31.0 / 32.0, 89);
    EXPECT_NEAR(Read(s, "x"), 100 + 800 * left, 1e-3);
    EXPECT_NEAR(Read(s, "y"), 700 - 600 * left, 1e-3);
}

TEST_F(HomingShot, ShotDownItShowersTheBulletAndBurstsAndTheBulletIsUsedUp) {
    const double id = movementtest::Create(nebula::obj_weapon_follow, 400, 300);
    const double bullet = movementtest::Create(nebula::obj_bullet, 400, 300);
    ASSERT_TRUE(movementtest::Alive(bullet));
    const size_t before = Particles();
    world_.Frames(1);
    EXPECT_FALSE(movementtest::Alive(id));
    EXPECT_FALSE(movementtest::Alive(bullet));
    // 15 to 24 from the bullet, 16 from the shot's own burst.
    EXPECT_GE(Particles(), before + 15 + 16);
    EXPECT_LE(Particles(), before + 24 + 16);
}

}  // namespace
