// The graphics steps of start-up, the frame, game end and shutdown as their
// callers use them: the window, the device, frames and the room drawing. The
// work is done by Graphics_DisplayM (window and device), RenderStateCache,
// Graphics_Matrix and the room renderer (Graphics_Room.h).
// Thread: main thread.
#pragma once

#include <cstdint>

void GR_D3D_RegisterBuiltinTextures();
void GR_Draw_InitCirclePrecision();
void GR_Window_Init();
void GR_Window_Create(int32_t width, int32_t height);
void GR_Window_Destroy();
bool GR_Window_Exists();
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t infoFlags);
void GR_D3D_Finish();
void GR_SetDisplayMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool GR_GetTextureInterpolation();
void GR_SetTextureInterpolation(bool on);
void GR_Texture_Shutdown();
void RenderStateCache_Init();
void Start_Frame();
void End_Frame(bool present);
// colour 0xAABBGGRR; clears target, depth and stencil.
void GR_Draw_Clear(uint32_t colour);
// Deferred window resize countdown (set by the window procedure).
extern int32_t g_ResizeCountdown;
void GR_ApplyPendingWindowSize();
void GR_D3D_ResetDevice();

// The room renderer's frame draw and room sizing.
void DrawRoom();
void GR_SetScreenSizeFromViews();

