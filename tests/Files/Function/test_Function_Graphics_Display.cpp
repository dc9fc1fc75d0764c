// The display, window, screen-capture and anti-aliasing built-ins through the
// function table, in a game booted by the program's start-up on the test back
// ends (the window layer's scripted displays, the recording device): mode
// getters and setters with their resets, display_reset and alternate sync,
// the draw-event switch as the recording sees the next frame, the
// vertex-buffer table row by row and from the command line and options.ini,
// the window getters and setters that do nothing, window_center against a
// scripted frame, window_get_visible_rects against visible_rects_model.py,
// screen_save_part's clipping and the anti-aliasing level's range.
#include <gtest/gtest.h>
#include <png.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "Files/Base/GraphicsOptions.h"
#include "Files/Base/IniFile.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_VectorAA.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Run_Main.h"
#include "FunctionTestSupport.h"
#include "GraphicsGame.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::Call;
using fntest::Real;
using fntest::Str;

using builtincalls::CallReal;
using builtincalls::CallVoid;
using builtincalls::CallWith;

// Both the room and the back buffer have this size; the screen_save_part test relies on it for its
// clipping sums. The width of 256 also lets a pixel's column fit in one 8-bit colour channel.
constexpr int32_t kW = 256, kH = 192;

// Adds the comparison as 0 or 1 over whatever the device has recorded since the last
// Graphics_ClearRecording, so a test clears the recording first and then counts just the calls of
// the step it looks at.
int32_t Count(GraphicsCall::Kind kind) {
    int32_t n = 0;
    for (const GraphicsCall& c : Graphics_Recording()) n += c.kind == kind;
    return n;
}

// A test calls StartGame itself, since some need a command line, an options.ini text or a save
// folder in place before the boot. SetUp prepares the global tables and TearDown ends the game.
class DisplayBuiltins : public ::testing::Test {
  protected:
    // The code slots and the link are globals that outlive a test. Emptying them keeps one test's
    // draw event from running in the next; StartGame then fills slot 0 again.
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
    }
    // Also runs after a test that stopped the world itself, as the command-line test does after
    // its last case, so Stop has to accept a world that is already stopped.
    void TearDown() override { world_.Stop(); }
    // The drawer instance's draw event draws one rectangle through the table.
    void StartGame(const std::vector<std::string>& commandLine = {}, const char* optionsIni = nullptr) {
        // Slot 0 has to be filled before the game starts, because the drawer's draw event runs
        // whatever stands there. The lambda captures nothing and reaches the built-in by name.
        miniworld::g_Code[0] = [](CInstance*, CInstance*) { CallVoid("draw_rectangle", {10, 10, 40, 30, 0}); };
        // The order matters: Boot takes the command line, the options text is read next, and Start
        // comes last. The test of the starting vertex-buffer row depends on the options arriving
        // after the command line and before the start.
        ASSERT_TRUE(world_.Boot(commandLine));
        if (optionsIni != nullptr) {
            IniFile ini;
            ini.ParseText(optionsIni);
            ReadWindowsOptions(&ini);
        }
        ASSERT_TRUE(world_.Start(
            gfxgame::Game(gfxgame::PagePng(),
                          {.width = kW, .height = kH, .drawers = {{.x = 20, .y = 20, .object = gfxgame::kDrawer}}})))
            << miniworld::g_Log;
    }
    miniworld::MiniWorld world_;
};

