// What the surface module's two source files share: the host services and
// the new pixel block. Internal to Graphics_FunctionsM.
#pragma once

#include <cstdint>

#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"

namespace surfacedetail {

// The installed host (members may be null).
const GR_SurfaceHost& Host();
// Draws the open batch through the host.
void Flush();
// Render-target slots the device offers (1-4).
int32_t SlotCount();
// A memory-manager block of width x height 32-bit words (zero-filled when
// asked); null for a size no allocation can hold or below 1 pixel.
uint32_t* NewBlock(int64_t width, int64_t height, bool zero);

}  // namespace surfacedetail
