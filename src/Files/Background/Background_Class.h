// One background: a single image without frames, origin or collision data,
// held either as a page entry on a texture page of the asset block or as a
// 32-bit bitmap of its own uploaded into a texture it owns. It draws from
// its page entry when it has one, else from its own texture, always with
// origin 0, 0.
//
// Ownership: the bitmap and the own texture are the background's and go
// with Reset and the destructor. A page entry points into the asset block
// (or is shared with the background it was assigned from) and is never
// freed here; the block outlives every background.
//
// Drawing: positions are room (view) pixels, angles degrees, colours script
// colours 0x00BBGGRR with a separate alpha 0..1. Thread: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CBitmap32;
class TBitmap;
struct AssetBlock;
struct TPageEntry;

// The maximum texture size taken when the device reports none.
constexpr int32_t kBackgroundDefaultMaxTexture = 8192;

class CBackground {
  public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // ---------------------------------------------------------- loading
    // Fills the background from the BGND entry at offset entry of block.
    // pageEntryOffsets is the sorted list of the block's TPAG entry offsets,
    // which a non-zero page-entry word must name (null: none may). False,
    // with the background reset, when the entry reads past the block or names
    // no TPAG entry. The block must outlive the background.
    bool Load(const AssetBlock& block, uint32_t entry, const std::vector<uint32_t>* pageEntryOffsets);

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    // The page entry's registered handle when there is one (a script texture
    // value, GR_Texture_Resolve), else the own texture id (-1 none).
    int64_t GetTexture() const;
    // The own texture id, -1 none.
    int32_t GetOwnTexture() const { return m_texture; }
    const CBitmap32* GetBitmap() const { return m_bitmap.get(); }
    TPageEntry* GetPageEntry() const { return m_pageEntry; }

    // Frees the own texture; -1 afterwards.
    void FreeTexture();
    // The own texture again from the bitmap (-1 without one), preloaded when
    // preload is set.
    void RebuildTexture();

    // Replaces the background by image (a 32-bit TBitmap), clamped to the
    // device's maximum texture size: an image wider or higher than that is
    // replaced by opaque red of the clamped size, with a message on the
    // debug console. keepAlpha keeps the image's alpha; otherwise it is
    // taken as opaque, and transparent keys out the bottom-left pixel's
    // colour. False, with the background unchanged, for a null image.
    bool CreateFromBitmap(const TBitmap* image, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // colour and the gradient colours are script colours 0x00BBGGRR; kinds
    // are CBitmap32::InitGradient's.
    void CreateSolid(int32_t width, int32_t height, int32_t colour, bool preload);
    void CreateGradient(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind, bool preload);
    // The whole file (save area first, else the game folder), decoded by its
    // first bytes. False when the file cannot be read or does not decode;
    // the background is then unchanged (the image is decoded before the old
    // one is dropped).
    bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // bytes decoded by their first bytes: JPEG (FF D8 FF), GIF ("GIF8"),
    // PNG (0x89 "PNG"), each tried only on its signature. False, with
    // "Failed to decode background data in <name>" on the debug console and
    // the background unchanged, when none decodes.
    bool LoadFromMemory(const char* name, const uint8_t* bytes, int64_t length, bool transparent, bool smooth,
                        bool preload, bool keepAlpha);
    // Becomes a copy of source: size, flags, the page entry (shared), a copy
    // of its bitmap, and an own texture of that copy.
    void Assign(const CBackground& source);
    // A page-entry background reads its rectangle back from the page's
    // texture into an own bitmap and texture and drops the entry. False when
    // it already has a bitmap, has no entry, or the read fails.
    bool CopyPageToBitmap();
    // With both bitmaps: alpha from other's brightness, then a new texture;
    // otherwise only a message.
    void SetAlphaFrom(const CBackground& other);

    // ---------------------------------------------------------- drawing
    void Draw(float x, float y) const;
    void DrawExt(float x, float y, float xscale, float yscale, float angle, int32_t colour, float alpha) const;
    // Nothing when width or height <= 0 or the background is smaller than a
    // pixel either way.
    void DrawStretched(float x, float y, float width, float height, int32_t colour, float alpha) const;
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  int32_t colour, float alpha) const;
    // c1..c4: top-left, top-right, bottom-right, bottom-left.
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) const;
    // Tiles over the area (callers pass the view's), across and/or down.
    void DrawTiled(float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, int32_t colour, float alpha) const;

  private:
    // Deletes the bitmap, frees the own texture, zeroes every field.
    void Reset();
    // Takes bitmap as the background's image (flags already set).
    void Adopt(std::unique_ptr<CBitmap32> bitmap);

    int32_t m_width = 0, m_height = 0;
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_texture = -1;
    std::unique_ptr<CBitmap32> m_bitmap;
    TPageEntry* m_pageEntry = nullptr;
};
