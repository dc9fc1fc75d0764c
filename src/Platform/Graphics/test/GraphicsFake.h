// Control of the Graphics layer's test back end. Tests only.
#pragma once

#include <cstdint>

#include "Platform/Graphics/Graphics.h"

// Restores every default below and drops the device and the record.
void GraphicsFake_Reset();
// The interface cannot be made (no context) while set.
void GraphicsFake_FailInterface(bool fail);
// The next n device creations fail.
void GraphicsFake_FailCreate(int32_t n);
// The next n resets fail.
void GraphicsFake_FailReset(int32_t n);
// The adapter table: count 0 or 1, with this description.
void GraphicsFake_SetAdapters(int32_t count, const char* description);
// Bit mask of the supported sample counts (bit n: n samples); default 2|4|8.
void GraphicsFake_SetMultisampleMask(uint32_t mask);
void GraphicsFake_SetCaps(const GraphicsCaps& caps);
// What Graphics_TestCooperativeLevel answers (default GRAPHICS_OK).
void GraphicsFake_SetCooperativeLevel(int32_t result);
bool GraphicsFake_HaveDevice();
// The present parameters of the last creation or reset.
const GraphicsPresentParams& GraphicsFake_Params();
