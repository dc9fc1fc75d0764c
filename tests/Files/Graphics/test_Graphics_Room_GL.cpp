// The room renderer on the gl back end under a private Xvfb with llvmpipe: a
// game written by the asset writer (two views, one magnified 2:1, the room
// colour, a tiled background and a foreground, tiles at two depths,
// default-drawn instances at three depths, one of them scaled) is
// started through the program's start-up in this process, one frame is run,
// and the back buffer read from the device equals the picture
// room_render_model.py computes from the scene within 1 per channel. Then the
// data-file program runs the same block on the same server and the screen
// Xvfb keeps in its -fbdir file shows the same picture in its window.
//
// The frames are written as room_render_gl_actual.png and
// room_render_program_actual.png in the working folder.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AssetWriter.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "ProgramWindow.h"
#include "RealBoot.h"
#include "SpriteChunk.h"
#include "Window/Xvfb.h"

namespace {

// Checks the room renderer by giving one scene to two independent drawers and comparing their
// pixels. The tables of regions, slots, tiles, instances and views are the shared source: Game
// turns them into asset-writer records and SceneJson turns the same rows into JSON for the Python
// model. The fixture encodes the page and runs the model before each test, and each test then
// hands its own capture to Differences. Pictures move between these functions as tightly packed
// RGB rows, W by H, three bytes a pixel.
constexpr int32_t W = 320, H = 240;
constexpr int kPageW = 64, kPageH = 64;
constexpr uint8_t kRoomColour[3] = {40, 60, 80};

// ---------------------------------------------------------------- the game

using support::Python;
using support::SourceDir;

// Page regions: three sprite frames on the top row, two background images
// below them.
struct Region {
    int x, y, w, h;
};
constexpr Region kSprite[3] = {{0, 0, 16, 16}, {16, 0, 12, 12}, {32, 0, 20, 8}};
constexpr Region kBackground[2] = {{0, 16, 16, 16}, {16, 16, 24, 24}};
// Room slot 0 tiles background 0 across at y 200; slot 1 is background 1 as
// an untiled foreground over the instances.
struct Slot {
    int background, x, y;
    bool htiled, vtiled, foreground;
};
// Background 0 is 16 high and covers y 200 to 215. The second view ends at room y 140, so the
// tiled row shows only in the left half of the screen.
const Slot kSlots[] = {{0, 0, 200, true, false, false}, {1, 40, 44, false, false, true}};
// Tiles: a part of a background at a depth between the instances'.
struct Tile {
    int background, left, top, w, h, x, y, depth;
};
// Depth 50 lies between the instances at 100 and 0, and -50 between those at 0 and -100. The
// second tile starts 4, 4 into background 1, which is page texel 20, 20.
const Tile kTiles[] = {{0, 2, 2, 10, 10, 28, 34, 50}, {1, 4, 4, 12, 12, 38, 44, -50}};

// Opaque ramps, different in every region, so a misplaced texel shows.
std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(kPageW * kPageH * 4);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(y * kPageW + x) * 4];
            // Red changes by 3 a column and green by 3 a row, so sampling one texel off exceeds
            // the tolerance of 1 in Differences. Sums above 255 wrap, as at x 0, y 63 where red is
            // 263 and stored as 7, but the regions stop at row 39 and stay below that.
            p[0] = uint8_t(200 - x * 3 + y), p[1] = uint8_t(30 + y * 3 + x), p[2] = uint8_t(60 + ((x * 7 + y * 5) & 127));
            p[3] = 255;
        }
    return px;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int w, int h, png_uint_32 format) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = format;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size; the next one does the writing. A row
    // stride of 0 means tightly packed rows.
    png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

