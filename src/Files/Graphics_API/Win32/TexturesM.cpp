// Device textures: records, sizes, creation, uploads, binds and release.
//
// Pixels reach the device only from a record's system copy (uploads of sizes
// and "RAW " blocks) or from a decoded image (encoded sources). The device
// layer has one pool, so the default-pool and managed-pool paths upload the
// same way; the pool bits are bookkeeping for the callers that read them.
#include "Files/Graphics_API/Win32/TexturesM.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/GraphicsOptions.h"
#include "Files/Base/RunSettings.h"
#include "Files/Graphics_API/Image_DDS.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

namespace {

// The size fields hold 13 bits: no side can pass this whatever the device says.
constexpr int32_t kSideLimit = 8192;
// The block's layout: the four tag bytes "RAW ", then width, height and kind as 32-bit integers at
// offsets 4, 8 and 12, then the pixels from offset 16.
constexpr int32_t kRawHeaderBytes = 16;
// What a refused device creation is logged with (the layer gives no reason).
constexpr uint32_t kCreateFailed = static_cast<uint32_t>(GRAPHICS_ERR_NOTAVAILABLE);
// D3DX's resource and image file kinds, reported in TextureInfo.
constexpr int32_t kResourceTexture = 3;
enum : int32_t { kImageBmp = 0, kImageJpg = 1, kImagePng = 3, kImageDds = 4 };

// The state behind all the functions here. head starts the intrusive list through
// DeviceTexture::next; the list does not stop anyone from holding a record, so the forget
// callbacks exist to clear such pointers before a release.
struct Module {
    DeviceTexture* head = nullptr;
    int32_t swaps = 0;
    // The device handle last bound on a stage, one value for all stages together; it only serves
    // the swap count and is not used to skip a bind.
    uint64_t lastBound = 0;
    // Below zero the graphics option decides; 0 or 1 replaces it.
    int32_t onDemandOverride = -1;
    int32_t pool = 0;
    std::vector<GR_TextureForget> forgets;
    bool compressLogged = false;
};
Module g_T;

// Passes exactly one 32-bit value, so the format must hold one matching conversion and no more.
void Log(const char* format, uint32_t code) {
    if (g_pDebugConsole) g_pDebugConsole->Output(format, code);
}
// The text goes in as an argument to "%s", so a percent sign inside it is printed and not taken
// for a conversion.
void LogText(const char* text) {
    if (g_pDebugConsole) g_pDebugConsole->Output("%s", text);
}

int32_t Limit() { return GR_D3D_GetMaxTextureSize(); }
// Powers of two from 1 up to the request; a doubling past the limit gives
// the limit.
int32_t RoundSize(int32_t request, int32_t limit) {
    // With a limit of 8192, a request of 300 doubles 1, 2, 4 up to 512 and returns 512; a request
    // of 9000 reaches 8192, which is past half the limit, and returns the limit. A request of 1 or
    // less, negative ones included, never enters the loop and gives 1. Testing against half the
    // limit before doubling keeps p from overflowing.
    int32_t p = 1;
    while (p < request) {
        if (p > limit / 2) return limit;
        p *= 2;
    }
    return p;
}
int32_t ExactSize(int32_t request, int32_t limit) { return std::clamp(request, 1, limit); }

// UploadLevel and the rectangle upload take their row pitch from here, while ConvertRaw writes its
// rows with a literal 4 or 2. The two must agree, or the device would read rows from the wrong
// offsets.
int32_t BytesPerPixel(int32_t format) { return format == kTextureFormatA4R4G4B4 ? 2 : 4; }

// The device format a record of that code is made as. Records made from a
// size or pixels upload uncompressed rows, so the DXT codes become A8R8G8B8
// there; only DDS data goes to the device compressed.
uint32_t DeviceFormat(int32_t format) {
    switch (format) {
        case kTextureFormatDefault:
        case kTextureFormatA8R8G8B8:
        case kTextureFormatDXT1:
        case kTextureFormatDXT2:
        case kTextureFormatDXT3:
        case kTextureFormatDXT4:
        case kTextureFormatDXT5: return GFMT_A8R8G8B8;
        case kTextureFormatD32: return GFMT_D32;
        case kTextureFormatD24S8: return GFMT_D24S8;
        case kTextureFormatR16F: return GFMT_R16F;
        case kTextureFormatR32F: return GFMT_R32F;
        case kTextureFormatA4R4G4B4: return GFMT_A4R4G4B4;
        default: return static_cast<uint32_t>(format);
    }
}

void Link(DeviceTexture* t) {
    t->next = g_T.head;
    g_T.head = t;
}
void Unlink(DeviceTexture* t) {
    // p points at the link that leads to the record, first the head and then each next field, so
    // removing the newest record needs no case of its own. A record that is not in the list
    // changes nothing.
    for (DeviceTexture** p = &g_T.head; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            return;
        }
    }
}

