// Boss 7 of hardcore stage 5 beaten through its three cycles and its final phase from scripted input alone,
// in the booted game from a seed on the fake clock: a save written at rank 30 (the ship's attack, defence,
// hit points and fire rate follow from it), the start-up run to the splash screen, the hardcore play room
// entered at stage 5 with global.level 0 and emptied, the boss put as that stage puts it (Boss7Parts.h) and
// the ship made as the mode makes it, then input records alone, fire held throughout. Nothing is set on the
// boss, its shields or the ship after that.
//
// A ship that stands still at the bottom under the boss holding fire dies at frame 3472, in the first
// cycle's open beam (the boss at 7608.5 hit points), so the records are steered: before each frame the
// pilot (Boss7Pilot.h) reads the room and picks the arrow keys, and the record goes into the recording just
// before the game reads it. A second boot plays the finished recording and must run the same fight.
//
// At every frame: the ship alive; at most one boss and at most three shields; the boss's hit points still
// unless its beam is open or the final phase has come; the stage only rising one at a time, each at a
// break, with the endless pickup of that stage dropped; the power-up stripped at each cycle's end;
// bosses_killed 0 until the death and 1 from it on. After the death: ten invisible grenades, and no arrow in
// the frame after. The state hashes at the named moments (the shields up, each break, each cycle's end, the
// final phase, the death) are the committed golden values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Boss7Parts.h"
#include "Boss7Pilot.h"
#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(hardcore);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(movement_timer);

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

// The boot, the save and the recording (the lead's records, then the fight's records when given), the
// hardcore room at stage 5 emptied and the boss put: the boss's id, or -1 when the game did not get there.
double Begin(Game& game, const std::string& records) {
    game.SeedFromTheFakeClock();
    // The hardcore room without its stage: the fight is the test's own.
    game.Replace("scr_hardcore_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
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
    nebula::SetGlobal(var::hardcore, 5);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_hardcore_mode});
    game.Frames(1);
    enemyscene::ClearRoom();
    game.Frames(1);
    EXPECT_EQ(Game::Room(), nebula::rm_hardcore_mode);
    EXPECT_EQ(nebula::GetGlobal(var::rank).Real(), 30);
    EXPECT_EQ(nebula::GetGlobal(var::player_atk).Real(), 9);
    // The ship as the mode makes it: the skin's sprite and colour, no power-up; it flies in from below.
    enemyscene::TakeSkin();
    nebula::SetGlobal(var::powerup, 0);
    nebula::SetGlobal(var::infinite_powerup, 0);
    nebula::SetGlobal(var::attack, 1);
    nebula::SetGlobal(var::clone, 0);
    nebula::SetGlobal(var::bosses_killed, 0);
    if (nebula::InstanceCreate(nullptr, nullptr, 512, 640, nebula::obj_player) < 0) ADD_FAILURE() << "no ship";
    // Listed only now: the boss's place is read from the room.
    const std::vector<double> ids = bosstest::PutBoss(0, bosstest::Boss7());
    return ids.size() == 1 ? ids[0] : -1;
}

size_t Count(int32_t object) {
    size_t n = 0;
    for (CInstance* i : Game::Instances(object)) n += i->marked ? 0 : 1;
    return n;
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }

