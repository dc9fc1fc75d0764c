/*
 * Loads sprites from packed chunk entries, from image, vector and skeleton files, or from raw
 * pixels, and answers pixel-level collision queries about them. The JPEG, GIF and PNG readers all
 * end in LoadFromPixels, which cuts the strip into frame bitmaps and then derives textures, page
 * entries, the bounding box and the masks, in that order. A chunk entry is validated first and
 * then copied; its bitmap frames point at page entries inside the loaded block. The collision
 * tests map room pixels back into the frame and look them up in the masks, where an empty mask
 * list means a solid frame. Clear is the common reset behind construction, destruction and
 * reloading.
 */
#include "Files/Sprite/Sprite_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

namespace {

// The single-precision pi the turned mappings use.
constexpr float kPi = 3.1415927f;

// Word offsets inside a SPRT entry.
constexpr uint32_t kEntryWidth = 0x04, kEntryHeight = 0x08, kEntryLeft = 0x0C, kEntryRight = 0x10, kEntryBottom = 0x14,
                   kEntryTop = 0x18, kEntryTransparent = 0x1C, kEntrySmooth = 0x20, kEntryPreload = 0x24,
                   kEntryMode = 0x28, kEntryPrecise = 0x2C, kEntryXOrigin = 0x30, kEntryYOrigin = 0x34,
                   kEntryFrames = 0x38, kEntryPages = 0x3C;
// These count from the start of the entry like the offsets above and overlay the page list, which
// a special entry does not have. The skeleton's five length words start at 0x48, so its texts
// begin at 0x48 + 5 * 4 = 0x5C.
constexpr uint32_t kSpecialKind = 0x40, kSpecialData = 0x48, kSkeletonData = 0x5C;

// The hooks stay null until they are set. Without the file loader a ".json" path goes straight to
// the image readers, and without the data loader a skeleton entry loads with no skeleton data.
SpriteSkeletonFileLoader g_skeletonLoader = nullptr;
SpriteSkeletonDataLoader g_skeletonDataLoader = nullptr;
SpriteSkeletonFree g_skeletonFree = nullptr;

// Takes the pointer by reference and nulls it, so a repeated call does nothing. The release hook
// has to be set before the first skeleton is freed, because the pointer is forgotten either way.
void FreeSkeleton(CSkeletonSprite*& skeleton) {
    if (skeleton != nullptr && g_skeletonFree != nullptr) g_skeletonFree(skeleton);
    skeleton = nullptr;
}

// index wrapped into 0..count-1 (count > 0), a negative remainder plus count.
int32_t Wrap(int32_t index, int32_t count) {
    // The remainder takes the sign of the index in C++: -1 % 4 is -1, which becomes 3, the last of
    // four frames.
    int32_t r = index % count;
    if (r < 0) r += count;
    return r;
}

// Only text is folded to lower case, and only its ASCII letters, so tail must be given in lower
// case.
bool EndsWithNoCase(const char* text, const char* tail) {
    const size_t n = std::strlen(text), m = std::strlen(tail);
    if (n < m) return false;
    for (size_t i = 0; i < m; ++i) {
        char c = text[n - m + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// A mapped frame coordinate as an int32 by truncation toward zero; false
// (outside every frame) when it is not finite or does not fit.
bool TruncInt(double v, int32_t* out) {
    // The bounds are exclusive and one beyond the int32 range because truncation pulls the value
    // back in: 2147483647.9 still gives 2147483647. The condition is written as a negation so that
    // NaN, which fails every comparison, is refused as well.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The same, rounded down after the value is taken to single precision.
bool FloorInt(double v, int32_t* out) {
    const float f = std::floor(static_cast<float>(v));
    // The upper bound is 2^31 itself, since a float cannot hold 2147483647 exactly. The test has
    // to come before the cast, which is undefined for a value that does not fit.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return false;
    *out = static_cast<int32_t>(f);
    return true;
}

// The turn of angle degrees as sine and cosine in single precision, of the
// reversed angle (room pixels back into the frame).
void Turn(float angle, float* s, float* c) {
    // The angle is negated here, so the callers pass the instance's own angle. The work is done in
    // double and only the results are rounded to single precision.
    const double a = -static_cast<double>(angle) * static_cast<double>(kPi) / 180.0;
    *s = static_cast<float>(std::sin(a));
    *c = static_cast<float>(std::cos(a));
}

// Inclusive intersection of two boxes in 64 bits; false when empty.
bool Intersect(const SpriteBox& a, const SpriteBox& b, int64_t out[4]) {
    // Both edges belong to a box, so 0..10 and 10..20 still share column 10, and a result with
    // equal edges is one pixel wide.
    out[0] = std::max<int64_t>(a.left, b.left);
    out[1] = std::max<int64_t>(a.top, b.top);
    out[2] = std::min<int64_t>(a.right, b.right);
    out[3] = std::min<int64_t>(a.bottom, b.bottom);
    return out[0] <= out[2] && out[1] <= out[3];
}

}  // namespace

// ============================================================ life cycle

void Sprite_SetSkeletonFileLoader(SpriteSkeletonFileLoader loader) { g_skeletonLoader = loader; }
void Sprite_SetSkeletonDataLoader(SpriteSkeletonDataLoader loader) { g_skeletonDataLoader = loader; }
void Sprite_SetSkeletonFree(SpriteSkeletonFree release) { g_skeletonFree = release; }

CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

// Brings the sprite back to the state of a new one. It also drops name and index, so after any
// load that passes through here they have to be set again.
void CSprite::Clear() {
    FreeVector();
    // pageEntries may hold raw pointers into ownedEntries, so the two lists are emptied together
    // and nothing may read an entry in between.
    ownedEntries.clear();
    pageEntries.clear();
    ownsPageEntries = false;
    frameBitmaps.clear();
    // The ids must still be in the list when they are freed; emptying the list first would lose
    // the textures.
    FreeTextures();
    textures.clear();
    FreeMasks();
    FreeSkeleton(skeleton);
    frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = SPRITE_BBOX_AUTOMATIC;
    preciseCollision = true;
    xOrigin = yOrigin = 0;
    cullRadius = 0;
    name = nullptr;
    index = 0;
    kind = SPRITE_KIND_BITMAP;
}

// ============================================================ the SPRT entry

bool CSprite::LoadFromChunk(const uint8_t* blockBase, uint32_t blockSize, uint32_t entry,
                            const std::vector<uint32_t>* pageEntryOffsets, uint32_t vectorEnd) {
    // A reload starts from nothing, so any return of false below leaves a cleared sprite and not
    // the previous one.
    Clear();
    const AssetBlock b{blockBase, blockSize};
    // Fifteen words cover offsets 0x00 to 0x38. The byte offsets divided by 4 index this array, so
    // the frame count at 0x38 is w[14].
    int32_t w[15];
    for (uint32_t i = 0; i < 15; ++i) {
        if (!b.S32(entry + 4 * i, &w[i])) return false;
    }
    const int32_t frames = w[kEntryFrames / 4];
    // A count of -1 marks a special sprite whose kind follows in the entry. Lower values have no
    // meaning and are refused.
    if (frames < -1) return false;
    // Everything is checked before any field is taken, so a damaged entry
    // leaves the sprite cleared.
    const uint32_t pagesAt = entry + kEntryPages;
    const int32_t ew = w[kEntryWidth / 4], eh = w[kEntryHeight / 4];
    int32_t maskCount = 0;
    if (frames >= 0) {
        // The list holds one offset per frame and is followed by the mask count, hence the extra
        // 4: three frames need 16 bytes. The product is formed in 64 bits so that a huge count
        // cannot wrap to a small size.
        if (!b.Has(pagesAt, uint64_t{static_cast<uint32_t>(frames)} * 4 + 4)) return false;
        for (int32_t f = 0; f < frames; ++f) {
            uint32_t at = 0;
            b.U32(pagesAt + 4 * static_cast<uint32_t>(f), &at);
            // An offset of 0 is a frame without a picture; its slot in pageEntries stays null, and
            // the readers of that list check for it.
            if (at == 0) continue;
            // An offset counts only if it is one of the known page entries, since it becomes a
            // TPageEntry pointer below. The list must be sorted ascending for the binary search,
            // and without a list any nonzero offset fails the entry.
            if (pageEntryOffsets == nullptr ||
                !std::binary_search(pageEntryOffsets->begin(), pageEntryOffsets->end(), at) ||
                !b.Has(at, sizeof(TPageEntry)))
                return false;
        }
        b.S32(pagesAt + 4 * static_cast<uint32_t>(frames), &maskCount);
        if (maskCount < 0) return false;
        if (maskCount > 0) {
            // The sizes are used as unsigned factors below, so a zero or negative width or height
            // has to be turned away first. Entries without masks are not held to this.
            if (ew < 1 || eh < 1) return false;
            // Mask rows are padded to whole bytes: a width of 10 takes 2 bytes, so two masks of 10
            // by 8 pixels take 2 * 8 * 2 = 32 bytes.
            const uint64_t rowBytes = (static_cast<uint64_t>(ew) + 7) / 8;
            const uint64_t bytes = static_cast<uint64_t>(maskCount) * static_cast<uint64_t>(eh) * rowBytes;
            if (!b.Has(pagesAt + 4 * static_cast<uint32_t>(frames) + 4, bytes)) return false;
        }
    } else {
        int32_t special[6];
        // Six words from 0x3C are required of every special entry, whatever its kind. The second,
        // special[1], is the kind at 0x40.
        for (uint32_t i = 0; i < 6; ++i) {
            if (!b.S32(entry + kEntryPages + 4 * i, &special[i])) return false;
        }
        if (special[1] == SPRITE_KIND_SKELETON) {
            int32_t lengths[5];
            for (uint32_t i = 0; i < 5; ++i) {
                if (!b.S32(entry + kSpecialData + 4 * i, &lengths[i])) return false;
            }
            // The first three lengths are the sizes of the texts that lie one after another from
            // 0x5C. They are checked for sign before being widened, because a negative one would
            // turn into a huge size. The last two are handed to the loader unchecked.
            if (lengths[0] < 0 || lengths[1] < 0 || lengths[2] < 0) return false;
            const uint64_t total = uint64_t{static_cast<uint32_t>(lengths[0])} + static_cast<uint32_t>(lengths[1]) +
                                   static_cast<uint32_t>(lengths[2]);
            if (!b.Has(entry + kSkeletonData, total)) return false;
            // Texts that do not load (the loader says why) leave a skeleton
            // sprite without data, which draws nothing and gives instances no
            // skeleton (they collide by the entry's box); the rest of the
            // table loads.
            if (g_skeletonDataLoader != nullptr &&
                !g_skeletonDataLoader(this, blockBase + entry + kSkeletonData, lengths[0], lengths[1], lengths[2],
                                      lengths[3], lengths[4]))
                FreeSkeleton(skeleton);
        }
    }

    // The skeleton loader has already run on this sprite, so whatever it put into the fields below
    // is replaced by the entry's values.
    width = ew;
    height = eh;
    bboxLeft = w[kEntryLeft / 4];
    bboxRight = w[kEntryRight / 4];
    bboxBottom = w[kEntryBottom / 4];
    bboxTop = w[kEntryTop / 4];
    transparent = w[kEntryTransparent / 4] != 0;
    smooth = w[kEntrySmooth / 4] != 0;
    preload = w[kEntryPreload / 4] != 0;
    bboxMode = w[kEntryMode / 4];
    preciseCollision = w[kEntryPrecise / 4] != 0;
    xOrigin = w[kEntryXOrigin / 4];
    yOrigin = w[kEntryYOrigin / 4];

    // Special sprites finish inside this branch and get neither page entries nor masks.
    if (frames < 0) {
        b.S32(entry + kSpecialKind, &kind);
        frameCount = 0;
        // A skeleton sprite animates without limit.
        if (kind == SPRITE_KIND_SKELETON) frameCount = SPRITE_SKELETON_FRAMES;
        if (kind == SPRITE_KIND_VECTOR) {
            // The vector data runs to the end of the sprites' chunk (or of
            // the block); damaged data fails the entry.
            const uint32_t end = vectorEnd != 0 && vectorEnd <= blockSize ? vectorEnd : blockSize;
            const uint32_t at = entry + kSpecialData;
            // The order of the two tests matters: end - at is unsigned and would wrap to a huge
            // length if at lay beyond the end.
            if (at > end || !LoadVector(blockBase + at, end - at, xOrigin, yOrigin, true)) {
                Clear();
                return false;
            }
        }
        return true;
    }

    frameCount = frames;
    pageEntries.assign(static_cast<size_t>(frames), nullptr);
    for (int32_t f = 0; f < frames; ++f) {
        uint32_t at = 0;
        b.U32(pagesAt + 4 * static_cast<uint32_t>(f), &at);
        // The loaded block stays writable for the run (the texture loader
        // rewrites the entries' page fields in place).
        if (at != 0)
            pageEntries[static_cast<size_t>(f)] = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(blockBase) + at);
    }
    // The entry carries the bounding box but not the cull radius, so only the radius is derived
    // here. It needs the width, height and origin taken above.
    ComputeCullRadius();
    if (maskCount > 0) {
        const uint32_t rowBytes = (static_cast<uint32_t>(width) + 7) / 8;
        const uint8_t* bits = blockBase + pagesAt + 4 * static_cast<uint32_t>(frames) + 4;
        masks.resize(static_cast<size_t>(maskCount));
        // Unpacks one bit per pixel into one byte per pixel, the layout the collision tests index.
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 of the row and shifts by 7 -
        // 2 = 5.
        for (auto& mask : masks) {
            mask.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = bits + static_cast<size_t>(y) * rowBytes;
                uint8_t* out = mask.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
                for (int32_t x = 0; x < width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
            // The masks follow each other without a gap, so the next one starts right after the
            // last padded row.
            bits += static_cast<size_t>(height) * rowBytes;
        }
    }
    return true;
}

// ============================================================ files and pixels

bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise, bool transp, bool smoothEdges,
                           bool /*preload: LoadFromPixels sets it*/, int32_t xorig, int32_t yorig, bool keepAlpha) {
    if (path == nullptr) return false;
    // The extension only decides whether the skeleton loader gets a try; for images the content is
    // what counts. When the loader accepts the file, none of the image steps run.
    if (std::strlen(path) > 4 && EndsWithNoCase(path, ".json") && g_skeletonLoader != nullptr &&
        g_skeletonLoader(this, path)) {
        kind = SPRITE_KIND_SKELETON;
        frameCount = SPRITE_SKELETON_FRAMES;
        return true;
    }
    // A loader that gave up may have left a skeleton behind, which must not stay attached to an
    // image sprite.
    FreeSkeleton(skeleton);
    // Not a skeleton: the file goes on as an image (a ".json" text then fails).
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(path, &length);
    if (bytes == nullptr) return false;
    bool ok = false;
    // The leading bytes choose the decoder, so a JPEG named ".png" still loads. The length is
    // compared first to keep short files from being read past their end.
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        ok = LoadFromJPEG(bytes, length, frames, precise, transp, smoothEdges, xorig, yorig, keepAlpha);
    } else if (length >= 4 && std::memcmp(bytes, "GIF8", 4) == 0) {
        ok = LoadFromGIF(bytes, length, frames, precise, transp, smoothEdges, xorig, yorig, keepAlpha);
    }
    // PNG has no signature test here. It is the last resort for anything unrecognised and also
    // gets a try after the JPEG or GIF reader has failed.
    if (!ok) ok = LoadFromPNG(bytes, length, frames, precise, transp, smoothEdges, xorig, yorig, keepAlpha);
    MEM_FREE(bytes);
    return ok;
}

bool CSprite::LoadVectorFile(const char* path, int32_t xorig, int32_t yorig) {
    if (path == nullptr) return false;
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(path, &length);
    if (bytes == nullptr) return false;
    // A negative length becomes 0, because converted to unsigned it would claim a vast buffer.
    const bool ok = LoadVector(bytes, length > 0 ? uint64_t(length) : 0, xorig, yorig, false);
    MEM_FREE(bytes);
    return ok;
}

bool CSprite::LoadFromPNG(const void* bytes, int64_t size, int32_t frames, bool precise, bool transp, bool smoothEdges,
                          int32_t xorig, int32_t yorig, bool keepAlpha) {
    int32_t w = 0, h = 0;
    const uint32_t* pixels = ReadPNG_Decode(bytes, size, &w, &h, false);
    if (pixels == nullptr) return false;
    const bool ok = LoadFromPixels(pixels, w, h, frames, precise, transp, smoothEdges, xorig, yorig, keepAlpha);
    // The decoded PNG pixels belong to the decoder and are given back through its own release
    // call, not MEM_FREE. That may happen only after LoadFromPixels has finished with them.
    ReadPNG_Release();
    return ok;
}

bool CSprite::LoadFromJPEG(const void* bytes, int64_t size, int32_t frames, bool precise, bool transp, bool smoothEdges,
                           int32_t xorig, int32_t yorig, bool keepAlpha) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = JPEG_Decode(bytes, size, &w, &h, false);
    if (pixels == nullptr) return false;
    const bool ok = LoadFromPixels(pixels, w, h, frames, precise, transp, smoothEdges, xorig, yorig, keepAlpha);
    // Unlike the PNG reader's, these pixels are the caller's to free.
    MEM_FREE(pixels);
    return ok;
}

bool CSprite::LoadFromGIF(const void* bytes, int64_t size, int32_t frames, bool precise, bool transp, bool smoothEdges,
                          int32_t xorig, int32_t yorig, bool keepAlpha) {
    int32_t w = 0, h = 0;
    uint32_t* pixels = GIF_Decode(bytes, size, &w, &h, false);
    if (pixels == nullptr) return false;
    const bool ok = LoadFromPixels(pixels, w, h, frames, precise, transp, smoothEdges, xorig, yorig, keepAlpha);
    MEM_FREE(pixels);
    return ok;
}

// The order of the steps is fixed by what they read. LoadStrip clears the sprite, so the origin
// and flags are set after it. The page entries copy the texture ids, so the textures come first.
// The box step also works out the cull radius and needs the origin.
bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise, bool transp,
                             bool smoothEdges, int32_t xorig, int32_t yorig, bool keepAlpha) {
    BitmapLoader* loader = BitmapLoader_Create(pixels, w, h);
    LoadStrip(loader, transp, smoothEdges, frames, keepAlpha);
    delete loader;
    xOrigin = xorig;
    yOrigin = yorig;
    bboxMode = SPRITE_BBOX_AUTOMATIC;
    preload = true;
    preciseCollision = precise;
    CreateTextures();
    BuildTexturePageEntries();
    ComputeBoundingBox();
    BuildAlphaMasks();
    return true;
}

