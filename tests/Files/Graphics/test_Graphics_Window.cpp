// The window procedure's message table over the test window back end.
#include "GraphicsFixture.h"
#include "WindowEvents.h"
#include "Files/Graphics/Graphics_Window.h"

namespace {

using Log = std::vector<std::string>;

// Drives GR_Window_Proc with hand-made messages and checks what it leaves behind: the window
// state, g_ResizeCountdown, and the short event strings that WindowEvents records. Send calls the
// procedure directly, while tests that need the message loop push a message and run
// GR_Window_ProcessMessages. A test boots first, because Send takes its window handle from
// GR_WindowState. WindowEvents::Take hands over the log and empties it, so a later Take shows just
// what came after.
class WindowProcTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        WindowEvents::Install();
    }
    intptr_t Send(uint32_t m, uintptr_t w, intptr_t l) { return GR_Window_Proc(GR_WindowState().window, m, w, l); }
    // The frame loop's part: apply while above 1, reset at 1.
    void Frame() {
        // From a countdown of 10, nine calls apply the size and count down to 1, and the tenth
        // resets the device. At 0 a call does nothing.
        if (g_ResizeCountdown > 1) {
            GR_ApplyPendingWindowSize();
            --g_ResizeCountdown;
        } else if (g_ResizeCountdown == 1) {
            GR_D3D_ResetDevice();
            // Without this the countdown would stay at 1 and the next call would reset the device
            // again.
            g_ResizeCountdown = 0;
        }
    }
};

TEST_F(WindowProcTest, TheWindowIsMadeAtTheHeaderSizeClampedToTheDisplayAndShownAtTheFirstPresent) {
    WindowFake_SetDisplayMode(800, 600, 60, 32);
    Boot(1024, 500);
    // The requested width 1024 is cut to the display's 800, while the height 500 fits and is kept.
    EXPECT_EQ(WindowFake_Window().width, 800);
    EXPECT_EQ(WindowFake_Window().height, 500);
    EXPECT_EQ(WindowFake_Window().x, 0);
    // The window is centred: (600 - 500) / 2 = 50 down, and no room is left over sideways.
    EXPECT_EQ(WindowFake_Window().y, 50);
    EXPECT_FALSE(WindowFake_Window().shown);
    Start_Frame();
    // A frame ended with false leaves the window hidden; the first one ended with true shows it.
    End_Frame(false);
    EXPECT_FALSE(WindowFake_Window().shown);
    Start_Frame();
    End_Frame(true);
    EXPECT_TRUE(WindowFake_Window().shown);
    Start_Frame();
    End_Frame(true);
    // The second frame ended with true must not show the window again.
    EXPECT_EQ(WindowFake_Window().showCount, 1);
}

TEST_F(WindowProcTest, TheFirstResizeIsIgnoredTheSecondAppliesAtOnceAndResetsNineFramesLater) {
    Boot(640, 480, INFO_SIZEABLE);
    Send(WM_SIZE, SIZE_RESTORED, XY(700, 500));
    EXPECT_EQ(g_ResizeCountdown, 0);
    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(g_ResizeCountdown, 0);
    // This is the second restored size since the boot, so it counts; the minimise before it did
    // not.
    Send(WM_SIZE, SIZE_RESTORED, XY(800, 600));
    EXPECT_EQ(g_ResizeCountdown, 10);
    EXPECT_EQ(GR_WindowState().pendingWidth, 800);
    Send(WM_SIZE, SIZE_MINIMIZED, 0);  // minimising changes nothing
    EXPECT_EQ(GR_WindowState().pendingWidth, 800);
    // The count is taken after the boot, so the checks below measure just the resets that the
    // frames cause.
    const int32_t resets = GR_DeviceState().resets;
    Frame();
    EXPECT_EQ(WindowFake_Window().width, 800);
    EXPECT_EQ(WindowFake_Window().height, 600);
    int32_t sw, sh;
    GR_GetScreenSize(&sw, &sh);
    EXPECT_EQ(sw, 800);
    // The first frame took the countdown from 10 to 9; these eight take it to 1, still without a
    // reset.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(GR_DeviceState().resets, resets);
    Frame();  // the tenth frame: the reset
    EXPECT_EQ(GR_DeviceState().resets, resets + 1);
    EXPECT_EQ(GraphicsFake_Params().width, 800);
    EXPECT_EQ(GraphicsFake_Params().height, 600);
    // A pending size of -1 means that no request is waiting.
    EXPECT_EQ(GR_WindowState().pendingWidth, -1);
}

