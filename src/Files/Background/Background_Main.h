// The background table: backgrounds by index with their resource names. The
// BGND loader fills it from the asset block; scripts append backgrounds from
// image files, http(s) URLs, colours, gradients and copies. Emptied slots
// are never reused (an index stays valid), except the one a failed add made
// a moment before.
//
// Ownership: the table owns its backgrounds and names. Thread: main thread
// only (a URL's bytes are decoded on the async pass).
#pragma once

#include <cstdint>

#include "Files/Background/Background_Class.h"

struct AssetChunk;
struct HTTP_REQ_CONTEXT;

// Deletes every background and name; the count becomes 0.
void Background_Init();
// The BGND chunk loader: {count N, N entry offsets (0: an empty slot)}, each
// entry {name, transparent, smooth, preload, page entry}. False, with the
// table emptied (the dispatcher then reports "Damaged Chunk"), when the chunk
// or an entry is damaged or reads past the block, or a page-entry word names
// no entry of the block's TPAG.
bool Background_Load(const AssetChunk& chunk);
// Once the graphics device exists: each background's own texture.
void Background_InitTextures();
// At exit: names, textures, then every background.
void Background_Shutdown();

int32_t Background_Number();
bool Background_Exists(int32_t index);
// The slot (null for an empty one) for 0 <= index < count, else null.
CBackground* Background_Data(int32_t index);
// The name, or "<undefined>" when the background does not exist.
const char* Background_Name(int32_t index);
// The first existing background named exactly name, else -1.
int32_t Background_Find(const char* name);

// Appends an empty background named "__newbackground<index>"; its index.
int32_t Background_AddEmpty();
// background_add: a new background from an image file (save area first,
// then the game folder) or, for an http:// or https:// name, from the
// download when it completes (the index comes at once, the background stays
// 0 x 0 until then). -1, and no slot, when the file is missing or does not
// decode. keep alpha is the opposite of removeBack.
int32_t Background_Add(const char* name, bool removeBack, bool smooth, bool preload);
// background_replace: refills slot index the same way (an empty slot gets a
// background). For a URL, false at once, the image arriving later. False,
// with the background unchanged, when the file is missing or does not
// decode.
bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth, bool preload);
// False for an index out of range or an empty slot; else the slot empties.
bool Background_Delete(int32_t index);
// A new background copying background index, with an own bitmap even when
// the source lives on a texture page; -1 when index does not exist.
int32_t Background_Duplicate(int32_t index);
// destination becomes a copy of source (sharing its page entry). False when
// source does not exist, destination is outside the table, or they are the
// same; an empty destination slot gets a background.
bool Background_Assign(int32_t destination, int32_t source);

// The rooms' size hook: whether background index exists, with its size.
bool Background_Size(int32_t index, int32_t* width, int32_t* height);

// ------------------------------------------------- downloads (event 60)
// The request data that travels with a background download.
struct BackgroundRequest {
    int32_t index;
    int32_t flags;  // bit 0 remove-back, bit 1 smooth, bit 2 preload
};
// The download's completion: decodes into the background when the status
// is 200, bytes came and the background still exists, and fills event 60's
// map: "filename" (the URL), "id" (the index), "http_status", and "status"
// (0 only when the image was decoded, else -1). Returns 60.
int32_t Background_HTTPLoaded(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
void Background_HTTPFree(HTTP_REQ_CONTEXT* request);