void CSprite::LoadStrip(BitmapLoader* loader, bool transp, bool smoothEdges, int32_t frames, bool keepAlpha) {
    TBitmap* source = loader != nullptr ? loader->NewBitmap(0) : nullptr;
    // The two flags are stored after this call because Clear resets them to their defaults.
    Clear();
    transparent = transp;
    smooth = smoothEdges;
    CBitmap32 strip;
    if (source != nullptr) {
        if (keepAlpha) {
            strip.InitFromTBitmap32(source, false, false);
        } else {
            strip.InitFromTBitmap(source, transp, smoothEdges);
        }
    }
    delete source;
    // On this path the sprite stays cleared with no frames, so the later steps of LoadFromPixels
    // find no bitmaps to work on.
    if (!strip.IsValid()) {
        g_pDebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    const int32_t stripWidth = strip.GetWidth();
    // More frames than columns: one frame per column, never frames 0 wide.
    const int32_t count = std::min(std::max(frames, 1), stripWidth);
    // The division drops the rest: a strip 100 wide with 3 frames gives frames 33 wide and leaves
    // the last column unused. A strip 3 wide with 5 frames asked for gives 3 frames, 1 wide.
    const int32_t frameWidth = stripWidth / count;
    width = frameWidth;
    height = strip.GetHeight();
    frameCount = count;
    frameBitmaps.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto frame = std::make_unique<CBitmap32>();
        frame->InitRect(strip, i * frameWidth, 0, frameWidth, height);
        frameBitmaps.push_back(std::move(frame));
    }
}