struct Instance {
    int sprite;
    int x, y;
    float xscale, yscale;
    int depth;
};
// Overlapping, so the picture shows their order; created in this order.
const Instance kInstances[] = {
    {0, 30, 30, 1, 1, 100}, {1, 36, 36, 1, 1, 0}, {2, 32, 40, 1, 1, -100}, {0, 60, 60, 2, 1, 0}, {1, 62, 58, 1, 1, 0},
};
struct View {
    int view[4], port[4];
};
// The second view shows 80 by 120 room pixels in a 160 by 240 port. The instance at 30, 30
// therefore appears again at x 160 + (30 - 20) * 2 = 180, y 20.
const View kViews[] = {{{0, 0, 160, 240}, {0, 0, 160, 240}}, {{20, 20, 80, 120}, {160, 0, 160, 240}}};

// Builds the game from the tables. Page entries are collected for the sprites first and the
// backgrounds after them, because the backgrounds refer to entries by number.
assetwriter::AssetWriter Game(const std::vector<uint8_t>& pagePng) {
    assetwriter::AssetWriter w;
    w.header().displayName = "Room render check";
    w.header().windowWidth = W;
    w.header().windowHeight = H;
    w.AddTexture({.flags = 0, .png = pagePng});
    std::vector<std::optional<assetwriter::Sprite>> sprites;
    std::vector<assetwriter::TexturePageEntry> entries;
    for (int s = 0; s < 3; ++s) {
        const Region& r = kSprite[s];
        entries.push_back({.x = uint16_t(r.x), .y = uint16_t(r.y), .width = uint16_t(r.w), .height = uint16_t(r.h),
                           .cropWidth = uint16_t(r.w), .cropHeight = uint16_t(r.h), .fullWidth = uint16_t(r.w),
                           .fullHeight = uint16_t(r.h), .page = 0});
        assetwriter::Sprite sp{.name = "spr" + std::to_string(s), .width = r.w, .height = r.h};
        sp.bboxRight = r.w - 1;
        sp.bboxBottom = r.h - 1;
        // Only sprite 2 has an origin away from its corner, so its instance at 32, 40 starts at
        // 28, 38. SceneJson repeats these numbers and both must change together.
        sp.xOrigin = s == 2 ? 4 : 0;
        sp.yOrigin = s == 2 ? 2 : 0;
        sp.frames = {s};
        sprites.push_back(sp);
    }
    for (int b = 0; b < 2; ++b) {
        const Region& r = kBackground[b];
        entries.push_back({.x = uint16_t(r.x), .y = uint16_t(r.y), .width = uint16_t(r.w), .height = uint16_t(r.h),
                           .cropWidth = uint16_t(r.w), .cropHeight = uint16_t(r.h), .fullWidth = uint16_t(r.w),
                           .fullHeight = uint16_t(r.h), .page = 0});
        // Entries 0 to 2 belong to the sprites, so background b uses entry 3 + b.
        w.AddBackground({.name = "bg" + std::to_string(b), .pageEntry = 3 + b});
    }
    assetwriter::SetSpriteChunks(w, sprites, entries);
    assetwriter::Room room{.name = "rm", .width = W, .height = H, .speed = 30};
    // 40, 60, 80 becomes 0x503C28, with blue in the high byte.
    room.colour = uint32_t(kRoomColour[2]) << 16 | uint32_t(kRoomColour[1]) << 8 | kRoomColour[0];
    room.clearDisplayBuffer = false;
    room.viewsEnabled = true;
    for (const View& v : kViews)
        room.views.push_back({.visible = true, .xview = v.view[0], .yview = v.view[1], .wview = v.view[2],
                              .hview = v.view[3], .xport = v.port[0], .yport = v.port[1], .wport = v.port[2],
                              .hport = v.port[3]});
    for (const Slot& b : kSlots)
        room.backgrounds.push_back({.visible = true, .foreground = b.foreground, .background = b.background, .x = b.x,
                                    .y = b.y, .htiled = b.htiled, .vtiled = b.vtiled});
    for (const Tile& t : kTiles)
        room.tiles.push_back({.x = t.x, .y = t.y, .background = t.background, .left = t.left, .top = t.top,
                              .width = t.w, .height = t.h, .depth = t.depth});
    int n = 0;
    for (const Instance& i : kInstances) {
        // Sprite and depth belong to the object, so each instance gets an object of its own. The
        // returned index links the two, which is why the object is added first.
        const int32_t object =
            w.AddObject({.name = "obj" + std::to_string(n++), .sprite = i.sprite, .depth = i.depth});
        room.instances.push_back({.x = i.x, .y = i.y, .object = object, .xscale = i.xscale, .yscale = i.yscale});
    }
    w.AddRoom(room);
    return w;
}

