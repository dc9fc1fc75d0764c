// Boss 6 of level 30 beaten through all five of its modes and both of its halves from scripted input alone,
// in the booted game from a seed on the fake clock: a save written at rank 30 (the ship's attack, defence,
// hit points and fire rate follow from it), the start-up run to the splash screen, the play room entered and
// emptied, the boss and its first two cannons put as the level-30 stage puts them (Boss6Parts.h) and the ship
// made as the mode makes it, then input records alone, fire held throughout. Nothing is set on the boss, its
// cannons, its halves or the ship after that.
//
// A ship that stands still at the bottom under the boss holding fire dies at frame 406, in the boss's first
// dive with the shield still up (its cannons hang 240 pixels and more to either side, out of the bullets'
// way), so the records are steered: before each frame the pilot (Boss6Pilot.h) reads the room and picks
// the arrow keys, and the record goes into the recording just before the game reads it. A second boot
// plays the finished recording and must run the same fight.
//
// At every frame: the ship alive; at most one boss, at most two cannons, at most two halves and never a half
// beside the boss; the boss's hit points still while it is shielded; the modes only rising one at a time and
// only while the shield is down; the tornado handed over at the first two shield drops and the quintuple for
// good at the third; bosses_killed 0 until the split and 1 from it on, enemies_killed the cannons and halves
// gone. The state hashes at the named moments (each shield drop, each mode's start, the split,
// each half's death) are the committed golden values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Boss6Parts.h"
#include "Boss6Pilot.h"
#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(infinite_powerup);

namespace {

using nebulatest::Game;

// The start-up's frames, to the splash screen (the save read, the rank's values derived), then the records
// before the fight: those and the way into the play room.
constexpr int32_t kStartUp = 310;
constexpr int32_t kLead = kStartUp + 2;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A named moment of the fight and the state hash there.
struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};
struct Fight {
    std::vector<Moment> moments;
    bool beaten = false;
    double lowest = 1e300;  // the ship's least hit points
};

// The boot, the save and the recording (the lead's records, then the fight's records when given), the play
// room emptied and the boss put with its cannons: the boss's id, or -1 when the game did not get there.
double Begin(Game& game, const std::string& records) {
    game.SeedFromTheFakeClock();
    // The level room without its stage: the fight is the test's own.
    game.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
    const std::string area = game.folder() + "/data/Nebula Raid";
    const std::string save = support::Python() + " " + support::SourceDir() + "/tests/game/setup/save_text.py write " +
                             Quote(area + "/nebularaid.dat") + " rank=30 xp=60000";
    EXPECT_EQ(std::system(("mkdir -p " + Quote(area) + " && " + save).c_str()), 0);
    const std::string recording = game.folder() + "/fight.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/bosses/boss_1_3_model.py playback " +
                                          recording + " " + std::to_string(kLead) + " 0");
    EXPECT_EQ(run.code, 0) << run.out;
    if (!records.empty()) {
        std::FILE* f = std::fopen(recording.c_str(), "ab");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            EXPECT_EQ(std::fwrite(records.data(), 1, records.size(), f), records.size());
            std::fclose(f);
        }
    }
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
    EXPECT_EQ(nebula::GetGlobal(var::player_atk).Real(), 9);
    // The ship as the mode makes it: the skin's sprite and colour, no power-up; it flies in from below.
    enemyscene::TakeSkin();
    nebula::SetGlobal(var::powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
    nebula::SetGlobal(var::bosses_killed, 0);
    nebula::SetGlobal(var::enemies_killed, 0);
    if (nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player) < 0) ADD_FAILURE() << "no ship";
    // Listed only now: the boss's place is read from the room.
    const std::vector<double> ids = bosstest::PutBoss(30, bosstest::Boss6());
    return ids.size() == 3 ? ids[0] : -1;
}

size_t Count(int32_t object) { return Game::Instances(object).size(); }
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }
std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* i : Game::Instances(object)) ids.insert(i->id);
    return ids;
}
// How many of before are not in now.
size_t Gone(const std::set<double>& before, const std::set<double>& now) {
    size_t n = 0;
    for (const double id : before) n += now.count(id) ? 0 : 1;
    return n;
}