// ============================================================ textures

void CSprite::CreateTextures() {
    FreeTextures();
    textures.clear();
    // Frames that already live on texture pages need no texture of their own.
    if (OnTexturePages()) return;
    for (const auto& bitmap : frameBitmaps) {
        const int32_t id = GR_Texture_CreateFromBitmap(bitmap.get());
        if (id >= 0 && preload) GR_Texture_Preload(id);
        // A failed creation is stored too, as its negative id, so that textures[i] keeps belonging
        // to frameBitmaps[i].
        textures.push_back(id);
    }
}

void CSprite::FreeTextures() {
    // The slots stay in place holding -1, so a second call frees nothing twice. Callers that want
    // the list gone empty it themselves.
    for (int32_t& id : textures) {
        if (id >= 0) GR_Texture_Free(id);
        id = -1;
    }
}

void CSprite::BuildTexturePageEntries() {
    if (OnTexturePages()) return;
    ownedEntries.clear();
    pageEntries.clear();
    // Gives every frame bitmap an entry that covers the whole picture from 0, 0 without offsets,
    // so drawing from own textures and from shared pages can use the same structure.
    for (size_t i = 0; i < frameBitmaps.size(); ++i) {
        auto e = std::make_unique<TPageEntry>();
        const auto w = static_cast<int16_t>(frameBitmaps[i]->GetWidth());
        const auto h = static_cast<int16_t>(frameBitmaps[i]->GetHeight());
        *e = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, 0};
        const int32_t id = i < textures.size() ? textures[i] : -1;
        // The page field is 16 bits wide and takes the low half of the texture id. A missing
        // texture, -1, comes out as page -1.
        e->page = static_cast<int16_t>(id & 0xFFFF);
        // The raw pointer stays valid when ownedEntries grows, because the vector moves the owning
        // pointers and not the entries themselves.
        pageEntries.push_back(e.get());
        ownedEntries.push_back(std::move(e));
    }
    ownsPageEntries = true;
}

