#include "Files/Graphics/Graphics_Main.h"

#include "Files/Code/Code_Instance.h"
#include "Platform/Graphics/Graphics.h"

int32_t g_ResizeCountdown = 0;

namespace {
bool g_window = false;
bool g_interpolation = false;
DrawEventFn g_drawEvent = nullptr;
}  // namespace

void GR_D3D_RegisterBuiltinTextures() {}
void GR_Draw_InitCirclePrecision() {}
void GR_Window_Init() {}
void GR_Window_Create(int32_t, int32_t) { g_window = true; }
void GR_Window_Destroy() { g_window = false; }
bool GR_Window_Exists() { return g_window; }
void GR_Window_SetCursor(int32_t) {}
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t) { return Graphics_CreateDevice(width, height); }
void GR_D3D_Finish() { Graphics_DestroyDevice(); }
void GR_SetDisplayMode(int32_t, int32_t, int32_t, int32_t) {}
bool GR_GetTextureInterpolation() { return g_interpolation; }
void GR_SetTextureInterpolation(bool on) { g_interpolation = on; }
void GR_Texture_Shutdown() {}
void GR_Text_Reset() {}
void VertexFormat_FreeAll() {}
void VertexFormat_Reset() {}
void RenderStateCache_Init() {}
void Start_Frame() { Graphics_BeginFrame(); }
void End_Frame(bool present) { Graphics_EndFrame(present); }
void GR_Draw_Clear(uint32_t colour) { Graphics_Clear(colour); }
void GR_SetScreenSizeFromViews() {}
void GR_ApplyPendingWindowSize() {}
void GR_D3D_ResetDevice() {}

void GR_SetDrawEventFunction(DrawEventFn fn) { g_drawEvent = fn; }

void DrawRoom() {
    InstanceRoomView* room = Instance_CurrentRoom();
    if (room == nullptr || room->active == nullptr) return;
    for (CInstance* i = room->active->first; i != nullptr; i = i->next) {
        if (!i->visible || i->marked) continue;
        if (g_drawEvent != nullptr && g_drawEvent(i)) continue;
        if (i->spriteIndex >= 0) Graphics_DrawSprite(i->spriteIndex, i->imageIndex, i->x, i->y);
    }
}

void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Font_InitTextures() {}
