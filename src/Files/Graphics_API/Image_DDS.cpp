// DDS parser and DXT decoder. The file is "DDS " then a 124-byte header:
// offsets below are from the file start.
#include "Files/Graphics_API/Image_DDS.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Platform/MemoryManager.h"

namespace {
// The 4-byte signature plus the 124-byte header; pixel data starts right after it.
constexpr int64_t kHeaderBytes = 128;
constexpr uint32_t kFlagMipMapCount = 0x20000, kPfAlphaPixels = 0x1, kPfFourCC = 0x4, kPfRGB = 0x40;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;

// Builds the value from single bytes, so neither the alignment of the data nor the byte order of
// the machine matters.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool IsDxt(uint32_t f) { return f >= kDDSFormatDXT1 && f <= kDDSFormatDXT5; }

// Copying the high bits into the low ones spreads the range fully: 31 becomes 255 and 0 stays 0,
// while a 5-bit 16 becomes 132.
void Expand565(uint16_t c, uint32_t* r, uint32_t* g, uint32_t* b) {
    const uint32_t r5 = (c >> 11) & 0x1F, g6 = (c >> 5) & 0x3F, b5 = c & 0x1F;
    *r = (r5 << 3) | (r5 >> 2);
    *g = (g6 << 2) | (g6 >> 4);
    *b = (b5 << 3) | (b5 >> 2);
}
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// The 16 colours (alpha 0xFF, or 0 for DXT1's transparent entry) of one
// colour block; fourColours forces the four-colour mode (DXT2-5).
void ColourBlock(const uint8_t* block, bool fourColours, uint32_t out[16]) {
    // The two end colours are compared below as raw 16-bit numbers, before expansion, because
    // their order selects the block's mode.
    const uint16_t c0 = U16(block), c1 = U16(block + 2);
    uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
    Expand565(c0, &r[0], &g[0], &b[0]);
    Expand565(c1, &r[1], &g[1], &b[1]);
    if (fourColours || c0 > c1) {
        // Thirds in eighths of a byte's range (171/256 and 85/256), as the
        // device's own decoder takes them, so both give the same pixels.
        auto third = [](uint32_t near, uint32_t far) { return (near * 171 + far * 85) >> 8; };
        // The weights add up to 256, so two equal end colours give that same colour back. For 255
        // and 0 the steps are 170 and 85.
        auto twoThirds = [](uint32_t near, uint32_t far) { return (near * 86 + far * 170) >> 8; };
        r[2] = third(r[0], r[1]), g[2] = third(g[0], g[1]), b[2] = third(b[0], b[1]);
        r[3] = twoThirds(r[0], r[1]), g[3] = twoThirds(g[0], g[1]), b[3] = twoThirds(b[0], b[1]);
    } else {
        // Three-colour mode: one midpoint, and index 3 becomes transparent black.
        r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
        r[3] = g[3] = b[3] = 0;
        a[3] = 0;
    }
    // Two bits a pixel, lowest first, row by row: pixel 5 (row 1, column 1) uses bits 10 and 11.
    const uint32_t bits = U32(block + 4);
    for (int i = 0; i < 16; ++i) {
        const uint32_t k = (bits >> (2 * i)) & 3;
        out[i] = Pack(a[k], r[k], g[k], b[k]);
    }
}

// Replaces only the alpha byte, so the colours must already be in px.
void ExplicitAlpha(const uint8_t* block, uint32_t px[16]) {
    for (int i = 0; i < 16; ++i) {
        // Two pixels share a byte, the even one in the low half. Multiplying by 17 maps 0 to 15
        // onto 0 to 255, so 8 gives 136.
        const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 0xF;
        px[i] = (px[i] & 0x00FFFFFFu) | (a * 17) << 24;
    }
}

// Interpolated alphas are rounded to the nearest level.
void InterpolatedAlpha(const uint8_t* block, uint32_t px[16]) {
    // The order of the two end alphas selects the mode: six steps between them, or four steps plus
    // fixed 0 and 255.
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t a[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        // Adding 3 before dividing by 7 rounds to nearest: 255 and 0 give 1533 / 7 = 219 for k =
        // 2, where the exact value is about 218.6.
        for (uint32_t k = 2; k < 8; ++k) a[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t k = 2; k < 6; ++k) a[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        a[6] = 0;
        a[7] = 255;
    }
    // The sixteen 3-bit indexes fill 48 bits and some cross byte borders (pixel 2 takes bits 6 to
    // 8), so the six bytes are joined first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0x00FFFFFFu) | a[(bits >> (3 * i)) & 7] << 24;
}
}  // namespace

// Works in 64 bits and gives 0 for an unknown format or a side below 1.
uint64_t DDS_LevelSize(uint32_t format, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    // Partial blocks are stored whole: a 5 x 5 DXT1 level is 2 x 2 blocks, 32 bytes, and a 1 x 1
    // DXT5 level still takes 16.
    if (IsDxt(format)) return ((w + 3) / 4) * ((h + 3) / 4) * (format == kDDSFormatDXT1 ? 8u : 16u);
    if (format == kDDSFormatR8G8B8) return w * h * 3;
    if (format == kDDSFormatA8R8G8B8 || format == kDDSFormatX8R8G8B8) return w * h * 4;
    return 0;
}

namespace {
// Writes the reason (when asked for) and returns false.
bool Refuse(char* reason, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Refuse(char* reason, size_t size, const char* format, ...) {
    if (reason != nullptr && size > 0) {
        va_list args;
        va_start(args, format);
        // vsnprintf cuts a long message to fit and still terminates it.
        std::vsnprintf(reason, size, format, args);
        va_end(args);
    }
    return false;
}
// A four-character code as text, unprintable bytes as '?'.
std::string CodeText(uint32_t code) {
    std::string t;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        // Where char is signed, bytes from 0x80 up are negative and fail the first test, so they
        // too become '?'.
        t += c >= 32 && c < 127 ? c : '?';
    }
    return t;
}
}  // namespace

// Checks run from the header through the kind, size and pixel format to the levels. out is cleared
// first and its size and format are set last, so a refusal leaves it empty.
bool DDS_Parse(const void* data, int64_t size, DDSImage* out, char* reason, size_t reasonSize) {
    *out = DDSImage{};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The null and length tests must come first: the fixed-offset reads here and below rely on 128
    // bytes being present.
    if (!p || size < kHeaderBytes || std::memcmp(p, "DDS ", 4) != 0 || U32(p + 4) != 124 || U32(p + 76) != 32)
        return Refuse(reason, reasonSize, "not a DDS file (no 128-byte DDS header)");
    const uint32_t flags = U32(p + 8);
    const uint32_t height = U32(p + 12), width = U32(p + 16);
    const uint32_t pfFlags = U32(p + 80), fourCC = U32(p + 84), bitCount = U32(p + 88);
    const uint32_t rMask = U32(p + 92), gMask = U32(p + 96), bMask = U32(p + 100), aMask = U32(p + 104);
    const uint32_t caps2 = U32(p + 112);
    if (caps2 & (kCaps2CubeMap | kCaps2Volume))
        return Refuse(reason, reasonSize, "a %s, which is not supported", caps2 & kCaps2CubeMap ? "cube map" : "volume");
    // Sides are tested while unsigned, so the later casts to int32_t cannot go negative. The
    // product is limited as well: 16384 x 4096 is exactly the most allowed.
    if (width < 1 || height < 1 || width > uint32_t(kImageMaxSide) || height > uint32_t(kImageMaxSide) ||
        int64_t(width) * int64_t(height) > kImageMaxPixels)
        return Refuse(reason, reasonSize, "a size of %u x %u, outside 1 to %d a side or %lld pixels in all", width,
                      height, kImageMaxSide, static_cast<long long>(kImageMaxPixels));
    uint32_t format = 0;
    // A four-character code takes precedence; the colour masks are then not looked at.
    if (pfFlags & kPfFourCC) {
        if (!IsDxt(fourCC))
            return Refuse(reason, reasonSize, "the pixel format \"%s\", which is not supported",
                          CodeText(fourCC).c_str());
        format = fourCC;
    } else if ((pfFlags & kPfRGB) && rMask == 0x00FF0000u && gMask == 0x0000FF00u && bMask == 0x000000FFu) {
        // Alpha needs both the flag and the expected mask. With either absent, 32-bit pixels are
        // taken as X8R8G8B8 and decode as opaque.
        const bool alpha = (pfFlags & kPfAlphaPixels) && aMask == 0xFF000000u;
        if (bitCount == 32)
            format = alpha ? kDDSFormatA8R8G8B8 : kDDSFormatX8R8G8B8;
        else if (bitCount == 24 && !alpha)
            format = kDDSFormatR8G8B8;
        else
            return Refuse(reason, reasonSize, "%u-bit pixels%s, which are not supported", bitCount,
                          alpha ? " with alpha" : "");
    } else {
        return Refuse(reason, reasonSize,
                      "pixels of flags %08x and masks %08x %08x %08x %08x, which are not supported", pfFlags, rMask,
                      gMask, bMask, aMask);
    }
    // An absent or zero level count means one level.
    uint32_t levels = (flags & kFlagMipMapCount) ? U32(p + 28) : 1;
    if (levels < 1) levels = 1;
    // Keeps the index inside the arrays of DDSImage. Sides of at most 16384 need no more than 15
    // levels to reach 1 x 1.
    if (levels > uint32_t(kDDSMaxLevels)) levels = kDDSMaxLevels;
    int64_t at = kHeaderBytes;
    int32_t w = int32_t(width), h = int32_t(height);
    for (uint32_t i = 0; i < levels; ++i) {
        const uint64_t bytes = DDS_LevelSize(format, w, h);
        // at moves only past levels that fit, so size - at never goes negative and the unsigned
        // comparison holds.
        if (bytes > uint64_t(size - at)) break;
        out->level[i] = p + at;
        out->levelBytes[i] = uint32_t(bytes);
        out->levels = int32_t(i) + 1;
        at += int64_t(bytes);
        // Nothing follows 1 x 1, whatever count the header gives.
        if (w == 1 && h == 1) break;
        // Each side halves, rounding down, and stops at 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (out->levels < 1) {
        *out = DDSImage{};
        return Refuse(reason, reasonSize, "its first level of %u x %u needs %llu bytes and the file has %lld after its header",
                      width, height, static_cast<unsigned long long>(DDS_LevelSize(format, int32_t(width), int32_t(height))),
                      static_cast<long long>(size - kHeaderBytes));
    }
    out->width = int32_t(width);
    out->height = int32_t(height);
    out->format = format;
    return true;
}

// The lengths of src and out are not known here; the caller must provide a whole level and width x
// height words.
bool DDS_DecodeLevel(uint32_t format, const uint8_t* src, int32_t width, int32_t height, uint32_t* out) {
    if (!src || !out || width < 1 || height < 1) return false;
    const size_t w = size_t(width);
    if (format == kDDSFormatA8R8G8B8 || format == kDDSFormatX8R8G8B8) {
        // The fourth byte of X8R8G8B8 carries no alpha, so it is forced to 0xFF; for A8R8G8B8 the
        // OR with 0 changes nothing.
        const uint32_t alpha = format == kDDSFormatX8R8G8B8 ? 0xFF000000u : 0;
        for (size_t i = 0; i < w * size_t(height); ++i) out[i] = U32(src + 4 * i) | alpha;
        return true;
    }
    if (format == kDDSFormatR8G8B8) {
        // Bytes are stored blue, green, red. Rows follow each other without padding, matching
        // DDS_LevelSize.
        for (size_t i = 0; i < w * size_t(height); ++i)
            out[i] = Pack(255, src[3 * i + 2], src[3 * i + 1], src[3 * i]);
        return true;
    }
    if (!IsDxt(format)) return false;
    const bool dxt1 = format == kDDSFormatDXT1;
    const size_t blockBytes = dxt1 ? 8 : 16;
    // Rounded up, so a level narrower or lower than 4 pixels still has one block that way.
    const int32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (int32_t by = 0; by < bh; ++by) {
        for (int32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* block = src + (size_t(by) * size_t(bw) + size_t(bx)) * blockBytes;
            uint32_t px[16];
            if (dxt1) {
                ColourBlock(block, false, px);
            } else {
                // DXT2 to DXT5 blocks hold 8 bytes of alpha, then 8 of colour. Colours go first
                // because the alpha step then overwrites the opaque alpha they come with.
                ColourBlock(block + 8, true, px);
                // DXT2 and DXT3 store 4-bit alphas, DXT4 and DXT5 interpolated ones; the codes
                // ascend in that order, so one comparison separates them.
                if (format <= kDDSFormatDXT3)
                    ExplicitAlpha(block, px);
                else
                    InterpolatedAlpha(block, px);
            }
            for (int32_t y = 0; y < 4; ++y) {
                const int32_t row = by * 4 + y;
                if (row >= height) break;
                for (int32_t x = 0; x < 4; ++x) {
                    const int32_t col = bx * 4 + x;
                    // Drops the block's pixels beyond the image edge: at width 5 the second block
                    // supplies only column 4.
                    if (col < width) out[size_t(row) * w + size_t(col)] = px[y * 4 + x];
                }
            }
        }
    }
    return true;
}

// Both size pointers are written unconditionally, so they must not be null.
uint32_t* DDS_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool) {
    *width = *height = -1;
    DDSImage image;
    char why[192];
    if (!DDS_Parse(data, size, &image, why, sizeof why)) {
        if (g_pDebugConsole) g_pDebugConsole->Output("DDS_Decode :: refused: %s\n", why);
        return nullptr;
    }
    // Multiplied in 64 bits; the parser's pixel limit keeps this at 256 MB or less.
    auto* out = static_cast<uint32_t*>(MEM_ALLOC(int64_t(image.width) * image.height * 4));
    // The parser accepts only formats the decoder handles and has checked that level 0 lies wholly
    // in the data.
    DDS_DecodeLevel(image.format, image.level[0], image.width, image.height, out);
    *width = image.width;
    *height = image.height;
    return out;
}
