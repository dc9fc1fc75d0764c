/*
 * Writes the background table and obtains the page entry offsets it must refer to, which are laid
 * down later in the block. RecordPageEntryOffsets wraps another chunk writer, reads back the list
 * that writer has just put into the image and stores it in a shared PageEntryOffsets.
 * WriteBackgroundChunk takes its offsets from there, so it depends on the wrapped writer having
 * run in an earlier pass.
 */
#include "BackgroundChunk.h"

#include <cstring>
#include <string>

namespace assetwriter {

namespace {

uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

}  // namespace

ChunkWriterFn RecordPageEntryOffsets(ChunkWriterFn inner, std::shared_ptr<PageEntryOffsets> out) {
    return [inner = std::move(inner), out = std::move(out)](ChunkContext& ctx) {
        const uint32_t start = ctx.image.Pos();
        inner(ctx);
        // The chunk's own list {count, offsets}; a writer that wrote less
        // (a damaged TPAG) leaves only what is there.
        const std::vector<uint8_t>& bytes = ctx.image.Bytes();
        out->written = true;
        // The wrapper can run once per pass, so offsets of the pass before must not stay in the
        // list.
        out->offsets.clear();
        if (ctx.image.Pos() - start < 4) return;
        const uint32_t count = ReadU32(bytes, start);
        // Slot i ends at start + 8 + 4 * i, which must lie within what was written; the 64-bit
        // product keeps a huge count from wrapping.
        for (uint32_t i = 0; i < count && start + 8 + 4 * uint64_t{i} <= ctx.image.Pos(); ++i)
            out->offsets.push_back(ReadU32(bytes, start + 4 + 4 * size_t{i}));
    };
}

void WriteBackgroundChunk(ChunkContext& ctx, const std::vector<std::optional<Background>>& backgrounds,
                          const PageEntryOffsets& pages) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(backgrounds.size()));
    for (uint32_t i = 0; i < backgrounds.size(); ++i) {
        if (!backgrounds[i]) continue;
        const Background& b = *backgrounds[i];
        table.Set(i, img.Pos());
        img.PutStringRef(b.name);
        img.PutS32(b.transparent);
        img.PutS32(b.smooth);
        img.PutS32(b.preload);
        if (b.rawPageOffset) {
            img.PutU32(*b.rawPageOffset);
        } else if (b.pageEntry < 0 || !pages.written) {
            img.PutU32(0);
        } else {
            if (static_cast<size_t>(b.pageEntry) >= pages.offsets.size())
                throw AssetWriterError("background \"" + b.name + "\" names no TPAG entry");
            img.PutU32(pages.offsets[static_cast<size_t>(b.pageEntry)]);
        }
    }
}

}  // namespace assetwriter
