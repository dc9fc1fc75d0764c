/*
 * Loads, creates and copies the image of a background and keeps its texture in step with it.
 * Images held as bitmaps mostly go through Adopt, which drops an invalid bitmap and rebuilds the
 * texture from what is left. Load only points at a page entry in the asset block, which
 * CopyPageToBitmap can later turn into a bitmap. Encoded images pass from DecodedImage to a
 * TBitmap and on to CreateFromBitmap. The creating methods call Reset first, so flags and size
 * have to be set after it.
 */
#include "Files/Background/Background_Class.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"

namespace {

// Words of a BGND entry.
constexpr uint32_t kEntryWords = 5;
// Indexes of words within the entry. Word 0 is the offset of the name, which Background_Load
// resolves, so it has no index here.
constexpr uint32_t kEntryTransparent = 1, kEntrySmooth = 2, kEntryPreload = 3, kEntryPage = 4;

// The ARGB word the oversized image is replaced by.
constexpr uint32_t kOversizeRed = 0xFFFF0000u;

// Pixels decoded from an image in memory. The PNG decoder keeps its block
// until ReadPNG_Release; JPEG and GIF give a MemoryManager block.
class DecodedImage {
  public:
    DecodedImage() = default;
    // The pixels go back to whoever allocated them: m_png selects the PNG decoder's own release,
    // and other blocks go to MEM_FREE.
    ~DecodedImage() {
        if (m_png) {
            ReadPNG_Release();
        } else if (m_pixels != nullptr) {
            MEM_FREE(m_pixels);
        }
    }
    // A copy would make two destructors release the same pixels.
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    // Each decoder is tried only on its signature, the next one when it fails.
    bool Decode(const uint8_t* bytes, int64_t length) {
        if (bytes == nullptr || length <= 0) return false;
        // The length is tested before the bytes, so a buffer shorter than the signature is never
        // read past its end.
        if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
            m_pixels = JPEG_Decode(bytes, length, &m_width, &m_height, false);
        }
        // Four bytes cover both GIF87a and GIF89a.
        if (m_pixels == nullptr && length >= 4 && std::memcmp(bytes, "GIF8", 4) == 0) {
            m_pixels = GIF_Decode(bytes, length, &m_width, &m_height, false);
        }
        // The hex escape ends at 89 because P is not a hex digit, so the literal is the byte 0x89
        // followed by PNG.
        if (m_pixels == nullptr && length >= 4 && std::memcmp(bytes, "\x89PNG", 4) == 0) {
            m_pixels = ReadPNG_Decode(bytes, length, &m_width, &m_height, false);
            // Set only when decoding worked, so a failed PNG does not lead to ReadPNG_Release.
            m_png = m_pixels != nullptr;
        }
        return m_pixels != nullptr;
    }
    // A new 32-bit bitmap of the pixels (caller deletes), or null.
    TBitmap* NewBitmap() const {
        // Call this only after Decode returned true; before that there are no pixels to wrap.
        BitmapLoader* loader = BitmapLoader_Create(m_pixels, m_width, m_height);
        if (loader == nullptr) return nullptr;
        TBitmap* bitmap = loader->NewBitmap(0);
        delete loader;
        return bitmap;
    }

  private:
    uint32_t* m_pixels = nullptr;
    int32_t m_width = 0, m_height = 0;
    bool m_png = false;
};

// A new 32-bit bitmap of width x height pixels all of one ARGB word, or null.
TBitmap* NewFilledBitmap(int32_t width, int32_t height, uint32_t argb) {
    // Both sides are widened before the multiplication: 50000 x 50000 is 2,500,000,000, which does
    // not fit in an int32_t.
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
    BitmapLoader* loader = BitmapLoader_Create(pixels.data(), width, height);
    if (loader == nullptr) return nullptr;
    TBitmap* bitmap = loader->NewBitmap(0);
    delete loader;
    return bitmap;
}

}  // namespace

CBackground::CBackground() = default;

CBackground::~CBackground() { Reset(); }

// Brings the object back to the state of a new one. The page entry is only forgotten, since the
// asset block owns its memory.
void CBackground::Reset() {
    m_bitmap.reset();
    FreeTexture();
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_pageEntry = nullptr;
}

