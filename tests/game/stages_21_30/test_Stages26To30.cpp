// Stages 26 to 30 played in the booted game with scr_kill before every frame: each wave's creates (object,
// x, y, fields in order) and frames against count_table_reader.py's expansion of the committed copy of
// their tables, the counts per wave and the closing wave; then the cases at the tables' edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "../stages_1_20/StageWorld.h"
#include "support/StateHash.h"

NEBULA_FUNCTION(scr_level_26);
NEBULA_FUNCTION(scr_level_27);
NEBULA_FUNCTION(scr_level_28);
NEBULA_FUNCTION(scr_level_29);
NEBULA_FUNCTION(scr_level_30);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(level_selected);
NEBULA_VARIABLE(level_completed);

void qsl_Script_scr_level_completed(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

namespace {

using stagetest::StageWorld;

const char* const kReader = "stages_21_30/count_table_reader.py";
const char* const kTables = "stages_21_30/stages_26_30_tables.txt";

bool Exists(double object) { return nebula::CallValue(nullptr, nullptr, fn::instance_exists, {object}).IsTrue(); }

const stagetest::WaveRecord* WaveOf(const stagetest::Run& run, double wave) {
    for (const stagetest::WaveRecord& w : run.waves)
        if (w.wave == wave) return &w;
    return nullptr;
}

// The ending alone runs 774 steps.
constexpr int32_t kPerWave = 1000;

TEST(Stages26To30, EachWaveAsTheTablesGiveIt) {
    const std::map<int, std::vector<size_t>> counts = {{26, {6, 6, 14, 9, 15, 25, 0}},
                                                       {27, {11, 7, 10, 18, 39, 0}},
                                                       {28, {1, 26, 27, 26, 2, 0}},
                                                       {29, {7, 33, 19, 96, 31, 0}},
                                                       {30, {3, 1, 0}}};
    const std::map<int, double> closing = {{26, 6}, {27, 5}, {28, 5}, {29, 5}, {30, 2}};
    for (const auto& [stage, perWave] : counts) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        StageWorld world;
        ASSERT_TRUE(world.Boot());
        ASSERT_TRUE(world.Enter(stage));
        ASSERT_TRUE(world.DriveToWin(kPerWave, 1));
        EXPECT_EQ(world.run().Counts(), perWave);
        EXPECT_EQ(world.run().finalWave, closing.at(stage));
        EXPECT_EQ(world.run().finalWin, 1);
        EXPECT_TRUE(world.run().loose.empty());
        // The wave after stage 30's ending is held by the ending, not by an enemy: its frames are
        // Stage30BossAndEnding's.
        EXPECT_TRUE(world.Read(kReader, kTables, stage == 30 ? "--no-frames" : ""));
    }
}

// Stage 26 with the edges the tables hold: the three-quarter lines of a 1024 x 768 room in single
// precision, the ten hues of the column through the engine's sin against the reader's float32 model, and
// a pickup left on screen that does not hold the next wave.
TEST(Stages26To30, Stage26Edges) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(26));
    // Before each frame: whether wave 2's pickup is still there as the frame begins.
    std::map<int32_t, bool> pickupAtStart;
    ASSERT_TRUE(world.DriveToWin(kPerWave, 1, [&] {
        pickupAtStart[world.frame() + 1] = Exists(nebula::obj_powerup_double_attack);
        StageWorld::Kill();
    }));
    const stagetest::Run& run = world.run();
    ASSERT_EQ(run.roomWidth, 1024);
    const stagetest::WaveRecord* w0 = WaveOf(run, 0);
    const stagetest::WaveRecord* w1 = WaveOf(run, 1);
    const stagetest::WaveRecord* w2 = WaveOf(run, 2);
    const stagetest::WaveRecord* w3 = WaveOf(run, 3);
    ASSERT_TRUE(w0 && w1 && w2 && w3);
    ASSERT_EQ(w0->made.size(), 6u);
    EXPECT_EQ(w0->made[0].y, 576.0f);  // H / 1.33333333333333
    EXPECT_EQ(w0->made[1].y, 576.0f);
    EXPECT_EQ(w0->made[0].x, -32.0f);
    EXPECT_EQ(w0->made[1].x, 1056.0f);
    ASSERT_EQ(w1->made.size(), 6u);
    EXPECT_EQ(w1->made[0].y, 576.0f);
    EXPECT_EQ(w1->made[3].x, 768.0f);  // W / 1.33333333333333

    // The hues of wave 2's column, exactly as the reader's model of sin gives them.
    ASSERT_EQ(w2->made.size(), 14u);
    const std::string dir = support::SourceDir() + "/tests/game/stages_21_30";
    const RunResult model = RunProgram(
        support::Python(), "-c \"import sys; sys.path.insert(0, '" + dir +
                               "'); import count_table_reader as r; "
                               "t = open('" +
                               dir +
                               "/stages_26_30_tables.txt', encoding='utf-8').read(); "
                               "print(' '.join(repr(c[3][3][1]) for c in r.expand(t, 1024, 768)[26][2][1:11]))\"");
    ASSERT_EQ(model.code, 0) << model.out;
    std::vector<double> want;
    for (const char* p = model.out.c_str(); *p != 0;) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        want.push_back(v);
        p = end;
    }
    ASSERT_EQ(want.size(), 10u) << model.out;
    for (size_t i = 0; i < 10; ++i) {
        const stagetest::Made& m = w2->made[i + 1];
        ASSERT_EQ(m.object, "obj_enemy_20");
        ASSERT_EQ(m.fields.size(), 4u);
        EXPECT_EQ(m.fields[3].first, "hue");
        EXPECT_EQ(m.fields[3].second, want[i]) << "i = " << i;
    }
    EXPECT_EQ(want[0], 125);
    EXPECT_EQ(want[5], 125);      // sin of a half turn, below the cut
    EXPECT_NE(want[2], want[3]);  // the float32 sine of 72 and 108 degrees differs in its last bits

    // Wave 3 came while wave 2's pickup was still in the room.
    EXPECT_TRUE(pickupAtStart[w3->frame]) << "frame " << w3->frame;
    EXPECT_EQ(w3->frame, w3->enemyUntil + 1);
}

