// Graphics layer, test back end: a recording device that keeps every call with
// its arguments, and a memory back buffer (colour, depth, stencil) that clears
// fill and read-back reads. Draws are recorded, not rasterised.
#include "Platform/Graphics/Graphics.h"

#include <algorithm>
#include <cstring>

#include "Platform/Graphics/test/GraphicsFake.h"

namespace {
std::vector<GraphicsCall> g_calls;
bool g_interface = false;
bool g_device = false;
bool g_failInterface = false;
int32_t g_failCreate = 0;
int32_t g_failReset = 0;
int32_t g_adapterCount = 1;
char g_description[512] = "Recording device";
uint32_t g_msMask = (1u << 2) | (1u << 4) | (1u << 8);
GraphicsCaps g_caps{GRASTERCAPS_FOGTABLE | GRASTERCAPS_FOGVERTEX, 0xFFFE0300u, 0xFFFF0300u, 4};
int32_t g_coop = GRAPHICS_OK;
GraphicsPresentParams g_params;
std::vector<uint32_t> g_colour;
std::vector<float> g_depth;

GraphicsCall Call(GraphicsCall::Kind kind) {
    GraphicsCall c{};
    c.kind = kind;
    return c;
}

void SizeBuffers() {
    const size_t n = static_cast<size_t>(std::max(g_params.width, 0)) * static_cast<size_t>(std::max(g_params.height, 0));
    g_colour.assign(n, 0);
    g_depth.assign(n, 1.0f);
}
}  // namespace

void GraphicsFake_Reset() {
    g_calls.clear();
    g_interface = g_device = false;
    g_failInterface = false;
    g_failCreate = g_failReset = 0;
    g_adapterCount = 1;
    std::strcpy(g_description, "Recording device");
    g_msMask = (1u << 2) | (1u << 4) | (1u << 8);
    g_caps = GraphicsCaps{GRASTERCAPS_FOGTABLE | GRASTERCAPS_FOGVERTEX, 0xFFFE0300u, 0xFFFF0300u, 4};
    g_coop = GRAPHICS_OK;
    g_params = GraphicsPresentParams{};
    g_colour.clear();
    g_depth.clear();
}
void GraphicsFake_FailInterface(bool fail) { g_failInterface = fail; }
void GraphicsFake_FailCreate(int32_t n) { g_failCreate = n; }
void GraphicsFake_FailReset(int32_t n) { g_failReset = n; }
void GraphicsFake_SetAdapters(int32_t count, const char* description) {
    g_adapterCount = count;
    std::strncpy(g_description, description ? description : "", sizeof g_description - 1);
}
void GraphicsFake_SetMultisampleMask(uint32_t mask) { g_msMask = mask; }
void GraphicsFake_SetCaps(const GraphicsCaps& caps) { g_caps = caps; }
void GraphicsFake_SetCooperativeLevel(int32_t result) { g_coop = result; }
bool GraphicsFake_HaveDevice() { return g_device; }
const GraphicsPresentParams& GraphicsFake_Params() { return g_params; }

bool Graphics_CreateInterface(void*) {
    g_interface = !g_failInterface;
    return g_interface;
}
void Graphics_ReleaseInterface() { g_interface = false; }
int32_t Graphics_EnumerateAdapters(GraphicsAdapter* out, int32_t max) {
    if (!g_interface || max < 1 || g_adapterCount < 1) return 0;
    GraphicsAdapter a{};
    std::strcpy(a.description, g_description);
    std::strcpy(a.deviceName, "\\\\.\\DISPLAY1");
    a.width = 1024;
    a.height = 768;
    a.bits = 32;
    a.refresh = 60;
    out[0] = a;
    return 1;
}
bool Graphics_CheckMultisample(int32_t samples) {
    return samples > 0 && samples < 32 && (g_msMask & (1u << samples)) != 0;
}

int32_t Graphics_CreateDevice(void*, uint32_t behaviour, const GraphicsPresentParams& params) {
    GraphicsCall c = Call(GraphicsCall::kCreateDevice);
    c.a = behaviour;
    c.params = params;
    c.rect[2] = params.width;
    c.rect[3] = params.height;
    g_calls.push_back(c);
    if (!g_interface) return GRAPHICS_ERR_INVALIDCALL;
    if (g_failCreate > 0) {
        --g_failCreate;
        return GRAPHICS_ERR_NOTAVAILABLE;
    }
    g_device = true;
    g_params = params;
    SizeBuffers();
    return GRAPHICS_OK;
}
int32_t Graphics_Reset(const GraphicsPresentParams& params) {
    GraphicsCall c = Call(GraphicsCall::kReset);
    c.params = params;
    c.rect[2] = params.width;
    c.rect[3] = params.height;
    g_calls.push_back(c);
    if (!g_device) return GRAPHICS_ERR_INVALIDCALL;
    if (g_failReset > 0) {
        --g_failReset;
        return GRAPHICS_ERR_INVALIDCALL;
    }
    g_params = params;
    SizeBuffers();
    g_coop = GRAPHICS_OK;
    return GRAPHICS_OK;
}
void Graphics_ReleaseDevice() {
    if (g_device) g_calls.push_back(Call(GraphicsCall::kRelease));
    g_device = false;
    g_colour.clear();
    g_depth.clear();
}
int32_t Graphics_TestCooperativeLevel() { return g_device ? g_coop : GRAPHICS_ERR_INVALIDCALL; }
void Graphics_GetCaps(GraphicsCaps* caps) { *caps = g_caps; }

