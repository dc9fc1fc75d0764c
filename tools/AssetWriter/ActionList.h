// The action list that object events and timeline moments point at: {u32 action count, count u32 offsets of
// action records}. An action record is 14 words; the loader reads only word 8, the index of the action's code.
// This writer gives every event and moment one action whose other words are 0.
#pragma once

#include <cstdint>

#include "BlockImage.h"

namespace assetwriter {

constexpr uint32_t kActionRecordWords = 14;
constexpr uint32_t kActionCodeWord = 8;

// Writes one action record holding `codeIndex`; returns its offset.
uint32_t WriteActionRecord(BlockImage& image, int32_t codeIndex);

// Writes the action count and offset words of a one-action list. The caller has written whatever precedes the
// list; the offset word is patched to the record, which is written right after.
void WriteSingleActionList(BlockImage& image, int32_t codeIndex);

}  // namespace assetwriter