// Stage 29's rows of nineteen: the column's hue list, and wave 3's five rows from the highest down.
TEST(Stages26To30, Stage29RowsFromTheTop) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(29));
    ASSERT_TRUE(world.DriveToWin(kPerWave, 1));
    const stagetest::WaveRecord* w3 = WaveOf(world.run(), 3);
    ASSERT_TRUE(w3 != nullptr);
    ASSERT_EQ(w3->made.size(), 96u);
    EXPECT_EQ(w3->made[0].object, "obj_powerup_rotate_shot");
    EXPECT_EQ(w3->made[1].y, -384.0f);
    EXPECT_EQ(w3->made[1].x, 80.0f);
    EXPECT_EQ(w3->made.back().y, -128.0f);
    EXPECT_EQ(w3->made.back().x, 944.0f);
    // The middle column of the first row: 8 * 5 + 80.
    EXPECT_EQ(w3->made[1 + 9].fields[3].second, 120);
}

// Stage 26's wave 2 column stores through each new instance's id, the rest of the wave through a with-block
// on it; the values land on the instances made.
TEST(Stages26To30, Stage26ColumnStoresThroughTheId) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(-1));  // a controller whose own advance makes nothing
    CInstance* ctl = StageWorld::Controller();
    std::vector<nebula::stage::Spawned> calls;
    nebula::stage::SetWatcher([&calls](const nebula::stage::Spawned& s) { calls.push_back(s); });
    nebula::Set(ctl, var::wave, 2);
    nebula::Call(ctl, ctl, fn::scr_level_26);
    nebula::stage::SetWatcher({});
    ASSERT_EQ(calls.size(), 14u);
    for (size_t k = 0; k < calls.size(); ++k) {
        SCOPED_TRACE("create " + std::to_string(k));
        EXPECT_EQ(calls[k].byId, k >= 1 && k <= 10);
        ASSERT_TRUE(calls[k].made);
        CInstance* made = nebula::FindInstance(calls[k].id);
        ASSERT_NE(made, nullptr);
        for (const nebula::stage::Field& f : calls[k].fields) EXPECT_EQ(nebula::Get(made, *f.var).Real(), f.value);
    }
    nebula::Set(ctl, var::win, 1);
}

