// draw_highscore on the gl back end under a private Xvfb with llvmpipe, in a
// boot of the program's start-up: its frame equals, pixel for pixel, the
// frame of the text layer drawing the same strings where the table's rule
// puts them (names at the left edge, values right-aligned, ten rows). The
// frame is written as interaction_gl_highscores.png in the working folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Run/Run_Score.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

namespace {

constexpr int32_t W = 480, H = 280;

// One frame cleared to dark blue with white text drawn by scene; its pixels.
template <typename Scene>
std::vector<uint32_t> Frame(Scene scene) {
    return support::WhiteOnBlueFrame(W, H, scene);
}

TEST(HighscoresGL, TheTableDrawsAsTheTextLayerDrawsItsStringsInPlace) {
    support::TempSaveArea saveArea;  // the table starts empty and is written here
    assetwriter::AssetWriter w;
    w.AddRoom({.name = "rm_scores", .width = W, .height = H, .speed = 30});
    ASSERT_TRUE(realboot::Boot(w.Build())) << miniworld::g_Log;
    for (int32_t place = 1; place <= 10; ++place)
        Highscore_Add(("Pilot " + std::string(1, static_cast<char>('A' + place - 1))).c_str(), 5000 - 433 * place);
    int32_t drawHighscore = -1;
    ASSERT_TRUE(Code_Function_Find("draw_highscore", &drawHighscore));
    RValue args[4];
    const double bounds[4] = {100, 50, 400, 250};
    RValue* pointers[4];
    for (int i = 0; i < 4; ++i) {
        args[i].kind = KIND_REAL;
        args[i].val = bounds[i];
        pointers[i] = &args[i];
    }
    const std::vector<uint32_t> table = Frame([&] {
        RValue result;
        ZZCallBuiltin(nullptr, nullptr, &result, 4, drawHighscore, pointers);
    });
    const std::vector<uint32_t> expected = Frame([] {
        for (int32_t place = 1; place <= 10; ++place) {
            const float y = 50.0f + 20.0f * static_cast<float>(place - 1);
            const std::string value = std::to_string(Highscore_GetValue(place));
            GR_Text_Draw(100, y, Highscore_GetName(place), -1, -1);
            GR_Text_Draw(static_cast<float>(400 - GR_Text_Width(value.c_str(), -1, -1)), y, value.c_str(), -1, -1);
        }
    });
    support::WriteFramePng("interaction_gl_highscores.png", table, W, H);
    ASSERT_EQ(table.size(), expected.size());
    int32_t inked = 0, differ = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        inked += (table[i] & 0xFFFFFF) != 0x102040;
        differ += table[i] != expected[i];
    }
    EXPECT_GT(inked, 1000) << "the table drew text";
    EXPECT_EQ(differ, 0);
    // Nothing left of x 100 or right of x 400: names start at the left edge,
    // values end at the right one.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x : {0, 60, 98, 402, 470}) {
            ASSERT_EQ(table[static_cast<size_t>(y * W + x)] & 0xFFFFFF, 0x102040u) << x << "," << y;
        }
    realboot::Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
