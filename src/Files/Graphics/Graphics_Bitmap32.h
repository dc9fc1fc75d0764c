// The engine's working image: width x height 32-bit ARGB words (alpha in the
// top byte), rows from the top, with the operations that making sprites,
// backgrounds and fonts needs. A pixel is transparent when its alpha is 0.
//
// A script colour (`Colour`) is 0x00BBGGRR; where an operation takes one, the
// pixels it makes hold the same colour as 0xAARRGGBB.
// Main thread; each bitmap owns its pixels (a MemoryManager block).
#pragma once

#include <cstdint>

class TBitmap;

// The pair CBitmap32::GetData gives.
struct Bitmap32Data {
    int32_t byteSize;
    uint32_t* pixels;
};

class CBitmap32 {
  public:
    CBitmap32() = default;
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Each Init replaces what the bitmap held.
    // A width or height below 1 counts as 1; every pixel colour, opaque.
    void InitSolid(int32_t width, int32_t height, uint32_t colour);
    void InitCopy(const CBitmap32& other);
    // Valid only when other is valid and the rectangle (at least 1 x 1) lies
    // inside it.
    void InitRect(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height);
    void Assign(const CBitmap32& other);

    // From a 24- or 32-bit bitmap (bytes B, G, R[, A]), every pixel opaque;
    // other formats give an invalid bitmap. Then RemoveBackground when asked,
    // and only then SmoothEdges when asked.
    void InitFromTBitmapOpaque(const TBitmap* bitmap, bool removeBackground, bool smooth);
    // From a 32-bit bitmap keeping its alpha; other formats give an invalid one.
    void InitFromTBitmap32(const TBitmap* bitmap, bool removeBackground, bool smooth);
    void InitFromTBitmap(const TBitmap* bitmap, bool removeBackground, bool smooth);
    void InitFromTBitmapEx(const TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);

    // Kinds: 0 left to right, 1 top to bottom, 2 rectangle from the edges in,
    // 3 ellipse rings from the edges in, 4 horizontal from both edges in,
    // 5 vertical from both edges in; any other kind is black. Opaque.
    void InitGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind);

    // Makes every pixel of the bottom-left pixel's colour transparent and gives
    // transparent pixels the colour of a visible neighbour (left, right, above,
    // below, in that order), so filtering at the edges does not pull the key in.
    void RemoveBackground();
    // Each pixel next to a transparent one loses 32 of alpha per such neighbour.
    void SmoothEdges();
    // Over the area both cover: alpha = min(alpha, (r + g + b) / 3 of other).
    void SetAlphaFromBrightness(const CBitmap32& other);
    // Nearest-neighbour resize; nothing when invalid, unchanged, or to a size
    // below 1.
    void Stretch(int32_t width, int32_t height);
    // A new MemoryManager block of 4 int32 {left, top, right, bottom} that the
    // caller frees: the visible pixels' box, {width - 1, height - 1, 0, 0} with
    // none visible, {0, 0, 0, 0} for an invalid or empty bitmap.
    int32_t* GetBoundingBox() const;
    // A new 32-bit bitmap (caller deletes) whose pixel bytes are R, G, B, A;
    // null when invalid.
    TBitmap* CreateTBitmap() const;

    bool IsValid() const { return m_valid != 0; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    Bitmap32Data GetData() const { return {m_byteSize, m_pixels}; }
    uint32_t* Pixels() const { return m_pixels; }

  private:
    void Reset();
    // Allocates width x height pixels (zero) and marks the bitmap valid.
    void Allocate(int32_t width, int32_t height);
    bool InitFromPixels(const TBitmap* bitmap, bool keepAlpha);

    uint8_t m_valid = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_byteSize = 0;
    uint32_t* m_pixels = nullptr;
};

// colour1 x (1 - t) + colour2 x t for each of the three low bytes, in double
// precision, rounded to nearest with halves to even; the top byte is 0.
uint32_t Bitmap32_MergeColour(uint32_t colour1, uint32_t colour2, double t);
