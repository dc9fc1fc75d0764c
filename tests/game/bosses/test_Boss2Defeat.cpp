// Boss 2 beaten from scripted input alone, in the booted game from a seed on the fake clock: a save written
// at rank 30 (the ship's attack and fire rate follow from it), the start-up run to the splash screen, the
// play room entered and emptied, the nine parts put as the level-10 stage puts them (Boss2Parts.h) and the
// ship made as the mode makes it, then an input recording (boss2_model.py playback) that holds fire
// throughout, the ship on the centre line under the middle of the loop. The ship is given a defence that
// no shot gets through, so that the fight runs to its end whatever the head's volleys do; nothing else is
// set on the parts or the ship.
//
// At every frame the fight follows its rules as it happens: the head keeps its 4500 hit points while any
// segment is left, the segments only go, the head's band only rises, and the kills are counted in the frame
// of each death (the segments as enemies, the head as a boss). The state hashes at the named frames (the
// entry done, the last segment's death, the start of each band, the head's death) are the committed golden
// values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Boss2Parts.h"
#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(movement);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(enemies_killed);

namespace {

using nebulatest::Game;

constexpr int32_t kStartUp = 310;  // the start-up's frames, to the splash screen
constexpr int32_t kLead = kStartUp + 2;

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

// The head's band: 0 untouched, then 1 to 4 as the rage bands go up (the bounds strict, as the head's).
int BandOf(double hp, double tothp) {
    if (hp - tothp * 0.25 < -1e-10) return 4;
    if (hp - tothp * 0.5 < -1e-10) return 3;
    if (hp - tothp / 1.33333333333333 < -1e-10) return 2;
    if (hp - tothp < -1e-10) return 1;
    return 0;
}

bool Alive(double id) {
    const CInstance* p = nebula::FindInstance(id);
    return p != nullptr && !p->marked;
}

Fight BeatBoss2() {
    Fight fight;
    Game game;
    constexpr int32_t kFrames = 20000;
    game.SeedFromTheFakeClock();
    // The level room without its stage: the fight is the test's own.
    game.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
    const std::string area = game.folder() + "/data/Nebula Raid";
    const std::string save = support::Python() + " " + support::SourceDir() + "/tests/game/setup/save_text.py write " +
                             Quote(area + "/nebularaid.dat") + " rank=30 xp=60000";
    EXPECT_EQ(std::system(("mkdir -p " + Quote(area) + " && " + save).c_str()), 0);
    const std::string recording = game.folder() + "/fight.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/bosses/boss2_model.py playback " + recording +
                                          " " + std::to_string(kLead) + " " + std::to_string(kFrames));
    EXPECT_EQ(run.code, 0) << run.out;
    if (!game.Start({"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return fight;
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
    // The ship as the mode makes it (it flies in from below), with a defence no shot gets through.
    enemyscene::TakeSkin();
    nebula::SetGlobal(var::powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
    nebula::SetGlobal(var::bosses_killed, 0);
    nebula::SetGlobal(var::enemies_killed, 0);
    const double ship = nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player);
    if (ship < 0) {
        ADD_FAILURE() << "no ship";
        return fight;
    }
    nebula::With(nullptr, nullptr, ship, [](CInstance* self, CInstance*) { nebula::Set(self, var::def, 1e9); });
    const std::vector<double> ids = bosstest::PutBoss(10, boss2test::Boss2());
    if (ids.size() != 9) return fight;

    bool entered = false;
    size_t segments = 8;
    int band = 0;
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (game.Frames(1) != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            return fight;
        }
        EXPECT_EQ(Game::Instances(nebula::obj_player).size(), 1u) << n;
        const size_t left = Game::Instances(nebula::obj_boss_2_segment).size();
        EXPECT_LE(left, segments) << n;  // segments only go
        EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), 8.0 - static_cast<double>(left)) << n;
        const bool headAlive = Alive(ids[0]);
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), headAlive ? 0 : 1) << n;
        if (!entered) {
            bool all = true;
            for (const double id : ids)
                all = all && Alive(id) && nebula::Get(nebula::FindInstance(id), var::movement).Real() == 1;
            if (all) {
                entered = true;
                fight.moments.push_back({"entry done", n, miniworld::StateHash()});
            }
        }
        if (left == 0 && segments > 0) fight.moments.push_back({"last segment", n, miniworld::StateHash()});
        segments = left;
        if (!headAlive) {
            EXPECT_EQ(left, 0u);
            fight.moments.push_back({"death", n, miniworld::StateHash()});
            fight.beaten = true;
            return fight;
        }
        CInstance* head = nebula::FindInstance(ids[0]);
        const double hp = nebula::Get(head, var::hp).Real(), tothp = nebula::Get(head, var::tothp).Real();
        if (left > 0) {
            EXPECT_EQ(hp, 4500) << n;  // refused while any segment is left
        }
        const int now = BandOf(hp, tothp);
        EXPECT_GE(now, band) << n;  // the band only rises
        if (now > band) {
            fight.moments.push_back({"band " + std::to_string(now), n, miniworld::StateHash()});
            band = now;
        }
        if (::testing::Test::HasFailure()) return fight;
    }
    ADD_FAILURE() << "boss 2 still there after " << kFrames << " frames";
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

// The fight's named moments. A change in what the snake, the ship, its bullets or the shots do (or the
// engine under them) changes these; the commit that changes them says why. To update: run this test and
// take the values the failure prints.
const std::vector<Moment> kBoss2 = {{"entry done", 178, 0xb76f3b97e1c944cb}, {"last segment", 2393, 0xce7e61f85a87b453},
                                    {"band 1", 2555, 0xb6d8261db2d2c8f4},    {"band 2", 3504, 0xd1278ae22b7a3eb3},
                                    {"band 3", 3993, 0xe6a9b15b25ed3ed2},    {"band 4", 4447, 0xa0b46c768e061c7a},
                                    {"death", 4789, 0xf2871f266290d38a}};

TEST(Boss2Defeat, Boss2IsBeatenFromScriptedInputAloneSegmentsFirstWithGoldenHashesAtEachMoment) {
    const Fight first = BeatBoss2();
    const Fight second = BeatBoss2();
    Compare(first, second, kBoss2);
}

}  // namespace
