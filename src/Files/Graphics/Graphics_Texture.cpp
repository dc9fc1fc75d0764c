/*
 * Keeps a table of textures under integer ids and a registry of page entries, each a rectangle on
 * one of those textures, and turns both into quads for the vertex batcher. Loading has an order:
 * TPAG_Load registers the entries, then TXTR_Load makes the page textures and rewrites each
 * entry's page number into a texture id. A drawer looks up the live slot, builds four corners
 * around an anchor, turns them and writes vertices into memory reserved with GR_AllocVerts. Pixels
 * become texture coordinates through the slot's uScale and vScale. A drawer returns false when the
 * id or entry has no live slot or the batcher gives no memory.
 */
#include "Files/Graphics/Graphics_Texture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/TexturesM.h"

namespace {

// The table: slot records are allocated one by one and only ever added, so
// a record's address is stable while the table lives.
std::vector<TextureSlot*> g_slots;
// At process end the slot records go even when no shutdown ran (a test or a
// fatal exit); the device textures are the device's and are not touched.
struct SlotsAtExit {
    ~SlotsAtExit() {
        for (TextureSlot* s : g_slots) delete s;
        g_slots.clear();
    }
} g_slotsAtExit;
// Known page entries; a handle is kPageEntryHandleBase + index.
std::vector<TPageEntry*> g_entries;
// Texture id of each TXTR page of the last load.
std::vector<int32_t> g_pageIds;
// Null means TXTR_Load uses GR_Texture_CreatePage.
GR_PageCreator g_pageCreator = nullptr;
// Runs as the last step of GR_Texture_FreeAll, when the table and the entry registry are already
// empty; null means no call.
void (*g_freeAllHook)() = nullptr;
// While on, the entry drawers and GR_Texture_Draw overwrite bits 0 and 16 of each vertex colour
// with a corner number. The other whole-texture drawers (ext, part, general, tiled) ignore it.
bool g_cornerIds = false;

// The pack is borrowed, not copied, so its bytes must stay valid as long as textures may be made
// from it. It starts with an int32 count, followed by one pair of int32 per texture: byte size,
// then offset from the start of the pack.
const uint8_t* g_pack = nullptr;
size_t g_packSize = 0;
int32_t g_packCount = 0;

// The batcher's largest batch, in vertices.
constexpr int32_t kMaxBatchVertices = 65536;
// Below these angles (radians) the drawers skip the rotation.
constexpr float kAngleEpsilon = 0.001f;
// Used by the two four-colour drawers. At 0.005 radians they still draw upright, while the drawers
// using kAngleEpsilon already rotate.
constexpr float kAngleEpsilonGeneral = 0.01f;

// The gate for ids from outside: a negative id (so also -1 for no texture), one past the table or
// one whose slot was freed gives null.
TextureSlot* Live(int32_t id) {
    if (id < 0 || static_cast<size_t>(id) >= g_slots.size()) return nullptr;
    TextureSlot* s = g_slots[static_cast<size_t>(id)];
    return s->inUse ? s : nullptr;
}

// Claims a slot before any device texture is made, so an id is used up even when creation fails
// later. The whole record is reset first, so no size, scale or texture of the previous user
// survives. The search must come before the indexing, since it may append the slot.
TextureSlot* TakeSlot(int32_t* id) {
    *id = GR_Texture_FindFreeSlot();
    TextureSlot* s = g_slots[static_cast<size_t>(*id)];
    *s = TextureSlot{};
    s->inUse = 1;
    return s;
}

// Texture coordinate step of one pixel: 128 gives 0.0078125. A size of 0 or less gives 1, which
// avoids a division by zero for a texture whose size is unknown.
float Inverse(int32_t n) { return n > 0 ? 1.0f / static_cast<float>(n) : 1.0f; }

// Drops the fraction: 0.5 gives 127.5 and so 127. The negated comparison also sends NaN to 0,
// where the cast would be undefined.
uint8_t AlphaTruncated(float alpha) {
    const float a = alpha * 255.0f;
    if (a > 255.0f) return 255;
    if (!(a > 0.0f)) return 0;
    return static_cast<uint8_t>(a);
}
// Rounds instead: 0.5 gives 127.5 and so 128. GR_Texture_DrawTiled and GR_TPE_DrawGeneral use this
// form and the other drawers truncate, so the same alpha can differ by one step between them.
uint8_t AlphaRounded(float alpha) {
    float a = alpha * 255.0f;
    if (a > 255.0f) a = 255.0f;
    if (!(a > 0.0f)) a = 0.0f;
    return static_cast<uint8_t>(std::lround(a));
}
// Swaps red and blue to get from 0x00BBGGRR to 0xAARRGGBB and drops the top byte of the input:
// 0x0000FF with alpha 255 becomes 0xFFFF0000.
uint32_t WithAlpha(int32_t colour, uint8_t alpha) {
    const uint32_t c = static_cast<uint32_t>(colour);
    return uint32_t{alpha} << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The colour with corner number n in bit 16 (n's high bit) and bit 0.
uint32_t Corner(uint32_t c, int n) { return (c & ~0x00010001u) | uint32_t(n >> 1 & 1) << 16 | uint32_t(n & 1); }

struct P {
    float x, y;
};

// Corners relative to the anchor (ax, ay), rotated by a unless |a| is below
// the threshold.
void Place(P* corners, int n, float ax, float ay, float a, float threshold) {
    // Below the threshold the corners are only shifted, which also keeps whole-pixel positions
    // free of sine and cosine rounding.
    if (std::fabs(a) < threshold) {
        for (int i = 0; i < n; ++i) corners[i] = {ax + corners[i].x, ay + corners[i].y};
        return;
    }
    // With y growing downwards a positive angle turns counterclockwise: corner (1, 0) at a quarter
    // turn lands at (ax, ay - 1).
    const float c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < n; ++i) {
        const float px = corners[i].x, py = corners[i].y;
        corners[i] = {ax + c * px + s * py, ay - s * px + c * py};
    }
}

inline void Put(SVertexTex* v, P p, float z, uint32_t colour, float u, float t) { *v = {p.x, p.y, z, colour, u, t}; }

// One quad in the standard order TL, TR, BR, BR, BL, TL; colours per corner
// (TL, TR, BR, BL). False when the batcher gives no memory.
bool EmitStandard(DeviceTexture* tex, const P q[4], const uint32_t c[4], float ul, float vt, float ur, float vb) {
    // Six vertices of 24 bytes each: three position floats, a packed colour and two texture
    // coordinates. The count and the size must match what is written below.
    SVertexTex* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, tex, 24, 6));
    if (v == nullptr) return false;
    const float z = GR_3D_GetDepth();
    // Two triangles that share the TL to BR diagonal; the corners on it are written twice because
    // a triangle list has no shared vertices.
    Put(&v[0], q[0], z, c[0], ul, vt);
    Put(&v[1], q[1], z, c[1], ur, vt);
    Put(&v[2], q[2], z, c[2], ur, vb);
    Put(&v[3], q[2], z, c[2], ur, vb);
    Put(&v[4], q[3], z, c[3], ul, vb);
    Put(&v[5], q[0], z, c[0], ul, vt);
    return true;
}

