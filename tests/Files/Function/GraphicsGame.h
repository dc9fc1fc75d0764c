// The small game the sprite, background, path and texture built-in tests
// boot: one texture page of smooth colour ramps; a three-frame sprite whose
// frames are trimmed on the page (each stored rectangle smaller than its
// frame and offset inside it), a one-frame untrimmed sprite, a vector and a
// skeleton sprite; a background on the page beside an empty background slot;
// a smooth open and a straight closed path around an empty path slot; an
// object whose draw event runs a code index; and one room of the window's
// size. GoogleTest programs only (the page is encoded by support/Png.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "VectorData.h"
#include "Files/Run/Run_Command.h"
#include "PathChunk.h"
#include "SpriteChunk.h"
#include "support/MiniWorld.h"
#include "support/Png.h"

namespace gfxgame {

constexpr int kPageW = 60, kPageH = 52;

// Sprite and background indices of the block.
enum : int32_t { kTrimmed = 0, kPlain = 1, kVector = 2, kSkeleton = 3 };
enum : int32_t { kPageBackground = 0, kEmptyBackground = 1 };
enum : int32_t { kSmoothPath = 0, kEmptyPath = 1, kClosedPath = 2 };
// The object with a draw event, and one without events.
enum : int32_t { kDrawer = 0, kPlainObject = 1 };

// The trimmed sprite: 16 x 12 frames, origin (8, 6); frame f is stored as
// 12 x 9 pixels at (1 + 16 f, 2) on the page, starting at (2, 1) inside it.
constexpr int kTrimW = 16, kTrimH = 12, kTrimFrames = 3;
constexpr assetwriter::TexturePageEntry TrimmedEntry(int f) {
    return {.x = uint16_t(1 + 16 * f),
            .y = 2,
            .width = 12,
            .height = 9,
            .xoffset = 2,
            .yoffset = 1,
            .cropWidth = 12,
            .cropHeight = 9,
            .fullWidth = kTrimW,
            .fullHeight = kTrimH,
            .page = 0};
}
// The plain sprite: one 24 x 20 frame at (2, 16), origin (12, 10).
constexpr int kPlainX = 2, kPlainY = 16, kPlainW = 24, kPlainH = 20, kPlainXOrigin = 12, kPlainYOrigin = 10;
// The background: 28 x 18 at (30, 32).
constexpr int kBackX = 30, kBackY = 32, kBackW = 28, kBackH = 18;
// TPAG indices: the trimmed frames, then the plain frame, then the background.
constexpr int kPlainEntry = kTrimFrames, kBackEntry = kTrimFrames + 1;

// Smooth ramps, so a texel boundary met either way moves a colour by a few
// steps; the lower right quarter fades out (translucent texels).
inline std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(size_t(kPageW) * kPageH * 4);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(size_t(y) * kPageW + size_t(x)) * 4];
            p[0] = uint8_t(40 + x * 3), p[1] = uint8_t(30 + y * 3), p[2] = uint8_t(220 - x * 2 - y);
            p[3] = x < 40 || y < 40 ? 255 : uint8_t(255 - (y - 40) * 6);
        }
    return px;
}
inline std::vector<uint8_t> PagePng() { return support::EncodePng(PageRgba(), kPageW, kPageH); }

struct Options {
    int32_t width = 256, height = 192;  // window and room
    int32_t drawCode = 0;               // the drawer's draw event
    uint32_t roomColour = 0x281810;     // 0x00BBGGRR
    // Instances of the drawer placed in the room, with their image settings.
    std::vector<assetwriter::RoomInstance> drawers{};
};

