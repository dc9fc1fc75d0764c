// Boss 5 of level 25 beaten through all five of its modes from scripted input alone, in the booted game from
// a seed on the fake clock: a save written at rank 30 (the ship's attack, defence, hit points and fire rate
// follow from it), the start-up run to the splash screen, the play room entered and emptied, the boss put as
// the level-25 stage puts it (at (room_width / 2, -64), scale 2, hue 144) and the ship made as the mode
// makes it, then input records alone, fire held throughout. Nothing is set on the boss, its segments or the
// ship after that.
//
// A ship that stands still under the boss holding fire dies at frame 1032, in the orbit with four segments
// left, so the records are steered: before each frame the pilot (Boss5Pilot.h) reads the room and picks
// the arrow keys, and the record goes into the recording just before the game reads it. A second boot plays
// the finished recording and must run the same fight.
//
// At every frame: the ship alive; the boss's and the segments' counts; bosses_killed and enemies_killed as
// the deaths come (the boss a boss, each segment an enemy); the boss's modes only rising, the orbit only
// below 2400 hit points and the last mode only with no segment left; the boss untouched in its orbit, and
// every segment untouched while it hangs in the chain or turns in the bar. The state hashes at the named
// moments (the segments made, the bar, the ring, the last mode, the death) are the committed golden values,
// and two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Boss5Pilot.h"
#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(enemies_killed);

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
};

// The boot, the save and the recording (the lead's records, then the fight's records when given), the play
// room emptied and the boss put: its id, or -1 when the game did not get there.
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
    const std::vector<double> ids =
        bosstest::PutBoss(25, {{nebula::obj_boss_5,
                                bosstest::RoomWidth() / 2,
                                -64,
                                {{&var::scale, 2}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 144}}}});
    return ids.size() == 1 ? ids[0] : -1;
}

size_t Count(int32_t object) { return Game::Instances(object).size(); }
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }

// The fight from the put boss to its death. Steered: each frame's record is chosen by the pilot from the room
// as it stands and written to the recording just before the frame reads it; the fight's records come back in
// *made. Played: the records of a steered fight, written in full before the boot.
Fight BeatBoss5(bool steer, std::string* made, const std::string& played = {}) {
    Fight fight;
    Game game;
    constexpr int32_t kFrames = 12000;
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
    boss5pilot::Pilot pilot;
    uint8_t previous[256] = {};
    double mode = -1;
    bool made16 = false, bar = false;
    // Each segment's hit points while it could not yet be hurt.
    std::map<double, double> whole;
    double orbitHp = -1;
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (steer) {
            const std::string r = boss5pilot::Record(pilot.Choose(), previous);
            if (std::fwrite(r.data(), 1, r.size(), out) != r.size()) ADD_FAILURE() << "record " << n;
            *made += r;
        }
        if (game.Frames(1) != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            break;
        }
        if (Count(nebula::obj_player) != 1) {
            ADD_FAILURE() << "the ship died at frame " << n << " (boss mode " << mode << ")";
            break;
        }
        CInstance* boss = nebula::FindInstance(id);
        const bool alive = boss != nullptr && !boss->marked;
        EXPECT_EQ(Count(nebula::obj_boss_5), alive ? 1u : 0u) << n;
        const std::vector<CInstance*> segments = Game::Instances(nebula::obj_boss_5_segment);
        if (!made16 && segments.size() == 16) {
            made16 = true;
            fight.moments.push_back({"segments made", n, miniworld::StateHash()});
        }
        const double left = made16 ? static_cast<double>(segments.size()) : 16;
        // The statistics: the boss counts as a boss, each segment as an enemy.
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), alive ? 0 : 1) << n;
        EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), 16 - left) << n;
        if (!alive) {
            EXPECT_EQ(mode, 4) << n;
            EXPECT_TRUE(segments.empty()) << n;
            fight.moments.push_back({"death", n, miniworld::StateHash()});
            fight.beaten = true;
            break;
        }
        const double now = Real(boss, var::mode), hp = Real(boss, var::hp);
        if (now != mode) {
            // The modes only go on: the orbit below 2400 hit points, the last mode once no segment is left.
            EXPECT_GT(now, mode) << n;
            if (now == 3) {
                EXPECT_LT(hp, 2400) << n;
                fight.moments.push_back({"ring", n, miniworld::StateHash()});
                orbitHp = hp;
            }
            if (now == 4) {
                EXPECT_TRUE(segments.empty()) << n;
                fight.moments.push_back({"mode 4", n, miniworld::StateHash()});
            }
            mode = now;
        }
        // Immune in its orbit.
        if (now == 3) {
            EXPECT_EQ(hp, orbitHp) << n;
        }
        // The segments refuse every hit until the orbit opens the ring.
        for (CInstance* s : segments) {
            if (!nebula::Get(s, var::ready).IsTrue()) continue;
            const double number = Real(s, var::number);
            if (Real(s, var::mode) == 0) {
                const auto it = whole.find(s->id);
                if (it == whole.end()) {
                    whole[s->id] = Real(s, var::hp);
                } else {
                    EXPECT_EQ(Real(s, var::hp), it->second) << "segment " << number << " at frame " << n;
                }
                if (!bar && Real(s, var::rotate_dir) > 0) {
                    bar = true;
                    EXPECT_LT(hp, 2600) << n;
                    fight.moments.push_back({"bar", n, miniworld::StateHash()});
                }
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (out != nullptr) std::fclose(out);
    if (!fight.beaten && !::testing::Test::HasFailure()) ADD_FAILURE() << "boss 5 still there after " << kFrames;
    if (fight.beaten) {
        // One boss and its sixteen segments counted, nothing more.
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), 1);
        EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), 16);
        EXPECT_TRUE(made16 && bar);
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

// The fight's named moments. A change in what the boss, its segments, the ship, its bullets or the shots do
// (or the engine under them) changes these; the commit that changes them says why. To update: run this test
// and take the values the failure prints.
const std::vector<Moment> kBoss5 = {{"segments made", 65, 0x3082897f5e9e0f29},
                                    {"bar", 281, 0x1a93f65f2397c97f},
                                    {"ring", 423, 0x12d85e6998f2666e},
                                    {"mode 4", 1358, 0x49e47500a303d764},
                                    {"death", 2126, 0x6dcb763b69a4e501}};

// Steered once, then played from the finished recording in a second boot: the same fight to the boss's
// death, with the golden hashes.
TEST(Boss5Defeat, BeatenThroughAllFiveModesFromScriptedInputAloneWithGoldenHashes) {
    std::string records;
    const Fight first = BeatBoss5(true, &records);
    ASSERT_TRUE(first.beaten);
    const Fight second = BeatBoss5(false, nullptr, records);
    Compare(first, second, kBoss5);
}

}  // namespace
