// Window services through the program's own start-up on the test back ends:
// the options' window colour reaches the window, the registry starts empty
// on every boot, and the mouse pass maps pointer 0 through the views, so a
// press at a window point reaches the instance under its view-mapped room
// point and mouse_x, mouse_y read that point.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "SpriteChunk.h"
#include "support/MiniWorld.h"

namespace {

using miniworld::MiniWorld;

std::vector<int32_t> g_pressed;

intptr_t XY(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// View 0 shows room (200,100)-(400,250) in the whole 400 x 300 window, so
// window (100, 60) is room (250, 130); one target there, one at room
// (100, 60), where the unmapped window numbers would point.
std::vector<uint8_t> ClickGame() {
    assetwriter::AssetWriter w;
    w.header().windowWidth = 400;
    w.header().windowHeight = 300;
    w.options().windowColour = 0x123456;
    assetwriter::Sprite box{.name = "spr_box", .width = 16, .height = 16, .bboxLeft = 0, .bboxRight = 15,
                            .bboxBottom = 15, .bboxTop = 0, .precise = 0, .xOrigin = 8, .yOrigin = 8,
                            .frames = {0}};
    assetwriter::SetSpriteChunks(w, {box}, {assetwriter::TexturePageEntry{}});
    const int32_t target = w.AddObject(
        {.name = "obj_target", .sprite = 0, .visible = false, .events = {{.type = 6, .subtype = 4, .codeIndex = 0}}});
    assetwriter::RoomView view{.visible = true, .xview = 200, .yview = 100, .wview = 200, .hview = 150,
                               .xport = 0, .yport = 0, .wport = 400, .hport = 300};
    w.AddRoom({.name = "rm_views", .width = 800, .height = 600, .viewsEnabled = true, .views = {view},
               .instances = {{.x = 250, .y = 130, .object = target, .id = 100001},
                             {.x = 100, .y = 60, .object = target, .id = 100002}}});
    return w.Build();
}

double BuiltinReal(const char* name) {
    const int32_t index = Variable_BuiltIn_Find(name);
    RValue v;
    if (index < 0 || !g_BuiltinVariables[index].getter(nullptr, ARRAY_INDEX_NONE, &v)) return -1;
    return v.val;
}

TEST(WindowServicesBoot, APressAtAWindowPointReachesTheInstanceUnderItsViewMappedRoomPoint) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Code[0] = [](CInstance* self, CInstance*) { g_pressed.push_back(self->id); };
    miniworld::g_Link = miniworld::Link{};
    g_pressed.clear();
    MiniWorld world;
    ASSERT_TRUE(world.Start(ClickGame())) << miniworld::g_Log;
    EXPECT_EQ(GR_Window_GetColour(), 0xFF123456u);
    // Until the room renderer rebuilds the registry each frame from the
    // room's views, the test registers view 0 as it would.
    GR_WindowView_Register(0, 0, 0, 400, 300, 200, 100, 200, 150, 0, -1);
    WindowFake_PushMessage(WM_MOUSEMOVE, 0, XY(100, 60));
    WindowFake_PushMessage(WM_LBUTTONDOWN, 0, XY(100, 60));
    world.Frames(2);
    EXPECT_EQ(g_pressed, (std::vector<int32_t>{100001}));
    EXPECT_EQ(GR_Window_MouseRoomX(0), 250);
    EXPECT_EQ(GR_Window_MouseRoomY(0), 130);
    EXPECT_EQ(BuiltinReal("mouse_x"), 250);
    EXPECT_EQ(BuiltinReal("mouse_y"), 130);
    world.Stop();
    // A second boot starts with an empty registry.
    ASSERT_TRUE(world.Boot());
    EXPECT_EQ(GR_WindowView_ActiveCount(), 0);
    world.Stop();
    miniworld::g_Code.clear();
}

}  // namespace
