// Interim definitions of the surface table the room renderer calls, until
// that module lands: no surface is ever made.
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