TEST_F(DisplayBuiltins, DisplayGettersReadTheModeAndTheSettersResetTheDeviceAtOnce) {
    StartGame();
    // The mode is scripted after the game has started, so getters that answered from values kept
    // since the boot would fail here.
    WindowFake_SetDisplayMode(1280, 720, 75, 16);
    EXPECT_EQ(CallReal("display_get_width"), 1280);
    EXPECT_EQ(CallReal("display_get_height"), 720);
    EXPECT_EQ(CallReal("display_get_frequency"), 75);
    EXPECT_EQ(CallReal("display_get_colordepth"), 16);
    EXPECT_EQ(CallReal("display_get_orientation"), 0);
    const struct {
        const char* name;
        std::vector<double> args;
    } kSetters[] = {
        {"display_set_size", {1024, 768}},
        {"display_set_colordepth", {32}},
        {"display_set_frequency", {60}},
        {"display_set_all", {800, 600, 60, 32}},
    };
    for (const auto& s : kSetters) {
        // Sampled anew for each setter, so that resets + 1 means exactly one reset by this call
        // and not a sum over the earlier ones.
        const int32_t resets = GR_DeviceState().resets;
        EXPECT_EQ(CallReal(s.name, s.args), 1) << s.name << ": the test back end takes every mode";
        EXPECT_EQ(GR_DeviceState().resets, resets + 1) << s.name << " resets at once";
        // A countdown still at 0 tells the immediate reset from the deferred kind that
        // display_reset asks for, which sets the countdown to 1.
        EXPECT_EQ(g_ResizeCountdown, 0) << s.name;
    }
    int32_t w, h, r, b;
    ASSERT_TRUE(Window_GetDisplayMode(&w, &h, &r, &b));
    // The last setter, display_set_all, decides the mode read here. Its arguments run width,
    // height, frequency, colour depth, the same order in which Window_GetDisplayMode fills w, h, r
    // and b.
    EXPECT_EQ(std::vector<int32_t>({w, h, r, b}), std::vector<int32_t>({800, 600, 60, 32}));
    const int32_t resets = GR_DeviceState().resets;
    // 640 x 480 differs from the 800 x 600 in force, so a test call that really switched the mode
    // would show in the width read below.
    EXPECT_EQ(CallReal("display_test_all", {640, 480, 60, 32}), 1);
    EXPECT_EQ(GR_DeviceState().resets, resets) << "a test changes nothing";
    ASSERT_TRUE(Window_GetDisplayMode(&w, &h, &r, &b));
    EXPECT_EQ(w, 800);
}

TEST_F(DisplayBuiltins, DisplayResetAsksForAntialiasingAndVsyncAtTheNextFrame) {
    StartGame();
    CallVoid("display_reset", {0x104, 1});
    // 0x104 is 260; keeping the low 8 bits drops the 0x100 and leaves 4, a sample count the device
    // state takes over at once, before the reset itself.
    EXPECT_EQ(GR_DeviceState().multisample, 4) << "the low 8 bits";
    EXPECT_TRUE(GR_DeviceState().vsync);
    EXPECT_EQ(g_ResizeCountdown, 1);
    // Cleared between the request and the frame, so the one reset counted below must come from the
    // frame that runs the countdown from 1 to 0.
    Graphics_ClearRecording();
    world_.Frames(1);
    ASSERT_EQ(Count(GraphicsCall::kReset), 1);
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kReset) continue;
        EXPECT_EQ(c.params.multisample, 4);
        // Compare the alternate sync test, where the reset carries GSWAP_FLIPEX instead: the swap
        // effect is what tells the two kinds of request apart on the device.
        EXPECT_EQ(c.params.swapEffect, uint32_t{GSWAP_DISCARD});
        EXPECT_EQ(c.params.interval, uint32_t{GPRESENT_INTERVAL_DEFAULT}) << "vsync";
    }
    EXPECT_EQ(g_ResizeCountdown, 0);
    // A level that is no sample count turns antialiasing off.
    CallVoid("display_reset", {3, 0});
    EXPECT_EQ(GR_DeviceState().multisample, 0);
    EXPECT_FALSE(GR_DeviceState().vsync);
}

TEST_F(DisplayBuiltins, AlternateSyncSetsTheFlagAndTheCountdown) {
    StartGame();
    EXPECT_EQ(CallReal("display_get_windows_alternate_sync"), 0);
    // The setter returns 0 when switching on as well as off, so its result says nothing of the new
    // state; the flag and the getter do.
    EXPECT_EQ(CallReal("display_set_windows_alternate_sync", {1}), 0);
    EXPECT_TRUE(GR_DeviceState().manualVsync);
    EXPECT_EQ(CallReal("display_get_windows_alternate_sync"), 1);
    EXPECT_EQ(g_ResizeCountdown, 1);
    Graphics_ClearRecording();
    world_.Frames(1);
    // The countdown of 1 set above runs out in this single frame, which therefore holds exactly
    // one reset.
    EXPECT_EQ(Count(GraphicsCall::kReset), 1);
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind == GraphicsCall::kReset) {
            EXPECT_EQ(c.params.swapEffect, uint32_t{GSWAP_FLIPEX});
        }
    }
    EXPECT_EQ(CallReal("display_set_windows_alternate_sync", {0}), 0);
    EXPECT_EQ(CallReal("display_get_windows_alternate_sync"), 0);
}

