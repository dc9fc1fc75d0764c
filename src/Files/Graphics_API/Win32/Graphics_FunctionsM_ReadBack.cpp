// Pixel read-back and copies: the back buffer or slot 0's surface into
// memory, a texture's rectangle into memory and back, rectangles between
// render-target textures, and a surface's rectangle as a bitmap.
//
// Render targets are never read or written in place: their drawing surface
// is read into the caller's block, or written from it, by the device's own
// copies, so surfaces can stay multisampled. A render target's texture is
// marked dirty after a write, so its next bind takes the new pixels. The
// device layer has one pool: a texture that is not a render target is read
// and written directly (its system copy kept in step where it has one).
#include <algorithm>
#include <cstring>

#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM_Internal.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

using surfacedetail::Flush;
using surfacedetail::NewBlock;

namespace {

void Ensure(DeviceTexture* t) {
    if (t && !t->texture && GR_D3D_TexturesOnDemand()) GR_D3D_EnsureTexture(t);
}

// The part of (x, y, width, height) inside a w x h area, x and y at least 0;
// false when empty. Works in 64 bits so no sum wraps.
bool Cut(int32_t x, int32_t y, int32_t width, int32_t height, int32_t w, int32_t h, int32_t* cw, int32_t* ch) {
    const int64_t rw = std::min<int64_t>(width, int64_t{w} - x), rh = std::min<int64_t>(height, int64_t{h} - y);
    if (rw < 1 || rh < 1) return false;
    *cw = static_cast<int32_t>(rw);
    *ch = static_cast<int32_t>(rh);
    return true;
}

}  // namespace

uint32_t* GR_D3D_GrabBackBuffer(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t* width,
                                int32_t* height) {
    Flush();
    x = std::max(x, 0);
    y = std::max(y, 0);
    int32_t w = 0, h = 0;
    if (!Cut(x, y, *width, *height, limitWidth, limitHeight, &w, &h)) return nullptr;
    if (!Graphics_HasDevice()) return nullptr;
    uint64_t source = 0;
    int32_t sw = 0, sh = 0;
    if (DeviceTexture* t = GR_D3D_GetRenderTarget(0)) {
        Ensure(t);
        if (!t->drawingSurface) return nullptr;
        source = t->drawingSurface;
        sw = t->Width(), sh = t->Height();
    } else if (!Graphics_GetSurfaceSize(0, &sw, &sh)) {
        return nullptr;
    }
    if (!Cut(x, y, w, h, sw, sh, &w, &h)) return nullptr;
    *width = w;
    *height = h;
    uint32_t* block = NewBlock(w, h, false);
    if (!block) return nullptr;
    if (!Graphics_ReadSurface(source, x, y, w, h, block, w)) {
        MEM_FREE(block);
        return nullptr;
    }
    return block;
}

uint32_t* GR_D3D_ReadTexture(DeviceTexture* t, int32_t x, int32_t y, int32_t width, int32_t height) {
    Flush();
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (!t || width <= 0 || height <= 0 || !Graphics_HasDevice()) return nullptr;
    Ensure(t);
    int32_t rw = 0, rh = 0;
    if (!Cut(x, y, width, height, t->Width(), t->Height(), &rw, &rh)) return nullptr;
    uint32_t* block = NewBlock(width, height, true);
    if (!block) return nullptr;
    // The readable part lands at the block's top-left, rows width words apart.
    const bool ok = t->drawingSurface ? Graphics_ReadSurface(t->drawingSurface, x, y, rw, rh, block, width)
                                      : Graphics_ReadTextureRect(t->texture, x, y, rw, rh, block, width);
    if (!ok) {
        MEM_FREE(block);
        return nullptr;
    }
    return block;
}

uint32_t* GR_D3D_ReadTextureRegion(DeviceTexture* t, int32_t x, int32_t y, int32_t width, int32_t height) {
    return GR_D3D_ReadTexture(t, x, y, width, height);
}

