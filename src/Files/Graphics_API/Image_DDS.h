// DDS files held in memory: the header parser and the software decoder of
// their DXT1-DXT5 blocks.
//
// Taken: 2D textures (no cube maps, volumes or arrays) whose pixel format is
// DXT1-DXT5 (four-character codes) or uncompressed RGB with masks 0x00FF0000,
// 0x0000FF00, 0x000000FF: 32 bits with alpha mask 0xFF000000 (A8R8G8B8) or
// without alpha (X8R8G8B8), or 24 bits (R8G8B8). Every size, count and offset is checked against the bytes
// given before use; anything else is refused. Main thread or any thread: the
// functions keep no state.
#pragma once

#include <cstddef>
#include <cstdint>

// Formats by their D3D9 numbers (the DXT ones are four-character codes).
enum : uint32_t {
    kDDSFormatR8G8B8 = 20,
    kDDSFormatA8R8G8B8 = 21,
    kDDSFormatX8R8G8B8 = 22,
    kDDSFormatDXT1 = 0x31545844u,
    kDDSFormatDXT2 = 0x32545844u,
    kDDSFormatDXT3 = 0x33545844u,
    kDDSFormatDXT4 = 0x34545844u,
    kDDSFormatDXT5 = 0x35545844u,
};

constexpr int32_t kDDSMaxLevels = 16;

// A parsed file: pointers into the caller's data, valid while it is.
struct DDSImage {
    int32_t width = 0, height = 0;
    int32_t levels = 0;  // levels present in full (at least 1)
    uint32_t format = 0;
    const uint8_t* level[kDDSMaxLevels] = {};
    uint32_t levelBytes[kDDSMaxLevels] = {};
};

// True with the image when data holds a DDS file this parser takes whose
// first level lies wholly inside it; levels cut short are dropped. Otherwise
// false, with the reason (what is not supported, or what does not fit)
// written into reason (reasonSize bytes) when one is given.
bool DDS_Parse(const void* data, int64_t size, DDSImage* out, char* reason = nullptr, size_t reasonSize = 0);
// Bytes of one level of that format and size.
uint64_t DDS_LevelSize(uint32_t format, int32_t width, int32_t height);
// Decodes width x height pixels of one level (blocks as the file holds them,
// at least DDS_LevelSize bytes) into out, A8R8G8B8 words, rows top to bottom.
// X8R8G8B8 and R8G8B8 get alpha 0xFF. DXT colours expand 5 and 6 bits by
// repeating their high bits and interpolate in 8 bits, the thirds as
// (171 a + 85 b) / 256 and (86 a + 170 b) / 256 truncated, DXT5's alphas rounded to the nearest; DXT1's
// fourth colour of a block whose first colour is not above its second is
// transparent black. False for a format not listed above.
bool DDS_DecodeLevel(uint32_t format, const uint8_t* blocks, int32_t width, int32_t height, uint32_t* out);
// Level 0 as a new MemoryManager block of A8R8G8B8 words the caller frees, or
// null (with -1 x -1). The last argument is ignored.
uint32_t* DDS_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool scaled);
