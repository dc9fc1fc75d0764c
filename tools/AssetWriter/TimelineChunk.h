// TMLN: timelines. Chunk data {u32 count, count u32 entry offsets (0 = empty slot)}; entry {u32 name string,
// u32 moment count n, then n pairs {s32 step, u32 offset of the moment's action list (ActionList.h)}}, steps
// strictly ascending.
#pragma once

#include <optional>
#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

void WriteTimelineChunk(ChunkContext& ctx, const std::vector<std::optional<Timeline>>& timelines);

}  // namespace assetwriter
