// Stages 6 to 15 in the booted game: each stage entered in rm_level_mode and driven through its waves with
// scr_kill, every create recorded and compared by stages_6_15_reader.py with the committed copy of the stage
// tables (object, single-precision x and y, the fields in order, the frame of each wave); the counts per wave
// and the closing wave; the stages' own edge cases read from the same record; the room width; and the
// scripts called by hand at waves without a case, at the closing waves and at fractional waves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "StageWorld.h"

NEBULA_FUNCTION(scr_level_6);
NEBULA_FUNCTION(scr_level_7);
NEBULA_FUNCTION(scr_level_8);
NEBULA_FUNCTION(scr_level_9);
NEBULA_FUNCTION(scr_level_10);
NEBULA_FUNCTION(scr_level_11);
NEBULA_FUNCTION(scr_level_12);
NEBULA_FUNCTION(scr_level_13);
NEBULA_FUNCTION(scr_level_14);
NEBULA_FUNCTION(scr_level_15);

namespace {

using stagetest::StageWorld;

const char* const kReader = "stages_1_20/stages_6_15_reader.py";
const char* const kTables = "stages_1_20/stages_6_15_tables.txt";

const nebula::Function& Script(int stage) {
    static const nebula::Function* const scripts[] = {
        &fn::scr_level_6,  &fn::scr_level_7,  &fn::scr_level_8,  &fn::scr_level_9,  &fn::scr_level_10,
        &fn::scr_level_11, &fn::scr_level_12, &fn::scr_level_13, &fn::scr_level_14, &fn::scr_level_15};
    return *scripts[stage - 6];
}

// One thing a stage's edge cases say of one create: wave, place in the wave's creation order (-1 the last),
// object, x and y in the 1024-wide room, and its fields: "=a 1, b 2" the whole list in order, "a 1, b 2"
// those fields with those values.
struct Edge {
    int wave;
    int index;
    const char* object;
    double x, y;
    const char* fields;
};

struct StageCase {
    int stage;
    std::vector<size_t> counts;  // per wave, the closing wave's 0 included
    std::vector<Edge> edges;
};

std::vector<std::pair<std::string, double>> ParseFields(const std::string& text) {
    std::vector<std::pair<std::string, double>> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(at, end - at);
        const size_t first = part.find_first_not_of(' ');
        const size_t space = part.find(' ', first);
        out.emplace_back(part.substr(first, space - first), std::strtod(part.c_str() + space, nullptr));
        at = end + 1;
    }
    return out;
}

void CheckEdge(const stagetest::Run& run, const Edge& e) {
    SCOPED_TRACE("wave " + std::to_string(e.wave) + " create " + std::to_string(e.index));
    const stagetest::WaveRecord* wave = nullptr;
    for (const stagetest::WaveRecord& w : run.waves)
        if (w.wave == e.wave) wave = &w;
    ASSERT_NE(wave, nullptr);
    const size_t index = e.index < 0 ? wave->made.size() - 1 : static_cast<size_t>(e.index);
    ASSERT_LT(index, wave->made.size());
    const stagetest::Made& m = wave->made[index];
    EXPECT_EQ(m.object, e.object);
    EXPECT_EQ(m.x, static_cast<float>(e.x));
    EXPECT_EQ(m.y, static_cast<float>(e.y));
    EXPECT_TRUE(m.made);
    std::string text = e.fields;
    const bool whole = !text.empty() && text[0] == '=';
    const auto want = ParseFields(whole ? text.substr(1) : text);
    if (whole) {
        EXPECT_EQ(m.fields, want);
        return;
    }
    for (const auto& [name, value] : want) {
        bool found = false;
        for (const auto& [n, v] : m.fields)
            if (n == name) {
                found = true;
                EXPECT_EQ(v, value) << name;
            }
        EXPECT_TRUE(found) << name << " not stored";
    }
}

void PrintTo(const StageCase& c, std::ostream* os) { *os << "stage " << c.stage; }

class StageSchedule : public ::testing::TestWithParam<StageCase> {};

