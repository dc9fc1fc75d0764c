// The small game the tile built-in tests boot: one opaque texture page of
// ramps that differ everywhere, background 0 on all of it beside an empty
// background slot, an object whose create event runs code index 0, and one
// room of the window's size with three definition tiles of background 0.
// GoogleTest programs only (the page is encoded by support/Png.h).
#pragma once

#include <cstdint>
#include <vector>

#include "AssetWriter.h"
#include "SpriteChunk.h"
#include "support/Png.h"

namespace tilegame {

constexpr int kPageW = 64, kPageH = 64;
constexpr int32_t kRoomW = 160, kRoomH = 120;
constexpr uint8_t kRoomColour[3] = {30, 50, 70};  // R, G, B
enum : int32_t { kBackground = 0, kEmptyBackground = 1 };

// The room's tiles: {x, y, left, top, width, height, depth}, each a part of
// background 0; the definition's colour gives blend 0x4080C0, alpha 128/255.
struct DefTile {
    int32_t x, y, left, top, width, height, depth;
};
constexpr DefTile kDefTiles[] = {
    {10, 12, 2, 3, 16, 12, 100}, {30, 20, 20, 4, 20, 16, 100}, {60, 40, 8, 30, 24, 20, -5}};
constexpr uint32_t kDefColour = 0x804080C0u;

inline std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(size_t(kPageW) * kPageH * 4);
    for (int y = 0; y < kPageH; ++y)
        for (int x = 0; x < kPageW; ++x) {
            uint8_t* p = &px[(size_t(y) * kPageW + size_t(x)) * 4];
            p[0] = uint8_t(20 + x * 3), p[1] = uint8_t(240 - y * 3), p[2] = uint8_t(60 + ((x * 5 + y * 7) & 127));
            p[3] = 255;
        }
    return px;
}
inline std::vector<uint8_t> PagePng() { return support::EncodePng(PageRgba(), kPageW, kPageH); }

// withDefinitionTiles false: the room starts without tiles; colour is the
// definition tiles' (bits 0-23 blend, 24-31 alpha).
inline assetwriter::AssetWriter Game(bool withDefinitionTiles = true, uint32_t colour = kDefColour) {
    assetwriter::AssetWriter w;
    w.header().projectName = "TileBuiltins";
    w.header().displayName = "Tile check";
    w.header().windowWidth = kRoomW;
    w.header().windowHeight = kRoomH;
    w.AddTexture({.flags = 0, .png = PagePng()});
    assetwriter::SetSpriteChunks(w, {},
                                 {assetwriter::TexturePageEntry{.x = 0,
                                                                .y = 0,
                                                                .width = kPageW,
                                                                .height = kPageH,
                                                                .cropWidth = kPageW,
                                                                .cropHeight = kPageH,
                                                                .fullWidth = kPageW,
                                                                .fullHeight = kPageH,
                                                                .page = 0}});
    w.AddBackground({.name = "bg_page", .pageEntry = 0});
    w.AddEmptyBackgroundSlot();
    const int32_t maker =
        w.AddObject({.name = "obj_maker", .visible = false, .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    assetwriter::Room room{.name = "rm_tiles", .width = kRoomW, .height = kRoomH, .speed = 30};
    room.colour = uint32_t(kRoomColour[2]) << 16 | uint32_t(kRoomColour[1]) << 8 | kRoomColour[0];
    if (withDefinitionTiles)
        for (const DefTile& t : kDefTiles)
            room.tiles.push_back({.x = t.x,
                                  .y = t.y,
                                  .background = kBackground,
                                  .left = t.left,
                                  .top = t.top,
                                  .width = t.width,
                                  .height = t.height,
                                  .depth = t.depth,
                                  .colour = colour});
    room.instances = {{.x = 0, .y = 0, .object = maker}};
    w.AddRoom(room);
    return w;
}

}  // namespace tilegame
