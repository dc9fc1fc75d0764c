// What the sprite demo program (sprite_demo_main.cpp) draws in its drawer's
// draw event, shared with the test that checks its window: draw_self of the
// drawer instance (placed by the test's room with these settings), then the
// plain sprite through draw_sprite_ext by callable id and through the direct
// entry DrawSpriteExt. Sizes are pixels, angles degrees, colours 0x00BBGGRR.
#pragma once

#include <cstdint>

namespace spritedemo {

constexpr int32_t kWidth = 256, kHeight = 192;  // window and room
constexpr int32_t kSprite = 1;                  // the plain sprite of GraphicsGame.h

// The drawer instance: position, scales, angle, blend (alpha 255 above it).
struct Placed {
    int32_t x, y;
    float xscale, yscale, angle;
    uint32_t colour;
};
constexpr Placed kDrawer{64, 56, 2, 1.5f, 15, 0xFF80C0FFu};

struct Ext {
    float x, y, xscale, yscale, angle;
    int32_t colour;
    float alpha;
};
constexpr Ext kByIndex{70, 140, 1.5f, 1.25f, 30, 0x40C0FF, 0.5f};
constexpr Ext kDirect{190, 110, 1.25f, 1, -40, 0xFF80FF, 1};

}  // namespace spritedemo
