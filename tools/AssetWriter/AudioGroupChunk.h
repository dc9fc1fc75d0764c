// AGRP, the audio-group table, and the "audiogroup<n>.dat" files that hold the
// audio data of groups 1 and up.
//
// AGRP data {u32 count, count u32 offsets of entries}; an entry is one u32,
// the group's name (string ref). A group given without a name is written as
// entry offset 0.
// Group file: "FORM", u32 length of the rest, "AUDO", u32 AUDO data length,
// then the AUDO data {u32 count, count u32 offsets of records, records}; a
// record is {u32 byte length, the bytes}, padded to a multiple of four bytes,
// and its offset counts from the first byte of the file. Empty slots are
// written as offset 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AssetModel.h"
#include "AssetWriter.h"
#include "BlockImage.h"

namespace assetwriter {

void WriteAudioGroupChunk(ChunkContext& ctx, const std::vector<std::optional<std::string>>& names);
// Gives the writer an AGRP chunk of these groups (group i is names[i]).
void AddAudioGroups(AssetWriter& writer, std::vector<std::optional<std::string>> names);

// The bytes of a group file holding these records (record i is the AUDO index
// its sounds name).
std::vector<uint8_t> BuildAudioGroupFile(const std::vector<std::optional<AudioData>>& records);
// Writes it through a temporary file in the same folder, renamed over path.
void WriteAudioGroupFile(const std::string& path, const std::vector<std::optional<AudioData>>& records);

}  // namespace assetwriter