// The four corner colours of one colour: numbered TL 0, TR 1, BR 2, BL 3
// with corner ids on, else all the same.
void CornerColours(uint32_t colour, bool ids, uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = ids ? Corner(colour, i) : colour;
}

// The quad of an image of (w, h) image pixels placed with its offset
// (left, top) from the anchor, scaled.
void ScaledRect(P q[4], float left, float top, float w, float h, float xs, float ys) {
    // The offset is scaled along with the size: left -4, width 16 and scale 2 give l = -8 and r =
    // 24. A negative scale puts r to the left of l, which mirrors the image.
    const float l = left * xs, t = top * ys, r = l + xs * w, b = t + ys * h;
    q[0] = {l, t};
    q[1] = {r, t};
    q[2] = {r, b};
    q[3] = {l, b};
}

// Null for a null entry, for one whose page is -1 and for one whose texture has been freed, so the
// entry drawers need a single test.
TextureSlot* EntrySlot(const TPageEntry* e) { return e ? Live(e->page) : nullptr; }

// Part clipping of a part given in uncropped image coordinates against the
// entry's stored rectangle: moves the anchor, shrinks the part, and gives the
// offset into the stored rectangle. False when nothing is left.
bool ClipPart(const TPageEntry* e, float left, float top, float* width, float* height, float* x, float* y, float xs,
              float ys, float a, float* xoff, float* yoff) {
    // The anchor shift below has to follow the same rotation as Place, otherwise a clipped part of
    // a turned image would slide away from its place.
    const float c = std::cos(a), s = std::sin(a);
    // The part begins in the empty margin that was cropped away, so that strip is skipped. With
    // xOffset 10, left 4, width 20, scale 1 and angle 0, d is 6: x moves by 6, the width becomes
    // 14 and reading starts at the stored rectangle's left edge. With left 15 the anchor stays and
    // reading starts 5 pixels in.
    if (e->xOffset > left) {
        const float d = e->xOffset - left;
        *x += std::trunc(d * c * xs);
        *y -= std::trunc(d * s * ys);
        *width -= d;
        *xoff = 0;
    } else {
        *xoff = left - e->xOffset;
    }
    // The same for the top margin; one step down the image is the direction (sin, cos) on screen,
    // as in Place.
    if (e->yOffset > top) {
        const float d = e->yOffset - top;
        *x += std::trunc(d * s * xs);
        *y += std::trunc(d * c * ys);
        *height -= d;
        *yoff = 0;
    } else {
        *yoff = top - e->yOffset;
    }
    if (*width > e->cropWidth) *width = e->cropWidth;
    if (*height > e->cropHeight) *height = e->cropHeight;
    // An empty part would otherwise draw a mirrored quad of the neighbouring
    // page pixels.
    return *width > 0 && *height > 0;
}

// Device texture size of a record the device layer made, or 0.
void DeviceSize(const DeviceTexture* t, int32_t* w, int32_t* h) {
    *w = *h = 0;
    if (t == nullptr) return;
    *w = t->Width();
    *h = t->Height();
}

}  // namespace

// ================================================================ table

int32_t GR_Texture_FindFreeSlot() {
    // Takes the lowest free slot, so a freed id is soon handed out again: whoever frees a texture
    // must drop its id. This only finds the slot; TakeSlot marks it as used.
    for (size_t i = 0; i < g_slots.size(); ++i)
        if (!g_slots[i]->inUse) return static_cast<int32_t>(i);
    g_slots.push_back(new TextureSlot{});
    return static_cast<int32_t>(g_slots.size() - 1);
}

// Returns a valid id even when the device gives no texture; the slot then holds null and scales of
// 1. The sizes are stored in 16 bits, so they must fit an int16_t.
int32_t GR_Texture_Create(int32_t width, int32_t height, bool renderTarget) {
    int32_t id;
    TextureSlot* s = TakeSlot(&id);
    s->texture = GR_D3D_CreateTexture(width, height, 0, renderTarget ? 1u : 0u, kTextureFormatA8R8G8B8);
    s->width = static_cast<int16_t>(width);
    s->height = static_cast<int16_t>(height);
    int32_t tw, th;
    DeviceSize(s->texture, &tw, &th);
    // The scale comes from the device texture's real size, while the slot keeps the requested one.
    // If 100 pixels were asked for and the device texture is 128 wide, the right edge lies at
    // 100/128 = 0.78125.
    s->uScale = s->texture ? Inverse(tw) : 1.0f;
    s->vScale = s->texture ? Inverse(th) : 1.0f;
    return id;
}

// The slot takes over the texture: GR_Texture_Free and GR_Texture_FreeAll release it. The given
// size must be the real pixel size, because the scales are derived from it.
int32_t GR_Texture_Wrap(DeviceTexture* texture, int32_t width, int32_t height) {
    int32_t id;
    TextureSlot* s = TakeSlot(&id);
    s->texture = texture;
    s->width = static_cast<int16_t>(width);
    s->height = static_cast<int16_t>(height);
    s->uScale = Inverse(width);
    s->vScale = Inverse(height);
    return id;
}

