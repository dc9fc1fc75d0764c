// The texture table and texture page entries.
//
// The engine names every texture by a small integer, the texture id: the
// index of a TextureSlot in one growable table. Texture pages of the asset
// block and textures made at run time (surfaces, sprites from files, glyph
// sheets) each take one slot; a freed slot keeps its record and is handed out
// again first, lowest id first, so ids of live textures never change.
//
// Sprites, backgrounds and fonts hold texture page entries (TPageEntry), each
// a rectangle of a page, read in place from the asset block's TPAG chunk. A
// script never holds an entry's address: every entry the engine hands to
// scripts is registered here and named by a handle (kPageEntryHandleBase +
// registry index), and a script texture value is resolved only through the
// table and that registry (GR_Texture_Resolve).
//
// The drawers write their quads straight into the batcher's memory
// (GR_AllocVerts), one SVertexTex triangle list per page run; angles are in
// radians, colours script colours 0x00BBGGRR with a separate alpha 0..1,
// positions room (view) coordinates, z the current drawing depth.
//
// Ownership: the table owns its slot records and their device textures.
// Entries read from the block live in the block (the loader keeps it for the
// whole run); the registry only points at them. Thread: main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct DeviceTexture;
struct AssetChunk;
class CBitmap32;

// One texture page entry: 22 bytes, eleven little-endian int16 fields, as
// stored in the TPAG chunk. page is the TXTR page index in the block and the
// texture id once the TXTR loader has rewritten it.
#pragma pack(push, 1)
struct TPageEntry {
    int16_t x, y, w, h;        // source rectangle on the page, page pixels
    int16_t xOffset, yOffset;  // where that rectangle starts in the uncropped image
    int16_t cropWidth, cropHeight;  // drawn size of the stored rectangle, image pixels
    int16_t boundingWidth, boundingHeight;  // the uncropped image (frame) size
    int16_t page;
};
#pragma pack(pop)
static_assert(sizeof(TPageEntry) == 22, "stored layout");

struct TextureSlot {
    DeviceTexture* texture = nullptr;  // owned; null when creation failed
    int16_t width = 0, height = 0;     // image size, pixels
    float uScale = 0, vScale = 0;      // image pixels to texture coordinates
    uint8_t inUse = 0;
};

// ---- texture table (an id is absent when out of range or not in use)
int32_t GR_Texture_FindFreeSlot();
int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget);
int32_t GR_Texture_Wrap(DeviceTexture* texture, int32_t width, int32_t height);
// size == width*height*4: raw 32-bit pixels (0xAARRGGBB); otherwise an
// encoded image.
int32_t GR_Texture_CreateFromData(int32_t width, int32_t height, const void* data, int32_t size);
// An encoded texture page (PNG, DDS, "RAW "); the slot takes the size the
// device creation reports. The data must outlive the texture (on-demand
// creation reads it again).
int32_t GR_Texture_CreateFromFile(const void* data, int32_t size, int32_t unused, bool flag);
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
// coverage: rows of width bytes, each the alpha of a white pixel.
int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* coverage);
void GR_Texture_Free(int32_t id);
bool GR_Texture_Exists(int32_t id);
DeviceTexture* GR_Texture_GetDeviceTexture(int32_t id);
// The slot record, null when absent (tests, the debug overlay).
const TextureSlot* GR_Texture_GetSlot(int32_t id);
int32_t GR_Texture_Count();
float GR_Texture_GetWidth(int32_t id);
float GR_Texture_GetHeight(int32_t id);
void GR_Texture_Preload(int32_t id);
void GR_Texture_SetPriority(int32_t id, int32_t priority);
// Forgets every slot without releasing device textures (device start-up).
void GR_Texture_ResetTable();
// Releases every device texture and the table, then runs the free-all hook
// (the surfaces' map, which lives above this module).
void GR_Texture_FreeAll();
void GR_Texture_SetFreeAllHook(void (*hook)());
void GR_Texture_Shutdown();

// ---- page entries and script texture values
constexpr int64_t kPageEntryHandleBase = 0x40000000;
// Registers an entry the engine hands out (it must outlive the registry:
// until GR_TPE_ClearRegistry); the same entry gets the same handle.
int64_t GR_TPE_Register(TPageEntry* entry);
// The entry of a known handle, else null (any other number).
TPageEntry* GR_TPE_FromHandle(int64_t handle);
void GR_TPE_ClearRegistry();
int32_t GR_TPE_RegisteredCount();
// A script texture value: a texture id naming an in-use slot is that id; -1
// and any other id in the table's range are no texture (-1); a known entry
// handle gives its page's id (-1 when that slot is not in use); any other
// value is no texture. entry (may be null) receives the entry of a handle.
int32_t GR_Texture_Resolve(int64_t value, TPageEntry** entry = nullptr);

