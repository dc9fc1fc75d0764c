// A co-op game played back, seeded from the fake clock: the recording that coop_playback.py writes gives
// the keyboard (Z pressed every 40 frames, the arrows weaving), and the test sets the pads frame by frame,
// since playback reads none: pad 1's first face button joins player 2 once player 1 has joined by Z, pad
// 2's starts the game, and then pad 1 flies the blue ship with its stick in turns of 90 frames and holds
// fire but for one frame in 50. Both ships fly and fire on their own devices; no enemy comes. The state
// hashes at frames 300 and 900 of the room are golden and the same when booted twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "CoopWorld.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(player_controls);

namespace {

using cooptest::Count;
using cooptest::Pads;
using cooptest::PadState;
using cooptest::Real;
using cooptest::World;
using nebulatest::Game;

constexpr std::array<int32_t, 2> kFrames = {300, 900};
constexpr int32_t kJoin = 60, kStart = 75;  // room frames of the pads' presses

// A change in the co-op lobby or controller, the ship, its bullets and effects, or the engine under them
// changes these values; the commit that changes them says why. To update: run this test and take the values
// the failure prints.
constexpr std::array<uint64_t, 2> kGolden = {0xef9606df4af9d178, 0x793465dbf192495c};

std::string Recording(int32_t frames) {
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_coop_playback.rec";
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/player_and_modes/coop_playback.py " + path +
                                          " " + std::to_string(frames));
    EXPECT_EQ(run.code, 0) << run.out;
    return path;
}

// The pads in room frame n.
Pads PadsAt(int32_t n) {
    if (n == kJoin) return {{1, PadState(menutest::kFace1)}};
    if (n == kStart) return {{2, PadState(menutest::kFace1)}};
    if (n <= kStart + 30) return {};
    static constexpr double kTurns[4][2] = {{-1, 0}, {1, 1}, {1, 0}, {-1, -1}};  // x, y up
    const double* t = kTurns[(n / 90) % 4];
    return {{1, PadState(n % 50 == 0 ? 0 : menutest::kFace1, t[0], t[1])}};
}

struct Played {
    std::array<uint64_t, 2> hashes{};
    int32_t joinedAt = -1, startedAt = -1;
    double firstMoved = 0, secondMoved = 0;
    int firstAttempts = 0, secondAttempts = 0;
    size_t ships = 0;
};

Played Play(const std::string& recording) {
    Played r;
    World world;
    if (!world.Start({"quillrun", "-playback", recording}, true)) {
        ADD_FAILURE() << Game::Log();
        return r;
    }
    if (!world.Enter(nebula::rm_coop_mode)) {
        ADD_FAILURE() << "not in the co-op room";
        return r;
    }
    size_t next = 0;
    double ids[2] = {-1, -1}, lowX[2] = {1e9, 1e9}, highX[2] = {-1e9, -1e9};
    for (int32_t frame = 1; frame <= kFrames.back(); ++frame) {
        if (world.PlaybackFrame(PadsAt(frame)) != 1) break;
        if (CInstance* lobby = Game::First(nebula::obj_coop_init);
            lobby != nullptr && r.joinedAt < 0 && nebula::Get(lobby, var::player_controls, 0).Real() == 0) {
            r.joinedAt = frame;
        }
        const std::vector<CInstance*> ships = Game::Instances(nebula::obj_player);
        if (r.startedAt < 0 && ships.size() == 2) {
            r.startedAt = frame;
            for (int i = 0; i < 2; ++i) ids[i] = Real(ships[static_cast<size_t>(i)], var::id);
        }
        for (CInstance* s : ships) {
            const int i = Real(s, var::id) == ids[0] ? 0 : 1;
            lowX[i] = std::min(lowX[i], Real(s, var::x));
            highX[i] = std::max(highX[i], Real(s, var::x));
        }
        if (next < kFrames.size() && frame == kFrames[next]) r.hashes[next++] = miniworld::StateHash();
    }
    r.ships = Count(nebula::obj_player);
    r.firstMoved = highX[0] - lowX[0];
    r.secondMoved = highX[1] - lowX[1];
    r.firstAttempts = cooptest::g_Noted.attempts[ids[0]];
    r.secondAttempts = cooptest::g_Noted.attempts[ids[1]];
    return r;
}

TEST(CoopPlayback, TwoShipsOnTheKeyboardAndPad1FlyAndFireWithGoldenStateHashesAcrossTwoBoots) {
    const std::string recording = Recording(kFrames.back() + 100);
    const Played first = Play(recording);
    const Played second = Play(recording);
    unlink(recording.c_str());
    std::printf("joined at %d, started at %d, moved %.0f and %.0f, attempts %d and %d\n", first.joinedAt,
                first.startedAt, first.firstMoved, first.secondMoved, first.firstAttempts, first.secondAttempts);
    // The game the input makes: player 1 joins by Z before pad 1's press, pad 2 starts, both ships play on.
    EXPECT_GT(first.joinedAt, 0);
    EXPECT_LT(first.joinedAt, kJoin);
    EXPECT_EQ(first.startedAt, kStart);
    EXPECT_EQ(first.ships, 2u);
    EXPECT_GT(first.firstMoved, 100);
    EXPECT_GT(first.secondMoved, 100);
    EXPECT_GT(first.firstAttempts, 100);
    EXPECT_GT(first.secondAttempts, 100);
    EXPECT_EQ(first.startedAt, second.startedAt);
    EXPECT_EQ(first.firstAttempts, second.firstAttempts);
    EXPECT_EQ(first.secondAttempts, second.secondAttempts);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], kGolden[k])
            << "state hash at frame " << kFrames[k] << ": 0x" << std::hex << first.hashes[k];
    }
}

}  // namespace
