// Boss 4 of level 20 beaten in both its waves from scripted input alone, in the booted game from a seed on
// the fake clock: a save written at rank 30 (the ship's attack, defence, hit points and fire rate follow from
// it), the start-up run to the splash screen, the play room entered and emptied, the saucer put as the
// level-20 stage puts its first wave and the ship made as the mode makes it; once the saucer is gone the two
// monsters are put as the stage puts its second wave. Then input records alone, fire held throughout.
// Nothing is set on the bosses or the ship after the start.
//
// The records are steered: before each frame the pilot (Boss4Pilot.h) reads the room and picks the arrow
// keys, and the record goes into the recording just before the game reads it. A second boot plays the
// finished recording and must run the same fight.
//
// At every frame: the ship is there; the saucer's and the monsters' counts; enemies_killed and
// bosses_killed as the fight's deaths give them (the saucer an enemy, the first monster nothing, the last
// monster a boss), each counted in the frame of its death; a beam only while both monsters live. The first
// spin and the first beam (the monsters' first chase) come in the frames boss4_model.py gives, counted from
// the saucer's and the monsters' creation. The state hashes at the named frames (the saucer's set-up and
// first spin, its death, the monsters' set-up, the first beam, each monster's death) are the committed
// golden values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Boss4Pilot.h"
#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(enemies_killed);

namespace {

using nebulatest::Game;

// The start-up's frames, to the splash screen (the save read, the rank's values derived), then the records
// before the fight: those and the way into the play room.
constexpr int32_t kStartUp = 310;
constexpr int32_t kLead = kStartUp + 2;
constexpr int32_t kFrames = 15000;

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

// The level-20 stage's first wave: the saucer at the room's middle, scale 2.5, first 1, rainbow 0, hue 6.
std::vector<bosstest::Part> Saucer() {
    return {{nebula::obj_boss_4_ufo,
             bosstest::RoomWidth() / 2,
             384,
             {{&var::scale, 2.5}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 6}}}};
}
// Its second wave: two monsters at the same point, numbered 1 and 2, scale 2, first 1, rainbow 0, hue 6.
std::vector<bosstest::Part> Monsters() {
    std::vector<bosstest::Part> parts;
    for (int n = 1; n <= 2; ++n) {
        parts.push_back({nebula::obj_boss_4_monster,
                         bosstest::RoomWidth() / 2,
                         384,
                         {{&var::number, static_cast<double>(n)},
                          {&var::scale, 2},
                          {&var::first, 1},
                          {&var::rainbow, 0},
                          {&var::hue, 6}}});
    }
    return parts;
}

// The boot, the save and the recording (the lead, then records when they were made before), the play room
// emptied, the ship made and the saucer put: the saucer's id, or -1 when the game did not get there.
double Begin(Game& game, const std::string& records) {
    game.SeedFromTheFakeClock();
    // The level room without its stage: the fight is the test's own.
    game.Replace("scr_level_mode", [](CInstance*, CInstance*, RValue&, int32_t, RValue**) {});
    const std::string area = game.folder() + "/data/Nebula Raid";
    const std::string save = support::Python() + " " + support::SourceDir() + "/tests/game/setup/save_text.py write " +
                             Quote(area + "/nebularaid.dat") + " rank=30 xp=60000";
    EXPECT_EQ(std::system(("mkdir -p " + Quote(area) + " && " + save).c_str()), 0);
    const std::string recording = game.folder() + "/fight.rec";
    // The lead alone: records with nothing held.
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
    const std::vector<double> ids = bosstest::PutBoss(20, Saucer());
    return ids.size() == 1 ? ids[0] : -1;
}

size_t Count(int32_t object) { return Game::Instances(object).size(); }
bool Alive(double id) {
    CInstance* i = nebula::FindInstance(id);
    return i != nullptr && !i->marked;
}

