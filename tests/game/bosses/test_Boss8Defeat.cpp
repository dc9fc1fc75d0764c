// The final boss beaten through every stage from scripted input alone, in the booted game from a seed on the
// fake clock: a save written at rank 30, the start-up run to the splash screen, the play room entered and
// emptied, the boss put as hardcore stage 10 puts it (Boss8Scene.h) and the ship made as the mode makes it,
// then an input recording (boss_8_model.py playback) that holds fire throughout and presses the developer's
// W (1000 hit points off the final boss) at fixed frames. The developer's key handler, scr_cheats, which the
// game itself never calls, is run once after every frame, as a developer build would run it once a step.
// Nothing is set on the boss or the ship after the start.
//
// At every frame the ship is there and the boss's stage only goes on, a stage left by its hit points left at
// or below its threshold; the boss dies in stage 8 and leaves its 15 grenades, the last gone 50 frames
// later. The state hashes at the named frames (each stage start, the death, the last grenade gone) are the
// committed golden values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Boss8Scene.h"
#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_FUNCTION(scr_cheats);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(bosses_killed);

namespace {

using nebulatest::Game;

// The start-up's frames, to the splash screen, then the records before the fight: those and the way into
// the play room.
constexpr int32_t kStartUp = 310;
constexpr int32_t kLead = kStartUp + 2;
constexpr int32_t kFrames = 2000;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};
struct Fight {
    std::vector<Moment> moments;
    bool beaten = false;
};

