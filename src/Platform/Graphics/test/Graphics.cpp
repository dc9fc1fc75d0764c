// Graphics layer, test back end: a recording device that keeps every call.
#include "Platform/Graphics/Graphics.h"

namespace {
std::vector<GraphicsCall> g_calls;
bool g_device = false;
}  // namespace

bool Graphics_CreateDevice(int32_t, int32_t) {
    g_device = true;
    return true;
}
void Graphics_DestroyDevice() { g_device = false; }
void Graphics_BeginFrame() { g_calls.push_back({GraphicsCall::kBeginFrame, -1, 0, 0, 0, 0, false}); }
void Graphics_Clear(uint32_t colour) { g_calls.push_back({GraphicsCall::kClear, -1, 0, 0, 0, colour, false}); }
void Graphics_DrawSprite(int32_t sprite, float image, float x, float y) {
    g_calls.push_back({GraphicsCall::kDrawSprite, sprite, image, x, y, 0, false});
}
void Graphics_EndFrame(bool present) { g_calls.push_back({GraphicsCall::kEndFrame, -1, 0, 0, 0, 0, present}); }
const std::vector<GraphicsCall>& Graphics_Recording() { return g_calls; }
void Graphics_ClearRecording() { g_calls.clear(); }
