// The twelve effects in their three sizes drawn by the room renderer on the
// gl back end under a private Xvfb with llvmpipe: a room whose creation code
// (a C++ code slot) seeds the generator and starts every effect through the
// effect built-ins on a grid, one column a kind, one row a size (rain and
// snow fall from above the room whatever their cell). After 10 frames the
// back buffer shows something in every cell of the positioned kinds and the
// rain and snow above, and a second run of the same game gives the same frame
// to the bit.
//
// The frame is written as effect_gl_grid.png in the working folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "ParticleGame.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/Png.h"

namespace particletest {
namespace {

constexpr int32_t kCell = 64, kRows = 3;
constexpr int32_t W = kCell * EF_KIND_COUNT, H = kCell * kRows + 64;
constexpr uint32_t kRoomColour = 0x302018;
constexpr int32_t kRunFrames = 10;
// Distinct colours per kind (0x00BBGGRR), bright on the dark room.
constexpr int32_t kColours[EF_KIND_COUNT] = {0x20A0FF, 0xFFFF40, 0x40FF40, 0xFF60FF, 0xC0C0C0, 0xFFFFFF,
                                             0x40FFFF, 0xFF8040, 0x8080FF, 0xF0F0F0, 0xFFC080, 0xFFFFFF};

// Cell (kind, size) is centred at (kind * 64 + 32, 64 + size * 64 + 32): the
// top 64 rows are left to the rain and snow.
int32_t CellX(int32_t kind) { return kind * kCell + kCell / 2; }
int32_t CellY(int32_t size) { return 64 + size * kCell + kCell / 2; }

void CallBuiltin(const char* name, const std::vector<double>& args) {
    int32_t id = -1;
    ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        values[i].kind = KIND_REAL;
        values[i].val = args[i];
    }
    RValue result;
    g_BuiltinFunctions[id].function(result, nullptr, nullptr, static_cast<int32_t>(args.size()), values.data());
    result.Free();
}

void MakeGrid(CInstance*, CInstance*) {
    Random_SetSeed(9001);
    for (int32_t kind = 0; kind < EF_KIND_COUNT; ++kind)
        for (int32_t size = 0; size < kRows; ++size)
            CallBuiltin(size == 1 ? "effect_create_below" : "effect_create_above",
                        {double(kind), double(CellX(kind)), double(CellY(size)), double(size), double(kColours[kind])});
}

// One run of the game: the back buffer after the frames (0xRRGGBB words).
std::vector<uint32_t> RunOnce(int32_t* particles) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Code[kRoomCode] = MakeGrid;
    std::vector<uint32_t> px;
    if (!realboot::Boot(Game(W, H, kRoomColour).Build())) {
        ADD_FAILURE() << miniworld::g_Log;
        return px;
    }
    EXPECT_EQ(Run_TestRunFrames(kRunFrames), kRunFrames);
    *particles =
        ParticleSystem_ParticleCount(Effect_BelowSystem()) + ParticleSystem_ParticleCount(Effect_AboveSystem());
    int32_t w = W, h = H;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, &px));
    realboot::Shutdown();
    EXPECT_EQ(px.size(), size_t(W) * H);
    return px;
}

// Pixels of the rectangle that differ from the room colour.
int32_t Drawn(const std::vector<uint32_t>& px, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const uint32_t room = (kRoomColour & 0xFF) << 16 | (kRoomColour & 0xFF00) | kRoomColour >> 16;
    int32_t n = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) n += (px[size_t(y) * W + x] & 0xFFFFFF) != room;
    return n;
}

TEST(EffectGLTest, TheTwelveEffectsInThreeSizesDrawTheirGridAndTwoRunsGiveTheSameFrame) {
    int32_t particles = 0, again = 0;
    const std::vector<uint32_t> first = RunOnce(&particles);
    ASSERT_EQ(first.size(), size_t(W) * H);
    EXPECT_TRUE(support::WriteFramePng("effect_gl_grid.png", first, W, H));
    EXPECT_GT(particles, 500) << "fireworks alone make 475";
    for (int32_t kind = 0; kind < EF_RAIN; ++kind)
        for (int32_t size = 0; size < kRows; ++size) {
            const int32_t x = kind * kCell, y = 64 + size * kCell;
            EXPECT_GT(Drawn(first, x, y, x + kCell, y + kCell), 4) << "kind " << kind << " size " << size;
        }
    // Rain and snow, 36 particles in all, have come down into the top band.
    EXPECT_GT(Drawn(first, 0, 0, W, 64), 20);
    const std::vector<uint32_t> second = RunOnce(&again);
    EXPECT_EQ(again, particles);
    EXPECT_TRUE(first == second) << "the same seed gives the same frame";
}

}  // namespace
}  // namespace particletest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());
    return RUN_ALL_TESTS();
}
