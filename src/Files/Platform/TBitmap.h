// Device-independent bitmaps in the memory layout of a BMP file, and the
// loader that wraps one decoded 32-bit image.
//
// The pixel block is a MemoryManager block laid out as a BMP file without its
// first two bytes ("BM"): offset 0 file size, 4 reserved, 8 offset of the
// pixels from the block start, 12 a 40-byte BITMAPINFOHEADER (16 width,
// 20 height, 24 planes, 26 bits per pixel, 28 compression), then the palette
// if any, then the pixels. Rows run top to bottom and carry no padding: the
// stride is the bytes of one row of that format.
//
// Main thread; bitmaps are short-lived and each owns its block.
#pragma once

#include <cstdint>

class CStream;
class TBitmap;

// Pixel formats.
enum : int32_t {
    kBitmapFormat1 = 1,   // 1 bit, palette
    kBitmapFormat4 = 2,   // 4 bits, palette
    kBitmapFormat8 = 3,   // 8 bits, palette
    kBitmapFormat15 = 4,  // 15 bits
    kBitmapFormat16 = 5,  // 16 bits
    kBitmapFormat24 = 6,  // bytes B, G, R
    kBitmapFormat32 = 7,  // bytes B, G, R, A (or R, G, B, A where a maker says so)
};

// Bytes of the prefix in front of the pixels in every block this system makes.
constexpr int32_t kBitmapHeaderBytes = 52;

class IBitmap {
  public:
    virtual ~IBitmap() = default;
    // Frees the pixels, then, unless the stream is at its end, loads a BMP file
    // from the stream's position to its end. Anything that is not a BMP this
    // loader takes, or fails a header check, leaves the bitmap empty.
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetPixelFormat(int32_t format) = 0;
    virtual int32_t GetPixelFormat() const = 0;
    // Without a block, allocates a zero-filled one for the current size and
    // format. *rowOut gets row `row` (null when the row lies outside the image
    // or the block), *strideOut the stride. Returns the first row (null when
    // there are no pixels).
    virtual uint8_t* GetScanLine(int32_t row, uint8_t** rowOut, int32_t* strideOut) = 0;
    virtual void ReleaseScanLine(uint8_t* firstRow) = 0;
    // A copy of other: its size, format and stride, and a copy of its block.
    virtual void Assign(const TBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual int32_t GetFlagWord() const = 0;
    // Adopts a 32-bit block with a full header (as BitmapLoader makes them):
    // size from the header, format 32-bit. A block whose header does not
    // describe a 32-bit image that fits in size bytes is freed and the bitmap
    // left empty.
    virtual void AttachBlock(uint8_t* block, int32_t size) = 0;
};

class TBitmap final : public IBitmap {
  public:
    TBitmap() = default;
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void LoadFromStream(CStream* stream) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() const override { return m_width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override { return m_height; }
    void SetPixelFormat(int32_t format) override;
    int32_t GetPixelFormat() const override { return m_format; }
    uint8_t* GetScanLine(int32_t row, uint8_t** rowOut, int32_t* strideOut) override;
    void ReleaseScanLine(uint8_t*) override {}
    void Assign(const TBitmap* other) override;
    void FreePixels() override;
    int32_t GetFlagWord() const override { return m_flagWord; }
    void AttachBlock(uint8_t* block, int32_t size) override;

    // Read-only views for the converters.
    const uint8_t* Block() const { return m_block; }
    int32_t BlockSize() const { return m_blockSize; }
    const uint8_t* Pixels() const { return m_pixels; }
    int32_t Stride() const { return m_stride; }
    int32_t ChangeCounter() const { return m_changes; }

    // Bytes per row of that format and width, without padding (0 for a
    // width below 1).
    static int32_t StrideFor(int32_t format, int32_t width);
    // 1, 4, 8, 15, 16, 24 give their format; any other count the 32-bit one.
    static int32_t FormatForBitCount(int32_t bits);

  private:
    void Recompute();
    void Clear();
    bool LoadBmp(const uint8_t* file, int64_t size);

    uint8_t* m_block = nullptr;
    int32_t m_flagWord = 0;
    uint8_t* m_pixels = nullptr;
    int32_t m_blockSize = 0;
    int32_t m_format = kBitmapFormat32;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_stride = 0;
    int32_t m_changes = -1;
};

// An empty bitmap: 32-bit, 0 x 0, no block.
TBitmap* TBitmap_Create();

class IBitmapLoader {
  public:
    virtual ~IBitmapLoader() = default;
    // The loader never holds separate frames: users cut its one image as a strip.
    virtual bool HasFrames() const = 0;
    virtual int32_t GetCount() const = 0;
    // A new bitmap (caller deletes) holding a copy of image index, or null.
    virtual TBitmap* NewBitmap(int32_t index) const = 0;
};

class BitmapLoader final : public IBitmapLoader {
  public:
    BitmapLoader(uint8_t* block, int32_t size) : m_block(block), m_size(size) {}
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool HasFrames() const override { return false; }
    int32_t GetCount() const override { return m_block ? 1 : 0; }
    TBitmap* NewBitmap(int32_t index) const override;

  private:
    uint8_t* m_block;
    int32_t m_size;
};

// A loader over a copy of width x height 32-bit pixels (as the decoders give
// them); null for a size below 1 or beyond the decoders' limits.
BitmapLoader* BitmapLoader_Create(const uint32_t* pixels, int32_t width, int32_t height);
