// SOND and AUDO: sound entries and the audio data records they point into.
//
// SOND data {u32 count, count u32 offsets of entries}; an entry is 36 bytes: name (string ref), kind, extension
// (string ref), file name (string ref), effect flags, f32 volume, f32 pan, s32 audio group, s32 AUDO index.
// AUDO data {u32 count, count u32 offsets of records}; a record is {u32 byte length, the bytes}, padded to a
// multiple of four bytes. Empty slots are written as offset 0.
#pragma once

#include <optional>
#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"

namespace assetwriter {

void WriteSoundChunk(ChunkContext& ctx, const std::vector<std::optional<Sound>>& sounds);
void WriteAudioChunk(ChunkContext& ctx, const std::vector<std::optional<AudioData>>& records);

}  // namespace assetwriter