// Any frame number is accepted and wrapped, so frame 5 of a 4-frame sprite is frame 1. The result
// is -1 for vector sprites, for sprites without frames and for frames without a page entry or
// texture.
int64_t CSprite::GetTexture(int32_t frame) const {
    if (kind == SPRITE_KIND_VECTOR || frameCount < 1) return -1;
    const auto f = static_cast<size_t>(Wrap(frame, frameCount));
    if (OnTexturePages()) {
        TPageEntry* e = f < pageEntries.size() ? pageEntries[f] : nullptr;
        return e != nullptr ? GR_TPE_Register(e) : -1;
    }
    return f < textures.size() ? textures[f] : -1;
}

TBitmap* CSprite::GetFrameBitmap(int32_t frame) const {
    // The frame number is not wrapped here, unlike in GetTexture: one out of range gives null.
    if (kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= frameCount ||
        static_cast<size_t>(frame) >= frameBitmaps.size())
        return nullptr;
    return frameBitmaps[static_cast<size_t>(frame)]->CreateTBitmap();
}

// The result is a new array of left, top, right and bottom that the caller releases with delete[].
// It is never null; a frame that cannot be measured gives four zeros.
int32_t* CSprite::GetFrameBounds(int32_t frame) const {
    auto* out = new int32_t[4]{0, 0, 0, 0};
    if (frame < 0 || frame >= frameCount) return out;
    const auto f = static_cast<size_t>(frame);
    // Page entries come before the pixels, including those BuildTexturePageEntries made. Right and
    // bottom are offset plus size, one past the last pixel: a full 32 by 32 frame gives 0, 0, 32,
    // 32.
    if (!pageEntries.empty()) {
        const TPageEntry* e = f < pageEntries.size() ? pageEntries[f] : nullptr;
        if (e != nullptr) {
            out[0] = e->xOffset;
            out[1] = e->yOffset;
            out[2] = e->xOffset + e->w;
            out[3] = e->yOffset + e->h;
        }
        return out;
    }
    if (kind == SPRITE_KIND_VECTOR) {
        // The frame's bounds in pixels, truncated.
        if (vector != nullptr && f < vector->header.frames.size()) {
            const VectorFrame& b = vector->header.frames[f];
            const float edges[4] = {b.left, b.top, b.right, b.bottom};
            for (int i = 0; i < 4; ++i)
                if (!TruncInt(edges[i], &out[i])) out[i] = 0;
        }
        return out;
    }
    if (f >= frameBitmaps.size()) return out;
    // The box is allocated by the bitmap, so it is copied into the caller's array and freed here;
    // when there is none the zeros stand.
    int32_t* box = frameBitmaps[f]->GetBoundingBox();
    if (box != nullptr) {
        std::memcpy(out, box, 4 * sizeof(int32_t));
        MEM_FREE(box);
    }
    return out;
}

