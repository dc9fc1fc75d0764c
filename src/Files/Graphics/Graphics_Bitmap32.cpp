/*
 * Builds and edits 32-bit images held as one block of packed rows. Loads and fills go through
 * Reset and Allocate, so a refused size or source leaves an invalid bitmap with null pixels, which
 * the later operations turn away by testing m_valid. Platform bitmaps enter through
 * InitFromPixels, and gradients take the same road after being drawn on a temporary 24-bit canvas.
 * RemoveBackground clears alpha by colour key and has to run before SmoothEdges, which fades the
 * pixels around those with alpha 0. Row offsets come from the stored width, so pixels, sizes and
 * byte count must change together.
 */
#include "Files/Graphics/Graphics_Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"

namespace {

// An alpha of 1 or more makes the word at least 0x01000000, so colour plays no part: 0x00FFFFFF is
// transparent and 0x01000000 is visible.
bool Visible(uint32_t p) { return p >= 0x01000000u; }

// A Colour (0x00BBGGRR) as an opaque pixel (0xFFRRGGBB).
uint32_t OpaquePixel(uint32_t colour) {
    // Red moves up from the low byte, blue comes down and green stays: 0x00112233 becomes
    // 0xFF332211.
    return 0xFF000000u | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
}

}  // namespace

uint32_t Bitmap32_MergeColour(uint32_t colour1, uint32_t colour2, double t) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = double(colour1 >> shift & 0xFFu);
        const double b = double(colour2 >> shift & 0xFFu);
        // nearbyint rounds halves to even in the default rounding mode.
        double v = std::nearbyint(a * (1.0 - t) + b * t);
        // Converting a double beyond the int64 range is undefined, and the negated test also
        // catches NaN, for which every comparison is false.
        if (!(std::fabs(v) < 4.0e18)) v = 0.0;  // t far outside 0..1: no defined byte
        // Values outside 0..255 wrap instead of saturating: bytes 0 and 200 with t = 2 give 400,
        // which is stored as 144.
        result |= (uint32_t(int64_t(v)) & 0xFFu) << shift;
    }
    return result;
}

CBitmap32::~CBitmap32() { MEM_FREE(m_pixels); }

// Puts the fields back to the empty state along with the free, so an Init that returns early
// leaves no dangling pointer behind.
void CBitmap32::Reset() {
    MEM_FREE(m_pixels);
    m_pixels = nullptr;
    m_valid = 0;
    m_width = m_height = m_byteSize = 0;
}

void CBitmap32::Allocate(int32_t width, int32_t height) {
    Reset();
    // The byte count has to fit the int32 m_byteSize: 23170 x 23170 needs 2147395600 bytes and
    // passes, 23171 x 23171 is refused and the bitmap stays invalid.
    const int64_t bytes = int64_t(width) * height * 4;
    if (width < 1 || height < 1 || bytes > INT32_MAX) return;
    m_pixels = static_cast<uint32_t*>(MEM_ALLOC_ZERO(bytes));
    m_width = width;
    m_height = height;
    m_byteSize = int32_t(bytes);
    m_valid = 1;
}

void CBitmap32::InitSolid(int32_t width, int32_t height, uint32_t colour) {
    Allocate(std::max(width, 1), std::max(height, 1));
    // Allocate may have refused the size, and then there are no pixels to fill.
    if (!m_valid) return;
    std::fill(m_pixels, m_pixels + int64_t(m_width) * m_height, OpaquePixel(colour));
}

void CBitmap32::InitCopy(const CBitmap32& other) {
    // Has to come before Reset, which would free the very pixels that are to be copied.
    if (&other == this) return;
    Reset();
    if (!other.m_valid) return;
    Allocate(other.m_width, other.m_height);
    if (m_valid) std::memcpy(m_pixels, other.m_pixels, size_t(m_byteSize));
}

void CBitmap32::Assign(const CBitmap32& other) { InitCopy(other); }

void CBitmap32::InitRect(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height) {
    // A bitmap cropped from itself reads from a temporary copy, because Reset below frees the
    // source rows. The inner call gets a different object, so it recurses once.
    if (&other == this) {
        CBitmap32 copy;
        copy.InitCopy(other);
        InitRect(copy, x, y, width, height);
        return;
    }
    Reset();
    // The sums are taken in 64 bits, so a large x plus width cannot wrap around and pass as
    // inside.
    if (!other.m_valid || x < 0 || y < 0 || width < 1 || height < 1 || int64_t(x) + width > other.m_width ||
        int64_t(y) + height > other.m_height) {
        return;
    }
    Allocate(width, height);
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(m_pixels + int64_t(row) * width, other.m_pixels + int64_t(y + row) * other.m_width + x,
                    size_t(width) * 4);
    }
}