// Steered: each frame's record chosen by the pilot from the room as it stands and written to the recording
// just before the frame reads it; the fight's records come back in *made. Played: the records of a steered
// fight, written in full before the boot.
Fight Defeat(bool steer, std::string* made, const std::string& played = {}) {
    Fight fight;
    Game game;
    const double saucer = Begin(game, played);
    if (saucer < 0) return fight;
    std::FILE* out = nullptr;
    if (steer) {
        out = std::fopen((game.folder() + "/fight.rec").c_str(), "ab");
        if (out == nullptr) {
            ADD_FAILURE() << "the recording cannot be written";
            return fight;
        }
        std::setvbuf(out, nullptr, _IONBF, 0);
    }
    boss4pilot::Pilot pilot;
    uint8_t previous[256] = {};
    std::vector<double> monsters;
    int32_t saucerDeath = -1, setUp = -1, firstDeath = -1;
    // The first spin's frame from the saucer's creation, and the first chase's from the monsters', as
    // boss4_model.py works them out.
    const double spinAt = bosstest::ModelValue("boss4_model.py", "ufo.spin1.first").at(0);
    const double chaseAt = bosstest::ModelValue("boss4_model.py", "monster.ship.modes").at(0);
    bool spun = false, beamed = false;
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (steer) {
            const std::string r = boss4pilot::Record(pilot.Choose(), previous);
            if (std::fwrite(r.data(), 1, r.size(), out) != r.size()) ADD_FAILURE() << "record " << n;
            *made += r;
        }
        if (game.Frames(1) != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            break;
        }
        if (Count(nebula::obj_player) != 1) {
            ADD_FAILURE() << "the ship died at frame " << n;
            break;
        }
        if (n == 1) {
            // The set-up ran in this frame's alarms, before the first Step.
            CInstance* u = nebula::FindInstance(saucer);
            EXPECT_EQ(nebula::Get(u, var::ready).Real(), 1);
            fight.moments.push_back({"saucer set-up", n, miniworld::StateHash()});
        }
        const bool saucerAlive = Alive(saucer);
        EXPECT_EQ(Count(nebula::obj_boss_4_ufo), saucerAlive ? 1u : 0u) << n;
        if (saucerAlive) {
            if (!spun && nebula::Get(nebula::FindInstance(saucer), var::rotate).Real() > 0.5) {
                spun = true;
                EXPECT_EQ(n, spinAt);
                fight.moments.push_back({"first spin", n, miniworld::StateHash()});
            }
        } else if (saucerDeath < 0) {
            // The saucer's death, counted as an enemy in its frame; the second wave put as the stage puts it,
            // set up in the next frame's alarms.
            saucerDeath = n;
            EXPECT_TRUE(spun);
            fight.moments.push_back({"saucer death", n, miniworld::StateHash()});
            monsters = bosstest::PutBoss(20, Monsters());
            EXPECT_EQ(monsters.size(), 2u);
            if (monsters.size() != 2) break;
            continue;
        }
        int left = 0;
        for (double id : monsters) left += Alive(id) ? 1 : 0;
        EXPECT_EQ(Count(nebula::obj_boss_4_monster), static_cast<size_t>(left)) << n;
        if (saucerDeath > 0 && n == saucerDeath + 1) {
            setUp = n;
            for (double id : monsters) EXPECT_EQ(nebula::Get(nebula::FindInstance(id), var::ready).Real(), 1) << n;
            fight.moments.push_back({"monsters' set-up", n, miniworld::StateHash()});
        }
        // The beam only while both live in mode 2.
        const size_t beams = Count(nebula::obj_boss_4_monster_laser);
        EXPECT_LE(beams, 1u) << n;
        if (beams == 1) {
            EXPECT_EQ(left, 2) << n;
            if (!beamed) {
                beamed = true;
                EXPECT_EQ(n - setUp + 1, chaseAt);
                fight.moments.push_back({"first beam", n, miniworld::StateHash()});
            }
        }
        if (saucerDeath > 0 && left == 1 && firstDeath < 0) {
            firstDeath = n;
            fight.moments.push_back({"first monster death", n, miniworld::StateHash()});
        }
        // The kill statistics: the saucer an enemy, the first monster nothing, the last a boss.
        const bool beaten = saucerDeath > 0 && left == 0;
        EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), saucerDeath > 0 ? 1 : 0) << n;
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), beaten ? 1 : 0) << n;
        if (beaten) {
            EXPECT_GT(firstDeath, 0);
            EXPECT_TRUE(beamed);
            fight.moments.push_back({"last monster death", n, miniworld::StateHash()});
            fight.beaten = true;
            break;
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (out != nullptr) std::fclose(out);
    if (!fight.beaten && !::testing::Test::HasFailure()) ADD_FAILURE() << "boss 4 still there after " << kFrames;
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

// The fight's named moments. A change in what the saucer, the monsters, their shots, the ship or its bullets
// do (or the engine under them) changes these; the commit that changes them says why. To update: run this
// test and take the values the failure prints.
const std::vector<Moment> kBoss4 = {
    {"saucer set-up", 1, 0x3610d76b37cedd0c},        {"first spin", 480, 0x3093f971766151e8},
    {"saucer death", 1303, 0x5c2e4969e43dd077},      {"monsters' set-up", 1304, 0x0c89e4ca1d03b402},
    {"first beam", 1903, 0x321d42372b54c143},        {"first monster death", 2021, 0x5ad98a15605941f3},
    {"last monster death", 2040, 0x91e84ebb08568024}};

// Steered once, then played from the finished recording in a second boot: the same fight to the last
// monster's death, with the golden hashes.
TEST(Boss4Defeat, BothWavesAreBeatenFromScriptedInputAloneWithGoldenHashes) {
    std::string records;
    const Fight first = Defeat(true, &records);
    ASSERT_TRUE(first.beaten);
    const Fight second = Defeat(false, nullptr, records);
    Compare(first, second, kBoss4);
}

}  // namespace
