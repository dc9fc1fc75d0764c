// The display, window, capture and tile built-ins called by id from compiled
// test code in games booted by the program's start-up on the real window and
// gl back ends, under a private framebuffer Xvfb with llvmpipe, as outside
// X clients see them: the display against xdpyinfo, window_center and the
// caption against xwininfo and xprop, the mouse through a scaled view with
// xdotool, the visible area against xdpyinfo and visible_rects_model.py,
// screen_save against pngcheck and PIL, draw_getpixel_ext against the screen
// Xvfb keeps, and tiles changed by the create event drawn as
// room_render_model.py draws them. The frames are kept as
// display_gl_tiles_actual.png and display_gl_shot.png in the working folder.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/Function/BuiltinCalls.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/Function/GraphicsGame.h"
#include "Files/Function/TileGame.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::Call;
using fntest::Real;
using fntest::Str;
using support::Python;
using support::SourceDir;

using builtincalls::CallReal;
using builtincalls::CallVoid;
using builtincalls::CallWith;
// For built-ins whose result is of no interest; it still has to be freed, since the caller owns
// what Call returns.
void CallText(const char* name, const char* text) {
    RValue r = Call(name, {Str(text)});
    r.Free();
}

// Reads the number after the first place where name occurs; atoi skips the blanks and stops at the
// first character that is no digit. A missing name gives -99999, which no position or size
// expected here can equal.
int Field(const std::string& text, const char* name) {
    const size_t at = text.find(name);
    return at == std::string::npos ? -99999 : std::atoi(text.c_str() + at + std::strlen(name));
}
// The anchors ask for the whole title, since xdotool takes the name as a pattern; a title passed
// in should therefore hold no pattern characters or single quotes. Without a match the output is
// empty and the id is 0.
unsigned long XWindowNamed(const std::string& title) {
    return std::strtoul(CaptureOutput("xdotool search --name '^" + title + "$' 2>/dev/null").c_str(), nullptr, 10);
}
// Pumps the game's messages until cond holds or two seconds pass.
template <typename Cond>
bool PumpUntil(Cond cond) {
    // The steady clock is not moved by changes of the system time. The condition is tried at least
    // once, and after the messages have been handled, so an event already waiting counts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        GR_Window_ProcessMessages();
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}
// The error output is kept in the text, so a failing check shows why xwininfo had no answer, and
// Field then gives -99999.
std::string WindowInfo(unsigned long id) { return CaptureOutput("xwininfo -id " + std::to_string(id) + " 2>&1"); }

// The rectangle (x, y, w, h) of the screen Xvfb keeps, as RGB rows.
std::vector<uint8_t> ScreenRgb(int x, int y, int w, int h) {
    // The process id keeps test programs that run side by side from writing over each other's
    // file.
    const std::string raw = "/tmp/quill_display_gl_" + std::to_string(getpid()) + ".raw";
    const std::string cmd = Python() + " " + SourceDir() + "/tests/Files/Graphics/xvfb_screen_crop.py " +
                            XvfbEnvironment::ScreenFile() + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                            std::to_string(w) + " " + std::to_string(h) + " >" + raw;
    // Three bytes a pixel. The script must deliver exactly this many, because a short read is
    // treated below as a failure.
    std::vector<uint8_t> got(size_t(w) * h * 3);
    const bool ok = std::system(cmd.c_str()) == 0;
    FILE* f = ok ? std::fopen(raw.c_str(), "rb") : nullptr;
    const size_t n = f != nullptr ? std::fread(got.data(), 1, got.size(), f) : 0;
    if (f != nullptr) std::fclose(f);
    std::remove(raw.c_str());
    // An empty vector stands for any failure, of the script, the file or the read, so callers
    // check the size before they index.
    return n == got.size() ? got : std::vector<uint8_t>{};
}

// libpng wants the version field set before use. The stride of 0 says the rows are packed without
// gaps, w * 3 bytes each.
void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, int w, int h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// ---------------------------------------------------------------- the display and the window

// An odd window size, so the centre's integer division shows.
constexpr int32_t kWinW = 321, kWinH = 201;