inline assetwriter::AssetWriter Game(const std::vector<uint8_t>& pagePng, const Options& o = Options{}) {
    assetwriter::AssetWriter w;
    w.header().projectName = "GraphicsBuiltins";
    w.header().displayName = "Sprite drawing check";
    w.header().windowWidth = uint32_t(o.width);
    w.header().windowHeight = uint32_t(o.height);
    w.AddTexture({.flags = 0, .png = pagePng});
    std::vector<assetwriter::TexturePageEntry> entries;
    for (int f = 0; f < kTrimFrames; ++f) entries.push_back(TrimmedEntry(f));
    entries.push_back({.x = kPlainX,
                       .y = kPlainY,
                       .width = kPlainW,
                       .height = kPlainH,
                       .cropWidth = kPlainW,
                       .cropHeight = kPlainH,
                       .fullWidth = kPlainW,
                       .fullHeight = kPlainH,
                       .page = 0});
    entries.push_back({.x = kBackX,
                       .y = kBackY,
                       .width = kBackW,
                       .height = kBackH,
                       .cropWidth = kBackW,
                       .cropHeight = kBackH,
                       .fullWidth = kBackW,
                       .fullHeight = kBackH,
                       .page = 0});
    std::vector<std::optional<assetwriter::Sprite>> sprites;
    assetwriter::Sprite trimmed{.name = "spr_trimmed", .width = kTrimW, .height = kTrimH};
    trimmed.bboxRight = kTrimW - 1, trimmed.bboxBottom = kTrimH - 1;
    trimmed.xOrigin = 8, trimmed.yOrigin = 6;
    trimmed.frames = {0, 1, 2};
    sprites.push_back(trimmed);
    assetwriter::Sprite plain{.name = "spr_plain", .width = kPlainW, .height = kPlainH};
    plain.bboxRight = kPlainW - 1, plain.bboxBottom = kPlainH - 1;
    plain.xOrigin = kPlainXOrigin, plain.yOrigin = kPlainYOrigin;
    plain.frames = {kPlainEntry};
    sprites.push_back(plain);
    // A vector sprite of one empty 20 x 10 frame.
    sprites.push_back(assetwriter::Sprite{.name = "spr_vector",
                                          .width = 20,
                                          .height = 10,
                                          .specialKind = 1,
                                          .specialData = assetwriter::BlankVectorData(20, 10)});
    sprites.push_back(assetwriter::Sprite{.name = "spr_skeleton", .width = 20, .height = 10, .specialKind = 2});
    assetwriter::SetSpriteChunks(w, sprites, entries);
    w.AddBackground({.name = "bg_page", .pageEntry = kBackEntry});
    w.AddEmptyBackgroundSlot();
    assetwriter::SetPathChunk(
        w,
        {assetwriter::Path{.name = "pth_smooth", .kind = 1, .points = {{10, 10, 100}, {120, 30, 100}, {60, 150, 100}}},
         std::nullopt,
         assetwriter::Path{.name = "pth_closed", .closed = 1, .points = {{5, 5, 100}, {45, 5, 100}, {25, 40, 100}}}});
    w.AddObject(
        {.name = "obj_drawer", .sprite = kPlain, .events = {{.type = 8, .subtype = 0, .codeIndex = o.drawCode}}});
    w.AddObject({.name = "obj_plain", .sprite = kTrimmed});
    assetwriter::Room room{.name = "rm_draw", .width = o.width, .height = o.height, .speed = 30};
    room.colour = o.roomColour;
    room.instances = o.drawers;
    w.AddRoom(room);
    return w;
}

// A scene of the given size in which one drawer at (0, 0) runs code index 0
// as its draw event over the room colour.
inline Options DrawerScene(int32_t width, int32_t height, uint32_t roomColour) {
    Options o;
    o.width = width;
    o.height = height;
    o.roomColour = roomColour;
    o.drawers = {{.x = 0, .y = 0, .object = kDrawer}};
    return o;
}

// Starts world over the game of that size with no compiled behaviour and
// places an instance of the plain object at (40, 50) to call built-ins
// from; null when the game did not start.
inline CInstance* StartWithCaller(miniworld::MiniWorld& world, int32_t width, int32_t height) {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    if (!world.Start(Game(PagePng(), {.width = width, .height = height}))) return nullptr;
    return Command_CreateInstance(kPlainObject, 40, 50);
}

}  // namespace gfxgame
