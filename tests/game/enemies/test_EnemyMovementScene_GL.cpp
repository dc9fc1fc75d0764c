// The movement scene (MovementScene.h) drawn by the game on the gl back end under a private Xvfb with
// llvmpipe, booted as quillrun boots it (its block, its functions, its references), with the return from
// below the room doing nothing (as in the model, movement_model.py). The room is cleared to grey and each
// enemy drawn as a ring about its position, so the centre of the pixels that differ from the grey around an
// enemy is where it was drawn: at frames 100, 101 and 400 each enemy that stands apart from the others and
// the ship is drawn within 1 pixel of where the model puts it. The frames are written as
// movement_scene_<frame>.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "MovementScene.h"
#include "Platform/Graphics/Graphics.h"
#include "Top/Quillon_Game.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_VARIABLE(background_colour);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int32_t kGrey = 0x40;  // each channel of the room's colour here

// The game's name/function table with scr_enemy_moveback doing nothing.
std::vector<ZZNameFunction> g_Table;
void NoReturn(CInstance*, CInstance*, RValue&, int32_t, RValue**) {}
void FillWithoutReturn(ZZLinkRecord* record) {
    Quillon_FillGameLinkRecord(record);
    g_Table.assign(kNebulaFunctions, kNebulaFunctions + kNebulaFunctionCount);
    for (ZZNameFunction& entry : g_Table) {
        if (std::string(entry.name) == "qsl_Script_scr_enemy_moveback") entry.function = NoReturn;
    }
    record->functions = g_Table.data();
}

// The weighted centre of the red pixels (the enemies' tint) within r of (cx, cy), weighted by how much
// redder than green and blue they are, so that the grey, the white ship and the pale stars weigh nothing;
// false when there are none.
bool DrawnCentre(const std::vector<uint32_t>& px, double cx, double cy, int radius, double* x, double* y) {
    double sum = 0, sx = 0, sy = 0;
    for (int j = static_cast<int>(std::floor(cy)) - radius; j <= static_cast<int>(std::floor(cy)) + radius; ++j) {
        for (int i = static_cast<int>(std::floor(cx)) - radius; i <= static_cast<int>(std::floor(cx)) + radius; ++i) {
            if (i < 0 || j < 0 || i >= W || j >= H) continue;
            const uint32_t p = px[static_cast<size_t>(j) * W + static_cast<size_t>(i)];
            const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            const int d = r - std::max(g, b);
            if (d < 24) continue;
            sum += d;
            sx += d * (i + 0.5);
            sy += d * (j + 0.5);
        }
    }
    if (sum == 0) return false;
    *x = sx / sum;
    *y = sy / sum;
    return true;
}

TEST(EnemyMovementSceneGL, AtFrames100101And400EachEnemyIsDrawnWhereTheModelPutsIt) {
    const movementtest::Records& model = movementtest::Model();
    ASSERT_TRUE(model.ok);
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({}, FillWithoutReturn)) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    movementtest::ClearRoom();
    Run_TestRunFrames(1);
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
    const movementtest::SceneIds ids = movementtest::BuildScene();
    ASSERT_EQ(ids.enemies.size(), model.scene.size());

    int32_t frame = 0;
    for (const int32_t at : {100, 101, 400}) {
        SCOPED_TRACE(::testing::Message() << "frame " << at);
        Run_TestRunFrames(at - frame);
        frame = at;
        int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
        ASSERT_EQ(bw, W);
        ASSERT_EQ(bh, H);
        std::vector<uint32_t> px;
        ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
        ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
        support::WriteFramePng("movement_scene_" + std::to_string(at) + ".png", px, W, H);

        int checked = 0;
        for (size_t i = 0; i < model.scene.size(); ++i) {
            const auto& [mx, my] = model.scene[i].at.at(at);
            if (mx < 24 || mx > W - 24 || my < 24 || my > H - 24) continue;
            bool apart = std::hypot(mx - model.shipX, my - model.shipY) > 64;
            for (size_t k = 0; k < model.scene.size() && apart; ++k) {
                const auto& [ox, oy] = model.scene[k].at.at(at);
                if (k != i && std::hypot(ox - mx, oy - my) <= 48) apart = false;
            }
            if (!apart) continue;
            SCOPED_TRACE(::testing::Message() << model.scene[i].name << " at " << mx << ", " << my);
            double dx = 0, dy = 0;
            ASSERT_TRUE(DrawnCentre(px, mx, my, 22, &dx, &dy));
            EXPECT_NEAR(dx, mx, 1.0);
            EXPECT_NEAR(dy, my, 1.0);
            ++checked;
        }
        EXPECT_GE(checked, 8);
    }

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
