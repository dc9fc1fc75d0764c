// The tutorial and stage 1 cleared from scripted input alone (StageClearRun.h): a ship strengthened with
// scr_free_xp, fire held and swept about the middle of the room; each played twice, with the same moments
// and state hashes in both boots and equal to the committed ones. The won level is recorded by the ship in
// the closing wave's frame, and the next level's wave 0 comes after the fly-off.
#include <gtest/gtest.h>

#include <vector>

#include "StageClearRun.h"

namespace {

using stagetest::Moment;

void Check(const stagetest::ClearRun& run, const std::vector<Moment>& golden) {
    const stagetest::Cleared first = stagetest::Play(run);
    const stagetest::Cleared second = stagetest::Play(run);
    stagetest::Compare(first, second, golden);
    ASSERT_GE(first.moments.size(), 3u);
    // The closing wave and the ship's record of the won level in one frame, before the next level.
    const Moment& closing = first.moments[first.moments.size() - 3];
    EXPECT_EQ(first.completedFrame, closing.frame);
    // scr_level_completed writes the table once it is built; until then its stub leaves the entry 0.
    EXPECT_EQ(first.levelCompleted, first.recorderBuilt ? 1 : 0);
}

// A change in what the stages, enemies, pickups, the ship or its bullets do (or the engine under them)
// changes these; the commit that changes them says why. To update: run this test and take the values the
// failure prints.
const std::vector<Moment> kTutorial = {
    {"start", 0, 0x4c2eb4494b2664ad},        {"wave 1", 270, 0x25ed3a35cef7942f},
    {"wave 2", 410, 0x279bdf88b6b1346c},     {"wave 3", 636, 0xa12d68a7879f2242},
    {"wave 4", 1819, 0xc2739ed576fed69e},    {"wave 5", 2075, 0xb8f9678641a217a8},
    {"completed", 2075, 0xb8f9678641a217a8}, {"level 1 wave 0", 2188, 0x5c35751004cb8f6c}};
const std::vector<Moment> kStage1 = {
    {"start", 0, 0x250d14cc9c63879e},        {"wave 1", 157, 0xf33a2c7da2e97cc8},
    {"wave 2", 404, 0x75b345007ce3c21e},     {"wave 3", 849, 0x5e409172cc8b33a7},
    {"wave 4", 1201, 0x835838d993a60fb4},    {"wave 5", 2090, 0xb8892955d389262c},
    {"completed", 2090, 0xb8892955d389262c}, {"level 2 wave 0", 2203, 0x81f2c84eff6fa12e}};

TEST(StageClear, TheTutorialIsWonAndStage1StartsWithItsWave0) {
    Check(stagetest::ClearRun{0, 60000, 60, 6000}, kTutorial);
}

TEST(StageClear, Stage1IsWonAndStage2StartsWithItsWave0) { Check(stagetest::ClearRun{1, 60000, 60, 6000}, kStage1); }

}  // namespace