int32_t GR_Texture_CreateFromData(int32_t width, int32_t height, const void* data, int32_t size) {
    int32_t id;
    TextureSlot* s = TakeSlot(&id);
    TextureInfo info{};
    if (data == nullptr || size <= 0) {
        // Nothing to make a texture of: an in-use slot without one.
    } else if (width > 0 && height > 0 && int64_t{size} == int64_t{width} * height * 4) {
        // A byte count of exactly width * height * 4 means raw 32-bit pixels, so 64 x 64 needs
        // 16384 bytes; any other count is handed on as an encoded image file. The product is
        // formed in 64 bits so that large sizes cannot wrap into a match.
        s->texture = GR_D3D_CreateTextureFromPixels(static_cast<const uint32_t*>(data), width, height, &info);
    } else {
        s->texture = GR_D3D_CreateTextureFromFile(data, size, &info, kTextureFormatA8R8G8B8, 0);
    }
    s->width = static_cast<int16_t>(width);
    s->height = static_cast<int16_t>(height);
    // The slot keeps the caller's size, but the scales use the size reported in info. If that is
    // 0, both scales become 1.
    s->uScale = Inverse(info.width);
    s->vScale = Inverse(info.height);
    return id;
}

// The size is taken from the image itself, and the third argument is ignored. With no data the
// slot is still taken, with width and height 0, which GR_Texture_DrawExt handles specially.
int32_t GR_Texture_CreateFromFile(const void* data, int32_t size, int32_t, bool flag) {
    int32_t id;
    TextureSlot* s = TakeSlot(&id);
    TextureInfo info{};
    if (data != nullptr && size > 0)
        s->texture = GR_D3D_CreateTextureFromFile(data, size, &info, kTextureFormatA8R8G8B8, flag ? 1 : 0);
    s->width = static_cast<int16_t>(info.width);
    s->height = static_cast<int16_t>(info.height);
    s->uScale = Inverse(info.width);
    s->vScale = Inverse(info.height);
    return id;
}

// A null bitmap gives -1 and takes no slot, unlike null data passed to GR_Texture_CreateFromData.
// The byte count passed on selects the raw pixel branch there.
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
    if (bitmap == nullptr) return -1;
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    return GR_Texture_CreateFromData(w, h, bitmap->Pixels(), w * h * 4);
}

int32_t GR_Texture_CreateFromAlpha(int32_t width, int32_t height, const uint8_t* coverage) {
    if (width <= 0 || height <= 0 || coverage == nullptr) return -1;
    const int32_t id = GR_Texture_Create(width, height, false);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // White with the coverage as alpha, so the vertex colour alone decides the tint: coverage 0x80
    // becomes 0x80FFFFFF.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t{coverage[i]} << 24 | 0xFFFFFFu;
    DeviceTexture* t = GR_Texture_GetDeviceTexture(id);
    // On failure the slot is given back, so the caller gets either a filled texture or -1.
    if (t == nullptr || !GR_D3D_WritePixels(t, 0, width, height, pixels.data())) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

// The record stays in the table, marked free, so the other ids keep their meaning. An unknown or
// already freed id does nothing. Page entries that name this id are not changed.
void GR_Texture_Free(int32_t id) {
    TextureSlot* s = Live(id);
    if (s == nullptr) return;
    if (s->texture) GR_D3D_ReleaseTexture(s->texture);
    s->texture = nullptr;
    s->inUse = 0;
}

bool GR_Texture_Exists(int32_t id) { return Live(id) != nullptr; }

// Null can mean a dead id or a live slot without a texture; GR_Texture_Exists tells the two apart.
DeviceTexture* GR_Texture_GetDeviceTexture(int32_t id) {
    TextureSlot* s = Live(id);
    return s ? s->texture : nullptr;
}

const TextureSlot* GR_Texture_GetSlot(int32_t id) { return Live(id); }
int32_t GR_Texture_Count() { return static_cast<int32_t>(g_slots.size()); }

// The result is a texture coordinate, not pixels: an image of 100 pixels with a scale of 1/128
// gives 0.78125. A dead id gives 1, the full span.
float GR_Texture_GetWidth(int32_t id) {
    const TextureSlot* s = Live(id);
    return s ? s->uScale * s->width : 1.0f;
}
float GR_Texture_GetHeight(int32_t id) {
    const TextureSlot* s = Live(id);
    return s ? s->vScale * s->height : 1.0f;
}

void GR_Texture_Preload(int32_t id) {
    const TextureSlot* s = Live(id);
    if (s && s->texture) GR_D3D_PrefetchTexture(s->texture);
}

// A GL texture has no residency priority to set; the call only checks the id.
void GR_Texture_SetPriority(int32_t id, int32_t) { (void)Live(id); }

// Drops the records without releasing their device textures, and leaves the page ids and the entry
// registry as they are; GR_Texture_FreeAll does all of that.
void GR_Texture_ResetTable() {
    for (TextureSlot* s : g_slots) delete s;
    g_slots.clear();
    g_slots.shrink_to_fit();
}

void GR_Texture_FreeAll() {
    for (TextureSlot* s : g_slots) {
        // The texture has to be released before the record goes, since the record holds the
        // pointer to it.
        if (s->inUse && s->texture) GR_D3D_ReleaseTexture(s->texture);
        delete s;
    }
    g_slots.clear();
    g_slots.shrink_to_fit();
    g_pageIds.clear();
    GR_TPE_ClearRegistry();
    if (g_freeAllHook) g_freeAllHook();
}

void GR_Texture_SetFreeAllHook(void (*hook)()) { g_freeAllHook = hook; }
void GR_Texture_Shutdown() { GR_Texture_FreeAll(); }

// ================================================================ entries

int64_t GR_TPE_Register(TPageEntry* entry) {
    if (entry == nullptr) return -1;
    // Registering the same entry twice gives the same handle. The registry keeps just the pointer,
    // so the entry must outlive its registration.
    for (size_t i = 0; i < g_entries.size(); ++i)
        if (g_entries[i] == entry) return kPageEntryHandleBase + static_cast<int64_t>(i);
    g_entries.push_back(entry);
    return kPageEntryHandleBase + static_cast<int64_t>(g_entries.size() - 1);
}

// A handle is an index in disguise: one obtained before GR_TPE_ClearRegistry must not be used
// afterwards, as it may then name another entry.
TPageEntry* GR_TPE_FromHandle(int64_t handle) {
    if (handle < kPageEntryHandleBase) return nullptr;
    const uint64_t i = static_cast<uint64_t>(handle - kPageEntryHandleBase);
    return i < g_entries.size() ? g_entries[static_cast<size_t>(i)] : nullptr;
}

void GR_TPE_ClearRegistry() {
    g_entries.clear();
    g_entries.shrink_to_fit();
}
int32_t GR_TPE_RegisteredCount() { return static_cast<int32_t>(g_entries.size()); }

int32_t GR_Texture_Resolve(int64_t value, TPageEntry** entry) {
    if (entry) *entry = nullptr;
    // One number can be a texture id or an entry handle. Values from -1 up to the table size are
    // taken as ids, the rest are tried as handles, so the handle base must stay above the size of
    // the table.
    if (value >= -1 && value < static_cast<int64_t>(g_slots.size())) {
        return Live(static_cast<int32_t>(value)) ? static_cast<int32_t>(value) : -1;
    }
    TPageEntry* e = GR_TPE_FromHandle(value);
    if (e == nullptr) return -1;
    // The entry is handed out even when its page has no live texture; the returned id is then -1.
    if (entry) *entry = e;
    return Live(e->page) ? e->page : -1;
}

// ================================================================ chunks

bool TPAG_Load(const AssetChunk& chunk) {
    uint32_t count;
    if (!chunk.OffsetList(&count)) return false;
    const AssetBlock& b = *chunk.block;
    // All offsets are checked before the registry is cleared, so a refused chunk leaves the
    // earlier entries in place. The offset of entry i stands at byte 4 + 4 * i, which is 12 for
    // entry 2, and counts from the start of the block.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        chunk.U32(4 + 4 * i, &at);
        if (at != 0 && !b.Has(at, sizeof(TPageEntry))) return false;
    }
    GR_TPE_ClearRegistry();
    g_entries.reserve(count);
    // A zero offset is skipped without using up a handle, so a handle's index can be lower than
    // the position in the chunk.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        chunk.U32(4 + 4 * i, &at);
        // The loaded block stays writable for the run: TXTR and the drawers
        // write entry fields in place.
        if (at != 0) GR_TPE_Register(reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(b.base) + at));
    }
    return true;
}

