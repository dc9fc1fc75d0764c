// Reads the pixels of a PNG image: 8-bit greyscale, grey with alpha, RGB, RGBA or palette images (with a tRNS
// chunk), not interlaced, as the game's art generator and image tools write them. The description parser takes
// sprite masks from their alpha.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetwriter {

struct PngPixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba{};  // width * height * 4 bytes, rows top to bottom

    uint8_t Alpha(int32_t x, int32_t y) const {
        return rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3];
    }
};

// Throws AssetWriterError naming what it cannot read.
PngPixels DecodePng(const std::vector<uint8_t>& png);

}  // namespace assetwriter
