// The frame under odd windows and odd data, on the gl back end under a
// private Xvfb with llvmpipe, in games written by the asset writer and
// started through the program's start-up (in this process, and as the
// data-file program whose screen Xvfb keeps in its -fbdir file):
// - keep aspect: the application surface is letterboxed in a window of
//   another shape (an oversized header, a resize, full screen), and the
//   mouse mapping and the GUI land where the picture is;
// - the draw-event passes stack two instances' output as the depth pass
//   does (the lower depth on top);
// - odd data (empty and negative ports, a 1 x 1 window, a negative header
//   size, a huge room or view with a tiled background, a NaN background
//   position) draws frames without a GL error;
// - an application surface beyond the texture limit is drawn whole;
// - the program with a huge tiled room ends on SIGTERM.
// Every test also fails on any GL error Mesa logs (Window/Xvfb.h).
//
// Frames are written as room_frame_*.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"
#include "ProgramWindow.h"
#include "RealBoot.h"
#include "Window/Xvfb.h"
#include "support/Png.h"

namespace {

using assetwriter::AssetWriter;

// Script colours 0x00BBGGRR and the device words (0x??RRGGBB) they read back as.
constexpr int32_t kRoomColour = 0x3264C8, kGuiColour = 0x00FF00;
constexpr uint32_t kRoomPixel = 0xC86432, kGuiPixel = 0x00FF00, kBlack = 0;
constexpr int32_t kUpper = 0x0000FF, kLower = 0xFF0000;  // red at depth 10, blue at depth -10
constexpr uint32_t kUpperPixel = 0xFF0000, kLowerPixel = 0x0000FF;
constexpr uint32_t kKeepAspect = 0x10;
constexpr int32_t kCodeGui = 1, kCodeWide = 2;
// Code kCodeRegion + k draws region k (40 x 40 from x = 10 + 50 k, y = 10) in
// the instance's colour.
constexpr int32_t kCodeRegion = 10, kRegions = 5;

void Rect(float x1, float y1, float x2, float y2, int32_t colour) {
    GR_Draw_SetColour(colour);
    GR_Draw_Rectangle(x1, y1, x2, y2, false);
}
int32_t DepthColour(const CInstance* self) { return self->depth > 0 ? kUpper : kLower; }

void InstallCode() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Code[kCodeGui] = [](CInstance*, CInstance*) { Rect(0, 0, 40, 40, kGuiColour); };
    for (int32_t k = 0; k < kRegions; ++k) {
        const float x = static_cast<float>(10 + 50 * k);
        miniworld::g_Code[kCodeRegion + k] = [x](CInstance* s, CInstance*) { Rect(x, 10, x + 40, 50, DepthColour(s)); };
    }
    miniworld::g_Code[kCodeWide] = [](CInstance*, CInstance*) { Rect(12000, 100, 16000, 700, kGuiColour); };
}

// A game of one room of the header's size in the room colour.
AssetWriter Game(int32_t width, int32_t height, uint32_t flags,
                 const std::function<void(AssetWriter&, assetwriter::Room&)>& more = nullptr) {
    AssetWriter w;
    w.header().displayName = "Room frame check";
    w.header().windowWidth = static_cast<uint32_t>(width);
    w.header().windowHeight = static_cast<uint32_t>(height);
    w.header().infoFlags = flags;
    w.options().windowColour = 0;  // black bars
    assetwriter::Room room{.name = "rm", .width = std::max(width, 1), .height = std::max(height, 1), .speed = 30};
    room.colour = kRoomColour;
    if (more) more(w, room);
    w.AddRoom(room);
    return w;
}

void AddGuiObject(AssetWriter& w, assetwriter::Room& r) {
    assetwriter::Object o{.name = "obj_gui"};
    o.events = {{.type = EVENT_DRAW, .subtype = 64, .codeIndex = kCodeGui}};
    r.instances.push_back({.x = 0, .y = 0, .object = w.AddObject(o)});
}

