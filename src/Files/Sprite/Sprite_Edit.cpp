// Sprite editing at run time: copies, frames read back from the texture
// pages, frames from captured pixels, merging and alpha from another sprite.
//
// These work on the frame bitmaps that run-time sprites own. A sprite whose
// frames live on texture pages (OnTexturePages) has none: it is copied by
// sharing its page entries, and the operations that change bitmaps in place
// refuse it until it has been duplicated (read back).
#include <cstring>
#include <memory>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsBitmapSprite(const CSprite& s) { return s.kind == SPRITE_KIND_BITMAP; }

// The frame a capture makes: its alpha kept, or opaque, the key colour
// removed when transparent; null when the capture cannot be used.
std::unique_ptr<CBitmap32> FrameFrom(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha) {
    if (bitmap == nullptr) return nullptr;
    auto frame = std::make_unique<CBitmap32>();
    if (keepAlpha)
        frame->InitFromTBitmap32(bitmap, transparent, smooth);
    else
        frame->InitFromTBitmap(bitmap, transparent, smooth);
    if (!frame->IsValid()) return nullptr;
    return frame;
}

void Refuse(const char* builtin, const char* which) {
    const std::string text = std::string(builtin) + "() requires the " + which + " sprite to have been duplicated";
    Error_ReportNonFatal(text.c_str());
}

// One frame read back from its page: the entry's full image, transparent
// black around the stored rectangle. Null when the entry is missing, its
// rectangle leaves the page or the full image, or the read fails.
std::unique_ptr<CBitmap32> ReadFrame(const TPageEntry* e) {
    if (e == nullptr) return nullptr;
    const TextureSlot* slot = GR_Texture_GetSlot(e->page);
    DeviceTexture* page = GR_Texture_GetDeviceTexture(e->page);
    if (slot == nullptr || page == nullptr) return nullptr;
    const int32_t x = e->x, y = e->y, w = e->w, h = e->h, ox = e->xOffset, oy = e->yOffset;
    const int32_t fullW = e->boundingWidth, fullH = e->boundingHeight;
    if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > slot->width || y + h > slot->height) return nullptr;
    if (ox < 0 || oy < 0 || ox + w > fullW || oy + h > fullH) return nullptr;
    uint32_t* rows = GR_D3D_ReadTextureRegion(page, x, y, w, h);
    if (rows == nullptr) return nullptr;
    TBitmap image;
    image.SetPixelFormat(kBitmapFormat32);
    image.SetWidth(fullW);
    image.SetHeight(fullH);
    // The words 0xAARRGGBB land as the bytes B, G, R, A the 32-bit format holds.
    for (int32_t row = 0; row < h; ++row) {
        uint8_t* line = nullptr;
        int32_t stride = 0;
        image.GetScanLine(oy + row, &line, &stride);
        if (line != nullptr)
            std::memcpy(line + static_cast<size_t>(ox) * 4, rows + static_cast<size_t>(row) * static_cast<size_t>(w),
                        static_cast<size_t>(w) * 4);
    }
    MEM_FREE(rows);
    auto frame = std::make_unique<CBitmap32>();
    frame->InitFromTBitmap32(&image, false, false);
    if (!frame->IsValid()) return nullptr;
    return frame;
}

}  // namespace

void CSprite::Assign(const CSprite& source) {
    if (&source == this || !IsBitmapSprite(source)) return;
    Clear();
    width = source.width;
    height = source.height;
    bboxLeft = source.bboxLeft;
    bboxTop = source.bboxTop;
    bboxRight = source.bboxRight;
    bboxBottom = source.bboxBottom;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    bboxMode = source.bboxMode;
    preciseCollision = source.preciseCollision;
    xOrigin = source.xOrigin;
    yOrigin = source.yOrigin;
    frameCount = source.frameCount;
    cullRadius = source.cullRadius;
    // The entries point into the asset block, which outlives both sprites.
    if (source.OnTexturePages()) pageEntries = source.pageEntries;
    for (const auto& bitmap : source.frameBitmaps) {
        auto copy = std::make_unique<CBitmap32>();
        copy->InitCopy(*bitmap);
        frameBitmaps.push_back(std::move(copy));
    }
    CreateTextures();
    if (!source.OnTexturePages()) BuildTexturePageEntries();
    BuildAlphaMasks();
}

