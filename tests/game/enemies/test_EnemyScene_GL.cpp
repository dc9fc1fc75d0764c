// The scripted enemy scene (EnemyScene.h) drawn by the game on the gl back end under a private Xvfb with
// llvmpipe, booted as quillrun boots it (its block, its functions, its references) with the firing types'
// stand-in in place of scr_enemy_movement_step, and the particle objects (which have no events yet) hidden.
// The room is cleared to grey here, so that the blending shows:
// at frame 120 every standard shot that lies apart from the rest is drawn added to the grey, in its own tint
// (a shot drawn normally would show its tint's zero channels below the grey), and the bomb two steps into its
// fade is the grey plus 0.4375 of its sprite's colour, against an older bomb at full strength. The frame is
// written as enemy_scene_120.png in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EnemyScene.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Top/Quillon_Game.h"
#include "Window/Xvfb.h"
#include "game/GameBootGL.h"
#include "game/NebulaLink.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(object_set_visible);
NEBULA_VARIABLE(background_colour);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_index);

namespace {

constexpr int32_t W = 1024, H = 768;
constexpr int32_t kGrey = 0x40;  // each channel of the room's colour here

// The game's name/function table with the stand-in for scr_enemy_movement_step.
std::vector<ZZNameFunction> g_Table;
void StandIn(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) { enemyscene::FireAsItsStep(self, other); }
void FillWithStandIn(ZZLinkRecord* record) {
    Quillon_FillGameLinkRecord(record);
    g_Table.assign(kNebulaFunctions, kNebulaFunctions + kNebulaFunctionCount);
    for (ZZNameFunction& entry : g_Table) {
        if (std::string(entry.name) == "qsl_Script_scr_enemy_movement_step") entry.function = StandIn;
    }
    record->functions = g_Table.data();
}

struct Seen {
    int32_t object;
    double x, y, blend, alpha, frame;
};
std::vector<Seen> Instances() {
    std::vector<Seen> out;
    InstanceRoomView* room = Instance_CurrentRoom();
    for (CInstance* p = room != nullptr && room->active != nullptr ? room->active->first : nullptr; p != nullptr;
         p = p->next) {
        if (p->MarkedOrDeactivated()) continue;
        out.push_back({p->objectIndex, nebula::Get(p, var::x).Real(), nebula::Get(p, var::y).Real(),
                       nebula::Get(p, var::image_blend).Real(), nebula::Get(p, var::image_alpha).Real(),
                       nebula::Get(p, var::image_index).Real()});
    }
    return out;
}

struct Rgb {
    int r, g, b;
};
Rgb Pixel(const std::vector<uint32_t>& px, double x, double y) {
    const uint32_t p = px[static_cast<size_t>(std::floor(y)) * W + static_cast<size_t>(std::floor(x))];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}
bool OnScreen(const Seen& s) { return s.x >= 16 && s.x < W - 16 && s.y >= 16 && s.y < H - 16; }

TEST(EnemySceneGL, AtFrame120TheShotsAreAddedInTheirTintAndTheNewBombIsHalfFaded) {
    support::TempSaveArea saveArea;
    ASSERT_TRUE(gameboot::Boot({}, FillWithStandIn)) << miniworld::g_Log;
    nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
    Run_TestRunFrames(1);
    ASSERT_EQ(Room_CurrentIndex(), nebula::rm_level_mode);
    enemyscene::ClearRoom();
    nebula::Set(nullptr, var::background_colour, kGrey * 0x010101);
    // The particle objects have no events yet: their instances would stay where they were made, white, over
    // the shots and bombs they came from. Hidden here; everything else is drawn as the game draws it.
    for (const int32_t particle : {nebula::obj_particle, nebula::obj_particle_gray})
        nebula::Call(nullptr, nullptr, fn::object_set_visible, {particle, 0});
    const enemyscene::Ids ids = enemyscene::Build();
    Run_TestRunFrames(1);
    enemyscene::SetUpScene(ids);
    Run_TestRunFrames(119);

    int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;
    ASSERT_EQ(bw, W);
    ASSERT_EQ(bh, H);
    std::vector<uint32_t> px;
    ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &bw, &bh, &px));
    ASSERT_EQ(px.size(), static_cast<size_t>(W) * H);
    support::WriteFramePng("enemy_scene_120.png", px, W, H);
    const std::vector<Seen> all = Instances();

    // The standard shots apart from everything else drawn: the grey plus the sprite (red, its centre a lighter
    // red: 255, 64 to 86, 64 to 86) times the tint.
    int checked = 0;
    for (const Seen& s : all) {
        if (s.object != nebula::obj_enemyweapon_1 || !OnScreen(s)) continue;
        const bool apart = std::all_of(
            all.begin(), all.end(), [&](const Seen& o) { return &o == &s || std::hypot(o.x - s.x, o.y - s.y) > 40; });
        if (!apart) continue;
        ++checked;
        SCOPED_TRACE(::testing::Message() << "shot at " << s.x << ", " << s.y);
        const uint32_t blend = static_cast<uint32_t>(s.blend);
        const int br = blend & 0xFF, bg = (blend >> 8) & 0xFF, bb = (blend >> 16) & 0xFF;
        const Rgb p = Pixel(px, s.x, s.y);
        EXPECT_NEAR(p.r, std::min(255, kGrey + br), 6);
        EXPECT_GE(p.g, kGrey + 64 * bg / 255 - 6);
        EXPECT_LE(p.g, kGrey + 86 * bg / 255 + 6);
        EXPECT_GE(p.b, kGrey + 64 * bb / 255 - 6);
        EXPECT_LE(p.b, kGrey + 86 * bb / 255 + 6);
    }
    EXPECT_GE(checked, 4);

    // The bombs: the grey plus alpha times the sprite's colour at its centre (255, 128, 0 in frame 0; 255,
    // 172, 0 in frame 1).
    int young = 0, old = 0;
    for (const Seen& s : all) {
        if (s.object != nebula::obj_bomb || !OnScreen(s)) continue;
        SCOPED_TRACE(::testing::Message() << "bomb at " << s.x << ", " << s.y << ", alpha " << s.alpha);
        const int green = static_cast<int>(std::floor(s.frame)) % 2 == 0 ? 128 : 172;
        const Rgb p = Pixel(px, s.x, s.y);
        EXPECT_NEAR(p.r, std::min(255.0, kGrey + 255 * s.alpha), 4);
        EXPECT_NEAR(p.g, kGrey + green * s.alpha, 4);
        EXPECT_NEAR(p.b, kGrey, 4);
        if (std::fabs(s.alpha - 0.4375) < 1e-6) ++young;
        if (s.alpha > 0.999) ++old;
    }
    EXPECT_EQ(young, 1);
    EXPECT_GE(old, 1);

    realboot::Shutdown();
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
