// Window services on the real window and graphics back ends under a private
// Xvfb (no window manager, so a window's position is its client area's):
// position, size and a UTF-8 caption as an outside X client (xwininfo,
// xprop) reads them; and a mouse press injected with xdotool at a window
// point reaches, through the program's own start-up and frame loop, the
// instance under the room point its view maps that window point to, not the
// one under the same numbers unmapped.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Window.h"
#include "SpriteChunk.h"
#include "Window/Xvfb.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"

namespace {

// The X window id of the top-level window with exactly this title (xdotool
// reads _NET_WM_NAME, so UTF-8 titles are found too); 0 when none.
unsigned long XWindowNamed(const std::string& title) {
    return std::strtoul(CaptureOutput("xdotool search --name '^" + title + "$' 2>/dev/null").c_str(), nullptr, 10);
}

int Field(const std::string& text, const char* name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? -99999 : std::atoi(text.c_str() + at + std::strlen(name));
}

// Pumps the window's messages until xwininfo reports what is asked or two
// seconds pass; returns the last report.
std::string WaitForGeometry(unsigned long id, int x, int y, int w, int h) {
    std::string info;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        GR_Window_ProcessMessages();
        info = CaptureOutput("xwininfo -id " + std::to_string(id) + " 2>&1");
        if (Field(info, "Absolute upper-left X:") == x && Field(info, "Absolute upper-left Y:") == y &&
            Field(info, "Width:") == w && Field(info, "Height:") == h)
            break;
    } while (std::chrono::steady_clock::now() < deadline);
    return info;
}

TEST(WindowServicesX11, PositionSizeAndUtf8CaptionReadBackFromTheXServer) {
    GR_RunSettings settings;
    settings.defaultCaption = "Window services geometry";
    GR_SetRunSettings(settings);
    GR_Window_Init();
    GR_Window_Create(320, 200);
    ASSERT_TRUE(GR_Window_Exists());
    GR_Window_ShowFirstFrame();
    const unsigned long id = XWindowNamed(settings.defaultCaption);
    ASSERT_NE(id, 0u);

    GR_Window_SetPosition(123, 45);
    std::string info = WaitForGeometry(id, 123, 45, 320, 200);
    EXPECT_EQ(Field(info, "Absolute upper-left X:"), 123) << info;
    EXPECT_EQ(Field(info, "Absolute upper-left Y:"), 45) << info;
    EXPECT_EQ(GR_Window_GetX(), 123);
    EXPECT_EQ(GR_Window_GetY(), 45);

    // A size request waits for the frame loop's countdown, which applies it.
    GR_Window_SetSize(480, 270);
    EXPECT_EQ(g_ResizeCountdown, 10);
    GR_Window_ApplyPendingSize();
    info = WaitForGeometry(id, 123, 45, 480, 270);
    EXPECT_EQ(Field(info, "Width:"), 480) << info;
    EXPECT_EQ(Field(info, "Height:"), 270) << info;
    EXPECT_EQ(Field(info, "Absolute upper-left X:"), 123) << info;
    EXPECT_EQ(GR_Window_GetClientWidth(), 480);
    g_ResizeCountdown = 0;

    const char* caption = "Nebula Raid \xe2\x80\x94 \xc3\xa9tape 3";
    GR_Window_SetCaption(caption);
    std::string name;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        GR_Window_ProcessMessages();
        name = CaptureOutput("LC_ALL=C.UTF-8 xprop -id " + std::to_string(id) + " _NET_WM_NAME 2>&1");
    } while (name.find(caption) == std::string::npos && std::chrono::steady_clock::now() < deadline);
    EXPECT_NE(name.find(std::string("\"") + caption + "\""), std::string::npos) << name;
    EXPECT_STREQ(GR_Window_GetCaption(), caption);

    GR_Window_Destroy();
    GR_SetRunSettings(GR_RunSettings{});
}

// ---- a booted game on the real back ends

std::vector<int32_t> g_pressed;  // ids of the instances whose left-press event ran

