// What the skeleton module hands to the sprites and to the instances:
// the sprite table's skeleton seams (loading from a SPRT entry and from a
// ".json" file, freeing, drawing) and the skeleton members of the
// instances' asset hooks. Start-up installs them. Main thread only.
#pragma once

#include <cstdint>

class CSprite;
class CSkeletonSprite;
struct SpriteRendererCall;
struct InstanceAssetHooks;

bool SkeletonSprite_LoadChunk(CSprite* sprite, const uint8_t* data, int32_t skeletonLength, int32_t atlasLength,
                              int32_t pageLength, int32_t pageWidth, int32_t pageHeight);
bool SkeletonSprite_LoadFile(CSprite* sprite, const char* path);
void SkeletonSprite_Free(CSkeletonSprite* skeleton);
// CSkeletonSprite::Draw of the sprite's skeleton; nothing without one.
void SkeletonSprite_Render(const CSprite* sprite, const SpriteRendererCall& call);

// Create (on first use), copy (instance_copy), delete (sprite change,
// destroy; deferred while a drawing call holds it), frame count, box and
// the collision tests.
void SkeletonAnimation_FillInstanceHooks(InstanceAssetHooks* hooks);
