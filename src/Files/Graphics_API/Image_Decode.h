// Decoding PNG, JPEG and GIF images held in memory into 32-bit pixels, and
// writing 32-bit pixels as PNG files into the save area.
//
// A decoded block is width x height words, rows top to bottom, each word
// A8R8G8B8 (bytes in memory B, G, R, A). Every decoder reads only the size
// bytes it is given: a file cut short or damaged gives null (with -1 x -1),
// never a read beyond the data and never the end of the process. Images
// larger than kImageMaxSide on a side or kImageMaxPixels in all are refused.
// Diagnostics go to the debug console. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = int64_t(1) << 26;  // 256 MB of pixels

// The PNG decoder holds one image at a time. Each call decodes the data it is
// given, releasing any image still held first. The block belongs to the
// decoder until ReadPNG_Release or the next ReadPNG_Decode / ReadPNG_GetSize.
// 16-bit channels are reduced to 8 bits (their high bytes); grey becomes RGB;
// transparency chunks become alpha; images without alpha are opaque.
// scaled has no effect.
uint32_t* ReadPNG_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool scaled);
// The size from the header alone: true with it, or false with -1 x -1. Holds
// nothing afterwards.
bool ReadPNG_GetSize(const void* data, int64_t size, int32_t* width, int32_t* height, bool scaled);
// Frees the held image, if any.
void ReadPNG_Release();

// A new MemoryManager block the caller frees, or null. Grey, RGB and CMYK
// (the fourth component becomes the alpha byte) images; the last argument is
// ignored.
uint32_t* JPEG_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool scaled);

// The first image of a GIF on a block of the logical screen's size (a new
// MemoryManager block the caller frees), or null. The image is placed at its
// offset with its own colour map (local, else global); pixels outside it, with
// the transparent index of the last graphics control block before it whose
// transparency bit is set, with an index beyond the map, or without any map
// are transparent (alpha 0). The last argument is ignored.
uint32_t* GIF_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool scaled);

// Writes pixels (width x height x 4 bytes, rows from the top, bytes R, G, B, A)
// as an 8-bit RGBA PNG named name in the save area. The file is encoded in
// memory and then written to a temporary file renamed over the target, so a
// failure returns false and leaves any older file as it was.
bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height);

// Test seam: with bytes >= 0 the PNG encoder fails as soon as its output would
// pass that many bytes; -1 (the default) turns it off.
void Image_SetPngWriteFailAfter(int64_t bytes);
