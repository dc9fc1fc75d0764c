// The tutorial and stages 1 to 5 played in the booted game with scr_kill before every frame: each wave's
// creates (object, x, y, fields in order) and frames against the committed copy of their tables as
// stage_reader.py expands them, and the counts per wave against the scripts' table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageWorld.h"

namespace {

using stagetest::StageWorld;

TEST(Stages0To5, EachWaveAsTheTablesGiveIt) {
    const std::vector<std::vector<size_t>> counts = {{2, 1, 1, 6, 1, 0},  {1, 3, 3, 3, 12, 0}, {5, 5, 5, 5, 10, 1, 0},
                                                     {29, 1, 1, 1, 1, 0}, {2, 3, 3, 13, 8, 0}, {1, 0}};
    for (int stage = 0; stage <= 5; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(stage));
        ASSERT_TRUE(world.DriveToWin());
        EXPECT_EQ(world.run().Counts(), counts[static_cast<size_t>(stage)]);
        EXPECT_TRUE(world.run().loose.empty());
        EXPECT_TRUE(world.Read("stages_1_20/stage_reader.py", "stages_1_20/stages_0_5_tables.txt"));
    }
}

}  // namespace
