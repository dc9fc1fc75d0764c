// Device textures: records, sizes, creation, uploads, binds and release.
#include "Files/Graphics_API/Win32/TexturesM.h"

void DeviceTexture::SetSize(int32_t, int32_t, int32_t) {}
DeviceTexture* GR_D3D_CreateTexture(int32_t, int32_t, int32_t, uint32_t, int32_t) { return nullptr; }
DeviceTexture* GR_D3D_CreateTextureFromPixels(const uint32_t*, int32_t, int32_t, TextureInfo*) { return nullptr; }
DeviceTexture* GR_D3D_CreateTextureFromFile(const void*, int32_t, TextureInfo*, int32_t, int32_t) { return nullptr; }
void SetupD3DTexture(DeviceTexture*) {}
void GR_D3D_EnsureTexture(DeviceTexture*) {}
void GR_D3D_PrefetchTexture(DeviceTexture*) {}
void GR_D3D_SetTexture(int32_t, DeviceTexture*) {}
void GR_D3D_SetTextureBlending(bool) {}
bool GR_D3D_WritePixels(DeviceTexture*, int32_t, int32_t, int32_t, const void*) { return false; }
bool GR_D3D_UpdateTextureRect(DeviceTexture*, int32_t, int32_t, int32_t, int32_t) { return false; }
void GR_D3D_ResolveRenderTarget(DeviceTexture*) {}
void GR_D3D_ReleaseTexture(DeviceTexture*) {}
void GR_D3D_ReleaseDeviceObjects(DeviceTexture*) {}
void GR_Texture_FlushDevice() {}
void GR_D3D_SetPoolFlags(DeviceTexture*, int32_t) {}
int32_t GR_D3D_GetMaxTextureSize() { return 8192; }
void GR_D3D_ReadPNGSize(DeviceTexture*) {}
DeviceTexture* GR_D3D_TextureList() { return nullptr; }
int32_t GR_D3D_GetTextureSwaps() { return 0; }
void GR_D3D_ResetTextureSwaps() {}
bool GR_D3D_TexturesOnDemand() { return false; }
void GR_D3D_OverrideTexturesOnDemand(int32_t) {}
void GR_D3D_SetTexturePool(int32_t) {}
void GR_D3D_AddTextureForget(GR_TextureForget) {}
void GR_D3D_RemoveTextureForget(GR_TextureForget) {}
void GR_D3D_TexturesInit() {}
void GR_D3D_TexturesShutdown() {}