// Shared loader of the two InitFromTBitmap paths. False means the bitmap was left invalid, and the
// callers then skip the background steps.
bool CBitmap32::InitFromPixels(const TBitmap* bitmap, bool keepAlpha) {
    Reset();
    if (!bitmap) return false;
    const int32_t format = bitmap->GetPixelFormat();
    if (format != kBitmapFormat24 && format != kBitmapFormat32) return false;
    // A 24-bit pixel has no fourth byte to take alpha from.
    if (keepAlpha && format != kBitmapFormat32) return false;
    const int32_t w = bitmap->GetWidth();
    const int32_t h = bitmap->GetHeight();
    const uint8_t* pixels = bitmap->Pixels();
    const int32_t stride = bitmap->Stride();
    const int bytesPerPixel = format == kBitmapFormat24 ? 3 : 4;
    // The rows must lie inside the bitmap's block.
    if (!pixels || w < 1 || h < 1 || stride < int64_t(w) * bytesPerPixel) return false;
    // Bytes from the first pixel to the end of the block. A negative stride was refused by the
    // test above, so the rows run forward from here.
    const int64_t room = bitmap->BlockSize() - (pixels - bitmap->Block());
    if (int64_t(stride) * h > room) return false;
    Allocate(w, h);
    if (!m_valid) return false;
    for (int32_t y = 0; y < h; ++y) {
        // Source rows may be padded while the destination is packed: five 24-bit pixels take 15
        // bytes, but the next row may start 16 bytes on.
        const uint8_t* in = pixels + int64_t(y) * stride;
        uint32_t* out = m_pixels + int64_t(y) * w;
        for (int32_t x = 0; x < w; ++x, in += bytesPerPixel) {
            const uint32_t alpha = keepAlpha ? uint32_t(in[3]) << 24 : 0xFF000000u;
            // Bytes 0x10, 0x20, 0x30 in memory become 0xFF302010 when alpha is not kept.
            out[x] = alpha | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
        }
    }
    return true;
}

