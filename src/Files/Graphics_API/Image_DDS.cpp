// DDS parser and DXT decoder.
#include "Files/Graphics_API/Image_DDS.h"

bool DDS_Parse(const void*, int64_t, DDSImage*) { return false; }
uint64_t DDS_LevelSize(uint32_t, int32_t, int32_t) { return 0; }
bool DDS_DecodeLevel(uint32_t, const uint8_t*, int32_t, int32_t, uint32_t*) { return false; }
uint32_t* DDS_Decode(const void*, int64_t, int32_t* width, int32_t* height, bool) {
    *width = *height = -1;
    return nullptr;
}
