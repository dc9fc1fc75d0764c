// The end of a hardcore stage in the booted game, driven with scr_kill before every frame: stage 10's boss 8,
// then the ending, which holds the advance, then the win, one scr_hardcore_completed call and the credits
// with the stage set back (hardcore 0, hardcore_selected 1), with state hashes at those frames equal across
// two boots and to committed values; and stage 1's win leading on to stage 2, whose wave 0 the new
// controller's Create makes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "HardcoreWorld.h"
#include "support/StateHash.h"

NEBULA_VARIABLE(hardcore_selected);
NEBULA_VARIABLE(hardcore_completed);

void qsl_Script_scr_hardcore_completed(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv);

namespace {

using hardcoretest::HardcoreWorld;
using nebulatest::Game;

int g_Completions = 0;

size_t Count(int32_t object) { return Game::Instances(object).size(); }

// The frames of the finale and the state hash at the end of each: wave 0 made, the ending made, the win,
// the credits entered.
struct Finale {
    std::array<int32_t, 4> frames{-1, -1, -1, -1};
    std::array<uint64_t, 4> hashes{};
    int completions = 0;
    double hardcore = -1, selected = -1, mark = -1;
};

Finale PlayStageTen() {
    Finale f;
    g_Completions = 0;
    HardcoreWorld world;
    world.game().Replace("scr_hardcore_completed", [](CInstance* s, CInstance* o, RValue& r, int32_t n, RValue** a) {
        ++g_Completions;
        qsl_Script_scr_hardcore_completed(s, o, r, n, a);
    });
    EXPECT_TRUE(world.Boot());
    EXPECT_TRUE(world.Enter(10));
    f.frames[0] = world.frame();
    f.hashes[0] = miniworld::StateHash();
    for (int n = 0; n < 30000 && Game::Room() != nebula::rm_credits; ++n) {
        const size_t waves = world.run().waves.size();
        const bool won = HardcoreWorld::Controller() != nullptr && HardcoreWorld::Win() > 0.5;
        HardcoreWorld::Kill();
        if (world.Step() != 1) break;
        if (waves == 1 && world.run().waves.size() == 2) {
            f.frames[1] = world.frame();
            f.hashes[1] = miniworld::StateHash();
        }
        if (!won && HardcoreWorld::Controller() != nullptr && HardcoreWorld::Win() > 0.5) {
            f.frames[2] = world.frame();
            f.hashes[2] = miniworld::StateHash();
        }
    }
    if (Game::Room() == nebula::rm_credits) {
        f.frames[3] = world.frame();
        f.hashes[3] = miniworld::StateHash();
    }
    f.completions = g_Completions;
    f.hardcore = nebula::GetGlobal(var::hardcore).Real();
    f.selected = nebula::GetGlobal(var::hardcore_selected).Real();
    f.mark = nebula::GetGlobal(var::hardcore_completed, 10).Real();
    return f;
}

TEST(HardcoreEnding, StageTenBossThenTheEndingThenTheWinThenTheCredits) {
    const Finale first = PlayStageTen();
    EXPECT_EQ(first.frames[0], 0);
    EXPECT_GT(first.frames[1], first.frames[0]);
    EXPECT_GT(first.frames[2], first.frames[1] + 1) << "the ending did not hold the advance";
    EXPECT_GT(first.frames[3], first.frames[2]);
    EXPECT_EQ(first.completions, 1);
    EXPECT_EQ(first.mark, 1);
    EXPECT_EQ(first.hardcore, 0);
    EXPECT_EQ(first.selected, 1);

    const Finale second = PlayStageTen();
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.hashes, first.hashes) << "two boots differ";
    const std::array<uint64_t, 4> golden = {0xde2ddb382cacca64ull, 0xcbec55cff459334cull, 0xdf0856539f707981ull,
                                             0x83a952d75357b56eull};
    const char* const names[] = {"wave 0", "the ending", "the win", "the credits"};
    for (size_t i = 0; i < golden.size(); ++i) {
        EXPECT_EQ(first.hashes[i], golden[i]) << names[i] << " at frame " << first.frames[i] << ": 0x" << std::hex
                                              << first.hashes[i];
    }
}

// Stage 1 won: the room starts again on stage 2, and its controller's Create makes stage 2's wave 0.
TEST(HardcoreEnding, StageOneWonLeadsToStageTwosWaveZero) {
    HardcoreWorld world;
    ASSERT_TRUE(world.Boot());
    ASSERT_TRUE(world.Enter(1));
    ASSERT_TRUE(world.DriveToWin());
    const size_t before = world.run().waves.size();
    for (int n = 0; n < 2000 && world.run().waves.size() == before; ++n) world.Step();
    ASSERT_EQ(world.run().waves.size(), before + 1) << "no stage 2";
    EXPECT_EQ(nebula::GetGlobal(var::hardcore).Real(), 2);
    EXPECT_EQ(nebula::GetGlobal(var::hardcore_completed, 1).Real(), 1);
    const stagetest::WaveRecord& next = world.run().waves.back();
    EXPECT_EQ(next.wave, 0);
    ASSERT_EQ(next.made.size(), 4u);
    for (const stagetest::Made& m : next.made) EXPECT_EQ(m.object, "obj_enemy_43");
    EXPECT_EQ(HardcoreWorld::Wave(), 0);
    EXPECT_EQ(Count(nebula::obj_enemy_43), 4u);
}

}  // namespace
