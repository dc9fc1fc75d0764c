// Stages 22 to 25 in the booted game (../stages_1_20/StageWorld.h): each stage entered in rm_level_mode and
// driven through its waves with scr_kill between them, its record compared by stages_22_25_reader.py with the
// committed copy of its tables (every create's object, single-precision x and y, fields in order and bit for
// bit, the frame of each wave, the closing wave); stage 24 again in a room 800 wide. Then the cases the
// stages must get right, each on the game's own instances: the counts and closing waves, shared points whose
// instances keep their own fields, the highest enemy, the columns by the room's width, the negative hues,
// the shrinking scales, the pickup without a time, the stores through the id, waves without a case, and the
// boss stage closing only when boss 5 and all of its segments are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../stages_1_20/StageWorld.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Instance.h"

NEBULA_FUNCTION(scr_level_22);
NEBULA_FUNCTION(scr_level_23);
NEBULA_FUNCTION(scr_level_24);
NEBULA_FUNCTION(scr_level_25);
NEBULA_FUNCTION(instance_number);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(variable_instance_exists);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(first);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(pth_index);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(hp);

namespace {

using nebula::Get;
using nebula::Set;
using nebulatest::Game;
using stagetest::StageWorld;

const char* const kReader = "stages_21_30/stages_22_25_reader.py";
const char* const kTables = "stages_21_30/stages_22_25_tables.txt";

const nebula::Function& Script(int level) {
    switch (level) {
        case 22:
            return fn::scr_level_22;
        case 23:
            return fn::scr_level_23;
        case 24:
            return fn::scr_level_24;
        default:
            return fn::scr_level_25;
    }
}

double Count(double object) { return nebula::CallValue(nullptr, nullptr, fn::instance_number, {object}).Real(); }

// One level played through its waves by scr_kill, compared by the reader; the record stays for more checks.
void Schedule(StageWorld& world, int level, double roomWidth = 0) {
    ASSERT_TRUE(world.Boot());
    if (roomWidth > 0) {
        // Wave 0 is made in the controller's Create, in the room's first frame: the width is set just before.
        world.BeforeAdvance([roomWidth](CInstance*, int32_t frame) {
            if (frame == 0) Set(nullptr, var::room_width, roomWidth);
        });
    }
    ASSERT_TRUE(world.Enter(level));
    ASSERT_TRUE(world.DriveToWin());
    const ::testing::AssertionResult read = world.Read(kReader, kTables);
    EXPECT_TRUE(read) << world.game().Log();
    if (read) std::printf("%s", read.message());
}

// The calls of the spawn routine one direct call of a stage script makes, at a wave set on the controller.
struct Direct {
    std::vector<nebula::stage::Spawned> made;
    double winAfter = 0;
};
Direct CallAt(int level, double wave, double win = 0) {
    Direct out;
    CInstance* controller = StageWorld::Controller();
    Set(controller, var::wave, wave);
    Set(controller, var::win, win);
    nebula::stage::SetWatcher([&out](const nebula::stage::Spawned& s) { out.made.push_back(s); });
    nebula::Call(controller, controller, Script(level));
    nebula::stage::SetWatcher({});
    out.winAfter = Get(controller, var::win).Real();
    return out;
}

std::string Name(double object) { return nebula::CallValue(nullptr, nullptr, fn::object_get_name, {object}).Text(); }

}  // namespace

// ------------------------------------------------------------------ schedules

TEST(Stages22To25, Stage22Schedule) {
    StageWorld world;
    Schedule(world, 22);
    EXPECT_EQ(world.run().Counts(), (std::vector<size_t>{31, 12, 25, 55, 0}));
    EXPECT_EQ(world.run().finalWave, 4);
    EXPECT_EQ(world.run().finalWin, 1);
}

TEST(Stages22To25, Stage23Schedule) {
    StageWorld world;
    Schedule(world, 23);
    EXPECT_EQ(world.run().Counts(), (std::vector<size_t>{3, 13, 26, 5, 18, 0}));
    EXPECT_EQ(world.run().finalWave, 5);
}