// Each test builds its game and boots it through Boot; booted_ tells TearDown whether there is a
// game to end.
class DisplayGL : public ::testing::Test {
  protected:
    // The code slots are emptied after the shutdown, so they still hold the test's functions while
    // the game ends.
    void TearDown() override {
        if (booted_) realboot::Shutdown();
        miniworld::g_Code.clear();
    }
    // The writer is taken by value and built here, so the caller's copy stays as it was. A test
    // with compiled code fills g_Code before calling this, because create events run during the
    // boot.
    bool Boot(assetwriter::AssetWriter w) {
        booted_ = realboot::Boot(w.Build());
        return booted_;
    }
    // A test that shuts the game down itself has to set this back to false, or TearDown would do
    // it a second time.
    bool booted_ = false;
};

TEST_F(DisplayGL, DisplayGettersMatchXdpyinfoAndTheModeSettersRefuseButReset) {
    assetwriter::AssetWriter w = gfxgame::Game(gfxgame::PagePng(), {.width = kWinW, .height = kWinH});
    ASSERT_TRUE(Boot(w)) << miniworld::g_Log;
    const std::string info = CaptureOutput("xdpyinfo 2>&1");
    int dw = 0, dh = 0;
    // The scan starts at the word itself, since xdpyinfo prints many lines before it; the 2 asks
    // for both numbers.
    ASSERT_EQ(std::sscanf(info.c_str() + info.find("dimensions:"), "dimensions: %dx%d", &dw, &dh), 2) << info;
    EXPECT_EQ(CallReal("display_get_width"), dw);
    EXPECT_EQ(CallReal("display_get_height"), dh);
    ASSERT_EQ(Field(info, "depth of root window:"), 24) << info;
    // The root window has 24 planes, but the built-in reports the bits a pixel takes up in memory,
    // 32.
    EXPECT_EQ(CallReal("display_get_colordepth"), 32) << "24-bit colour in 4 bytes a pixel";
    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &mode), 0);
    // SDL gives 0 for a refresh rate it does not know, as a virtual screen may have; the built-in
    // then answers -1.
    EXPECT_EQ(CallReal("display_get_frequency"), mode.refresh_rate > 0 ? mode.refresh_rate : -1);
    EXPECT_EQ(CallReal("display_get_orientation"), 0);

    const struct {
        const char* name;
        std::vector<double> args;
    } kSetters[] = {
        {"display_set_size", {800, 600}},
        {"display_set_colordepth", {16}},
        {"display_set_frequency", {144}},
        {"display_set_all", {640, 480, 60, 16}},
    };
    // The reset does not wait for the mode change to succeed: a refused mode returns 0 and still
    // resets the device once.
    for (const auto& s : kSetters) {
        const int32_t resets = GR_DeviceState().resets;
        EXPECT_EQ(CallReal(s.name, s.args), 0) << s.name << ": the X server's mode is not ours to change";
        EXPECT_EQ(GR_DeviceState().resets, resets + 1) << s.name << " resets at once";
    }
    const int32_t resets = GR_DeviceState().resets;
    EXPECT_EQ(CallReal("display_test_all", {double(dw), double(dh), 0, 32}), 1) << "the current mode exists";
    // No such mode exists at 123 x 45. As in the call above, asking must leave both the reset
    // count and the display's width alone.
    EXPECT_EQ(CallReal("display_test_all", {123, 45, 0, 0}), 0);
    EXPECT_EQ(GR_DeviceState().resets, resets);
    EXPECT_EQ(CallReal("display_get_width"), dw);
    // Two frames on the device that has just been reset four times show that it still works, with
    // no GL error left behind.
    Run_TestRunFrames(2);
    EXPECT_TRUE(GR_DeviceState().lastResetOk);
    XvfbEnvironment::ExpectNoGlErrors();
}

