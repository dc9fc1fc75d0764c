/*
 * Registers a writer that owns the paths and, when it runs, lays the entries out one after another
 * behind the offset table, passing over unset slots so that path indices keep their place.
 */
#include "PathChunk.h"

namespace assetwriter {

void SetPathChunk(AssetWriter& w, std::vector<std::optional<Path>> paths) {
    w.SetChunkWriter("PATH", [paths = std::move(paths)](ChunkContext& ctx) {
        BlockImage& img = ctx.image;
        OffsetTable table(img, static_cast<uint32_t>(paths.size()));
        for (uint32_t i = 0; i < paths.size(); ++i) {
            if (!paths[i]) continue;
            const Path& p = *paths[i];
            table.Set(i, img.Pos());
            if (p.rawNameOffset)
                img.PutU32(*p.rawNameOffset);
            else
                img.PutStringRef(p.name);
            img.PutS32(p.kind);
            img.PutS32(p.closed);
            img.PutS32(p.precision);
            // The override changes this word alone: with 3 points and a raw count of 9, the entry
            // still carries 36 bytes of points.
            img.PutS32(p.rawPointCount ? *p.rawPointCount : static_cast<int32_t>(p.points.size()));
            for (const auto& q : p.points)
                for (float v : q) img.PutF32(v);
        }
    });
}

}  // namespace assetwriter
