/*
 * Writes one two-word entry per script that is set; an unset script adds no entry but keeps its
 * table slot, so script indices stay stable.
 */
#include "ScriptChunk.h"

namespace assetwriter {

void WriteScriptChunk(ChunkContext& ctx, const std::vector<std::optional<Script>>& scripts) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(scripts.size()));
    for (uint32_t i = 0; i < scripts.size(); ++i) {
        if (!scripts[i]) continue;
        table.Set(i, img.Pos());
        img.PutStringRef(scripts[i]->name);
        img.PutS32(scripts[i]->codeIndex);
    }
}

}  // namespace assetwriter
