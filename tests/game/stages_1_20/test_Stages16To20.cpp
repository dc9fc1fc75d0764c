// Stages 16 to 20 played in the booted game with scr_kill before every frame: each wave's creates (object,
// x, y, fields in order) and frames against the committed copy of their tables as stages_16_20_reader.py
// expands them (its loop forms: hue 64-8i by the position's index, hue 12+4j by the index in a column, the
// room's middle m), the counts per wave and the wave that sets win; the cases the loops get wrong most
// easily, one table; stage 20 in a room of another size; and boss 4's stage with its real saucer and
// monsters, each wave coming in the step after the last part of the one before is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageWorld.h"

NEBULA_FUNCTION(scr_level_16);
NEBULA_FUNCTION(scr_level_17);
NEBULA_FUNCTION(scr_level_18);
NEBULA_FUNCTION(scr_level_19);
NEBULA_FUNCTION(scr_level_20);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(number);

namespace {

using nebulatest::Game;
using stagetest::Made;
using stagetest::StageWorld;

const char* const kReader = "stages_1_20/stages_16_20_reader.py";
const char* const kTables = "stages_1_20/stages_16_20_tables.txt";

double Field(const Made& m, const std::string& name) {
    for (const auto& [n, v] : m.fields)
        if (n == name) return v;
    ADD_FAILURE() << m.object << " has no field " << name;
    return 0;
}

std::vector<std::string> Names(const Made& m) {
    std::vector<std::string> out;
    for (const auto& f : m.fields) out.push_back(f.first);
    return out;
}

TEST(Stages16To20, EachWaveAsTheTablesGiveIt) {
    const struct {
        int stage;
        std::vector<size_t> counts;
        double closing;
    } stages[] = {
        {16, {3, 3, 6, 29, 34, 0}, 5},
        {17, {4, 8, 13, 12, 12, 22, 0}, 6},
        {18, {3, 14, 3, 12, 5, 0}, 5},
        {19, {5, 3, 5, 5, 4, 0}, 5},
        {20, {1, 2, 0}, 2},
    };
    for (const auto& s : stages) {
        SCOPED_TRACE("stage " + std::to_string(s.stage));
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(s.stage));
        ASSERT_TRUE(world.DriveToWin(1200));
        EXPECT_EQ(world.run().Counts(), s.counts);
        EXPECT_EQ(world.run().finalWave, s.closing);
        EXPECT_EQ(world.run().finalWin, 1);
        EXPECT_TRUE(world.run().loose.empty());
        for (const auto& w : world.run().waves)
            for (const Made& m : w.made) EXPECT_TRUE(m.made) << "wave " << w.wave << ": " << m.object;
        const auto read = world.Read(kReader, kTables);
        EXPECT_TRUE(read) << read.message();
    }
}