// The whole stage against its table, then the edge cases of the stage on the same record.
TEST_P(StageSchedule, EveryWaveAsTheTablesGiveIt) {
    const StageCase& c = GetParam();
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(c.stage));
    ASSERT_TRUE(world.DriveToWin());
    const auto read = world.Read(kReader, kTables);
    EXPECT_TRUE(read) << read.message();
    const stagetest::Run& run = world.run();
    EXPECT_EQ(run.Counts(), c.counts);
    EXPECT_TRUE(run.loose.empty());
    EXPECT_EQ(run.finalWave, static_cast<double>(c.counts.size() - 1));
    EXPECT_EQ(run.finalWin, 1);
    for (const Edge& e : c.edges) CheckEdge(run, e);
    // Once won, the stage creates nothing more and the wave stays.
    const size_t waves = run.waves.size();
    world.Step(5);
    EXPECT_EQ(world.run().waves.size(), waves);
    EXPECT_EQ(StageWorld::Wave(), run.finalWave);
}

INSTANTIATE_TEST_SUITE_P(
    Stages6To15, StageSchedule,
    ::testing::Values(
        StageCase{6,
                  {3, 5, 7, 16, 3, 0},
                  {
                      {0, 0, "obj_enemy_5", 448, -64, "=scale 1, first 1, rainbow 0, hue 16"},
                      {0, 1, "obj_enemy_5", 512, -64, "hue 16"},
                      {0, 2, "obj_enemy_5", 576, -64, "hue 16"},
                      {3, 0, "obj_powerup_triple_shot", 512, -256, "=time 30, infinite_powerup 0"},
                      {3, 1, "obj_enemy_4", 64, -64, "hue 32"},
                      {3, 2, "obj_enemy_4", 960, -64, "hue 32"},
                  }},
        StageCase{7,
                  {5, 7, 24, 3, 1, 0},
                  {
                      {1, 0, "obj_enemy_4", 64, -64, "scale 2, hue 64"},
                      {1, 1, "obj_enemy_4", 960, -64, "scale 2, hue 64"},
                      {1, 2, "obj_enemy_3", 512, -64, "hue 192"},
                      // Wave 2: the pickup that never runs out, the seven at -256, the two at -176, the two
                      // singles, then the twelve of the last row.
                      {2, 0, "obj_powerup_quintuple_shot", 512, -256, "=infinite_powerup 1"},
                      {2, 1, "obj_enemy_6", 392, -256, "hue 8"},
                      {2, 7, "obj_enemy_6", 632, -256, "hue 8"},
                      {2, 8, "obj_enemy_6", 452, -176, "scale 2, hue 192"},
                      {2, 9, "obj_enemy_6", 572, -176, "scale 2, hue 192"},
                      {2, 10, "obj_enemy_6", 512, -96, "hue 96"},
                      {2, 11, "obj_enemy_6", 512, -64, "hue 64"},
                      {2, 12, "obj_enemy_6", 392, -224, "hue 224"},
                      {2, 15, "obj_enemy_6", 392, -192, "hue 192"},
                      {2, 23, "obj_enemy_6", 632, -128, "hue 128"},
                      {3, 0, "obj_enemy_4", 256, -96, "scale 4, rainbow 1, hue 32"},
                      {3, 1, "obj_enemy_4", 512, -96, "hue 8"},
                      {3, 2, "obj_enemy_4", 768, -96, "hue 32"},
                  }},
        StageCase{8,
                  {2, 6, 2, 9, 2, 2, 0},
                  {
                      {1, 0, "obj_enemy_9", 256, -64, "=spd 4, scale 1, first 1, rainbow 0, hue 32"},
                      {1, 1, "obj_enemy_9", 384, -64, "hue 16"},
                      {1, 2, "obj_enemy_9", 448, -64, "hue 8"},
                      {1, 3, "obj_enemy_9", 768, -64, "hue 32"},
                      {1, 4, "obj_enemy_9", 640, -64, "hue 16"},
                      {1, 5, "obj_enemy_9", 576, -64, "hue 8"},
                      {4, 0, "obj_enemy_9", 640, -64, "scale 3"},
                      {4, 1, "obj_enemy_9", 384, -64, "scale 3"},
                      {5, 0, "obj_enemy_9", 640, -64, "spd 6, scale 4, rainbow 1"},
                  }},
        StageCase{9,
                  {6, 19, 2, 19, 3, 1, 0},
                  {
                      {0, 0, "obj_enemy_11", 384, -224, "=spd 5, scale 1, first 1, rainbow 0, hue 32"},
                      {0, 3, "obj_enemy_11", 640, -192, "hue 32"},  // the right column 32 lower
                      {0, -1, "obj_enemy_11", 640, -64, "hue 16"},
                      {1, 1, "obj_enemy_11", 384, -224, "spd 5, hue 32"},
                      {1, 10, "obj_enemy_11", 640, -192, "hue 32"},
                      {1, -1, "obj_enemy_11", 576, -64, "hue 16"},
                      {2, 0, "obj_enemy_11", 640, -64, "spd 3, scale 2"},
                      {3, 1, "obj_enemy_11", 384, -224, "spd 7, hue 224"},
                      {3, -1, "obj_enemy_11", 576, -64, "hue 192"},
                      {4, 1, "obj_enemy_11", 640, -64, "spd 1, scale 4"},
                  }},
        StageCase{10,
                  {9, 0},
                  {
                      {0, 0, "obj_boss_2", 512, -64, "=spd 2, scale 2, first 1, rainbow 0, hue 0"},
                      {0, 1, "obj_boss_2_segment", 512, -128, "=spd 2, scale 2, first 1, rainbow 0, hue 0"},
                      {0, 8, "obj_boss_2_segment", 512, -576, "=spd 2, scale 2, first 1, rainbow 0, hue 0"},
                  }},
        StageCase{11,
                  {18, 5, 9, 28, 15, 0},
                  {
                      {0, 0, "obj_powerup_quintuple_shot", 512, -512, "=time 20, infinite_powerup 0"},
                      {0, 1, "obj_enemy_18", 512, -56, "=spd 3, scale 2, first 1, rainbow 0, hue 8, pth_index 17"},
                      {0, 2, "obj_enemy_19", 512, -80, "pth_index 17"},
                      {0, -1, "obj_enemy_19", 512, -320, "=spd 3, scale 1, first 1, rainbow 0, hue 32, pth_index 17"},
                      {3, 3, "obj_enemy_18", 512, -472, "hue 144"},
                      {3, -1, "obj_enemy_19", 512, -448, "hue 32"},
                      {4, 5, "obj_enemy_16", 384, -128, "hue 112"},
                  }},
        StageCase{12,
                  {14, 9, 17, 2, 17, 0},
                  {
                      {0, 0, "obj_powerup_rotate_shot", 512, -512, "=infinite_powerup 1"},
                      {0, -1, "obj_enemy_17", 512, -128, "=spd 5, scale 2, first 1, rainbow 0, hue 32, pth_index 13"},
                      {2, 1, "obj_enemy_18", 512, -56, "rainbow 1, pth_index 12"},
                      {4, 1, "obj_enemy_18", 384, 0, "hue 144"},  // on the top edge itself
                      {4, 2, "obj_enemy_18", 640, 0, "hue 144"},
                      {4, 7, "obj_enemy_19", 512, -128, "hue 80"},
                      {4, -1, "obj_enemy_19", 608, -32, "hue 128"},
                  }},
        StageCase{13,
                  {9, 8, 8, 3, 32, 0},
                  {
                      {0, 1, "obj_enemy_24", 384, -128, "=scale 1, first 1, rainbow 0, hue 16, pth_index 18"},
                      {3, 1, "obj_powerup_double_attack", 512, -384, "=time 3, infinite_powerup 0"},
                      {4, -1, "obj_enemy_27", 608, -320, "=spd 4, scale 1, first 1, rainbow 0, hue 256"},
                  }},
        StageCase{14,
                  {7, 6, 2, 23, 33, 40, 0},
                  {
                      {0, 4, "obj_enemy_24", 536, -64, "=scale 1, first 1, rainbow 0, hue 248, pth_index 21"},
                      {3, 0, "obj_powerup_tornado", 512, -16, "=time 30, infinite_powerup 0"},
                      {4, 0, "obj_powerup_insanity", 512, -64, "=infinite_powerup 1"},
                      {4, 3, "obj_enemy_27", 416, -128, "scale 1.5, hue 48"},
                      {5, 21, "obj_enemy_19", 704, -224, "hue 256, pth_index 14"},
                      {5, -1, "obj_enemy_19", 608, -224, "hue 256, pth_index 14"},
                  }},
        StageCase{15,
                  {9, 0},
                  {
                      {0, 0, "obj_boss_3", 512, -240, "=scale 4, first 1, rainbow 1, hue 0"},
                      {0, 1, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 2"},
                      {0, 2, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 3"},
                      {0, 3, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 4"},
                      {0, 4, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 5"},
                      {0, 5, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 6"},
                      {0, 6, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 7"},
                      {0, 7, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 8"},
                      {0, 8, "obj_boss_3_head", 512, -240, "=scale 1, first 1, rainbow 0, number 9"},
                  }}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return "Stage" + std::to_string(info.param.stage); });

// The committed copy agrees with itself: the rows' counts with the scripts' table, the closing waves with
// the sentences, the pickups' and the paths' field forms.
TEST(StageTables6To15, TheCopyAgreesWithTheScriptsTable) {
    const RunResult r =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/" + kReader + " " + support::SourceDir() +
                                          "/tests/game/" + kTables + " --check-tables");
    EXPECT_EQ(r.code, 0) << r.out;
}

// In an 800-wide room the two obj_enemy_4 of stage 6 wave 3 and of stage 7 wave 1 stand at 64 and 736, and
// the rest of each stage follows c = 400.
TEST(StageSchedule, ANarrowerRoom) {
    for (const auto& [stage, wave] : {std::pair{6, 3}, std::pair{7, 1}}) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        StageWorld world;
        world.BeforeAdvance([](CInstance*, int32_t) { nebula::Set(nullptr, var::room_width, 800); });
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(stage));
        ASSERT_TRUE(world.DriveToWin());
        EXPECT_EQ(world.run().roomWidth, 800);
        const auto read = world.Read(kReader, kTables);
        EXPECT_TRUE(read) << read.message();
        std::vector<float> fours;
        for (const stagetest::WaveRecord& w : world.run().waves)
            for (const stagetest::Made& m : w.made)
                if (w.wave == wave && m.object == "obj_enemy_4") fours.push_back(m.x);
        EXPECT_EQ(fours, (std::vector<float>{64, 736}));
    }
}

// Called by hand with the controller as self: a wave without a case creates nothing and leaves win as it
// was; the closing wave sets win and creates nothing; a fractional wave is truncated toward zero.
TEST(StageCases, WavesWithoutACaseTheClosingWavesAndFractions) {
    const struct {
        int stage;
        double wave;
        size_t made;  // creates of the call
        double win;   // win afterwards, from 0
    } cases[] = {
        {6, 6, 0, 0},      {10, 2, 0, 0},    {11, 6, 0, 0},  {12, 6, 0, 0},  {13, 6, 0, 0},  {14, 7, 0, 0},
        {15, 2, 0, 0},     {6, -1, 0, 0},    {7, -1, 0, 0},  {8, -1, 0, 0},  {9, -1, 0, 0},  {10, -1, 0, 0},
        {11, -1, 0, 0},    {12, -1, 0, 0},   {13, -1, 0, 0}, {14, -1, 0, 0}, {15, -1, 0, 0}, {6, 1e12, 0, 0},
        {6, 5, 0, 1},      {7, 5, 0, 1},     {8, 6, 0, 1},   {9, 6, 0, 1},   {10, 1, 0, 1},  {11, 5, 0, 1},
        {12, 5, 0, 1},     {13, 5, 0, 1},    {14, 6, 0, 1},  {15, 1, 0, 1},  {6, 2.9, 7, 0}, {14, 5.5, 40, 0},
        {11, -0.5, 18, 0}, {10, 1.99, 0, 1},
    };
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(6));
    CInstance* controller = StageWorld::Controller();
    ASSERT_NE(controller, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " wave " + std::to_string(c.wave));
        nebula::Set(controller, var::wave, c.wave);
        nebula::Set(controller, var::win, 0);
        const size_t before = world.run().loose.size();
        nebula::Call(controller, controller, Script(c.stage));
        EXPECT_EQ(world.run().loose.size() - before, c.made);
        EXPECT_EQ(nebula::Get(controller, var::win).Real(), c.win);
        EXPECT_EQ(nebula::Get(controller, var::wave).Real(), c.wave);
    }
}

}  // namespace
