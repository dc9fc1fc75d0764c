/*
 * Writes the game options in one of two layouts, chosen by oldForm. The new form stores the flags
 * as one word, the old form spreads them over a word each, and both end with the constants.
 */
#include "OptionsChunk.h"

namespace assetwriter {
namespace {

void WriteConstants(BlockImage& img, const Options& o) {
    img.PutU32(static_cast<uint32_t>(o.constants.size()));
    for (const auto& [name, value] : o.constants) {
        img.PutStringRef(name);
        img.PutStringRef(value);
    }
}

void WriteNewForm(BlockImage& img, const Options& o) {
    // The old form begins with a flag word of 0 or 1, so this value cannot be mistaken for it.
    img.PutU32(0x80000000u);
    img.PutS32(o.formVersion);
    img.PutU32(o.flags);
    img.PutU32(0);
    img.PutS32(o.scale);
    img.PutU32(o.windowColour);
    img.PutS32(o.colourDepth);
    img.PutS32(o.resolution);
    img.PutS32(o.frequency);
    img.PutS32(o.storedValue);
    img.PutS32(o.priority);
    img.PutZeros(8);
    img.PutU32(o.blockOffset);
    img.PutS32(o.byteOption);
    WriteConstants(img, o);
}

void WriteOldForm(BlockImage& img, const Options& o) {
    // Writes 1 or 0 for a flag: with flags 0x5, masks 0x1 and 0x4 give 1 and 0x2 gives 0.
    auto bit = [&](uint32_t mask) { img.PutU32((o.flags & mask) != 0); };
    bit(0x1);
    bit(0x2);
    bit(0x4);
    bit(0x8);
    bit(0x10);
    img.PutS32(o.scale);
    bit(0x20);
    bit(0x40);
    img.PutU32(o.windowColour);
    bit(0x80);
    img.PutS32(o.colourDepth);
    img.PutS32(o.resolution);
    img.PutS32(o.frequency);
    bit(0x100);
    img.PutS32(o.storedValue);
    bit(0x200);
    // Five words, for masks 0x400, 0x800, 0x1000, 0x2000 and 0x4000.
    for (uint32_t mask = 0x400; mask <= 0x4000; mask <<= 1) bit(mask);
    img.PutS32(o.priority);
    bit(0x8000);
    bit(0x10000);
    img.PutZeros(8);
    img.PutU32(o.blockOffset);
    bit(0x20000);
    img.PutS32(o.byteOption);
    bit(0x40000);
    // A constant 0 sits between masks 0x40000 and 0x100000; flag 0x80000 is not written in this
    // form.
    img.PutU32(0);
    bit(0x100000);
    bit(0x200000);
    bit(0x400000);
    bit(0x800000);
    WriteConstants(img, o);
}

}  // namespace

void WriteOptionsChunk(ChunkContext& ctx, const Options& options) {
    if (options.oldForm)
        WriteOldForm(ctx.image, options);
    else
        WriteNewForm(ctx.image, options);
}

}  // namespace assetwriter
