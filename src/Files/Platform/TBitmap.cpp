/*
 * Holds one image as a headed memory block and converts BMP files and decoded pixels into that
 * layout. A bitmap gets its block in one of four ways: allocated on the first GetScanLine, copied
 * by Assign, adopted by AttachBlock or built by LoadBmp. The size, format and stride live in
 * members beside the block, so they can change while the block stays, and GetScanLine checks rows
 * against the real block size. The loader keeps one block of its own and hands out copies, which
 * the new bitmaps then own.
 */
#include "Files/Platform/TBitmap.h"

#include <cstring>

#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// The same limits as the image decoders: a larger image is taken as damaged.
constexpr int32_t kMaxSide = 16384;
// 2^26 is 67,108,864 pixels; at 4 bytes each that is 268,435,456 bytes, so a block size with its
// header still fits in an int32.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

// Offsets in a BMP file (the block's offsets are these minus 2).
constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;

// Assembled byte by byte, so the field may lie at an odd address. The casts come before the shifts
// because shifting a promoted int by 24 could reach its sign bit.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int32_t S32(const uint8_t* p) { return int32_t(U32(p)); }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The full 52-byte header of a block of this system (block offsets).
void WriteHeader(uint8_t* block, int32_t blockSize, int32_t pixelOffset, int32_t width, int32_t height, int bits,
                 uint32_t paletteCount) {
    // Fields not written below, such as the compression, must read as 0.
    std::memset(block, 0, kBitmapHeaderBytes);
    // A 2 x 2 image of 32 bits has a block of 52 + 16 = 68 bytes and stores 70.
    Put32(block + 0, uint32_t(blockSize) + 2);  // the file's size, "BM" included
    Put32(block + 8, uint32_t(pixelOffset));
    Put32(block + 12, kInfoHeaderBytes);
    Put32(block + 16, uint32_t(width));
    Put32(block + 20, uint32_t(height));
    Put16(block + 24, 1);
    Put16(block + 26, uint16_t(bits));
    Put32(block + 44, paletteCount);
}

}  // namespace

TBitmap::~TBitmap() { MEM_FREE(m_block); }

int32_t TBitmap::StrideFor(int32_t format, int32_t width) {
    if (width < 1) return 0;
    const int64_t w = width;
    switch (format) {
        // Rounds up to whole bytes: a 1-bit row of 9 pixels takes 2 bytes, and a 4-bit row of 5
        // pixels takes 3.
        case kBitmapFormat1: return int32_t((w + 7) / 8);
        case kBitmapFormat4: return int32_t((w + 1) / 2);
        case kBitmapFormat8: return width;
        case kBitmapFormat15:
        // The product is formed in 64 bits. One too large for an int32 gives stride 0, which
        // GetScanLine takes as having no pixels to allocate.
        case kBitmapFormat16: return int32_t(w * 2 > INT32_MAX ? 0 : w * 2);
        case kBitmapFormat24: return int32_t(w * 3 > INT32_MAX ? 0 : w * 3);
        default: return int32_t(w * 4 > INT32_MAX ? 0 : w * 4);
    }
}

int32_t TBitmap::FormatForBitCount(int32_t bits) {
    switch (bits) {
        case 1: return kBitmapFormat1;
        case 4: return kBitmapFormat4;
        case 8: return kBitmapFormat8;
        case 15: return kBitmapFormat15;
        case 16: return kBitmapFormat16;
        case 24: return kBitmapFormat24;
        default: return kBitmapFormat32;
    }
}

// Adjusts the stride to the new size or format but keeps an existing block as it is, neither
// resized nor converted.
void TBitmap::Recompute() {
    m_stride = StrideFor(m_format, m_width);
    ++m_changes;
}

// Size, format and stride stay, so a later GetScanLine can allocate a new block from them.
void TBitmap::Clear() {
    MEM_FREE(m_block);
    m_block = nullptr;
    m_pixels = nullptr;
    m_blockSize = 0;
}

void TBitmap::SetWidth(int32_t width) {
    m_width = width;
    Recompute();
}

void TBitmap::SetHeight(int32_t height) {
    m_height = height;
    Recompute();
}

void TBitmap::SetPixelFormat(int32_t format) {
    m_format = format;
    Recompute();
}

void TBitmap::FreePixels() {
    Clear();
    ++m_changes;
}