// The fight from the put boss to its last half's death. Steered: each frame's record is chosen by the pilot
// from the room as it stands and written to the recording just before the frame reads it; the fight's
// records come back in *made. Played: the records of a steered fight, written in full before the boot.
Fight BeatBoss6(bool steer, std::string* made, const std::string& played = {}) {
    Fight fight;
    Game game;
    constexpr int32_t kFrames = 20000;
    const double id = Begin(game, played);
    if (id < 0) return fight;
    std::FILE* out = nullptr;
    if (steer) {
        out = std::fopen((game.folder() + "/fight.rec").c_str(), "ab");
        if (out == nullptr) {
            ADD_FAILURE() << "the recording cannot be written";
            return fight;
        }
        std::setvbuf(out, nullptr, _IONBF, 0);
    }
    boss6pilot::Pilot pilot;
    uint8_t previous[256] = {};
    double mode = 0, shield = 1, shieldHp = -1;
    int drops = 0;
    bool split = false;
    std::set<double> cannons = Ids(nebula::obj_boss_6_cannon), halves;
    size_t cannonsGone = 0, halvesGone = 0;
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (steer) {
            const std::string r = boss6pilot::Record(pilot.Choose(), previous);
            if (std::fwrite(r.data(), 1, r.size(), out) != r.size()) ADD_FAILURE() << "record " << n;
            *made += r;
        }
        if (game.Frames(1) != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            break;
        }
        const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        if (ships.size() != 1) {
            ADD_FAILURE() << "the ship died at frame " << n << " (boss mode " << mode << ", split " << split << ")";
            break;
        }
        fight.lowest = std::min(fight.lowest, Real(ships.front(), var::hp));
        CInstance* boss = nebula::FindInstance(id);
        const bool alive = boss != nullptr && !boss->marked;
        EXPECT_EQ(Count(nebula::obj_boss_6), alive ? 1u : 0u) << n;
        // The cannons and halves that are gone count as enemies; only the boss counts as a boss.
        const std::set<double> cannonsNow = Ids(nebula::obj_boss_6_cannon), halvesNow = Ids(nebula::obj_boss_6_half);
        EXPECT_LE(cannonsNow.size(), 2u) << n;
        EXPECT_LE(halvesNow.size(), 2u) << n;
        cannonsGone += Gone(cannons, cannonsNow);
        const size_t halfDeaths = Gone(halves, halvesNow);
        halvesGone += halfDeaths;
        cannons = cannonsNow;
        EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), static_cast<double>(cannonsGone + halvesGone)) << n;
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), alive ? 0 : 1) << n;
        if (!alive && !split) {
            // The split: the boss gone in mode 4, its two halves in its place.
            split = true;
            EXPECT_EQ(mode, 4) << n;
            EXPECT_EQ(halvesNow.size(), 2u) << n;
            fight.moments.push_back({"split", n, miniworld::StateHash()});
        }
        if (alive) {
            EXPECT_TRUE(halvesNow.empty()) << n;
        }
        for (size_t k = 0; k < halfDeaths; ++k) {
            fight.moments.push_back(
                {"half " + std::to_string(halvesGone - halfDeaths + k + 1) + " dead", n, miniworld::StateHash()});
        }
        halves = halvesNow;
        if (split && halves.empty()) {
            EXPECT_EQ(halvesGone, 2u) << n;
            fight.beaten = true;
            break;
        }
        if (!alive) continue;
        if (!nebula::Get(boss, var::ready).IsTrue()) continue;
        const double now = Real(boss, var::mode), up = Real(boss, var::shield), hp = Real(boss, var::hp);
        // Shielded, the hits only flash it.
        if (up == 1 && shield == 1 && shieldHp >= 0) {
            EXPECT_EQ(hp, shieldHp) << n;
        }
        shieldHp = up == 1 ? hp : -1;
        if (up != shield) {
            if (up == 0) {
                ++drops;
                EXPECT_LE(drops, 3) << n;
                fight.moments.push_back({"shield drop " + std::to_string(drops), n, miniworld::StateHash()});
                // The hand-over: the tornado for the first two losses, the quintuple for good at the last.
                EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), drops < 3 ? 4 : 2) << n;
                if (drops == 3) {
                    EXPECT_EQ(nebula::GetGlobal(var::infinite_powerup).Real(), 1) << n;
                }
            }
            shield = up;
        }
        if (now != mode) {
            // One mode at a time, each from a boss with its shield down.
            EXPECT_EQ(now, mode + 1) << n;
            EXPECT_EQ(up, 0) << n;
            fight.moments.push_back({"mode " + std::to_string(static_cast<int>(now)), n, miniworld::StateHash()});
            mode = now;
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (out != nullptr) std::fclose(out);
    if (!fight.beaten && !::testing::Test::HasFailure()) ADD_FAILURE() << "boss 6 still there after " << kFrames;
    if (fight.beaten) {
        // One boss counted, and as enemies its halves and every cannon it lost.
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), 1);
        EXPECT_EQ(drops, 3);
        EXPECT_EQ(cannonsGone, 6u);
    }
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

// The fight's named moments. A change in what the boss, its cannons, its halves, the ship, its bullets or the
// shots do (or the engine under them) changes these; the commit that changes them says why. To update: run
// this test and take the values the failure prints.
const std::vector<Moment> kBoss6 = {
    {"shield drop 1", 666, 0x75b5ea01664730a9},  {"mode 1", 832, 0x922024c750829fb6},
    {"shield drop 2", 1014, 0x950565c4c6bdc89e}, {"mode 2", 1170, 0x12c47d7a5af27fbe},
    {"shield drop 3", 1416, 0xdbf1ebe15d1dfa8a}, {"mode 3", 1608, 0xbcc77fddf832ceec},
    {"mode 4", 1934, 0x363768fd4421a5db},        {"split", 2537, 0x5b8f3d6ff202f474},
    {"half 1 dead", 3569, 0xbd0fad3ea32319fb},   {"half 2 dead", 4273, 0x188a1f010bb19fb6}};

// Steered once, then played from the finished recording in a second boot: the same fight to the last half's
// death, with the golden hashes.
TEST(Boss6Defeat, BeatenThroughAllFiveModesAndBothHalvesFromScriptedInputAloneWithGoldenHashes) {
    std::string records;
    const Fight first = BeatBoss6(true, &records);
    ASSERT_TRUE(first.beaten);
    ::testing::Test::RecordProperty("lowest_ship_hp", std::to_string(first.lowest));
    const Fight second = BeatBoss6(false, nullptr, records);
    Compare(first, second, kBoss6);
}

}  // namespace