TEST_F(DisplayGL, WindowCentreCaptionAndGettersAsXwininfoAndXpropSeeThem) {
    assetwriter::AssetWriter w = gfxgame::Game(gfxgame::PagePng(), {.width = kWinW, .height = kWinH});
    ASSERT_TRUE(Boot(w)) << miniworld::g_Log;
    Run_TestRunFrames(2);  // shown at the first present
    // The id is looked up while the window still bears the game's own title; the caption set later
    // would make this search fail, but the id stays good.
    const unsigned long id = XWindowNamed("Sprite drawing check");
    ASSERT_NE(id, 0u);

    // Moved away first, so that window_center has something to do even if the window had started
    // in the middle. The wait matters because the X server carries out the move in its own time.
    CallVoid("window_set_position", {7, 9});
    ASSERT_TRUE(PumpUntil([&] { return Field(WindowInfo(id), "Absolute upper-left X:") == 7; })) << WindowInfo(id);
    CallVoid("window_center");
    // 703 / 2 and 567 / 2 round down to 351 and 283. The 1024 x 768 is the screen that main starts
    // Xvfb with, so the two must be changed together.
    const int cx = (1024 - kWinW) / 2, cy = (768 - kWinH) / 2;  // no window manager: the frame is the client
    EXPECT_TRUE(PumpUntil([&] {
        const std::string i = WindowInfo(id);
        return Field(i, "Absolute upper-left X:") == cx && Field(i, "Absolute upper-left Y:") == cy;
    })) << WindowInfo(id);
    EXPECT_EQ(CallReal("window_get_x"), cx);
    EXPECT_EQ(CallReal("window_get_y"), cy);
    EXPECT_EQ(CallReal("window_get_width"), kWinW);
    EXPECT_EQ(CallReal("window_get_height"), kWinH);

    // window_set_size(0, 300) changes nothing, now or frames later.
    CallVoid("window_set_size", {0, 300});
    // Twelve frames are more than the ten a real size waits for, so a request that had been kept
    // would have been applied by now.
    Run_TestRunFrames(12);
    const std::string info = WindowInfo(id);
    EXPECT_EQ(Field(info, "Width:"), kWinW) << info;
    EXPECT_EQ(Field(info, "Height:"), kWinH) << info;

    // Holds UTF-8 sequences of two, three and four bytes, so a caption cut or converted at any of
    // these lengths would not compare equal.
    const char* caption = "Nebula Raid \xe2\x80\x94 \xc3\xa9tape 7 \xf0\x9f\x9a\x80";
    CallText("window_set_caption", caption);
    RValue got = Call("window_get_caption", std::vector<RValue>{});
    EXPECT_EQ(fntest::TextOf(got), caption);
    got.Free();
    std::string name;
    // The title reaches the X server with a delay, so xprop is asked repeatedly. The result is not
    // used here, because the check below prints the last answer when it fails.
    PumpUntil([&] {
        // Under a UTF-8 locale xprop prints the characters themselves instead of escapes, which
        // the byte-for-byte search needs.
        name = CaptureOutput("LC_ALL=C.UTF-8 xprop -id " + std::to_string(id) + " _NET_WM_NAME 2>&1");
        return name.find(caption) != std::string::npos;
    });
    // The quotes on both sides make it the whole title, not a part of a longer one.
    EXPECT_NE(name.find(std::string("\"") + caption + "\""), std::string::npos) << name;

    CallVoid("window_set_cursor", {-3});
    EXPECT_EQ(CallReal("window_get_cursor"), -3);
    CallVoid("window_set_colour", {double(0x7FC08040)});
    // The top byte 0x7F is dropped on the way, so 0x7FC08040 comes back as 0xC08040.
    EXPECT_EQ(CallReal("window_get_colour"), 0xC08040);
    for (const char* name :
         {"window_set_showborder", "window_set_showicons", "window_set_stayontop", "window_set_sizeable"})
        CallVoid(name, {1});
    for (const char* name :
         {"window_get_showborder", "window_get_showicons", "window_get_stayontop", "window_get_sizeable"})
        EXPECT_EQ(CallReal(name), 0) << name;

    // One monitor: SDL's usable bounds of the one screen, against the model
    // fed with xdpyinfo's dimensions.
    const std::string dims = CaptureOutput("xdpyinfo 2>&1");
    int dw = 0, dh = 0;
    std::sscanf(dims.c_str() + dims.find("dimensions:"), "dimensions: %dx%d", &dw, &dh);
    // One rectangle inside, one hanging over the bottom right corner, one that just touches the
    // right edge and one wholly beyond the top left corner.
    const std::vector<std::vector<double>> kRects = {
        {100, 100, 300, 200}, {900, 700, 1200, 900}, {double(dw), 0, double(dw) + 5, 10}, {-30, -30, -1, -1}};
    std::vector<std::string> lines;
    std::vector<std::vector<double>> gots;
    // to_string writes six decimals, enough here because the coordinates are whole numbers. Lines
    // and results are pushed in step and compared by index.
    for (const auto& r : kRects) {
        lines.push_back("{\"rect\": [" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " +
                        std::to_string(r[2]) + ", " + std::to_string(r[3]) + "], \"monitors\": [[0, 0, " +
                        std::to_string(dw) + ", " + std::to_string(dh) + "]]}");
        gots.push_back(builtincalls::Reals(CallWith("window_get_visible_rects", r)));
    }
    const std::vector<std::vector<double>> want = builtincalls::OracleNumbers("visible_rects_model.py", lines);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(gots[i], want[i]) << lines[i];
}