// A 16 x 16 page image as background 0, tiled both ways from (3, 5).
void AddTiledBackground(AssetWriter& w, assetwriter::Room& r) {
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i)
        rgba[i * 4] = uint8_t(i), rgba[i * 4 + 1] = uint8_t(255 - i), rgba[i * 4 + 2] = 90, rgba[i * 4 + 3] = 255;
    w.AddTexture({.flags = 0, .png = support::EncodePng(rgba, 16, 16)});
    w.AddTexturePageEntry({.x = 0,
                           .y = 0,
                           .width = 16,
                           .height = 16,
                           .cropWidth = 16,
                           .cropHeight = 16,
                           .fullWidth = 16,
                           .fullHeight = 16,
                           .page = 0});
    w.AddBackground({.name = "bg_tile", .pageEntry = 0});
    r.backgrounds = {{.visible = true, .background = 0, .x = 3, .y = 5}};
}

struct BackBuffer {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int32_t x, int32_t y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; }
};

BackBuffer ReadBack(const char* shot) {
    BackBuffer b;
    b.w = GR_DeviceState().backWidth;
    b.h = GR_DeviceState().backHeight;
    EXPECT_TRUE(Graphics_ReadBackBuffer(0, 0, &b.w, &b.h, &b.px));
    EXPECT_EQ(b.px.size(), size_t(b.w) * size_t(b.h));
    support::WriteFramePng(shot, b.px, b.w, b.h);
    return b;
}

class RoomFrameGLTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallCode();
        char pattern[] = "/tmp/quill-roomframe-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (booted_) realboot::Shutdown();
        miniworld::g_Code.clear();
        std::filesystem::remove_all(dir_);
        XvfbEnvironment::ExpectNoGlErrors();
    }
    bool Boot(const AssetWriter& w) {
        booted_ = realboot::Boot(w.Build());
        return booted_;
    }

    std::string dir_;
    bool booted_ = false;
};

// ---------------------------------------------------------------- keep aspect

struct AspectCase {
    const char* name;
    int32_t headerW, headerH;
    std::function<void()> action;  // after the first frame
    int32_t frames;                // then
    int32_t backW, backH;
    int32_t x0, y0, x1, y1;  // the picture on the back buffer
};

TEST_F(RoomFrameGLTest, KeepAspectLetterboxesAndTheMouseAndGuiLandOnThePicture) {
    const AspectCase cases[] = {
        {"an oversized header in a 1024 x 768 display", 1280, 1024, nullptr, 1, 1024, 768, 32, 0, 992, 768},
        {"a window resized to 800 x 450", 640, 480, [] { GR_Window_SetSize(800, 450); }, 12, 800, 450, 100, 0, 700,
         450},
        {"full screen", 512, 512, [] { GR_Window_SetFullScreen(true); }, 3, 1024, 768, 128, 0, 896, 768},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Boot(Game(c.headerW, c.headerH, kKeepAspect, AddGuiObject)));
        Run_TestRunFrames(1);
        if (c.action) c.action();
        Run_TestRunFrames(c.frames);
        // The surface knows its size: the letterbox is drawn from it.
        EXPECT_EQ(GR_Surface_GetWidth(GR_AppSurface_Id()), c.headerW);
        EXPECT_EQ(GR_Surface_GetHeight(GR_AppSurface_Id()), c.headerH);
        const BackBuffer b = ReadBack((std::string("room_frame_aspect_") + std::to_string(c.backW) + ".png").c_str());
        ASSERT_EQ(b.w, c.backW);
        ASSERT_EQ(b.h, c.backH);
        const int32_t midX = (c.x0 + c.x1) / 2, midY = (c.y0 + c.y1) / 2;
        // Bars in the window colour, the picture edge to edge inside them.
        if (c.x0 > 0) {
            EXPECT_EQ(b.At(c.x0 - 1, midY), kBlack);
            EXPECT_EQ(b.At(0, midY), kBlack);
        }
        if (c.x1 < b.w) {
            EXPECT_EQ(b.At(c.x1, midY), kBlack);
            EXPECT_EQ(b.At(b.w - 1, midY), kBlack);
        }
        if (c.y0 > 0) {
            EXPECT_EQ(b.At(midX, c.y0 - 1), kBlack);
        }
        if (c.y1 < b.h) {
            EXPECT_EQ(b.At(midX, c.y1), kBlack);
        }
        EXPECT_EQ(b.At(c.x0 + 50, midY), kRoomPixel);
        EXPECT_EQ(b.At(c.x1 - 1, midY), kRoomPixel);
        EXPECT_EQ(b.At(midX, c.y1 - 1), kRoomPixel);
        // The GUI's origin is the picture's corner.
        EXPECT_EQ(b.At(c.x0 + 20, c.y0 + 20), kGuiPixel);
        EXPECT_EQ(b.At(c.x0 + 45, c.y0 + 20), kRoomPixel);
        if (c.x0 > 0) {
            EXPECT_EQ(b.At(c.x0 - 1, c.y0 + 20), kBlack);
        }
        // The mouse maps the picture onto the room.
        int32_t rx = -1, ry = -1;
        GR_Window_MouseToRoom(c.x0, c.y0, &rx, &ry);
        EXPECT_EQ(rx, 0);
        EXPECT_EQ(ry, 0);
        GR_Window_MouseToRoom(midX, midY, &rx, &ry);
        EXPECT_NEAR(rx, c.headerW / 2, 1);
        EXPECT_NEAR(ry, c.headerH / 2, 1);
        realboot::Shutdown();
        booted_ = false;
    }
}