uint8_t* TBitmap::GetScanLine(int32_t row, uint8_t** rowOut, int32_t* strideOut) {
    // Set before the early returns, so a caller never reads a stale row pointer.
    if (rowOut) *rowOut = nullptr;
    if (strideOut) *strideOut = m_stride;
    if (!m_block) {
        const int64_t bytes = int64_t(m_stride) * (m_height > 0 ? m_height : 0);
        // The upper bound leaves room for the header, so the sum on the next line cannot overflow.
        if (bytes < 1 || bytes > INT32_MAX - kBitmapHeaderBytes) return nullptr;
        m_blockSize = int32_t(bytes) + kBitmapHeaderBytes;
        m_block = static_cast<uint8_t*>(MEM_ALLOC_ZERO(m_blockSize));
        // The pixel offset is the one header field filled in here; size and format are kept in the
        // members.
        Put32(m_block + 8, kBitmapHeaderBytes);
        m_pixels = m_block + kBitmapHeaderBytes;
        ++m_changes;
    }
    if (!m_pixels) return nullptr;
    // A size or format changed after the block was made must not lead past it.
    const int64_t room = m_blockSize - (m_pixels - m_block);
    // For example, a 2 x 2 image of 32 bits has 16 bytes of pixels. After SetHeight(4), row 2
    // would need 24, so *rowOut stays null while the first row is still returned.
    if (rowOut && row >= 0 && row < m_height && (int64_t(row) + 1) * m_stride <= room) {
        *rowOut = m_pixels + int64_t(row) * m_stride;
    }
    return m_pixels;
}

void TBitmap::Assign(const TBitmap* other) {
    // Clear would free the very block that is about to be copied.
    if (other == this) return;
    Clear();
    // With a null source the pixels go, but this bitmap keeps its size and format.
    if (other) {
        m_width = other->m_width;
        m_height = other->m_height;
        m_format = other->m_format;
        m_stride = other->m_stride;
        if (other->m_block && other->m_blockSize > 0) {
            m_block = static_cast<uint8_t*>(MEM_ALLOC(other->m_blockSize));
            std::memcpy(m_block, other->m_block, size_t(other->m_blockSize));
            m_blockSize = other->m_blockSize;
            // The pixels keep their distance from the block start, which is more than the header
            // when a palette lies between: 60 for a 1-bit image with two colours.
            m_pixels = other->m_pixels ? m_block + (other->m_pixels - other->m_block) : nullptr;
        }
    }
    ++m_changes;
}

// Takes ownership of the block in every case, so the caller must not use or free it afterwards.
void TBitmap::AttachBlock(uint8_t* block, int32_t size) {
    Clear();
    ++m_changes;
    if (!block) return;
    // A block too short for the header gives zeros here, and those fail the test below without the
    // block being read.
    const int32_t w = size >= kBitmapHeaderBytes ? S32(block + 16) : 0;
    const int32_t h = size >= kBitmapHeaderBytes ? S32(block + 20) : 0;
    const uint32_t offset = size >= kBitmapHeaderBytes ? U32(block + 8) : 0;
    const bool fits = w > 0 && h > 0 && int64_t(w) * h <= kMaxPixels && offset >= uint32_t(kBitmapHeaderBytes) &&
                      int64_t(offset) + int64_t(w) * h * 4 <= size;
    if (!fits) {
        MEM_FREE(block);
        m_width = m_height = m_stride = 0;
        return;
    }
    m_block = block;
    m_blockSize = size;
    m_pixels = block + offset;
    m_width = w;
    m_height = h;
    m_format = kBitmapFormat32;
    m_stride = w * 4;
}

void TBitmap::LoadFromStream(CStream* stream) {
    // A load replaces the image whatever it finds: nothing loaded is 0 x 0.
    FreePixels();
    m_width = m_height = m_stride = 0;
    if (!stream || !stream->GetData() || stream->GetPosition() >= stream->GetSize()) return;
    const uint8_t* file = stream->GetData() + stream->GetPosition();
    const int64_t size = stream->GetSize() - stream->GetPosition();
    // The stream is used up whether or not the load succeeds.
    stream->SetPosition(stream->GetSize());
    if (size < 2 || file[0] != 'B' || file[1] != 'M') return;
    // LoadBmp sets the members only once nothing can fail any more, so a refused file leaves the 0
    // x 0 set above.
    if (!LoadBmp(file, size)) Clear();
    ++m_changes;
}

