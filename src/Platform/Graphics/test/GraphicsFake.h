// Control of the Graphics layer's test back end. Tests only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Graphics/Graphics.h"

// What the device was asked to do: the test back end keeps every call until
// Graphics_ClearRecording.
struct GraphicsCall {
    enum Kind {
        kBeginFrame,  // BeginScene
        kClear,
        kDrawSprite,
        kEndFrame,  // EndScene
        kPresent,
        kCreateDevice,
        kReset,
        kRelease,
        kRenderState,
        kSamplerState,
        kTransform,
        kViewport,
        kDraw,          // DrawPrimitiveUP, DrawPrimitiveUPStride and DrawPrimitive
        kLock,          // a = buffer, b = flags, offset, size
        kUnlock,        // a = buffer
        kSetTexture,    // a = stage, texture
        kCreateTexture,   // texture; rect[2], rect[3] size; a = levels, b = format
        kUploadTexture,   // texture; a = level; rect = x, y, width, height; bytes (rows packed)
        kUploadCompressed,  // texture; a = level; bytes
        kReleaseTexture,  // texture
        kGenerateMipmaps,  // texture
        kCreateSurface,   // texture = surface; rect[2], rect[3]; a = 1 colour, 2 depth
        kReleaseSurface,  // texture = surface
        kSetRenderTarget,  // texture = colour surface, offset = depth surface
        kResolve,         // texture = destination texture, offset = surface
        kTextureStage,    // a = stage, b = type, c = value
        kSetRenderTargetSlot,  // a = slot, texture = colour surface
        kSetDepthSurface,      // texture = depth surface
        kStretchRect,     // texture = source, offset = destination; sourceRect, rect; b = 1 linear
        kReadSurface,     // texture = surface; rect
        kWriteSurface,    // texture = surface; rect
        kReadTextureRect,  // texture; rect
        kSetLight,         // a = index; light
        kLightEnable,      // a = index, b = 1 on, 0 off
        kSetMaterial,      // material
        kCompileShader,    // a = stage; bytes = the source text
        kCreateShader,     // a = stage; texture = shader
        kReleaseShader,    // texture = shader
        kSetShader,        // a = stage; texture = shader (0 none)
        kShaderConstantF,  // a = stage, b = first register, c = registers; floats = 4 a register
        kShaderConstantI,  // the same with ints
        kShaderConstantB,  // the same with bools (ints)
    };
    Kind kind;
    int32_t sprite = -1;  // kDrawSprite
    float image = 0, x = 0, y = 0;
    uint32_t colour = 0;   // kClear; first vertex colour of kDraw
    bool present = false;  // kPresent
    uint32_t a = 0, b = 0, c = 0;  // state and value; stage, type, value; clear flags; primitive and count
    int32_t rect[4] = {0, 0, 0, 0};  // kViewport; back buffer size of kCreateDevice and kReset
    int32_t sourceRect[4] = {0, 0, 0, 0};  // kStretchRect
    float z = 0;                     // clear depth
    float matrix[16] = {};           // kTransform
    GraphicsPresentParams params;    // kCreateDevice, kReset
    // kDraw: the format the draw used (the declaration when not 0, else the
    // FVF), the stride, the stage-0 texture, the vertex count read and those
    // vertices' bytes; fromBuffer for DrawPrimitive, with the stream's buffer
    // and byte offset. A draw that reads outside its buffer, or from a buffer
    // still locked, sets bad and keeps no bytes.
    uint32_t fvf = 0, declaration = 0, stride = 0, vertices = 0;
    uint64_t texture = 0;
    bool fromBuffer = false, bad = false;
    uint32_t buffer = 0;
    uint64_t offset = 0, size = 0;  // kDraw: stream offset; kLock: range
    std::vector<uint8_t> bytes;
    GraphicsLight light;        // kSetLight
    GraphicsMaterial material;  // kSetMaterial
    std::vector<float> floats;  // kShaderConstantF
    std::vector<int32_t> ints;  // kShaderConstantI, kShaderConstantB
};
const std::vector<GraphicsCall>& Graphics_Recording();
void Graphics_ClearRecording();
// When on, each BeginScene starts the recording afresh, so that it holds the
// latest frame's calls only: runs of thousands of frames that read at most
// the frame just run keep their memory flat. Off after GraphicsFake_Reset.
void GraphicsFake_RecordOnlyTheLatestFrame(bool on);