void GR_D3D_WriteTexture(const uint32_t* pixels, DeviceTexture* t, int32_t x, int32_t y, int32_t width,
                         int32_t height) {
    Flush();
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (!pixels || !t || width < 1 || height < 1 || !Graphics_HasDevice()) return;
    Ensure(t);
    int32_t ww = 0, wh = 0;
    if (!Cut(x, y, width, height, t->Width(), t->Height(), &ww, &wh)) return;
    if (t->drawingSurface) {
        if (Graphics_WriteSurface(t->drawingSurface, x, y, ww, wh, pixels, width)) t->flags |= kTextureDirty;
        return;
    }
    // 32-bit pixels go only into a texture that keeps 32-bit words.
    if (t->format == kTextureFormatA4R4G4B4) return;
    if (t->systemCopy) {
        const size_t tw = static_cast<size_t>(t->Width());
        for (int32_t row = 0; row < wh; ++row)
            std::memcpy(t->systemCopy + ((static_cast<size_t>(y + row)) * tw + static_cast<size_t>(x)) * 4,
                        pixels + static_cast<size_t>(row) * static_cast<size_t>(width), static_cast<size_t>(ww) * 4);
        GR_D3D_UpdateTextureRect(t, x, y, ww, wh);
    } else if (t->texture) {
        Graphics_UploadTexture(t->texture, 0, x, y, ww, wh, pixels, width * 4);
    }
}

void GR_D3D_CopyTextureRect(DeviceTexture* dest, int32_t dx, int32_t dy, DeviceTexture* source, int32_t sx,
                            int32_t sy, int32_t width, int32_t height) {
    Ensure(dest);
    Ensure(source);
    Flush();
    if (!dest || !source || !dest->drawingSurface || !source->drawingSurface) return;
    int64_t w = width, h = height, dX = dx, dY = dy, sX = sx, sY = sy;
    // A negative source offset moves the destination; a negative destination
    // offset moves the source; both shrink the rectangle.
    if (sX < 0) dX -= sX, w += sX, sX = 0;
    if (sY < 0) dY -= sY, h += sY, sY = 0;
    if (dX < 0) sX -= dX, w += dX, dX = 0;
    if (dY < 0) sY -= dY, h += dY, dY = 0;
    w = std::min({w, int64_t{dest->Width()} - dX, int64_t{source->Width()} - sX});
    h = std::min({h, int64_t{dest->Height()} - dY, int64_t{source->Height()} - sY});
    if (w < 1 || h < 1) return;
    // Within one texture, overlapping rectangles are refused: a blit of one
    // framebuffer onto itself has no defined result where they meet.
    if (dest == source && dX < sX + w && sX < dX + w && dY < sY + h && sY < dY + h) return;
    const int32_t from[4] = {int32_t(sX), int32_t(sY), int32_t(w), int32_t(h)};
    const int32_t to[4] = {int32_t(dX), int32_t(dY), int32_t(w), int32_t(h)};
    if (Graphics_StretchRect(source->drawingSurface, from, dest->drawingSurface, to, true)) dest->flags |= kTextureDirty;
}

TBitmap* GR_Surface_GrabBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    const Surface* s = GR_Surface_Find(id);
    const GR_SurfaceHost& host = surfacedetail::Host();
    if (!Graphics_HasDevice() || !s || s->textureId < 0 || !host.textureDevice) return nullptr;
    DeviceTexture* t = host.textureDevice(s->textureId);
    if (!t) return nullptr;
    Flush();
    uint32_t* block = GR_D3D_ReadTexture(t, x, y, width, height);
    if (!block) return nullptr;
    TBitmap* b = TBitmap_Create();
    b->SetPixelFormat(kBitmapFormat32);
    b->SetWidth(width);
    b->SetHeight(height);
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* line = nullptr;
        int32_t stride = 0;
        b->GetScanLine(row, &line, &stride);
        if (line)
            std::memcpy(line, block + static_cast<size_t>(row) * static_cast<size_t>(width),
                        static_cast<size_t>(width) * 4);
    }
    MEM_FREE(block);
    return b;
}
