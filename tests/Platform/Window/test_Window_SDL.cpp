// The sdl window back end under Xvfb: events pushed into SDL's queue reach the
// window procedure as Windows shapes its messages, through the engine's pump.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics/WindowEvents.h"
#include "Files/IO/IO_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"

namespace {

using Log = std::vector<std::string>;

// Every test gets its own window and device. Run settings, window hooks and the resize countdown
// are process-wide, so TearDown puts them back and nothing a test sets reaches the next one.
class SdlWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { GR_Matrix_ResetState(); }
    void TearDown() override {
        GR_D3D_Finish();
        GR_Window_Destroy();
        GR_SetRunSettings(GR_RunSettings{});
        GR_SetWindowHooks(GR_WindowHooks{});
        g_ResizeCountdown = 0;
    }
    // Settings must be in place before GR_Window_Init, and the device is made only once the window
    // exists. One full frame is then presented, so tests start with a window that is already on
    // screen.
    void Boot(int32_t w, int32_t h, uint32_t flags = INFO_SIZEABLE) {
        settings_.infoFlags = flags;
        GR_SetRunSettings(settings_);
        GR_Window_Init();
        GR_Window_Create(w, h);
        ASSERT_TRUE(GR_Window_Exists());
        ASSERT_TRUE(GR_D3D_Init(w, h, flags));
        Start_Frame();
        GR_Draw_Clear(0xFF000000u);
        End_Frame(true);  // shows the window and pumps what showing it sent
        // Logging starts after the first frame, and one more pump followed by Take() throws away
        // what is still arriving from start-up. The first Pump() of a test then returns only what
        // came after Boot.
        WindowEvents::Install();
        GR_Window_ProcessMessages();
        WindowEvents::Take();
        window_ = static_cast<SDL_Window*>(GR_WindowState().window);
    }
    // The event carries the real window's ID, as SDL's own events do. SDL_PushEvent copies it into
    // the queue, so the local may go out of scope before the pump runs.
    void PushWindow(uint8_t event, int32_t a = 0, int32_t b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_);
        e.window.event = event;
        e.window.data1 = a;
        e.window.data2 = b;
        SDL_PushEvent(&e);
    }
    void PushKey(bool down, SDL_Scancode code, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = code;
        // The key symbol is looked up from the scancode, so the two fields agree as they would for
        // a real key press.
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        SDL_PushEvent(&e);
    }
    void PushButton(bool down, uint8_t button, int32_t x, int32_t y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // Pumps once and returns the log entries in order, leaving out those that are exactly "m".
    // Without that filter a stray pointer report would break the tests that compare the whole log.
    Log Pump() {
        GR_Window_ProcessMessages();
        Log all = WindowEvents::Take(), keys;
        for (const std::string& s : all)  // real pointer and focus traffic aside
            if (s[0] != 'm' || s.size() > 1) keys.push_back(s);
        return keys;
    }
    void Frame() {
        // Steps the pending resize once per frame. Starting from 10, nine calls apply the size and
        // count down to 1, and the tenth call resets the device and stores 0, which ends the
        // sequence.
        if (g_ResizeCountdown > 1) {
            GR_ApplyPendingWindowSize();
            --g_ResizeCountdown;
        } else if (g_ResizeCountdown == 1) {
            GR_D3D_ResetDevice();
            g_ResizeCountdown = 0;
        }
        Start_Frame();
        End_Frame(true);
        GR_Window_ProcessMessages();
    }
    GR_RunSettings settings_;
    SDL_Window* window_ = nullptr;
};

