// A five-minute endless run played back from the recording endless_model.py writes (Z held, the ship
// weaving), seeded from the fake clock: the spawner's tiers, the enemies' patterns, shots and deaths under the
// ship's fire, the drops, and any lost run's end and restart by a new press of Z. The state hashes at frames
// 600, 6000 and 18000 of the room are golden and the same when booted twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ModeWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(endless_timer);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);

namespace {

using modetest::World;
using nebulatest::Game;

constexpr std::array<int32_t, 3> kFrames = {600, 6000, 18000};

// A change in endless mode, its enemies, the ship, the pick-ups or the engine under them changes these values;
// the commit that changes them says why. To update: run this test and take the values the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0xfc8b1dc2b8b4aa59, 0x463a90919ea897db, 0x8500b32f643c677c};

std::string Recording(int32_t frames) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_endless_playback.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/endless_model.py playback " +
                                          path + " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    return path;
}

struct Played {
    std::array<uint64_t, 3> hashes{};
    double killed = 0, best = 0;
    int maxEnemies = 0, runs = 1;
};

Played Play(const std::string& recording) {
    Played r;
    World world;
    world.Seeded();
    if (!world.Start(nebulatest::Store::kAbsent, false, {"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return r;
    }
    if (!world.Enter(nebula::rm_endless_mode)) {
        ADD_FAILURE() << "not in the endless room";
        return r;
    }
    const int saves = modetest::g_Noted.saves;
    size_t next = 0;
    for (int32_t frame = 1; frame <= kFrames.back(); ++frame) {
        if (world.Frames(1) != 1) break;
        r.maxEnemies = std::max(r.maxEnemies, static_cast<int>(modetest::Count(nebula::obj_endless_enemy)));
        if (next < kFrames.size() && frame == kFrames[next]) r.hashes[next++] = miniworld::StateHash();
    }
    r.killed = nebula::GetGlobal(var::enemies_killed).Real();
    r.best = nebula::GetGlobal(var::highscore_endless).Real();
    r.runs = 1 + (modetest::g_Noted.saves - saves) / 2;  // a save at the end of a run and one at the next start
    return r;
}

TEST(EndlessPlayback, FiveMinutesOfWeavingFireHaveGoldenStateHashesAtFrames600600018000AcrossTwoBoots) {
    const std::string recording = Recording(kFrames.back() + 10);
    const Played first = Play(recording);
    const Played second = Play(recording);
    unlink(recording.c_str());
    // The run does what the mode is for: enemies come, die under the fire and score.
    EXPECT_GT(first.maxEnemies, 3);
    EXPECT_GT(first.killed, 20);
    EXPECT_GT(first.best, 0);
    std::printf("enemies at most %d, killed %.0f, best %.0f, runs %d\n", first.maxEnemies, first.killed, first.best,
                first.runs);
    EXPECT_EQ(first.runs, second.runs);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], kGolden[k])
            << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first.hashes[k];
    }
}

}  // namespace
