// The hooks behind sprite drawing that other renderers fill in: the vector
// renderer (vector sprites), the skeleton renderer (skeleton sprites) and the
// surface stack's "is a surface the current render target" query. Until a
// renderer is installed its sprites draw nothing; until the query is
// installed no surface is ever the target.
//
// The CSprite drawing operations themselves are declared in Sprite_Class.h.
// Thread: main thread only.
#pragma once

#include <cstdint>

class CSprite;

// One vector or skeleton drawing request, exactly as the sprite operation
// passes it on: angle in degrees, colour 0x00BBGGRR, alpha 0..1. The origin
// is only meaningful for vector sprites (skeletons place themselves).
struct SpriteRendererCall {
    int32_t frame;
    float xorig, yorig;
    float x, y, xscale, yscale, angle;
    int32_t colour;
    float alpha;
};

using SpriteRenderer = void (*)(const CSprite* sprite, const SpriteRendererCall& call);
// Null uninstalls (the sprites of that kind then draw nothing).
void Sprite_SetVectorRenderer(SpriteRenderer renderer);
void Sprite_SetSkeletonRenderer(SpriteRenderer renderer);

using SpriteSurfaceTargetQuery = bool (*)();
// Null: no surface is the current target.
void Sprite_SetSurfaceTargetQuery(SpriteSurfaceTargetQuery query);
bool Sprite_SurfaceIsTarget();
