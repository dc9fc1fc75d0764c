// Boss 1 beaten from scripted input alone, in the booted game from a seed on the fake clock: a save written
// at rank 30 (the ship's attack, defence, hit points and fire rate follow from it), the start-up run to the
// splash screen, the play room entered and emptied, the boss put as its stage puts it (PutBoss.h) and the
// ship made as the mode makes it, then an input recording (boss_1_3_model.py playback) that holds fire
// throughout and sways the ship a second to either side. Nothing is set on the boss or the ship after that.
//
// At every frame the boss's count and global.bosses_killed follow the fight's events as they happen: the
// boss is there until the frame of its death and counted once in that frame, and its phases only go on,
// each past its third of the hit points. The state hashes at the named frames (each phase start, the
// death) are the committed golden values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(bosses_killed);

namespace {

using nebulatest::Game;

// The start-up's frames, to the splash screen (the save read, the rank's values derived), then the records
// before the fight: those and the way into the play room.
constexpr int32_t kStartUp = 310;
constexpr int32_t kLead = kStartUp + 2;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A named moment of a fight and the state hash there.
struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};
struct Fight {
    std::vector<Moment> moments;
    bool beaten = false;
};

// The boot, the save and the recording of frames records, the play room emptied and the parts put: the
// parts' ids, or none when the game did not get there.
std::vector<double> Begin(Game& game, double level, const std::vector<bosstest::Part>& parts, int32_t frames) {
    game.SeedFromTheFakeClock();
    const std::string area = game.folder() + "/data/Nebula Raid";
    const std::string save = support::Python() + " " + support::SourceDir() + "/tests/game/setup/save_text.py write " +
                             Quote(area + "/nebularaid.dat") + " rank=30 xp=60000";
    EXPECT_EQ(std::system(("mkdir -p " + Quote(area) + " && " + save).c_str()), 0);
    const std::string recording = game.folder() + "/fight.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/bosses/boss_1_3_model.py playback " +
                                          recording + " " + std::to_string(kLead) + " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    if (!game.Start({"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return {};
    }
    game.Frames(kStartUp);
    EXPECT_EQ(Game::Room(), nebula::rm_splash_screen);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    game.Frames(1);
    enemyscene::ClearRoom();
    game.Frames(1);
    EXPECT_EQ(Game::Room(), nebula::rm_level_mode);
    EXPECT_EQ(nebula::GetGlobal(var::rank).Real(), 30);
    EXPECT_EQ(nebula::GetGlobal(var::player_atk).Real(), 9);
    // The ship as the mode makes it: the skin's sprite and colour, no power-up; it flies in from below.
    enemyscene::TakeSkin();
    nebula::SetGlobal(var::powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
    nebula::SetGlobal(var::bosses_killed, 0);
    if (nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player) < 0) ADD_FAILURE() << "no ship";
    return bosstest::PutBoss(level, parts);
}

size_t Count(int32_t object) { return Game::Instances(object).size(); }

Fight BeatBoss1() {
    Fight fight;
    Game game;
    constexpr int32_t kFrames = 20000;
    const std::vector<double> ids = Begin(game, 5, bosstest::Boss1(), kFrames);
    if (ids.size() != 1) return fight;
    double stage = -1;
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (game.Frames(1) != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            return fight;
        }
        EXPECT_EQ(Count(nebula::obj_player), 1u) << n;
        CInstance* boss = nebula::FindInstance(ids[0]);
        const bool alive = boss != nullptr && !boss->marked;
        EXPECT_EQ(Count(nebula::obj_boss_1), alive ? 1u : 0u) << n;
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), alive ? 0 : 1) << n;
        if (!alive) {
            fight.moments.push_back({"death", n, miniworld::StateHash()});
            fight.beaten = true;
            return fight;
        }
        const double now = nebula::Get(boss, var::stage).Real();
        if (now != stage) {
            // Phases only go on, each at its third of the hit points.
            EXPECT_GT(now, stage) << n;
            const double hp = nebula::Get(boss, var::hp).Real(), tothp = nebula::Get(boss, var::tothp).Real();
            if (now == 1) {
                EXPECT_LT(hp, tothp / 1.5);
            }
            if (now == 2) {
                EXPECT_LT(hp, tothp / 3);
            }
            fight.moments.push_back({"phase " + std::to_string(static_cast<int>(now)), n, miniworld::StateHash()});
            stage = now;
        }
        if (::testing::Test::HasFailure()) return fight;
    }
    ADD_FAILURE() << "boss 1 still there after " << kFrames << " frames";
    return fight;
}

void Compare(const Fight& first, const Fight& second, const std::vector<Moment>& golden) {
    ASSERT_TRUE(first.beaten);
    ASSERT_TRUE(second.beaten);
    ASSERT_EQ(first.moments.size(), second.moments.size());
    for (size_t k = 0; k < first.moments.size(); ++k) {
        SCOPED_TRACE(first.moments[k].name);
        EXPECT_EQ(first.moments[k].frame, second.moments[k].frame);
        EXPECT_EQ(first.moments[k].hash, second.moments[k].hash);
    }
    std::string all;
    for (const Moment& m : first.moments) {
        char line[96];
        std::snprintf(line, sizeof line, "{\"%s\", %d, 0x%016llx},\n", m.name.c_str(), m.frame,
                      static_cast<unsigned long long>(m.hash));
        all += line;
    }
    ASSERT_EQ(first.moments.size(), golden.size()) << all;
    for (size_t k = 0; k < golden.size(); ++k) {
        EXPECT_EQ(first.moments[k].name, golden[k].name) << all;
        EXPECT_EQ(first.moments[k].frame, golden[k].frame) << all;
        EXPECT_EQ(first.moments[k].hash, golden[k].hash) << all;
    }
}

// The fights' named moments. A change in what the bosses, the ship, its bullets or the shots do (or the
// engine under them) changes these; the commit that changes them says why. To update: run this test and
// take the values the failure prints.
const std::vector<Moment> kBoss1 = {{"phase 0", 1, 0x439ea0f23999fe65},
                                    {"phase 1", 589, 0xce2a7f7133b90d7f},
                                    {"phase 2", 845, 0xe6026b49be37645d},
                                    {"death", 1268, 0xa19dd6cacfa5cc05}};

TEST(BossDefeats, Boss1IsBeatenFromScriptedInputAloneWithGoldenHashesAtEachPhaseStartAndItsDeath) {
    const Fight first = BeatBoss1();
    const Fight second = BeatBoss1();
    Compare(first, second, kBoss1);
}

}  // namespace
