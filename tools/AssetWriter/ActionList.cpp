/*
 * Lays out an action record and the one-action list that leads to it, reserving the offset word
 * until the record's position is known.
 */
#include "ActionList.h"

namespace assetwriter {

uint32_t WriteActionRecord(BlockImage& image, int32_t codeIndex) {
    uint32_t at = image.Pos();
    for (uint32_t w = 0; w < kActionRecordWords; ++w) image.PutS32(w == kActionCodeWord ? codeIndex : 0);
    return at;
}

void WriteSingleActionList(BlockImage& image, int32_t codeIndex) {
    image.PutU32(1);
    uint32_t slot = image.ReserveU32();
    image.PatchU32(slot, WriteActionRecord(image, codeIndex));
}

}  // namespace assetwriter