TEST_F(WindowProcTest, DraggingTheFrameResetsOnlyOnRelease) {
    Boot(640, 480, INFO_SIZEABLE);
    Send(WM_SIZING, 0, 0);
    Send(WM_SIZE, SIZE_RESTORED, XY(700, 500));
    // The first size after a boot is ignored anyway, so this second one shows that the drag holds
    // the countdown back.
    Send(WM_SIZE, SIZE_RESTORED, XY(710, 500));
    EXPECT_EQ(g_ResizeCountdown, 0);
    // The release takes the pending size from the client size, so a zero width here exercises the
    // lower bound.
    GR_WindowState().clientWidth = 0;
    Send(WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(g_ResizeCountdown, 10);
    EXPECT_EQ(GR_WindowState().pendingWidth, 1);  // at least 1 by 1
}

TEST_F(WindowProcTest, ShiftCtrlAndAltSides) {
    Boot();
    struct Case {
        const char* name;
        uint32_t down, up;
        uintptr_t vk;
        intptr_t l;
        int32_t sideKeyState;  // held while the message is handled, or 0
        Log want;
    } cases[] = {
        {"right shift", WM_KEYDOWN, WM_KEYUP, 16, KeyLParam(0x36), 161, {"d16", "d161", "u16", "u161"}},
        {"left shift", WM_KEYDOWN, WM_KEYUP, 16, KeyLParam(0x2A), 0, {"d16", "d160", "u16", "u160"}},
        {"left ctrl", WM_KEYDOWN, WM_KEYUP, 17, KeyLParam(0x1D), 0, {"d17", "d162", "u17", "u162"}},
        {"right ctrl", WM_KEYDOWN, WM_KEYUP, 17, KeyLParam(0x1D, true), 0, {"d17", "d163", "u17", "u163"}},
        {"left alt", WM_SYSKEYDOWN, WM_SYSKEYUP, 18, KeyLParam(0x38), 0, {"d18", "d164", "u18", "u164"}},
        {"right alt", WM_SYSKEYDOWN, WM_SYSKEYUP, 18, KeyLParam(0x38, true), 0, {"d18", "d165", "u18", "u165"}},
    };
    for (const Case& c : cases) {
        if (c.sideKeyState) WindowFake_SetKeyState(c.sideKeyState, true);
        EXPECT_EQ(Send(c.down, c.vk, c.l), 0);
        // The right shift's state is cleared before its release, yet "u161" is still expected, so
        // the release must not depend on that key still reading as held.
        WindowFake_SetKeyState(161, false);
        EXPECT_EQ(Send(c.up, c.vk, c.l), 0);
        // A key gives two events, the general code first and then the sided one, such as 16 and
        // then 161. Taking the log here also empties it for the next row.
        EXPECT_EQ(WindowEvents::Take(), c.want) << c.name;
    }
}

TEST_F(WindowProcTest, HeldKeysRepeatWithTheFlag) {
    Boot();
    Send(WM_KEYDOWN, 'A', KeyLParam(0x1E));
    // The last argument marks the key as already down, which turns the event into "d65r".
    Send(WM_KEYDOWN, 'A', KeyLParam(0x1E, false, true));
    Send(WM_KEYDOWN, 'A', KeyLParam(0x1E, false, true));
    Send(WM_KEYUP, 'A', KeyLParam(0x1E));
    EXPECT_EQ(WindowEvents::Take(), (Log{"d65", "d65r", "d65r", "u65"}));
}

TEST_F(WindowProcTest, ReleasingOneOfTwoButtonsKeepsTheCapture) {
    Boot();
    Send(WM_LBUTTONDOWN, 0, XY(5, 6));
    EXPECT_TRUE(WindowFake_Window().captured);
    Send(WM_RBUTTONDOWN, 0, XY(5, 6));
    // The captures go 1, 2 and back to 1 here, so the right button still holds the mouse.
    Send(WM_LBUTTONUP, 0, XY(5, 6));
    EXPECT_TRUE(WindowFake_Window().captured);
    // Under capture a release left of the window is negative, not ~65535.
    Send(WM_RBUTTONUP, 0, XY(-5, 7));
    EXPECT_FALSE(WindowFake_Window().captured);
    Send(WM_MBUTTONUP, 0, XY(1, 1));  // a stray release keeps the count at 0
    EXPECT_EQ(GR_WindowState().captureCount, 0);
    EXPECT_EQ(WindowEvents::Take(), (Log{"m1@5,6", "m2@5,6", "M1@5,6", "M2@-5,7", "M3@1,1"}));
    // Moves read both coordinates as signed 16-bit values too, so -3 does not become 65533.
    Send(WM_MOUSEMOVE, 0, XY(-3, -4));
    EXPECT_EQ(GR_WindowState().mouseX, -3);
    EXPECT_EQ(GR_WindowState().mouseY, -4);
}

TEST_F(WindowProcTest, AltF4EndsTheGameOnlyWithTheReturnGameFlag) {
    Boot();
    Send(WM_SYSKEYDOWN, 115, KeyLParam(0x3E));
    EXPECT_EQ(WindowEvents::Take(), (Log{"d115"}));
    EXPECT_TRUE(GR_Window_Exists());  // answered, not passed on: no close
    settings_.returnGame = true;
    GR_SetRunSettings(settings_);
    Send(WM_SYSKEYDOWN, 115, KeyLParam(0x3E));
    // With the flag set the end of the game comes first, and the key event still follows it.
    EXPECT_EQ(WindowEvents::Take(), (Log{"end", "d115"}));
}

TEST_F(WindowProcTest, FocusPauseCloseAndDevices) {
    Boot();
    Send(WM_SETFOCUS, 0, 0);
    EXPECT_EQ(g_SharedWindowBlock[1], 1);
    Send(WM_ACTIVATE, 0, 1234);  // to another window of this program
    EXPECT_TRUE(WindowEvents::Take().empty());
    Send(WM_ACTIVATE, 0, 0);  // to another program
    Send(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(g_SharedWindowBlock[1], 0);
    // One device change is reported twice, once as "joy" and once as "pad".
    Send(WM_DEVICECHANGE, 7, 0);
    Send(WM_MOUSEWHEEL, static_cast<uintptr_t>(120) << 16, 0);
    // The wheel distance is the signed high word: 0xFF88 is -120, a turn down.
    Send(WM_MOUSEWHEEL, static_cast<uintptr_t>(0xFF88) << 16, 0);
    Send(WM_CHAR, 233, 0);
    EXPECT_EQ(WindowEvents::Take(), (Log{"pause", "joy", "pad", "wu", "wd", "c233"}));
    // The close goes through the queue because the quit that follows it is seen by the message
    // loop, not by the procedure.
    WindowFake_PushMessage(WM_CLOSE, 0, 0);
    GR_Window_ProcessMessages();
    EXPECT_FALSE(GR_Window_Exists());
    EXPECT_EQ(g_SharedWindowBlock[4], 0);
    EXPECT_EQ(WindowEvents::Take(), (Log{"end"}));  // the quit ends the loop
    // A window destroyed at shutdown leaves no quit for the next run.
    GR_Window_Create(640, 480);
    GR_Window_Destroy();
    GR_Window_Create(640, 480);
    // A quit left over from the destroyed window would log "end" here.
    GR_Window_ProcessMessages();
    EXPECT_TRUE(WindowEvents::Take().empty());
}

TEST_F(WindowProcTest, SizeLimitsBecomeTrackingSizes) {
    Boot();
    // The arguments are minimum width, maximum width, minimum height and maximum height; 0 leaves
    // that tracking size at 0 here.
    GR_Window_SetSizeLimits(0, 500, 100, 0);
    WindowFake_PushMessage(WM_GETMINMAXINFO, 0, 0);
    GR_Window_ProcessMessages();
    EXPECT_EQ(WindowFake_Window().limits.maxTrackWidth, 500);
    EXPECT_EQ(WindowFake_Window().limits.minTrackHeight, 100);
    EXPECT_EQ(WindowFake_Window().limits.minTrackWidth, 0);
    EXPECT_EQ(WindowFake_Window().limits.maxTrackHeight, 0);
}

TEST_F(WindowProcTest, AltEnterAsksForTheOtherModeOnlyWithTheOption) {
    Boot();
    Send(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_FALSE(GR_Window_GetFullScreen());
    EXPECT_EQ(g_ResizeCountdown, 0);
    settings_.fullScreenKeyOption = true;
    GR_SetRunSettings(settings_);
    // The same message is sent twice, and the option alone decides whether the mode changes.
    Send(WM_SYSCOMMAND, SC_KEYMENU, 13);
    EXPECT_TRUE(GR_Window_GetFullScreen());
    // A mode change sets the countdown to 1, so the next frame resets without the ten-frame wait
    // of a resize.
    EXPECT_EQ(g_ResizeCountdown, 1);
}

TEST_F(WindowProcTest, DisplayDepthAndMissingRefresh) {
    WindowFake_SetDisplayMode(1024, 768, -1, 32);
    EXPECT_EQ(GR_Display_GetFrequency(), -1);
    EXPECT_EQ(GR_Display_GetColourDepth(), 32);
    // A desktop of 24 bits a pixel is refused with the Part's message.
    WindowFake_SetDisplayMode(1024, 768, 60, 24);
    // The window is made by hand because the device start is expected to fail.
    GR_Window_Create(640, 480);
    EXPECT_FALSE(GR_D3D_Init(640, 480, 0));
    // This must stop the test on failure, since the next line indexes the first call.
    ASSERT_EQ(WindowFake_Calls().size(), 1u);
    EXPECT_NE(WindowFake_Calls()[0].text.find("16-bit (High Color)"), std::string::npos);
}

}  // namespace