// A null or invalid bitmap leaves no image and texture -1. The page entry is not touched here, so
// callers clear it beforehand; otherwise GetTexture and drawing would go on preferring it.
void CBackground::Adopt(std::unique_ptr<CBitmap32> bitmap) {
    m_bitmap = bitmap != nullptr && bitmap->IsValid() ? std::move(bitmap) : nullptr;
    RebuildTexture();
}

bool CBackground::Load(const AssetBlock& b, uint32_t entry, const std::vector<uint32_t>* pageEntryOffsets) {
    Reset();
    uint32_t w[kEntryWords];
    for (uint32_t i = 0; i < kEntryWords; ++i) {
        // The words lie at entry + 0 to entry + 16; one that reads past the block fails the load
        // while the background is still reset.
        if (!b.U32(entry + 4 * i, &w[i])) return false;
    }
    const uint32_t page = w[kEntryPage];
    uint16_t width = 0, height = 0;
    if (page != 0) {
        // The exact match in the sorted list makes sure the pointer stored below lands on the
        // start of an entry. A page word of 0 skips this and gives a background of size 0 x 0 that
        // still loads.
        if (pageEntryOffsets == nullptr ||
            !std::binary_search(pageEntryOffsets->begin(), pageEntryOffsets->end(), page) ||
            !b.Has(page, sizeof(TPageEntry)))
            return false;
        // The untrimmed image's size: the entry's ninth and tenth fields.
        b.U16(page + 16, &width);
        b.U16(page + 18, &height);
    }
    m_transparent = w[kEntryTransparent] != 0;
    m_smooth = w[kEntrySmooth] != 0;
    m_preload = w[kEntryPreload] != 0;
    m_width = width;
    m_height = height;
    // The loaded block stays writable for the run (the texture loader
    // rewrites the entries' page fields in place).
    if (page != 0) m_pageEntry = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(b.base) + page);
    return true;
}

int64_t CBackground::GetTexture() const {
    if (m_pageEntry != nullptr) return GR_TPE_Register(m_pageEntry);
    return m_texture;
}

void CBackground::FreeTexture() {
    // Ids count from 0, so 0 is a real texture. Setting -1 afterwards makes a second call do
    // nothing.
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
}

void CBackground::RebuildTexture() {
    FreeTexture();
    m_texture = m_bitmap != nullptr ? GR_Texture_CreateFromBitmap(m_bitmap.get()) : -1;
    // This reads m_preload, so the flag has to be set before Adopt or RebuildTexture is called.
    if (m_texture >= 0 && m_preload) GR_Texture_Preload(m_texture);
}

bool CBackground::CreateFromBitmap(const TBitmap* image, bool transparent, bool smooth, bool preload,
                                   bool keepAlpha) {
    // Tested before Reset, so a null image costs the caller nothing.
    if (image == nullptr) return false;
    Reset();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_width = image->GetWidth();
    m_height = image->GetHeight();
    int32_t limit = GR_D3D_GetMaxTextureSize();
    if (limit <= 0) limit = kBackgroundDefaultMaxTexture;
    TBitmap* red = nullptr;
    if (m_width > limit || m_height > limit) {
        g_pDebugConsole->Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", limit);
        // Each side is clamped on its own: with a limit of 8192, an image of 10000 x 300 becomes a
        // red one of 8192 x 300.
        m_width = std::min(m_width, limit);
        m_height = std::min(m_height, limit);
        red = NewFilledBitmap(m_width, m_height, kOversizeRed);
        // From here image may point at red, which is why red is deleted only after the bitmap has
        // been initialised. The caller's own image is never deleted here.
        image = red;
    }
    auto bitmap = std::make_unique<CBitmap32>();
    if (image != nullptr) {
        if (keepAlpha) {
            bitmap->InitFromTBitmap32(image, transparent, smooth);
        } else {
            bitmap->InitFromTBitmap(image, transparent, smooth);
        }
    }
    delete red;
    Adopt(std::move(bitmap));
    return true;
}

