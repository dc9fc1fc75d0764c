// The boss stages 10 and 15 in the booted game, with the bosses' own events: while one part of the boss
// stands (every other part brought to 0 hit points frame after frame), the stage does not move on; once it
// is gone too, the closing wave comes in the very next step, sets win and creates nothing.
#include <gtest/gtest.h>

#include <string>

#include "StageWorld.h"

NEBULA_FUNCTION(instance_number);
NEBULA_VARIABLE(hp);

namespace {

using stagetest::StageWorld;

// Instances of obj_enemy_parent and its children.
double Enemies() { return nebula::CallValue(nullptr, nullptr, fn::instance_number, {nebula::obj_enemy_parent}).Real(); }

// Every part but the kept one at 0 hit points.
void KillAllBut(double kept) {
    nebula::With(nullptr, nullptr, nebula::obj_enemy_parent, [kept](CInstance* self, CInstance*) {
        if (self != nebula::FindInstance(kept)) nebula::Set(self, var::hp, 0);
    });
}

TEST(BossStages, OnePartLeftHoldsTheStageItsDeathClosesIt) {
    const struct {
        int stage;
        int kept;  // place of the kept part in wave 0's creation order
        const char* name;
    } cases[] = {
        {10, 8, "boss 2's top segment"},
        {10, 0, "boss 2's head"},
        {15, 8, "boss 3's head number 9"},
        {15, 1, "boss 3's head number 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("stage ") + std::to_string(c.stage) + ", " + c.name + " kept");
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(c.stage));
        ASSERT_EQ(world.run().waves.size(), 1u);
        ASSERT_EQ(world.run().waves[0].made.size(), 9u);
        const double kept = world.run().waves[0].made[static_cast<size_t>(c.kept)].id;
        ASSERT_NE(nebula::FindInstance(kept), nullptr);
        // The others die; the kept part stays, and so does the wave.
        for (int n = 0; n < 600; ++n) {
            KillAllBut(kept);
            world.Step();
        }
        ASSERT_NE(nebula::FindInstance(kept), nullptr);
        EXPECT_EQ(Enemies(), 1);
        EXPECT_EQ(StageWorld::Wave(), 0);
        EXPECT_EQ(StageWorld::Win(), 0);
        EXPECT_EQ(world.run().waves.size(), 1u);
        // Now the last part too: the closing wave in the step after its last frame.
        ASSERT_TRUE(world.DriveToWin());
        const stagetest::Run& run = world.run();
        ASSERT_EQ(run.waves.size(), 2u);
        EXPECT_EQ(run.waves[1].wave, 1);
        EXPECT_EQ(run.waves[1].frame, run.waves[1].enemyUntil + 1);
        EXPECT_GE(run.waves[1].enemyUntil, 600);  // the kept part stood through the 600 frames
        EXPECT_TRUE(run.waves[1].made.empty());
        EXPECT_EQ(run.finalWin, 1);
        EXPECT_EQ(run.finalWave, 1);
    }
}

}  // namespace