// A zero-filled system copy for the record's size (4 bytes a pixel whatever
// the format, so a later format change never overruns it).
void AllocSystemCopy(DeviceTexture* t) {
    // A second call keeps the existing copy and its pixels. The block is not resized, so the
    // record's size must be final before the first call.
    if (t->systemCopyBlock) return;
    // The 16 extra bytes pay for the alignment below, which moves the start forward by at most 15.
    // The product is taken in 64 bits.
    const int64_t bytes = int64_t{t->Width()} * t->Height() * 4 + 16;
    t->systemCopyBlock = static_cast<uint8_t*>(MEM_ALLOC_ZERO(bytes));
    // Rounds up to the next multiple of 16: an address ending in 08 becomes one ending in 10, and
    // one ending in 00 stays. Only the unrounded systemCopyBlock may be handed to MEM_FREE.
    const uintptr_t at = (reinterpret_cast<uintptr_t>(t->systemCopyBlock) + 15) & ~uintptr_t{15};
    t->systemCopy = reinterpret_cast<uint8_t*>(at);
}

void ForgetEverywhere(DeviceTexture* t) {
    // A callback may remove itself or others; walk a copy.
    const std::vector<GR_TextureForget> forgets = g_T.forgets;
    for (GR_TextureForget f : forgets) f(t);
}

// Frees whichever handles exist and leaves the three fields at 0, so it also serves a half-built
// render target and may be called twice. The system copy and the source stay, and a rebuild starts
// from them.
void ReleaseObjects(DeviceTexture* t) {
    if (t->drawingSurface) Graphics_ReleaseSurface(t->drawingSurface);
    if (t->depthSurface) Graphics_ReleaseSurface(t->depthSurface);
    if (t->texture) {
        // Forgetting the handle here means a later texture that happens to get the same number is
        // still counted as a swap.
        if (g_T.lastBound == t->texture) g_T.lastBound = 0;
        Graphics_ReleaseTexture(t->texture);
    }
    t->drawingSurface = t->depthSurface = t->texture = 0;
    // The drawing surface is gone, so there is nothing left to resolve; a dirty bit left standing
    // would ask for it at the next bind.
    t->flags &= ~kTextureDirty;
}

