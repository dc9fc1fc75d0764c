// Chunk lookup in an asset block built by the asset writer, for tests that
// hand one chunk to its loader without booting the engine.
#pragma once

#include <cstdint>
#include <cstring>

#include "Files/Base/Runner_Block.h"

namespace support {

// The data of the first chunk tagged tag (four bytes) in block; length 0 at
// offset 0 when there is none. Walks the chunk headers after the FORM header
// and stops at the first header that does not fit.
inline AssetChunk FindChunk(const AssetBlock& b, const char* tag) {
    uint32_t at = 8;
    while (at + 8 <= b.size) {
        uint32_t length = 0;
        b.U32(at + 4, &length);
        if (std::memcmp(b.base + at, tag, 4) == 0) return AssetChunk{&b, at + 8, length, 0};
        at += 8 + length;
    }
    return AssetChunk{&b, 0, 0, 0};
}

}  // namespace support