void CBackground::CreateSolid(int32_t width, int32_t height, int32_t colour, bool preload) {
    Reset();
    m_preload = preload;
    auto bitmap = std::make_unique<CBitmap32>();
    bitmap->InitSolid(width, height, static_cast<uint32_t>(colour));
    // The size is read back from the bitmap, so it reports what InitSolid made rather than what
    // was asked for.
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    Adopt(std::move(bitmap));
}

void CBackground::CreateGradient(int32_t width, int32_t height, int32_t colour1, int32_t colour2, int32_t kind,
                                 bool preload) {
    Reset();
    m_preload = preload;
    auto bitmap = std::make_unique<CBitmap32>();
    bitmap->InitGradient(width, height, static_cast<uint32_t>(colour1), static_cast<uint32_t>(colour2), kind);
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    Adopt(std::move(bitmap));
}

bool CBackground::LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha) {
    if (path == nullptr) return false;
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(path, &length);
    if (bytes == nullptr) return false;
    // The path doubles as the name in the decode message. The file's bytes are freed below
    // whatever the result.
    const bool ok = LoadFromMemory(path, bytes, length, transparent, smooth, preload, keepAlpha);
    MEM_FREE(bytes);
    return ok;
}

bool CBackground::LoadFromMemory(const char* name, const uint8_t* bytes, int64_t length, bool transparent,
                                 bool smooth, bool preload, bool keepAlpha) {
    DecodedImage decoded;
    TBitmap* image = decoded.Decode(bytes, length) ? decoded.NewBitmap() : nullptr;
    if (image == nullptr) {
        g_pDebugConsole->Output("Failed to decode background data in %s\n", name != nullptr ? name : "");
        return false;
    }
    const bool ok = CreateFromBitmap(image, transparent, smooth, preload, keepAlpha);
    delete image;
    return ok;
}

void CBackground::Assign(const CBackground& source) {
    // Without this test, Reset would wipe the source before anything was copied.
    if (&source == this) return;
    Reset();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    m_pageEntry = source.m_pageEntry;
    if (source.m_bitmap != nullptr) {
        m_bitmap = std::make_unique<CBitmap32>();
        m_bitmap->InitCopy(*source.m_bitmap);
    }
    // The texture is built anew instead of sharing the id, because each background frees its own.
    // A source with only a page entry ends up with -1 here and draws through the shared entry.
    RebuildTexture();
}

bool CBackground::CopyPageToBitmap() {
    // Only a background that lives purely on a texture page qualifies; the false returns below
    // leave it as it was.
    if (m_bitmap != nullptr || m_pageEntry == nullptr) return false;
    const TPageEntry& e = *m_pageEntry;
    DeviceTexture* page = GR_Texture_GetDeviceTexture(e.page);
    if (page == nullptr || e.w < 1 || e.h < 1) return false;
    uint32_t* pixels = GR_D3D_ReadTextureRegion(page, e.x, e.y, e.w, e.h);
    if (pixels == nullptr) return false;
    BitmapLoader* loader = BitmapLoader_Create(pixels, e.w, e.h);
    MEM_FREE(pixels);
    TBitmap* image = loader != nullptr ? loader->NewBitmap(0) : nullptr;
    delete loader;
    if (image == nullptr) return false;
    auto bitmap = std::make_unique<CBitmap32>();
    bitmap->InitFromTBitmap32(image, false, false);
    delete image;
    if (!bitmap->IsValid()) return false;
    // The entry is dropped only after the last step that can fail, so a failed read still leaves a
    // background that draws from its page. It has to go, as drawing prefers the entry to the own
    // texture.
    m_pageEntry = nullptr;
    Adopt(std::move(bitmap));
    return true;
}

void CBackground::SetAlphaFrom(const CBackground& other) {
    if (m_bitmap == nullptr || other.m_bitmap == nullptr) {
        g_pDebugConsole->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    // Page-entry backgrounds have no bitmap, so they must pass through CopyPageToBitmap first, as
    // Background_Duplicate does. The texture still holds the old alpha until it is rebuilt.
    m_bitmap->SetAlphaFromBrightness(*other.m_bitmap);
    RebuildTexture();
}