bool TXTR_Load(const AssetChunk& chunk) {
    uint32_t count;
    if (!chunk.OffsetList(&count)) return false;
    const AssetBlock& b = *chunk.block;
    // Formed in 64 bits, because start plus length may not fit in 32.
    const uint64_t chunkEnd = uint64_t{chunk.start} + chunk.length;
    // Check every record before making any texture, so a damaged chunk
    // leaves nothing half made.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 0, image = 0;
        chunk.U32(4 + 4 * i, &record);
        // A record is two 32-bit words, flags and then the image offset. Both the record and the
        // first byte of its image must lie inside this chunk.
        if (record < chunk.start || uint64_t{record} + 8 > chunkEnd || !b.U32(record + 4, &image) ||
            image < chunk.start || image >= chunkEnd)
            return false;
    }
    g_pageIds.assign(count, -1);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t record = 0, flags = 0, image = 0;
        chunk.U32(4 + 4 * i, &record);
        b.U32(record, &flags);
        b.U32(record + 4, &image);
        // No length is stored with an image, so the creator gets everything up to the end of the
        // chunk: with the end at 5000 and the image at 1200 that is 3800 bytes.
        const uint32_t length = static_cast<uint32_t>(chunkEnd - image);
        const bool flag = (flags & 1) != 0;
        g_pageIds[i] = (g_pageCreator ? g_pageCreator : GR_Texture_CreatePage)(b.base + image, length, flag);
    }
    // Turns page numbers into texture ids in place: with page ids 4, 5 and 6, an entry on page 2
    // ends up with 6. This must happen once per TPAG_Load, since a second pass would read the ids
    // as page numbers.
    for (TPageEntry* e : g_entries) {
        const int16_t page = e->page;
        if (page >= 0 && static_cast<uint32_t>(page) < count) {
            e->page = static_cast<int16_t>(g_pageIds[static_cast<size_t>(page)]);
        } else {
            // Marked as no texture, so it can never name a texture made later.
            g_pDebugConsole->Output("what!!!!\n");
            e->page = -1;
        }
    }
    return true;
}

int32_t GR_Texture_PageCount() { return static_cast<int32_t>(g_pageIds.size()); }
// Gives -1 for a page out of range, which covers the time before a load and after
// GR_Texture_FreeAll.
int32_t GR_Texture_PageId(int32_t page) {
    return page >= 0 && static_cast<size_t>(page) < g_pageIds.size() ? g_pageIds[static_cast<size_t>(page)] : -1;
}
void GR_Texture_SetPageCreator(GR_PageCreator creator) { g_pageCreator = creator; }
int32_t GR_Texture_CreatePage(const uint8_t* data, uint32_t length, bool flag) {
    // The length is capped because the creation call takes a signed 32-bit size.
    return GR_Texture_CreateFromFile(data, static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)), 0, flag);
}

// ================================================================ pack

void GR_D3D_RegisterBuiltinTextures(const uint8_t* pack, size_t size) {
    // The old pack is forgotten first, so after a refused one no built-in texture can be made.
    g_pack = nullptr;
    g_packSize = 0;
    g_packCount = 0;
    if (pack == nullptr || size < 4) return;
    int32_t count;
    std::memcpy(&count, pack, 4);
    // The header must fit in the pack: three textures need 4 + 3 * 8 = 28 bytes. The product is
    // 64-bit so that a huge count cannot wrap past the test.
    if (count < 0 || uint64_t(count) * 8 + 4 > size) return;
    g_pack = pack;
    g_packSize = size;
    g_packCount = count;
}

