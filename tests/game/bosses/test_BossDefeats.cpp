// Bosses 1 and 3 beaten from scripted input alone, in the booted game from a seed on the fake clock: a save
// written at rank 30 (the ship's attack, defence, hit points and fire rate follow from it), the start-up run
// to the splash screen, the play room entered and emptied, the boss put as its stage puts it (PutBoss.h,
// listed once the room is there) and the ship made as the mode makes it, then input records alone, fire
// held throughout. Nothing is set on the bosses or the ship after that.
//
// Boss 1: a recording (boss_1_3_model.py playback) that sways the ship a second to either side. At every
// frame the boss's count and global.bosses_killed follow the fight's events as they happen: the boss is
// there until the frame of its death and counted once in that frame, and its phases only go on, each past
// its third of the hit points.
//
// Boss 3 with its eight heads: at rank 30 the body's touch costs 78.65 of the ship's 160 hit points and a
// ship that only sways dies at frame 489, so the records are steered: before each frame the pilot
// (Boss3Pilot.h) reads the room and picks the arrow keys, and the record goes into the recording just
// before the game reads it. A second boot plays the finished recording and must run the same fight. At
// every frame: the body's and the heads' counts; bosses_killed and enemies_killed as boss_1_3_model.py
// counts the deaths (the body a boss, each head an enemy); every head's hit points untouched until it flies
// the path; each head on the ring (pattern 18) until the frame the model gives for its send-off after the
// body's death, then on its way (19); the last head at 1000 hit points when it turns, past scale 2 and
// throwing its first bomb in the model's frames, never two bombs at once and more than 80 frames apart.
//
// The state hashes at the named frames (each phase start, each death) are the committed golden values, and
// two boots give the same ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Boss3Pilot.h"
#include "BossWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(tothp);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(player_atk);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(move);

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
std::vector<double> Begin(Game& game, double level, std::vector<bosstest::Part> (*parts)(), int32_t frames,
                          const std::string& records = {}) {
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
                                          recording + " " + std::to_string(kLead) + " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    if (!records.empty()) {
        // A recording made before: the fight's records after the lead.
        std::FILE* f = std::fopen(recording.c_str(), "ab");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            EXPECT_EQ(std::fwrite(records.data(), 1, records.size(), f), records.size());
            std::fclose(f);
        }
    }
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
    // The parts listed only now: their places are read from the room.
    return bosstest::PutBoss(level, parts());
}

size_t Count(int32_t object) { return Game::Instances(object).size(); }

Fight BeatBoss1() {
    Fight fight;
    Game game;
    constexpr int32_t kFrames = 20000;
    const std::vector<double> ids = Begin(game, 5, bosstest::Boss1, kFrames);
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

// One input record as the model's playback writes it: fire (Z) held, the arrow keys of keys, the presses and
// releases against the record before.
constexpr size_t kRecord = 3034;
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kZ = 90;
std::string Record(bosspilot::Keys keys, uint8_t previous[256]) {
    uint8_t down[256] = {};
    down[kZ] = 1;
    if (keys.h < 0) down[kLeft] = 1;
    if (keys.h > 0) down[kRight] = 1;
    if (keys.v < 0) down[kUp] = 1;
    if (keys.v > 0) down[kDown] = 1;
    std::string r(kRecord, '\0');
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    };
    r[0] = 'z';
    int last = 0;
    for (int k = 0; k < 256; ++k) {
        if (down[k]) last = k;
        r[2060 + k] = static_cast<char>(down[k]);
        r[2316 + k] = static_cast<char>(previous[k] && !down[k]);
        r[2572 + k] = static_cast<char>(down[k] && !previous[k]);
    }
    put32(2052, last);
    put32(2056, last);
    put32(3018, 512);
    put32(3022, 384);
    put32(3026, 512);
    put32(3030, 384);
    std::memcpy(previous, down, 256);
    return r;
}