// ============================================================ box and masks

void CSprite::ComputeCullRadius() {
    // The radius is the distance from the origin to the farthest frame corner, rounded up, for the
    // unscaled sprite. With 32 by 32 pixels and the origin at 16, 16 it is the root of 512, 22.6,
    // so 23.
    float best = 0.0f;
    for (int32_t cx : {0, width}) {
        for (int32_t cy : {0, height}) {
            const int64_t dx = int64_t{cx} - xOrigin, dy = int64_t{cy} - yOrigin;
            best = std::max(best, std::ceil(std::sqrt(static_cast<float>(dx * dx + dy * dy))));
        }
    }
    // The limit is tested as a float before the cast, since converting a value of 2^31 or more to
    // int32 is undefined.
    cullRadius = best < 2147483647.0f ? static_cast<int32_t>(best) : INT32_MAX;
}

void CSprite::ComputeBoundingBox() {
    // The radius depends on the size and origin and not on the box mode, so it is refreshed before
    // any of the early returns below.
    ComputeCullRadius();
    if (bboxMode == SPRITE_BBOX_MANUAL) return;
    if (!transparent || bboxMode == SPRITE_BBOX_FULL) {
        bboxLeft = 0;
        bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
        return;
    }
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    // Vector data is not read yet, and frames on texture pages or a skeleton
    // have no bitmaps to measure: those sprites keep their box.
    if (kind == SPRITE_KIND_VECTOR || frameBitmaps.empty()) return;
    // The search starts from an inverted box, left at the last column and right at 0, so the first
    // measured frame replaces it and later ones only widen it. The result is one box around the
    // visible parts of all the frames.
    int32_t l = width - 1, t = height - 1, r = 0, b = 0;
    for (const auto& bitmap : frameBitmaps) {
        int32_t* box = bitmap->GetBoundingBox();
        if (box == nullptr) continue;
        l = std::min(l, box[0]);
        t = std::min(t, box[1]);
        r = std::max(r, box[2]);
        b = std::max(b, box[3]);
        MEM_FREE(box);
    }
    bboxLeft = l;
    bboxTop = t;
    bboxRight = r;
    bboxBottom = b;
}

void CSprite::SetBBoxMode(int32_t mode) {
    // The cast turns negative modes into large numbers, so the one comparison refuses both ends of
    // the range.
    if (static_cast<uint32_t>(mode) > 2 || mode == bboxMode) return;
    bboxMode = mode;
    // Switching to manual leaves the present box as it is, as the starting point for SetBBox; the
    // other modes work it out again.
    ComputeBoundingBox();
}

void CSprite::SetBBox(const int32_t box[4]) {
    // The box can be set only in manual mode, so SetBBoxMode has to be called first. The values
    // are stored in the order left, top, right, bottom without being limited to the frame.
    if (bboxMode != SPRITE_BBOX_MANUAL) return;
    bboxLeft = box[0];
    bboxTop = box[1];
    bboxRight = box[2];
    bboxBottom = box[3];
}

void CSprite::SetPrecise(bool precise) {
    if (precise == preciseCollision) return;
    preciseCollision = precise;
    // Switching precision off also goes through here: BuildAlphaMasks drops the masks and stops,
    // and the collision tests then take the frame as solid.
    if (kind == SPRITE_KIND_BITMAP) BuildAlphaMasks();
}

void CSprite::BuildAlphaMasks() {
    FreeMasks();
    // Without precise collision, or for an opaque sprite, no masks are kept.
    if (!preciseCollision || !transparent) return;
    if (frameCount < 1 || kind != SPRITE_KIND_BITMAP || OnTexturePages() || frameBitmaps.empty()) return;
    const size_t count = std::min(frameBitmaps.size(), static_cast<size_t>(frameCount));
    masks.resize(count);
    // Mask kind 0 with tolerance 0 makes every pixel that is not fully transparent solid.
    for (size_t i = 0; i < count; ++i) BuildMask(nullptr, &masks[i], frameBitmaps[i].get(), 0, 0, 0);
}

void CSprite::CollisionMask(bool separate, int32_t boxKind, const int32_t box[4], int32_t maskKind, int32_t tolerance) {
    if (kind == SPRITE_KIND_VECTOR || kind == SPRITE_KIND_SKELETON) return;
    FreeMasks();
    if (OnTexturePages()) return;
    // Kinds 0 and 1 both take the full frame and 2 takes the caller's box, so box is read for kind
    // 2 alone. Any other kind keeps the box the sprite has. The box has to be settled before the
    // masks, because the shaped mask kinds are drawn inside it.
    if (boxKind == 0 || boxKind == 1) {
        bboxLeft = 0;
        bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    } else if (boxKind == 2) {
        // Each edge is limited to the frame. The inner maximum keeps the upper limit from falling
        // below the lower one, which std::clamp does not allow, when a size is 0.
        bboxLeft = std::clamp(box[0], 0, std::max(width - 1, 0));
        bboxRight = std::clamp(box[2], 0, std::max(width - 1, 0));
        bboxTop = std::clamp(box[1], 0, std::max(height - 1, 0));
        bboxBottom = std::clamp(box[3], 0, std::max(height - 1, 0));
    }
    if (frameCount < 1) return;
    const size_t count = frameBitmaps.empty() ? 0 : static_cast<size_t>(frameCount);
    masks.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const CBitmap32* bitmap = i < frameBitmaps.size() ? frameBitmaps[i].get() : nullptr;
        // With separate clear, each later mask also takes in the solid pixels of the first frame.
        // Mask 0 is therefore built first and merges nothing itself.
        const std::vector<uint8_t>* merge = separate || i == 0 ? nullptr : &masks[0];
        BuildMask(merge, &masks[i], bitmap, boxKind, maskKind, tolerance);
    }
}

