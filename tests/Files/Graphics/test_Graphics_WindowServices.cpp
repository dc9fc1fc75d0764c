// Window services over the test window and graphics back ends: size and
// full-screen requests, position, caption, colour, cursor, the desktop
// cursor, the displays' work areas, the letterbox rectangle, and window
// points mapped to room points through the window-view registry.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Event.h"
#include "GraphicsFixture.h"
#include "Platform/MemoryManager.h"

namespace {

// Text sent to the debug log hook piles up here until SetUp clears it, so a test can search for a
// message.
std::string g_log;
void CaptureLog(const char* text) { g_log += text; }

// The point that PointerSource reports. SetUp does not reset it, so a test that reads the pointer
// sets it first through Pointer.
int32_t g_pointerX = 0, g_pointerY = 0;
void PointerSource(int32_t* x, int32_t* y) { *x = g_pointerX, *y = g_pointerY; }

// Runs the window services against the test back ends. The room info, pointer source, view
// registry and application surface info live outside the fixture, so both SetUp and TearDown put
// them back to empty. A mapping test usually boots a window, describes a room with Room, registers
// views with View and reads the answer through ToRoom.
class WindowServicesTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_log.clear();
        settings_.debugLog = CaptureLog;
        GR_SetRunSettings(settings_);
        GR_WindowView_ClearAll();
        GR_Window_AppSurfaceInfo() = GR_AppSurfaceInfo{};
        Event_SetRoomInfo(nullptr);
        IO_SetMousePositionSource(PointerSource);
    }
    void TearDown() override {
        // The room info points at room_, a member of this object, so it must be dropped before the
        // object goes away.
        Event_SetRoomInfo(nullptr);
        IO_SetMousePositionSource(nullptr);
        GR_WindowView_ClearAll();
        GR_Window_AppSurfaceInfo() = GR_AppSurfaceInfo{};
        GraphicsTest::TearDown();
    }
    // Pointer 0 at window point (x, y), as the next step reads it.
    static void Pointer(int32_t x, int32_t y) {
        g_pointerX = x, g_pointerY = y;
        // The new point is sampled by IO_Update; setting the two globals alone would leave the old
        // position in use.
        IO_Update();
    }
    // A room of that size whose listed views are visible (views enabled).
    void Room(int32_t w, int32_t h, std::vector<int32_t> visible = {}) {
        // Starting from a blank room drops the views that an earlier call in the same test made
        // visible.
        room_ = EventRoomInfo{};
        room_.width = w, room_.height = h;
        // An empty list means a room without views, not a room whose views are all hidden.
        room_.viewsEnabled = !visible.empty();
        for (int32_t v : visible) room_.views[v].visible = true;
        // The address of the member is handed over, not a local, so the room lasts for the rest of
        // the test.
        Event_SetRoomInfo(&room_);
    }
    // The port rectangle comes first, then the room rectangle. The default surface of -1 marks a
    // view that does not draw into a surface, which it must be to take part in mouse mapping.
    static void View(int32_t i, float px, float py, float pw, float ph, float rx, float ry, float rw, float rh,
                     float angle = 0, int32_t surface = -1) {
        GR_WindowView_Register(i, px, py, pw, ph, rx, ry, rw, rh, angle, surface);
    }
    static std::pair<int32_t, int32_t> ToRoom(int32_t x, int32_t y) {
        // The outputs start at -7, a value no test expects, so a call that writes nothing shows up
        // as a failure.
        int32_t rx = -7, ry = -7;
        GR_Window_MouseToRoom(x, y, &rx, &ry);
        return {rx, ry};
    }
    EventRoomInfo room_;
};

using XY = std::pair<int32_t, int32_t>;