void GR_D3D_RegisterBuiltinTextures() {
    size_t size = 0;
    const uint8_t* pack = GR_BuiltinTexturePack(&size);
    GR_D3D_RegisterBuiltinTextures(pack, size);
}

int32_t GR_D3D_BuiltinTextureCount() { return g_packCount; }

DeviceTexture* GR_D3D_CreateBuiltinTexture(int32_t n) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (g_pack && n >= 0 && n < g_packCount) {
        int32_t pair[2];
        // The pair for texture n starts at byte 4 + 8 * n, so at 124 for n = 15. It is copied out
        // because the pack's bytes need not be aligned for int32_t.
        std::memcpy(pair, g_pack + 4 + 8 * n, 8);
        if (pair[0] > 0 && pair[1] >= 0 && uint64_t(pair[0]) + uint64_t(pair[1]) <= g_packSize) {
            data = g_pack + pair[1];
            size = pair[0];
        }
    }
    if (data == nullptr) return nullptr;
    TextureInfo info{};
    // Each call makes a new device texture outside the table; the caller must release it or hand
    // it to GR_Texture_Wrap.
    return GR_D3D_CreateTextureFromFile(data, size, &info, kTextureFormatDefault, 0);
}

// ================================================================ colours

uint32_t Colour_ToVertexColour(int32_t colour, float alpha) { return WithAlpha(colour, AlphaTruncated(alpha)); }

void GR_Texture_SetCornerIdMode(bool on) { g_cornerIds = on; }
bool GR_Texture_GetCornerIdMode() { return g_cornerIds; }

// ================================================================ drawers

bool GR_Texture_Draw(int32_t id, float x, float y) {
    TextureSlot* s = Live(id);
    if (s == nullptr) return false;
    uint32_t c[4];
    // White leaves the texture's own colours; the alpha is the current draw alpha.
    CornerColours(WithAlpha(0xFFFFFF, AlphaTruncated(GR_Draw_GetAlpha())), g_cornerIds, c);
    P q[4];
    ScaledRect(q, 0, 0, s->width, s->height, 1, 1);
    // An angle of 0 is below the threshold of 1, so this is a pure shift.
    Place(q, 4, x, y, 0, 1.0f);
    return EmitStandard(s->texture, q, c, 0, 0, s->uScale * s->width, s->vScale * s->height);
}

bool GR_Texture_DrawExt(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, int32_t colour, float alpha) {
    TextureSlot* s = Live(id);
    if (s == nullptr) return false;
    // A slot without a size is given 8 x 8 with a scale of 1/8, so the quad covers the whole
    // texture (8 * 0.125 = 1). The values are written into the slot and stay there for later
    // draws.
    if (s->width == 0 || s->height == 0) {
        s->width = s->height = 8;
        s->uScale = s->vScale = 0.125f;
    }
    uint32_t c[4];
    CornerColours(Colour_ToVertexColour(colour, alpha), false, c);
    P q[4];
    // The negated origin makes that image point land on (x, y) and be the centre of rotation:
    // origin 16 at scale 2 puts the left edge 32 pixels to the left of x.
    ScaledRect(q, -xorig, -yorig, s->width, s->height, xscale, yscale);
    Place(q, 4, x, y, angle, kAngleEpsilon);
    return EmitStandard(s->texture, q, c, 0, 0, s->uScale * s->width, s->vScale * s->height);
}

namespace {

// The quad of GR_Texture_DrawPart / DrawGeneral: width × height image pixels
// scaled, from the anchor.
bool TexturePart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                 float yscale, float angle, const uint32_t c[4], float threshold) {
    TextureSlot* s = Live(id);
    if (s == nullptr) return false;
    P q[4];
    ScaledRect(q, 0, 0, width, height, xscale, yscale);
    Place(q, 4, x, y, angle, threshold);
    // The part is not clipped to the image here; that is up to the caller. With a scale of 1/128,
    // left 32 and width 32 read from 0.25 to 0.5.
    return EmitStandard(s->texture, q, c, left * s->uScale, top * s->vScale, (left + width) * s->uScale,
                        (top + height) * s->vScale);
}

}  // namespace

bool GR_Texture_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                         float yscale, float angle, int32_t colour, float alpha) {
    uint32_t c[4];
    CornerColours(Colour_ToVertexColour(colour, alpha), false, c);
    return TexturePart(id, left, top, width, height, x, y, xscale, yscale, angle, c, kAngleEpsilon);
}

bool GR_Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                            float alpha) {
    const uint8_t a = AlphaTruncated(alpha);
    // The colours run TL, TR, BR, BL, the order EmitStandard expects, and share one alpha.
    const uint32_t c[4] = {WithAlpha(c1, a), WithAlpha(c2, a), WithAlpha(c3, a), WithAlpha(c4, a)};
    return TexturePart(id, left, top, width, height, x, y, xscale, yscale, angle, c, kAngleEpsilonGeneral);
}

