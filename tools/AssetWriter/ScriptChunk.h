// SCPT: scripts. Chunk data {u32 count, count u32 entry offsets (0 = empty slot)}; entry {u32 name string,
// s32 code index}.
#pragma once

#include <optional>
#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

void WriteScriptChunk(ChunkContext& ctx, const std::vector<std::optional<Script>>& scripts);

}  // namespace assetwriter