TEST_F(WindowServicesTest, SizeRequestsSetThePendingSizeAndScheduleAResetOnlyWhenTheSizeChanges) {
    // The last three numbers are the state after the request; a pending size of -1 means that none
    // was set.
    struct Case {
        const char* what;
        int32_t w, h;
        int32_t countdownBefore;
        bool fullScreen;
        int32_t pendingW, pendingH, countdownAfter;
    };
    // The client is 800 by 600.
    const Case cases[] = {
        {"a zero width does nothing", 0, 100, 0, false, -1, -1, 0},
        {"a zero height does nothing", 100, 0, 0, false, -1, -1, 0},
        {"the client's own size: pending, no reset", 800, 600, 0, false, 800, 600, 0},
        {"a new size: reset in 10 frames", 700, 500, 0, false, 700, 500, 10},
        {"a countdown under way restarts at 10", 700, 500, 4, false, 700, 500, 10},
        {"a reset due next frame stays due", 700, 500, 1, false, 700, 500, 1},
        {"a countdown above 10 is kept", 700, 500, 12, false, 700, 500, 12},
        {"in full screen: pending only", 700, 500, 0, true, 700, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot(800, 600);
        // The flag is set directly in the state, because GR_Window_SetFullScreen would change the
        // countdown as well.
        GR_WindowState().fullScreen = c.fullScreen;
        g_ResizeCountdown = c.countdownBefore;
        // For a changed size in a window, countdowns of 0 and 4 become 10, while 1 and 12 stay as
        // they are. A request therefore never puts off a reset that is due on the next frame.
        GR_Window_SetSize(c.w, c.h);
        EXPECT_EQ(GR_WindowState().pendingWidth, c.pendingW);
        EXPECT_EQ(GR_WindowState().pendingHeight, c.pendingH);
        EXPECT_EQ(g_ResizeCountdown, c.countdownAfter);
        // Each row boots again, so the device and then its window are taken down here.
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
}

TEST_F(WindowServicesTest, FullScreenSavesTheBackBufferAndResetsNextFrameOnlyOnAChange) {
    Boot(640, 480);
    // The window is not in full screen yet, so asking for that mode again schedules nothing.
    GR_Window_SetFullScreen(false);
    EXPECT_EQ(g_ResizeCountdown, 0);
    GR_Window_SetFullScreen(true);
    EXPECT_TRUE(GR_Window_GetFullScreen());
    EXPECT_EQ(GR_WindowState().savedWidth, 640);
    EXPECT_EQ(GR_WindowState().savedHeight, 480);
    EXPECT_EQ(g_ResizeCountdown, 1);
    // Clearing the countdown makes it visible that a repeated request does not set it to 1 again.
    g_ResizeCountdown = 0;
    GR_Window_SetFullScreen(true);
    EXPECT_EQ(g_ResizeCountdown, 0);
    // The reset the countdown runs takes the window to full screen.
    GR_D3D_ResetDevice();
    EXPECT_TRUE(WindowFake_Window().fullScreen);
    GR_Window_SetFullScreen(false);
    EXPECT_FALSE(GR_Window_GetFullScreen());
    EXPECT_EQ(g_ResizeCountdown, 1);
}

TEST_F(WindowServicesTest, PositionRectangleAndSizesReadBack) {
    Boot(640, 480);
    GR_Window_SetPosition(120, 45);
    EXPECT_EQ(WindowFake_Window().x, 120);
    EXPECT_EQ(WindowFake_Window().y, 45);
    EXPECT_EQ(WindowFake_Window().width, 640);  // the size stays
    EXPECT_EQ(GR_Window_GetX(), 120);
    EXPECT_EQ(GR_Window_GetY(), 45);
    EXPECT_EQ(GR_Window_GetClientWidth(), 640);
    EXPECT_EQ(GR_Window_GetClientHeight(), 480);
    // The position changes at once, but the size becomes pending, with a countdown of 10 because
    // 300 by 200 differs from the client's 640 by 480.
    GR_Window_SetRectangle(10, 20, 300, 200);
    EXPECT_EQ(GR_Window_GetX(), 10);
    EXPECT_EQ(GR_WindowState().pendingWidth, 300);
    EXPECT_TRUE(GR_WindowState().skipCentring);
    EXPECT_EQ(g_ResizeCountdown, 10);
    EXPECT_EQ(GR_Window_GetWidth(), 640);  // the windowed size, until a reset applies one
    GR_Window_SetMinWidth(100);
    GR_Window_SetMaxWidth(900);
    GR_Window_SetMinHeight(50);
    GR_Window_SetMaxHeight(700);
    // The limits reach the window when it is asked for its tracking sizes, so the message has to
    // be pumped before they can be checked.
    WindowFake_PushMessage(WM_GETMINMAXINFO, 0, 0);
    GR_Window_ProcessMessages();
    EXPECT_EQ(WindowFake_Window().limits.minTrackWidth, 100);
    EXPECT_EQ(WindowFake_Window().limits.maxTrackWidth, 900);
    EXPECT_EQ(WindowFake_Window().limits.minTrackHeight, 50);
    EXPECT_EQ(WindowFake_Window().limits.maxTrackHeight, 700);
    // A client rectangle that cannot be read gives 0, logged for the width.
    WindowFake_FailClientSize(true);
    EXPECT_EQ(GR_Window_GetClientWidth(), 0);
    EXPECT_EQ(GR_Window_GetClientHeight(), 0);
    EXPECT_NE(g_log.find("GetClientRect failed\n"), std::string::npos);
}

TEST_F(WindowServicesTest, CaptionIsAnOwnedCopyShownAsTheTitleAndColourKeepsFullAlpha) {
    // The default caption is set before the boot, since the window takes its title from it when it
    // is made.
    settings_.defaultCaption = "Nebula Raid";
    GR_SetRunSettings(settings_);
    Boot(640, 480);
    EXPECT_STREQ(GR_Window_GetCaption(), "Nebula Raid");
    EXPECT_EQ(WindowFake_Window().title, "Nebula Raid");
    // The escapes are the UTF-8 bytes of a dash and an accented e. The last one ends at the "t"
    // because that is not a hex digit.
    std::string text = "Stage 3 \xe2\x80\x94 \xc3\xa9toile";
    GR_Window_SetCaption(text.c_str());
    // Changing the source string afterwards shows that the caption does not point into it.
    text.assign("overwritten");
    EXPECT_STREQ(GR_Window_GetCaption(), "Stage 3 \xe2\x80\x94 \xc3\xa9toile");
    EXPECT_EQ(WindowFake_Window().title, "Stage 3 \xe2\x80\x94 \xc3\xa9toile");
    GR_Window_SetCaption(nullptr);
    EXPECT_STREQ(GR_Window_GetCaption(), "");
    EXPECT_EQ(WindowFake_Window().title, "");
    GR_Window_SetColour(0x00336699);
    // The alpha byte is forced to FF whatever the caller passes, so 0x00336699 reads back as
    // 0xFF336699.
    EXPECT_EQ(GR_Window_GetColour(), 0xFF336699u);
}

TEST_F(WindowServicesTest, CursorConstantsSelectTheirTableEntryAndOthersChangeNothingShown) {
    Boot(640, 480, INFO_SHOW_CURSOR);
    struct Case {
        // The constant is what the caller passes; shown is the index of the cursor that the test
        // window then displays.
        int32_t constant, shown;
    };
    // shown -1: what was shown before stays.
    const Case cases[] = {{-20, 13}, {-25, -1}, {0, 0},   {-1, 1},   {-2, 0},  {-3, 2},  {-4, 3},   {-5, 1},
                          {-6, 4},   {-7, 5},   {-8, 6},  {-9, 7},   {-10, 8}, {-11, 9}, {-12, 10}, {-13, 11},
                          {-18, 11}, {-19, 12}, {-21, 10}, {-22, 14}, {1, -1},  {-23, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        GR_Window_SetCursor(-4);  // I-beam, so "nothing changed" shows
        GR_Window_SetCursor(c.constant);
        // A row with -1 expects 3, the entry that the -4 above has just shown.
        EXPECT_EQ(WindowFake_Window().cursor, c.shown < 0 ? 3 : c.shown);
        // The constant is stored even when it selects no cursor, such as 1 or -23.
        EXPECT_EQ(GR_Window_GetCursor(), c.constant);
    }
    // The help cursor is shown again at every WM_SETCURSOR over the client.
    GR_Window_SetCursor(-20);
    // The system cursor is changed behind the service's back, so only the handling of WM_SETCURSOR
    // can bring 13 back.
    Window_SetSystemCursor(0);
    WindowFake_PushMessage(WM_SETCURSOR, 0, 1);
    GR_Window_ProcessMessages();
    EXPECT_EQ(WindowFake_Window().cursor, 13);
    // With the show-cursor option off the constant is kept, nothing is shown.
    settings_.showCursorOption = false;
    GR_SetRunSettings(settings_);
    GR_Window_SetCursor(-3);
    EXPECT_EQ(WindowFake_Window().cursor, 13);
    EXPECT_EQ(GR_Window_GetCursor(), -3);
}

TEST_F(WindowServicesTest, TheDesktopCursorMovesOnlyWithTheFocusFallingBackToTheWindowCorner) {
    Boot(640, 480);
    GR_Window_SetPosition(100, 50);
    // Entry 1 of the shared block is the focus flag; at 0 the request is dropped without a warp.
    g_SharedWindowBlock[1] = 0;
    GR_Window_SetMouse(10, 20);
    EXPECT_EQ(WindowFake_Window().warpCount, 0);
    EXPECT_EQ(GR_Display_MouseX(), 0);
    g_SharedWindowBlock[1] = 1;
    GR_Window_SetMouse(10, 20);
    EXPECT_EQ(WindowFake_Window().warpCount, 1);
    // The warp takes window coordinates, so the window's position of (100, 50) is not added.
    EXPECT_EQ(WindowFake_Window().warpX, 10);
    EXPECT_EQ(WindowFake_Window().warpY, 20);
    WindowFake_FailWarp(true);
    GR_Window_SetMouse(30, 40);
    EXPECT_EQ(WindowFake_Window().warpCount, 1);
    // When the warp fails, the point is added to the window corner instead: 100 + 30 = 130 across
    // and 50 + 40 = 90 down.
    EXPECT_EQ(GR_Display_MouseX(), 130);
    EXPECT_EQ(GR_Display_MouseY(), 90);
    g_SharedWindowBlock[1] = 1;
    Pointer(33, 44);
    EXPECT_EQ(GR_Window_MouseX(), 33);
    EXPECT_EQ(GR_Window_MouseY(), 44);
}

TEST_F(WindowServicesTest, VisibleRectsGiveEachDisplaysWorkAreaAndTheOverlap) {
    // The last display is marked as unreadable; it still takes its place in the result, filled
    // with zeros.
    WindowFake_SetDisplays({{0, 0, 1920, 1040, true}, {1920, 0, 3200, 1024, true}, {0, 0, 0, 0, false}});
    double* r = nullptr;
    ASSERT_EQ(GR_Window_GetVisibleRects(1800, 100, 2000, 1100, &r), 3);
    ASSERT_NE(r, nullptr);
    // There are eight numbers for a display: the overlap's left, top, right and bottom, then the
    // same four for its work area. Three displays make 24.
    const std::vector<double> got(r, r + 24);
    // The caller owns the array and frees it through MemoryManager, so the values are copied out
    // first.
    MemoryManager::Free(r);
    const std::vector<double> want = {1800, 100, 1920, 1040, 0,    0, 1920, 1040,  //
                                      1920, 100, 2000, 1024, 1920, 0, 3200, 1024,  //
                                      0,    0,   0,    0,    0,    0, 0,    0};
    EXPECT_EQ(got, want);
    // Touching an edge is not overlapping.
    ASSERT_EQ(GR_Window_GetVisibleRects(1920, 0, 2000, 10, &r), 3);
    // The asked rectangle starts at x 1920, exactly where the first display ends, so that overlap
    // is all zeros. Entry 8 begins the second display, which does contain it.
    EXPECT_EQ(r[0] + r[1] + r[2] + r[3], 0);
    EXPECT_EQ(r[8], 1920);
    MemoryManager::Free(r);
    WindowFake_SetDisplays({});
    double untouched = 0;
    // The pointer starts at a real address, so the null check below proves that the call wrote it.
    r = &untouched;
    EXPECT_EQ(GR_Window_GetVisibleRects(0, 0, 10, 10, &r), 0);
    EXPECT_EQ(r, nullptr);
}

TEST_F(WindowServicesTest, TheLetterboxRectangleKeepsTheSurfaceAspectCentred) {
    struct Case {
        const char* what;
        int32_t backW, backH;
        bool keepAspect, inUse;
        int32_t surfW, surfH;
        int32_t x0, y0, x1, y1;
        // False where truncation makes the two bars differ, as with 1001 by 700.
        bool equalBars;
    };
    // For 640 by 480 in 1280 by 720 the width is 720 * 640 / 480 = 960, which leaves bars of (1280
    // - 960) / 2 = 160. In 1001 by 700 the width is 933.3 and the bar 33.8; both are cut, so the
    // rectangle runs from 33 to 33 + 933 = 966 and the right bar is 35.
    const Case cases[] = {
        {"4:3 in 16:9: equal bars left and right", 1280, 720, true, true, 640, 480, 160, 0, 1120, 720, true},
        {"2:1 in 4:3: bars top and bottom", 1024, 768, true, true, 800, 400, 0, 128, 1024, 640, true},
        {"without keep-aspect: the whole back buffer", 1280, 720, false, true, 640, 480, 0, 0, 1280, 720, true},
        {"surface not in use: the whole back buffer", 1280, 720, true, false, 640, 480, 0, 0, 1280, 720, true},
        {"odd remainders truncate", 1001, 700, true, true, 640, 480, 33, 0, 966, 700, false},
        {"no surface size yet", 1280, 720, true, true, -1, -1, 0, 0, 1280, 720, true},
    };
    // The window is clamped to the display, so the display must be larger than the back buffers in
    // the table.
    WindowFake_SetDisplayMode(1920, 1080, 60, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boot(c.backW, c.backH, c.keepAspect ? uint32_t{INFO_KEEP_ASPECT} : 0u);
        GR_AppSurfaceInfo& s = GR_Window_AppSurfaceInfo();
        s.inUse = c.inUse, s.width = c.surfW, s.height = c.surfH;
        EXPECT_EQ(GR_Window_GetKeepAspect(), c.keepAspect);
        int32_t r[4];
        GR_Window_GetAppSurfaceRect(&r[0], &r[1], &r[2], &r[3]);
        EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{c.x0, c.y0, c.x1, c.y1}));
        if (c.equalBars) {
            EXPECT_EQ(r[0], c.backW - r[2]);
            EXPECT_EQ(r[1], c.backH - r[3]);
        }
        GR_D3D_Finish();
        GR_Window_Destroy();
    }
}

TEST_F(WindowServicesTest, WindowPointsMapThroughTheHighestViewHoldingThemElseTheLowestCandidate) {
    WindowFake_SetDisplayMode(1920, 1080, 60, 32);
    Boot(1000, 800);
    // View 0 shows room (0,0)-(400,300) in port (0,0)-(400,300); view 1 room
    // (1000,0)-(1400,300) in port (200,0)-(600,300); they overlap at window x
    // 200-400. View 2 draws into a surface, view 3's room view is not
    // visible: neither is a candidate.
    Room(2000, 1000, {0, 1, 2});
    View(0, 0, 0, 400, 300, 0, 0, 400, 300);
    View(1, 200, 0, 400, 300, 1000, 0, 400, 300);
    View(2, 0, 0, 1000, 800, 5000, 5000, 1000, 800, 0, 7);
    View(3, 0, 0, 1000, 800, 9000, 9000, 1000, 800);
    EXPECT_EQ(GR_WindowView_ActiveCount(), 4);
    struct Case {
        const char* what;
        int32_t x, y;
        XY room;
    };
    // At window x 300, view 1 gives 1000 + (300 - 200) = 1100. The point (700, 400) lies in
    // neither port, so view 0 carries its own mapping on past its edge and gives (700, 400).
    const Case cases[] = {
        {"inside both: the higher view", 300, 100, {1100, 100}},
        {"inside view 0 only", 100, 100, {100, 100}},
        {"inside view 1 only", 500, 200, {1300, 200}},
        {"outside every view: the lowest candidate", 700, 400, {700, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ToRoom(c.x, c.y), c.room);
    }
    // The registry follows registrations and clears.
    GR_WindowView_Clear(1);
    // Clearing a view twice must lower the count once. Index 40 and the registration at 32 are
    // outside the registry and change nothing, so 4 becomes 3.
    GR_WindowView_Clear(1);
    GR_WindowView_Clear(40);
    GR_WindowView_Register(32, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1);
    EXPECT_EQ(GR_WindowView_ActiveCount(), 3);
    // With view 1 gone, the same point now falls to view 0.
    EXPECT_EQ(ToRoom(300, 100), (XY{300, 100}));
    GR_WindowView_ClearAll();
    EXPECT_EQ(GR_WindowView_ActiveCount(), 0);
    // No candidate: the room's scale over the client, 2000/1000 and 1000/800.
    EXPECT_EQ(ToRoom(300, 100), (XY{600, 125}));
}

TEST_F(WindowServicesTest, WithoutViewsTheRoomScalesOverTheClientAndAZeroDivisorCountsAsOne) {
    WindowFake_SetDisplayMode(1920, 1080, 60, 32);
    Boot(1000, 600);
    Room(500, 300);
    // The room is half the client in both directions, so (100, 60) becomes (50, 30).
    EXPECT_EQ(ToRoom(100, 60), (XY{50, 30}));
    EXPECT_EQ(ToRoom(-3, 0), (XY{-1, 0}));  // truncated toward zero
    Event_SetRoomInfo(nullptr);
    EXPECT_EQ(ToRoom(100, 60), (XY{100, 60}));  // no room: scale 1
    // Letterboxed: a 4:3 surface in a 1000x600 back buffer has bars of 100.
    GR_D3D_Finish();
    GR_Window_Destroy();
    // Keep-aspect is a boot option here, so the window and device are made anew.
    Boot(1000, 600, INFO_KEEP_ASPECT);
    GR_AppSurfaceInfo& s = GR_Window_AppSurfaceInfo();
    s.inUse = true, s.width = 400, s.height = 300;
    Room(400, 300);
    EXPECT_EQ(ToRoom(100, 0), (XY{0, 0}));
    // The bars are taken off before scaling: (900 - 100) * 400 / 800 = 400.
    EXPECT_EQ(ToRoom(900, 600), (XY{400, 300}));
    // A client as wide as both bars, and a minimised window: factor 1.
    Window_SetRect(GR_WindowState().window, 0, 0, 200, 600);
    // The client's 200 less two bars of 100 leaves a divisor of 0, which counts as 1, so x is 150
    // - 100 = 50. The height is still 600, so y is 60 * 300 / 600 = 30.
    EXPECT_EQ(ToRoom(150, 60), (XY{50, 30}));
    Window_SetRect(GR_WindowState().window, 0, 0, 0, 0);
    // Now the height is 0 as well, so y is passed through as 60.
    EXPECT_EQ(ToRoom(150, 60), (XY{50, 60}));
    // The same through a view: surface pixels per client pixel counts as 1.
    Room(400, 300, {0});
    View(0, 0, 0, 400, 300, 0, 0, 400, 300);
    EXPECT_EQ(ToRoom(150, 60), (XY{50, 60}));
}

TEST_F(WindowServicesTest, ConversionsSaturateAndNotANumberGivesZero) {
    Boot(640, 480);
    Room(2000000000, 480);
    // A client one pixel wide makes the scale 2000000000, so x 100 gives 2e11, far beyond 32 bits,
    // and must stop at the limit instead of wrapping.
    Window_SetRect(GR_WindowState().window, 0, 0, 1, 480);
    EXPECT_EQ(ToRoom(100, 10), (XY{std::numeric_limits<int32_t>::max(), 10}));
    EXPECT_EQ(ToRoom(-100, 10), (XY{std::numeric_limits<int32_t>::min(), 10}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    View(0, 0, 0, 100, 100, nan, 0, 100, 100);
    // The outputs start at 5, so a 0 afterwards was really written.
    int32_t rx = 5, ry = 5;
    GR_WindowView_MapMouse(0, 10, 10, &rx, &ry);
    EXPECT_EQ(rx, 0);
    // An angle that is not a number enters both coordinates, so both come out as 0, in this
    // direction and in the one back to the window.
    View(1, 0, 0, 100, 100, 0, 0, 100, 100, nan);
    GR_WindowView_MapMouse(1, 10, 10, &rx, &ry);
    EXPECT_EQ(XY(rx, ry), XY(0, 0));
    GR_WindowView_MapToWindow(1, 3e10f, nan, &rx, &ry);
    EXPECT_EQ(XY(rx, ry), XY(0, 0));
    GR_WindowView_MapToWindow(5, 3e10f, -3e10f, &rx, &ry);  // inactive: the point itself
    EXPECT_EQ(XY(rx, ry), XY(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()));
}

TEST_F(WindowServicesTest, PointerDevicesAndSingleViewsMapThroughTheRegistry) {
    Boot(800, 600);
    Pointer(300, 200);
    // No room: the window position itself; devices above 9 give 0.
    EXPECT_EQ(GR_Window_MouseRoomX(0), 300);
    EXPECT_EQ(GR_Window_MouseRoomY(0), 200);
    EXPECT_EQ(GR_Window_MouseRoomX(10), 0);
    EXPECT_EQ(GR_Window_MouseRoomY(-1), 0);
    // View 0 shows room (100,50)-(500,350) at half size in port (0,0)-(200,150).
    Room(1000, 1000, {0});
    View(0, 0, 0, 200, 150, 100, 50, 400, 300);
    Pointer(50, 30);
    // The pointer at (50, 30) gives 100 + 50 * 400 / 200 = 200 and 50 + 30 * 300 / 150 = 110.
    EXPECT_EQ(GR_Window_MouseRoomX(0), 200);
    EXPECT_EQ(GR_Window_MouseRoomY(0), 110);
    EXPECT_EQ(GR_Window_ViewMouseX(0), 200);
    EXPECT_EQ(GR_Window_ViewMouseY(0), 110);
    // Device 1 is not fed: its window point is (0, 0).
    EXPECT_EQ(GR_Window_MouseRoomX(1), 100);
    EXPECT_EQ(GR_Window_MouseRoomY(1), 50);
    // An inactive view gives the letterbox origin.
    EXPECT_EQ(GR_Window_ViewMouseX(4), 0);
    EXPECT_EQ(GR_Window_ViewMouseY(4), 0);
    int32_t x = -1, y = -1;
    GR_WindowView_MapToWindow(0, 300, 200, &x, &y);
    // This is the way back: (300 - 100) / 2 = 100 and (200 - 50) / 2 = 75.
    EXPECT_EQ(XY(x, y), XY(100, 75));
    GR_WindowView_MapToWindow(4, 2.5f, 3.5f, &x, &y);  // inactive: the point rounded, halves to even
    EXPECT_EQ(XY(x, y), XY(2, 4));
    // A view scale of 2 (surface pixels per port pixel) halves port pixels.
    GR_Window_AppSurfaceInfo().viewScaleX = 2;
    GR_Window_AppSurfaceInfo().viewScaleY = 0;  // unset: 1
    Pointer(100, 30);
    // The pointer's x of 100 is divided by the scale of 2 to 50 port pixels, which gives the same
    // 200 as before. The y of 30 is used as it is.
    EXPECT_EQ(GR_Window_ViewMouseX(0), 200);
    EXPECT_EQ(GR_Window_ViewMouseY(0), 110);
}

// The turned-view cases and the model's answers come from
// window_view_model.py: "case <fields>" lines in, the script computes the
// expected outputs from the formulas itself.
struct TurnedCase {
    // The fields follow the order of the script's output: the view, the surface size and scales,
    // the window point, then the expected room point and the window point it maps back to.
    float portX, portY, portW, portH, roomX, roomY, roomW, roomH, angle;
    int32_t surfW, surfH;
    float scaleX, scaleY;
    int32_t x, y;
    int32_t roomOutX, roomOutY, backX, backY;
};

std::vector<TurnedCase> ModelCases() {
    // Without the variable the script is looked for below the current directory.
    const char* src = std::getenv("QUILL_TEST_SOURCE_DIR");
    const std::string script = std::string(src ? src : ".") + "/tests/Files/Graphics/window_view_model.py";
    std::vector<TurnedCase> out;
    // The fixed path is preferred when it can be run; otherwise the shell searches for python3.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    FILE* p = popen((std::string(python) + " " + script).c_str(), "r");
    // An empty list is not passed over quietly, because the caller demands at least 50 cases.
    if (p == nullptr) return out;
    TurnedCase c{};
    // A case counts when all 19 fields convert. The end of the output, or a line that does not
    // match, ends the loop with the cases read so far.
    while (std::fscanf(p, " case %f %f %f %f %f %f %f %f %f %d %d %f %f %d %d %d %d %d %d", &c.portX, &c.portY,
                       &c.portW, &c.portH, &c.roomX, &c.roomY, &c.roomW, &c.roomH, &c.angle, &c.surfW, &c.surfH,
                       &c.scaleX, &c.scaleY, &c.x, &c.y, &c.roomOutX, &c.roomOutY, &c.backX, &c.backY) == 19)
        out.push_back(c);
    pclose(p);
    return out;
}

TEST_F(WindowServicesTest, ATurnedViewMapsMouseAndBackAsThePythonModelDoes) {
    Boot(800, 600);  // the model's client is 800 by 600, no letterbox
    const std::vector<TurnedCase> cases = ModelCases();
    ASSERT_GE(cases.size(), 50u) << "window_view_model.py gave no cases";
    int32_t turned = 0;
    for (const TurnedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " point " << c.x << "," << c.y);
        GR_AppSurfaceInfo& s = GR_Window_AppSurfaceInfo();
        s.width = c.surfW, s.height = c.surfH, s.viewScaleX = c.scaleX, s.viewScaleY = c.scaleY;
        // The same slot is registered again for each case and addressed by its index, so no room
        // or visible view is needed.
        View(3, c.portX, c.portY, c.portW, c.portH, c.roomX, c.roomY, c.roomW, c.roomH, c.angle);
        int32_t rx = 0, ry = 0, bx = 0, by = 0;
        GR_WindowView_MapMouse(3, c.x, c.y, &rx, &ry);
        // The way back starts from the rounded room point just computed, not from the model's.
        GR_WindowView_MapToWindow(3, static_cast<float>(rx), static_cast<float>(ry), &bx, &by);
        // Both sides round to whole numbers, so a difference of 1 is accepted.
        EXPECT_NEAR(rx, c.roomOutX, 1);
        EXPECT_NEAR(ry, c.roomOutY, 1);
        EXPECT_NEAR(bx, c.backX, 1);
        EXPECT_NEAR(by, c.backY, 1);
        if (std::fabs(c.angle) >= 0.01f) ++turned;
    }
    // This keeps the test from passing on views that are nearly all upright; angles below 0.01 are
    // not counted as turned.
    EXPECT_GE(turned, 40);
}

}  // namespace