// ---------------------------------------------------------------- the mouse through a scaled view

// View 0 shows room (40, 30)-(120, 90) in the whole 160 x 120 window: 2:1.
constexpr int32_t kViewW = 160, kViewH = 120;
// A 400 x 300 room of colour 0x102030 seen through that view; with drawer,
// one instance whose draw event runs code index 0. The save folder is
// "CaptureCheck".
assetwriter::AssetWriter ViewGame(const char* title, bool drawer) {
    assetwriter::AssetWriter w;
    w.header().projectName = "CaptureCheck";
    // Also the window's title, so the same text is what Shown searches for.
    w.header().displayName = title;
    w.header().windowWidth = kViewW;
    w.header().windowHeight = kViewH;
    assetwriter::Room room{.name = "rm_view", .width = 400, .height = 300, .speed = 30};
    room.colour = 0x102030;
    room.viewsEnabled = true;
    // The view starts away from the room's origin, so a mapping that forgot the offset fails just
    // as one that forgot the scale does.
    room.views = {assetwriter::RoomView{.visible = true,
                                        .xview = 40,
                                        .yview = 30,
                                        .wview = 80,
                                        .hview = 60,
                                        .xport = 0,
                                        .yport = 0,
                                        .wport = kViewW,
                                        .hport = kViewH}};
    if (drawer) {
        // The event entry ties the object's draw event to code slot 0, which the test has to fill
        // before it boots this game.
        const int32_t object =
            w.AddObject({.name = "obj_drawer", .events = {{.type = 8, .subtype = 0, .codeIndex = 0}}});
        room.instances = {{.x = 0, .y = 0, .object = object}};
    }
    w.AddRoom(room);
    return w;
}

// Runs the frames that show the window; its X id and top-left corner.
bool Shown(const char* title, unsigned long* id, int* x, int* y) {
    Run_TestRunFrames(3);
    *id = XWindowNamed(title);
    // With no window found the id is 0 and xwininfo reports an error, so both corner values become
    // -99999.
    const std::string corner = WindowInfo(*id);
    *x = Field(corner, "Absolute upper-left X:");
    *y = Field(corner, "Absolute upper-left Y:");
    // Covers both failures at once: no window by that title, or no readable corner.
    return *id != 0 && *x >= 0 && *y >= 0;
}

// Asks the X server and not the game, in whole-screen coordinates, so it tells whether the pointer
// really moved.
std::pair<int, int> PointerLocation() {
    const std::string loc = CaptureOutput("xdotool getmouselocation 2>&1");
    return {Field(loc, "x:"), Field(loc, "y:")};
}