// Writes the scene with rectangles already in page pixels, so the model needs no sprite or
// background tables. The path goes in without escaping and must hold no quote or backslash.
std::string SceneJson(const std::string& pagePath) {
    std::string s = "{\"width\": " + std::to_string(W) + ", \"height\": " + std::to_string(H) + ", \"colour\": [" +
                    std::to_string(kRoomColour[0]) + ", " + std::to_string(kRoomColour[1]) + ", " +
                    std::to_string(kRoomColour[2]) + "], \"page\": \"" + pagePath + "\", \"views\": [";
    auto rect = [](const int r[4]) {
        return "[" + std::to_string(r[0]) + ", " + std::to_string(r[1]) + ", " + std::to_string(r[2]) + ", " +
               std::to_string(r[3]) + "]";
    };
    for (size_t v = 0; v < std::size(kViews); ++v)
        s += std::string(v ? ", " : "") + "{\"view\": " + rect(kViews[v].view) + ", \"port\": " + rect(kViews[v].port) +
             "}";
    s += "], \"backgrounds\": [";
    for (size_t n = 0; n < std::size(kSlots); ++n) {
        const Slot& b = kSlots[n];
        const Region& r = kBackground[b.background];
        const int region[4] = {r.x, r.y, r.w, r.h};
        s += std::string(n ? ", " : "") + "{\"rect\": " + rect(region) + ", \"x\": " + std::to_string(b.x) +
             ", \"y\": " + std::to_string(b.y) + ", \"htiled\": " + (b.htiled ? "true" : "false") +
             ", \"vtiled\": " + (b.vtiled ? "true" : "false") + ", \"foreground\": " +
             (b.foreground ? "true" : "false") + "}";
    }
    s += "], \"tiles\": [";
    for (size_t n = 0; n < std::size(kTiles); ++n) {
        const Tile& t = kTiles[n];
        const Region& r = kBackground[t.background];
        const int region[4] = {r.x + t.left, r.y + t.top, t.w, t.h};
        s += std::string(n ? ", " : "") + "{\"rect\": " + rect(region) + ", \"x\": " + std::to_string(t.x) +
             ", \"y\": " + std::to_string(t.y) + ", \"depth\": " + std::to_string(t.depth) + "}";
    }
    s += "], \"instances\": [";
    for (size_t n = 0; n < std::size(kInstances); ++n) {
        const Instance& i = kInstances[n];
        const Region& r = kSprite[i.sprite];
        const int region[4] = {r.x, r.y, r.w, r.h};
        const int ox = i.sprite == 2 ? 4 : 0, oy = i.sprite == 2 ? 2 : 0;
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "%s{\"rect\": %s, \"origin\": [%d, %d], \"x\": %d, \"y\": %d, \"xscale\": %g, \"yscale\": %g, "
                      "\"depth\": %d}",
                      n ? ", " : "", rect(region).c_str(), ox, oy, i.x, i.y, double(i.xscale), double(i.yscale),
                      i.depth);
        s += buf;
    }
    return s + "]}";
}

// The model's picture, RGB rows.
std::vector<uint8_t> Expected(const std::string& dir, const std::vector<uint8_t>& pagePng) {
    // The model opens the page from a file holding the same PNG bytes as the game, and takes the
    // scene on standard input. Its picture comes back through a redirected standard output.
    const std::string page = dir + "/page.png", json = dir + "/scene.json", out = dir + "/expected.raw";
    FILE* f = std::fopen(page.c_str(), "wb");
    std::fwrite(pagePng.data(), 1, pagePng.size(), f);
    std::fclose(f);
    f = std::fopen(json.c_str(), "w");
    std::fputs(SceneJson(page).c_str(), f);
    std::fclose(f);
    const std::string cmd =
        Python() + " " + SourceDir() + "/tests/Files/Graphics/room_render_model.py <" + json + " >" + out;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<uint8_t> want(size_t(W) * H * 3);
    f = std::fopen(out.c_str(), "rb");
    // An empty result stands for failure; the size check in SetUp then stops the test.
    if (f == nullptr) return {};
    const size_t got = std::fread(want.data(), 1, want.size(), f);
    std::fclose(f);
    if (got != want.size()) return {};
    return want;
}

