// Shaders: the table of shaders loaded from the SHDR chunk, each compiled
// from its vertex and pixel HLSL sources at load, the table of uniforms of
// each compiled shader, the applied and the pending shader, the built-in
// uniforms that every apply fills (ql_Matrices, ql_BaseTexture,
// ql_AmbientColour, ql_Lights_*, ql_LightingEnabled), the setters that
// pack script values into the device's four-component registers, and the
// 15 shader built-ins.
//
// Records point into the loaded asset block (names, sources, attribute
// names, blobs), which outlives them; each owns its error text, its
// attribute array and its program. The batch, the matrices, the lights and
// the texture table live above this folder, so this module reaches them
// only through the host record start-up installs (Shader_SetHost).
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Graphics/Graphics.h"

struct AssetChunk;
struct DeviceTexture;

// ---- records
enum : int32_t { SHADER_STAGE_VERTEX = 0, SHADER_STAGE_PIXEL = 1 };

struct ShaderUniform {
    std::string name;
    uint32_t handle = 0;  // index in its stage's constant table
    int32_t stage = SHADER_STAGE_VERTEX;
    uint32_t registerIndex = 0, registerCount = 0;
    uint32_t parameterClass = 0, parameterType = 0, bytes = 0;
    uint32_t columns = 0, rows = 0, rowsTimesColumns = 0, elements = 0;
};

struct ShaderProgram {
    uint64_t vertexShader = 0;
    std::vector<GraphicsShaderConstant> vertexConstants;
    uint64_t pixelShader = 0;
    std::vector<GraphicsShaderConstant> pixelConstants;
    std::vector<ShaderUniform> uniforms;  // vertex constants first, then pixel
};

struct Shader {
    int32_t index = -1;
    const char* name = "";      // in the asset block
    int32_t kind = 0;           // low 31 bits of the entry's kind word
    const char* sources[8] = {};  // null when absent; sources[4] vertex, sources[5] pixel
    const uint8_t* blobs[4] = {};  // A-D of the extension, null without it
    const uint8_t* blobE = nullptr;
    const uint8_t* blobF = nullptr;
    uint32_t blobSizes[4] = {};
    bool hasErrorText = false;
    std::string errorText;      // meaningful when hasErrorText
    int32_t failedStage = SHADER_STAGE_VERTEX;
    std::vector<const char*> attributeNames;
    ShaderProgram* program = nullptr;  // owned; null until compiled
    // Built-in handles, -1 when absent: the sampler register of
    // ql_BaseTexture, the uniform indices of the others.
    int32_t baseTextureSampler = -1;
    int32_t matricesUniform = -1, lightsDirectionUniform = -1, lightsPosRangeUniform = -1,
            lightsColourUniform = -1, ambientColourUniform = -1, lightingEnabledUniform = -1;

    const char* ErrorText() const { return hasErrorText ? errorText.c_str() : nullptr; }
};

// ---- what the shaders use of the layers above (installed by start-up)
// The light uniforms' source, eight lights of four floats each.
struct ShaderLights {
    float direction[8][4];
    float posRange[8][4];
    float colour[8][4];
    float enabled[8];  // 1 on, 0 off
    bool lighting;
};
// Each member may be null: that service then does nothing (matrices and
// lights read as zeros, no texture resolves, shaders are not supported).
struct ShaderHost {
    void (*flush)();  // draws the open vertex batch
    // The five kept matrices in slot order (view, projection, world,
    // world x view, world x view x projection), 16 floats each.
    void (*getMatrices)(float out[80]);
    void (*getLights)(ShaderLights* out);
    uint32_t (*getAmbient)();  // a script colour with its top byte
    void (*setBatchTextureStage)(int32_t stage);
    bool (*shadersSupported)();
    // A script texture value: its device texture, null for no texture;
    // *unchanged set when the value names a page entry whose page is not
    // in use (a bind then changes nothing).
    DeviceTexture* (*resolveTexture)(int64_t value, bool* unchanged);
};
void Shader_SetHost(const ShaderHost* host);
const ShaderHost* Shader_Host();

// ---- the table
// Frees every record, then builds and compiles one per entry of the SHDR
// chunk. False, with nothing kept, for a damaged chunk.
bool Shader_Load(const AssetChunk& chunk);
// Frees every record and its program; applied and pending none, batch stage
// untouched.
void Shader_FreeAll();
// The entry's fields as read; the record appended with its index.
Shader* Shader_Create(const Shader& fields);
bool Shader_Compile(Shader* shader);
int32_t Shader_Count();
Shader* Shader_Data(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Find(const char* name);
void Shader_ReleaseProgram(ShaderProgram* program);

// ---- applying
void Shader_SetPending(Shader* shader);
Shader* Shader_Pending();
Shader* Shader_Applied();
bool Shader_Dirty();
void Shader_Apply();
void Shader_Bind(Shader* shader);

// ---- uniforms
int32_t Shader_FindUniform(const Shader* shader, const char* name);
int32_t Shader_FindSampler(const Shader* shader, const char* name);
// One value of count (1-4) components into the first register of the
// applied shader's uniform, the rest 0. False for a negative index, no
// applied shader or program, or an index past the table.
bool Shader_SetUniformB(int32_t index, int32_t count, const int32_t values[4]);
bool Shader_SetUniformI(int32_t index, int32_t count, const int32_t values[4]);
bool Shader_SetUniformF(int32_t index, int32_t count, const float values[4]);
// count values packed into registers (at most the uniform's register count).
bool Shader_SetUniformIArray(int32_t index, int64_t count, const int32_t* values);
bool Shader_SetUniformFArray(int32_t index, int64_t count, const float* values);
// count matrices of 16 floats, four registers each.
bool Shader_SetUniformMatrices(int32_t index, int32_t count, const float* matrices);

// The packing of the array setters: a value block of registers x 4
// components as it is written (the register count before the uniform's
// bound). Exposed for its test.
template <typename T>
std::vector<T> Shader_PackValues(const ShaderUniform& u, bool transpose, int64_t count, const T* values);

// Registers the 15 built-ins.
void Shader_InitFunctions();