// Boss 3 with all eight heads, from the same save and start. Steered: each frame's record is chosen by the
// pilot (Boss3Pilot.h) from the room as it stands and written to the recording just before the frame reads
// it; the fight's records come back in *made. Played: the records of a steered fight, written in full before
// the boot.
Fight BeatBoss3(bool steer, std::string* made, const std::string& played = {}) {
    Fight fight;
    Game game;
    constexpr int32_t kFrames = 15000;
    const std::vector<double> ids = Begin(game, 15, bosstest::Boss3, 0, played);
    if (ids.size() != 9) return fight;
    std::FILE* out = nullptr;
    if (steer) {
        out = std::fopen((game.folder() + "/fight.rec").c_str(), "ab");
        if (out == nullptr) {
            ADD_FAILURE() << "the recording cannot be written";
            return fight;
        }
        std::setvbuf(out, nullptr, _IONBF, 0);
    }
    bosspilot::Pilot pilot;
    uint8_t previous[256] = {};
    double stage = -1;
    int heads = 8;
    // Frames of the body's death, the last head's turn, its growth past scale 2 and its last bomb; the
    // model's send-off frames once the body is dead.
    int32_t death = -1, alone = -1, grown = -1, lastBomb = -1;
    bool bombBefore = false;
    std::vector<double> sendoff;
    const std::vector<double> kBody = bosstest::ModelValue("boss_1_3_model.py", "b3.kills.body");
    const std::vector<double> kHead = bosstest::ModelValue("boss_1_3_model.py", "b3.kills.head");
    const double grow = bosstest::ModelValue("boss_1_3_model.py", "b3.last.grow_frames").at(0);
    const double firstBomb = bosstest::ModelValue("boss_1_3_model.py", "b3.last.first_bomb").at(0);
    if (kBody.size() != 2 || kHead.size() != 2) return fight;
    nebula::SetGlobal(var::enemies_killed, 0);
    for (int32_t n = 1; n <= kFrames; ++n) {
        if (steer) {
            const std::string r = Record(pilot.Choose(), previous);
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
        CInstance* body = nebula::FindInstance(ids[0]);
        const bool bodyAlive = body != nullptr && !body->marked;
        EXPECT_EQ(Count(nebula::obj_boss_3), bodyAlive ? 1u : 0u) << n;
        if (bodyAlive) {
            const double now = nebula::Get(body, var::stage).Real();
            if (now != stage) {
                // Entering, looping, looping faster below half its hit points.
                EXPECT_GT(now, stage) << n;
                if (now == 1.5) {
                    EXPECT_LT(nebula::Get(body, var::hp).Real(), nebula::Get(body, var::tothp).Real() * 0.5) << n;
                }
                fight.moments.push_back({"body stage " + std::to_string(now).substr(0, 3), n, miniworld::StateHash()});
                stage = now;
            }
        } else if (death < 0) {
            death = n;
            fight.moments.push_back({"body death", n, miniworld::StateHash()});
            const RunResult run =
                RunProgram(support::Python(),
                           support::SourceDir() + "/tests/game/bosses/boss_1_3_model.py fight3 " + std::to_string(n));
            EXPECT_EQ(run.code, 0) << run.out;
            std::istringstream words(run.out);
            std::string name;
            words >> name;
            EXPECT_EQ(name, "b3.fight.sendoff");
            for (double f; words >> f;) sendoff.push_back(f);
            EXPECT_EQ(sendoff.size(), 8u);
        }
        // The heads: counted, refusing every hit until they fly the path, sent off as the model says.
        int left = 0;
        for (size_t k = 1; k < ids.size(); ++k) {
            CInstance* h = nebula::FindInstance(ids[k]);
            if (h == nullptr || h->marked) continue;
            ++left;
            const double number = nebula::Get(h, var::number).Real(), move = nebula::Get(h, var::move).Real();
            const bool onPath = nebula::Get(h, var::on_path).Real() > 0.5,
                       last = nebula::Get(h, var::alone).Real() > 0.5;
            if (!onPath && !last) {
                EXPECT_EQ(nebula::Get(h, var::hp).Real(), 500) << "head " << number << " at frame " << n;
            }
            if (last) continue;
            const bool sent = death > 0 && sendoff.size() == 8 && n >= sendoff[static_cast<size_t>(number) - 2];
            EXPECT_EQ(move, sent ? 19 : 18) << "head " << number << " at frame " << n;
        }
        EXPECT_EQ(Count(nebula::obj_boss_3_head), static_cast<size_t>(left)) << n;
        if (left < heads) {
            fight.moments.push_back(
                {left > 0 ? "head death " + std::to_string(8 - left) : std::string("last head death"), n,
                 miniworld::StateHash()});
            heads = left;
        }
        // The statistics: the body counts as a boss, each head as an enemy.
        const double bodies = bodyAlive ? 0 : 1, killed = 8 - left;
        EXPECT_EQ(nebula::GetGlobal(var::bosses_killed).Real(), bodies * kBody[0] + killed * kHead[0]) << n;
        EXPECT_EQ(nebula::GetGlobal(var::enemies_killed).Real(), bodies * kBody[1] + killed * kHead[1]) << n;
        // The last head: 1000 hit points when it turns, past scale 2 and its first bomb when the model says,
        // then never two bombs in the air and more than 80 frames between two.
        const size_t bombs = Count(nebula::obj_flying_bomb);
        EXPECT_LE(bombs, 1u) << n;
        if (left == 1) {
            CInstance* h = Game::First(nebula::obj_boss_3_head);
            if (alone < 0 && nebula::Get(h, var::alone).Real() > 0.5) {
                alone = n;
                EXPECT_EQ(nebula::Get(h, var::hp).Real(), 1000) << n;
                fight.moments.push_back({"last head", n, miniworld::StateHash()});
            }
            if (alone > 0 && grown < 0 && nebula::Get(h, var::scale).Real() > 2) {
                grown = n;
                EXPECT_EQ(n - alone, grow) << n;
            }
        }
        if (bombs == 1 && !bombBefore) {
            if (lastBomb < 0) {
                EXPECT_EQ(n - alone, firstBomb) << n;
            } else {
                EXPECT_GT(n - lastBomb, 80) << n;
            }
            lastBomb = n;
        }
        EXPECT_TRUE(bombs == 0 || alone > 0) << n;
        bombBefore = bombs == 1;
        if (left == 0) {
            fight.beaten = true;
            break;
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (out != nullptr) std::fclose(out);
    if (!fight.beaten && !::testing::Test::HasFailure()) ADD_FAILURE() << "boss 3 still there after " << kFrames;
    if (fight.beaten) {
        // Every event the checks above wait for came.
        EXPECT_GT(death, 0);
        EXPECT_EQ(sendoff.size(), 8u);
        EXPECT_GT(alone, death);
        EXPECT_GT(grown, alone);
        EXPECT_GT(lastBomb, grown);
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

// The fights' named moments. A change in what the bosses, the ship, its bullets or the shots do (or the
// engine under them) changes these; the commit that changes them says why. To update: run this test and
// take the values the failure prints.
const std::vector<Moment> kBoss1 = {{"phase 0", 1, 0x9f2e0494f3583994},
                                    {"phase 1", 748, 0x144fada24f2f8cc9},
                                    {"phase 2", 1213, 0xc0dd79a202b252af},
                                    {"death", 1504, 0x43e74febea416648}};

TEST(BossDefeats, Boss1IsBeatenFromScriptedInputAloneWithGoldenHashesAtEachPhaseStartAndItsDeath) {
    const Fight first = BeatBoss1();
    const Fight second = BeatBoss1();
    Compare(first, second, kBoss1);
}

const std::vector<Moment> kBoss3 = {
    {"body stage 0.0", 1, 0x8cfa53b5e1bd19ff},    {"body stage 1.0", 123, 0x9fdbefb8cadf3493},
    {"body stage 1.5", 700, 0x70f5f12191f7eceb},  {"body death", 1465, 0xa5c3f5321030a170},
    {"head death 1", 1812, 0xda201c22fb00a3b3},   {"head death 2", 1823, 0x6e2812f8f2cce6f3},
    {"head death 3", 1950, 0xa171e1387886a8f3},   {"head death 4", 1956, 0x193e095cd7e066a2},
    {"head death 5", 2150, 0xfa0a44247bb2da31},   {"head death 6", 2153, 0x9627ff6fc2633031},
    {"head death 7", 2194, 0x176159fb6db37471},   {"last head", 2194, 0x176159fb6db37471},
    {"last head death", 2430, 0x7958e51412f18169}};

// Steered once, then played from the finished recording in a second boot: the same fight to the last head's
// death, with the golden hashes.
TEST(BossDefeats, Boss3WithAllEightHeadsIsBeatenFromScriptedInputAloneWithGoldenHashes) {
    std::string records;
    const Fight first = BeatBoss3(true, &records);
    ASSERT_TRUE(first.beaten);
    const Fight second = BeatBoss3(false, nullptr, records);
    Compare(first, second, kBoss3);
}
}  // namespace