void WritePng(const std::string& path, const std::vector<uint8_t>& rgb) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = W;
    img.height = H;
    img.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// Channels further apart than 1; the first few are reported.
int32_t Differences(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    int32_t wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::abs(int(got[i]) - int(want[i])) <= 1) continue;
        // The count goes on past the eight reports. Index 964 is printed as pixel 1,1 channel 1:
        // 964 / 3 is 321, one row of 320 and one more.
        if (++wrong <= 8)
            ADD_FAILURE() << "pixel " << (i / 3) % W << "," << (i / 3) / W << " channel " << i % 3 << " got "
                          << int(got[i]) << " want " << int(want[i]);
    }
    return wrong;
}

class RoomRenderGLTest : public ::testing::Test {
  protected:
    // Runs before each test, so each has its own folder and model run. A failed ASSERT here makes
    // GoogleTest skip the test body.
    void SetUp() override {
        // mkdtemp writes the final name over the X letters, so this must be a writable array.
        char pattern[] = "/tmp/quill-roomgl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        png_ = EncodePng(PageRgba(), kPageW, kPageH, PNG_FORMAT_RGBA);
        want_ = Expected(dir_, png_);
        ASSERT_EQ(want_.size(), size_t(W) * H * 3);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string dir_;
    std::vector<uint8_t> png_, want_;
};

TEST_F(RoomRenderGLTest, AFrameReadBackFromTheDeviceEqualsTheModel) {
    ASSERT_TRUE(realboot::Boot(Game(png_).Build()));
    Run_TestRunFrames(1);
    int32_t w = W, h = H;
    std::vector<uint32_t> px;
    // The result is kept and checked only after Shutdown, because a failing ASSERT returns at once
    // and would leave the program running.
    const bool read = Graphics_ReadBackBuffer(0, 0, &w, &h, &px);
    realboot::Shutdown();
    ASSERT_TRUE(read);
    ASSERT_EQ(px.size(), size_t(W) * H);
    std::vector<uint8_t> got(px.size() * 3);
    // Each pixel has red in bits 16 to 23 and blue in the low byte; the top byte is dropped.
    for (size_t i = 0; i < px.size(); ++i)
        got[i * 3] = uint8_t(px[i] >> 16), got[i * 3 + 1] = uint8_t(px[i] >> 8), got[i * 3 + 2] = uint8_t(px[i]);
    WritePng("room_render_gl_actual.png", got);
    EXPECT_EQ(Differences(got, want_), 0);
}

TEST_F(RoomRenderGLTest, TheDataFileProgramShowsTheSamePictureOnTheScreen) {
    const std::string game = dir_ + "/room.win";
    Game(png_).WriteFile(game);
    programwindow::Program program(game, dir_ + "/log");
    const bool shown = program.WaitForWindow("Room render check");
    // Some frames after the first: the picture does not change from frame to
    // frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::vector<uint8_t> got = shown ? program.Screen(0, 0, W, H, dir_ + "/screen.raw") : std::vector<uint8_t>{};
    ASSERT_TRUE(shown) << program.Log();
    ASSERT_EQ(got.size(), size_t(W) * H * 3);
    WritePng("room_render_program_actual.png", got);
    EXPECT_EQ(Differences(got, want_), 0);
}

}  // namespace

// A main of its own is needed to register the display server as a global environment, which
// GoogleTest sets up before the first test. GoogleTest also deletes the object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));
    return RUN_ALL_TESTS();
}