// ---- "RAW " blocks
struct RawBlock {
    int32_t width = 0, height = 0, kind = 0;
    const uint8_t* pixels = nullptr;
};
bool IsRaw(const void* data, int64_t size) {
    return data && size >= 4 && std::memcmp(data, "RAW ", 4) == 0;
}
// The header checked against the block: kind 0 or 1, a positive size whose
// pixels all lie inside the block. A refusal is logged with its reason.
bool ParseRaw(const void* data, int64_t size, RawBlock* out) {
    if (!IsRaw(data, size)) return false;
    if (size < kRawHeaderBytes) {
        LogText("Texture image refused: a \"RAW \" block shorter than its 16-byte header\n");
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int32_t h[3];
    // Copied out because the block has no promised alignment for 32-bit reads.
    std::memcpy(h, p + 4, sizeof h);
    out->width = h[0], out->height = h[1], out->kind = h[2];
    // The kind is settled before the size check, since it decides whether a pixel takes 4 or 2
    // bytes.
    if (out->kind != 0 && out->kind != 1) {
        if (g_pDebugConsole)
            g_pDebugConsole->Output("Texture image refused: a \"RAW \" block of kind %d (only 0 and 1 are made)\n",
                                    out->kind);
        return false;
    }
    // Pixels the block holds, compared a side at a time so no product overflows.
    const int64_t room = (size - kRawHeaderBytes) / (out->kind == 0 ? 4 : 2);
    // For a kind 0 block of 80 bytes room is 16 pixels: 4 x 4 passes because 16 / 4 is 4, while 5
    // x 4 is refused because 16 / 5 is 3. The tests for sides below 1 come first, so the division
    // never sees a zero width.
    if (out->width < 1 || out->height < 1 || out->width > room || out->height > room / out->width) {
        if (g_pDebugConsole)
            g_pDebugConsole->Output("Texture image refused: a \"RAW \" block of %d x %d whose pixels the block's %lld "
                                    "bytes do not hold\n",
                                    out->width, out->height, static_cast<long long>(size));
        return false;
    }
    out->pixels = p + kRawHeaderBytes;
    return true;
}
// Converts the block's pixels into the record's system copy (never into the
// block, which may be loaded again): kind 0 R, G, B, A bytes become B, G, R,
// A; kind 1 has its four 4-bit fields reversed (to A4R4G4B4). Pixels beyond
// the record's size are cut.
void ConvertRaw(const RawBlock& raw, DeviceTexture* t) {
    AllocSystemCopy(t);
    // Input rows are raw.width pixels apart and output rows tw pixels apart. A kind 0 block 100
    // wide in a record 128 wide reads every 400 bytes and writes every 512. What lies right of and
    // below the image is not written, so in a new copy it stays zero.
    const int32_t tw = t->Width();
    const int32_t w = std::min(raw.width, tw), h = std::min(raw.height, t->Height());
    for (int32_t y = 0; y < h; ++y) {
        if (raw.kind == 0) {
            const uint8_t* in = raw.pixels + size_t(y) * size_t(raw.width) * 4;
            uint8_t* out = t->systemCopy + size_t(y) * size_t(tw) * 4;
            for (int32_t x = 0; x < w; ++x, in += 4, out += 4) {
                // Swaps the first and third bytes, which gives the byte order of a little-endian
                // A8R8G8B8 word.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        } else {
            const uint8_t* in = raw.pixels + size_t(y) * size_t(raw.width) * 2;
            uint8_t* out = t->systemCopy + size_t(y) * size_t(tw) * 2;
            for (int32_t x = 0; x < w; ++x, in += 2, out += 2) {
                const uint16_t v = uint16_t(in[0] | in[1] << 8);
                // Mirrors the order of the four nibbles: 0x1234 becomes 0x4000 | 0x0300 | 0x0020 |
                // 0x0001, that is 0x4321.
                const uint16_t r = uint16_t((v & 0xF) << 12 | (v & 0xF0) << 4 | (v & 0xF00) >> 4 | (v & 0xF000) >> 12);
                out[0] = uint8_t(r);
                out[1] = uint8_t(r >> 8);
            }
        }
    }
}

// ---- encoded images
struct Decoded {
    int32_t width = 0, height = 0;
    int32_t imageKind = 0;
    // Stays 1 except for a DDS file, which brings its own count.
    int32_t fileLevels = 1;
    // Bits per pixel as stored: 32 unless a DDS file holds DXT data, then 4 for DXT1 and 8 for
    // DXT2 to DXT5.
    int32_t depth = 32;
    std::vector<uint32_t> pixels;  // A8R8G8B8, unless dds is set with compressed data
    DDSImage dds;
    bool compressed = false;  // DXT levels in dds go to the device as they are
};

bool IsPng(const void* data, int64_t size) {
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return data && size >= 8 && std::memcmp(data, kSig, 8) == 0;
}

// A BMP through the bitmap loader, then to A8R8G8B8 rows.
bool DecodeBmp(const void* data, int64_t size, Decoded* out) {
    CStream stream;
    stream.Write(data, size);
    // Back to the start, so that the loader reads from the first byte just written.
    stream.SetPosition(0);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (w < 1 || h < 1 || !bitmap.Pixels()) return false;
    const uint8_t* block = bitmap.Block();
    const uint8_t* palette = block + kBitmapHeaderBytes;
    const int32_t format = bitmap.GetPixelFormat();
    uint32_t paletteCount = 0;
    std::memcpy(&paletteCount, block + 44, 4);
    out->pixels.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bitmap.Pixels() + size_t(y) * size_t(bitmap.Stride());
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = 0;
            switch (format) {
                case kBitmapFormat1:
                case kBitmapFormat4: {
                    const int bits = format == kBitmapFormat1 ? 1 : 4;
                    const int perByte = 8 / bits;
                    // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0
                    // shifts by 4 and x = 1 by 0; at 1 bit, x = 0 shifts by 7 and x = 7 by 0. The
                    // mask then keeps one index.
                    const uint32_t index =
                        (row[x / perByte] >> (8 - bits - bits * (x % perByte))) & ((1u << bits) - 1);
                    // An index past the palette leaves c at 0, transparent black, and reads no
                    // entry beyond the table.
                    if (index < paletteCount) {
                        const uint8_t* e = palette + 4 * index;
                        c = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
                    }
                    break;
                }
                case kBitmapFormat15:
                case kBitmapFormat16: {  // BMP's 16-bit default: X1R5G5B5
                    const uint32_t v = row[2 * x] | uint32_t(row[2 * x + 1]) << 8;
                    // Each 5-bit channel is widened to 8 bits by repeating its top three bits
                    // below it, so 0 stays 0, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 =
                    // 132.
                    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                    c = 0xFF000000u | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
                    break;
                }
                case kBitmapFormat24:
                    c = 0xFF000000u | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
                    break;
                // A 32-bit pixel is taken as it stands, its top byte included; the other formats
                // set alpha to 255.
                default: std::memcpy(&c, row + 4 * x, 4); break;
            }
            out->pixels[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    }
    out->width = w;
    out->height = h;
    out->imageKind = kImageBmp;
    return true;
}

// PNG, JPEG, BMP or DDS into pixels (or DXT levels the device takes as they
// are). False for anything else or a damaged image, with a line on the
// debug console saying which (the PNG and JPEG decoders say their own).
bool DecodeImage(const void* data, int64_t size, bool wantCompressed, Decoded* out) {
    if (!data || size <= 0) {
        LogText("Texture image refused: it has no bytes\n");
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int32_t w = -1, h = -1;
    // The kind is told by the leading bytes alone, and each test checks the size before it reads
    // them. "RAW " blocks are not known here, so callers sort them out with IsRaw first.
    if (IsPng(data, size)) {
        uint32_t* px = ReadPNG_Decode(data, size, &w, &h, false);
        if (!px) return false;
        // The pixels are copied before ReadPNG_Release, which ends the decoder's hold on them. The
        // JPEG branch differs: its buffer belongs to this function and goes back through MEM_FREE.
        out->pixels.assign(px, px + size_t(w) * size_t(h));
        ReadPNG_Release();
        out->imageKind = kImagePng;
    } else if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
        uint32_t* px = JPEG_Decode(data, size, &w, &h, false);
        if (!px) return false;
        out->pixels.assign(px, px + size_t(w) * size_t(h));
        MEM_FREE(px);
        out->imageKind = kImageJpg;
    } else if (size >= 2 && p[0] == 'B' && p[1] == 'M') {
        // DecodeBmp fills in the size, kind and pixels itself, so this branch returns without
        // passing through the common tail.
        if (DecodeBmp(data, size, out)) return true;
        LogText("Texture image refused: a BMP file the bitmap reader does not take\n");
        return false;
    } else if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0) {
        char why[192];
        if (!DDS_Parse(data, size, &out->dds, why, sizeof why)) {
            if (g_pDebugConsole) g_pDebugConsole->Output("Texture image refused: DDS %s\n", why);
            return false;
        }
        w = out->dds.width, h = out->dds.height;
        out->imageKind = kImageDds;
        out->fileLevels = out->dds.levels;
        const bool dxt = out->dds.format >= kDDSFormatDXT1 && out->dds.format <= kDDSFormatDXT5;
        out->depth = !dxt ? 32 : out->dds.format == kDDSFormatDXT1 ? 4 : 8;
        // With wantCompressed the DXT levels stay in dds and pixels stays empty. Otherwise only
        // the largest level is decoded, and CreateFromImage has smaller ones generated from it.
        if (dxt && wantCompressed) {
            out->compressed = true;
        } else {
            out->pixels.resize(size_t(w) * size_t(h));
            DDS_DecodeLevel(out->dds.format, out->dds.level[0], w, h, out->pixels.data());
        }
    } else {
        if (g_pDebugConsole)
            g_pDebugConsole->Output(
                "Texture image refused: not a format textures are made from (PNG, JPEG, BMP, DDS or \"RAW \"); "
                "it starts %02x %02x %02x %02x\n",
                p[0], size > 1 ? p[1] : 0, size > 2 ? p[2] : 0, size > 3 ? p[3] : 0);
        return false;
    }
    out->width = w;
    out->height = h;
    return true;
}

int32_t FullChain(int32_t w, int32_t h) {
    int32_t n = 1;
    // Counts the halvings of the longer side down to 1, plus the full-size level: 256 x 64 gives
    // 9.
    for (int32_t s = std::max(w, h); s > 1; s /= 2) ++n;
    return n;
}

// Makes the device texture of an encoded source at the image's own size.
// levels: the mip levels wanted (-1 a full chain). False when the image
// cannot be decoded or the device refuses; *code gets the refusal.
bool CreateFromImage(DeviceTexture* t, const void* data, int64_t size, int32_t levels, Decoded* info,
                     uint32_t* code) {
    Decoded d;
    *code = kCreateFailed;
    // Without S3TC support on the device, DXT data is decoded to A8R8G8B8 and takes the
    // uncompressed path below.
    const bool s3tc = Graphics_SupportsS3TC();
    if (!DecodeImage(data, size, s3tc, &d)) return false;
    const int32_t limit = Limit();
    // An encoded image is never scaled or cut to fit; one side over the limit refuses it.
    if (d.width > limit || d.height > limit) {
        if (g_pDebugConsole)
            g_pDebugConsole->Output("Texture image refused: %d x %d is larger than the device's largest texture (%d)\n",
                                    d.width, d.height, limit);
        return false;
    }
    uint64_t tex = 0;
    int32_t made = 1;
    if (d.compressed) {
        // DXT2 and DXT4 sample as DXT3 and DXT5 (the premultiplication is the
        // image's own business).
        uint32_t f = d.dds.format;
        if (f == kDDSFormatDXT2) f = kDDSFormatDXT3;
        if (f == kDDSFormatDXT4) f = kDDSFormatDXT5;
        // Compressed levels come only from the file, so the file's count is the ceiling: a request
        // for a full chain from a file with one level makes one. Callers pass -1 or a record's
        // MipLevels(), which is at least 1.
        made = levels < 0 ? d.dds.levels : std::min(levels, d.dds.levels);
        tex = Graphics_CreateTexture(d.width, d.height, made, f);
        if (!tex) return false;
        for (int32_t i = 0; i < made; ++i) {
            // A refused level releases the whole texture. The handle reaches the record only after
            // all uploads succeed, so a failure leaves the record as it was.
            if (!Graphics_UploadCompressedTexture(tex, i, d.dds.level[i], d.dds.levelBytes[i])) {
                Graphics_ReleaseTexture(tex);
                return false;
            }
        }
    } else {
        made = levels < 0 ? FullChain(d.width, d.height) : std::clamp(levels, 1, FullChain(d.width, d.height));
        tex = Graphics_CreateTexture(d.width, d.height, made, GFMT_A8R8G8B8);
        if (!tex) return false;
        if (!Graphics_UploadTexture(tex, 0, 0, 0, d.width, d.height, d.pixels.data(), d.width * 4)) {
            Graphics_ReleaseTexture(tex);
            return false;
        }
        // Only level 0 was uploaded; the remaining levels are generated from it.
        if (made > 1) Graphics_GenerateMipmaps(tex);
    }
    t->texture = tex;
    // The record takes the size and level count really made, replacing the placeholder size it may
    // have been created with.
    t->SetSize(d.width, d.height, made);
    // Moved out last, because the uploads above still read the pixels and levels held in d.
    if (info) *info = std::move(d);
    *code = 0;
    return true;
}

// An ordinary or render-target record's device objects from its size.
bool CreateObjects(DeviceTexture* t, uint32_t* code) {
    *code = kCreateFailed;
    const int32_t w = t->Width(), h = t->Height();
    const uint32_t format = DeviceFormat(t->format);
    // Each handle is requested only if the one before it was made, so a zero depthSurface stands
    // for a failure at any of the three steps. This relies on all three fields being 0 on entry;
    // ReleaseObjects then frees those that were made.
    if (t->flags & kTextureRenderTarget) {
        t->texture = Graphics_CreateTexture(w, h, 1, format);
        if (t->texture) t->drawingSurface = Graphics_CreateRenderSurface(w, h);
        if (t->drawingSurface) t->depthSurface = Graphics_CreateDepthSurface(w, h);
        if (!t->depthSurface) {
            ReleaseObjects(t);
            return false;
        }
    } else {
        t->texture = Graphics_CreateTexture(w, h, t->MipLevels(), format);
        if (!t->texture) return false;
    }
    *code = 0;
    return true;
}

// Uploads a level of the record from its system copy.
bool UploadLevel(DeviceTexture* t, int32_t level) {
    if (!t->texture || !t->systemCopy) return false;
    // All levels are read from the top left of the one system copy, at the pitch of the full
    // width. For a 64 x 64 record of 4-byte pixels, level 2 is 16 x 16 and its rows are still 256
    // bytes apart. Sides stop shrinking at 1.
    const int32_t bpp = BytesPerPixel(t->format);
    const int32_t lw = std::max(t->Width() >> level, 1), lh = std::max(t->Height() >> level, 1);
    return Graphics_UploadTexture(t->texture, level, 0, 0, lw, lh, t->systemCopy, t->Width() * bpp);
}

// The record is in the global list as soon as it exists, so a creation that fails afterwards must
// go through DeleteRecord; a plain delete would leave a dangling link.
DeviceTexture* NewRecord(int32_t width, int32_t height, int32_t levels, int32_t format, uint32_t flags) {
    auto* t = new DeviceTexture();
    t->SetSize(width, height, levels);
    t->format = format;
    t->flags = flags;
    Link(t);
    return t;
}

void DeleteRecord(DeviceTexture* t) {
    // Runs no forget callbacks: GR_D3D_ReleaseTexture calls them first, and a record whose
    // creation failed has not been handed to anyone yet. The source is not freed, as the record
    // does not own it.
    ReleaseObjects(t);
    MEM_FREE(t->systemCopyBlock);
    Unlink(t);
    delete t;
}

void Report(TextureInfo* info, int32_t w, int32_t h, int32_t depth, int32_t levels, int32_t format, int32_t resource,
            int32_t image) {
    if (info) *info = TextureInfo{w, h, depth, levels, format, resource, image};
}

}  // namespace