// A wave with no case (below 0, past the closing wave, far past it) makes nothing and leaves win alone; a
// fraction above the closing wave truncates to it and wins.
TEST(Stages26To30, AWaveWithoutACaseDoesNothing) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(-1));  // a controller whose own advance makes nothing
    CInstance* ctl = StageWorld::Controller();
    const nebula::Function* scripts[] = {&fn::scr_level_26, &fn::scr_level_27, &fn::scr_level_28, &fn::scr_level_29,
                                         &fn::scr_level_30};
    const double closing[] = {6, 5, 5, 5, 2};
    for (int s = 0; s < 5; ++s) {
        for (const double wave : {-1.0, -0.5 - 1, closing[s] + 1, closing[s] + 1.5, 1e9}) {
            SCOPED_TRACE("stage " + std::to_string(26 + s) + " wave " + std::to_string(wave));
            world.run().loose.clear();
            nebula::Set(ctl, var::wave, wave);
            nebula::Set(ctl, var::win, 0.25);
            nebula::Call(ctl, ctl, *scripts[s]);
            EXPECT_TRUE(world.run().loose.empty());
            EXPECT_EQ(StageWorld::Win(), 0.25);
        }
        world.run().loose.clear();
        nebula::Set(ctl, var::wave, closing[s] + 0.9);
        nebula::Set(ctl, var::win, 0);
        nebula::Call(ctl, ctl, *scripts[s]);
        EXPECT_TRUE(world.run().loose.empty()) << "stage " << 26 + s;
        EXPECT_EQ(StageWorld::Win(), 1) << "stage " << 26 + s;
    }
    nebula::Set(ctl, var::win, 1);
}

// Stage 30 in the game with the boss, its halves and the ending: scr_kill ends boss 6, whose two halves
// hold wave 0 until they too are gone; the ending then holds wave 1 while it exists, and the step after it
// destroys itself runs wave 2. The player's end step records the win once, and the last level leads to the
// credits with the stage back at 0 and the selection at 1. The state hash at the end of each of these
// frames is noted, for two boots to compare and for the golden values.
struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};
int g_Completed = 0;