TEST_F(DisplayBuiltins, WithTheDrawEventSwitchedOffTheNextFrameDrawsNothing) {
    StartGame();
    Graphics_ClearRecording();
    world_.Frames(1);
    // This first frame is the yardstick: it shows that the drawer does draw and that a frame
    // presents once, so the zeros after the switch mean something.
    EXPECT_GT(Count(GraphicsCall::kDraw), 0) << "the drawer's rectangle";
    EXPECT_EQ(Count(GraphicsCall::kPresent), 1);
    CallVoid("draw_enable_drawevent", {0});
    EXPECT_FALSE(g_Run.drawEventEnabled);
    Graphics_ClearRecording();
    world_.Frames(1);
    EXPECT_EQ(Count(GraphicsCall::kDraw), 0);
    // The switch stops the present as well as the draw event, so the frame sends neither a draw
    // nor a present to the device.
    EXPECT_EQ(Count(GraphicsCall::kPresent), 0);
    CallVoid("draw_enable_drawevent", {1});
    Graphics_ClearRecording();
    world_.Frames(1);
    EXPECT_GT(Count(GraphicsCall::kDraw), 0);
}

// Built-in row, the batcher's method it stands for, and how its draws reach
// the device: 0 from memory (DrawPrimitiveUP), 1 the one ring buffer, 2 a
// buffer of the per-format pool.
struct MethodRow {
    // The two numberings differ and must not be mixed: row 1, the default, is method 0 of the
    // batcher, row 2 is method 1 and row 0 is method 2.
    int32_t row, batcher;
    // False for row 0 alone, whose vertices go to the device straight from memory.
    bool fromBuffer;
};
constexpr MethodRow kMethodRows[] = {{0, 2, false}, {1, 0, true}, {2, 1, true}};

TEST_F(DisplayBuiltins, EachVertexBufferRowRoundTripsAndDrawsThroughItsMethod) {
    StartGame();
    EXPECT_EQ(CallReal("display_get_windows_vertex_buffer_method"), 1) << "the default: one vertex buffer";
    // The first pass goes from the default 1 to 0, 1 and 2; the second starts from 2, so it adds
    // the switch from 2 back to 0 and returns to methods that have already been used.
    for (int32_t pass = 0; pass < 2; ++pass)
        for (const MethodRow& m : kMethodRows) {
            SCOPED_TRACE("row " + std::to_string(m.row));
            // The frame is opened by hand, so the method changes inside an open frame and the
            // rectangle below is the single draw expected in the recording.
            Start_Frame();
            Graphics_ClearRecording();
            EXPECT_EQ(CallReal("display_set_windows_vertex_buffer_method", {double(m.row)}), 0);
            EXPECT_EQ(CallReal("display_get_windows_vertex_buffer_method"), m.row);
            EXPECT_EQ(GR_Batch_GetMethod(), m.batcher);
            CallVoid("draw_rectangle", {1, 1, 9, 9, 0});
            // Sends the batched rectangle to the device now, so that its draw can be counted and
            // the batcher's buffers looked at before the frame ends.
            GraphicsFlush();
            ASSERT_EQ(Count(GraphicsCall::kDraw), 1);
            const GR_BatchInfo info = GR_Batch_Info();
            for (const GraphicsCall& c : Graphics_Recording()) {
                if (c.kind != GraphicsCall::kDraw) continue;
                EXPECT_EQ(c.fromBuffer, m.fromBuffer);
                EXPECT_FALSE(c.bad);
                // The batch used the ring, or a buffer of the pool.
                if (m.fromBuffer) {
                    // Compares two truths: for batcher 0 the current buffer must be the single
                    // one, for batcher 1 it must not be. Row 0 is left out because its draw uses
                    // no buffer.
                    EXPECT_EQ(info.current == info.single, m.batcher == 0);
                }
            }
            End_Frame(false);
        }
    // Any other value changes nothing.
    CallReal("display_set_windows_vertex_buffer_method", {2});
    // 3 is just past the last row, -1 just below the first and 1e10 does not fit an int32. Row 2
    // was chosen beforehand because it is not the default, so a fall back to row 1 would be
    // noticed.
    for (double bad : {3.0, -1.0, 1e10}) {
        EXPECT_EQ(CallReal("display_set_windows_vertex_buffer_method", {bad}), 0);
        EXPECT_EQ(CallReal("display_get_windows_vertex_buffer_method"), 2) << bad;
    }
}