// ---- tiling bounds, shared by the two tiled drawers
namespace {

// A tiled draw makes at most one tile per pixel of the target (its
// viewport): beyond that the tiles are smaller than a pixel, none of them can
// be seen as itself, and covering a huge room or view with them would not end
// the frame. Such a draw is skipped; the first one of a run is noted.
bool WithinTileBudget(double columns, double rows) {
    int32_t vx = 0, vy = 0, vw = 0, vh = 0;
    GR_GetViewport(&vx, &vy, &vw, &vh);
    // A viewport of 640 x 480 allows 307200 tiles. Doubles keep the product from overflowing, and
    // a negative size counts as 0.
    const double budget = static_cast<double>(std::max(vw, 0)) * static_cast<double>(std::max(vh, 0));
    if (columns * rows <= budget) return true;
    static bool noted = false;
    if (!noted && g_pDebugConsole)
        g_pDebugConsole->Output("Tiled drawing skipped: %.0f x %.0f tiles are smaller than the %d x %d pixels shown\n",
                                columns, rows, vw, vh);
    noted = true;
    return false;
}

// The whole-texture tiler's first tile edge on one axis: on the grid through
// the position rounded to an integer (halves to even), the remainder taken
// with the sign of the position and moved to or below 0, then stepped
// forward while the area starts beyond the tile; computed at once, in double,
// so a far area or a huge position costs nothing.
double FirstTileEdge(double pos, double step, bool tiling, double areaStart) {
    const double r = std::nearbyint(pos);
    if (!tiling) return r;
    // With position 70 and step 32 the remainder 6 becomes -26, so the first tile reaches from -26
    // to 6. If the area starts at 100, three steps are added and the first tile is 70 to 102.
    double c = std::fmod(r, step);
    if (c > 0) c -= step;
    if (areaStart > c + step) c += step * std::ceil((areaStart - c - step) / step);
    return c;
}

}  // namespace

bool GR_Texture_DrawTiled(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool tileAcross, bool tileDown, float areaLeft, float areaTop, float areaWidth,
                          float areaHeight, int32_t colour, float alpha) {
    TextureSlot* s = Live(id);
    if (s == nullptr) return false;
    // Infinite or NaN values would make the grid and the tile counts below meaningless.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(xscale) || !std::isfinite(yscale)) return false;
    // The step is cut to whole pixels while the quad keeps its exact size: width 10 at scale 1.25
    // steps by 12 but draws 12.5, so neighbours overlap slightly instead of leaving a gap. A
    // negative scale or a step below one pixel draws nothing.
    const double stepX = std::trunc(static_cast<double>(s->width * xscale));
    const double stepY = std::trunc(static_cast<double>(s->height * yscale));
    if (!(stepX > 0) || !(stepY > 0)) return false;
    // The area as far as it can be seen (the view's bounds in room units).
    GR_UpdateViewBounds();
    const GR_Rect seen = GR_GetViewBounds();
    const double areaRight = std::min(double{areaLeft} + areaWidth, static_cast<double>(seen.right));
    const double areaBottom = std::min(double{areaTop} + areaHeight, static_cast<double>(seen.bottom));
    const double c0 = FirstTileEdge(x, stepX, tileAcross, std::max(double{areaLeft}, static_cast<double>(seen.left)));
    const double r0 = FirstTileEdge(y, stepY, tileDown, std::max(double{areaTop}, static_cast<double>(seen.top)));
    // Counts the tiles that start before the right edge: from -26 to 200 in steps of 32 gives 226
    // / 32, rounded up to 8, and the last starts at 198. An area that ends before the first tile
    // gives 0; an axis without tiling gives 1.
    const double columns = tileAcross ? std::max(0.0, std::ceil((areaRight - c0) / stepX)) : 1;
    const double rows = tileDown ? std::max(0.0, std::ceil((areaBottom - r0) / stepY)) : 1;
    if (!WithinTileBudget(columns, rows)) return false;
    const uint32_t col = WithAlpha(colour, AlphaRounded(alpha));
    const float left = -xscale * xorig, right = left + s->width * xscale;
    const float top = -yscale * yorig, bottom = top + s->height * yscale;
    const float uMax = s->uScale * s->width, vMax = s->vScale * s->height;
    const float z = GR_3D_GetDepth();
    for (int64_t i = 0; i < static_cast<int64_t>(columns); ++i) {
        // Computed from the index rather than added up, so rounding errors do not grow along the
        // row.
        const float fc = static_cast<float>(c0 + static_cast<double>(i) * stepX);
        for (int64_t j = 0; j < static_cast<int64_t>(rows); ++j) {
            SVertexTex* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLEFAN, s->texture, 24, 4));
            // Tiles already written stay in the batch when memory runs out part way.
            if (v == nullptr) return false;
            const float fr = static_cast<float>(r0 + static_cast<double>(j) * stepY);
            v[0] = {fc + left, fr + top, z, col, 0, 0};
            v[1] = {fc + right, fr + top, z, col, uMax, 0};
            v[2] = {fc + right, fr + bottom, z, col, uMax, vMax};
            v[3] = {fc + left, fr + bottom, z, col, 0, vMax};
        }
    }
    return true;
}

bool GR_TPE_Draw(TPageEntry* e, float x, float y) {
    TextureSlot* s = EntrySlot(e);
    if (s == nullptr) return false;
    // A zero size would give an empty quad. The 1 is written into the entry itself and stays
    // there.
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
    uint32_t c[4];
    CornerColours(WithAlpha(0xFFFFFF, AlphaTruncated(GR_Draw_GetAlpha())), g_cornerIds, c);
    P q[4];
    ScaledRect(q, e->xOffset, e->yOffset, e->cropWidth, e->cropHeight, 1, 1);
    Place(q, 4, x, y, 0, 1.0f);
    // The quad has the entry's crop size but reads w x h page pixels, so an image stored at 32 and
    // shown at 64 is stretched to twice its width.
    return EmitStandard(s->texture, q, c, e->x * s->uScale, e->y * s->vScale, (e->x + e->w) * s->uScale,
                        (e->y + e->h) * s->vScale);
}