void CSprite::BuildMask(const std::vector<uint8_t>* merge, std::vector<uint8_t>* mask, const CBitmap32* bitmap,
                        int32_t /*boxKind: the box is already set*/, int32_t maskKind, int32_t tolerance) const {
    const size_t w = static_cast<size_t>(std::max(width, 0)), h = static_cast<size_t>(std::max(height, 0));
    // The mask always gets exactly width * height bytes, row by row, starting empty. The collision
    // tests treat a mask of any other size as having no solid pixel.
    mask->assign(w * h, 0);
    if (maskKind == 0) {
        if (bitmap != nullptr && bitmap->IsValid()) {
            const size_t bw = static_cast<size_t>(bitmap->GetWidth()), bh = static_cast<size_t>(bitmap->GetHeight());
            const uint32_t* px = bitmap->Pixels();
            // Only the area shared by frame and bitmap is read; frame pixels the bitmap does not
            // reach stay empty.
            for (size_t y = 0; y < std::min(h, bh); ++y) {
                for (size_t x = 0; x < std::min(w, bw); ++x) {
                    // Alpha is the top byte of the pixel and must exceed the tolerance: with 128,
                    // a pixel of alpha 128 is empty and one of 129 is solid.
                    const auto alpha = static_cast<int32_t>(px[y * bw + x] >> 24);
                    (*mask)[y * w + x] = alpha > tolerance ? 1 : 0;
                }
            }
        }
    } else if (maskKind >= 1 && maskKind <= 3) {
        // Kinds 1, 2 and 3 fill the box, the ellipse in it and the diamond in it, whatever the
        // pixels are. The loops are cut to the frame because the box itself may reach beyond it.
        const int32_t l = std::max(bboxLeft, 0), t = std::max(bboxTop, 0);
        const int32_t r = std::min(bboxRight, width - 1), b = std::min(bboxBottom, height - 1);
        const int32_t cx = (bboxLeft + bboxRight) / 2, cy = (bboxTop + bboxBottom) / 2;
        // The added half pixel lets the outermost pixels on the centre lines count. For a box of
        // 0..30 the centre is 15 and the radius 15.5, so column 0 gives 15 / 15.5 = 0.97, which is
        // inside.
        const float rx = static_cast<float>(cx - bboxLeft) + 0.5f, ry = static_cast<float>(cy - bboxTop) + 0.5f;
        for (int32_t y = t; y <= b; ++y) {
            for (int32_t x = l; x <= r; ++x) {
                bool solid = true;
                if (maskKind != 1) {
                    // An inverted box can give a radius of zero or less, which must not reach the
                    // divisions below.
                    if (!(rx > 0.0f && ry > 0.0f)) {
                        solid = false;
                    } else {
                        const float qx = static_cast<float>(x - cx) / rx, qy = static_cast<float>(y - cy) / ry;
                        solid = maskKind == 2 ? qx * qx + qy * qy < 1.0f : std::fabs(qx) + std::fabs(qy) < 1.0f;
                    }
                }
                if (solid) (*mask)[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = 1;
            }
        }
    }
    if (merge != nullptr) {
        // Merging only adds solid pixels and never clears one.
        for (size_t i = 0; i < std::min(merge->size(), mask->size()); ++i) {
            if ((*merge)[i] != 0) (*mask)[i] = 1;
        }
    }
}

void CSprite::FreeMasks() { masks.clear(); }

const std::vector<uint8_t>* CSprite::MaskFor(int32_t frame) const {
    if (masks.empty()) return nullptr;
    // The number is wrapped by the count of masks and not of frames, so a single mask serves every
    // frame of the sprite.
    return &masks[static_cast<size_t>(Wrap(frame, MaskCount()))];
}

// ============================================================ collisions

namespace {

// How a test takes room pixels into one sprite's frame.
struct FrameMap {
    int32_t x, y;    // instance position
    int32_t ox, oy;  // origin
    float ix, iy;    // inverse scales (pairwise) or the scales (shapes)
    float s, c;      // turn
    int32_t width, height;
    const std::vector<uint8_t>* mask;  // null: the frame rectangle is solid

    // Whether frame pixel (px, py) is solid.
    bool Solid(int32_t px, int32_t py) const {
        if (px < 0 || py < 0 || px >= width || py >= height) return false;
        if (mask == nullptr) return true;
        const size_t at = static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px);
        // A mask of another size than the frame has no solid pixel.
        return mask->size() == static_cast<size_t>(width) * static_cast<size_t>(height) && (*mask)[at] != 0;
    }
};

// kOffset shifts by whole pixels in integers, for both sprites at scale 1 and angle 0. kScaled
// adds the inverse scales and still maps x and y independently. kTurned makes each frame
// coordinate depend on both room coordinates.
enum class PairMapping { kOffset, kScaled, kTurned };

// One sprite's side of the pairwise walk. The mapping truncates toward zero
// the double-precision products of the single-precision factors; what
// depends on the column alone (the whole px unturned, dx * c and dx * s
// turned) is formed once per column, by the same operations in the same
// order as per pixel, so the results are the same bits.
struct PairSide {
    // The map is held by reference and has to outlive this object; the mask pointer is taken once
    // at construction.
    const FrameMap& m;
    PairMapping kind;
    const uint8_t* bits;     // the mask's bytes; null: the frame rectangle is solid
    bool columnOut = false;  // no pixel of the column lies inside the frame
    int32_t px = 0;
    double cx = 0, sx = 0;

    PairSide(const FrameMap& map, PairMapping k)
        : m(map), kind(k), bits(map.mask != nullptr ? map.mask->data() : nullptr) {}

    // A mask of another size than the frame has no solid pixel.
    bool Usable() const {
        // Solid indexes the bytes without looking at their size, so this has to be asked once
        // before the walk begins.
        return m.mask == nullptr || m.mask->size() == static_cast<size_t>(m.width) * static_cast<size_t>(m.height);
    }

    // Prepares one room column and must be called before Solid for that column. When it sets
    // columnOut, px may be meaningless and Solid must not be called.
    void Column(int64_t x) {
        if (kind == PairMapping::kTurned) {
            const double dx = static_cast<double>(x - m.x);
            // In a turned frame the row also moves the frame's x, so a column cannot be ruled out
            // here; columnOut stays false and Solid checks both coordinates.
            cx = dx * m.c;
            sx = dx * m.s;
            return;
        }
        if (kind == PairMapping::kOffset) {
            const int64_t q = m.ox + x - m.x;
            columnOut = q < 0 || q >= m.width;
            px = static_cast<int32_t>(q);
            return;
        }
        const double dx = static_cast<double>(x - m.x);
        // Truncation lets values just below 0 land in column 0: at scale 2 with origin 0, one room
        // pixel left of the instance gives -0.5 and so column 0. The shape tests round down and
        // get -1, outside the frame, so the two mappings are not interchangeable.
        columnOut = !TruncInt(dx * m.ix + m.ox, &px) || px < 0 || px >= m.width;
    }

    bool Solid(int64_t y) const {
        int32_t qx = px, qy;
        if (kind == PairMapping::kOffset) {
            const int64_t q = m.oy + y - m.y;
            if (q < 0 || q >= m.height) return false;
            qy = static_cast<int32_t>(q);
        } else {
            const double dy = static_cast<double>(y - m.y);
            if (kind == PairMapping::kTurned) {
                // Undoes the instance's transform backwards: the turn, then the scale, then the
                // shift by the origin. At 90 degrees, s is -1 and c about 0, so a pixel 10 above
                // the instance (dy = -10) maps to 10 right of the origin at scale 1.
                if (!TruncInt((cx + dy * m.s) * m.ix + m.ox, &qx) || !TruncInt((dy * m.c - sx) * m.iy + m.oy, &qy))
                    return false;
                if (qx < 0 || qx >= m.width) return false;
            } else if (!TruncInt(dy * m.iy + m.oy, &qy)) {
                return false;
            }
            if (qy < 0 || qy >= m.height) return false;
        }
        return bits == nullptr ||
               bits[static_cast<size_t>(qy) * static_cast<size_t>(m.width) + static_cast<size_t>(qx)] != 0;
    }
};

// The shape tests' mapping: floor after single precision. dx, dy may be
// fractional (the segment walk).
bool ShapeSolid(const FrameMap& m, bool turned, double dx, double dy) {
    double fx, fy;
    if (turned) {
        // Here ix and iy hold the scales themselves and are divided by. A scale of 0 gives
        // infinity or NaN, which FloorInt refuses, so such an instance has no solid pixel.
        fx = (dy * m.s + dx * m.c) / m.ix + m.ox;
        fy = (dy * m.c - dx * m.s) / m.iy + m.oy;
    } else {
        fx = dx / m.ix + m.ox;
        fy = dy / m.iy + m.oy;
    }
    int32_t px, py;
    if (!FloorInt(fx, &px) || !FloorInt(fy, &py)) return false;
    return m.Solid(px, py);
}

// Tiny angles take the direct path of the shape tests. Full turns are not reduced, so 360 counts
// as turned.
bool Unturned(float angle) { return std::fabs(angle) < 0.0001f; }

}  // namespace

