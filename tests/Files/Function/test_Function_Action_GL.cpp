// The score and highscore actions on the gl back end under a private Xvfb
// with llvmpipe, in a boot of the program's start-up: action_draw_score's
// frame equals, pixel for pixel, the text layer drawing the caption and the
// score as one string; action_highscore_show in a 640 x 480 room draws the
// table as draw_highscore does in (220, 140, 420, 340), and nothing outside
// that box. The frames are written as action_gl_score.png and
// action_gl_highscores.png in the working folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "FunctionTestSupport.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::Real;
using fntest::Str;

constexpr int32_t W = 640, H = 480;
constexpr uint32_t kBack = 0x102040;

// One frame cleared to dark blue with white text drawn by scene; its pixels.
template <typename Scene>
std::vector<uint32_t> Frame(Scene scene) {
    return support::WhiteOnBlueFrame(W, H, scene);
}

int32_t Inked(const std::vector<uint32_t>& px) {
    int32_t n = 0;
    for (uint32_t p : px) n += (p & 0xFFFFFF) != kBack;
    return n;
}

TEST(ActionsGL, ScoreAndHighscoresDrawAsTheirTextAndTableCalls) {
    support::TempSaveArea saveArea;
    assetwriter::AssetWriter w;
    w.AddRoom({.name = "rm_actions", .width = W, .height = H, .speed = 30});
    ASSERT_TRUE(realboot::Boot(w.Build())) << miniworld::g_Log;

    g_Run.score = 1234;
    const std::vector<uint32_t> score = Frame([] {
        fntest::Call("action_draw_score", {Real(40), Real(60), Str("Score: ")}).Free();
    });
    const std::vector<uint32_t> text = Frame([] { GR_Text_Draw(40, 60, "Score: 1234", -1, -1); });
    support::WriteFramePng("action_gl_score.png", score, W, H);
    ASSERT_EQ(score.size(), text.size());
    EXPECT_GT(Inked(score), 100);
    EXPECT_EQ(score, text);

    for (int32_t place = 1; place <= 10; ++place)
        Highscore_Add(("Pilot " + std::string(1, static_cast<char>('A' + place - 1))).c_str(), 9000 - 700 * place);
    // Its eleven arguments are ignored.
    std::vector<RValue> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(Real(i * 1000.0));
    const std::vector<uint32_t> table = Frame([&] { fntest::Call("action_highscore_show", std::move(eleven)).Free(); });
    const std::vector<uint32_t> direct = Frame([] {
        fntest::Call("draw_highscore", {Real(220), Real(140), Real(420), Real(340)}).Free();
    });
    support::WriteFramePng("action_gl_highscores.png", table, W, H);
    EXPECT_GT(Inked(table), 1000);
    EXPECT_EQ(table, direct);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            if (x >= 220 && x < 420 && y >= 140 && y < 340) continue;
            ASSERT_EQ(table[static_cast<size_t>(y * W + x)] & 0xFFFFFF, kBack) << x << "," << y;
        }
    realboot::Shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
