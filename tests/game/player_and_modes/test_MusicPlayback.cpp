// A music-mode game on track 3 with a generated 12-second track (MusicWorld.h), played back from the
// recording wave_model.py writes (Z held, the ship weaving), seeded from the fake clock: three music enemies
// made by hand at the start, one for each weapon, fire at the ship and die under its fire; the track is
// played to its end (or the ship is lost first), and the leaderboard screen of the track follows. The state
// hashes at frames 300 and 900 of the room are golden and the same when booted twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "MusicWorld.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(music_completed);
NEBULA_VARIABLE(score_music);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(def);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(weapon);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(rainbow);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(sprite_index);

namespace {

using nebulatest::Game;

constexpr std::array<int32_t, 2> kFrames = {300, 900};

// A change in music mode, its enemy, the ship, the enemy weapons, the track's timing or the engine under
// them changes these values; the commit that changes them says why. To update: run this test and take the
// values the failure prints.
constexpr std::array<uint64_t, 2> kGolden = {0x2cd2fd69ce56e4fb, 0xd640c00e763102e0};

std::string Recording(int32_t frames) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_music_playback.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/wave_model.py playback " +
                                          path + " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    return path;
}

struct Played {
    std::array<uint64_t, 2> hashes{};
    double completed = -1, score = -1, killed = -1;
    int32_t shipLostAt = -1, boardAt = -1;
};

void MakeEnemy(double x, double y, double scale, double hp, double rof, double weapon, double hue, double rainbow) {
    using namespace nebula;
    CInstance* e = FindInstance(InstanceCreate(nullptr, nullptr, x, y, obj_music_enemy_1));
    ASSERT_NE(e, nullptr);
    Set(e, var::sprite_index, spr_enemy_5);
    Set(e, var::scale, scale);
    Set(e, var::hp, hp);
    Set(e, var::atk, 5);
    Set(e, var::def, 0);
    Set(e, var::rof, rof);
    Set(e, var::weapon, weapon);
    Set(e, var::hue, hue);
    Set(e, var::rainbow, rainbow);
}

Played Play(const std::string& recording) {
    Played r;
    musictest::World world;
    world.Seeded();
    if (!world.StartMusic(12, nebulatest::Store::kAbsent, {"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return r;
    }
    if (!world.EnterMusic()) {
        ADD_FAILURE() << "not in the music room";
        return r;
    }
    MakeEnemy(256, 120, 2, 12, 150, nebula::obj_bomb, 0, 1);
    MakeEnemy(512, 160, 1.5, 16, 200, nebula::obj_enemyweapon_1, 100, 0);
    MakeEnemy(768, 120, 1, 8, 120, nebula::obj_boss_6_bomb, 200, 0);
    size_t next = 0;
    for (int32_t frame = 1; frame <= kFrames.back(); ++frame) {
        if (world.Frames(1) != 1) break;
        if (r.shipLostAt < 0 && modetest::Count(nebula::obj_player) == 0) r.shipLostAt = frame;
        if (r.boardAt < 0 && modetest::Count(nebula::obj_highscores) > 0) r.boardAt = frame;
        r.score = std::max(r.score, nebula::GetGlobal(var::score_music).Real());
        if (next < kFrames.size() && frame == kFrames[next]) r.hashes[next++] = miniworld::StateHash();
    }
    r.completed = nebula::GetGlobal(var::music_completed, musictest::kTrack).Real();
    r.killed = nebula::GetGlobal(var::enemies_killed).Real();
    return r;
}

TEST(MusicPlayback, ThreeEnemiesAndTheTrackToItsEndWithGoldenStateHashesAcrossTwoBoots) {
    const std::string recording = Recording(kFrames.back() + 10);
    const Played first = Play(recording);
    const Played second = Play(recording);
    unlink(recording.c_str());
    std::printf("ship lost at frame %d, track completed %.0f, score %.0f at most, killed %.0f, board at %d\n",
                first.shipLostAt, first.completed, first.score, first.killed, first.boardAt);
    // The game does what the mode is for: the enemies die under the fire and score, and the game ends.
    EXPECT_GT(first.score, 0);
    EXPECT_EQ(first.completed, 1) << "the ship lived to the track's end";
    EXPECT_GT(first.shipLostAt, 0);
    EXPECT_EQ(first.boardAt, first.shipLostAt + 90) << "the track's board";
    EXPECT_EQ(first.shipLostAt, second.shipLostAt);
    EXPECT_EQ(first.completed, second.completed);
    EXPECT_EQ(first.score, second.score);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], kGolden[k])
            << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first.hashes[k];
    }
}

}  // namespace