// The picture on the screen, read from Xvfb's framebuffer file: black bars
// left and right of the 960 x 768 picture of a 1280 x 1024 surface.
TEST_F(RoomFrameGLTest, TheProgramLetterboxesOnTheScreen) {
    const std::string game = dir_ + "/aspect.win";
    Game(1280, 1024, kKeepAspect).WriteFile(game);
    programwindow::Program program(game, dir_ + "/log");
    ASSERT_TRUE(program.WaitForWindow("Room frame check")) << program.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    constexpr int W = 1024, H = 768;
    const std::vector<uint8_t> got = program.Screen(0, 0, W, H, dir_ + "/screen.raw");
    ASSERT_EQ(got.size(), size_t(W) * H * 3) << program.Log();
    std::vector<uint32_t> words(size_t(W) * H);
    int32_t wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = &got[(size_t(y) * W + x) * 3];
            const uint32_t pixel = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            words[size_t(y) * W + x] = pixel;
            const uint32_t want = x < 32 || x >= 992 ? kBlack : kRoomPixel;
            if (pixel != want && ++wrong <= 8)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << pixel;
        }
    support::WriteFramePng("room_frame_program_aspect.png", words, W, H);
    EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------- pass order

// Two instances at depths 10 and -10 draw over each other in every pass, each
// pass in a region of its own: the lower depth's output is on top in Draw
// Begin, Draw, Draw End, GUI Begin and GUI alike.
TEST_F(RoomFrameGLTest, DrawEventPassesStackAsTheDepthPassDoes) {
    static const int32_t kPasses[kRegions] = {72, 0, 73, 74, 64};
    ASSERT_TRUE(Boot(Game(320, 240, 0, [](AssetWriter& w, assetwriter::Room& r) {
        for (int32_t depth : {10, -10}) {
            assetwriter::Object o{.name = "obj_" + std::to_string(depth + 100), .depth = depth};
            for (int32_t k = 0; k < kRegions; ++k)
                o.events.push_back({.type = EVENT_DRAW, .subtype = kPasses[k], .codeIndex = kCodeRegion + k});
            r.instances.push_back({.x = 0, .y = 0, .object = w.AddObject(o)});
        }
    })));
    Run_TestRunFrames(1);
    const BackBuffer b = ReadBack("room_frame_pass_order.png");
    const char* names[kRegions] = {"Draw Begin", "Draw", "Draw End", "GUI Begin", "GUI"};
    for (int32_t k = 0; k < kRegions; ++k) EXPECT_EQ(b.At(30 + 50 * k, 30), kLowerPixel) << names[k];
    EXPECT_EQ(b.At(300, 30), kRoomPixel);
}

// ---------------------------------------------------------------- the application surface on the back buffer

