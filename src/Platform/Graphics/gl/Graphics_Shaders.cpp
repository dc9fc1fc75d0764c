// Graphics layer, gl back end: shaders. This build has no HLSL compiler, so
// every compile fails with the reason and the caps give shader versions 0;
// no shader object is ever made, and the calls on shaders do nothing.
#include "Platform/Graphics/Graphics.h"

bool Graphics_CompileShader(uint32_t, const char*, uint32_t, GraphicsShaderCode* out) {
    *out = GraphicsShaderCode{};
    out->messages = "HLSL shaders cannot be compiled by this build";
    return false;
}
uint64_t Graphics_CreateShader(uint32_t, const GraphicsShaderCode&) { return 0; }
void Graphics_ReleaseShader(uint64_t) {}
void Graphics_SetShader(uint32_t, uint64_t) {}
void Graphics_SetShaderConstantF(uint32_t, uint32_t, const float*, uint32_t) {}
void Graphics_SetShaderConstantI(uint32_t, uint32_t, const int32_t*, uint32_t) {}
void Graphics_SetShaderConstantB(uint32_t, uint32_t, const int32_t*, uint32_t) {}