bool CSprite::PreciseCollision(int32_t frame1, const SpriteBox& box1, int32_t x1, int32_t y1, float xscale1,
                               float yscale1, float angle1, const CSprite* other, int32_t frame2, const SpriteBox& box2,
                               int32_t x2, int32_t y2, float xscale2, float yscale2, float angle2) const {
    ProfilerSite site(PROFILE_PHASE, 3);
    if (other == nullptr || frameCount <= 0 || other->frameCount <= 0) return false;
    int64_t area[4];
    // The boxes are in room pixels and limit the walk, so solid pixels outside either box are
    // never found.
    if (!Intersect(box1, box2, area)) return false;
    // The pairwise mapping multiplies, so it is given the reciprocals of the scales. A scale of 0
    // becomes infinity, whose products TruncInt refuses.
    FrameMap a{x1, y1, xOrigin, yOrigin, 1.0f / xscale1, 1.0f / yscale1, 0.0f, 1.0f, width, height, MaskFor(frame1)};
    FrameMap b{x2,   y2,   other->xOrigin, other->yOrigin, 1.0f / xscale2,        1.0f / yscale2,
               0.0f, 1.0f, other->width,   other->height,  other->MaskFor(frame2)};
    PairMapping kind = PairMapping::kScaled;
    // Both sprites go through the same mapping, so one turned partner puts the other on the turned
    // path as well, with an angle of 0. The test is for exactly 0, without the tolerance of the
    // shape tests.
    if (angle1 != 0.0f || angle2 != 0.0f) {
        kind = PairMapping::kTurned;
        Turn(angle1, &a.s, &a.c);
        Turn(angle2, &b.s, &b.c);
    } else if (xscale1 == 1.0f && yscale1 == 1.0f && xscale2 == 1.0f && yscale2 == 1.0f) {
        kind = PairMapping::kOffset;
    }
    PairSide one(a, kind), two(b, kind);
    if (!one.Usable() || !two.Usable()) return false;
    // Columns form the outer loop so that Column's work is done once per column for each sprite.
    // The first pixel solid in both ends the walk; a miss visits the whole overlap apart from
    // columns ruled out.
    for (int64_t x = area[0]; x <= area[2]; ++x) {
        one.Column(x);
        if (one.columnOut) continue;
        two.Column(x);
        if (two.columnOut) continue;
        for (int64_t y = area[1]; y <= area[3]; ++y) {
            if (one.Solid(y) && two.Solid(y)) return true;
        }
    }
    return false;
}

bool CSprite::CollisionPoint(int32_t frame, const SpriteBox&, int32_t x, int32_t y, float xscale, float yscale,
                             float angle, int32_t px, int32_t py) const {
    if (frameCount <= 0) return false;
    // Without masks the answer is yes for any point, so the test against the instance's box has to
    // happen before this call.
    if (masks.empty()) return true;
    FrameMap m{x, y, xOrigin, yOrigin, xscale, yscale, 0.0f, 1.0f, width, height, MaskFor(frame)};
    const bool turned = !Unturned(angle);
    if (turned) Turn(angle, &m.s, &m.c);
    return ShapeSolid(m, turned, static_cast<double>(int64_t{px} - x), static_cast<double>(int64_t{py} - y));
}