// The program's start-up over miniworld's link record, on the real window
// and graphics layers (MiniWorld itself resets the test back ends).
class RealWorld {
  public:
    ~RealWorld() { Stop(); }
    bool Start(std::vector<uint8_t> block) {
        Runner_ResetForTests();
        miniworld::g_Log.clear();
        miniworld::g_Now = 0;
        Timing_SetClock([] { return miniworld::g_Now; });
        Timing_SetTimerWait([](int64_t ms) { miniworld::g_Now += static_cast<uint64_t>(ms) * 1000; });
        Quillon_InstallRunnerHooks();
        Timing_SetMessagePump([] { ++miniworld::g_Now; });
        Console_SetDebugSink(miniworld::CaptureLog);
        g_RunnerHooks.assetBlockLinked = true;
        g_RunnerLoadHooks.fillLinkRecord = miniworld::FillLink;
        booted_ = true;
        if (!g_RunnerHooks.initSubsystems()) return false;
        miniworld::g_Block = std::move(block);
        RunnerStartup();
        return g_Run.running;
    }
    void Stop() {
        if (!booted_) return;
        Run_EndGame();
        Runner_EndOfRun();
        ShutdownSubsystems();
        Run_Free();
        g_Game = LoadedGame{};
        g_RunnerLoadHooks = RunnerLoadHooks{};
        g_RunHooks = RunHooks{};
        Runner_ResetForTests();
        Timing_SetClock(nullptr);
        Timing_SetTimerWait(nullptr);
        Timing_SetMessagePump(nullptr);
        booted_ = false;
    }

  private:
    bool booted_ = false;
};

TEST(WindowServicesX11, AClickAtAWindowPointReachesTheInstanceUnderItsViewMappedRoomPoint) {
    constexpr int32_t kPressCode = 0;
    miniworld::g_Code.assign(1, {});
    miniworld::g_Code[kPressCode] = [](CInstance* self, CInstance*) { g_pressed.push_back(self->id); };
    miniworld::g_Link = miniworld::Link{};

    assetwriter::AssetWriter w;
    w.header().displayName = "Click Through A View";
    w.header().windowWidth = 400;
    w.header().windowHeight = 300;
    // A 16 x 16 box around the origin, one frame, hit by its bounding box;
    // the instances are invisible, so nothing draws from the empty page.
    assetwriter::Sprite box{.name = "spr_box", .width = 16, .height = 16, .bboxLeft = 0, .bboxRight = 15,
                            .bboxBottom = 15, .bboxTop = 0, .precise = 0, .xOrigin = 8, .yOrigin = 8,
                            .frames = {0}};
    assetwriter::SetSpriteChunks(w, {box}, {assetwriter::TexturePageEntry{}});
    const int32_t target = w.AddObject(
        {.name = "obj_target", .sprite = 0, .visible = false, .events = {{.type = 6, .subtype = 4, .codeIndex = kPressCode}}});
    // View 0 shows room (200,100)-(400,250) in the whole 400 x 300 window,
    // so window (100, 60) is room (250, 130). The decoy sits at room (100, 60).
    assetwriter::RoomView view{.visible = true, .xview = 200, .yview = 100, .wview = 200, .hview = 150,
                               .xport = 0, .yport = 0, .wport = 400, .hport = 300};
    w.AddRoom({.name = "rm_views", .width = 800, .height = 600, .viewsEnabled = true, .views = {view},
               .instances = {{.x = 250, .y = 130, .object = target, .id = 100001},
                             {.x = 100, .y = 60, .object = target, .id = 100002}}});

    g_pressed.clear();
    RealWorld world;
    ASSERT_TRUE(world.Start(w.Build())) << miniworld::g_Log;
    // The room renderer rebuilds the registry from the room's views every
    // frame; the same entry, registered here, stands in until it does.
    GR_WindowView_Register(0, 0, 0, 400, 300, 200, 100, 200, 150, 0, -1);
    // Shown at the first present.
    Run_TestRunFrames(3);
    const unsigned long id = XWindowNamed("Click Through A View");
    ASSERT_NE(id, 0u);
    const std::string down = CaptureOutput("xdotool mousemove --window " + std::to_string(id) + " 100 60 mousedown 1 2>&1");
    EXPECT_EQ(down, "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_pressed.empty() && std::chrono::steady_clock::now() < deadline) {
        Run_TestRunFrames(1);
    }
    CaptureOutput("xdotool mouseup 1 2>&1");
    Run_TestRunFrames(2);
    EXPECT_EQ(g_pressed, (std::vector<int32_t>{100001})) << miniworld::g_Log;
    EXPECT_EQ(GR_Window_MouseX(), 100);
    EXPECT_EQ(GR_Window_MouseY(), 60);
    EXPECT_EQ(GR_Window_MouseRoomX(0), 250);
    EXPECT_EQ(GR_Window_MouseRoomY(0), 130);
    world.Stop();
    miniworld::g_Code.clear();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
