// GIF reading from memory over giflib: the first image only.
//
// The file is read record by record up to the end of the first image, so
// nothing is allocated for the images after it, and every size is checked
// before anything is allocated for it.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Platform/MemoryManager.h"

namespace {

struct Source {
    const uint8_t* data;
    int64_t size;
    int64_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
    Source* s = static_cast<Source*>(gif->UserData);
    if (count <= 0) return 0;
    const int64_t n = std::min<int64_t>(count, s->size - s->position);
    std::memcpy(out, s->data + s->position, size_t(n));
    s->position += n;
    return int(n);
}

// An LZW code of w bits (w at most 12) stands for at most 2^w pixels, the
// size of the dictionary it indexes: a byte of image data codes at most
// 4096 * 8 / 12 pixels.
constexpr int64_t kLzwMostPixelsPerByte = 4096 * 8 / 12;
// What a screen may hold beyond what the file's image data could cover
// (pixels outside the first image are transparent): a megapixel.
constexpr int64_t kScreenAllowance = int64_t(1) << 20;

bool LzwCouldCode(int64_t pixels, int64_t bytes) { return pixels <= bytes * kLzwMostPixelsPerByte; }

// Reads the first image's rows into a new screen-sized block (*out), made
// only once the image's own header has been read. False on a read failure or
// a size beyond the limits (the file's, or the one above).
bool ReadFirstImage(GifFileType* gif, const Source& source, uint32_t** out, int32_t screenW, int32_t screenH) {
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return false;
        if (record == TERMINATE_RECORD_TYPE) return false;  // no image at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
            bool first = true;
            while (block) {
                if (first && code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4 && (block[1] & 1)) transparent = block[4];
                first = false;
                if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) != GIF_OK) return false;
        const GifImageDesc& d = gif->Image;
        if (d.Width < 1 || d.Height < 1 || d.Width > kImageMaxSide || d.Height > kImageMaxSide) return false;
        if (!LzwCouldCode(int64_t(d.Width) * d.Height, source.size - source.position)) {
            if (g_pDebugConsole)
                g_pDebugConsole->Output("GIF_Decode :: a %d x %d image cannot come from the %lld bytes after its header\n",
                                        d.Width, d.Height, static_cast<long long>(source.size - source.position));
            return false;
        }
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        const int mapCount = map ? map->ColorCount : 0;
        *out = static_cast<uint32_t*>(MEM_ALLOC_ZERO(int64_t(screenW) * screenH * 4));
        uint32_t* pixels = *out;
        GifPixelType* line = static_cast<GifPixelType*>(MEM_ALLOC(d.Width));
        // Interlaced images send their rows in four passes.
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        const int passes = d.Interlace ? 4 : 1;
        bool ok = true;
        for (int pass = 0; pass < passes && ok; ++pass) {
            const int start = d.Interlace ? kStart[pass] : 0;
            const int step = d.Interlace ? kStep[pass] : 1;
            for (int row = start; row < d.Height; row += step) {
                if (DGifGetLine(gif, line, d.Width) != GIF_OK) {
                    ok = false;
                    break;
                }
                const int64_t y = int64_t(d.Top) + row;
                if (y < 0 || y >= screenH) continue;
                uint32_t* dst = pixels + y * screenW;
                for (int col = 0; col < d.Width; ++col) {
                    const int64_t x = int64_t(d.Left) + col;
                    if (x >= screenW) break;
                    const int index = line[col];
                    if (index >= mapCount) continue;  // stays transparent
                    const GifColorType& c = map->Colors[index];
                    const uint32_t alpha = index == transparent ? 0u : 0xFF000000u;
                    dst[x] = alpha | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
                }
            }
        }
        MEM_FREE(line);
        return ok;
    }
}

}  // namespace

uint32_t* GIF_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool) {
    if (width) *width = -1;
    if (height) *height = -1;
    if (!data || size < 6) return nullptr;
    Source source{static_cast<const uint8_t*>(data), size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromMemory, &error);
    if (!gif) {
        if (g_pDebugConsole) g_pDebugConsole->Output("GIF_Decode :: %s\n", GifErrorString(error));
        return nullptr;
    }
    const int32_t w = gif->SWidth;
    const int32_t h = gif->SHeight;
    uint32_t* pixels = nullptr;
    const bool fits = int64_t(w) * h <= kScreenAllowance || LzwCouldCode(int64_t(w) * h, size);
    if (!fits && g_pDebugConsole)
        g_pDebugConsole->Output("GIF_Decode :: a screen of %d x %d is more than %lld bytes of images could cover\n", w,
                                h, static_cast<long long>(size));
    if (fits && w >= 1 && h >= 1 && w <= kImageMaxSide && h <= kImageMaxSide && int64_t(w) * h <= kImageMaxPixels) {
        if (!ReadFirstImage(gif, source, &pixels, w, h)) {
            // A refusal of the image's size has said so already.
            if (g_pDebugConsole && gif->Error != 0)
                g_pDebugConsole->Output("GIF_Decode :: %s\n", GifErrorString(gif->Error));
            MEM_FREE(pixels);
            pixels = nullptr;
        }
    }
    DGifCloseFile(gif, &error);
    if (pixels) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return pixels;
}
