// A five-minute wave run played back from the recording wave_model.py writes (Z held, the ship weaving),
// seeded from the fake clock: the formations and the boss waves one after another as each is shot down or
// leaves at the bottom, the enemies' patterns and the bosses' weapons, the drops, and any lost run's end and
// restart by a new press of Z. The run reaches the first boss wave; the state hashes at frames 600, 6000 and
// 18000 of the room are golden and the same when booted twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ModeWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(wave);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(highscore_wave);

namespace {

using modetest::World;
using nebulatest::Game;

constexpr std::array<int32_t, 3> kFrames = {600, 6000, 18000};

// A change in wave mode, its enemies, the ship, the pick-ups, the enemy weapons or the engine under them
// changes these values; the commit that changes them says why. To update: run this test and take the values
// the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0xa1b1526c6f8ed745, 0x407b47d9a1b4bdf3, 0xeed649d762eebacc};

std::string Recording(int32_t frames) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_wave_playback.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/wave_model.py playback " +
                                          path + " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    return path;
}

struct Played {
    std::array<uint64_t, 3> hashes{};
    double killed = 0, best = 0, topWave = -1;
    int runs = 1;
};

Played Play(const std::string& recording) {
    Played r;
    World world;
    world.Seeded();
    if (!world.Start(nebulatest::Store::kAbsent, false, {"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return r;
    }
    if (!world.Enter(nebula::rm_wave_mode)) {
        ADD_FAILURE() << "not in the wave room";
        return r;
    }
    const int saves = modetest::g_Noted.saves;
    size_t next = 0;
    for (int32_t frame = 1; frame <= kFrames.back(); ++frame) {
        if (world.Frames(1) != 1) break;
        if (CInstance* ctl = World::Controller(nebula::obj_wave_control)) {
            r.topWave = std::max(r.topWave, modetest::Real(ctl, var::wave));
        }
        if (next < kFrames.size() && frame == kFrames[next]) r.hashes[next++] = miniworld::StateHash();
    }
    r.killed = nebula::GetGlobal(var::enemies_killed).Real();
    r.best = nebula::GetGlobal(var::highscore_wave).Real();
    r.runs = 1 + (modetest::g_Noted.saves - saves) / 2;  // a save at the end of a run and one at the next start
    return r;
}

TEST(WavePlayback, FiveMinutesOfWeavingFireReachTheFirstBossWaveWithGoldenStateHashesAcrossTwoBoots) {
    const std::string recording = Recording(kFrames.back() + 10);
    const Played first = Play(recording);
    const Played second = Play(recording);
    unlink(recording.c_str());
    // The run does what the mode is for: waves come, die under the fire and score.
    EXPECT_GE(first.topWave, 4);
    EXPECT_GT(first.killed, 10);
    EXPECT_GT(first.best, 0);
    std::printf("wave %.0f at most, killed %.0f, best %.0f, runs %d\n", first.topWave, first.killed, first.best,
                first.runs);
    EXPECT_EQ(first.runs, second.runs);
    EXPECT_EQ(first.topWave, second.topWave);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], kGolden[k])
            << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first.hashes[k];
    }
}

}  // namespace
