// Stages drawn by the game on the gl back end under a private Xvfb with llvmpipe, booted as quillrun boots
// it, each level entered as the menus enter it (its wave 0 made by the stage script), the background stars
// removed and the view held still:
//  - the tutorial at frame 240: its first message lit about the view's centre and its first enemy, come
//    down into the room, lit where the game has it;
//  - stage 3 at frame 300: the three rows of nine, each enemy lit where the game has it, in rows at three
//    heights 64 pixels apart.
// The frames are written as stage_tutorial.png and stage_3_rows.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "game/menus/ScreenFrameGL.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_destroy);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(screenshake);
NEBULA_VARIABLE(wobble);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

namespace {

using screengl::Frame;
using screengl::W;

void DestroyAll(double object) {
    nebula::With(nullptr, nullptr, object,
                 [](CInstance* self, CInstance* other) { nebula::Call(self, other, fn::instance_destroy); });
}
std::vector<CInstance*> All(double object) {
    std::vector<CInstance*> out;
    nebula::With(nullptr, nullptr, object, [&](CInstance* self, CInstance*) { out.push_back(self); });
    return out;
}
double Real(CInstance* i, const nebula::Variable& v) { return nebula::Get(i, v).Real(); }

// The level entered, the stars removed, the view still, then frames run (the room's first frame counted).
void Enter(double level, int32_t frames) {
    nebula::SetGlobal(var::level, level);
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    ASSERT_EQ(Run_TestRunFrames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    DestroyAll(nebula::obj_background_particle);
    nebula::SetGlobal(var::screenshake, 0);
    nebula::SetGlobal(var::wobble, 0);
    ASSERT_EQ(Run_TestRunFrames(frames - 1), frames - 1);
}

// A drawn pixel (a channel above 40: the tinted art of a dark hue is dim) within 6 pixels of the
// instance's position.
bool LitAt(const Frame& f, CInstance* i) {
    const int x = static_cast<int>(Real(i, var::x)), y = static_cast<int>(Real(i, var::y));
    for (int v = y - 6; v <= y + 6; ++v) {
        for (int u = x - 6; u <= x + 6; ++u) {
            if (u < 0 || v < 0 || u >= W || v >= screengl::H) continue;
            const screengl::Rgb p = f.At(u, v);
            if (std::max({p.r, p.g, p.b}) > 40) return true;
        }
    }
    return false;
}

TEST(StagesGL, TheTutorialsFirstMessageWithItsEnemyAndStage3sThreeRowsOfNine) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({"quillrun"})) << miniworld::g_Log;

    Enter(0, 240);
    ASSERT_EQ(All(nebula::obj_tutorial).size(), 1u);
    const std::vector<CInstance*> first = All(nebula::obj_enemy_1);
    ASSERT_EQ(first.size(), 1u);
    const Frame tutorial = screengl::Read("stage_tutorial");
    const double ey = Real(first[0], var::y);
    EXPECT_GT(ey, 40) << "the enemy is in the room";
    EXPECT_TRUE(LitAt(tutorial, first[0]));
    // The message's box, below the enemy: centred on the view.
    const std::array<int, 4> message = screengl::LitBox(tutorial, 40, static_cast<int>(ey) + 40, W - 41, 600);
    EXPECT_NEAR((message[0] + message[2]) / 2.0, 512, 2);
    EXPECT_GT(message[3] - message[1], 150);

    Enter(3, 300);
    std::vector<CInstance*> rows = All(nebula::obj_enemy_1);
    const std::vector<CInstance*> third = All(nebula::obj_enemy_2);
    rows.insert(rows.end(), third.begin(), third.end());
    ASSERT_EQ(rows.size(), 27u);
    const Frame stage3 = screengl::Read("stage_3_rows");
    std::vector<double> heights;
    for (CInstance* e : rows) {
        EXPECT_TRUE(LitAt(stage3, e)) << Real(e, var::x) << ", " << Real(e, var::y);
        const double y = Real(e, var::y);
        bool known = false;
        for (const double h : heights) known = known || std::abs(h - y) < 8;
        if (!known) heights.push_back(y);
    }
    ASSERT_EQ(heights.size(), 3u);
    std::sort(heights.begin(), heights.end());
    EXPECT_NEAR(heights[1] - heights[0], 64, 8);
    EXPECT_NEAR(heights[2] - heights[1], 64, 8);
    EXPECT_GT(heights[0], 40) << "all three rows in the room";

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
