// Stage 6 cleared from scripted input alone, as StageClearRun.h plays a level but from a recording that
// sweeps the whole width of the room (stages_6_15_playback.py; the middle sweep leaves wave 3's obj_enemy_4
// at x 64 standing): a ship strengthened with scr_free_xp, fire held; played twice, with the same moments
// and state hashes in both boots and equal to the committed ones: each wave's creation, the ship's record of
// the won level in the closing wave's frame, and stage 7's wave 0 after the fly-off. Nothing is set on the
// ship or the enemies after the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StageClearRun.h"

namespace {

using nebulatest::Game;
using stagetest::Cleared;
using stagetest::ClearRun;
using stagetest::Moment;
using stagetest::StageWorld;

// StageClearRun.h's Play with the whole-width recording.
Cleared PlaySwept(const ClearRun& run) {
    Cleared out;
    stagetest::StageOptions options;
    options.sturdy = false;
    options.seeded = true;
    options.lead = stagetest::kClearStartUp;
    StageWorld world;
    const std::string recording = world.game().folder() + "/clear.rec";  // removed with the game's folder
    options.line = {"quillrun", "-playback", recording};
    const RunResult written =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/stages_1_20/stages_6_15_playback.py " +
                                          recording + " " + std::to_string(stagetest::kClearStartUp + run.settle) +
                                          " " + std::to_string(run.frames + 10));
    EXPECT_EQ(written.code, 0) << written.out;
    world.Configure(options);
    if (!world.Boot()) {
        ADD_FAILURE() << "the game did not start";
        return out;
    }
    EXPECT_EQ(Game::Room(), nebula::rm_splash_screen);
    if (run.xp > 0) nebula::Call(nullptr, nullptr, fn::scr_free_xp, {run.xp});
    world.game().Frames(run.settle);
    out.rank = nebula::GetGlobal(var::rank).Real();
    if (!world.Enter(run.level)) {
        ADD_FAILURE() << "level " << run.level << " not entered";
        return out;
    }
    out.moments.push_back({"start", 0, miniworld::StateHash()});
    double wave = StageWorld::Wave();
    bool completed = false;
    for (int32_t n = 1; n <= run.frames; ++n) {
        if (world.Step() != 1) {
            ADD_FAILURE() << "the game ended at frame " << n;
            return out;
        }
        if (StageWorld::Controller() == nullptr) {
            ADD_FAILURE() << "no controller at frame " << n;
            return out;
        }
        if (StageWorld::Wave() < wave) {
            const double level = nebula::GetGlobal(var::level).Real();
            if (level != run.level + 1 || StageWorld::Wave() != 0) {
                ADD_FAILURE() << "at frame " << n << " level " << level << " wave " << StageWorld::Wave()
                              << " started (the ship was lost?)";
                return out;
            }
            out.moments.push_back({"level " + stagetest::Number(level) + " wave 0", n, miniworld::StateHash()});
            out.cleared = true;
            out.levelCompleted = nebula::GetGlobal(var::level_completed, run.level).Real();
            out.recorderBuilt = stagetest::RecorderBuilt(run.level);
            return out;
        }
        if (StageWorld::Wave() != wave) {
            wave = StageWorld::Wave();
            out.moments.push_back({"wave " + stagetest::Number(wave), n, miniworld::StateHash()});
        }
        CInstance* ship = Game::First(nebula::obj_player);
        if (!completed && ship != nullptr && nebula::Get(ship, var::completed).Real() == 1) {
            completed = true;
            out.completedFrame = n;
            out.moments.push_back({"completed", n, miniworld::StateHash()});
        }
        if (ship == nullptr && !(StageWorld::Win() > 0.5)) {
            ADD_FAILURE() << "the ship was lost at frame " << n << " in wave " << wave;
            return out;
        }
    }
    ADD_FAILURE() << "level " << run.level << " not left after " << run.frames << " frames (wave " << wave << ")";
    return out;
}

// A change in what the stages, enemies, pickups, the ship or its bullets do (or the engine under them)
// changes these; the commit that changes them says why. To update: run this test and take the values the
// failure prints.
const std::vector<Moment> kStage6 = {
    {"start", 0, 0x23eced82ab6fe4b8},        {"wave 1", 768, 0xd3b6dd5cfbd9c1a4},
    {"wave 2", 1284, 0x62bb469a53ebf43d},    {"wave 3", 3651, 0xdf6d2011043aec8b},
    {"wave 4", 5811, 0xef3a7479ec17f0a4},    {"wave 5", 6524, 0xd47c2603fb4df5ee},
    {"completed", 6524, 0xd47c2603fb4df5ee}, {"level 7 wave 0", 6637, 0x147f1c09ac05a8d5}};

TEST(StageClear, Stage6IsWonAndStage7StartsWithItsWave0) {
    const ClearRun run{6, 60000, 60, 8000};
    const Cleared first = PlaySwept(run);
    const Cleared second = PlaySwept(run);
    stagetest::Compare(first, second, kStage6);
    ASSERT_GE(first.moments.size(), 3u);
    const Moment& closing = first.moments[first.moments.size() - 3];
    EXPECT_EQ(closing.name, "wave 5");
    EXPECT_EQ(first.completedFrame, closing.frame);
    EXPECT_EQ(first.moments.back().name, "level 7 wave 0");
    EXPECT_EQ(first.levelCompleted, first.recorderBuilt ? 1 : 0);
}

}  // namespace