void Graphics_BeginScene() { g_calls.push_back(Call(GraphicsCall::kBeginFrame)); }
void Graphics_EndScene() { g_calls.push_back(Call(GraphicsCall::kEndFrame)); }
int32_t Graphics_Present() {
    GraphicsCall c = Call(GraphicsCall::kPresent);
    c.present = true;
    g_calls.push_back(c);
    return g_device ? GRAPHICS_OK : GRAPHICS_ERR_INVALIDCALL;
}
void Graphics_Clear(uint32_t flags, uint32_t colour, float z, uint32_t) {
    GraphicsCall c = Call(GraphicsCall::kClear);
    c.a = flags;
    c.colour = colour;
    c.z = z;
    g_calls.push_back(c);
    if (flags & GCLEAR_TARGET) std::fill(g_colour.begin(), g_colour.end(), colour);
    if (flags & GCLEAR_ZBUFFER) std::fill(g_depth.begin(), g_depth.end(), z);
}
void Graphics_SetRenderState(uint32_t state, uint32_t value) {
    GraphicsCall c = Call(GraphicsCall::kRenderState);
    c.a = state;
    c.b = value;
    g_calls.push_back(c);
}
void Graphics_SetSamplerState(uint32_t stage, uint32_t type, uint32_t value) {
    GraphicsCall c = Call(GraphicsCall::kSamplerState);
    c.a = stage;
    c.b = type;
    c.c = value;
    g_calls.push_back(c);
}
void Graphics_SetTransform(uint32_t kind, const float matrix[16]) {
    GraphicsCall c = Call(GraphicsCall::kTransform);
    c.a = kind;
    std::memcpy(c.matrix, matrix, sizeof c.matrix);
    g_calls.push_back(c);
}
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float, float) {
    GraphicsCall c = Call(GraphicsCall::kViewport);
    c.rect[0] = x;
    c.rect[1] = y;
    c.rect[2] = width;
    c.rect[3] = height;
    g_calls.push_back(c);
}
void Graphics_DrawPrimitiveUP(uint32_t primitive, uint32_t count, const GraphicsVertex* vertices) {
    GraphicsCall c = Call(GraphicsCall::kDraw);
    c.a = primitive;
    c.b = count;
    c.colour = vertices ? vertices[0].colour : 0;
    c.z = vertices ? vertices[0].z : 0;
    g_calls.push_back(c);
}

bool Graphics_ReadBackBuffer(int32_t x, int32_t y, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels) {
    const int32_t w = g_params.width, h = g_params.height;
    if (!g_device || x < 0 || y < 0 || x >= w || y >= h) return false;
    *width = std::min(*width, w - x);
    *height = std::min(*height, h - y);
    if (*width < 1 || *height < 1) return false;
    pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
    for (int32_t r = 0; r < *height; ++r)
        std::memcpy(&(*pixels)[static_cast<size_t>(r) * static_cast<size_t>(*width)],
                    &g_colour[static_cast<size_t>(y + r) * static_cast<size_t>(w) + static_cast<size_t>(x)],
                    static_cast<size_t>(*width) * 4);
    return true;
}
bool Graphics_ReadDepth(int32_t x, int32_t y, float* depth) {
    if (!g_device || x < 0 || y < 0 || x >= g_params.width || y >= g_params.height) return false;
    *depth = g_depth[static_cast<size_t>(y) * static_cast<size_t>(g_params.width) + static_cast<size_t>(x)];
    return true;
}

void Graphics_DrawSprite(int32_t sprite, float image, float x, float y) {
    GraphicsCall c = Call(GraphicsCall::kDrawSprite);
    c.sprite = sprite;
    c.image = image;
    c.x = x;
    c.y = y;
    g_calls.push_back(c);
}
const std::vector<GraphicsCall>& Graphics_Recording() { return g_calls; }
void Graphics_ClearRecording() { g_calls.clear(); }
