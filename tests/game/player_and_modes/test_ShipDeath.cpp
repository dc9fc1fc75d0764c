// The ship's death and what it leaves, in the booted game (rm_endless_mode, emptied, with the room's
// controller, which has no events): the death's sound and its last after-image, a death that waits for the
// fly-in, the effect objects' lifetimes (after-images, sparks, grey trails, debris thrown out of the top, the
// ghost across a change to a menu room), the fly-off against ship_model.py, and a playback in which a
// test-made body kills the ship, whose state hashes at frames 100 and 400 are golden and the same when
// booted twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "ShipWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(hit);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(ready);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(gravity);
NEBULA_VARIABLE(win);
NEBULA_VARIABLE(start_move);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(scale);

namespace {

using nebulatest::Game;
using shiptest::Alive;
using shiptest::Count;
using shiptest::Real;
using shiptest::World;

// audio_play_sound's sound, per call, while recorded; the engine's own built-in still plays it.
std::vector<double> g_Sounds;
BuiltinProc g_EnginePlay = nullptr;
void PlaySound(RValue& r, CInstance* s, CInstance* o, int32_t argc, RValue* a) {
    g_Sounds.push_back(nebula::NumberOf(a[0]));
    g_EnginePlay(r, s, o, argc, a);
}
struct RecordSounds {
    RecordSounds() {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find("audio_play_sound", &id));
        Code_Function_Get(id, nullptr, &g_EnginePlay, nullptr, nullptr);
        Code_Function_Replace("audio_play_sound", PlaySound);
        g_Sounds.clear();
    }
    ~RecordSounds() { Code_Function_Replace("audio_play_sound", g_EnginePlay); }
};

std::set<double> Ids(int32_t object) {
    std::set<double> ids;
    for (CInstance* i : Game::Instances(object)) ids.insert(i->id);
    return ids;
}

// A booted game with the ship flown in at (512, 640) and the room's controller.
class ShipDeath : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Start());
        world_.Frames(27);
        ship_ = world_.ship();
        ASSERT_NE(ship_, nullptr);
        ASSERT_FALSE(nebula::Get(ship_, var::start_move).IsTrue());
        ASSERT_GE(nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_endless_control), 0);
    }
    // The steps an instance made between frames lives: it is there after n - 1 frames and gone after n.
    int32_t Lifetime(double id, int32_t most = 200) {
        for (int32_t n = 1; n <= most; ++n) {
            world_.Frames(1);
            if (!Alive(id)) return n;
        }
        return -1;
    }
    World world_;
    CInstance* ship_ = nullptr;
};

TEST_F(ShipDeath, TheDeathSoundsTheFirstExplosionAndLeavesALastAfterImageOnlyWithoutTheHitFlash) {
    for (int hit : {0, 1}) {
        SCOPED_TRACE(hit);
        if (hit == 1) {
            // A second ship, flown in.
            world_.Frames(10);
            ship_ = nebula::FindInstance(shipscene::CreateShip());
            ASSERT_NE(ship_, nullptr);
            world_.Frames(27);
        }
        RecordSounds sounds;
        const double x = Real(ship_, var::x), y = Real(ship_, var::y);
        const std::set<double> before = Ids(nebula::obj_player_effect);
        nebula::Set(ship_, var::hp, -1);
        nebula::Set(ship_, var::hit, hit);
        world_.Frames(1);
        EXPECT_EQ(Count(nebula::obj_player), 0u);
        EXPECT_EQ(std::count(g_Sounds.begin(), g_Sounds.end(), double(nebula::snd_explosion_1)), 1);
        std::vector<CInstance*> made;
        for (CInstance* e : Game::Instances(nebula::obj_player_effect)) {
            if (before.count(e->id) == 0) made.push_back(e);
        }
        ASSERT_EQ(made.size(), hit == 0 ? 1u : 0u);
        if (hit == 0) {
            EXPECT_EQ(Real(made[0], var::x), x);
            EXPECT_EQ(Real(made[0], var::y), y);
        }
    }
}