void DeviceTexture::SetSize(int32_t width, int32_t height, int32_t levels) {
    const uint32_t w = uint32_t(std::clamp(width, 1, kSideLimit)) - 1;
    const uint32_t h = uint32_t(std::clamp(height, 1, kSideLimit)) - 1;
    const uint32_t l = uint32_t(std::clamp(levels, 1, 64)) - 1;
    // Each value is stored less one, so that a side of 8192 fits 13 bits as 8191. A 256 x 128
    // texture with one level packs to 255 | 127 << 13 | 0, and the accessors add the one back.
    size = w | h << 13 | l << 26;
}

bool GR_D3D_TexturesOnDemand() {
    if (g_T.onDemandOverride >= 0) return g_T.onDemandOverride != 0;
    return g_GraphicsOptions.createTexturesOnDemand;
}
void GR_D3D_OverrideTexturesOnDemand(int32_t mode) { g_T.onDemandOverride = mode < 0 ? -1 : (mode != 0); }
void GR_D3D_SetTexturePool(int32_t pool) { g_T.pool = pool == 1 ? 1 : 0; }

int32_t GR_D3D_GetMaxTextureSize() {
    const int32_t m = Graphics_MaxTextureSize();
    // A device that reports no usable maximum is given the largest side the packed size can hold.
    if (m <= 0) return kSideLimit;
    return std::min(m, kSideLimit);
}

DeviceTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t, uint32_t flags, int32_t format) {
    const bool target = (flags & 1) != 0;
    const bool onDemand = GR_D3D_TexturesOnDemand();
    const int32_t limit = Limit();
    // On-demand records and render targets keep the requested size within the device limit; others
    // round each side up to a power of two. A 300 x 200 request makes 300 x 200 in the first case
    // and 512 x 256 in the second, so callers must read the size back from the record.
    const bool exact = onDemand || target;
    const int32_t w = exact ? ExactSize(width, limit) : RoundSize(width, limit);
    const int32_t h = exact ? ExactSize(height, limit) : RoundSize(height, limit);
    DeviceTexture* t = NewRecord(w, h, 1, format, target ? uint32_t{kTextureRenderTarget} : 0u);
    // A render target made on demand is the one case without a system copy, so
    // GR_D3D_UpdateTextureRect returns false for it until something such as GR_D3D_WritePixels
    // allocates one.
    if (!(target && onDemand)) AllocSystemCopy(t);
    if (!onDemand) {
        uint32_t code = 0;
        if (!CreateObjects(t, &code)) {
            Log("CreateTexture failed - %08x\n", code);
            DeleteRecord(t);
            return nullptr;
        }
    }
    // Render targets are marked default pool whatever GR_D3D_SetTexturePool chose.
    GR_D3D_SetPoolFlags(t, target ? 0 : g_T.pool);
    return t;
}