bool GR_TPE_DrawPos(TPageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    int32_t colour, float alpha) {
    TextureSlot* s = EntrySlot(e);
    if (s == nullptr) return false;
    uint32_t c[4];
    CornerColours(Colour_ToVertexColour(colour, alpha), g_cornerIds, c);
    // The corners are the caller's, in the order TL, TR, BR, BL; the entry's offset and crop size
    // play no part, and its whole stored rectangle fills the shape.
    const P q[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    return EmitStandard(s->texture, q, c, e->x * s->uScale, e->y * s->vScale, (e->x + e->w) * s->uScale,
                        (e->y + e->h) * s->vScale);
}

bool GR_TPE_DrawExt(TPageEntry* e, float xorig, float yorig, float x, float y, float xscale, float yscale,
                    float angle, int32_t colour, float alpha) {
    TextureSlot* s = EntrySlot(e);
    if (s == nullptr) return false;
    uint32_t c[4];
    CornerColours(Colour_ToVertexColour(colour, alpha), g_cornerIds, c);
    if (e->cropWidth == 0) e->cropWidth = 1;
    if (e->cropHeight == 0) e->cropHeight = 1;
    P q[4];
    // The crop offset counts from the full image's corner, as the origin does, so their difference
    // places the stored rectangle: offset 5 and origin 16 put it 11 pixels left of the anchor
    // before scaling.
    ScaledRect(q, e->xOffset - xorig, e->yOffset - yorig, e->cropWidth, e->cropHeight, xscale, yscale);
    Place(q, 4, x, y, angle, kAngleEpsilon);
    return EmitStandard(s->texture, q, c, e->x * s->uScale, e->y * s->vScale, (e->x + e->w) * s->uScale,
                        (e->y + e->h) * s->vScale);
}

bool GR_TPE_DrawPart(TPageEntry* e, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, int32_t colour, float alpha) {
    TextureSlot* s = EntrySlot(e);
    if (s == nullptr) return false;
    float xoff, yoff;
    // ClipPart changes the local position and size, so everything below has to use the clipped
    // values.
    if (!ClipPart(e, left, top, &width, &height, &x, &y, xscale, yscale, angle, &xoff, &yoff)) return false;
    // Page pixels per image pixel: a rectangle stored 32 wide for an image width of 64 gives 0.5,
    // so a part of 20 image pixels reads 10 page pixels.
    const float rx = e->cropWidth ? float(e->w) / e->cropWidth : 1.0f;
    const float ry = e->cropHeight ? float(e->h) / e->cropHeight : 1.0f;
    const float ul = (e->x + rx * xoff) * s->uScale, ur = (e->x + rx * xoff + rx * width) * s->uScale;
    const float vt = (e->y + ry * yoff) * s->vScale, vb = (e->y + ry * yoff + ry * height) * s->vScale;
    P q[4];
    ScaledRect(q, 0, 0, width, height, xscale, yscale);
    Place(q, 4, x, y, angle, kAngleEpsilon);
    const uint32_t col = Colour_ToVertexColour(colour, alpha);
    // Written out here because the triangles meet on the TR to BL diagonal, whereas EmitStandard
    // splits on the other one.
    SVertexTex* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, s->texture, 24, 6));
    if (v == nullptr) return false;
    const float z = GR_3D_GetDepth();
    // Emitted TL, TR, BL, TR, BR, BL, numbered 0, 1, 2, 2, 3, 0 in that order.
    const bool ids = g_cornerIds;
    auto C = [&](int n) { return ids ? Corner(col, n) : col; };
    Put(&v[0], q[0], z, C(0), ul, vt);
    Put(&v[1], q[1], z, C(1), ur, vt);
    Put(&v[2], q[3], z, C(2), ul, vb);
    Put(&v[3], q[1], z, C(2), ur, vt);
    Put(&v[4], q[2], z, C(3), ur, vb);
    Put(&v[5], q[3], z, C(0), ul, vb);
    return true;
}

bool GR_TPE_DrawGeneral(TPageEntry* e, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                        float alpha) {
    TextureSlot* s = EntrySlot(e);
    if (s == nullptr) return false;
    float xoff, yoff;
    if (!ClipPart(e, left, top, &width, &height, &x, &y, xscale, yscale, angle, &xoff, &yoff)) return false;
    const uint8_t a = AlphaRounded(alpha);
    uint32_t c[4] = {WithAlpha(c1, a), WithAlpha(c2, a), WithAlpha(c3, a), WithAlpha(c4, a)};
    // The corner numbers go in last, over the finished colours, and replace bits 0 and 16 of each.
    if (g_cornerIds)
        for (int i = 0; i < 4; ++i) c[i] = Corner(c[i], i);
    P q[4];
    ScaledRect(q, 0, 0, width, height, xscale, yscale);
    Place(q, 4, x, y, angle, kAngleEpsilonGeneral);
    return GR_Texture_DrawQuad(s->texture, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y,
                               (e->x + xoff) * s->uScale, (e->y + yoff) * s->vScale,
                               (e->x + xoff + width) * s->uScale, (e->y + yoff + height) * s->vScale, c[0], c[1],
                               c[2], c[3]);
}

