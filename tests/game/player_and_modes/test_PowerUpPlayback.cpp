// A playback in which the ship flies into a falling triple shot: the recording and the frame of the touch
// come from powerup_model.py (the ship's course from ship_model.py, the two boxes as the engine computes
// them). The grab happens in that frame's collision pass, so the End Step's volley of the same frame is
// already the triple's three shots. State hashes at frames 100 and 400 are golden and the same when booted
// twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

#include "ShipWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(time);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(bbox_left);
NEBULA_VARIABLE(bbox_top);
NEBULA_VARIABLE(bbox_right);
NEBULA_VARIABLE(bbox_bottom);

namespace {

using nebula::GetGlobal;
using shiptest::World;

constexpr double kPickupX = 512, kPickupY = 490;
constexpr std::array<int32_t, 2> kFrames = {100, 400};
// A change in the pick-ups, the ship or the engine under them changes these values; the commit that changes
// them says why. To update: run this test and take the values the failure prints.
constexpr std::array<uint64_t, 2> kGolden = {0xf0a2d41a9b8697f0, 0xe88ca27f5d5c29f3};

std::string ModelRun(const std::string& args) {
    const RunResult run = RunProgram(support::Python(),
                                     support::SourceDir() + "/tests/game/player_and_modes/powerup_model.py " + args);
    EXPECT_EQ(run.code, 0) << run.out;
    return run.out;
}

struct Grab {
    int32_t step = -1;
    std::array<double, 4> shipBox{};
};
Grab ModelGrab() {
    std::istringstream out(ModelRun("grab " + std::to_string(kPickupX) + " " + std::to_string(kPickupY)));
    Grab g;
    std::string word;
    out >> word >> g.step;
    double pick[4];
    out >> word >> pick[0] >> pick[1] >> pick[2] >> pick[3];
    for (double& v : g.shipBox) out >> v;
    return g;
}

struct Flight {
    int32_t grabStep = -1;
    std::array<double, 4> shipBox{};
    int bulletsBefore = -1, bulletsAtGrab = -1;
    std::array<uint64_t, 2> hashes{};
};

Flight Play(const std::string& recording) {
    Flight r;
    World world;
    world.game().SeedFromTheFakeClock();
    if (!world.Start(recording)) {
        ADD_FAILURE() << "no scene";
        return r;
    }
    nebula::Set(world.ship(), var::rof, 0);  // a volley every step that Z is held
    const double pickup = nebula::InstanceCreate(nullptr, nullptr, kPickupX, kPickupY, nebula::obj_powerup_triple_shot);
    nebula::SetTarget(pickup, var::time, 10);
    nebula::SetTarget(pickup, var::infinite_powerup, 0);
    size_t next = 0;
    for (int32_t step = 1; step <= kFrames.back(); ++step) {
        const double fired = GetGlobal(var::bullets_fired).Real();
        if (world.Frames(1) != 1) break;
        const int shots = static_cast<int>(GetGlobal(var::bullets_fired).Real() - fired);
        if (r.grabStep < 0 && !shiptest::Alive(pickup)) {
            r.grabStep = step;
            r.bulletsAtGrab = shots;
            CInstance* ship = world.ship();
            if (ship != nullptr) {
                r.shipBox = {nebula::Get(ship, var::bbox_left).Real(), nebula::Get(ship, var::bbox_top).Real(),
                             nebula::Get(ship, var::bbox_right).Real(), nebula::Get(ship, var::bbox_bottom).Real()};
            }
            EXPECT_EQ(GetGlobal(var::powerup).Real(), 1) << "gone by the touch, not below the room";
            EXPECT_EQ(GetGlobal(var::powerups_grabbed).Real(), 1);
        } else if (r.grabStep < 0) {
            r.bulletsBefore = shots;
        }
        if (next < kFrames.size() && world.frames() == kFrames[next]) r.hashes[next++] = miniworld::StateHash();
    }
    return r;
}

TEST(PowerUpPlayback, TheShipTouchesAFallingTripleShotInTheFrameTheModelGivesAndHashesAreGoldenAcrossTwoBoots) {
    const std::string recording = testing::TempDir() + std::to_string(getpid()) + "_powerup_playback.rec";
    ModelRun("playback " + recording);
    const Grab model = ModelGrab();
    ASSERT_GT(model.step, 0) << "the model's ship never meets the pick-up";

    const Flight first = Play(recording);
    EXPECT_EQ(first.grabStep, model.step);
    // The ship's box in that frame (after the End Step, which keeps it in the room: no bound acts here).
    EXPECT_EQ(first.shipBox, model.shipBox);
    EXPECT_EQ(first.bulletsBefore, 1) << "the single shot in the frame before";
    EXPECT_EQ(first.bulletsAtGrab, 3) << "the triple's volley in the End Step of the touch's frame";

    const Flight second = Play(recording);
    EXPECT_EQ(second.grabStep, first.grabStep);
    EXPECT_EQ(second.hashes, first.hashes) << "two boots differ";
    for (size_t i = 0; i < kFrames.size(); ++i) {
        EXPECT_EQ(first.hashes[i], kGolden[i]) << "frame " << kFrames[i] << ": 0x" << std::hex << first.hashes[i];
    }
    unlink(recording.c_str());
}

}  // namespace