namespace {

// The rectangle and ellipse tests' common walk over the area, x outer, y
// inner; inside(x, y) filters the pixels that take part.
template <typename Inside>
bool AreaHits(const FrameMap& m, bool shortcut, bool turned, const int64_t area[4], Inside inside) {
    for (int64_t x = area[0]; x <= area[2]; ++x) {
        for (int64_t y = area[1]; y <= area[3]; ++y) {
            if (!inside(x, y)) continue;
            // At scale 1 without a turn the frame pixel is a plain offset, so the floating-point
            // mapping can be left out.
            if (shortcut) {
                const int64_t qx = m.ox + x - m.x, qy = m.oy + y - m.y;
                // The range is checked on the 64-bit values before they are narrowed; a distant
                // pixel could otherwise wrap into the frame.
                if (qx >= 0 && qy >= 0 && qx < m.width && qy < m.height &&
                    m.Solid(static_cast<int32_t>(qx), static_cast<int32_t>(qy)))
                    return true;
            } else if (ShapeSolid(m, turned, static_cast<double>(x - m.x), static_cast<double>(y - m.y))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool CSprite::CollisionRectangle(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                                 float angle, const SpriteBox& rect) const {
    if (frameCount <= 0) return false;
    // Without masks the boxes are not compared here at all, so the caller must already know that
    // they overlap.
    if (masks.empty()) return true;
    int64_t area[4];
    if (!Intersect(box, rect, area)) return false;
    FrameMap m{x, y, xOrigin, yOrigin, xscale, yscale, 0.0f, 1.0f, width, height, MaskFor(frame)};
    const bool turned = !Unturned(angle);
    if (turned) Turn(angle, &m.s, &m.c);
    const bool shortcut = xscale == 1.0f && yscale == 1.0f && !turned;
    return AreaHits(m, shortcut, turned, area, [](int64_t, int64_t) { return true; });
}

bool CSprite::CollisionEllipse(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                               float angle, const SpriteBox& rect) const {
    if (frameCount <= 0) return false;
    if (masks.empty()) return true;
    int64_t area[4];
    if (!Intersect(box, rect, area)) return false;
    // Centre and radii are halved in integers. A rectangle of 10..20 has centre 15 and radius 5,
    // so column 10 gives (-5 / 5) squared = 1 and takes part only on the centre row.
    const int64_t cx = (int64_t{rect.left} + rect.right) / 2, cy = (int64_t{rect.top} + rect.bottom) / 2;
    const auto rx = static_cast<float>((int64_t{rect.right} - rect.left) / 2);
    const auto ry = static_cast<float>((int64_t{rect.bottom} - rect.top) / 2);
    // A radius of 0 admits only the centre line on that axis.
    auto term = [](int64_t d, float radius) {
        if (radius == 0.0f) return d == 0 ? 0.0 : INFINITY;
        const double q = static_cast<double>(d) / radius;
        return q * q;
    };
    FrameMap m{x, y, xOrigin, yOrigin, xscale, yscale, 0.0f, 1.0f, width, height, MaskFor(frame)};
    const bool turned = !Unturned(angle);
    if (turned) Turn(angle, &m.s, &m.c);
    const bool shortcut = xscale == 1.0f && yscale == 1.0f && !turned;
    // The walk covers only the overlap of the instance's box and the rectangle, and the filter
    // then drops the corners outside the ellipse. An infinite term can never pass the comparison
    // with 1.
    return AreaHits(m, shortcut, turned, area,
                    [&](int64_t px, int64_t py) { return term(px - cx, rx) + term(py - cy, ry) <= 1.0; });
}

bool CSprite::CollisionLine(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, int32_t lx1, int32_t ly1, int32_t lx2, int32_t ly2) const {
    if (frameCount <= 0) return false;
    if (masks.empty()) return true;
    // A level or upright line, or a single point, is a rectangle one pixel thick. Taking these out
    // here also keeps both spans nonzero for the slope divisions below.
    if (lx1 == lx2 || ly1 == ly2) {
        return CollisionRectangle(
            frame, box, x, y, xscale, yscale, angle,
            SpriteBox{std::min(lx1, lx2), std::min(ly1, ly2), std::max(lx1, lx2), std::max(ly1, ly2)});
    }
    FrameMap m{x, y, xOrigin, yOrigin, xscale, yscale, 0.0f, 1.0f, width, height, MaskFor(frame)};
    // The turned mapping is used at every angle here, so the direct path for tiny angles does not
    // apply to sloping lines.
    Turn(angle, &m.s, &m.c);
    const int64_t adx = std::llabs(int64_t{lx2} - lx1), ady = std::llabs(int64_t{ly2} - ly1);
    // The walk steps along the longer span, which keeps the other coordinate from moving more than
    // one pixel per step. A single loop on the shorter span would leave gaps in the line.
    if (adx < ady) {
        // Steep: one step per row.
        const bool firstLow = ly1 < ly2;
        // The ends are ordered so that the loop counts upwards, and the x values are swapped with
        // them to keep the line the same.
        const int64_t ylo = firstLow ? ly1 : ly2, yhi = firstLow ? ly2 : ly1;
        const int64_t xlo = firstLow ? lx1 : lx2, xhi = firstLow ? lx2 : lx1;
        const float k = static_cast<float>(xhi - xlo) / static_cast<float>(yhi - ylo);
        // Only the rows are cut to the instance's box; a column beyond the frame is turned away by
        // the mapping.
        for (int64_t py = std::max<int64_t>(box.top, ylo); py <= std::min<int64_t>(box.bottom, yhi); ++py) {
            // The column keeps its fraction until ShapeSolid rounds it down in the frame. From 0,
            // 0 to 2, 4 the slope is 0.5, and row 3 is tested at column 1.5.
            const double px = static_cast<double>(xlo) + static_cast<double>(py - ylo) * k;
            if (ShapeSolid(m, true, px - x, static_cast<double>(py - y))) return true;
        }
        return false;
    }
    // Lines at exactly 45 degrees also come here, with a slope of 1 or -1. This is the same walk
    // with the axes exchanged, one step per column.
    const bool firstLeft = lx1 < lx2;
    const int64_t xlo = firstLeft ? lx1 : lx2, xhi = firstLeft ? lx2 : lx1;
    const int64_t ylo = firstLeft ? ly1 : ly2, yhi = firstLeft ? ly2 : ly1;
    const float k = static_cast<float>(yhi - ylo) / static_cast<float>(xhi - xlo);
    for (int64_t px = std::max<int64_t>(box.left, xlo); px <= std::min<int64_t>(box.right, xhi); ++px) {
        const double py = static_cast<double>(ylo) + static_cast<double>(px - xlo) * k;
        if (ShapeSolid(m, true, static_cast<double>(px - x), py - y)) return true;
    }
    return false;
}