TEST_F(DisplayBuiltins, TheCommandLineAndOptionsIniChooseTheStartingRow) {
    const struct {
        std::vector<std::string> commandLine;
        // nullptr means that no options text is read at all, which is not the same as a text with
        // a default in it.
        const char* ini;
        // The ini counts as the batcher does, not as the built-in: 0, 1 and 2 there give rows 1, 2
        // and 0. An unknown 7 gives the default row 1, and with -novb the ini's 1 does not win
        // over the command line's row 0.
        int32_t row;
    } kCases[] = {
        {{"quillrun", "-novb"}, nullptr, 0},
        {{"quillrun", "-multivb"}, nullptr, 2},
        {{"quillrun", "-novb"}, "[Windows]\nVertexBufferMethod=1\n", 0},
        {{}, "[Windows]\nVertexBufferMethod=0\n", 1},
        {{}, "[Windows]\nVertexBufferMethod=1\n", 2},
        {{}, "[Windows]\nVertexBufferMethod=2\n", 0},
        {{}, "[Windows]\nVertexBufferMethod=7\n", 1},
    };
    for (const auto& c : kCases) {
        // Element 0 is the program's name, so the option worth showing in a failure is element 1.
        SCOPED_TRACE((c.commandLine.empty() ? std::string("no option") : c.commandLine[1]) + " " +
                     (c.ini ? c.ini : "no options.ini"));
        StartGame(c.commandLine, c.ini);
        EXPECT_EQ(CallReal("display_get_windows_vertex_buffer_method"), c.row);
        // The choice is made while starting, so each case needs a game of its own and this one has
        // to end before the next boots.
        world_.Stop();
    }
}