TEST(Stages22To25, Stage24Schedule) {
    StageWorld world;
    Schedule(world, 24);
    EXPECT_EQ(world.run().Counts(), (std::vector<size_t>{16, 20, 8, 5, 16, 61, 0}));
    EXPECT_EQ(world.run().finalWave, 6);

    // The reader catches each of these faults in an otherwise good record.
    struct Fault {
        const char* what;
        std::function<void(stagetest::Run&)> make;
        const char* says;
    };
    const Fault faults[] = {
        {"a scale stored as its rounded text", [](stagetest::Run& r) { r.waves[4].made[8].fields[1].second = 1.8; },
         "scale is 1.8, expected 1.7999999999999998 exactly"},
        {"a negative hue stored without its sign", [](stagetest::Run& r) { r.waves[1].made[19].fields[3].second = 20; },
         "wave 1 create 19"},
        {"the pickup given a time",
         [](stagetest::Run& r) {
             r.waves[5].made[0].fields.insert(r.waves[5].made[0].fields.begin(), {"time", 0});
         },
         "wave 5 create 0"},
        {"two creates swapped", [](stagetest::Run& r) { std::swap(r.waves[5].made[1], r.waves[5].made[2]); },
         "wave 5 create 1"},
        {"the right column at c + 320", [](stagetest::Run& r) { r.waves[1].made[0].x = 832; }, "wave 1 create 0"},
    };
    const stagetest::Run good = world.run();
    for (const Fault& f : faults) {
        world.run() = good;
        f.make(world.run());
        const ::testing::AssertionResult read = world.Read(kReader, kTables);
        EXPECT_FALSE(read) << f.what;
        EXPECT_NE(std::string(read.message()).find(f.says), std::string::npos) << f.what << ": " << read.message();
    }
}

// The left column keeps its absolute x 96, the right one stays 96 from the right edge (704).
TEST(Stages22To25, Stage24ScheduleInANarrowRoom) {
    StageWorld world;
    Schedule(world, 24, 800);
    ASSERT_EQ(world.run().roomWidth, 800);
    const std::vector<stagetest::WaveRecord>& waves = world.run().waves;
    ASSERT_GE(waves.size(), 2u);
    for (size_t k = 1; k < waves[0].made.size(); ++k) EXPECT_EQ(waves[0].made[k].x, 96.0f);
    for (const stagetest::Made& m : waves[1].made) EXPECT_EQ(m.x, 704.0f);
}