// The four unnamed area arguments are ignored: tiling fills the visible rectangle instead.
bool GR_TPE_DrawTiled(TPageEntry* e, float xorig, float yorig, float x, float y, float xscale, float yscale,
                      bool tileAcross, bool tileDown, float, float, float, float, int32_t colour, float alpha) {
    TextureSlot* s = EntrySlot(e);
    if (s == nullptr) return false;
    if (xscale < 0.0001f || yscale < 0.0001f) return false;
    // Without tiling on either axis this is one ordinary upright draw.
    if (!tileAcross && !tileDown) return GR_TPE_DrawExt(e, xorig, yorig, x, y, xscale, yscale, 0, colour, alpha);
    // The step is the full image size including its cropped margins, so the spacing stays right
    // although just the stored rectangle is drawn.
    const float sw = e->boundingWidth * xscale, sh = e->boundingHeight * yscale;
    if (!(sw > 0) || !(sh > 0) || !std::isfinite(sw) || !std::isfinite(sh)) return false;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const GR_Rect view = GR_GetVisibleRect();
    // The rectangle's extents in float, never as an int32 difference (a huge
    // view's saturated edges are 2^32 apart).
    const float viewW = static_cast<float>(int64_t{view.right} - view.left);
    const float viewH = static_cast<float>(int64_t{view.bottom} - view.top);
    float coverW = sw, coverH = sh;
    if (tileAcross) {
        const float l = static_cast<float>(view.left);
        // Moves x by whole steps to a start at or before the left edge. With the edge at 100 and a
        // step of 32, x = 130 gives 98 and x = 20 gives 52, because fmod keeps the sign of its
        // first argument.
        x = l + std::fmod(x - l, sw) - sw;
        // The two extra steps make up for that early start. A view 640 wide with step 32 gives
        // 735, which the division below cuts to 22 columns; starting at 52 they reach 756, past
        // the view's edge at 740.
        coverW = ((viewW + (sw - 1)) / sw + 2) * sw;
    }
    if (tileDown) {
        const float t = static_cast<float>(view.top);
        y = t + std::fmod(y - t, sh) - sh;
        coverH = ((viewH + (sh - 1)) / sh + 2) * sh;
    }
    // An axis without tiling still has its cover equal to one step, so it counts as 1.
    const double across = std::trunc(double{coverW} / sw), down = std::trunc(double{coverH} / sh);
    if (!(across > 0) || !(down > 0) || !WithinTileBudget(across, down)) return false;
    const int64_t columns = static_cast<int64_t>(across), rows = static_cast<int64_t>(down);
    const uint32_t col = Colour_ToVertexColour(colour, alpha);
    const bool ids = g_cornerIds;
    // The numbering starts at the bottom left here, following the order in which the vertices are
    // written, unlike the TL start in CornerColours.
    const uint32_t cBL = ids ? Corner(col, 0) : col, cTL = ids ? Corner(col, 1) : col;
    const uint32_t cTR = ids ? Corner(col, 2) : col, cBR = ids ? Corner(col, 3) : col;
    const float ul = e->x * s->uScale, ur = (e->x + e->w) * s->uScale;
    const float vt = e->y * s->vScale, vb = (e->y + e->h) * s->vScale;
    const float z = GR_3D_GetDepth();
    // Quads per reservation: whole rows while a row fits a batch, else a
    // batch-full of one row's columns (a run always advances).
    constexpr int64_t kQuadsPerBatch = kMaxBatchVertices / 6;
    // A batch holds 65536 / 6 = 10922 quads. With 22 columns that is 496 whole rows, or 10912
    // quads; a row of 20000 columns is split into runs of at most 10922.
    const int64_t perRun = columns <= kQuadsPerBatch ? (kQuadsPerBatch / columns) * columns : kQuadsPerBatch;
    const int64_t total = columns * rows;
    for (int64_t done = 0; done < total;) {
        const int64_t n = std::min(perRun, total - done);
        SVertexTex* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, s->texture, 24, int32_t(n * 6)));
        if (v == nullptr) return false;
        for (int64_t q = done; q < done + n; ++q, v += 6) {
            // The quad number runs on across reservations, so a run may begin in the middle of a
            // row: with 22 columns, quad 50 is row 2, column 6.
            const int64_t r = q / columns, k = q % columns;
            // The crop offset moves the stored rectangle to its place inside the tile; the
            // position again comes from the index, not from a running sum.
            const float t = y + e->yOffset * yscale + static_cast<float>(r) * sh, b = t + e->cropHeight * yscale;
            const float l = x + e->xOffset * xscale + static_cast<float>(k) * sw, rr = l + e->cropWidth * xscale;
            v[0] = {l, b, z, cBL, ul, vb};
            v[1] = {l, t, z, cTL, ul, vt};
            v[2] = {rr, t, z, cTR, ur, vt};
            v[3] = {rr, t, z, cTR, ur, vt};
            v[4] = {rr, b, z, cBR, ur, vb};
            v[5] = {l, b, z, cBL, ul, vb};
        }
        done += n;
    }
    return true;
}

// Takes a device texture and finished vertex colours directly, with no slot lookup, so the caller
// answers for the texture being alive. Corners and colours run TL, TR, BR, BL.
bool GR_Texture_DrawQuad(DeviceTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float uLeft, float vTop, float uRight, float vBottom, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4) {
    const P q[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
    const uint32_t c[4] = {c1, c2, c3, c4};
    return EmitStandard(texture, q, c, uLeft, vTop, uRight, vBottom);
}

// ================================================================ seams

namespace {

// The range is tested before narrowing to 32 bits; otherwise a large value such as 2^32 + 3 would
// pass for texture 3.
bool PrimitiveExists(int64_t id) { return id >= 0 && id <= INT32_MAX && GR_Texture_Exists(static_cast<int32_t>(id)); }
DeviceTexture* PrimitiveDevice(int64_t id) {
    return PrimitiveExists(id) ? GR_Texture_GetDeviceTexture(static_cast<int32_t>(id)) : nullptr;
}
bool PrimitiveEntry(int64_t handle, GR_PageEntryInfo* out) {
    const TPageEntry* e = GR_TPE_FromHandle(handle);
    const TextureSlot* s = EntrySlot(e);
    // Both scales are divided by below, so they must be above 0. On false, out is left untouched.
    if (s == nullptr || !(s->uScale > 0) || !(s->vScale > 0)) return false;
    out->texturePage = e->page;
    out->x = e->x;
    out->y = e->y;
    // These receive the size on the page (w and h), not the entry's own crop size, to match the
    // page position and page size reported beside them.
    out->cropWidth = e->w;
    out->cropHeight = e->h;
    // The page size is recovered from the scale: 1/1024 gives 1024.
    out->pageWidth = 1.0f / s->uScale;
    out->pageHeight = 1.0f / s->vScale;
    return true;
}

}  // namespace

GR_PrimitiveTextures GR_Texture_PrimitiveTextures() {
    GR_PrimitiveTextures t;
    t.exists = PrimitiveExists;
    t.device = PrimitiveDevice;
    t.pageEntry = PrimitiveEntry;
    return t;
}

void GR_Texture_BindForBatch(int32_t stage, DeviceTexture* texture) { GR_D3D_SetTexture(stage, texture); }

void GR_Texture_ForgetInBatch(DeviceTexture* texture) {
    // Vertices waiting in the batch still refer to this texture, so they are flushed while it
    // exists; call this before releasing it. A batch with another texture or of kind -1 is left
    // alone.
    if (texture != nullptr && g_VertexBatch.kind != -1 && g_VertexBatch.texture == texture) GraphicsFlush();
}
