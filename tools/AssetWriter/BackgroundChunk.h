// BGND: the background table.
//
// BGND data {u32 count, count u32 offsets of entries}; offset 0 is an empty slot. An entry is five words:
// name (string offset), transparent, smooth, preload, and the offset of the TPAG entry holding the image (0 for
// none).
//
// TPAG comes after BGND in the block, so the entries' offsets come from the first of the two build passes: the
// TPAG writer is wrapped to record the offsets it wrote (RecordPageEntryOffsets), and the BGND writer reads them.
// Until TPAG has been written once (the first pass, or a block without TPAG) a page entry is written as 0.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "AssetModel.h"
#include "AssetWriter.h"

namespace assetwriter {

// The TPAG entries' offsets as the last TPAG writer wrote them.
struct PageEntryOffsets {
    bool written = false;
    std::vector<uint32_t> offsets{};
};

// The TPAG writer `inner`, noting into `out` the offsets of the entries it writes.
ChunkWriterFn RecordPageEntryOffsets(ChunkWriterFn inner, std::shared_ptr<PageEntryOffsets> out);

// Throws AssetWriterError for a page entry index that names no TPAG entry.
void WriteBackgroundChunk(ChunkContext& ctx, const std::vector<std::optional<Background>>& backgrounds,
                          const PageEntryOffsets& pages);

}  // namespace assetwriter
