/*
 * Writes the timeline chunk: an offset table, then for each present timeline its name, its step
 * and offset pairs, and the action lists they point to.
 */
#include "TimelineChunk.h"

#include <string>

#include "ActionList.h"

namespace assetwriter {

void WriteTimelineChunk(ChunkContext& ctx, const std::vector<std::optional<Timeline>>& timelines) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(timelines.size()));
    for (uint32_t i = 0; i < timelines.size(); ++i) {
        // An empty timeline still uses up its index, so later ones keep their table position.
        if (!timelines[i]) continue;
        const Timeline& t = *timelines[i];
        // Starting at the second moment lets zero or one moment pass; steps 0, 5, 5 throw at m =
        // 2.
        for (size_t m = 1; m < t.moments.size(); ++m) {
            if (t.moments[m].step <= t.moments[m - 1].step)
                throw AssetWriterError("timeline \"" + t.name + "\": moment steps must be strictly ascending (step " +
                                       std::to_string(t.moments[m].step) + ")");
        }
        table.Set(i, img.Pos());
        img.PutStringRef(t.name);
        img.PutU32(static_cast<uint32_t>(t.moments.size()));
        std::vector<uint32_t> listSlots;
        for (const Moment& m : t.moments) {
            img.PutS32(m.step);
            listSlots.push_back(img.ReserveU32());
        }
        for (size_t m = 0; m < t.moments.size(); ++m) {
            // The pairs must stay contiguous, so the lists start only after the last pair.
            img.PatchU32(listSlots[m], img.Pos());
            WriteSingleActionList(img, t.moments[m].codeIndex);
        }
    }
}

}  // namespace assetwriter
