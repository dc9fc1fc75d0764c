// The ten hardcore stages played in the booted game (rm_hardcore_mode, global.level 0, the generator seeded
// from the fake clock) with scr_kill before every frame: each wave's creates (object, x, y, fields in order)
// and frames against the committed copy of their tables as hardcore_reader.py expands them (the drawn
// fields of obj_enemy_44 as sets), the counts per wave and the wave of the win.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HardcoreWorld.h"

namespace {

using hardcoretest::HardcoreWorld;

TEST(HardcoreStages, EachWaveAsTheTablesGiveIt) {
    // Creates per wave, the closing wave (no creates) last.
    const std::vector<std::vector<size_t>> counts = {
        {2, 3, 17, 6, 3, 0},   {4, 8, 25, 99, 11, 0}, {21, 48, 25, 13, 36, 0}, {16, 9, 33, 10, 27, 0},
        {1, 0},                {7, 15, 1, 28, 7, 0},  {3, 74, 32, 18, 72, 0},  {20, 42, 3, 11, 21, 0},
        {17, 52, 48, 98, 2, 0}, {1, 1, 0},
    };
    for (int stage = 1; stage <= 10; ++stage) {
        SCOPED_TRACE("hardcore stage " + std::to_string(stage));
        const std::vector<size_t>& want = counts[static_cast<size_t>(stage - 1)];
        HardcoreWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(stage));
        // The ending of stage 10 holds its wave for as long as it plays.
        ASSERT_TRUE(world.DriveToWin(stage == 10 ? 20000 : 600));
        EXPECT_EQ(world.run().Counts(), want);
        EXPECT_EQ(world.run().finalWave, static_cast<double>(want.size() - 1)) << "the win came at another wave";
        EXPECT_EQ(world.run().finalWin, 1);
        EXPECT_TRUE(world.run().loose.empty());
        // Stage 10's wave 2 waits for the ending, not for an enemy: its frames are checked in
        // test_HardcoreEdges.cpp.
        EXPECT_TRUE(world.Read(stage == 10 ? "--no-frames" : ""));
    }
}

}  // namespace
