/*
 * Turns the bytes of a PNG into RGBA rows in three stages. The chunk walk collects the header, the
 * palette and the joined IDAT bytes; zlib then inflates these into one buffer of filtered rows;
 * last, each row is unfiltered against the row above it and widened to four bytes per pixel. Input
 * outside the supported subset ends in an AssetWriterError, so a returned image is complete.
 */
#include "PngPixels.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string>

#include "BlockImage.h"

namespace assetwriter {

namespace {

// Each byte is widened to uint32_t before its shift, so a top byte of 128 or more does not shift
// into the sign of an int. Bytes 0, 0, 1, 0 give 256.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

[[noreturn]] void Fail(const std::string& what) { throw AssetWriterError("PNG image: " + what); }

// Picks whichever of left (a), above (b) and above-left (c) lies nearest to a + b - c; ties go to
// a, then b. With a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b
// is returned.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

}  // namespace

PngPixels DecodePng(const std::vector<uint8_t>& png) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) Fail("no PNG signature");
    PngPixels out;
    int colourType = -1;
    std::vector<uint8_t> idat;
    std::vector<std::array<uint8_t, 4>> palette;
    for (size_t pos = 8;;) {
        // Twelve bytes are the length, type and CRC around a chunk's data. The subtraction cannot
        // wrap, because the next check keeps pos at or below the size.
        if (png.size() - pos < 12) Fail("the chunks end before IEND");
        const uint32_t length = BigEndian32(&png[pos]);
        // Compared by subtraction, so a huge length cannot overflow a sum and pass.
        if (length > png.size() - pos - 12) Fail("a chunk runs past the end");
        const uint8_t* type = &png[pos + 4];
        const uint8_t* data = &png[pos + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) Fail("IHDR is not 13 bytes");
            out.width = static_cast<int32_t>(BigEndian32(data));
            out.height = static_cast<int32_t>(BigEndian32(data + 4));
            colourType = data[9];
            if (data[8] != 8) Fail("only 8-bit samples are read");
            if (data[12] != 0) Fail("interlaced images are not read");
            if (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6)
                Fail("unknown colour type");
            // A width or height of 2^31 or more has become negative in the cast and fails here
            // too. The upper limit keeps the RGBA buffer at 1 GiB or less.
            if (out.width < 1 || out.height < 1 || out.width > 16384 || out.height > 16384) Fail("bad size");
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // Entries start opaque; one or two bytes left over after the last full triple are
            // ignored.
            for (uint32_t i = 0; i + 3 <= length; i += 3) palette.push_back({data[i], data[i + 1], data[i + 2], 255});
        } else if (std::memcmp(type, "tRNS", 4) == 0 && colourType == 3) {
            // Alpha goes onto entries already read, so PLTE has to come first. A short tRNS leaves
            // the remaining entries at 255.
            for (uint32_t i = 0; i < length && i < palette.size(); ++i) palette[i][3] = data[i];
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The IDAT chunks are pieces of one zlib stream, so they must be joined before
            // inflating.
            idat.insert(idat.end(), data, data + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        pos += 12 + length;
    }
    if (colourType < 0) Fail("no IHDR");
    // Indexed by colour type; the zeros stand at types 1 and 5, which the IHDR check has refused.
    static const int kChannels[] = {1, 0, 3, 1, 2, 0, 4};
    const size_t channels = static_cast<size_t>(kChannels[colourType]);
    const size_t stride = channels * static_cast<size_t>(out.width);
    // Each row has one filter byte before its samples: an RGB row of 5 pixels takes 16 bytes.
    std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(out.height));
    uLongf rawLength = static_cast<uLongf>(raw.size());
    // Too much data makes uncompress fail, and too little shows in rawLength, so the row loop can
    // index raw without further checks.
    if (uncompress(raw.data(), &rawLength, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
        rawLength != raw.size())
        Fail("the image data does not inflate to its size");
    // The first row has no row above it, and the filters count that as zeros.
    std::vector<uint8_t> previous(stride, 0), row(stride);
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* line = &raw[static_cast<size_t>(y) * (stride + 1)];
        const uint8_t filter = line[0];
        for (size_t i = 0; i < stride; ++i) {
            // Samples are 8 bits wide, so the same byte of the pixel to the left is `channels`
            // bytes back; left of the first pixel counts as 0.
            const int a = i >= channels ? row[i - channels] : 0, b = previous[i],
                      c = i >= channels ? previous[i - channels] : 0;
            int v = line[1 + i];
            switch (filter) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    // The sum is taken as int and does not wrap: 200 and 101 average to 150.
                    v += (a + b) / 2;
                    break;
                case 4:
                    v += Paeth(a, b, c);
                    break;
                default:
                    Fail("unknown row filter");
            }
            // Filters work modulo 256, so the cast is part of the decoding: 250 + 10 is stored as
            // 4.
            row[i] = static_cast<uint8_t>(v);
        }
        for (int32_t x = 0; x < out.width; ++x) {
            const uint8_t* p = &row[static_cast<size_t>(x) * channels];
            uint8_t* q =
                &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 4];
            switch (colourType) {
                case 0:
                    q[0] = q[1] = q[2] = p[0];
                    q[3] = 255;
                    break;
                case 4:
                    q[0] = q[1] = q[2] = p[0];
                    q[3] = p[1];
                    break;
                case 2:
                    q[0] = p[0];
                    q[1] = p[1];
                    q[2] = p[2];
                    q[3] = 255;
                    break;
                case 6:
                    std::memcpy(q, p, 4);
                    break;
                default:
                    // Also catches a palette image without PLTE, whose palette is empty.
                    if (p[0] >= palette.size()) Fail("a palette index past the palette");
                    std::memcpy(q, palette[p[0]].data(), 4);
            }
        }
        // The finished row becomes the reference for the next one. The old buffer can be reused
        // uncleared, since each byte of row is written before it is read as a left neighbour.
        previous.swap(row);
    }
    return out;
}

}  // namespace assetwriter
