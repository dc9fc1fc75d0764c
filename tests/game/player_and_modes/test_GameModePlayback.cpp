// A playback in level mode with the level controller's own events: the ship steered and firing by the
// recording ship_model.py writes for the ship's scene, killed twice (its hp set below 0 at frames 150 and
// 450 of the room, so that it dies in its own Step with the burst and the shake pulse), each loss counted down and
// ended by the controller's Alarm 0 with the rank given back and the room restarted. The state hashes at
// frames 200 (counting down), 500 (counting down again) and 700 (the third attempt) are golden and the same
// when booted twice. The score modes' own ends of a game (their Alarm 0) are not in the block yet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

#include "ModeWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(hp);

namespace {

using modetest::World;
using nebulatest::Game;

constexpr std::array<int32_t, 2> kDeaths = {150, 450};
constexpr std::array<int32_t, 3> kFrames = {200, 500, 700};

// A change in the controllers, the ship, its death or the engine under them changes these values; the
// commit that changes them says why. To update: run this test and take the values the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0x15d5dce5c258ae1d, 0x9ae951b27d251145, 0x5a1832b1b9f455c0};

std::string Recording(int32_t frames) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_mode_playback.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/ship_model.py scene " +
                                          path + " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    return path;
}

struct PlayRun {
    std::array<uint64_t, 3> hashes{};
    int restarts = 0;
};

PlayRun Play(const std::string& recording) {
    PlayRun r;
    World world;
    world.Seeded();
    if (!world.Start(nebulatest::Store::kAbsent, false, {"quillrun", "-playback", recording})) {
        ADD_FAILURE() << Game::Log();
        return r;
    }
    if (!world.Enter(nebula::rm_level_mode)) {
        ADD_FAILURE() << "not in the level room";
        return r;
    }
    int32_t frame = 0;                          // frames since the room was entered
    const int saves = modetest::g_Noted.saves;  // one more at every start of the room
    size_t next = 0;
    while (frame < kFrames.back()) {
        for (const int32_t d : kDeaths) {
            if (frame == d) {
                CInstance* ship = Game::First(nebula::obj_player);
                if (ship != nullptr) nebula::Set(ship, var::hp, -1);
            }
        }
        if (world.Frames(1) != 1) break;
        ++frame;
        if (next < kFrames.size() && frame == kFrames[next]) r.hashes[next++] = miniworld::StateHash();
    }
    r.restarts = modetest::g_Noted.saves - saves;
    return r;
}

TEST(GameModePlayback, TwoLostLevelsRestartedAndTheStateHashesAtFrames200500And700AreGoldenAndTheSameWhenBootedTwice) {
    const std::string recording = Recording(kFrames.back() + 10);
    const PlayRun first = Play(recording);
    const PlayRun second = Play(recording);
    unlink(recording.c_str());
    EXPECT_EQ(first.restarts, 2);
    EXPECT_EQ(second.restarts, 2);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], kGolden[k])
            << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first.hashes[k];
    }
}

}  // namespace