// The fight from the put boss to its death and the frame after. Steered: each frame's record is chosen by
// the pilot from the room as it stands and written to the recording just before the frame reads it; the
// fight's records come back in *made. Played: the records of a steered fight, written in full before the
// boot.
Fight BeatBoss7(bool steer, std::string* made, const std::string& played = {}) {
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
    boss7pilot::Pilot pilot;
    uint8_t previous[256] = {};
    double state = 0, stage = 0, hp = -1;
    int shieldsUp = 0, breaks = 0, ends = 0;
    int32_t dead = -1, finalFrom = -1;
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (steer) {
            const std::string r = boss7pilot::Record(pilot.Choose(), previous);
            if (std::fwrite(r.data(), 1, r.size(), out) != r.size()) ADD_FAILURE() << "record " << n;
            *made += r;
        }
        if (game.Frames(1) != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            break;
        }
        const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        if (ships.size() != 1) {
            ADD_FAILURE() << "the ship died at frame " << n << " (boss state " << state << ", stage " << stage
                          << ", hp " << hp << ")";
            break;
        }
        fight.lowest = std::min(fight.lowest, Real(ships.front(), var::hp));
        CInstance* boss = nebula::FindInstance(id);
        const bool alive = boss != nullptr && !boss->marked;
        EXPECT_EQ(Count(nebula::obj_boss_7), alive ? 1u : 0u) << n;
        EXPECT_LE(Count(nebula::obj_boss_7_shield), 3u) << n;
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), alive ? 0 : 1) << n;
        if (dead >= 0) {
            // The frame after the death: the arrows gone, the death's grenades still ticking.
            EXPECT_EQ(Count(nebula::obj_boss_7_arrow), 0u) << n;
            fight.beaten = true;
            break;
        }
        if (!alive) {
            dead = n;
            EXPECT_EQ(stage, 3) << n;
            size_t hidden = 0;
            for (CInstance* g : Game::Instances(nebula::obj_boss_7_grenade)) {
                hidden += Real(g, var::image_alpha) == 0 ? 1 : 0;
            }
            EXPECT_EQ(hidden, 10u) << n;
            fight.moments.push_back({"death", n, miniworld::StateHash()});
            continue;
        }
        if (!nebula::Get(boss, var::ready).IsTrue()) continue;
        const double nowState = Real(boss, var::state), nowStage = Real(boss, var::stage), nowHp = Real(boss, var::hp);
        // Shielded, the bullets pass through it.
        const bool open = state == 3 || stage > 2 || nowState == 3 || nowStage > 2;
        if (hp >= 0 && !open) {
            EXPECT_EQ(nowHp, hp) << n;
        }
        hp = nowHp;
        if (nowStage != stage) {
            // A break: the next stage, and the endless pickup of the stage it broke in.
            EXPECT_EQ(nowStage, stage + 1) << n;
            ++breaks;
            EXPECT_LE(breaks, 3) << n;
            const int32_t pickup = stage == 0   ? nebula::obj_powerup_wave
                                   : stage == 1 ? nebula::obj_powerup_tornado
                                                : nebula::obj_powerup_triple_shot;
            size_t endless = 0;
            for (CInstance* p : Game::Instances(pickup)) endless += Real(p, var::infinite_powerup) == 1 ? 1 : 0;
            EXPECT_GE(endless, 1u) << n;
            fight.moments.push_back({"break " + std::to_string(breaks), n, miniworld::StateHash()});
            if (nowStage == 3) finalFrom = n + 1;
            stage = nowStage;
        }
        if (n == finalFrom) {
            // The final phase's first step: its counter started.
            EXPECT_EQ(Real(boss, var::movement_timer), 1) << n;
            fight.moments.push_back({"final phase", n, miniworld::StateHash()});
        }
        if (nowState != state) {
            if (nowState == 2) {
                ++shieldsUp;
                EXPECT_EQ(Count(nebula::obj_boss_7_shield), 3u) << n;
                // The set-up's 9000 at global.level 0, less what the open beams let through.
                if (shieldsUp == 1) {
                    EXPECT_EQ(nowHp, 9000) << n;
                }
                fight.moments.push_back({"shields up " + std::to_string(shieldsUp), n, miniworld::StateHash()});
            }
            if (state == 3 && nowState == 1) {
                // The cycle's end: the burst, the power-up stripped.
                ++ends;
                EXPECT_EQ(nebula::GetGlobal(var::powerup).Real(), 0) << n;
                EXPECT_LE(nowHp, 9000 - 2000 * ends) << n;
                fight.moments.push_back({"cycle end " + std::to_string(ends), n, miniworld::StateHash()});
            }
            state = nowState;
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (out != nullptr) std::fclose(out);
    if (!fight.beaten && !::testing::Test::HasFailure()) ADD_FAILURE() << "boss 7 still there after " << kFrames;
    if (fight.beaten) {
        EXPECT_EQ(breaks, 3);
        EXPECT_EQ(ends, 2);
        EXPECT_EQ(shieldsUp, 3);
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

// The fight's named moments. A change in what the boss, its shields and weapons, the ship, its bullets or
// the shots do (or the engine under them) changes these; the commit that changes them says why. To update:
// run this test and take the values the failure prints.
const std::vector<Moment> kBoss7 = {
    {"shields up 1", 152, 0xa7820992e739ff0e},  {"break 1", 1102, 0xaf4dc63fd6960bcc},
    {"cycle end 1", 2211, 0x7ff55b4f01553a33},  {"shields up 2", 2272, 0x005532be9895b4fa},
    {"break 2", 3477, 0xc3f12a7971ad38b1},      {"cycle end 2", 4315, 0xde732b1fa5c7b728},
    {"shields up 3", 4376, 0x9609241e81e8c1c5}, {"break 3", 5436, 0x136d0fcdfe5a0813},
    {"final phase", 5437, 0x2975e4ecce7b3ecb},  {"death", 6504, 0x467de291eebebf15}};

// Steered once, then played from the finished recording in a second boot: the same fight to the death, with
// the golden hashes.
TEST(Boss7Defeat, BeatenThroughThreeCyclesAndTheFinalPhaseFromScriptedInputAloneWithGoldenHashes) {
    std::string records;
    const Fight first = BeatBoss7(true, &records);
    ASSERT_TRUE(first.beaten);
    ::testing::Test::RecordProperty("lowest_ship_hp", std::to_string(first.lowest));
    const Fight second = BeatBoss7(false, nullptr, records);
    Compare(first, second, kBoss7);
}

}  // namespace