TEST_F(DisplayGL, TheMouseFollowsXdotoolThroughAScaledViewAndMovesOnlyWithTheFocus) {
    ASSERT_TRUE(Boot(ViewGame("Mouse through a view", false))) << miniworld::g_Log;
    unsigned long id = 0;
    int wx = 0, wy = 0;
    ASSERT_TRUE(Shown("Mouse through a view", &id, &wx, &wy));

    // xdotool prints nothing when it succeeds; with the error output included, an empty text means
    // the move was accepted.
    EXPECT_EQ(CaptureOutput("xdotool mousemove --window " + std::to_string(id) + " 100 50 2>&1"), "");
    // Runs a frame on each try, so that the game takes up the new pointer position before the
    // built-ins are asked.
    const auto moved = [] {
        Run_TestRunFrames(1);
        return CallReal("window_mouse_get_x") == 100 && CallReal("window_mouse_get_y") == 50;
    };
    ASSERT_TRUE(PumpUntil(moved)) << CallReal("window_mouse_get_x") << "," << CallReal("window_mouse_get_y");
    // The window shows the room at 2:1, so 100 and 50 in the window are 50 and 25 in the room,
    // added to the view's corner (40, 30): the answer is (90, 55).
    EXPECT_EQ(CallReal("window_views_mouse_get_x"), 40 + 50);
    EXPECT_EQ(CallReal("window_views_mouse_get_y"), 30 + 25);
    EXPECT_EQ(CallReal("window_view_mouse_get_x", {0}), 40 + 50);
    EXPECT_EQ(CallReal("window_view_mouse_get_y", {0}), 30 + 25);
    // The room defines view 0 only. For view 3 there is no mapping to apply, so the built-ins must
    // give the corner of the application surface's rectangle whatever the pointer does.
    int32_t x0, y0, x1, y1;
    GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
    EXPECT_EQ(CallReal("window_view_mouse_get_x", {3}), x0) << "an inactive view: the letterbox origin";
    EXPECT_EQ(CallReal("window_view_mouse_get_y", {3}), y0);
    EXPECT_TRUE(PumpUntil([&] {
        return CallReal("display_mouse_get_x") == wx + 100 && CallReal("display_mouse_get_y") == wy + 50;
    })) << CallReal("display_mouse_get_x")
        << "," << CallReal("display_mouse_get_y") << " want " << wx + 100 << "," << wy + 50;

    // With the focus the pointer moves; with it elsewhere it stays.
    CaptureOutput("xdotool windowfocus " + std::to_string(id) + " 2>&1");
    // Entry 1 of the shared block is 1 while the window has the focus and 0 without it. Calling
    // window_mouse_set before the change is seen would test the wrong state.
    ASSERT_TRUE(PumpUntil([] { return g_SharedWindowBlock[1] == 1; }));
    // Window coordinates: on the screen the pointer has to land at the window's corner plus (12,
    // 34).
    CallVoid("window_mouse_set", {12, 34});
    EXPECT_TRUE(PumpUntil([&] { return PointerLocation() == std::make_pair(wx + 12, wy + 34); }))
        << CaptureOutput("xdotool getmouselocation");
    CallVoid("display_mouse_set", {5, 6});  // outside the window
    EXPECT_TRUE(PumpUntil([&] { return PointerLocation() == std::make_pair(5, 6); }))
        << CaptureOutput("xdotool getmouselocation");
    const std::string root = CaptureOutput("xwininfo -root 2>&1");
    // The 11 is the length of the label with its trailing blank. Base 16 accepts the 0x in front,
    // and the conversion stops at the blank after the number.
    const unsigned long rootId = std::strtoul(root.c_str() + root.find("Window id: ") + 11, nullptr, 16);
    CaptureOutput("xdotool windowfocus " + std::to_string(rootId) + " 2>&1");
    // Focusing the root window takes the focus away without the need for a second window.
    ASSERT_TRUE(PumpUntil([] { return g_SharedWindowBlock[1] == 0; })) << "the focus left the window";
    CallVoid("window_mouse_set", {3, 4});
    CallVoid("display_mouse_set", {20, 30});
    // A condition that never holds waits out the full two seconds, so a late move would have time
    // to show before the pointer is checked.
    PumpUntil([] { return false; });
    // (5, 6) is where the last call made with the focus had left it.
    EXPECT_EQ(PointerLocation(), std::make_pair(5, 6)) << "without the focus nothing moves";
}

// ---------------------------------------------------------------- capture and read-back

// The draw event of view 0 (room (40, 30)-(120, 90) shown 2:1): a red and a
// blue rectangle, then the captures and the read-backs.
struct Captured {
    // -1 marks a value not read yet; a pixel value is unsigned, so it can't be mistaken for one.
    double pixelExt = -1, pixel = -1;
    double outside = -1;
};
// A global, because the draw event's lambda captures nothing. The event runs in every frame shown,
// so what the test reads is from the last one.
Captured g_Captured;

