// The surface host start-up installs, rebuilt for surface tests that watch
// its error seams or replace one of its entries: the device's batch, view and
// matrix calls and the texture table's create, free and draw calls. The
// error seams are left empty for the test to fill.
#pragma once

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"

namespace support {

inline GR_SurfaceHost StartUpSurfaceHost() {
    GR_SurfaceHost h{};
    h.flush = GraphicsFlush;
    h.getViewport = GR_GetViewport;
    h.setViewport = GR_SetViewport;
    h.getViewArea = GR_GetViewArea;
    h.setViewArea = GR_SetViewArea;
    h.getOrthographic = GR_3D_IsOrthographic;
    h.setOrthographic = GR_3D_SetOrthographic;
    h.markMatrixChanged = GR_MarkMatrixChanged;
    h.textureCreate = GR_Texture_Create;
    h.textureFree = GR_Texture_Free;
    h.textureDevice = GR_Texture_GetDeviceTexture;
    h.draw = GR_Texture_Draw;
    h.drawExt = GR_Texture_DrawExt;
    h.drawPart = GR_Texture_DrawPart;
    h.drawGeneral = GR_Texture_DrawGeneral;
    h.drawTiled = GR_Texture_DrawTiled;
    return h;
}

}  // namespace support
