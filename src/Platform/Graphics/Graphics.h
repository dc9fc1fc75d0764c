// Platform layer interface: Graphics. So far only the frame calls the frame
// loop makes and the draws of the room; the device, textures and the
// batcher come with the graphics task.
//
// Thread: main thread.
#pragma once

#include <cstdint>
#include <vector>

bool Graphics_CreateDevice(int32_t width, int32_t height);
void Graphics_DestroyDevice();
void Graphics_BeginFrame();
void Graphics_Clear(uint32_t colour);  // 0xAARRGGBB
// One instance's sprite at its image, scaled, rotated (degrees) and blended.
void Graphics_DrawSprite(int32_t sprite, float image, float x, float y);
// Ends the frame; presents it only when present is true.
void Graphics_EndFrame(bool present);

// What the device was asked to do. The test back end keeps every call until
// Graphics_ClearRecording; the real one keeps none.
struct GraphicsCall {
    enum Kind { kBeginFrame, kClear, kDrawSprite, kEndFrame };
    Kind kind;
    int32_t sprite;  // kDrawSprite
    float image, x, y;
    uint32_t colour;  // kClear
    bool present;     // kEndFrame
};
const std::vector<GraphicsCall>& Graphics_Recording();
void Graphics_ClearRecording();
