// PNG reading from memory and PNG writing into the save area, over libpng 1.6.
//
// libpng reports errors by longjmp back to the setjmp of the routine that
// drives it, so the driving routines keep every resource in a plain record
// and hold no object with a destructor between setjmp and the library calls.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

// A deflate stream's best: one 258-byte match in two bits.
constexpr uint64_t kDeflateMostPerByte = 258 * 4;

void Log(const char* text) {
    if (g_pDebugConsole) g_pDebugConsole->Output("%s", text);
}

// libpng's own messages (the reason behind a failure) go to the debug console;
// the error handler then returns to the driving routine's setjmp.
void OnPngError(png_structp png, png_const_charp message) {
    if (g_pDebugConsole) g_pDebugConsole->Output("libpng: %s\n", message ? message : "");
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// ---- reading -------------------------------------------------------------

// What a finished decode holds until ReadPNG_Release.
struct HeldImage {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
};
HeldImage* g_held = nullptr;

// One decode in progress.
struct ReadState {
    const uint8_t* data;
    int64_t size;
    int64_t position;
    png_structp png;
    png_infop info;
    uint8_t* pixels;
    png_bytep* rows;
    int32_t width;
    int32_t height;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    ReadState* s = static_cast<ReadState*>(png_get_io_ptr(png));
    if (count > uint64_t(s->size - s->position)) png_error(png, "data ends inside the image");
    std::memcpy(out, s->data + s->position, count);
    s->position += int64_t(count);
}

void FreeReadState(ReadState* s) {
    if (s->png) png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
    MEM_FREE(s->rows);
    MEM_FREE(s->pixels);
    MEM_FREE(s);
}

// Reads the header and sets up the transforms to 8-bit B, G, R, A. With
// wantPixels also reads the whole image. False on any failure (logged);
// the state's structures are left for the caller to free.
bool DecodeInto(ReadState* s, bool wantPixels) {
    if (s->size < 8 || png_sig_cmp(s->data, 0, 8) != 0) {
        Log("Not a PNG\n");
        return false;
    }
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!s->png) return false;
    s->info = png_create_info_struct(s->png);
    if (!s->info) return false;
    if (setjmp(png_jmpbuf(s->png))) return false;

    png_set_user_limits(s->png, kImageMaxSide, kImageMaxSide);
    // Ancillary chunks (text, profiles) are not kept; bound what one may take.
    png_set_chunk_malloc_max(s->png, 8u << 20);
    s->position = 8;
    png_set_read_fn(s->png, s, ReadFromMemory);
    png_set_sig_bytes(s->png, 8);
    png_read_info(s->png, s->info);

    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(s->png, s->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (int64_t(w) * int64_t(h) > kImageMaxPixels) png_error(s->png, "image too large");
    // The image's rows as stored (a filter byte and the packed samples each)
    // are inflated from the file's image data, and deflate codes at most
    // kDeflateMostPerByte bytes for each byte of its own: an image larger
    // than that could ever come from the file is refused before its pixels
    // are allocated.
    const uint64_t storedRow = (uint64_t(w) * png_get_channels(s->png, s->info) * uint64_t(depth) + 7) / 8 + 1;
    if (storedRow * h > uint64_t(s->size) * kDeflateMostPerByte)
        png_error(s->png, "the image is larger than the file's data could hold");
    s->width = int32_t(w);
    s->height = int32_t(h);

    if (depth == 16) png_set_strip_16(s->png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s->png);
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(s->png);
    } else if (!(colour & PNG_COLOR_MASK_ALPHA)) {
        // Every source ends at 8 bits a channel here, so opaque is 0xFF.
        png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_bgr(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    if (!wantPixels) return true;

    const png_size_t rowBytes = png_get_rowbytes(s->png, s->info);
    if (rowBytes != png_size_t(s->width) * 4) png_error(s->png, "unexpected row layout");
    s->pixels = static_cast<uint8_t*>(MEM_ALLOC(int64_t(rowBytes) * s->height));
    s->rows = static_cast<png_bytep*>(MEM_ALLOC(int64_t(sizeof(png_bytep)) * s->height));
    for (int32_t y = 0; y < s->height; ++y) s->rows[y] = s->pixels + png_size_t(y) * rowBytes;
    png_read_image(s->png, s->rows);
    png_read_end(s->png, nullptr);
    return true;
}

ReadState* NewReadState(const void* data, int64_t size) {
    ReadState* s = static_cast<ReadState*>(MEM_ALLOC_ZERO(sizeof(ReadState)));
    s->data = static_cast<const uint8_t*>(data);
    s->size = data ? (size < 0 ? 0 : size) : 0;
    return s;
}

// ---- writing -------------------------------------------------------------

int64_t g_writeFailAfter = -1;

// The encoded file, grown as libpng hands over bytes.
struct WriteState {
    png_structp png;
    png_infop info;
    png_bytep* rows;
    uint8_t* bytes;
    int64_t used;
    int64_t capacity;
};

void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
    WriteState* s = static_cast<WriteState*>(png_get_io_ptr(png));
    if (g_writeFailAfter >= 0 && s->used + int64_t(count) > g_writeFailAfter) png_error(png, "write refused");
    if (s->used + int64_t(count) > s->capacity) {
        int64_t grown = s->capacity ? s->capacity * 2 : 65536;
        while (grown < s->used + int64_t(count)) grown *= 2;
        s->bytes = static_cast<uint8_t*>(MEM_REALLOC(s->bytes, grown));
        s->capacity = grown;
    }
    std::memcpy(s->bytes + s->used, data, count);
    s->used += int64_t(count);
}
void FlushNothing(png_structp) {}

// Encodes into s->bytes; false (with the step's message logged) on failure.
bool Encode(WriteState* s, const uint8_t* pixels, int32_t width, int32_t height) {
    const char* volatile step = "[write_png_file] Error during init_io\n";
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (!s->png) {
        Log("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    s->info = png_create_info_struct(s->png);
    if (!s->info) {
        Log("[write_png_file] png_create_info_struct failed\n");
        return false;
    }
    if (setjmp(png_jmpbuf(s->png))) {
        Log(step);
        return false;
    }
    png_set_write_fn(s->png, s, WriteToMemory, FlushNothing);

    step = "[write_png_file] Error during writing header\n";
    png_set_IHDR(s->png, s->info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s->png, s->info);

    step = "[write_png_file] Error during writing bytes\n";
    s->rows = static_cast<png_bytep*>(MEM_ALLOC(int64_t(sizeof(png_bytep)) * height));
    for (int32_t y = 0; y < height; ++y) s->rows[y] = const_cast<uint8_t*>(pixels) + size_t(y) * size_t(width) * 4;
    png_write_image(s->png, s->rows);

    step = "[write_png_file] Error during end of write\n";
    png_write_end(s->png, nullptr);
    return true;
}

}  // namespace

uint32_t* ReadPNG_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool) {
    ReadPNG_Release();
    ReadState* s = NewReadState(data, size);
    if (!DecodeInto(s, true)) {
        FreeReadState(s);
        Log("ReadPNG :: a PNG error occured\n");
        if (width) *width = -1;
        if (height) *height = -1;
        return nullptr;
    }
    g_held = static_cast<HeldImage*>(MEM_ALLOC_ZERO(sizeof(HeldImage)));
    g_held->pixels = reinterpret_cast<uint32_t*>(s->pixels);
    g_held->width = s->width;
    g_held->height = s->height;
    s->pixels = nullptr;
    FreeReadState(s);
    if (width) *width = g_held->width;
    if (height) *height = g_held->height;
    return g_held->pixels;
}

bool ReadPNG_GetSize(const void* data, int64_t size, int32_t* width, int32_t* height, bool) {
    ReadPNG_Release();
    ReadState* s = NewReadState(data, size);
    const bool ok = DecodeInto(s, false);
    if (!ok) Log("ReadPNG :: a PNG error occured\n");
    if (width) *width = ok ? s->width : -1;
    if (height) *height = ok ? s->height : -1;
    FreeReadState(s);
    return ok;
}

void ReadPNG_Release() {
    if (!g_held) return;
    MEM_FREE(g_held->pixels);
    MEM_FREE(g_held);
    g_held = nullptr;
}

void Image_SetPngWriteFailAfter(int64_t bytes) { g_writeFailAfter = bytes < 0 ? -1 : bytes; }

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width < 1 || height < 1 || int64_t(width) * height > kImageMaxPixels) {
        Log("[write_png_file] no image to write\n");
        return false;
    }
    char path[2048];
    LoadSave_SavePath(path, sizeof path, name);
    if (!path[0]) {
        if (g_pDebugConsole) g_pDebugConsole->Output("[write_png_file] File %s could not be opened for writing\n", name ? name : "");
        return false;
    }
    WriteState* s = static_cast<WriteState*>(MEM_ALLOC_ZERO(sizeof(WriteState)));
    bool ok = Encode(s, pixels, width, height);
    if (s->png) png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
    if (ok && s->used > INT32_MAX) ok = false;
    if (ok && !LoadSave_WriteFile(path, s->bytes, int32_t(s->used))) {
        if (g_pDebugConsole) g_pDebugConsole->Output("[write_png_file] File %s could not be written\n", path);
        ok = false;
    }
    MEM_FREE(s->rows);
    MEM_FREE(s->bytes);
    MEM_FREE(s);
    return ok;
}