TEST(Stages22To25, Stage25Schedule) {
    StageWorld world;
    Schedule(world, 25);
    EXPECT_EQ(world.run().Counts(), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(world.run().finalWave, 1);
}

// ------------------------------------------------------------------ edge cases

namespace {

// Every instance a call made holds the fields the call stored, bit for bit, read back from the instance.
::testing::AssertionResult Stored(const Direct& d) {
    for (size_t k = 0; k < d.made.size(); ++k) {
        const nebula::stage::Spawned& s = d.made[k];
        CInstance* inst = nebula::FindInstance(s.id);
        if (!s.made || inst == nullptr) return ::testing::AssertionFailure() << "create " << k << " made nothing";
        for (const nebula::stage::Field& f : s.fields) {
            const double got = Get(inst, *f.var).Real();
            if (got != f.value)
                return ::testing::AssertionFailure() << "create " << k << " (" << Name(s.object)
                                                     << "): " << f.var->Name() << " " << got << ", stored " << f.value;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::string> Objects(const Direct& d) {
    std::vector<std::string> out;
    for (const nebula::stage::Spawned& s : d.made) out.push_back(Name(s.object));
    return out;
}

// Points holding more than one instance: per point, the ids made there in order.
std::map<std::pair<float, float>, std::vector<size_t>> Shared(const Direct& d) {
    std::map<std::pair<float, float>, std::vector<size_t>> at;
    for (size_t k = 0; k < d.made.size(); ++k) at[{d.made[k].x, d.made[k].y}].push_back(k);
    for (auto it = at.begin(); it != at.end();) it = it->second.size() > 1 ? std::next(it) : at.erase(it);
    return at;
}

// Whether the instance holds the variable at all (a variable never set reads as 0, so Get cannot tell).
bool Holds(CInstance* inst, const nebula::Variable& var) {
    const int32_t slot = var.Id() - VARIABLE_USER_BASE;
    if (inst->slots != nullptr && slot >= 0 && slot < inst->slotCount) return inst->slots[slot].Kind() != KIND_UNSET;
    return inst->variables->Contains(var.Id());
}

bool IsPickup(double object) { return Name(object).rfind("obj_powerup", 0) == 0; }

class Stages22To25Cases : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        world_ = new StageWorld;
        ASSERT_TRUE(world_->Boot());
        ASSERT_TRUE(world_->Enter(24));
    }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    static StageWorld* world_;
};
StageWorld* Stages22To25Cases::world_ = nullptr;

}  // namespace

// Counts per wave and the waves that set win, by direct calls at each wave (stage 25 included, whose boss is
// made again each time).
TEST_F(Stages22To25Cases, CountsAndClosingWaves) {
    const std::map<int, std::vector<size_t>> counts = {
        {22, {31, 12, 25, 55}}, {23, {3, 13, 26, 5, 18}}, {24, {16, 20, 8, 5, 16, 61}}, {25, {1}}};
    for (const auto& [level, perWave] : counts) {
        for (size_t wave = 0; wave < perWave.size(); ++wave) {
            const Direct d = CallAt(level, static_cast<double>(wave));
            EXPECT_EQ(d.made.size(), perWave[wave]) << "stage " << level << " wave " << wave;
            EXPECT_EQ(d.winAfter, 0) << "stage " << level << " wave " << wave;
            EXPECT_TRUE(Stored(d)) << "stage " << level << " wave " << wave;
        }
        const Direct closing = CallAt(level, static_cast<double>(perWave.size()));
        EXPECT_TRUE(closing.made.empty()) << "stage " << level;
        EXPECT_EQ(closing.winAfter, 1) << "stage " << level << " closes at wave " << perWave.size();
    }
}

// Waves without a case create nothing and leave win as it was; the wave is truncated toward zero.
TEST_F(Stages22To25Cases, WavesWithoutACase) {
    struct Case {
        int level;
        double wave;
        double win;
        size_t made;
        double winAfter;
    };
    const Case cases[] = {
        {22, 5, 0, 0, 0},    {25, 2, 0, 0, 0},   {22, -1, 0, 0, 0},      {23, -1, 0, 0, 0},  {24, -1, 0, 0, 0},
        {25, -1, 0, 0, 0},   {24, 7, 0, 0, 0},   {23, 6, 0.75, 0, 0.75}, {22, 100, 0, 0, 0}, {22, 4.9, 0, 0, 1},
        {23, 3.99, 0, 5, 0}, {25, 1.5, 0, 0, 1}, {24, 6.5, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const double before = Count(nebula::all);
        const Direct d = CallAt(c.level, c.wave, c.win);
        EXPECT_EQ(d.made.size(), c.made) << "stage " << c.level << " at wave " << c.wave;
        EXPECT_EQ(d.winAfter, c.winAfter) << "stage " << c.level << " at wave " << c.wave;
        EXPECT_EQ(Count(nebula::all), before + static_cast<double>(c.made)) << "stage " << c.level << " at " << c.wave;
    }
}

// Stage 24 wave 5: the infinite pickup (no time), obj_enemy_31 and obj_enemy_34 on the column's first two
// points, the column of 30, then the V's 28.
TEST_F(Stages22To25Cases, Stage24Wave5Order) {
    const Direct d = CallAt(24, 5);
    ASSERT_EQ(d.made.size(), 61u);
    std::vector<std::string> want = {"obj_powerup_triple_shot", "obj_enemy_31", "obj_enemy_34"};
    want.insert(want.end(), 30, "obj_enemy_7");
    want.insert(want.end(), 28, "obj_enemy_31");
    EXPECT_EQ(Objects(d), want);
    EXPECT_EQ(d.made[1].x, 512.0f);
    EXPECT_EQ(d.made[1].y, -32.0f);
    EXPECT_EQ(d.made[2].x, 512.0f);
    EXPECT_EQ(d.made[2].y, -64.0f);
    // The pickup: infinite_powerup alone is stored, and the instance has no time of its own.
    const nebula::stage::Spawned& pickup = d.made[0];
    ASSERT_EQ(pickup.fields.size(), 1u);
    EXPECT_STREQ(pickup.fields[0].var->Name(), "infinite_powerup");
    CInstance* inst = nebula::FindInstance(pickup.id);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Get(inst, var::infinite_powerup).Real(), 1);
    EXPECT_FALSE(Holds(inst, var::time)) << "time holds " << Get(inst, var::time).Real();
    // Against a timed pickup of the same object, which does hold its time.
    const Direct timed = CallAt(24, 0);
    ASSERT_FALSE(timed.made.empty());
    EXPECT_TRUE(Holds(nebula::FindInstance(timed.made[0].id), var::time));
    // The V: the left arm down to (c-32, -64), the right arm from (c+32, -64) up.
    EXPECT_EQ(d.made[33].x, 64.0f);
    EXPECT_EQ(d.made[33].y, -480.0f);
    EXPECT_EQ(d.made[46].x, 480.0f);
    EXPECT_EQ(d.made[46].y, -64.0f);
    EXPECT_EQ(d.made[47].x, 544.0f);
    EXPECT_EQ(d.made[47].y, -64.0f);
    EXPECT_EQ(d.made[60].x, 960.0f);
    EXPECT_EQ(d.made[60].y, -480.0f);
}

// Shared points, each instance with its own fields read back from the game's instances. Beside the pairs of
// enemies the pickups of stage 22 wave 3 (c, -512) and stage 24 wave 5 (c, -256) share a column's point too.
TEST_F(Stages22To25Cases, SharedPointsKeepTheirOwnFields) {
    struct Holder {
        std::string object;
        const nebula::Variable* field;
        double value;
    };
    using Points = std::map<float, std::vector<Holder>>;  // by y; every shared point is at x = c
    struct Case {
        int level;
        double wave;
        Points points;
    };
    Points stage22;
    for (int i = 0; i < 23; ++i) {
        const float y = static_cast<float>(-64 - 32 * i);
        if (y == -512) stage22[y].push_back({"obj_powerup_quintuple_shot", &var::time, 15});
        stage22[y].push_back({"obj_enemy_14", &var::hue, 64});
        stage22[y].push_back({"obj_enemy_7", &var::hue, 192});
    }
    const Case cases[] = {
        {22, 3, stage22},
        {23, 4, {{-32.0f, {{"obj_powerup_double_attack", &var::time, 15}, {"obj_enemy_7", &var::scale, 4}}}}},
        {24,
         5,
         {{-32.0f, {{"obj_enemy_31", &var::hue, 8}, {"obj_enemy_7", &var::hue, 8}}},
          {-64.0f, {{"obj_enemy_34", &var::scale, 2}, {"obj_enemy_7", &var::hue, 16}}},
          {-256.0f, {{"obj_powerup_triple_shot", &var::infinite_powerup, 1}, {"obj_enemy_7", &var::hue, 64}}}}},
    };
    for (const Case& c : cases) {
        const Direct d = CallAt(c.level, c.wave);
        EXPECT_TRUE(Stored(d));
        const auto shared = Shared(d);
        EXPECT_EQ(shared.size(), c.points.size()) << "stage " << c.level << " wave " << c.wave;
        for (const auto& [y, holders] : c.points) {
            SCOPED_TRACE("stage " + std::to_string(c.level) + " at y " + std::to_string(y));
            const auto at = shared.find({512.0f, y});
            ASSERT_NE(at, shared.end());
            ASSERT_EQ(at->second.size(), holders.size());
            for (size_t k = 0; k < holders.size(); ++k) {
                const nebula::stage::Spawned& s = d.made[at->second[k]];
                EXPECT_EQ(Name(s.object), holders[k].object);
                EXPECT_EQ(Get(nebula::FindInstance(s.id), *holders[k].field).Real(), holders[k].value)
                    << holders[k].object << "." << holders[k].field->Name();
            }
        }
    }
}

// The enemy made farthest above the room, over every wave of the four stages: stage 22 wave 3's last
// obj_enemy_7, at y -992.
TEST_F(Stages22To25Cases, HighestEnemy) {
    const std::map<int, int> waves = {{22, 4}, {23, 5}, {24, 6}, {25, 1}};
    float highest = 0;
    std::string where;
    for (const auto& [level, closing] : waves) {
        for (int wave = 0; wave < closing; ++wave) {
            const Direct d = CallAt(level, wave);
            for (size_t k = 0; k < d.made.size(); ++k) {
                if (IsPickup(d.made[k].object) || d.made[k].y >= highest) continue;
                highest = d.made[k].y;
                where = std::to_string(level) + "/" + std::to_string(wave) + "/" + std::to_string(k) + " " +
                        Name(d.made[k].object);
            }
        }
    }
    EXPECT_EQ(highest, -992.0f);
    EXPECT_EQ(where, "22/3/54 obj_enemy_7");
}

// Stage 24's columns at 96 and w-96, the hues 75 ... -20 kept with their sign, and wave 4's column of
// shrinking scale (i*(-0.1)+2.5 exactly) and rising hue, all read back from the instances.
TEST_F(Stages22To25Cases, Stage24Columns) {
    const Direct left = CallAt(24, 0);
    ASSERT_EQ(left.made.size(), 16u);
    for (size_t k = 1; k < 16; ++k) EXPECT_EQ(left.made[k].x, 96.0f);
    const Direct right = CallAt(24, 1);
    ASSERT_EQ(right.made.size(), 20u);
    for (size_t k = 0; k < 20; ++k) {
        EXPECT_EQ(right.made[k].x, 928.0f);
        EXPECT_EQ(Get(nebula::FindInstance(right.made[k].id), var::hue).Real(), 75.0 - 5.0 * static_cast<double>(k));
    }
    EXPECT_EQ(Get(nebula::FindInstance(right.made[19].id), var::hue).Real(), -20);

    const Direct column = CallAt(24, 4);
    ASSERT_EQ(column.made.size(), 16u);
    double last = 3;
    for (size_t k = 1; k < 16; ++k) {
        const double i = static_cast<double>(k - 1);
        CInstance* inst = nebula::FindInstance(column.made[k].id);
        volatile double step = i * (-0.1);  // the scale as the loop computes it, with no fused step
        const double want = step + 2.5;
        EXPECT_EQ(Get(inst, var::scale).Real(), want) << "i " << i;
        EXPECT_LT(Get(inst, var::scale).Real(), last);
        last = Get(inst, var::scale).Real();
        EXPECT_EQ(Get(inst, var::hue).Real(), 15 * i);
        EXPECT_EQ(Get(inst, var::pth_index).Real(), nebula::pth_movement_10);
        EXPECT_EQ(column.made[k].y, static_cast<float>(-144 - 24 * i));
    }
    EXPECT_EQ(Get(nebula::FindInstance(column.made[1].id), var::scale).Real(), 2.5);
    EXPECT_NEAR(last, 1.1, 1e-12);
}

// Stage 24's loop rows of waves 0-4 store through the new instance's id; its single creates, its wave 5 and
// the other stages in a with-block.
TEST_F(Stages22To25Cases, StoresThroughTheId) {
    struct Case {
        int level;
        double wave;
        std::string forms;  // per create: i through the id, w in a with-block
    };
    const Case cases[] = {
        {24, 0, "w" + std::string(15, 'i')},
        {24, 1, std::string(20, 'i')},
        {24, 2, "ww" + std::string(4, 'i') + "ww"},
        {24, 3, std::string(5, 'i')},
        {24, 4, "w" + std::string(15, 'i')},
        {24, 5, std::string(61, 'w')},
        {22, 3, std::string(55, 'w')},
        {23, 2, std::string(26, 'w')},
        {25, 0, "w"},
    };
    for (const Case& c : cases) {
        const Direct d = CallAt(c.level, c.wave);
        std::string forms;
        for (const nebula::stage::Spawned& s : d.made) forms += s.byId ? 'i' : 'w';
        EXPECT_EQ(forms, c.forms) << "stage " << c.level << " wave " << c.wave;
    }
}

// ------------------------------------------------------------------ the boss stage

// Stage 25 plays the boss alone until it has hung its sixteen segments; with the boss destroyed the segments
// still hold the wave; scr_kill then ends them, and the closing wave comes in the step after the last
// instance with obj_enemy_parent as ancestor is gone.
TEST(Stages22To25, Stage25ClosesAfterBossAndSegments) {
    StageWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(25));
    ASSERT_EQ(world.run().waves.size(), 1u);
    ASSERT_EQ(world.run().waves[0].made.size(), 1u);
    EXPECT_EQ(world.run().waves[0].made[0].object, "obj_boss_5");
    EXPECT_EQ(Count(nebula::obj_boss_5_segment), 0);
    // The boss makes its chain itself, well after its set-up.
    int32_t guard = 0;
    while (Count(nebula::obj_boss_5_segment) < 16 && guard++ < 400) world.Step(1);
    ASSERT_EQ(Count(nebula::obj_boss_5_segment), 16) << "frame " << world.frame();
    world.Step(20);
    EXPECT_EQ(StageWorld::Wave(), 0);
    // Only the stage's own create went through the spawn routine.
    EXPECT_EQ(world.run().waves.size(), 1u);
    EXPECT_EQ(world.run().waves[0].made.size(), 1u);

    nebula::With(nullptr, nullptr, nebula::obj_boss_5,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
    world.Step(1);
    ASSERT_EQ(Count(nebula::obj_boss_5), 0);
    const double segments = Count(nebula::obj_boss_5_segment);
    EXPECT_GT(segments, 0);
    world.Step(30);
    EXPECT_EQ(StageWorld::Wave(), 0) << "the segments hold the wave";
    EXPECT_EQ(StageWorld::Win(), 0);

    ASSERT_TRUE(world.DriveToWin());
    EXPECT_EQ(Count(nebula::obj_enemy_parent), 0);
    ASSERT_EQ(world.run().waves.size(), 2u);
    const stagetest::WaveRecord& closing = world.run().waves[1];
    EXPECT_EQ(closing.wave, 1);
    EXPECT_TRUE(closing.made.empty());
    EXPECT_EQ(closing.frame, closing.enemyUntil + 1);
    EXPECT_EQ(world.run().finalWin, 1);
    EXPECT_TRUE(world.Read(kReader, kTables));
}