TEST_F(DisplayBuiltins, WindowSettersAndGettersKeepWhatThePlatformKeeps) {
    StartGame();
    // The empty setters and the getters that always say off.
    for (const char* name : {"window_set_visible", "window_set_showborder", "window_set_showicons",
                             "window_set_stayontop", "window_set_sizeable"})
        CallVoid(name, {1});
    CallVoid("window_default");
    CallVoid("window_view_mouse_set", {0, 5, 5});
    CallVoid("window_views_mouse_set", {5, 5});
    for (const char* name :
         {"window_get_showborder", "window_get_showicons", "window_get_stayontop", "window_get_sizeable"})
        EXPECT_EQ(CallReal(name), 0) << name;
    // The one getter of this group that says on, though window_set_visible was among the setters
    // that do nothing.
    EXPECT_EQ(CallReal("window_get_visible"), 1);

    // window_set_size(0, 300) changes nothing; a real size waits for the
    // countdown.
    CallVoid("window_set_size", {0, 300});
    // -1 stands for no size waiting. One zero side is enough to drop the whole request, so neither
    // the pending size nor the countdown moves.
    EXPECT_EQ(GR_WindowState().pendingWidth, -1);
    EXPECT_EQ(g_ResizeCountdown, 0);
    CallVoid("window_set_size", {300, 0});
    EXPECT_EQ(GR_WindowState().pendingWidth, -1);
    CallVoid("window_set_size", {300, 200});
    EXPECT_EQ(GR_WindowState().pendingWidth, 300);
    EXPECT_EQ(g_ResizeCountdown, 10);
    // The size is applied when the countdown of 10 runs out, so ten frames are needed before the
    // getters show 300 x 200.
    world_.Frames(10);
    EXPECT_EQ(CallReal("window_get_width"), 300);
    EXPECT_EQ(CallReal("window_get_height"), 200);

    // Unlike a size, a position takes effect at once: no frame runs between the setter and the
    // getters.
    CallVoid("window_set_position", {40, 30});
    EXPECT_EQ(CallReal("window_get_x"), 40);
    EXPECT_EQ(CallReal("window_get_y"), 30);
    CallVoid("window_set_rectangle", {50, 60, 320, 240});
    EXPECT_EQ(CallReal("window_get_x"), 50);
    EXPECT_TRUE(GR_WindowState().skipCentring);

    // Cursor constants: any is kept; the table's shows its cursor.
    CallVoid("window_set_cursor", {-20});
    EXPECT_EQ(CallReal("window_get_cursor"), -20);
    // The table turns the constant -20 into the window layer's cursor 13. The next constant, -25,
    // has no entry, so it is remembered for the getter while the window goes on showing 13.
    EXPECT_EQ(WindowFake_Window().cursor, 13) << "help";
    CallVoid("window_set_cursor", {-25});
    EXPECT_EQ(CallReal("window_get_cursor"), -25);
    EXPECT_EQ(WindowFake_Window().cursor, 13) << "nothing shown changes";

    // The colour keeps 24 bits; both spellings are one built-in.
    CallVoid("window_set_colour", {double(0x7F123456)});
    // The top byte 0x7F is dropped: 0x7F123456 reads back as 0x123456, while the window layer
    // keeps the same colour with an opaque 0xFF on top.
    EXPECT_EQ(CallReal("window_get_colour"), 0x123456);
    EXPECT_EQ(GR_Window_GetColour(), 0xFF123456u);
    CallVoid("window_set_color", {double(0xABCDEF)});
    EXPECT_EQ(CallReal("window_get_color"), 0xABCDEF);

    // The size limits go to the window procedure's answer.
    CallVoid("window_set_min_width", {100});
    CallVoid("window_set_max_width", {900});
    CallVoid("window_set_min_height", {80});
    CallVoid("window_set_max_height", {700});
    // The four limits all differ, so a setter that wrote to another's field would show in the
    // comparison.
    const WindowState& ws = GR_WindowState();
    EXPECT_EQ(std::vector<int32_t>({ws.minWidth, ws.maxWidth, ws.minHeight, ws.maxHeight}),
              std::vector<int32_t>({100, 900, 80, 700}));

    // A UTF-8 caption round-trips and reaches the window.
    const char* caption = "Nebula \xe2\x80\x94 \xc3\xa9tape";
    RValue r = Call("window_set_caption", {Str(caption)});
    // The value returned by Call belongs to the caller, which has to free it; the caption read
    // back below is freed after its text has been compared.
    r.Free();
    RValue got = Call("window_get_caption", std::vector<RValue>{});
    EXPECT_EQ(fntest::TextOf(got), caption);
    got.Free();
    EXPECT_EQ(WindowFake_Window().title, caption);

    // Full screen is a request the next frame's reset carries out.
    EXPECT_EQ(CallReal("window_get_fullscreen"), 0);
    CallVoid("window_set_fullscreen", {1});
    // The getter already reports the request, although the countdown of 1 shows that the reset is
    // still to come.
    EXPECT_EQ(CallReal("window_get_fullscreen"), 1);
    EXPECT_EQ(g_ResizeCountdown, 1);
    // Taken back before a frame has run, so the rest of the test does not depend on a switch to
    // full screen.
    CallVoid("window_set_fullscreen", {0});

    // A client size that cannot be read is 0, and says so.
    miniworld::g_Log.clear();
    // The failure is a switch on the fake window layer, not on the game, so it has to be turned
    // off again after the one call. The log was cleared first so that the message found must come
    // from this call.
    WindowFake_FailClientSize(true);
    EXPECT_EQ(CallReal("window_get_width"), 0);
    WindowFake_FailClientSize(false);
    EXPECT_NE(miniworld::g_Log.find("GetClientRect failed"), std::string::npos) << miniworld::g_Log;
}

TEST_F(DisplayBuiltins, WindowCenterPutsTheOuterFrameAtTheIntegerDividedCentre) {
    StartGame();
    // Odd sides leave a remainder when centred: with no borders (1024 - 321) / 2 is 351 and (768 -
    // 201) / 2 is 283, both rounded down.
    CallVoid("window_set_size", {321, 201});
    world_.Frames(10);
    ASSERT_EQ(CallReal("window_get_width"), 321);
    const struct {
        int32_t left, top, right, bottom;
        int32_t displayW, displayH;
    } kCases[] = {{0, 0, 0, 0, 1024, 768}, {3, 25, 5, 4, 1024, 768}, {1, 30, 1, 1, 1365, 767}};
    for (const auto& c : kCases) {
        // Borders and display are scripted anew before each call, so window_center must ask for
        // both every time. In the second case the outer width is 321 + 3 + 5 = 329, the frame goes
        // to (1024 - 329) / 2 = 347 and the client area to 350.
        WindowFake_SetFrameBorders(c.left, c.top, c.right, c.bottom);
        WindowFake_SetDisplayMode(c.displayW, c.displayH, 60, 32);
        CallVoid("window_center");
        const int32_t outerW = 321 + c.left + c.right, outerH = 201 + c.top + c.bottom;
        // The fake window's position is that of the client area, so the left border is taken off
        // to get the outer frame's corner.
        EXPECT_EQ(WindowFake_Window().x - c.left, (c.displayW - outerW) / 2) << c.left << "," << c.top;
        EXPECT_EQ(WindowFake_Window().y - c.top, (c.displayH - outerH) / 2) << c.left << "," << c.top;
        EXPECT_EQ(WindowFake_Window().width, 321) << "the size stays";
    }
}