DeviceTexture* GR_D3D_CreateTextureFromPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                              TextureInfo* info) {
    const int32_t limit = Limit();
    const bool onDemand = GR_D3D_TexturesOnDemand();
    // The same sizing rule as GR_D3D_CreateTexture applies to a record that is not a target; the
    // two must change together or info would report a size the texture does not have.
    const int32_t tw = onDemand ? ExactSize(width, limit) : RoundSize(width, limit);
    const int32_t th = onDemand ? ExactSize(height, limit) : RoundSize(height, limit);
    Report(info, tw, th, 32, 0, kTextureFormatA8R8G8B8, -1, kTextureFormatA8R8G8B8);
    DeviceTexture* t = GR_D3D_CreateTexture(width, height, 0, 0, kTextureFormatA8R8G8B8);
    // Null pixels still give a texture, with its system copy zero-filled.
    if (t && pixels && width > 0 && height > 0) GR_D3D_WritePixels(t, 0, width, height, pixels);
    return t;
}

DeviceTexture* GR_D3D_CreateTextureFromFile(const void* data, int32_t size, TextureInfo* info, int32_t format,
                                            int32_t) {
    if (!data || size <= 0) return nullptr;
    const bool onDemand = GR_D3D_TexturesOnDemand();
    if (IsRaw(data, size)) {
        RawBlock raw;
        // The header is checked in both modes before a record exists, so a bad block needs no
        // cleanup.
        if (!ParseRaw(data, size, &raw)) return nullptr;
        const int32_t code = raw.kind == 0 ? int32_t{kTextureFormatA8R8G8B8} : int32_t{kTextureFormatA4R4G4B4};
        const int32_t bits = raw.kind == 0 ? 32 : 16;
        DeviceTexture* t = nullptr;
        if (onDemand) {
            const int32_t limit = Limit();
            // On demand, only the size, the format and the source pointer are kept;
            // SetupD3DTexture parses and converts the block when the texture is needed.
            t = NewRecord(ExactSize(raw.width, limit), ExactSize(raw.height, limit), 1, code, 0);
            t->source = data;
            t->sourceSize = size;
            GR_D3D_SetPoolFlags(t, g_T.pool);
        } else {
            t = GR_D3D_CreateTexture(raw.width, raw.height, 0, 0, code);
            if (!t) return nullptr;
            // Here the pixels are converted at once into the system copy, so the record keeps no
            // source. The texture may be larger than the image, which then sits at its top left.
            ConvertRaw(raw, t);
            UploadLevel(t, 0);
        }
        Report(info, t->Width(), t->Height(), bits, 0, code, -1, code);
        return t;
    }
    // A PNG is asked only for its size, which spares decoding the pixels before first use. The
    // record starts as 1 x 1 and keeps that size if the header cannot be read.
    if (onDemand && IsPng(data, size)) {
        DeviceTexture* t = NewRecord(1, 1, 1, format, 0);
        t->source = data;
        t->sourceSize = size;
        GR_D3D_ReadPNGSize(t);
        GR_D3D_SetPoolFlags(t, g_T.pool);
        Report(info, t->Width(), t->Height(), t->format == kTextureFormatA8R8G8B8 ? 32 : 16, 1, t->format,
               kResourceTexture, kImagePng);
        return t;
    }
    if (onDemand) {
        Decoded d;
        // The other encoded kinds are decoded now to learn their size and to refuse bad data
        // early; the pixels are dropped with d and decoded again at setup. Asking for compressed
        // data spares unpacking DXT levels.
        if (!DecodeImage(data, size, true, &d)) return nullptr;
        // The record is given one level, and SetupD3DTexture passes that count on, so a texture
        // made on demand has no mip chain. The immediate path below asks for a full one with -1.
        DeviceTexture* t = NewRecord(d.width, d.height, 1, format, 0);
        t->source = data;
        t->sourceSize = size;
        GR_D3D_SetPoolFlags(t, g_T.pool);
        Report(info, d.width, d.height, d.depth, d.fileLevels, format, kResourceTexture, d.imageKind);
        return t;
    }
    if (g_CommandLineOptions.compressTextures && !g_T.compressLogged) GR_D3D_TexturesInit();
    // 1 x 1 is a placeholder: CreateFromImage sets the real size once the texture is made.
    DeviceTexture* t = NewRecord(1, 1, 1, format, 0);
    t->source = data;
    t->sourceSize = size;
    Decoded d;
    uint32_t code = 0;
    if (CreateFromImage(t, data, size, -1, &d, &code)) {
        Report(info, d.width, d.height, d.depth, d.fileLevels, format, kResourceTexture, d.imageKind);
    } else {
        Report(info, 0, 0, 0, 0, format, kResourceTexture, 0);
    }
    GR_D3D_SetPoolFlags(t, g_T.pool);
    return t;
}

