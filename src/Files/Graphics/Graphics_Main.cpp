#include "Files/Graphics/Graphics_Main.h"

#include "Files/Base/Common.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Platform/Graphics/Graphics.h"

// Display-mode changes are another module; this step waits for it.
void GR_SetDisplayMode(int32_t, int32_t, int32_t, int32_t) {}

// The shutdown of the subsystems shows the window of a restarted game again.
void GR_Window_Init() { GR_WindowState().firstFramePending = true; }
void GR_Window_Destroy() { GR_Window_Destroy(GR_WindowState().window); }
bool GR_Window_Exists() { return GR_WindowState().window != nullptr; }

void RenderStateCache_Init() { g_RenderStateCache.Init(); }
void Start_Frame() {
    ProfilerSite site(PROFILE_PHASE, 25);
    GR_D3D_StartFrame();
}
void End_Frame(bool present) {
    ProfilerSite site(PROFILE_PHASE, 26);
    GR_D3D_EndFrame(present);
}
void GR_Draw_Clear(uint32_t colour) {
    GraphicsFlush();
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}
void GR_ApplyPendingWindowSize() { GR_Window_ApplyPendingSize(); }

