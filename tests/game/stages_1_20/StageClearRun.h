// A stage cleared from scripted input alone, in the booted game from a seed on the fake clock (StageWorld.h
// with the ship left as the game makes it): stage_playback.py writes the recording (nothing held through
// the start-up, then fire held and the ship swept about the middle of the room), the start-up runs to the
// splash screen, the ship is strengthened with scr_free_xp, the level is entered as the menus enter it,
// and the frames run until the won level's fly-off has started the next level and its wave 0 is made.
// Nothing is set on the ship or the enemies after the start.
//
// The named moments, each with the state hash at the end of its frame: "start" (frame 0), "wave <n>" at
// each wave's creation (the closing wave's frame is the one that wins), "completed" when the ship has
// recorded the won level (its completed flag, set as it calls scr_level_completed), and "level <n+1> wave 0"
// at the next level's frame 0.
//
//     stagetest::ClearRun run{.level = 0, .xp = 20000};
//     const stagetest::Cleared first = stagetest::Play(run), second = stagetest::Play(run);
//     stagetest::Compare(first, second, kGolden);  // two boots alike, and the committed values
//
// Links as StageWorld.h says. One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "StageWorld.h"
#include "support/StateHash.h"

NEBULA_FUNCTION(scr_free_xp);
NEBULA_FUNCTION(scr_level_completed);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(completed);
NEBULA_VARIABLE(rank);

namespace stagetest {

// The start-up's frames, to the splash screen.
constexpr int32_t kClearStartUp = 310;

struct ClearRun {
    double level = 0;
    // Experience given before the level (0: none); settle frames let the rank rise from it.
    double xp = 0;
    int32_t settle = 60;
    // Frames of the level at most, up to the next level's frame 0.
    int32_t frames = 8000;
};

// A named moment and the state hash at the end of its frame.
struct Moment {
    std::string name;
    int32_t frame;
    uint64_t hash;
};
struct Cleared {
    std::vector<Moment> moments;
    bool cleared = false;  // the next level's wave 0 was reached
    double rank = 0;       // the rank the level was played at
    int32_t completedFrame = -1;
    // global.level_completed[level] at the next level's start, and whether scr_level_completed (which
    // writes it) is built (RecorderBuilt).
    double levelCompleted = 0;
    bool recorderBuilt = false;
};

// Whether scr_level_completed records a level: called once with global.level at level and its entry 0,
// after which both are put back as they were (the run's last moment is taken before).
inline bool RecorderBuilt(double level) {
    const nebula::Value was = nebula::GetGlobal(var::level), entry = nebula::GetGlobal(var::level_completed, level);
    nebula::SetGlobal(var::level, level);
    nebula::SetGlobal(var::level_completed, level, 0);
    nebula::Call(nullptr, nullptr, fn::scr_level_completed);
    const bool built = nebula::GetGlobal(var::level_completed, level).Real() == 1;
    nebula::SetGlobal(var::level_completed, level, entry);
    nebula::SetGlobal(var::level, was);
    return built;
}

// One boot playing run. eachFrame, when given, runs after every frame of the level (checks of a test's own).
inline Cleared Play(const ClearRun& run, const std::function<void(StageWorld&)>& eachFrame = {}) {
    Cleared out;
    StageOptions options;
    options.sturdy = false;
    options.seeded = true;
    options.lead = kClearStartUp;
    StageWorld world;
    const std::string recording = world.game().folder() + "/clear.rec";  // removed with the game's folder
    options.line = {"quillrun", "-playback", recording};
    const RunResult written = RunProgram(
        support::Python(), support::SourceDir() + "/tests/game/stages_1_20/stage_playback.py " + recording + " " +
                               std::to_string(kClearStartUp + run.settle) + " " + std::to_string(run.frames + 10));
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
        CInstance* ctl = StageWorld::Controller();
        if (ctl == nullptr) {
            ADD_FAILURE() << "no controller at frame " << n;
            return out;
        }
        if (StageWorld::Wave() < wave) {
            // The room started again (the controller placed in it is made anew, with the same id): the next
            // level after the fly-off, or the same one after a loss.
            const double level = nebula::GetGlobal(var::level).Real();
            if (level != run.level + 1 || StageWorld::Wave() != 0) {
                ADD_FAILURE() << "at frame " << n << " level " << level << " wave " << StageWorld::Wave()
                              << " started (the ship was lost?)";
                return out;
            }
            out.moments.push_back({"level " + Number(level) + " wave 0", n, miniworld::StateHash()});
            out.cleared = true;
            out.levelCompleted = nebula::GetGlobal(var::level_completed, run.level).Real();
            out.recorderBuilt = RecorderBuilt(run.level);
            return out;
        }
        if (StageWorld::Wave() != wave) {
            wave = StageWorld::Wave();
            out.moments.push_back({"wave " + Number(wave), n, miniworld::StateHash()});
        }
        // The ship records the won level once (its completed flag; scr_level_completed writes the table).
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
        if (eachFrame) eachFrame(world);
        if (::testing::Test::HasFatalFailure()) return out;
    }
    ADD_FAILURE() << "level " << run.level << " not left after " << run.frames << " frames (wave " << wave << ")";
    return out;
}

// Two plays alike, frame by frame and hash by hash, and the first equal to the committed moments; the
// values to commit are printed on a mismatch.
inline void Compare(const Cleared& first, const Cleared& second, const std::vector<Moment>& golden) {
    ASSERT_TRUE(first.cleared);
    ASSERT_TRUE(second.cleared);
    ASSERT_EQ(first.moments.size(), second.moments.size());
    for (size_t k = 0; k < first.moments.size(); ++k) {
        SCOPED_TRACE(first.moments[k].name);
        EXPECT_EQ(first.moments[k].name, second.moments[k].name);
        EXPECT_EQ(first.moments[k].frame, second.moments[k].frame);
        EXPECT_EQ(first.moments[k].hash, second.moments[k].hash);
    }
    std::string all;
    for (const Moment& m : first.moments) {
        char line[112];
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

}  // namespace stagetest
