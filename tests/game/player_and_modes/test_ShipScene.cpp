// The ship's scripted scene (ShipScene.h) in the booted game, in rm_endless_mode, under the two-minute input
// recording that ship_model.py writes for it: its state hashes at frames 60, 600 and 3600 are the committed
// golden values, and two boots give the same ones.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "ShipWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(bullets_fired);

namespace {

constexpr int32_t kRecorded = 7200;  // two minutes at 60 steps a second
constexpr std::array<int32_t, 3> kFrames = {60, 600, 3600};

// The scene's state after each of kFrames frames from the boot. A change in what the ship and its bullets
// (or the engine under them) do changes these values; the commit that changes them says why. To update: run
// this test and take the values the failure prints.
constexpr std::array<uint64_t, 3> kGolden = {0x5ed65a45b2b588ee, 0x384ee9d45dd2acc0, 0xe10536f94d923dc9};

struct SceneRun {
    std::array<uint64_t, 3> hashes{};
    int32_t frames = 0;
    double fired = 0;
};

// The scene played from the boot for frames frames.
SceneRun RunScene(const std::string& recording, int32_t frames) {
    SceneRun r;
    shiptest::World world;
    world.game().SeedFromTheFakeClock();
    if (!world.Start(recording)) {
        ADD_FAILURE() << nebulatest::Game::Log();
        return r;
    }
    const double ship = nebulatest::Game::First(nebula::obj_player)->id;
    size_t next = 0;
    while (world.frames() < frames) {
        shipscene::AtFrame(world.frames() + 1);
        if (world.Frames(1) != 1) break;
        if (next < kFrames.size() && world.frames() == kFrames[next]) {
            r.hashes[next++] = miniworld::StateHash();
            // The scene is at work: the ship flies and fires.
            EXPECT_TRUE(shiptest::Alive(ship)) << world.frames();
            EXPECT_GT(shiptest::Count(nebula::obj_bullet), 3u) << world.frames();
        }
    }
    r.frames = world.frames();
    r.fired = nebula::GetGlobal(var::bullets_fired).Real();
    EXPECT_TRUE(shiptest::Alive(ship));
    return r;
}

TEST(ShipScene, StateHashesAtFrames60600And3600AreGoldenAndTheSameWhenBootedTwice) {
    const std::string recording = shiptest::SceneRecording(kRecorded);
    // Each boot as far as the last golden frame.
    const SceneRun first = RunScene(recording, kFrames.back());
    const SceneRun second = RunScene(recording, kFrames.back());
    EXPECT_EQ(first.frames, kFrames.back());
    EXPECT_EQ(first.fired, second.fired);
    EXPECT_GT(first.fired, 15000);  // fire held most of the time, every step, with the wide patterns
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], kGolden[k]) << "state hash at frame " << kFrames[k] << ": 0x" << std::hex
                                               << first.hashes[k];
    }
}

}  // namespace