// Checks every header field against the file before anything is read through
// it, then rebuilds the pixels top-down without row padding. 8-bit images
// become 32-bit (palette colours, opaque); the palette of 1- and 4-bit images
// is kept in front of their pixels. Other compressions than none are refused.
bool TBitmap::LoadBmp(const uint8_t* file, int64_t size) {
    // These 54 bytes cover all the fixed fields read below.
    if (size < kFileHeaderBytes + kInfoHeaderBytes) return false;
    const uint32_t pixelOffset = U32(file + 10);
    const uint32_t infoSize = U32(file + 14);
    const int32_t width = S32(file + 18);
    const int32_t rawHeight = S32(file + 22);
    const uint16_t planes = U16(file + 26);
    const uint16_t bits = U16(file + 28);
    const uint32_t compression = U32(file + 30);
    const uint32_t coloursUsed = U32(file + 46);

    // A longer info header is accepted, and the palette is then looked for after its full length.
    if (infoSize < uint32_t(kInfoHeaderBytes) || int64_t(kFileHeaderBytes) + infoSize > size) return false;
    if (planes != 1 || compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // INT32_MIN has no positive counterpart, so negating it would overflow.
    if (rawHeight == INT32_MIN || rawHeight == 0 || width < 1) return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels) return false;

    const int64_t paletteStart = int64_t(kFileHeaderBytes) + infoSize;
    uint32_t paletteCount = 0;
    if (bits <= 8) {
        // A count of 0 means the full palette, 256 entries for 8 bits.
        paletteCount = coloursUsed ? coloursUsed : (1u << bits);
        if (paletteCount > (1u << bits)) return false;
    }
    // With the pixels starting behind the palette, the size check below also proves that the
    // palette lies inside the file.
    if (int64_t(pixelOffset) < paletteStart + int64_t(paletteCount) * 4) return false;
    // File rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes of data in a row of 12.
    const int64_t fileStride = (int64_t(width) * bits + 31) / 32 * 4;
    const int64_t rowBytes = (int64_t(width) * bits + 7) / 8;
    // The last row counts without its padding, so a file that ends right after its pixels passes.
    if (int64_t(pixelOffset) + fileStride * (height - 1) + rowBytes > size) return false;

    const uint8_t* palette = file + paletteStart;
    const uint8_t* pixels = file + pixelOffset;
    // A positive height means the file stores the bottom row first, so row 0 is then the last one
    // in the file.
    auto fileRow = [&](int32_t y) { return pixels + fileStride * (topDown ? y : height - 1 - y); };

    if (bits == 8) {
        // Palette indices are tested in a pass of their own before the allocation, so a refusal
        // has nothing to free.
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = fileRow(y);
            for (int32_t x = 0; x < width; ++x) {
                if (in[x] >= paletteCount) return false;
            }
        }
        const int64_t blockSize = kBitmapHeaderBytes + int64_t(width) * height * 4;
        uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(blockSize));
        WriteHeader(block, int32_t(blockSize), kBitmapHeaderBytes, width, height, 32, 0);
        uint32_t* out = reinterpret_cast<uint32_t*>(block + kBitmapHeaderBytes);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = fileRow(y);
            for (int32_t x = 0; x < width; ++x) {
                // Entries hold blue, green, red and an unused byte: 11 22 33 00 in hex becomes
                // 0xFF332211.
                const uint8_t* e = palette + 4 * in[x];
                *out++ = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
            }
        }
        m_block = block;
        m_blockSize = int32_t(blockSize);
        m_pixels = block + kBitmapHeaderBytes;
        m_width = width;
        m_height = height;
        m_format = kBitmapFormat32;
        m_stride = width * 4;
        return true;
    }

    const int32_t format = FormatForBitCount(bits);
    // For the formats that get here this equals rowBytes, so copying stride bytes per row stays
    // within what was checked.
    const int32_t stride = StrideFor(format, width);
    const int32_t keptPalette = bits <= 4 ? int32_t(paletteCount) * 4 : 0;
    const int32_t offset = kBitmapHeaderBytes + keptPalette;
    const int64_t blockSize = offset + int64_t(stride) * height;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(blockSize));
    WriteHeader(block, int32_t(blockSize), offset, width, height, bits, paletteCount);
    if (keptPalette) std::memcpy(block + kBitmapHeaderBytes, palette, size_t(keptPalette));
    for (int32_t y = 0; y < height; ++y) std::memcpy(block + offset + int64_t(stride) * y, fileRow(y), size_t(stride));
    m_block = block;
    m_blockSize = int32_t(blockSize);
    m_pixels = block + offset;
    m_width = width;
    m_height = height;
    m_format = format;
    m_stride = stride;
    return true;
}

TBitmap* TBitmap_Create() { return new TBitmap(); }

BitmapLoader::~BitmapLoader() { MEM_FREE(m_block); }

TBitmap* BitmapLoader::NewBitmap(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    // AttachBlock takes the block over, so it gets a copy and the loader can serve further calls.
    uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(m_size));
    std::memcpy(copy, m_block, size_t(m_size));
    TBitmap* bitmap = TBitmap_Create();
    bitmap->AttachBlock(copy, m_size);
    return bitmap;
}

BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        int64_t(width) * height > kMaxPixels) {
        return nullptr;
    }
    const int64_t size = kBitmapHeaderBytes + int64_t(width) * height * 4;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(size));
    WriteHeader(block, int32_t(size), kBitmapHeaderBytes, width, height, 32, 0);
    std::memcpy(block + kBitmapHeaderBytes, pixels, size_t(width) * height * 4);
    // The loader owns the block from here and frees it in its destructor.
    return new BitmapLoader(block, int32_t(size));
}
