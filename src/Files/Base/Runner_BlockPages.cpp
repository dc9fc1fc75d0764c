/*
 * Walks the chunk headers from byte 8 until it meets TPAG or a chunk that overruns the end, then
 * returns that chunk's listed offsets sorted, duplicates kept.
 */
#include "Files/Base/Runner_BlockPages.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/Runner_Block.h"

std::vector<uint32_t> AssetBlock_PageEntryOffsets(const AssetBlock& b) {
    std::vector<uint32_t> out;
    uint32_t formLength = 0;
    if (!b.U32(4, &formLength)) return out;
    // Taking the smaller limit keeps an overstated FORM length from leading reads past the block;
    // 64 bits keep the + 8 from wrapping.
    const uint64_t end = std::min<uint64_t>(uint64_t{formLength} + 8, b.size);
    uint64_t at = 8;
    while (at + 8 <= end) {
        uint32_t length = 0;
        b.U32(static_cast<uint32_t>(at) + 4, &length);
        const uint32_t data = static_cast<uint32_t>(at + 8);
        if (uint64_t{data} + length > end) break;
        if (std::memcmp(b.base + at, "TPAG", 4) == 0) {
            const AssetChunk chunk{&b, data, length, 0};
            uint32_t count = 0;
            // Must precede reserve, so a damaged count cannot request a huge allocation.
            if (!chunk.OffsetList(&count)) break;
            out.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t off = 0;
                chunk.U32(4 + 4 * i, &off);
                if (off != 0) out.push_back(off);
            }
            break;
        }
        at = uint64_t{data} + length;
    }
    std::sort(out.begin(), out.end());
    return out;
}
