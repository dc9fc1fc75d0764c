// A press from outside the program (xdotool, under a private Xvfb) inside a
// virtual key of a window the player has scaled 2x reaches the game as that
// key: through the real window, graphics and input layers and the program's
// own start-up and frame loop. The key is drawn where the press lands, over
// the frame the room renderer made, which is looked at as pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/IO/IO_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/Png.h"
#include "support/RunProgram.h"

namespace {

int32_t g_SpacePresses = 0;

void NoResult(RValue& result) { result.kind = KIND_UNDEFINED; }

// Create: a 320 x 240 GUI and a visible key for vk_space at GUI (100, 80) to
// (160, 120).
void PadCreate(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    NoResult(result);
    GR_GUI_SetSize(320, 240);
    const int32_t key = IO_AddVirtualKey(100, 80, 60, 40, 32);
    IO_VirtualKeys()[key - 1].flags |= 2;
}
void SpacePressed(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    NoResult(result);
    ++g_SpacePresses;
}
// The GUI event: a red block 4 GUI pixels larger than the key on each side,
// drawn by the room renderer's GUI camera; the key drawn over it must leave a
// red frame of even width around itself.
void PadGui(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    NoResult(result);
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_Rectangle(96, 76, 164, 124, false);
}
const ZZNameFunction kCode[] = {{"qsl_Object_obj_pad_Create_0", PadCreate},
                                {"qsl_Object_obj_pad_KeyPress_32", SpacePressed},
                                {"qsl_Object_obj_pad_Draw_64", PadGui}};

unsigned long XWindowNamed(const std::string& title) {
    return std::strtoul(CaptureOutput("xdotool search --name '^" + title + "$' 2>/dev/null").c_str(), nullptr, 10);
}

// Runs frames until done() or five seconds pass; done() at the end.
template <typename Done>
bool FramesUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline) Run_TestRunFrames(1);
    return done();
}

// The window a press lands in: scaled 2x (640 x 480), or 800 x 480 with the
// 320 x 240 surface kept in its aspect, shown 640 x 480 from window x 80.
struct Window {
    const char* what;
    int32_t width, height;
    bool keepAspect;
    int32_t left;            // window x of the surface's left edge
    int32_t decoyX, decoyY;  // inside the key only if the mapping were left out
};

class VirtualKeysX11 : public ::testing::TestWithParam<Window> {};

TEST_P(VirtualKeysX11, APressInsideAKeyReachesTheGameAsThatKeyAndTheKeyIsDrawnThere) {
    const Window& c = GetParam();
    assetwriter::AssetWriter w;
    w.header().displayName = "Virtual keys scaled";
    w.header().windowWidth = 320;
    w.header().windowHeight = 240;
    w.AddObject({.name = "obj_pad",
                 .events = {{.type = 0, .subtype = 0, .codeIndex = 0},
                            {.type = 9, .subtype = 32, .codeIndex = 1},
                            {.type = 8, .subtype = 64, .codeIndex = 2}}});
    w.AddRoom({.name = "rm_pad", .width = 320, .height = 240, .speed = 30, .instances = {{.object = 0}}});
    g_SpacePresses = 0;
    ASSERT_TRUE(realboot::Boot(w.Build(), kCode, 3));
    GR_Window_SetKeepAspect(c.keepAspect);
    Run_TestRunFrames(3);
    const unsigned long id = XWindowNamed("Virtual keys scaled");
    ASSERT_NE(id, 0u);
    const std::string window = " --window " + std::to_string(id) + " ";

    // The game sizes its window (window_set_size); the device follows it
    // some frames later, and the X server shows the new size.
    GR_Window_SetSize(c.width, c.height);
    ASSERT_TRUE(FramesUntil([&] {
        return GR_DeviceState().backWidth == c.width && GR_DeviceState().backHeight == c.height;
    })) << GR_DeviceState().backWidth
        << " x " << GR_DeviceState().backHeight;
    const std::string info = CaptureOutput("xwininfo -id " + std::to_string(id));
    EXPECT_NE(info.find("Width: " + std::to_string(c.width) + "\n"), std::string::npos) << info;
    Run_TestRunFrames(2);

    // Where the key would be without the window-to-GUI mapping: nothing.
    const std::string decoy = std::to_string(c.decoyX) + " " + std::to_string(c.decoyY);
    EXPECT_EQ(CaptureOutput("xdotool mousemove" + window + decoy + " mousedown 1 2>&1"), "");
    Run_TestRunFrames(6);
    CaptureOutput("xdotool mouseup 1 2>&1");
    Run_TestRunFrames(3);
    EXPECT_EQ(g_SpacePresses, 0);

    // Inside the key as the window shows it, GUI (130, 100).
    const std::string hit = std::to_string(c.left + 260) + " 200";
    EXPECT_EQ(CaptureOutput("xdotool mousemove" + window + hit + " mousedown 1 2>&1"), "");
    EXPECT_TRUE(FramesUntil([] { return g_SpacePresses > 0; }));
    Run_TestRunFrames(1);
    int32_t pw = c.width, ph = c.height;
    std::vector<uint32_t> px;
    const bool read = Graphics_ReadBackBuffer(0, 0, &pw, &ph, &px);
    CaptureOutput("xdotool mouseup 1 2>&1");
    Run_TestRunFrames(3);
    realboot::Shutdown();
    EXPECT_EQ(g_SpacePresses, 1);

    ASSERT_TRUE(read);
    ASSERT_EQ(px.size(), static_cast<size_t>(c.width) * c.height);
    support::WriteFramePng(std::string("virtual_keys_x11_") + c.what + ".png", px, c.width, c.height);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * c.width + c.left + x] & 0xFFFFFF; };
    // From the surface's left edge: the key covers (200, 160) to (320, 240);
    // the red block shows 8 window pixels round it; the room's grey beyond.
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    const Probe probes[] = {{201, 161, 0xFFFFFF}, {318, 238, 0xFFFFFF}, {260, 200, 0xFFFFFF}, {196, 200, 0xFF0000},
                            {324, 200, 0xFF0000}, {260, 156, 0xFF0000}, {260, 244, 0xFF0000}, {130, 100, 0xC0C0C0},
                            {188, 200, 0xC0C0C0}, {332, 200, 0xC0C0C0}};
    for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.rgb) << c.left + p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(Windows, VirtualKeysX11,
                         ::testing::Values(Window{"scaled2x", 640, 480, false, 0, 130, 100},
                                           Window{"letterboxed", 800, 480, true, 80, 260, 200}),
                         [](const ::testing::TestParamInfo<Window>& i) { return std::string(i.param.what); });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