TEST_F(DisplayGL, ScreenSaveAndGetPixelReadWhatWasDrawnAsTheScreenShowsIt) {
    support::TempSaveArea area;
    // Set back first, so that values left by an earlier run of the test can't pass for new ones.
    g_Captured = Captured{};
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Code[0] = [](CInstance*, CInstance*) {
        CallVoid("draw_set_colour", {0x0000FF});  // red, 0x00BBGGRR
        // In the window this is (0, 0) to (40, 30): the view's corner is taken off and the rest
        // doubled.
        CallVoid("draw_rectangle", {40, 30, 60, 45, 0});
        CallVoid("draw_set_colour", {0xFF8000});  // blue 255, green 128
        // In the window (60, 40) to (120, 100), clear of the red one.
        CallVoid("draw_rectangle", {70, 50, 100, 80, 0});
        // The captures follow the drawing within the same event, so rectangles still waiting in
        // the batch have to reach the target before the pixels are read.
        CallText("screen_save", "shot.png");
        RValue r = Call("screen_save_part", {Str("part.png"), Real(-10), Real(-10), Real(50), Real(50)});
        r.Free();
        // The left edge lies one pixel past the last column, so nothing is left after clipping and
        // no file may appear.
        r = Call("screen_save_part", {Str("outside.png"), Real(kViewW), Real(0), Real(10), Real(10)});
        r.Free();
        g_Captured.pixelExt = CallReal("draw_getpixel_ext", {50, 35});
        g_Captured.pixel = CallReal("draw_getpixel", {85, 65});
        // Room (500, 500) would be window (920, 940), far beyond the 160 x 120 target.
        g_Captured.outside = CallReal("draw_getpixel_ext", {500, 500});
    };
    ASSERT_TRUE(Boot(ViewGame("Capture check", true))) << miniworld::g_Log;
    unsigned long id = 0;
    int wx = 0, wy = 0;
    ASSERT_TRUE(Shown("Capture check", &id, &wx, &wy));
    // The frame reaches the screen that Xvfb keeps some time after the present; reading too soon
    // could catch an older picture.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GR_Window_ProcessMessages();
    const std::vector<uint8_t> screen = ScreenRgb(wx, wy, kViewW, kViewH);
    // ScreenRgb returns an empty vector on failure, and the lookups below index without a check of
    // their own.
    ASSERT_EQ(screen.size(), size_t(kViewW) * kViewH * 3);
    WritePng("display_gl_screen.png", screen, kViewW, kViewH);

    // draw_getpixel_ext: room (50, 35) is window (20, 10), inside the red
    // rectangle; as 0xAABBGGRR, opaque, equal to the screen's pixel there.
    const auto screenPixel = [&](int x, int y) {
        const uint8_t* p = &screen[(size_t(y) * kViewW + x) * 3];
        // Packs red lowest and blue highest, the order draw_getpixel uses, from the R, G, B bytes
        // of the screen.
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    const uint32_t ext = static_cast<uint32_t>(g_Captured.pixelExt);
    // With the opaque top byte, red is 0xFF0000FF, or 4278190335. Passed through a signed 32-bit
    // integer it would come out negative and fail here.
    EXPECT_EQ(g_Captured.pixelExt, double(ext)) << "an unsigned real";
    EXPECT_EQ(ext >> 24, 0xFFu);
    EXPECT_EQ(ext & 0xFFFFFF, screenPixel(20, 10));
    EXPECT_EQ(ext & 0xFFFFFF, 0x0000FFu);
    // Room (85, 65) is window ((85 - 40) * 2, (65 - 30) * 2) = (90, 70), inside the blue
    // rectangle.
    EXPECT_EQ(g_Captured.pixel, double(screenPixel(90, 70))) << "draw_getpixel: the same without the top byte";
    EXPECT_EQ(screenPixel(90, 70), 0xFF8000u);
    EXPECT_EQ(g_Captured.outside, 0) << "outside the target nothing is read";

    // The saved files: pngcheck accepts them, PIL reads the drawn pixels,
    // opaque, red and blue in place; the part is the 40 x 40 top-left.
    const std::string folder = area.root() + "/CaptureCheck/";
    for (const char* file : {"shot.png", "part.png"}) {
        const RunResult check = RunProgram("pngcheck", folder + file);
        EXPECT_EQ(check.code, 0) << check.out;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "outside.png"));
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "for f in sys.argv[1:]:\n"
        "    im = Image.open(f)\n"
        "    print(im.mode, im.size[0], im.size[1], *im.getpixel((20, 10)), *im.getpixel((30, 25)),"
        " min(im.getchannel('A').getdata()))\n";
    const std::string py = "/tmp/quill_capture_" + std::to_string(getpid()) + ".py";
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before Python opens it.
    std::ofstream(py) << script;
    const RunResult read = RunProgram(Python(), py + " " + folder + "shot.png " + folder + "part.png");
    std::remove(py.c_str());
    ASSERT_EQ(read.code, 0) << read.out;
    std::istringstream lines(read.out);
    std::string shot, part;
    std::getline(lines, shot);
    std::getline(lines, part);
    // Mode and size, the pixels at (20, 10) and (30, 25), both inside the red rectangle's 40 x 30,
    // and last the lowest alpha of the picture, 255 when it is opaque throughout.
    EXPECT_EQ(shot, "RGBA 160 120 255 0 0 255 255 0 0 255 255");
    // The part asked for spans -10 to 40 both ways and is cut to 40 x 40. Its first pixel is then
    // the window's, so the same two positions show the same colours.
    EXPECT_EQ(part, "RGBA 40 40 255 0 0 255 255 0 0 255 255");
    // Pixel for pixel: the shot equals the screen.
    const std::string cmp =
        "import sys\nfrom PIL import Image\nimport numpy as np\n"
        "a = np.asarray(Image.open(sys.argv[1]).convert('RGB'), dtype=np.int16)\n"
        "b = np.frombuffer(open(sys.argv[2], 'rb').read(), dtype=np.uint8).reshape(a.shape).astype(np.int16)\n"
        "print(int(np.abs(a - b).max()))\n";
    const std::string cmpPy = "/tmp/quill_capture_cmp_" + std::to_string(getpid()) + ".py";
    const std::string raw = "/tmp/quill_capture_screen_" + std::to_string(getpid()) + ".raw";
    std::ofstream(cmpPy) << cmp;
    {
        // The inner block closes the file before the comparison reads it.
        std::ofstream f(raw, std::ios::binary);
        f.write(reinterpret_cast<const char*>(screen.data()), std::streamsize(screen.size()));
    }
    // The script widens the bytes to 16 bits before subtracting, since differences of unsigned
    // bytes would wrap, and prints the largest one. Its reshape fails if the two pictures differ
    // in size.
    const RunResult diff = RunProgram(Python(), cmpPy + " " + folder + "shot.png " + raw);
    std::remove(cmpPy.c_str());
    std::remove(raw.c_str());
    // The exact text also catches a script that failed, as its output would be something other
    // than a single 0.
    EXPECT_EQ(diff.out, "0\n");
    // Copied to the working folder while the temporary save area still exists.
    std::filesystem::copy_file(folder + "shot.png", "display_gl_shot.png",
                               std::filesystem::copy_options::overwrite_existing);
    XvfbEnvironment::ExpectNoGlErrors();
}