// The boot, the save and the recording, the play room emptied, the ship and the boss put: the boss's id, or
// -1 when the game did not get there.
double Begin(Game& game) {
    game.SeedFromTheFakeClock();
    // The level room without its stage: the fight is the test's own.
    game.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
    const std::string area = game.folder() + "/data/Nebula Raid";
    const std::string save = support::Python() + " " + support::SourceDir() + "/tests/game/setup/save_text.py write " +
                             Quote(area + "/nebularaid.dat") + " rank=30 xp=60000";
    EXPECT_EQ(std::system(("mkdir -p " + Quote(area) + " && " + save).c_str()), 0);
    const std::string recording = game.folder() + "/fight.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/bosses/boss_8_model.py playback " +
                                          recording + " " + std::to_string(kLead) + " " + std::to_string(kFrames));
    EXPECT_EQ(run.code, 0) << run.out;
    if (!game.Start({"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return -1;
    }
    game.Frames(kStartUp);
    EXPECT_EQ(Game::Room(), nebula::rm_splash_screen);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    game.Frames(1);
    enemyscene::ClearRoom();
    game.Frames(1);
    EXPECT_EQ(Game::Room(), nebula::rm_level_mode);
    EXPECT_EQ(nebula::GetGlobal(var::rank).Real(), 30);
    enemyscene::TakeSkin();
    nebula::SetGlobal(var::powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
    nebula::SetGlobal(var::bosses_killed, 0);
    // To the left of the boss's rise, whose body would sit on it for three seconds.
    if (nebula::InstanceCreate(nullptr, nullptr, 160, 640, nebula::obj_player) < 0) ADD_FAILURE() << "no ship";
    const std::vector<double> ids = bosstest::PutBoss(0, bosstest::Boss8());
    return ids.size() == 1 ? ids[0] : -1;
}

// The threshold at or below which the boss leaves each stage by its hit points (none: by the centre or never).
double Threshold(double stage) {
    switch (static_cast<int>(stage)) {
        case 1: return 10000;
        case 2: return 9000;
        case 3: return 6000;
        case 4: return 4500;
        case 6: return 1500;
        default: return -1;
    }
}

Fight Defeat() {
    Fight fight;
    Game game;
    const double id = Begin(game);
    if (id < 0) return fight;
    double stage = -100;
    int32_t death = -1;
    std::vector<double> grenades;
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (game.Frames(1) != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            return fight;
        }
        nebula::Call(nullptr, nullptr, fn::scr_cheats);
        EXPECT_EQ(Game::Instances(nebula::obj_player).size(), 1u) << n;
        CInstance* boss = nebula::FindInstance(id);
        const bool alive = boss != nullptr && !boss->marked;
        if (!alive && death < 0) {
            death = n;
            for (CInstance* g : Game::Instances(nebula::obj_boss_7_grenade)) grenades.push_back(g->id);
            EXPECT_EQ(grenades.size(), 15u);
            EXPECT_EQ(stage, 8);
            fight.moments.push_back({"death", n, miniworld::StateHash()});
            continue;
        }
        if (death > 0) {
            bool left = false;
            for (const double g : grenades) {
                CInstance* i = nebula::FindInstance(g);
                left = left || (i != nullptr && !i->marked);
            }
            if (!left) {
                EXPECT_EQ(n - death, 50);  // the longest fuse
                fight.moments.push_back({"last grenade", n, miniworld::StateHash()});
                fight.beaten = true;
                return fight;
            }
            continue;
        }
        const double now = nebula::Get(boss, var::stage).Real();
        if (now != stage) {
            EXPECT_GT(now, stage) << n;
            // A stage left by its hit points was left at or below its threshold.
            if (Threshold(stage) > 0) {
                EXPECT_LE(nebula::Get(boss, var::hp).Real(), Threshold(stage)) << n;
            }
            fight.moments.push_back({"stage " + std::to_string(static_cast<int>(now)), n, miniworld::StateHash()});
            stage = now;
        }
        if (::testing::Test::HasFailure()) return fight;
    }
    ADD_FAILURE() << "the final boss still there after " << kFrames << " frames";
    return fight;
}

// The fight's named moments. A change in what the boss, the ship, its bullets or the shots do (or the engine
// under them) changes these; the commit that changes them says why. To update: run this test and take the
// values the failure prints.
const std::vector<Moment> kGolden = {
    {"stage -3", 1, 0xa97626085fe7da9b},
    {"stage -2", 120, 0x2a308a50e0d3a217},
    {"stage -1", 252, 0x5b6a21cb744b4a71},
    {"stage 0", 342, 0xbd951932ded98f70},
    {"stage 1", 429, 0x4139ab6e4fd28e55},
    {"stage 2", 461, 0x6cc3e1af9dcca0e9},
    {"stage 3", 481, 0xaa1f42796ebad9b4},
    {"stage 4", 541, 0x770b16a0dc6e953f},
    {"stage 5", 581, 0x74d73d156735d96e},
    {"stage 6", 615, 0x3f4644b7331506fc},
    {"stage 7", 741, 0x3792ac1134293986},
    {"stage 8", 802, 0x41159201ac96f616},
    {"death", 851, 0x02652d122b2ca9d3},
    {"last grenade", 901, 0xb4b30ced63de9f42}};

TEST(Boss8Defeat, TheFinalBossIsBeatenThroughEveryStageFromScriptedInputWithGoldenHashes) {
    const Fight first = Defeat();
    const Fight second = Defeat();
    ASSERT_TRUE(first.beaten);
    ASSERT_TRUE(second.beaten);
    ASSERT_EQ(first.moments.size(), second.moments.size());
    std::string all;
    for (size_t k = 0; k < first.moments.size(); ++k) {
        SCOPED_TRACE(first.moments[k].name);
        EXPECT_EQ(first.moments[k].frame, second.moments[k].frame);
        EXPECT_EQ(first.moments[k].hash, second.moments[k].hash);
        char line[96];
        std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%016llx},\n", first.moments[k].name.c_str(),
                      first.moments[k].frame, static_cast<unsigned long long>(first.moments[k].hash));
        all += line;
    }
    // Every stage from -3 to 8 started, then the death and the last grenade.
    std::vector<std::string> names;
    for (const Moment& m : first.moments) names.push_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"stage -3", "stage -2", "stage -1", "stage 0", "stage 1", "stage 2",
                                               "stage 3", "stage 4", "stage 5", "stage 6", "stage 7", "stage 8",
                                               "death", "last grenade"}))
        << all;
    ASSERT_EQ(first.moments.size(), kGolden.size()) << all;
    for (size_t k = 0; k < kGolden.size(); ++k) {
        EXPECT_EQ(first.moments[k].name, kGolden[k].name) << all;
        EXPECT_EQ(first.moments[k].frame, kGolden[k].frame) << all;
        EXPECT_EQ(first.moments[k].hash, kGolden[k].hash) << all;
    }
}

}  // namespace