// The creates that a loop's counter gets wrong most easily, read from the runs' records.
TEST(Stages16To20, LoopEdges) {
    std::vector<std::vector<std::vector<Made>>> runs;  // [stage - 16][wave] -> creates
    for (int stage = 16; stage <= 20; ++stage) {
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(stage));
        ASSERT_TRUE(world.DriveToWin(1200));
        std::vector<std::vector<Made>> waves;
        for (const auto& w : world.run().waves) waves.push_back(w.made);
        runs.push_back(waves);
    }
    auto at = [&](int stage, int wave, size_t k) -> const Made& {
        return runs.at(static_cast<size_t>(stage - 16)).at(static_cast<size_t>(wave)).at(k);
    };
    const struct {
        const char* what;
        int stage, wave;
        size_t index;
        const char* object;
        float x, y;
        const char* field;
        double value;
    } cases[] = {
        {"16/3: the eighth obj_enemy_1, at c, has hue 8", 16, 3, 7, "obj_enemy_1", 512, -112, "hue", 8},
        {"16/3: the ninth has hue 0", 16, 3, 8, "obj_enemy_1", 560, -112, "hue", 0},
        {"16/3: the tenth has hue -8, stored with its sign", 16, 3, 9, "obj_enemy_1", 608, -112, "hue", -8},
        {"16/3: the fifteenth has hue -48", 16, 3, 14, "obj_enemy_1", 848, -112, "hue", -48},
        {"16/3: the first obj_enemy_18 after the row", 16, 3, 15, "obj_enemy_18", 128, -56, "spd", 4},
        {"16/3: the left column's last obj_enemy_19", 16, 3, 22, "obj_enemy_19", 128, -160, "hue", 32},
        {"16/3: the right column comes second", 16, 3, 23, "obj_enemy_19", 896, -80, "hue", 12},
        {"16/4: the first obj_enemy_19 at (c+256, -120)", 16, 4, 4, "obj_enemy_19", 768, -120, "hue", 12},
        {"16/4: the first column ends at hue 48", 16, 4, 13, "obj_enemy_19", 768, -336, "hue", 48},
        {"16/4: the inner hue restarts at 12 for the second column", 16, 4, 14, "obj_enemy_19", 512, -120, "hue", 12},
        {"16/4: the last obj_enemy_19 at (c-256, -336)", 16, 4, 33, "obj_enemy_19", 256, -336, "hue", 48},
        {"17/1: the left arm's last, hue 12", 17, 1, 4, "obj_enemy_25", 320, -160, "hue", 12},
        {"17/1: the right arm starts again at hue 36", 17, 1, 5, "obj_enemy_25", 576, -96, "hue", 36},
        {"17/5: the top of the obj_enemy_19 column", 17, 5, 17, "obj_enemy_19", 512, -544, "hue", 120},
        {"18/1: the last obj_enemy_29, hue 144", 18, 1, 13, "obj_enemy_29", 752, -64, "hue", 144},
        {"18/3: an obj_enemy_29 on the obj_enemy_28's point", 18, 3, 1, "obj_enemy_29", 512, -64, "spd", 5},
        {"18/3: the left row falls to hue 8", 18, 3, 6, "obj_enemy_29", 464, -64, "hue", 8},
        {"18/3: the right row rises from hue 8", 18, 3, 7, "obj_enemy_29", 560, -64, "hue", 8},
        {"19/3: made from right to left, the first at c+128", 19, 3, 0, "obj_enemy_17", 640, -128, "hue", 240},
        {"19/3: the last at c-128", 19, 3, 4, "obj_enemy_17", 384, -128, "pth_index", 13},
        {"20/0: the saucer at the room's centre", 20, 0, 0, "obj_boss_4_ufo", 512, 384, "scale", 2.5},
        {"20/1: the first monster is number 1", 20, 1, 0, "obj_boss_4_monster", 512, 384, "number", 1},
        {"20/1: the second, on the same point, number 2", 20, 1, 1, "obj_boss_4_monster", 512, 384, "number", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Made& m = at(c.stage, c.wave, c.index);
        EXPECT_EQ(m.object, c.object);
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_EQ(Field(m, c.field), c.value);
    }
    // Field orders that differ from the common one.
    using Order = std::vector<std::string>;
    EXPECT_EQ(Names(at(17, 5, 0)), (Order{"infinite_powerup", "time"}));
    EXPECT_EQ(Names(at(17, 5, 1)), (Order{"infinite_powerup", "time"}));
    EXPECT_EQ(Names(at(16, 2, 0)), (Order{"time", "infinite_powerup"}));
    EXPECT_EQ(Names(at(18, 1, 3)), (Order{"scale", "first", "rainbow", "hue", "spd"}));
    EXPECT_EQ(Names(at(16, 4, 4)), (Order{"spd", "scale", "first", "rainbow", "hue", "pth_index"}));
    EXPECT_EQ(Names(at(20, 1, 1)), (Order{"scale", "first", "rainbow", "number", "hue"}));
}