// window_get_visible_rects against the model over the scripted displays.
TEST_F(DisplayBuiltins, VisibleRectsFollowTheModelOverTwoScriptedMonitors) {
    StartGame();
    struct Monitor {
        int32_t l, t, r, b;
        // False scripts a display whose bounds cannot be read; the model is told of it as null,
        // which keeps its place in the list.
        bool readable;
    };
    // Two displays of different heights side by side, the same pair with the second unreadable,
    // and no display at all.
    const std::vector<std::vector<Monitor>> kLayouts = {
        {{0, 0, 1024, 740, true}, {1024, 0, 2304, 1024, true}},
        {{0, 0, 1024, 740, true}, {1024, 0, 2304, 1024, false}},
        {},
    };
    const std::vector<std::vector<double>> kRects = {
        {100, 100, 300, 200},          // inside the first
        {900, 300, 1200, 500},         // across both
        {1024, 10, 1100, 50},          // touching the first's right edge only
        {-50, 740, 100, 800},          // touching the first's bottom edge only
        {3000, 3000, 3100, 3100},      // outside
        {-10.5, -20.25, 10.5, 20.75},  // fractions stay
    };
    std::vector<std::string> lines;
    std::vector<std::vector<double>> got;
    for (const auto& layout : kLayouts) {
        std::vector<WindowFakeDisplay> displays;
        std::string monitors;
        for (const Monitor& m : layout) {
            displays.push_back({m.l, m.t, m.r, m.b, m.readable});
            monitors += std::string(monitors.empty() ? "" : ", ") +
                        (m.readable ? "[" + std::to_string(m.l) + ", " + std::to_string(m.t) + ", " +
                                          std::to_string(m.r) + ", " + std::to_string(m.b) + "]"
                                    : "null");
        }
        WindowFake_SetDisplays(displays);
        for (const auto& r : kRects) {
            std::ostringstream line;
            // 17 significant digits carry a double through text without loss, so the model works
            // on the very same numbers as the built-in.
            line.precision(17);
            line << "{\"rect\": [" << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3] << "], \"monitors\": ["
                 << monitors << "]}";
            lines.push_back(line.str());
            // Results and input lines are pushed in step, one pair for each layout and rectangle.
            // The model then runs once over all 18 lines and the answers are matched by index.
            got.push_back(builtincalls::Reals(CallWith("window_get_visible_rects", r)));
        }
    }
    const std::vector<std::vector<double>> want = builtincalls::OracleNumbers("visible_rects_model.py", lines);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(got[i], want[i]) << lines[i];
}