void PlayStage30(std::vector<Moment>* moments) {
    StageWorld world;
    g_Completed = 0;
    world.game().Replace("scr_level_completed", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
        ++g_Completed;
        qsl_Script_scr_level_completed(s, o, r, n, a);
    });
    ASSERT_TRUE(world.Boot());
    nebula::SetGlobal(var::level_completed, 30, 0);
    ASSERT_TRUE(world.Enter(30));
    int32_t completedAt = -1;
    const auto note = [&](const std::string& name) {
        moments->push_back({name, world.frame(), miniworld::StateHash()});
    };
    note("boss made");
    EXPECT_EQ(nebulatest::Game::Instances(nebula::obj_boss_6).size(), 1u);
    EXPECT_EQ(nebulatest::Game::Instances(nebula::obj_boss_6_cannon).size(), 2u);

    // The boss ended (its set-up gives it its hit points first): its halves are there, and wave 0 stands
    // while they are.
    while (Exists(nebula::obj_boss_6) && world.frame() < 200) {
        StageWorld::Kill();
        world.Step(1);
    }
    ASSERT_FALSE(Exists(nebula::obj_boss_6));
    note("boss ended");
    EXPECT_EQ(StageWorld::Wave(), 0);
    const size_t halves = nebulatest::Game::Instances(nebula::obj_boss_6_half).size();
    EXPECT_EQ(halves, 2u);
    world.Step(5);
    EXPECT_EQ(StageWorld::Wave(), 0) << "the halves hold the wave";
    EXPECT_EQ(nebulatest::Game::Instances(nebula::obj_boss_6_half).size(), halves);

    // Their end lets wave 1 come: the ending, in the frame after the last enemy stood.
    while (Exists(nebula::obj_enemy_parent) && world.frame() < 200) {
        StageWorld::Kill();
        world.Step(1);
    }
    // The halves go in their own step, before the controller's: the ending comes in that same frame.
    note("halves ended, ending made");
    const stagetest::WaveRecord* w1 = WaveOf(world.run(), 1);
    ASSERT_TRUE(w1 != nullptr);
    EXPECT_EQ(w1->frame, world.frame());
    EXPECT_EQ(w1->frame, w1->enemyUntil + 1);
    ASSERT_EQ(w1->made.size(), 1u);
    EXPECT_EQ(w1->made[0].object, "obj_ending");
    EXPECT_TRUE(w1->made[0].fields.empty());
    // The run's records grow with each wave: keep the frame, not the pointer into them.
    const int32_t wave1Frame = w1->frame;

    // The ending holds the advance while it exists; wave 2 runs in the step after it is gone.
    // A step, and the frame of the completion call when it came in it.
    const auto step = [&] {
        const int before = g_Completed;
        world.Step(1);
        if (g_Completed != before) completedAt = world.frame();
    };
    int32_t endingLast = -1;
    while (StageWorld::Win() < 0.5 && world.frame() < wave1Frame + 1000) {
        if (Exists(nebula::obj_ending)) endingLast = world.frame();
        EXPECT_EQ(StageWorld::Wave(), 1);
        step();
    }
    note("win");
    // The player's end step of the same frame records the win.
    EXPECT_EQ(completedAt, world.frame());
    EXPECT_EQ(g_Completed, 1);
    EXPECT_EQ(nebula::GetGlobal(var::level_completed, 30).Real(), 1);
    const stagetest::WaveRecord* w2 = WaveOf(world.run(), 2);
    ASSERT_TRUE(w2 != nullptr);
    EXPECT_EQ(w2->frame, endingLast + 1);
    // The ending's Alarm 0 destroys it 774 steps after it was made; the controller's step of that same
    // frame, which comes after the alarms, runs wave 2.
    EXPECT_EQ(w2->frame - wave1Frame, 774);
    EXPECT_TRUE(w2->made.empty());
    EXPECT_EQ(StageWorld::Win(), 1);

    // The win recorded once, then the credits.
    for (int32_t n = 0; n < 3000 && nebulatest::Game::Room() != nebula::rm_credits; ++n) step();
    note("credits");
    EXPECT_EQ(g_Completed, 1);
    EXPECT_EQ(nebulatest::Game::Room(), nebula::rm_credits);
    EXPECT_EQ(nebula::GetGlobal(var::level).Real(), 0);
    EXPECT_EQ(nebula::GetGlobal(var::level_selected).Real(), 1);
    EXPECT_EQ(nebula::GetGlobal(var::level_completed, 30).Real(), 1);
}

std::string Listed(const std::vector<Moment>& moments) {
    std::string out;
    char line[120];
    for (const Moment& m : moments) {
        std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%016llx},\n", m.name.c_str(), m.frame,
                      static_cast<unsigned long long>(m.hash));
        out += line;
    }
    return out;
}

// The moments of stage 30's run. A change in what the boss, its halves, the ending, the ship or the
// advance do (or the engine under them) changes these; the commit that changes them says why. To update:
// run this test and take the values the failure prints.
const std::vector<Moment> kStage30 = {{"boss made", 0, 0x4a2fa09b86af4c4b},
                                      {"boss ended", 2, 0x44ca3a1e1882e37f},
                                      {"halves ended, ending made", 8, 0x0180daff495aaed0},
                                      {"win", 782, 0x323b067b32453d1d},
                                      {"credits", 895, 0x8003591e2b3daf34}};

TEST(Stages26To30, Stage30BossAndEnding) {
    std::vector<Moment> first, second;
    PlayStage30(&first);
    if (HasFatalFailure()) return;
    PlayStage30(&second);
    if (HasFatalFailure()) return;
    const std::vector<std::string> names = {"boss made", "boss ended", "halves ended, ending made", "win", "credits"};
    ASSERT_EQ(first.size(), names.size()) << Listed(first);
    for (size_t k = 0; k < names.size(); ++k) EXPECT_EQ(first[k].name, names[k]);
    EXPECT_EQ(Listed(first), Listed(second)) << "two boots differ";
    EXPECT_EQ(Listed(first), Listed(kStage30)) << "the golden moments";
}

}  // namespace