// At the window's size the application surface reaches the back buffer pixel
// for pixel (every pixel of a tiled picture whose texels all differ), and its
// texture, drawn by the GUI event of the same frame, shows that frame's room:
// a square that moves 20 pixels a frame appears in the GUI's copy (the
// surface's lower half drawn over the back buffer's lower half) where the
// room has it now, not where it was.
TEST_F(RoomFrameGLTest, TheApplicationSurfaceReachesTheBackBufferPixelForPixel) {
    constexpr int32_t kCodeMoving = 20, kCodeCopy = 21;
    static int32_t frame = 0;
    frame = 0;
    miniworld::g_Code[kCodeMoving] = [](CInstance*, CInstance*) {
        const float x = static_cast<float>(10 + 20 * frame++);
        Rect(x, 130, x + 10, 140, kGuiColour);
    };
    miniworld::g_Code[kCodeCopy] = [](CInstance*, CInstance*) {
        GR_Surface_DrawPart(GR_AppSurface_Id(), 0, 120, 320, 120, 0, 120, 1, 1, 0xFFFFFF, 1);
    };
    ASSERT_TRUE(Boot(Game(320, 240, 0, [](AssetWriter& w, assetwriter::Room& r) {
        AddTiledBackground(w, r);
        assetwriter::Object o{.name = "obj_moving"};
        o.events = {{.type = EVENT_DRAW, .subtype = 0, .codeIndex = kCodeMoving},
                    {.type = EVENT_DRAW, .subtype = 64, .codeIndex = kCodeCopy}};
        r.instances.push_back({.x = 0, .y = 0, .object = w.AddObject(o)});
    })));
    Run_TestRunFrames(3);
    const BackBuffer b = ReadBack("room_frame_app_surface_copy.png");
    ASSERT_EQ(b.w, 320);
    ASSERT_EQ(b.h, 240);
    uint32_t* surface = GR_Surface_ReadPixels(GR_AppSurface_Id(), 0, 0, 320, 240);
    ASSERT_NE(surface, nullptr);
    int32_t differing = 0;
    for (size_t i = 0; i < b.px.size(); ++i) differing += b.px[i] != surface[i];
    MEM_FREE(surface);
    EXPECT_EQ(differing, 0);
    // The third frame's square is at x 50-60, the second's at 30-40.
    EXPECT_EQ(b.At(55, 135), kGuiPixel);
    EXPECT_NE(b.At(35, 135), kGuiPixel);
}

// ---------------------------------------------------------------- odd data

struct OddCase {
    const char* name;
    int32_t headerW, headerH;
    std::function<void(AssetWriter&, assetwriter::Room&)> build;
    std::function<void()> after;  // after start-up
};

TEST_F(RoomFrameGLTest, OddDataDrawsFramesWithoutAGlError) {
    auto views = [](std::vector<assetwriter::RoomView> v) {
        return [v](AssetWriter& w, assetwriter::Room& r) {
            AddTiledBackground(w, r);
            r.viewsEnabled = true;
            r.views = v;
        };
    };
    const OddCase cases[] = {
        {"a view port of negative width beside a plain one", 320, 240,
         views({{.visible = true, .wport = -100, .hport = 240}, {.visible = true, .wport = 320, .hport = 240}}),
         nullptr},
        {"a view port of no height", 320, 240, views({{.visible = true, .wport = 320, .hport = 0}}), nullptr},
        {"a 1 x 1 window", 1, 1, AddTiledBackground, nullptr},
        {"a negative header size", -5, -7, AddTiledBackground, nullptr},
        {"a room 2e9 wide with a tiled background", 320, 240,
         [](AssetWriter& w, assetwriter::Room& r) {
             AddTiledBackground(w, r);
             r.width = 2000000000;
         },
         nullptr},
        {"a view 2e9 wide over a tiled background", 320, 240,
         views({{.visible = true, .wview = 2000000000, .hview = 240, .wport = 320, .hport = 240}}), nullptr},
        {"a NaN background position", 320, 240, AddTiledBackground,
         [] { Room_Current()->m_backgrounds[0].x = std::nanf(""); }},
    };
    for (const OddCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Boot(Game(c.headerW, c.headerH, 0, c.build)));
        if (c.after) c.after();
        EXPECT_EQ(Run_TestRunFrames(3), 3);
        XvfbEnvironment::ExpectNoGlErrors();
        realboot::Shutdown();
        booted_ = false;
    }
}

