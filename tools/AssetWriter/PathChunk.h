// PATH: the path table.
//
// PATH data {u32 count N, N u32 offsets of entries}; offset 0 is an empty slot. An entry is five words: name
// (string offset), kind (0 straight, 1 smooth), closed (non-zero = closed), precision, the point count P; then P
// points of three floats {x, y, speed}, 12 bytes each.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetWriter.h"

namespace assetwriter {

struct Path {
    std::string name{};
    int32_t kind = 0;
    int32_t closed = 0;
    int32_t precision = 4;
    std::vector<std::array<float, 3>> points{};  // x, y, speed
    // When set, written in place of the point count (damaged entries); the points written stay `points`.
    std::optional<int32_t> rawPointCount{};
    // When set, written in place of the name's string offset (damaged entries).
    std::optional<uint32_t> rawNameOffset{};
};

// Writes the PATH chunk of w from these (an unset path is an empty slot).
void SetPathChunk(AssetWriter& w, std::vector<std::optional<Path>> paths);

}  // namespace assetwriter