// Restores every default below and drops the device and the record.
void GraphicsFake_Reset();
// The interface cannot be made (no context) while set.
void GraphicsFake_FailInterface(bool fail);
// The next n device creations fail.
void GraphicsFake_FailCreate(int32_t n);
// The next n resets fail.
void GraphicsFake_FailReset(int32_t n);
// The adapter table: count 0 or 1, with this description.
void GraphicsFake_SetAdapters(int32_t count, const char* description);
// Bit mask of the supported sample counts (bit n: n samples); default 2|4|8.
void GraphicsFake_SetMultisampleMask(uint32_t mask);
void GraphicsFake_SetCaps(const GraphicsCaps& caps);
// What Graphics_TestCooperativeLevel answers (default GRAPHICS_OK).
void GraphicsFake_SetCooperativeLevel(int32_t result);
bool GraphicsFake_HaveDevice();
// The next n vertex-buffer creations fail; the next n locks give null.
void GraphicsFake_FailVertexBuffers(int32_t n);
void GraphicsFake_FailLocks(int32_t n);
// Vertex buffers made and not released, and their total bytes.
int32_t GraphicsFake_LiveVertexBuffers();
uint64_t GraphicsFake_LiveVertexBufferBytes();
// The elements a declaration was made from; false for an unknown handle.
bool GraphicsFake_Declaration(uint32_t declaration, std::vector<GraphicsVertexElement>* elements);
// Declarations made and not released.
int32_t GraphicsFake_LiveDeclarations();
// When off, draws keep no vertex bytes (the benchmarks' append path).
void GraphicsFake_KeepVertexBytes(bool keep);
// Textures: the next n texture (or surface) creations fail; the size limit
// Graphics_MaxTextureSize reports (default 8192, 0 allowed); whether S3TC is
// offered (default yes).
void GraphicsFake_FailTextures(int32_t n);
// The next n reads of a texture's rectangle (Graphics_ReadTextureRect) fail.
void GraphicsFake_FailRectangleReads(int32_t n);
void GraphicsFake_SetMaxTextureSize(int32_t size);
void GraphicsFake_SetS3TC(bool offered);
// Textures made and not released.
int32_t GraphicsFake_LiveTextures();
int32_t GraphicsFake_LiveSurfaces();
// A texture's level 0 as the device holds it: width, height, format and the
// bytes of its rows (4 bytes a pixel, 2 for A4R4G4B4, the blocks for DXT).
struct GraphicsFakeTexture {
    int32_t width = 0, height = 0, levels = 0;
    uint32_t format = 0;
    std::vector<uint8_t> level0;
};
bool GraphicsFake_Texture(uint64_t texture, GraphicsFakeTexture* out);
// Draws into a render surface are not rasterised; a test marks one drawn into
// with this fill, which a resolve then copies into the texture.
void GraphicsFake_FillSurface(uint64_t surface, uint32_t colour);
// The pixels of a colour surface (0 the back buffer), rows top to bottom,
// 0xAARRGGBB; null for an unknown or depth surface. Clears, copies and writes
// change them; a test may write them as drawing would. Ask again after a clear
// or fill: a clear to the value the surface already holds all over is skipped,
// and that is known only from what was handed out before it.
std::vector<uint32_t>* GraphicsFake_SurfacePixels(uint64_t surface);
// Shaders: the compiler answers from a table of source texts. A text in the
// table compiles to its constants (code: the text's bytes) with its messages
// (a warning is a message too); a text marked failing, or any text not in
// the table, fails with its messages (else "unknown source"). Reset empties
// the table.
struct GraphicsFakeShaderSource {
    std::vector<GraphicsShaderConstant> constants;
    std::string messages;
    bool fails = false;
};
void GraphicsFake_SetShaderSource(const std::string& text, const GraphicsFakeShaderSource& answer);
// Shaders made and not released; the shader the stage draws with (0 none).
int32_t GraphicsFake_LiveShaders();
uint64_t GraphicsFake_BoundShader(uint32_t stage);
// When off, constant writes are not recorded (the benchmarks' setter path).
void GraphicsFake_RecordShaderConstants(bool record);
// The record's end, for the back end's own files.
void GraphicsFake_Append(const GraphicsCall& call);
void GraphicsFake_ResetShaders();

// The present parameters of the last creation or reset.
const GraphicsPresentParams& GraphicsFake_Params();