void CBitmap32::InitFromTBitmapOpaque(const TBitmap* bitmap, bool removeBackground, bool smooth) {
    if (!InitFromPixels(bitmap, false)) return;
    if (removeBackground) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

// Pixels that arrive with alpha 0 count as background too: RemoveBackground recolours them from
// their neighbours and SmoothEdges fades the pixels around them.
void CBitmap32::InitFromTBitmap32(const TBitmap* bitmap, bool removeBackground, bool smooth) {
    if (!InitFromPixels(bitmap, true)) return;
    if (removeBackground) {
        RemoveBackground();
        if (smooth) SmoothEdges();
    }
}

void CBitmap32::InitFromTBitmap(const TBitmap* bitmap, bool removeBackground, bool smooth) {
    InitFromTBitmapOpaque(bitmap, removeBackground, smooth);
}

// With keepAlpha a 24-bit source ends up invalid; without it a 32-bit source loads with its alpha
// ignored.
void CBitmap32::InitFromTBitmapEx(const TBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    if (keepAlpha) {
        InitFromTBitmap32(bitmap, removeBackground, smooth);
    } else {
        InitFromTBitmap(bitmap, removeBackground, smooth);
    }
}

void CBitmap32::InitGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind) {
    // The fill runs over the size as passed, so a size below 1 stays black.
    const int32_t w = std::max(width, 1);
    const int32_t h = std::max(height, 1);
    // The same limit as in Allocate, tested before a canvas of that size is made.
    if (int64_t(w) * h * 4 > INT32_MAX) {
        Reset();
        return;
    }
    TBitmap canvas;
    canvas.SetPixelFormat(kBitmapFormat24);
    canvas.SetWidth(w);
    canvas.SetHeight(h);
    uint8_t* unused = nullptr;
    int32_t stride = 0;
    uint8_t* first = canvas.GetScanLine(0, &unused, &stride);
    // Writes a Colour in the canvas order B, G, R, so its blue byte, the highest of the three,
    // goes first.
    auto put = [&](int32_t x, int32_t y, uint32_t colour) {
        uint8_t* p = first + int64_t(y) * stride + int64_t(x) * 3;
        p[0] = uint8_t(colour >> 16);
        p[1] = uint8_t(colour >> 8);
        p[2] = uint8_t(colour);
    };
    auto merge = [&](double t) { return Bitmap32_MergeColour(colour1, colour2, t); };
    const bool drawn = width >= 1 && height >= 1 && first;
    const double halfMin = std::min(w, h) / 2.0;
    if (drawn && kind >= 0 && kind <= 5) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint32_t c = 0;
                switch (kind) {
                    // t stops short of 1: a width of 4 gives 0, 0.25, 0.5 and 0.75, so the last
                    // column is not quite colour2.
                    case 0: c = merge(x / double(w)); break;
                    case 1: c = merge(y / double(h)); break;
                    // The distance to the nearest edge over half the shorter side: in a 10 x 6
                    // image halfMin is 3, and the middle rows reach 2 / 3.
                    case 2: c = merge(std::min({x, w - 1 - x, y, h - 1 - y}) / halfMin); break;
                    case 4: c = merge(std::min(x, w - 1 - x) / (w / 2.0)); break;
                    case 5: c = merge(std::min(y, h - 1 - y) / (h / 2.0)); break;
                    case 3: {
                        // Ring k covers the pixels inside an ellipse that shrinks
                        // as k grows, and later rings paint over earlier ones, so
                        // a pixel ends with the colour of the last ring holding
                        // it; the rings holding it are 0 .. K, found by bisection.
                        auto inside = [&](int32_t k) {
                            // Besides rejecting pixels outside the ring's box, this keeps w - 2k
                            // and h - 2k at 1 or more, so a and b below are never zero.
                            if (x < k || x >= w - k || y < k || y >= h - k) return false;
                            const double dx = x - w / 2.0, dy = y - h / 2.0;
                            const double a = (w - 2.0 * k) / 2.0, b = (h - 2.0 * k) / 2.0;
                            return dx * dx / (a * a) + dy * dy / (b * b) <= 1.0;
                        };
                        int32_t rings = 0;  // k = 0 .. rings - 1 satisfy k < halfMin
                        while (rings < halfMin) ++rings;
                        // The corners lie outside even the largest ellipse and take the plain
                        // first colour.
                        if (!inside(0)) {
                            c = colour1;
                            break;
                        }
                        int32_t lo = 0, hi = rings - 1;  // inside(lo) holds
                        // Works because a pixel outside ring k is outside the smaller ones as
                        // well. Rounding mid up is needed for progress: with lo = 0 and hi = 1,
                        // mid is 1 and one of the bounds moves.
                        while (lo < hi) {
                            const int32_t mid = lo + (hi - lo + 1) / 2;
                            if (inside(mid)) {
                                lo = mid;
                            } else {
                                hi = mid - 1;
                            }
                        }
                        c = merge(lo / halfMin);
                        break;
                    }
                }
                put(x, y, c);
            }
        }
    }
    InitFromTBitmapOpaque(&canvas, false, false);
}

void CBitmap32::RemoveBackground() {
    if (!m_valid || m_width < 1 || m_height < 1) return;
    const int32_t w = m_width, h = m_height;
    // Rows run from the top, so the last row's first pixel is the bottom-left one. Alpha is masked
    // off here and in the comparison.
    const uint32_t key = m_pixels[int64_t(h - 1) * w] & 0xFFFFFFu;
    const int64_t count = int64_t(w) * h;
    for (int64_t i = 0; i < count; ++i) {
        if ((m_pixels[i] & 0xFFFFFFu) == key) m_pixels[i] &= 0xFFFFFFu;
    }
    // Recoloured pixels keep alpha 0 and so never count as visible, which lets this pass work in
    // place: colour spreads one pixel outwards and no further.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t* p = m_pixels + int64_t(y) * w + x;
            if (Visible(*p)) continue;
            const uint32_t* from = nullptr;
            // The bounds tests matter at row ends, where p[-1] would be the last pixel of the row
            // above.
            if (x > 0 && Visible(p[-1])) {
                from = p - 1;
            } else if (x + 1 < w && Visible(p[1])) {
                from = p + 1;
            } else if (y > 0 && Visible(p[-w])) {
                from = p - w;
            } else if (y + 1 < h && Visible(p[w])) {
                from = p + w;
            }
            if (from) *p = *from & 0xFFFFFFu;
        }
    }
}