void SetupD3DTexture(DeviceTexture* t) {
    if (!t || t->texture) return;
    uint32_t code = 0;
    bool ok = true;
    RawBlock raw;
    // A source takes precedence over the system copy: "RAW " blocks are converted into the copy
    // again, and other images are decoded and uploaded without touching it. Only a record without
    // a source is rebuilt from the copy.
    if (t->source && IsRaw(t->source, t->sourceSize)) {
        if (ParseRaw(t->source, t->sourceSize, &raw)) {
            // The device texture must exist before the conversion result can go anywhere, since
            // UploadLevel does nothing without a handle.
            ok = CreateObjects(t, &code);
            if (ok) {
                ConvertRaw(raw, t);
                UploadLevel(t, 0);
            }
        } else {
            ok = false;
        }
    } else if (t->source) {
        ok = CreateFromImage(t, t->source, t->sourceSize, t->MipLevels(), nullptr, &code);
    } else {
        ok = CreateObjects(t, &code);
        // A render target gets its contents from drawing, so its system copy is not uploaded.
        if (ok && t->systemCopy && !(t->flags & kTextureRenderTarget)) UploadLevel(t, 0);
    }
    if (!ok) Log("SetupD3DTexture failed - %08x\n", code);
}

void GR_D3D_EnsureTexture(DeviceTexture* t) {
    if (t && !t->texture) SetupD3DTexture(t);
}

void GR_D3D_PrefetchTexture(DeviceTexture* t) {
    // Outside on-demand mode this does nothing, since creation has already tried to make the
    // device objects.
    if (t && GR_D3D_TexturesOnDemand()) GR_D3D_EnsureTexture(t);
}

void GR_D3D_SetTexture(int32_t stage, DeviceTexture* t) {
    // The cast turns a negative stage into a very large number, so one comparison rejects both
    // ends.
    if (static_cast<uint32_t>(stage) > 8 || !Graphics_HasDevice()) return;
    if (!t) {
        Graphics_SetTexture(static_cast<uint32_t>(stage), 0);
        return;
    }
    if (!t->texture && GR_D3D_TexturesOnDemand()) SetupD3DTexture(t);
    // Drawing still held in the render target's surface has to reach the texture before a stage
    // samples it.
    if (t->flags & kTextureDirty) GR_D3D_ResolveRenderTarget(t);
    Graphics_SetTexture(static_cast<uint32_t>(stage), t->texture);
    // Counts changes of handle across all stages: binding A, A, B, A after a reset from another
    // texture adds 3. Binding null returns earlier and leaves both the count and lastBound alone.
    if (t->texture != g_T.lastBound) {
        ++g_T.swaps;
        g_T.lastBound = t->texture;
    }
}

void GR_D3D_SetTextureBlending(bool on) {
    // SELECTARG1 passes the first argument through, so with blending off the diffuse colour set as
    // the second argument has no effect.
    Graphics_SetTextureStageState(0, GTSS_COLOROP, on ? GTOP_MODULATE : GTOP_SELECTARG1);
    Graphics_SetTextureStageState(0, GTSS_COLORARG1, GTA_TEXTURE);
    Graphics_SetTextureStageState(0, GTSS_COLORARG2, GTA_DIFFUSE);
    Graphics_SetTextureStageState(0, GTSS_ALPHAOP, on ? GTOP_MODULATE : GTOP_SELECTARG1);
    Graphics_SetTextureStageState(0, GTSS_ALPHAARG1, GTA_TEXTURE);
    Graphics_SetTextureStageState(0, GTSS_ALPHAARG2, GTA_DIFFUSE);
}

bool GR_D3D_WritePixels(DeviceTexture* t, int32_t level, int32_t width, int32_t height, const void* pixels) {
    // The level must be one the record has; a record made from a size has one, so only level 0 is
    // accepted there.
    if (!t || !pixels || width < 1 || height < 1 || level < 0 || level >= t->MipLevels()) return false;
    AllocSystemCopy(t);
    // Rows land at the top-left, texture width apart, for every format (a
    // 16-bit image copied as one run would shear when the texture is wider).
    const int32_t bpp = BytesPerPixel(t->format);
    const int32_t tw = t->Width();
    // Pixels beyond the record are cut, while the source is still stepped by its own full width. A
    // 300-wide image of 4-byte pixels in a 512-wide record is read every 1200 bytes and written
    // every 2048.
    const int32_t w = std::min(width, tw), h = std::min(height, t->Height());
    const uint8_t* in = static_cast<const uint8_t*>(pixels);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(t->systemCopy + size_t(y) * size_t(tw) * size_t(bpp), in + size_t(y) * size_t(width) * size_t(bpp),
                    size_t(w) * size_t(bpp));
    if (!t->texture && GR_D3D_TexturesOnDemand()) SetupD3DTexture(t);
    return UploadLevel(t, level);
}