// ---------------------------------------------------------------- tiles

// The create event: a tile added beside the room's own, one layer shifted,
// the added one re-depthed between the others, one hidden; then the frame is
// what the model draws from the tiles as they stand.
TEST_F(DisplayGL, TilesChangedByCompiledCodeRenderAsTheModelDrawsThem) {
    // The create event runs during the boot, so the slot has to be filled before it.
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Code[0] = [](CInstance*, CInstance*) {
        // After the background index come left, top, width and height in it, then x, y and depth.
        // At depth 200 the new tile is not touched by the shift of layer 100 that follows.
        const double added = CallReal("tile_add", {0, 40, 40, 20, 14, 50, 30, 200});
        CallVoid("tile_layer_shift", {100, 6, 4});
        // Depth 50 takes the tile off its own layer and in front of the shifted one at 100, so the
        // picture is wrong if the drawing order still follows the old depth.
        CallVoid("tile_set_depth", {added, 50});
        CallVoid("tile_layer_hide", {-5});
        CallVoid("tile_set_position", {added, 20, 16});
    };
    ASSERT_TRUE(Boot(tilegame::Game(true, 0xFFFFFFFFu))) << miniworld::g_Log;
    // The added tile is counted, and so is the hidden layer: hiding removes nothing. The count is
    // taken before the first frame, so it also shows that the create event has run.
    ASSERT_EQ(CallReal("tile_get_count"), 4);
    Run_TestRunFrames(1);
    // Passed by address to the read-back, so the size is checked afterwards through the number of
    // pixels.
    int32_t w = tilegame::kRoomW, h = tilegame::kRoomH;
    std::vector<uint32_t> px;
    ASSERT_TRUE(Graphics_ReadBackBuffer(0, 0, &w, &h, &px));
    ASSERT_EQ(px.size(), size_t(tilegame::kRoomW) * tilegame::kRoomH);
    std::vector<uint8_t> got(px.size() * 3);
    // Each pixel holds red in bits 16 to 23, green below it and blue lowest; alpha is left out, as
    // the model's output has three bytes a pixel.
    for (size_t i = 0; i < px.size(); ++i)
        got[i * 3] = uint8_t(px[i] >> 16), got[i * 3 + 1] = uint8_t(px[i] >> 8), got[i * 3 + 2] = uint8_t(px[i]);
    WritePng("display_gl_tiles_actual.png", got, tilegame::kRoomW, tilegame::kRoomH);

    // The scene from the tiles as the built-ins read them back; hidden tiles
    // draw nothing.
    const char* dir = "/tmp";
    const std::string base = std::string(dir) + "/quill_tiles_" + std::to_string(getpid());
    {
        // The model gets the same texture page that the game draws from, so the two pictures can
        // differ only in how the tiles are placed and drawn.
        const std::vector<uint8_t> png = tilegame::PagePng();
        std::ofstream(base + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    std::ostringstream scene;
    // A single view with a port of the same size shows the whole room at 1:1, so the model's
    // pixels line up with the back buffer's.
    scene << "{\"width\": " << tilegame::kRoomW << ", \"height\": " << tilegame::kRoomH << ", \"colour\": ["
          << int(tilegame::kRoomColour[0]) << ", " << int(tilegame::kRoomColour[1]) << ", "
          << int(tilegame::kRoomColour[2]) << "], \"page\": \"" << base << ".png\", \"views\": [{\"view\": [0, 0, "
          << tilegame::kRoomW << ", " << tilegame::kRoomH << "], \"port\": [0, 0, " << tilegame::kRoomW << ", "
          << tilegame::kRoomH << "]}], \"backgrounds\": [], \"instances\": [], \"tiles\": [";
    // Asked while the game is still running, because the tiles are gone after the shutdown below.
    const int32_t count = static_cast<int32_t>(CallReal("tile_get_count"));
    // Decides on the comma between entries. The loop index would not do, since the first tile may
    // be a hidden one that is skipped.
    bool first = true;
    for (int32_t n = 0; n < count; ++n) {
        const double id = CallReal("tile_get_id", {double(n)});
        if (CallReal("tile_get_visible", {id}) == 0) continue;
        scene << (first ? "" : ", ") << "{\"rect\": [" << CallReal("tile_get_left", {id}) << ", "
              << CallReal("tile_get_top", {id}) << ", " << CallReal("tile_get_width", {id}) << ", "
              << CallReal("tile_get_height", {id}) << "], \"x\": " << CallReal("tile_get_x", {id})
              << ", \"y\": " << CallReal("tile_get_y", {id}) << ", \"depth\": " << CallReal("tile_get_depth", {id})
              << "}";
        first = false;
    }
    scene << "]}";
    // The pixels and the scene have been copied out by now, so the game can end before the model
    // runs. The flag is cleared at once so that TearDown does not shut it down again.
    realboot::Shutdown();
    booted_ = false;
    std::ofstream(base + ".json") << scene.str();
    const std::string cmd = Python() + " " + SourceDir() + "/tests/Files/Graphics/room_render_model.py <" + base +
                            ".json >" + base + ".raw";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << scene.str();
    // Sized like the frame read back, so the model's output must be at least that long for the
    // read below to pass.
    std::vector<uint8_t> want(got.size());
    FILE* f = std::fopen((base + ".raw").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fread(want.data(), 1, want.size(), f), want.size());
    std::fclose(f);
    for (const char* ext : {".png", ".json", ".raw"}) std::remove((base + ext).c_str());
    int32_t wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        // A difference of 1 in a channel is let through as rounding between the renderer's
        // arithmetic and the model's.
        if (std::abs(int(got[i]) - int(want[i])) <= 1) continue;
        // The first eight wrong channels are reported with their place and the rest just counted,
        // so a frame that is wrong throughout does not flood the log. Index i is pixel i / 3,
        // channel i % 3.
        if (++wrong <= 8)
            ADD_FAILURE() << "pixel " << (i / 3) % tilegame::kRoomW << "," << (i / 3) / tilegame::kRoomW << " channel "
                          << i % 3 << " got " << int(got[i]) << " want " << int(want[i]);
    }
    EXPECT_EQ(wrong, 0) << scene.str();
}

}  // namespace

// The environment brings up the X screen before the first test and googletest owns and deletes it.
// The tests rely on its figures: the centre is worked out for 1024 x 768, and a root depth of 24
// is asserted.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));
    return RUN_ALL_TESTS();
}