// Works from each transparent pixel outwards, taking 32 from its neighbours in place. An opaque
// pixel with eight such neighbours stops at 31, but an alpha that is a multiple of 32 can reach 0
// and then counts as transparent if the scan has yet to reach it.
void CBitmap32::SmoothEdges() {
    if (!m_valid || m_width < 1 || m_height < 1) return;
    const int32_t w = m_width, h = m_height;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (Visible(m_pixels[int64_t(y) * w + x])) continue;
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    uint32_t& n = m_pixels[int64_t(ny) * w + nx];
                    const uint32_t alpha = n >> 24;
                    if (alpha >= 32) n = (alpha - 32) << 24 | (n & 0xFFFFFFu);
                }
            }
        }
    }
}

void CBitmap32::SetAlphaFromBrightness(const CBitmap32& other) {
    if (!m_valid || !other.m_valid) return;
    const int32_t w = std::min(m_width, other.m_width);
    const int32_t h = std::min(m_height, other.m_height);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t& p = m_pixels[int64_t(y) * m_width + x];
            const uint32_t o = other.m_pixels[int64_t(y) * other.m_width + x];
            // Integer division drops the remainder, and other's alpha is ignored: pure red gives
            // 85, so the pixel's alpha is capped at 85.
            const uint32_t brightness = ((o >> 16 & 0xFF) + (o >> 8 & 0xFF) + (o & 0xFF)) / 3;
            const uint32_t alpha = std::min(p >> 24, brightness);
            p = alpha << 24 | (p & 0xFFFFFFu);
        }
    }
}

void CBitmap32::Stretch(int32_t width, int32_t height) {
    if (!m_valid || width < 1 || height < 1 || (width == m_width && height == m_height)) return;
    const int64_t bytes = int64_t(width) * height * 4;
    if (bytes > INT32_MAX) return;
    uint32_t* out = static_cast<uint32_t*>(MEM_ALLOC_ZERO(bytes));
    for (int32_t y = 0; y < height; ++y) {
        // Rounds down and so stays inside the source: 4 rows to 2 reads rows 0 and 2, 2 rows to 4
        // reads 0, 0, 1, 1.
        const int64_t sy = int64_t(y) * m_height / height;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t sx = int64_t(x) * m_width / width;
            out[int64_t(y) * width + x] = m_pixels[sy * m_width + sx];
        }
    }
    // The old block is the source of the loop above and can go only now.
    MEM_FREE(m_pixels);
    m_pixels = out;
    m_width = width;
    m_height = height;
    m_byteSize = int32_t(bytes);
}

int32_t* CBitmap32::GetBoundingBox() const {
    int32_t* box = static_cast<int32_t*>(MEM_ALLOC_ZERO(4 * sizeof(int32_t)));
    if (!m_valid || m_width < 1 || m_height < 1) return box;
    // Starts inside out so that the first visible pixel sets all four sides. Right and bottom are
    // inclusive: a lone pixel at (3, 2) gives {3, 2, 3, 2}.
    int32_t left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < m_height; ++y) {
        for (int32_t x = 0; x < m_width; ++x) {
            if (!Visible(m_pixels[int64_t(y) * m_width + x])) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    box[0] = left;
    box[1] = top;
    box[2] = right;
    box[3] = bottom;
    return box;
}

TBitmap* CBitmap32::CreateTBitmap() const {
    if (!m_valid) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetPixelFormat(kBitmapFormat32);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    uint8_t* unused = nullptr;
    int32_t stride = 0;
    uint8_t* first = bitmap->GetScanLine(0, &unused, &stride);
    if (!first) {
        delete bitmap;
        return nullptr;
    }
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* out = first + int64_t(y) * stride;
        const uint32_t* in = m_pixels + int64_t(y) * m_width;
        for (int32_t x = 0; x < m_width; ++x, out += 4) {
            // Red goes first here, while InitFromPixels reads blue first, so loading this bitmap
            // back exchanges the two.
            out[0] = uint8_t(in[x] >> 16);
            out[1] = uint8_t(in[x] >> 8);
            out[2] = uint8_t(in[x]);
            out[3] = uint8_t(in[x] >> 24);
        }
    }
    return bitmap;
}