TEST_F(DisplayBuiltins, ScreenSavePartClipsToTheBackBufferAndSavesNothingOutsideIt) {
    // Made before the game starts, so that the start-up already finds the temporary save area.
    support::TempSaveArea area;
    StartGame();
    // Surface 0 of the fake device is the back buffer. Its pixels are written directly, so the
    // saved files can be checked without relying on drawing.
    std::vector<uint32_t>* back = GraphicsFake_SurfacePixels(0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), size_t(kW) * kH);
    // Every pixel its own colour, alpha 0x40 (saved opaque).
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            (*back)[size_t(y) * kW + x] = 0x40000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x5A;
    const std::string folder = area.root() + "/GraphicsBuiltins/";
    // corner.png spans -10 to 40 and keeps 40 pixels; edge.png starts at 248 and keeps 8 of its 50
    // columns. For huge.png left plus width is 2147485000, past the int32 limit of 2147483647, and
    // the sum must not wrap round into the buffer.
    const struct {
        const char* file;
        std::vector<double> rect;
        bool saved;
        int32_t x, y, w, h;  // the part saved
    } kCases[] = {
        {"corner.png", {-10, -10, 50, 50}, true, 0, 0, 40, 40},
        {"inside.png", {5, 7, 20, 11}, true, 5, 7, 20, 11},
        {"edge.png", {kW - 8, kH - 4, 50, 50}, true, kW - 8, kH - 4, 8, 4},
        {"left.png", {-60, 0, 50, 50}, false, 0, 0, 0, 0},
        {"beyond.png", {kW, 0, 10, 10}, false, 0, 0, 0, 0},
        {"empty.png", {3, 3, 0, 5}, false, 0, 0, 0, 0},
        {"huge.png", {2147483000.0, 0, 2000, 10}, false, 0, 0, 0, 0},
        {"hugesize.png", {10, 10, 2147483000.0, 2147483000.0}, true, 10, 10, kW - 10, kH - 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        std::vector<RValue> args;
        args.push_back(Str(c.file));
        for (double v : c.rect) args.push_back(Real(v));
        RValue r = Call("screen_save_part", std::move(args));
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
        r.Free();
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        // Opening the file doubles as the test of whether it was saved: libpng returns 0 when
        // there is none.
        const bool exists = png_image_begin_read_from_file(&img, (folder + c.file).c_str()) != 0;
        EXPECT_EQ(exists, c.saved);
        if (!exists) continue;
        img.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
        // A row stride of 0 means tightly packed rows, top row first, which is how the loop below
        // indexes them.
        ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
        ASSERT_EQ(int32_t(img.width), c.w);
        ASSERT_EQ(int32_t(img.height), c.h);
        int32_t wrong = 0;
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                const uint8_t* p = &px[(size_t(y) * c.w + x) * 4];
                // The conditions are joined before the addition, so a bad pixel counts once
                // however many channels differ. Red holds the source column and green the source
                // row: the first pixel of inside.png must be 5, 7, 0x5A, and 255 for alpha
                // although the buffer held 0x40.
                wrong += p[0] != c.x + x || p[1] != c.y + y || p[2] != 0x5A || p[3] != 255;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(DisplayBuiltins, TheAntialiasingLevelStaysInZeroToOneAndTheFlagReachesItsReaders) {
    StartGame();
    EXPECT_FALSE(GR_VectorAA_Enabled());
    EXPECT_EQ(CallReal("draw_get_swf_aa_level"), 1) << "initially";
    CallVoid("draw_enable_swf_aa", {1});
    EXPECT_TRUE(GR_VectorAA_Enabled());
    CallVoid("draw_enable_swf_aa", {0});
    EXPECT_FALSE(GR_VectorAA_Enabled());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values outside the range go to the nearer end, both infinite and finite ones, and NaN, which
    // compares false with everything, must end as 0 and not slip through the clamp.
    for (const auto& [level, want] :
         std::vector<std::pair<double, double>>{{2, 1}, {-1, 0}, {nan, 0}, {0.25, 0.25}, {1e300, 1}, {-INFINITY, 0}}) {
        CallVoid("draw_set_swf_aa_level", {level});
        EXPECT_EQ(CallReal("draw_get_swf_aa_level"), want) << level;
        EXPECT_EQ(GR_VectorAA_Level(), float(want));
    }
    // Another kind's payload is read as a real, not converted: an int32 of
    // 5 is a tiny positive real.
    RValue five;
    // Built by hand to carry an int32 kind over the bits of 5. Converted properly it would be 5
    // and clamp to 1; read as a double those bits are about 2.5e-323, which is 0 as a float.
    five.kind = KIND_INT32;
    five.v64 = 5;
    RValue r = Call("draw_set_swf_aa_level", {five});
    r.Free();
    EXPECT_EQ(GR_VectorAA_Level(), float(std::bit_cast<double>(int64_t{5})));
    // A second boot starts from the defaults again.
    CallVoid("draw_enable_swf_aa", {1});
    // Stopped with the flag on and the level at 0, both away from their defaults, so the second
    // start has something to put back.
    world_.Stop();
    StartGame();
    EXPECT_FALSE(GR_VectorAA_Enabled());
    EXPECT_EQ(GR_VectorAA_Level(), 1.0f);
}

}  // namespace
