// The physics particles drawn as sprite quads: what physics_particle_draw
// and physics_particle_draw_ext draw, for tests that draw without the
// built-ins' sprite table.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

class CPhysicsWorld;
class CSprite;

// How the selected particles are drawn: the plain draw in each particle's
// own colour at the sprite's size, the extended one scaled, turned (angle in
// radians, counter-clockwise on screen) and in one colour (0xAARRGGBB).
struct PhysicsQuadStyle {
    bool extended = false;
    float xScale = 1.0f, yScale = 1.0f, angle = 0.0f;
    uint32_t colour = 0;
};

// The world's particles that the type mask and category select, as one
// triangle list of the sprite frame's quads (frame taken modulo the frame
// count, as sprites draw) at the current depth; nothing when the frame has
// no page entry, its texture is not in use, nothing is selected or the
// batcher has no room.
void Physics_DrawParticleQuads(const CPhysicsWorld& w, uint32_t typeMask, int32_t category, const CSprite* sprite,
                               int32_t frame, const PhysicsQuadStyle& style);
