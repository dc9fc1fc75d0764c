// The sprite table: one slot per sprite index, each holding a CSprite (or
// nothing for an empty slot) and the slot's name. The SPRT loader fills it
// from the asset block; scripts append slots from image files and http(s)
// URLs. Slots are never removed once made (an index stays valid), except
// the one a failed add made a moment before.
//
// Ownership: the table owns its sprites and names; a sprite's name points
// at its slot's string. Thread: main thread only (a URL's bytes arrive on
// the async pass).
#pragma once

#include <cstdint>

#include "Files/Sprite/Sprite_Class.h"

struct AssetChunk;

// ---------------------------------------------------------------- the table

// Deletes every sprite and name; the count becomes 0.
void Sprite_Init();
// The SPRT chunk loader: empties the table, then fills one slot per entry
// (offset 0: an empty slot). False, with the table emptied, when any entry
// is damaged or reads past the block.
bool Sprite_Load(const AssetChunk& chunk);
int32_t Sprite_Number();
bool Sprite_Exists(int32_t index);
// The slot's name, or "<undefined>" for no sprite.
const char* Sprite_Name(int32_t index);
// The lowest index of a sprite named exactly name, else -1.
int32_t Sprite_Find(const char* name);
// Null for an index out of range or an empty slot.
CSprite* Sprite_Data(int32_t index);
// Once the graphics device exists: textures and page entries of the sprites
// made from bitmaps.
void Sprite_InitTextures();
// At exit: names, textures, then every sprite.
void Sprite_Shutdown();
void Sprite_DeleteAll();
// Appends a slot named "__newsprite<index>" holding an empty sprite.
int32_t Sprite_CreateNew();
// sprite_add: a new slot filled from an image file (save area first, then
// the game folder) or, for an http:// or https:// path, from the download
// when it completes (the index comes at once, the sprite stays empty until
// then). -1, and no slot, when the file is missing or does not decode.
int32_t Sprite_Add(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorig, int32_t yorig);
// sprite_replace: refills slot index the same way; for a URL, false at once
// and the sprite is refilled when the data arrives.
bool Sprite_Replace(int32_t index, const char* path, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorig, int32_t yorig);
// False for an index out of range or an empty slot; else the slot empties.
bool Sprite_Delete(int32_t index);
// A new slot with a copy of sprite index; -1 when there is none. A copy of
// a sprite on texture pages reads its frames back into bitmaps of its own;
// when that fails it shares the source's page entries instead (and draws
// the same). A vector or skeleton sprite gives an empty sprite.
int32_t Sprite_Duplicate(int32_t index);
// Slot destination takes a copy of source (CSprite::Assign; an empty slot
// gets a new sprite) and keeps its index and name. False when either index
// is out of range, source holds no sprite, or the two are the same.
bool Sprite_Assign(int32_t destination, int32_t source);

struct InstanceAssetHooks;
// Fills the sprite members of the instances' asset hooks and the skeleton
// sprite look-up (the skeleton module fills the skeleton instances' members).
void Sprite_FillInstanceHooks(InstanceAssetHooks* hooks);