// In an 800 x 600 room both boss parts stand at (400, 300): the stage reads the room before each create.
TEST(Stages16To20, Stage20InARoomOfAnotherSize) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    // Just before every advance (frame 0's included), the room is made 800 x 600.
    world.BeforeAdvance([](CInstance*, int32_t) {
        nebula::Set(nullptr, var::room_width, 800);
        nebula::Set(nullptr, var::room_height, 600);
    });
    ASSERT_TRUE(world.Enter(20));
    ASSERT_TRUE(world.DriveToWin(1200));
    ASSERT_EQ(world.run().Counts(), (std::vector<size_t>{1, 2, 0}));
    for (const auto& w : world.run().waves)
        for (const Made& m : w.made) {
            EXPECT_EQ(m.x, 400) << m.object;
            EXPECT_EQ(m.y, 300) << m.object;
        }
    const auto read = world.Read(kReader, kTables, "--room-height 600");
    EXPECT_TRUE(read) << read.message();
}

// A wave without a case creates nothing and leaves win as it is; the case number is the wave's whole part.
TEST(Stages16To20, WavesWithoutACase) {
    const nebula::Function* scripts[] = {&fn::scr_level_16, &fn::scr_level_17, &fn::scr_level_18, &fn::scr_level_19,
                                         &fn::scr_level_20};
    const struct {
        int stage;
        double wave;
        size_t creates;
        double win;
    } cases[] = {
        {20, 3, 0, 0},    {20, -1, 0, 0}, {20, 1e300, 0, 0}, {20, 2.9, 0, 1}, {20, 0.99, 1, 0},
        {20, -0.5, 1, 0}, {16, 6, 0, 0},  {16, 3.5, 29, 0},  {17, 7, 0, 0},   {17, 6, 0, 1},
        {18, 6, 0, 0},    {18, 5, 0, 1},  {19, 6, 0, 0},     {19, 3, 5, 0},
    };
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(100));  // no stage: the controller stands alone
    CInstance* controller = StageWorld::Controller();
    ASSERT_NE(controller, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " at wave " + std::to_string(c.wave));
        world.run().loose.clear();
        nebula::Set(controller, var::wave, c.wave);
        nebula::Set(controller, var::win, 0);
        nebula::Call(controller, controller, *scripts[c.stage - 16]);
        EXPECT_EQ(world.run().loose.size(), c.creates);
        EXPECT_EQ(nebula::Get(controller, var::win).Real(), c.win);
        EXPECT_EQ(nebula::Get(controller, var::wave).Real(), c.wave);
    }
}

// Boss 4's stage with its own parts: the monsters come in the step after the saucer is gone, the win in the
// step after both monsters are gone; scr_kill before every frame ends each part.
TEST(Stages16To20, Stage20FollowsItsBoss) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(20));
    int32_t lastSaucer = -1, lastMonster = -1, firstMonster = -1;
    auto watch = [&] {
        // The state at the end of the frame just run.
        if (!Game::Instances(nebula::obj_boss_4_ufo).empty()) lastSaucer = world.frame();
        const auto monsters = Game::Instances(nebula::obj_boss_4_monster);
        if (!monsters.empty()) {
            lastMonster = world.frame();
            if (firstMonster < 0) {
                firstMonster = world.frame();
                ASSERT_EQ(monsters.size(), 2u);
                EXPECT_EQ(nebula::Get(monsters[0], var::number).Real() + nebula::Get(monsters[1], var::number).Real(),
                          3);
            }
        }
        StageWorld::Kill();
    };
    ASSERT_TRUE(world.DriveToWin(1200, 3, watch));
    const auto& waves = world.run().waves;
    ASSERT_EQ(waves.size(), 3u);
    EXPECT_EQ(waves[0].frame, 0);
    ASSERT_GE(lastSaucer, 0);
    EXPECT_EQ(waves[1].frame, lastSaucer + 1);
    EXPECT_EQ(firstMonster, waves[1].frame);
    EXPECT_EQ(waves[2].frame, lastMonster + 1);
    EXPECT_EQ(world.run().finalWin, 1);
    const auto read = world.Read(kReader, kTables);
    EXPECT_TRUE(read) << read.message();
}

}  // namespace