bool GR_D3D_UpdateTextureRect(DeviceTexture* t, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!t || !t->systemCopy) return false;
    // Nothing to send yet: an ordinary record without a source has its whole system copy uploaded
    // when SetupD3DTexture makes the texture.
    if (!t->texture) return true;
    const int32_t tw = t->Width(), th = t->Height();
    // The rectangle is clipped to the texture. With x = -10 and width = 50 on a 256-wide texture,
    // columns 0 to 39 are sent. The far edges are added in 64 bits, so a large x plus width cannot
    // wrap; an empty result counts as success.
    int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    int64_t x1 = std::min(int64_t{x} + width, int64_t{tw}), y1 = std::min(int64_t{y} + height, int64_t{th});
    if (x1 <= x0 || y1 <= y0) return true;
    const int32_t bpp = BytesPerPixel(t->format);
    // Points at the first clipped pixel; the pitch stays that of the full row, so the upload steps
    // over the columns outside the rectangle.
    const uint8_t* from = t->systemCopy + (size_t(y0) * size_t(tw) + size_t(x0)) * size_t(bpp);
    Graphics_UploadTexture(t->texture, 0, int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0), from,
                           tw * bpp);
    return true;
}

void GR_D3D_ResolveRenderTarget(DeviceTexture* t) {
    if (!t) return;
    if (t->drawingSurface && t->texture) Graphics_ResolveSurface(t->drawingSurface, t->texture);
    // The bit is cleared even where there is no surface to resolve, so the next bind does not ask
    // again.
    t->flags &= ~kTextureDirty;
}

void GR_D3D_ReleaseTexture(DeviceTexture* t) {
    if (!t) return;
    // The callbacks run while the record and its handles are still valid, so owners can compare
    // and unbind it; after DeleteRecord the pointer is dead.
    ForgetEverywhere(t);
    DeleteRecord(t);
}

void GR_D3D_ReleaseDeviceObjects(DeviceTexture* t) {
    // Limited to on-demand mode because only there does GR_D3D_SetTexture rebuild a missing
    // texture; in the other mode a released record would stay without one.
    if (!t || !GR_D3D_TexturesOnDemand()) return;
    ForgetEverywhere(t);
    if (t->texture) ReleaseObjects(t);
}

void GR_Texture_FlushDevice() {
    // The records themselves stay in the list. Outside on-demand mode each call returns at once,
    // so the whole walk changes nothing.
    for (DeviceTexture* t = g_T.head; t;) {
        DeviceTexture* next = t->next;
        GR_D3D_ReleaseDeviceObjects(t);
        t = next;
    }
}

void GR_D3D_SetPoolFlags(DeviceTexture* t, int32_t pool) {
    if (!t) return;
    // Both bits are cleared first, so at most one is set afterwards; a pool other than 0 or 1
    // leaves neither.
    t->flags &= ~(kTexturePoolDefault | kTexturePoolManaged);
    if (pool == 0) t->flags |= kTexturePoolDefault;
    if (pool == 1) t->flags |= kTexturePoolManaged;
}

void GR_D3D_ReadPNGSize(DeviceTexture* t) {
    if (!t) return;
    int32_t w = -1, h = -1;
    if (t->source && ReadPNG_GetSize(t->source, t->sourceSize, &w, &h, false) && w > 0 && h > 0) {
        // SetSize alone would allow 8192, so each side is first held to the device's own limit.
        t->SetSize(ExactSize(w, Limit()), ExactSize(h, Limit()), 1);
        t->format = kTextureFormatA8R8G8B8;
    } else {
        LogText("an error occured\n");
    }
}

DeviceTexture* GR_D3D_TextureList() { return g_T.head; }
int32_t GR_D3D_GetTextureSwaps() { return g_T.swaps; }
void GR_D3D_ResetTextureSwaps() { g_T.swaps = 0; }

void GR_D3D_AddTextureForget(GR_TextureForget forget) {
    if (forget && std::find(g_T.forgets.begin(), g_T.forgets.end(), forget) == g_T.forgets.end())
        g_T.forgets.push_back(forget);
}
void GR_D3D_RemoveTextureForget(GR_TextureForget forget) {
    g_T.forgets.erase(std::remove(g_T.forgets.begin(), g_T.forgets.end(), forget), g_T.forgets.end());
}

void GR_D3D_TexturesInit() {
    // The flag makes this a one-time message, whether the call comes from start-up or from the
    // first encoded image created outside on-demand mode.
    if (g_CommandLineOptions.compressTextures && !g_T.compressLogged) {
        g_T.compressLogged = true;
        LogText("-compresstextures: texture compression is not offered here; textures upload uncompressed\n");
    }
}

void GR_D3D_TexturesShutdown() {
    while (g_T.head) GR_D3D_ReleaseTexture(g_T.head);
    // The list is empty by now, because each release unlinks the head it was given. The forget
    // callbacks, the on-demand override and the chosen pool are not reset here and outlive the
    // shutdown.
    g_T.swaps = 0;
    g_T.lastBound = 0;
}
