// The font table: every font by index, with its resource name. The FONT
// loader fills it from the asset block; font_add and the sprite-font
// built-ins append to it. An emptied slot is never reused; new fonts always
// go to the end, named "__newfont<index>".
//
// Ownership: the table owns its fonts and names, and the FreeType library
// that run-time fonts are read with. The code table points into the asset
// block (the last 512 bytes of the FONT chunk), which outlives the table.
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Font/Font_Class.h"

struct AssetChunk;

// Initialises FreeType (logging a failure and going on), then deletes every
// font and name; the table is empty afterwards. Run before any FONT load.
void Font_Init();
// The FONT chunk loader: {N, N entry offsets (0: empty slot)}, the entries
// anywhere in the block, the code table in the chunk's last 512 bytes.
// False when N, an offset, an entry or the code table does not lie in the
// chunk or the block; the table is emptied then.
bool Font_Load(const AssetChunk& chunk);

int32_t Font_Number();
bool Font_Exists(int32_t index);
// The slot for 0 <= index < count (possibly null), else null.
CFontQL* Font_Data(int32_t index);
// The name of an existing font, else "<undefined>".
const char* Font_Name(int32_t index);
// The first existing font named exactly name, else -1.
int32_t Font_Find(const char* name);

// font_add: a run-time font from a font file (save area, then game folder);
// the font is added even when the file cannot be read (it has no glyphs).
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
// font_add_sprite: frame i takes the code table's character first + i (the
// code first + i itself outside 0..255 or without a FONT chunk). The sprite
// must exist.
int32_t Font_AddSprite(int32_t sprite, int32_t first, int32_t proportional, int32_t separation);
// font_add_sprite_ext: the frames take the characters of the UTF-8 text.
int32_t Font_AddSpriteExt(int32_t sprite, const char* text, int32_t proportional, int32_t separation);
// The replacements build the new font first, then delete the old one and
// keep the slot's name; false for an index outside the table.
bool Font_Replace(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, int32_t proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* text, int32_t proportional, int32_t separation);
// False for an index out of range or an empty slot; else the slot empties.
bool Font_Delete(int32_t index);

// The code table of the last FONT load (256 codes), null without one.
const uint16_t* Font_CodeTable();

// Once the device exists (start-up) and when it is released (exit).
void Font_InitTextures();
void Font_FreeTextures();
// At exit: textures, then every font (FreeType is made again, empty table).
void Font_Shutdown();

// ---- the built-in default font
// Codes 32-136 of the default font: 105 boxes {x, y, width, height} on the
// texture pack's glyph image (entry 15, 256 x 128).
constexpr int32_t kDefaultFontFirst = 32;
constexpr int32_t kDefaultFontLast = 136;
const uint8_t* Font_DefaultBoxes();
// A new default font (the caller owns it) on textureId, a texture id that
// wraps the pack's glyph image at 256 x 128 (the font does not own it).
CFontQL* Font_CreateDefault(int32_t textureId);
