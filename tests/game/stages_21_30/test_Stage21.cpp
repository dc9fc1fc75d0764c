// Stage 21 played in the booted game with scr_kill before every frame, against stage_21_reader.py's own
// reading of the committed table: each wave as the table's multiset of creates, and in the order of the
// list under the table (rows from the top, left to right, the left, centre and right groups of wave 2),
// which is not the order of the table's rows; the two creates where the two orders part most plainly; the
// formation's bounds in the 1024-wide room; and the waves without a case.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../stages_1_20/StageWorld.h"

NEBULA_FUNCTION(scr_level_21);

namespace {

using stagetest::Made;
using stagetest::StageWorld;

const char* const kReader = "stages_21_30/stage_21_reader.py";
const char* const kTable = "stages_21_30/stage_21_table.txt";

double Field(const Made& m, const std::string& name) {
    for (const auto& [n, v] : m.fields)
        if (n == name) return v;
    ADD_FAILURE() << m.object << " has no field " << name;
    return 0;
}

class Stage21 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        world_ = new StageWorld();
        ASSERT_TRUE(world_->Boot());
        ASSERT_TRUE(world_->Enter(21));
        ASSERT_TRUE(world_->DriveToWin(1200));
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    static const std::vector<Made>& Wave(size_t n) { return world_->run().waves.at(n).made; }
    static StageWorld* world_;
};
StageWorld* Stage21::world_ = nullptr;

TEST_F(Stage21, EachWaveAsTheTableHoldsItInTheListsOrder) {
    ASSERT_NE(world_, nullptr);
    EXPECT_EQ(world_->run().Counts(), (std::vector<size_t>{14, 25, 51, 21, 5, 0}));
    EXPECT_EQ(world_->run().finalWave, 5);
    EXPECT_EQ(world_->run().finalWin, 1);
    EXPECT_TRUE(world_->run().loose.empty());
    const auto read = world_->Read(kReader, kTable);
    EXPECT_TRUE(read) << read.message();
}

// Where the list's order and the table's rows part: the table's rows would make the obj_enemy_3 at
// (c+48, -192) fourth in wave 0 and end wave 4 with the three obj_enemy_17.
TEST_F(Stage21, TheListsOrderNotTheTables) {
    ASSERT_NE(world_, nullptr);
    const Made& fourth = Wave(0).at(3);
    EXPECT_EQ(fourth.object, "obj_enemy_35");
    EXPECT_EQ(fourth.x, 512);
    EXPECT_EQ(fourth.y, -192);
    EXPECT_EQ(Field(fourth, "hue"), 32);
    EXPECT_EQ(Wave(0).at(0).object, "obj_powerup_clone");

    const Made& last = Wave(4).back();
    EXPECT_EQ(last.object, "obj_enemy_26");
    EXPECT_EQ(last.x, 704);
    EXPECT_EQ(last.y, -32);
    EXPECT_EQ(Wave(4).front().object, "obj_enemy_26");
    EXPECT_EQ(Wave(4).front().x, 320);

    // Wave 2's groups: the left flank's thirteen, the centre's twenty-five, the right flank's thirteen,
    // each flank beginning at its top tip.
    const auto& w2 = Wave(2);
    ASSERT_EQ(w2.size(), 51u);
    EXPECT_EQ(w2[0].object, "obj_enemy_28");
    EXPECT_EQ(w2[0].x, 192);
    EXPECT_EQ(w2[0].y, -240);
    EXPECT_EQ(w2[12].object, "obj_enemy_28");
    EXPECT_EQ(w2[12].y, -48);
    EXPECT_EQ(w2[13].object, "obj_enemy_3");
    EXPECT_EQ(w2[13].x, 512);
    EXPECT_EQ(w2[13].y, -336);
    EXPECT_EQ(w2[38].object, "obj_enemy_28");
    EXPECT_EQ(w2[38].x, 832);
    EXPECT_EQ(w2[38].y, -240);
    // The right flank's row at -192 mirrors the left's: from c+368 toward the centre.
    EXPECT_EQ(w2[39].x, 880);
    EXPECT_EQ(w2[41].x, 784);
}

// In the 1024-wide room the outermost enemies stand at x 96 and 928 (wave 2's flank tips at -144) and the
// highest is wave 3's last obj_enemy_19, at y -544.
TEST_F(Stage21, TheFormationsBounds) {
    ASSERT_NE(world_, nullptr);
    float left = 1e9f, right = -1e9f, top = 1e9f;
    const Made* highest = nullptr;
    for (const auto& w : world_->run().waves)
        for (const Made& m : w.made) {
            if (m.object.rfind("obj_enemy_", 0) != 0) continue;
            left = std::min(left, m.x);
            right = std::max(right, m.x);
            if (m.y < top) {
                top = m.y;
                highest = &m;
            }
        }
    EXPECT_EQ(left, 96);
    EXPECT_EQ(right, 928);
    EXPECT_EQ(top, -544);
    ASSERT_NE(highest, nullptr);
    EXPECT_EQ(highest, &Wave(3).back());
    EXPECT_EQ(highest->object, "obj_enemy_19");
    EXPECT_EQ(Field(*highest, "hue"), 120);
}

// A wave whose whole part has no case creates nothing and leaves win as it is.
TEST(Stage21Cases, WavesWithoutACase) {
    const struct {
        double wave;
        size_t creates;
        double win;
    } cases[] = {
        {6, 0, 0}, {-1, 0, 0}, {1e300, 0, 0}, {5.9, 0, 1}, {5, 0, 1}, {4.5, 5, 0}, {0.2, 14, 0},
    };
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(100));  // no stage: the controller stands alone
    CInstance* controller = StageWorld::Controller();
    ASSERT_NE(controller, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("wave " + std::to_string(c.wave));
        world.run().loose.clear();
        nebula::Set(controller, var::wave, c.wave);
        nebula::Set(controller, var::win, 0);
        nebula::Call(controller, controller, fn::scr_level_21);
        EXPECT_EQ(world.run().loose.size(), c.creates);
        EXPECT_EQ(nebula::Get(controller, var::win).Real(), c.win);
    }
}

}  // namespace
