// The game the particle tests boot: one 64 x 64 texture page holding a
// sprite of four 16 x 8 frames side by side (origin 8, 4), each frame its own
// colour ramp with a transparent border column, so a drawn frame shows which
// frame it is; a room of the window's size whose creation code is code slot
// kRoomCode, and optional instances. Shared by the recording-device tests
// and the GL tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "SpriteChunk.h"
#include "support/Png.h"

namespace particletest {

constexpr int32_t kPage = 64;
constexpr int32_t kFrameW = 16, kFrameH = 8, kFrames = 4;
constexpr int32_t kOriginX = 8, kOriginY = 4;
constexpr int32_t kRoomCode = 0;

// R, G, B, A rows of the page.
inline std::vector<uint8_t> PageRgba() {
    std::vector<uint8_t> px(size_t(kPage) * kPage * 4, 0);
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x) {
                uint8_t* p = &px[(size_t(y) * kPage + size_t(f * kFrameW + x)) * 4];
                p[0] = uint8_t(f == 0 || f == 3 ? 230 - x * 6 : 20 + y * 8);
                p[1] = uint8_t(f == 1 || f == 3 ? 220 - y * 10 : 30 + x * 5);
                p[2] = uint8_t(f == 2 ? 240 - x * 4 : 60 + f * 30);
                p[3] = uint8_t(x == kFrameW - 1 ? 0 : 255);
            }
    return px;
}
inline std::vector<uint8_t> PagePng() { return support::EncodePng(PageRgba(), kPage, kPage); }

struct PlacedInstance {
    int32_t x, y, depth;
    int32_t sprite;  // -1 none
};

// The game: window w x h, room colour roomColour (0x00BBGGRR), instances of
// one object per entry (each drawing its sprite by default), and with events
// given, one instance of a sprite-less object that has them.
inline assetwriter::AssetWriter Game(int32_t w, int32_t h, uint32_t roomColour,
                                     const std::vector<PlacedInstance>& instances = {},
                                     const std::vector<assetwriter::Event>& events = {}) {
    assetwriter::AssetWriter writer;
    writer.header().displayName = "Particle check";
    writer.header().windowWidth = static_cast<uint32_t>(w);
    writer.header().windowHeight = static_cast<uint32_t>(h);
    writer.AddTexture({.flags = 0, .png = PagePng()});
    std::vector<assetwriter::TexturePageEntry> entries;
    assetwriter::Sprite sprite{.name = "spr_frames", .width = kFrameW, .height = kFrameH};
    sprite.bboxRight = kFrameW - 1;
    sprite.bboxBottom = kFrameH - 1;
    sprite.xOrigin = kOriginX;
    sprite.yOrigin = kOriginY;
    for (int f = 0; f < kFrames; ++f) {
        entries.push_back({.x = uint16_t(f * kFrameW),
                           .y = 0,
                           .width = kFrameW,
                           .height = kFrameH,
                           .cropWidth = kFrameW,
                           .cropHeight = kFrameH,
                           .fullWidth = kFrameW,
                           .fullHeight = kFrameH,
                           .page = 0});
        sprite.frames.push_back(f);
    }
    assetwriter::SetSpriteChunks(writer, {sprite}, entries);
    assetwriter::Room room{.name = "rm_particles", .width = w, .height = h, .speed = 30};
    room.colour = roomColour;
    room.creationCode = kRoomCode;
    int n = 0;
    for (const PlacedInstance& i : instances) {
        const int32_t object =
            writer.AddObject({.name = "obj" + std::to_string(n++), .sprite = i.sprite, .depth = i.depth});
        room.instances.push_back({.x = i.x, .y = i.y, .object = object});
    }
    if (!events.empty())
        room.instances.push_back(
            {.x = 0, .y = 0, .object = writer.AddObject({.name = "obj_control", .events = events})});
    writer.AddRoom(room);
    return writer;
}

}  // namespace particletest