bool CSprite::ReadBackFrames() {
    if (!IsBitmapSprite(*this)) return false;
    frameBitmaps.clear();
    for (int32_t f = 0; f < frameCount; ++f) {
        const TPageEntry* e =
            static_cast<size_t>(f) < pageEntries.size() ? pageEntries[static_cast<size_t>(f)] : nullptr;
        std::unique_ptr<CBitmap32> frame = ReadFrame(e);
        if (frame == nullptr) return false;
        frameBitmaps.push_back(std::move(frame));
    }
    return true;
}

bool CSprite::CreateFromBitmap(const TBitmap* bitmap, bool precise, bool transp, bool smoothEdges, bool preloadTextures,
                               int32_t xorig, int32_t yorig, bool keepAlpha) {
    std::unique_ptr<CBitmap32> frame = FrameFrom(bitmap, transp, smoothEdges, keepAlpha);
    if (frame == nullptr) return false;
    Clear();
    frameCount = 1;
    width = frame->GetWidth();
    height = frame->GetHeight();
    preciseCollision = precise;
    transparent = transp;
    smooth = smoothEdges;
    preload = preloadTextures;
    xOrigin = xorig;
    yOrigin = yorig;
    bboxMode = SPRITE_BBOX_AUTOMATIC;
    frameBitmaps.push_back(std::move(frame));
    CreateTextures();
    BuildTexturePageEntries();
    ComputeBoundingBox();
    BuildAlphaMasks();
    return true;
}

bool CSprite::AddFromBitmap(const TBitmap* bitmap, bool transp, bool smoothEdges, bool keepAlpha, const char* builtin) {
    if (!IsBitmapSprite(*this)) return false;
    if (OnTexturePages()) {
        Refuse(builtin, "destination");
        return false;
    }
    std::unique_ptr<CBitmap32> frame = FrameFrom(bitmap, transp, smoothEdges, keepAlpha);
    if (frame == nullptr) return false;
    if (frameCount == 0) {
        width = frame->GetWidth();
        height = frame->GetHeight();
    }
    frame->Stretch(width, height);
    frameBitmaps.push_back(std::move(frame));
    ++frameCount;
    CreateTextures();
    BuildTexturePageEntries();
    ComputeBoundingBox();
    BuildAlphaMasks();
    return true;
}

void CSprite::Merge(const CSprite& source) {
    if (!IsBitmapSprite(*this) || !IsBitmapSprite(source)) return;
    if (OnTexturePages()) return Refuse("sprite_merge", "destination");
    if (source.OnTexturePages()) return Refuse("sprite_merge", "source");
    if (frameCount == 0) {
        width = source.width;
        height = source.height;
    }
    // Read once: merging a sprite with itself appends each frame once.
    const size_t count = source.frameBitmaps.size();
    for (size_t i = 0; i < count; ++i) {
        auto copy = std::make_unique<CBitmap32>();
        copy->InitCopy(*source.frameBitmaps[i]);
        copy->Stretch(width, height);
        frameBitmaps.push_back(std::move(copy));
    }
    frameCount += static_cast<int32_t>(count);
    CreateTextures();
    BuildTexturePageEntries();
    ComputeBoundingBox();
    BuildAlphaMasks();
}

void CSprite::SetAlphaFromSprite(const CSprite& source) {
    if (!IsBitmapSprite(*this) || !IsBitmapSprite(source) || source.frameCount < 1) return;
    if (OnTexturePages()) return Refuse("sprite_set_alpha_from_sprite", "destination");
    if (source.OnTexturePages()) return Refuse("sprite_set_alpha_from_sprite", "source");
    const size_t count = source.frameBitmaps.size();
    if (count == 0) return;
    for (size_t i = 0; i < frameBitmaps.size(); ++i)
        frameBitmaps[i]->SetAlphaFromBrightness(*source.frameBitmaps[i % count]);
    CreateTextures();
    BuildTexturePageEntries();
}