TEST(ShipDeathInTheFlyIn, AShipHitBelowZeroDuringTheFlyInDiesOnlyOnceTheFlyInIsOver) {
    World world;
    ASSERT_TRUE(world.Start());
    CInstance* ship = world.ship();
    ASSERT_NE(ship, nullptr);
    const double id = ship->id;
    world.Frames(3);
    ASSERT_TRUE(nebula::Get(ship, var::start_move).IsTrue());
    nebula::Set(ship, var::hp, -5);
    int32_t step = 3;
    while (Alive(id) && step < 100) {
        const bool flying = nebula::Get(ship, var::start_move).IsTrue();
        world.Frames(1);
        ++step;
        if (Alive(id)) {
            ASSERT_TRUE(flying) << "alive after its first step out of the fly-in, at step " << step;
        }
    }
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(step, 27);  // the fly-in's 26 steps, then the first step with control
}

TEST_F(ShipDeath, TheEffectsLiveTheirStepsAndDebrisThrownOutOfTheTopFallsBack) {
    // After-image (0.2 down by 0.025) and spark (1 down by 0.05), made between frames.
    EXPECT_EQ(Lifetime(nebula::InstanceCreate(nullptr, nullptr, 100, 100, nebula::obj_player_effect)), 8);
    EXPECT_EQ(Lifetime(nebula::InstanceCreate(nullptr, nullptr, 100, 100, nebula::obj_particle)), 20);
    // Grey trail marks: each step a new random fall of 0.025 to 0.075.
    std::vector<double> trails;
    for (int i = 0; i < 300; ++i)
        trails.push_back(nebula::InstanceCreate(nullptr, nullptr, 100 + i, 100, nebula::obj_particle_gray_effect));
    std::vector<int32_t> lives(trails.size(), -1);
    for (int32_t n = 1; n <= 60; ++n) {
        world_.Frames(1);
        for (size_t i = 0; i < trails.size(); ++i) {
            if (lives[i] < 0 && !Alive(trails[i])) lives[i] = n;
        }
    }
    const auto [shortest, longest] = std::minmax_element(lives.begin(), lives.end());
    EXPECT_GE(*shortest, 14);
    EXPECT_LE(*longest, 40);
    EXPECT_LT(*shortest, *longest);  // the falls are random
    // A piece of debris thrown straight up out of the room lives on, falls back in and goes below the bottom.
    const double gore = nebula::InstanceCreate(nullptr, nullptr, 512, 20, nebula::obj_invader_gore);
    CInstance* g = nebula::FindInstance(gore);
    ASSERT_NE(g, nullptr);
    nebula::Set(g, var::direction, 90);
    nebula::Set(g, var::speed, 10);
    nebula::Set(g, var::gravity, 0.25);
    const double bottom = Real(g, var::room_height);
    bool above = false, back = false;
    double last = 20;
    for (int32_t n = 0; n < 400 && Alive(gore); ++n) {
        world_.Frames(1);
        if (!Alive(gore)) break;
        last = Real(g, var::y);
        above = above || last < -40;
        back = back || (above && last > 0 && last < bottom);
    }
    EXPECT_TRUE(above);
    EXPECT_TRUE(back);
    EXPECT_FALSE(Alive(gore));
    EXPECT_GT(last, bottom - 40);  // last seen near the bottom: it left there
}

// The ghost loses 0.01 of alpha a step from 1, in single precision as the engine keeps image_alpha: after 100
// steps that leaves 6.6e-7, still above 0, so it goes in its 101st Step. Being persistent it goes on fading
// in rm_menu, which is no play room.
TEST_F(ShipDeath, TheGhostFadesForAHundredStepsAndSurvivesAChangeToAMenuRoom) {
    nebula::Set(ship_, var::hp, -1);
    world_.Frames(1);
    ASSERT_EQ(Count(nebula::obj_death), 1u);
    const double ghost = Game::Instances(nebula::obj_death).front()->id;
    int32_t steps = 0;
    while (Alive(ghost) && steps < 200) {
        if (steps == 10) nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_menu});
        world_.Frames(1);
        ++steps;
        if (steps == 12) {
            ASSERT_EQ(Game::Room(), nebula::rm_menu);
            ASSERT_TRUE(Alive(ghost));
            // The frame that changes the room runs no Step: 11 Steps so far.
            EXPECT_NEAR(Real(nebula::FindInstance(ghost), var::image_alpha), 0.89, 1e-6);
        }
    }
    EXPECT_EQ(steps, 102);  // 101 Steps and the room change
}

