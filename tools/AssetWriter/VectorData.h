// Vector sprite data for SPRT kind-1 entries (Sprite::specialData): the
// smallest well-formed data, a sprite of frames without display items.
// Tests that draw vector sprites write their data with their own encoder.
#pragma once

#include <cstdint>
#include <vector>

namespace assetwriter {

// Version 4, no JPEG tables, no items, frames empty frames of the given
// pixel size (bounds 0..width, 0..height in twips), no masks.
std::vector<uint8_t> BlankVectorData(int32_t width, int32_t height, int32_t frames = 1);

}  // namespace assetwriter
