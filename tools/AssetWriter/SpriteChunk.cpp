/*
 * Writes single sprite entries and packs their collision masks. Ordinary and special sprites share
 * fourteen leading words; the fifteenth is either the frame count or -1, which sends the reader
 * down the special path. Frame offsets are computed from the TPAG layout passed in, so that
 * chunk's start and entry count must match what is finally written.
 */
#include "SpriteChunk.h"

#include <string>

#include "Files/Animation/SkeletonAnimation_Scramble.h"

namespace assetwriter {

namespace {

constexpr uint32_t kPageEntryBytes = 24;  // eleven u16, padded to four bytes

}  // namespace

void WriteSprite(BlockImage& img, const Sprite& s, uint32_t tpagStart, uint32_t entryCount) {
    img.PutStringRef(s.name);
    for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop, s.transparent, s.smooth,
                      s.preload, s.bboxMode, s.precise, s.xOrigin, s.yOrigin})
        img.PutS32(v);
    // The -1 stands where an ordinary sprite has its frame count. Frames and masks of a special
    // sprite are not written.
    if (s.specialKind != 0) {
        img.PutS32(-1);
        img.PutS32(0);
        img.PutS32(s.specialKind);
        img.PutS32(0);
        if (s.specialKind == 2) {
            // All three lengths come before the page size and the data, since the byte runs that
            // follow have no separators.
            for (size_t v : {s.skeletonText.size(), s.atlasText.size(), s.pageImage.size()})
                img.PutU32(static_cast<uint32_t>(v));
            img.PutS32(s.pageWidth);
            img.PutS32(s.pageHeight);
            // The texts are stored scrambled, each on its own.
            for (const std::string* text : {&s.skeletonText, &s.atlasText}) {
                // The transform works in place, so it gets a copy and the caller's sprite keeps
                // its plain text for another pass.
                std::string stored = *text;
                Skeleton_Scramble(reinterpret_cast<uint8_t*>(stored.data()), stored.size());
                img.PutBytes(stored.data(), stored.size());
            }
            img.PutBytes(s.pageImage.data(), s.pageImage.size());
        } else {
            img.PutBytes(s.specialData.data(), s.specialData.size());
        }
        img.Align4();
        return;
    }
    img.PutS32(static_cast<int32_t>(s.frames.size()));
    for (int32_t f : s.frames) {
        if (f < 0) {
            img.PutU32(0);
        } else {
            // The cast is safe from negative values, which the branch above has taken.
            if (static_cast<uint32_t>(f) >= entryCount) throw AssetWriterError("sprite frame names no TPAG entry");
            // Skips the TPAG count word and offset table, then f whole entries. With a start of
            // 1000, 10 entries and f = 2 this is 1000 + 4 + 40 + 48 = 1092.
            img.PutU32(tpagStart + 4 + 4 * entryCount + kPageEntryBytes * static_cast<uint32_t>(f));
        }
    }
    if (s.rawMasks) {
        // Count and bytes are written as given, with no check that they agree with each other or
        // with the sprite's size.
        img.PutS32(s.rawMaskCount);
        img.PutBytes(s.rawMasks->data(), s.rawMasks->size());
    } else {
        img.PutS32(static_cast<int32_t>(s.masks.size()));
        for (const auto& m : s.masks) {
            const std::vector<uint8_t> packed = PackSpriteMask(m, s.width, s.height);
            img.PutBytes(packed.data(), packed.size());
        }
    }
    img.Align4();
}

// Each row starts on a new byte, and unused low bits at its end stay 0. For width 10 a row takes 2
// bytes, and x = 9 sets 0x80 >> 1 = 0x40 in the second. A mask whose size differs from width *
// height throws.
std::vector<uint8_t> PackSpriteMask(const std::vector<uint8_t>& mask, int32_t width, int32_t height) {
    if (width < 1 || height < 1 || mask.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw AssetWriterError("sprite mask does not match the sprite's size");
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> out(rowBytes * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (mask[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != 0)
                out[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] |=
                    static_cast<uint8_t>(0x80u >> (x % 8));
        }
    }
    return out;
}

}  // namespace assetwriter