// ---- asset block chunks
// TPAG: an int32 count, then count int32 offsets of entries from the block's
// start; every entry must lie whole inside the block. Registers each entry.
bool TPAG_Load(const AssetChunk& chunk);
// TXTR: an int32 count, then count offsets of {int32 flags, int32 offset of
// the image}; one texture per page (the image runs to the chunk's end), then
// every TPAG entry's page index is rewritten in place to its page's texture
// id. A damaged chunk fails the load (before any texture is made); a page
// index out of range is logged and the entry marked as no texture (-1).
bool TXTR_Load(const AssetChunk& chunk);
// The texture id of each TXTR page of the last load (-1 where creation
// failed), for the loader's bookkeeping and tests.
int32_t GR_Texture_PageCount();
int32_t GR_Texture_PageId(int32_t page);
// Where the texture of a page is made; start-up may replace it (null: the
// table's GR_Texture_CreateFromFile).
using GR_PageCreator = int32_t (*)(const uint8_t* data, uint32_t length, bool flag);
void GR_Texture_SetPageCreator(GR_PageCreator creator);
// The table's own page creator (GR_Texture_CreateFromFile of the bytes).
int32_t GR_Texture_CreatePage(const uint8_t* data, uint32_t length, bool flag);

// ---- built-in texture pack
// Keeps the pack (an int32 count, count pairs {int32 size, int32 offset from
// the pack's start}, the images); it must outlive the engine. The no-argument
// form registers the pack linked into the program.
void GR_D3D_RegisterBuiltinTextures(const uint8_t* pack, size_t size);
void GR_D3D_RegisterBuiltinTextures();
int32_t GR_D3D_BuiltinTextureCount();
// A device texture made from entry n (format code 0); null beyond the pack or
// when the image does not load. The caller owns it.
DeviceTexture* GR_D3D_CreateBuiltinTexture(int32_t n);
// The pack linked into the program.
const uint8_t* GR_BuiltinTexturePack(size_t* size);

// ---- colours and corner ids
// 0xAARRGGBB from a script colour; alpha byte = alpha*255 truncated, clamped.
uint32_t Colour_ToVertexColour(int32_t colour, float alpha);
// While on, quads mark each vertex's corner number in bit 16 (red) and bit 0
// (blue): number = red bit * 2 + blue bit.
void GR_Texture_SetCornerIdMode(bool on);
bool GR_Texture_GetCornerIdMode();

// ---- textured-quad drawers: true when they drew
bool GR_Texture_Draw(int32_t id, float x, float y);
bool GR_Texture_DrawExt(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, int32_t colour, float alpha);
bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, int32_t colour, float alpha);
bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                            float alpha);
bool GR_Texture_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool tileAcross, bool tileDown, float areaLeft, float areaTop, float areaWidth,
                          float areaHeight, int32_t colour, float alpha);
bool GR_TPE_Draw(TPageEntry* entry, float x, float y);
bool GR_TPE_DrawPos(TPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    int32_t colour, float alpha);
bool GR_TPE_DrawExt(TPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                    float angle, int32_t colour, float alpha);
bool GR_TPE_DrawPart(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, int32_t colour, float alpha);
bool GR_TPE_DrawGeneral(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                        float alpha);
bool GR_TPE_DrawTiled(TPageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                      bool tileAcross, bool tileDown, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                      int32_t colour, float alpha);
// Corners TL, TR, BR, BL with packed ARGB colours; always draws.
bool GR_Texture_DrawQuad(DeviceTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4);

// ---- batcher and primitive seams start-up installs
// The primitive builder's texture lookups (ids, device textures, entries).
struct GR_PrimitiveTextures;
GR_PrimitiveTextures GR_Texture_PrimitiveTextures();
// Binds a batch texture through the device textures.
void GR_Texture_BindForBatch(int32_t stage, DeviceTexture* texture);
// A device texture about to be released: the open batch that draws with it
// is drawn first, so the batch never binds a released record.
void GR_Texture_ForgetInBatch(DeviceTexture* texture);
