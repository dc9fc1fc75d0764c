// Interim definitions of the surface table and window services the room
// renderer calls, until those modules land: no surface is ever made, the
// window colour is black, the letterbox is the back buffer and the registry
// keeps nothing.
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"

int32_t GR_Surface_Create(int32_t, int32_t, int32_t) { return -1; }
bool GR_Surface_Exists(int32_t) { return false; }
bool GR_Surface_Free(int32_t, bool) { return false; }
bool GR_Surface_Resize(int32_t, int32_t, int32_t) { return false; }
int32_t GR_Surface_GetWidth(int32_t) { return -1; }
int32_t GR_Surface_GetHeight(int32_t) { return -1; }
int32_t GR_Surface_GetTexture(int32_t) { return -1; }
bool GR_Surface_SetTarget(int32_t, int32_t) { return false; }
bool GR_Surface_ResetTarget() { return false; }
bool GR_Surface_DrawStretched(int32_t, float, float, float, float, int32_t, float) { return false; }
int32_t GR_Surface_SavedStateDepth() { return 0; }
void GR_Surface_SetApplicationSurface(int32_t) {}
void GR_Surface_SetDrawingGUI(bool) {}
void GR_Surface_SetGUICamera(void (*)()) {}

GR_AppSurfaceInfo& GR_Window_AppSurfaceInfo() {
    static GR_AppSurfaceInfo info;
    return info;
}
uint32_t GR_Window_GetColour() { return 0xFF000000u; }
bool GR_Window_GetKeepAspect() { return (GR_GetRunSettings().infoFlags & INFO_KEEP_ASPECT) != 0; }
void GR_Window_GetAppSurfaceRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    *x0 = 0;
    *y0 = 0;
    *x1 = GR_DeviceState().backWidth;
    *y1 = GR_DeviceState().backHeight;
}
void GR_WindowView_Register(int32_t, float, float, float, float, float, float, float, float, float, int32_t) {}
void GR_WindowView_Clear(int32_t) {}
