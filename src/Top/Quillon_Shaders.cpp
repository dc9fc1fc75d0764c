/*
 * Gives the shader module its access to the renderer: kHost bundles the functions that copy out
 * matrices and lights and turn a script's texture value into a device texture.
 */
#include "Top/Quillon_Shaders.h"

#include <cstring>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Top/Quillon_Startup.h"

namespace {

void Matrices(float out[80]) {
    // Each slot fills 16 floats, so slot 2 starts at out[32] and slot 4 ends at out[79].
    for (int32_t slot = 0; slot < 5; ++slot) {
        Matrix m;
        GR_D3D_GetMatrix(slot, &m);
        std::memcpy(out + 16 * slot, m.m, sizeof m.m);
    }
}

void Lights(ShaderLights* out) {
    const LightState& l = GR_Light_State();
    static_assert(kLightCount == 8);
    std::memcpy(out->direction, l.direction, sizeof out->direction);
    std::memcpy(out->posRange, l.posRange, sizeof out->posRange);
    std::memcpy(out->colour, l.colour, sizeof out->colour);
    std::memcpy(out->enabled, l.enabled, sizeof out->enabled);
    out->lighting = l.lighting != 0;
}

// No texture (-1, an unknown value) resolves to null; a page entry whose
// page is not in use changes nothing.
DeviceTexture* ResolveTexture(int64_t value, bool* unchanged) {
    TPageEntry* entry = nullptr;
    // A negative id with an entry set reports unchanged and still returns null, so the caller has
    // to test unchanged before taking null to mean no texture.
    const int32_t id = GR_Texture_Resolve(value, &entry);
    *unchanged = id < 0 && entry != nullptr;
    return id >= 0 ? GR_Texture_GetDeviceTexture(id) : nullptr;
}

// Initialised by position, so the order here must follow ShaderHost's members.
const ShaderHost kHost{GraphicsFlush,          Matrices, Lights, GR_Light_GetAmbient, GR_Batch_SetTextureStage,
                       GR_D3D_ShadersSupported, ResolveTexture};

}  // namespace

void Quillon_InstallShaders() {
    Shader_SetHost(&kHost);
    if (g_StartupSeams.shaderFind == nullptr) g_StartupSeams.shaderFind = Shader_Find;
}