// The plain view beside an empty one still draws; the empty one draws
// nothing (the window colour stays where no view is).
TEST_F(RoomFrameGLTest, AViewBesideAnEmptyPortStillDraws) {
    ASSERT_TRUE(Boot(Game(320, 240, 0, [](AssetWriter& w, assetwriter::Room& r) {
        AddTiledBackground(w, r);
        r.viewsEnabled = true;
        r.views = {{.visible = true, .wport = -100, .hport = 240},
                   {.visible = true, .wview = 160, .hview = 240, .xport = 160, .wport = 160, .hport = 240}};
    })));
    Run_TestRunFrames(1);
    const BackBuffer b = ReadBack("room_frame_empty_port.png");
    // Window (200, 100) is room (40, 100) in the second view; the background
    // tiles from (3, 5), so it shows texel u = 37 mod 16, v = 95 mod 16, whose
    // red is v * 16 + u.
    const uint32_t texel = (95 % 16) * 16 + 37 % 16;
    EXPECT_EQ(b.At(200, 100), texel << 16 | (255 - texel) << 8 | 90);
    EXPECT_EQ(b.At(100, 100), kBlack);
}

// ---------------------------------------------------------------- the texture limit

// A 16384 x 768 surface is made at the device's limit of 8192: the room is
// drawn into what was made, whole, and letterboxed by that size; the cut is
// noted once.
TEST_F(RoomFrameGLTest, AnApplicationSurfaceBeyondTheTextureLimitIsDrawnWhole) {
    ASSERT_TRUE(Boot(Game(16384, 768, kKeepAspect, [](AssetWriter& w, assetwriter::Room& r) {
        assetwriter::Object o{.name = "obj_wide"};
        o.events = {{.type = EVENT_DRAW, .subtype = 0, .codeIndex = kCodeWide}};
        r.instances.push_back({.x = 12000, .y = 0, .object = w.AddObject(o)});
    })));
    Run_TestRunFrames(3);
    EXPECT_EQ(GR_Surface_GetWidth(GR_AppSurface_Id()), 8192);
    EXPECT_EQ(GR_Surface_GetHeight(GR_AppSurface_Id()), 768);
    const BackBuffer b = ReadBack("room_frame_texture_limit.png");
    ASSERT_EQ(b.w, 1024);
    // 8192 x 768 in 1024 wide: 96 rows from row 336; room x 12000-16000 is
    // window x 750-1000, room y 100-700 rows 348-423.
    EXPECT_EQ(b.At(875, 384), kGuiPixel);
    EXPECT_EQ(b.At(500, 384), kRoomPixel);
    EXPECT_EQ(b.At(500, 330), kBlack);
    EXPECT_EQ(b.At(500, 440), kBlack);
    const std::string& log = miniworld::g_Log;
    const size_t at = log.find("beyond the texture limit");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("beyond the texture limit", at + 1), std::string::npos) << log;
}

// ---------------------------------------------------------------- a huge room in the program

TEST_F(RoomFrameGLTest, TheProgramWithAHugeTiledRoomEndsOnSigterm) {
    const std::string game = dir_ + "/huge.win";
    Game(320, 240, 0, [](AssetWriter& w, assetwriter::Room& r) {
        AddTiledBackground(w, r);
        r.width = 2000000000;
    }).WriteFile(game);
    programwindow::Program program(game, dir_ + "/log");
    ASSERT_TRUE(program.WaitForWindow("Room frame check")) << program.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<uint8_t> got = program.Screen(0, 0, 320, 240, dir_ + "/screen.raw");
    EXPECT_TRUE(program.Running());
    const int status = program.Terminate(10);
    ASSERT_NE(status, -1) << "the program did not end on SIGTERM\n" << program.Log();
    EXPECT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(got.size(), size_t(320) * 240 * 3);
    std::vector<uint32_t> words(size_t(320) * 240);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(got[i * 3]) << 16 | uint32_t(got[i * 3 + 1]) << 8 | got[i * 3 + 2];
    support::WriteFramePng("room_frame_program_huge.png", words, 320, 240);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));
    return RUN_ALL_TESTS();
}