// The width of 2000 is cut to the display's 1024, while the height of 300 fits and is kept, so
// each dimension is clamped by itself.
TEST_F(SdlWindowTest, TheWindowOpensAtTheHeaderSizeClampedToTheDisplay) {
    Boot(2000, 300, 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 300);
    EXPECT_TRUE(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(GR_Display_GetColourDepth(), 32);
}

TEST_F(SdlWindowTest, TheFirstResizeIsIgnoredTheSecondAppliesAndResetsNineFramesLater) {
    Boot(320, 240);
    // Resizes as the user's would arrive: the window changes, then SDL
    // reports it. Its events take a moment to come back from the server.
    auto resize = [&](int w, int h) {
        SDL_SetWindowSize(window_, w, h);
        // Waits up to fifty turns of 10 ms and stops as soon as a countdown starts. A resize that
        // is ignored never starts one, so it uses the whole half second, which also gives its
        // events time to be consumed.
        for (int i = 0; i < 50 && g_ResizeCountdown == 0; ++i) {
            SDL_Delay(10);
            Pump();
        }
    };
    resize(330, 250);
    EXPECT_EQ(g_ResizeCountdown, 0);
    // The first size change has used up the skip flag, so the next one counts.
    EXPECT_FALSE(GR_WindowState().skipNextSize);
    // Minimising must not be taken for a size change, so the countdown stays at 0.
    PushWindow(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_EQ(g_ResizeCountdown, 0);
    resize(400, 300);
    ASSERT_EQ(g_ResizeCountdown, 10);
    const int32_t resets = GR_DeviceState().resets;
    Frame();
    int32_t sw = 0, sh = 0;
    GR_GetScreenSize(&sw, &sh);
    EXPECT_EQ(sw, 400);
    EXPECT_EQ(sh, 300);
    // With the frame above these make nine, which takes the countdown from 10 to 1. The reset
    // count must not have moved yet; the next frame is the one that resets.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(GR_DeviceState().resets, resets);
    Frame();
    EXPECT_EQ(GR_DeviceState().resets, resets + 1);
    Start_Frame();
    GR_Draw_Clear(0xFF0000FFu);
    // Pixel (399, 299) is the last one of a 400 by 300 buffer and lies outside the old 320 by 240.
    EXPECT_EQ(GR_GetPixel(399, 299), 0xFF0000FFu);  // the back buffer has the new size
    End_Frame(true);
}

// In the log "d" is a key down and "u" a key up, followed by the Windows virtual key. A modifier
// reports its general code first and then the sided one: right shift gives 16, then 161, both on
// press and on release.
TEST_F(SdlWindowTest, ModifierSidesAndRepeats) {
    Boot(320, 240);
    struct Case {
        SDL_Scancode code;
        Log want;
    } cases[] = {
        {SDL_SCANCODE_RSHIFT, {"d16", "d161", "u16", "u161"}}, {SDL_SCANCODE_LSHIFT, {"d16", "d160", "u16", "u160"}},
        {SDL_SCANCODE_LCTRL, {"d17", "d162", "u17", "u162"}},  {SDL_SCANCODE_RCTRL, {"d17", "d163", "u17", "u163"}},
        {SDL_SCANCODE_LALT, {"d18", "d164", "u18", "u164"}},   {SDL_SCANCODE_RALT, {"d18", "d165", "u18", "u165"}},
    };
    for (const Case& c : cases) {
        PushKey(true, c.code);
        PushKey(false, c.code);
        EXPECT_EQ(Pump(), c.want) << SDL_GetScancodeName(c.code);
    }
    PushKey(true, SDL_SCANCODE_A);
    // Only the press flagged as a repeat gets the trailing "r"; 65 is the virtual key of A.
    PushKey(true, SDL_SCANCODE_A, true);
    PushKey(false, SDL_SCANCODE_A);
    EXPECT_EQ(Pump(), (Log{"d65", "d65r", "u65"}));
}

TEST_F(SdlWindowTest, ButtonsCaptureAndTextArrivesAsOneCharacter) {
    Boot(320, 240);
    PushButton(true, SDL_BUTTON_LEFT, 5, 6);
    PushButton(true, SDL_BUTTON_RIGHT, 5, 6);
    PushButton(false, SDL_BUTTON_LEFT, 5, 6);
    Pump();
    // Two presses and one release leave the right button held, so the capture must survive the
    // left button's release.
    EXPECT_EQ(GR_WindowState().captureCount, 1);
    // The release lies at x = -5, left of the client area, and must still end the capture.
    PushButton(false, SDL_BUTTON_RIGHT, -5, 6);
    Pump();
    EXPECT_EQ(GR_WindowState().captureCount, 0);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window_);
    // Two UTF-8 bytes make one character, U+00E9, so the log holds a single "c233" and not one
    // entry per byte.
    std::strcpy(e.text.text, "\xC3\xA9");  // é
    SDL_PushEvent(&e);
    EXPECT_EQ(Pump(), (Log{"c233"}));
}

TEST_F(SdlWindowTest, FocusLossPausesAndACloseEndsTheLoop) {
    Boot(320, 240);
    PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    Log got = Pump();
    // The entry is searched for instead of comparing the whole log, because other entries may
    // surround it.
    EXPECT_NE(std::find(got.begin(), got.end(), "pause"), got.end());
    PushWindow(SDL_WINDOWEVENT_CLOSE);
    got = Pump();
    // The window is already gone when the pump returns, so nothing may be pushed through window_
    // after this point.
    EXPECT_FALSE(GR_Window_Exists());
    EXPECT_NE(std::find(got.begin(), got.end(), "end"), got.end());
}

TEST_F(SdlWindowTest, AltF4EndsTheGameOnlyWithTheReturnGameFlag) {
    Boot(320, 240);
    PushKey(true, SDL_SCANCODE_LALT);
    PushKey(true, SDL_SCANCODE_F4);
    // 115 is the virtual key of F4. Without the flag the combination arrives as plain key presses
    // and no "end" is logged.
    EXPECT_EQ(Pump(), (Log{"d18", "d164", "d115"}));
    // Both keys are let go and the log is emptied, so the second half starts from the same key
    // state as the first.
    PushKey(false, SDL_SCANCODE_F4);
    PushKey(false, SDL_SCANCODE_LALT);
    Pump();
    settings_.returnGame = true;
    GR_SetRunSettings(settings_);
    PushKey(true, SDL_SCANCODE_LALT);
    PushKey(true, SDL_SCANCODE_F4);
    // The end request comes before the F4 key down, which is still delivered.
    EXPECT_EQ(Pump(), (Log{"d18", "d164", "end", "d115"}));
}

TEST_F(SdlWindowTest, AMaximumWidthOf500Holds) {
    Boot(320, 240);
    GR_Window_SetSizeLimits(0, 500, 0, 0);
    Pump();
    SDL_SetWindowSize(window_, 800, 300);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // The request for 800 is held to at most 500, while the height, whose limits were passed as 0,
    // takes the requested 300.
    EXPECT_LE(w, 500);
    EXPECT_EQ(h, 300);
}

// One case of the input state's table through the real back end: a key down
// and up within one step reads pressed and released, not down; typed text
// arrives as UTF-16 and reads back as UTF-8.
TEST_F(SdlWindowTest, PushedEventsReachTheInputStateThroughItsHooks) {
    Boot(320, 240);
    GR_WindowHooks hooks;
    hooks.keyDown = IO_OnKeyDown;
    hooks.keyUp = IO_OnKeyUp;
    hooks.charEvent = IO_OnChar;
    hooks.mouseDown = IO_MouseDownEvent;
    hooks.mouseUp = IO_MouseUpEvent;
    GR_SetWindowHooks(hooks);
    IO_Init();
    IO_Update();  // the first step takes over the step copy
    PushKey(true, SDL_SCANCODE_A);
    PushKey(false, SDL_SCANCODE_A);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(window_);
    std::strcpy(e.text.text, "\xC3\xA9");
    SDL_PushEvent(&e);
    GR_Window_ProcessMessages();
    IO_Update();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_EQ(IO_GetLastChar(), 0xE9u);
    EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9");
    // A step without new events clears both edges, so pressed and released each last exactly one
    // step.
    IO_Update();
    EXPECT_FALSE(IO_KeyPressed('A') || IO_KeyReleased('A'));
    // The fixture's TearDown does not undo IO_Init, so the test does it here.
    IO_Shutdown();
}

}  // namespace

// The program has its own main because the Xvfb environment has to be registered before the tests
// run. GoogleTest takes ownership of the environment object and deletes it.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
