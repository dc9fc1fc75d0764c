// Graphics layer, gl back end. The device is not built yet: frames are
// accepted and nothing is drawn.
#include "Platform/Graphics/Graphics.h"

bool Graphics_CreateDevice(int32_t, int32_t) { return true; }
void Graphics_DestroyDevice() {}
void Graphics_BeginFrame() {}
void Graphics_Clear(uint32_t) {}
void Graphics_DrawSprite(int32_t, float, float, float) {}
void Graphics_EndFrame(bool) {}
const std::vector<GraphicsCall>& Graphics_Recording() {
    static const std::vector<GraphicsCall> none;
    return none;
}
void Graphics_ClearRecording() {}
