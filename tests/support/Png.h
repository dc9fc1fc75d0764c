// PNG files made and written by tests through libpng's simplified API: page
// images for asset blocks, and frames read back from a device written beside
// the test for a person to look at. GoogleTest programs only (a failed encode
// is a test failure).
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace support {

// The PNG file of w x h pixels given as R, G, B, A bytes, row by row.
inline std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgba, int w, int h) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&img, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// A w x h image as R, G, B, A bytes, row by row, no two pixels of which are
// alike while w <= 25 and h <= 10; alpha takes four levels (255 down to 195).
inline std::vector<uint8_t> DistinctRgba(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 10);
            p[1] = uint8_t(y * 25);
            p[2] = uint8_t(200 - x * 3 - y);
            p[3] = uint8_t(255 - (x & 3) * 20);
        }
    return px;
}

// Writes w x h device words (0x??RRGGBB, as a read-back gives them) to path
// as an opaque PNG; false when the file cannot be written.
inline bool WriteFramePng(const std::string& path, const uint32_t* px, int w, int h) {
    const size_t n = size_t(w) * size_t(h);
    std::vector<uint8_t> rgba(n * 4);
    for (size_t i = 0; i < n; ++i) {
        rgba[i * 4 + 0] = uint8_t(px[i] >> 16), rgba[i * 4 + 1] = uint8_t(px[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(px[i]), rgba[i * 4 + 3] = 255;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(w);
    img.height = static_cast<png_uint_32>(h);
    img.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// A w x h frame held in a vector (px must hold w * h words).
inline bool WriteFramePng(const std::string& path, const std::vector<uint32_t>& px, int w, int h) {
    if (px.size() < size_t(w) * size_t(h)) return false;
    return WriteFramePng(path, px.data(), w, h);
}

}  // namespace support
