// Control of the Graphics layer's test back end. Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Graphics/Graphics.h"

// What the device was asked to do: the test back end keeps every call until
// Graphics_ClearRecording.
struct GraphicsCall {
    enum Kind {
        kBeginFrame,  // BeginScene
        kClear,
        kDrawSprite,
        kEndFrame,  // EndScene
        kPresent,
        kCreateDevice,
        kReset,
        kRelease,
        kRenderState,
        kSamplerState,
        kTransform,
        kViewport,
        kDraw,
    };
    Kind kind;
    int32_t sprite = -1;  // kDrawSprite
    float image = 0, x = 0, y = 0;
    uint32_t colour = 0;   // kClear; first vertex colour of kDraw
    bool present = false;  // kPresent
    uint32_t a = 0, b = 0, c = 0;  // state and value; stage, type, value; clear flags; primitive and count
    int32_t rect[4] = {0, 0, 0, 0};  // kViewport; back buffer size of kCreateDevice and kReset
    float z = 0;                     // clear depth
    float matrix[16] = {};           // kTransform
    GraphicsPresentParams params;    // kCreateDevice, kReset
};
const std::vector<GraphicsCall>& Graphics_Recording();
void Graphics_ClearRecording();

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