// ----------------------------------------------------------------- the playback

constexpr int32_t kBodyFrame = 80;  // the body appears on the ship in this frame
constexpr std::array<int32_t, 2> kFrames = {100, 400};

// The playback's state after each of kFrames frames from the boot: the ship's scene (ShipScene.h) with its
// recording, the endless controller present, and at kBodyFrame an enemy body (obj_enemy_1) of atk 500 on the
// ship (its type's set-up held back), which the test takes away once the ship is dead, so that what follows is the death's alone. A
// change in the death, its effects or the engine under them changes these values; the commit that changes
// them says why. To update: run this test and take the values the failure prints.
constexpr std::array<uint64_t, 2> kGolden = {0xc4c18e5cd5a617f7, 0x1dab7460fb87c249};

struct DeathRun {
    std::array<uint64_t, 2> hashes{};
    int32_t diedAt = -1;
    size_t ghosts = 0;
};

DeathRun RunDeath(const std::string& recording) {
    DeathRun r;
    World world;
    world.game().SeedFromTheFakeClock();
    if (!world.Start(recording)) {
        ADD_FAILURE() << Game::Log();
        return r;
    }
    nebula::InstanceCreate(nullptr, nullptr, 0, 0, nebula::obj_endless_control);
    const double ship = Game::First(nebula::obj_player)->id;
    double body = -1;
    size_t next = 0;
    while (world.frames() < kFrames.back()) {
        shipscene::AtFrame(world.frames() + 1);
        if (world.frames() + 1 == kBodyFrame) {
            CInstance* s = nebula::FindInstance(ship);
            body = nebula::InstanceCreate(nullptr, nullptr, Real(s, var::x), Real(s, var::y), nebula::obj_enemy_1);
            CInstance* b = nebula::FindInstance(body);
            // Its type's set-up (Alarm 0) held back: the body is as the test makes it.
            nebula::Set(b, var::alarm, 0, -1);
            nebula::Set(b, var::scale, 1);
            nebula::Set(b, var::hp, 100);
            nebula::Set(b, var::atk, 500);
            nebula::Set(b, var::ready, 1);
        }
        if (world.Frames(1) != 1) break;
        if (r.diedAt < 0 && !Alive(ship)) {
            r.diedAt = world.frames();
            r.ghosts = Count(nebula::obj_death);
            CInstance* b = nebula::FindInstance(body);
            if (b != nullptr) nebula::Call(b, b, fn::instance_destroy);
        }
        if (next < kFrames.size() && world.frames() == kFrames[next]) r.hashes[next++] = miniworld::StateHash();
    }
    return r;
}

TEST(ShipDeathPlayback, ABodyKillsTheShipAndTheStateHashesAtFrames100And400AreGoldenAndTheSameWhenBootedTwice) {
    const std::string recording = shiptest::SceneRecording(kFrames.back() + 10);
    const DeathRun first = RunDeath(recording);
    const DeathRun second = RunDeath(recording);
    // Hit in the body's frame, dead in the next Step.
    EXPECT_EQ(first.diedAt, kBodyFrame + 1);
    EXPECT_EQ(first.ghosts, 1u);
    EXPECT_EQ(second.diedAt, first.diedAt);
    for (size_t k = 0; k < kFrames.size(); ++k) {
        SCOPED_TRACE(kFrames[k]);
        EXPECT_EQ(first.hashes[k], second.hashes[k]);
        EXPECT_EQ(first.hashes[k], kGolden[k]) << "state hash at frame " << kFrames[k] << ": 0x" << std::hex
                                               << first.hashes[k];
    }
}

}  // namespace
