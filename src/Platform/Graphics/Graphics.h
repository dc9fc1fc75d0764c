// Platform layer interface: Graphics. A device shaped like the Direct3D 9
// calls the engine makes: states by their D3D9 numbers, transforms, viewport,
// clears, scenes, present, reset and read-back. The gl back end draws with
// OpenGL 3.3 core into its own framebuffer and reproduces D3D9's conventions
// (pixel centres on whole coordinates, depth 0..1, top-left origin, BGRA
// colours); the test back end records every call and keeps a memory back
// buffer for clears and read-back.
//
// Thread: main thread. Colours are 0xAARRGGBB unless said otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- D3D9 numbers used across the layer
enum : uint32_t {
    GRS_ZENABLE = 7,
    GRS_FILLMODE = 8,
    GRS_SHADEMODE = 9,
    GRS_ZWRITEENABLE = 14,
    GRS_ALPHATESTENABLE = 15,
    GRS_SRCBLEND = 19,
    GRS_DESTBLEND = 20,
    GRS_CULLMODE = 22,
    GRS_ZFUNC = 23,
    GRS_ALPHAREF = 24,
    GRS_ALPHAFUNC = 25,
    GRS_ALPHABLENDENABLE = 27,
    GRS_FOGENABLE = 28,
    GRS_FOGCOLOR = 34,
    GRS_FOGTABLEMODE = 35,
    GRS_FOGSTART = 36,  // float bits
    GRS_FOGEND = 37,    // float bits
    GRS_RANGEFOGENABLE = 48,
    GRS_STENCILENABLE = 52,
    GRS_STENCILFAIL = 53,
    GRS_STENCILZFAIL = 54,
    GRS_STENCILPASS = 55,
    GRS_STENCILFUNC = 56,
    GRS_STENCILREF = 57,
    GRS_STENCILMASK = 58,
    GRS_STENCILWRITEMASK = 59,
    GRS_LIGHTING = 137,
    GRS_AMBIENT = 139,  // 0xAARRGGBB
    GRS_FOGVERTEXMODE = 140,
    GRS_COLORWRITEENABLE = 168,
};
enum : uint32_t { GSAMP_ADDRESSU = 1, GSAMP_ADDRESSV = 2, GSAMP_MAGFILTER = 5, GSAMP_MINFILTER = 6 };
enum : uint32_t { GTEXF_POINT = 1, GTEXF_LINEAR = 2, GTADDRESS_WRAP = 1, GTADDRESS_CLAMP = 3 };
enum : uint32_t { GTS_VIEW = 2, GTS_PROJECTION = 3, GTS_WORLD = 256 };
enum : uint32_t { GCLEAR_TARGET = 1, GCLEAR_ZBUFFER = 2, GCLEAR_STENCIL = 4 };
enum : uint32_t { GPT_POINTLIST = 1, GPT_LINELIST, GPT_LINESTRIP, GPT_TRIANGLELIST, GPT_TRIANGLESTRIP, GPT_TRIANGLEFAN };
enum : uint32_t { GSWAP_DISCARD = 1, GSWAP_COPY = 3, GSWAP_FLIPEX = 5 };
enum : uint32_t { GFMT_D24S8 = 75, GFMT_D16 = 80 };
enum : uint32_t { GPRESENT_INTERVAL_DEFAULT = 0, GPRESENT_INTERVAL_ONE = 1, GPRESENT_INTERVAL_IMMEDIATE = 0x80000000u };
// Raster caps bits the fog setter reads.
enum : uint32_t { GRASTERCAPS_FOGVERTEX = 0x80, GRASTERCAPS_FOGTABLE = 0x100 };
// Results: 0 success, else a D3D9-style error.
enum : int32_t {
    GRAPHICS_OK = 0,
    GRAPHICS_ERR_DEVICELOST = static_cast<int32_t>(0x88760868u),
    GRAPHICS_ERR_DEVICENOTRESET = static_cast<int32_t>(0x88760869u),
    GRAPHICS_ERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu),
    GRAPHICS_ERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086Au),
};

// The one adapter record. description is the renderer string.
struct GraphicsAdapter {
    char description[512];
    char deviceName[512];
    int32_t x, y, width, height, bits, refresh;
};

struct GraphicsPresentParams {
    int32_t width = 0, height = 0;  // back buffer
    int32_t backBufferCount = 1;
    int32_t multisample = 0;  // 0 or 2, 4, 8, 16
    uint32_t swapEffect = GSWAP_COPY;
    bool windowed = true;
    uint32_t depthFormat = GFMT_D24S8;
    uint32_t interval = GPRESENT_INTERVAL_IMMEDIATE;
};

struct GraphicsCaps {
    uint32_t rasterCaps = 0;
    uint32_t vertexShaderVersion = 0;  // 0xFFFE0000 | major << 8 | minor, as D3D9
    uint32_t pixelShaderVersion = 0;
    uint32_t numSimultaneousRTs = 1;
    // Largest vertex buffer the device makes, in bytes.
    uint64_t maxVertexBufferBytes = uint64_t{1} << 28;
};

// A vertex of Graphics_DrawPrimitiveUP: position and diffuse colour (16 bytes).
struct GraphicsVertex {
    float x, y, z;
    uint32_t colour;  // 0xAARRGGBB
};

// The "interface": on gl, makes the 3.3 core context on the window (the
// window handle of Platform/Window). False, with the reason on stderr, when no
// context can be made; there is no fallback.
bool Graphics_CreateInterface(void* window);
void Graphics_ReleaseInterface();
// Adapter records, at most max; the count kept. Needs the interface.
int32_t Graphics_EnumerateAdapters(GraphicsAdapter* out, int32_t max);
// What identifies an adapter's driver: the GL vendor, renderer and version
// strings and the name of the display the window is on. False for an adapter
// that does not exist. Needs the interface.
struct GraphicsAdapterIdentifier {
    std::string vendor, renderer, version, displayName;
};
bool Graphics_GetAdapterIdentifier(int32_t adapter, GraphicsAdapterIdentifier* out);
// Whether the back buffer can be multisampled with that many samples.
bool Graphics_CheckMultisample(int32_t samples);

// behaviour: the D3D9 creation flags (0x22 software, 0x42 hardware vertex
// processing); recorded, no effect on gl.
int32_t Graphics_CreateDevice(void* window, uint32_t behaviour, const GraphicsPresentParams& params);
int32_t Graphics_Reset(const GraphicsPresentParams& params);
void Graphics_ReleaseDevice();
int32_t Graphics_TestCooperativeLevel();
void Graphics_GetCaps(GraphicsCaps* caps);

void Graphics_BeginScene();
void Graphics_EndScene();
// Shows the back buffer; the back buffer keeps its contents (copy swap).
int32_t Graphics_Present();
void Graphics_Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil);

void Graphics_SetRenderState(uint32_t state, uint32_t value);
void Graphics_SetSamplerState(uint32_t stage, uint32_t type, uint32_t value);
// Row-major D3D matrix, row vectors, translation in elements 12-14.
void Graphics_SetTransform(uint32_t kind, const float matrix[16]);
void Graphics_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, float minZ, float maxZ);
void Graphics_DrawPrimitiveUP(uint32_t primitive, uint32_t primitiveCount, const GraphicsVertex* vertices);

// ---- fixed-function lighting
// While GRS_LIGHTING is on, a draw's vertex colours are lit as D3D9's
// fixed-function pipeline lights them with its defaults: the vertex colour is
// the diffuse material, the material's ambient colour scales the ambient
// state (GRS_AMBIENT), there is no specular; normals go through the inverse
// transpose of world x view (not renormalised; a layout without normals
// lights with a zero normal), lights are in world space. The result is
// clamp(ambient + sum of vertex colour x max(N.L, 0) x diffuse x
// attenuation), with the vertex's alpha. A device reset keeps the lights,
// their enables, the material and the ambient state.
enum : uint32_t { GLIGHT_POINT = 1, GLIGHT_SPOT = 2, GLIGHT_DIRECTIONAL = 3 };
constexpr uint32_t kGraphicsLights = 8;  // indices 0-7; others do nothing
// D3DLIGHT9's fields; colours r, g, b, a in 0..1.
struct GraphicsLight {
    uint32_t type = GLIGHT_POINT;
    float diffuse[4] = {}, specular[4] = {}, ambient[4] = {};
    float position[3] = {}, direction[3] = {};
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
};
struct GraphicsMaterial {
    float diffuse[4] = {}, ambient[4] = {}, specular[4] = {}, emissive[4] = {};
    float power = 0;
};
void Graphics_SetLight(uint32_t index, const GraphicsLight& light);
void Graphics_LightEnable(uint32_t index, bool enable);
void Graphics_SetMaterial(const GraphicsMaterial& material);

// ---- vertex buffers, formats and streamed draws
// A vertex format is either a fixed-function code (the D3D9 FVF bits below)
// or a declaration made once from elements; both become attribute setup on
// gl: position, normal, colour (BGRA bytes, normalised) and one texture
// coordinate.
enum : uint32_t {
    GFVF_XYZ = 0x2,
    GFVF_XYZRHW = 0x4,
    GFVF_NORMAL = 0x10,
    GFVF_DIFFUSE = 0x40,
    GFVF_TEX1 = 0x100,
};
// Element types and usages of a declaration, D3D9's numbers.
enum : uint8_t { GDECL_FLOAT1 = 0, GDECL_FLOAT2, GDECL_FLOAT3, GDECL_FLOAT4, GDECL_COLOR, GDECL_UBYTE4 };
enum : uint8_t {
    GDECLUSAGE_POSITION = 0,
    GDECLUSAGE_BLENDWEIGHT = 1,
    GDECLUSAGE_BLENDINDICES = 2,
    GDECLUSAGE_NORMAL = 3,
    GDECLUSAGE_PSIZE = 4,
    GDECLUSAGE_TEXCOORD = 5,
    GDECLUSAGE_TANGENT = 6,
    GDECLUSAGE_BINORMAL = 7,
    GDECLUSAGE_TESSFACTOR = 8,
    GDECLUSAGE_POSITIONT = 9,
    GDECLUSAGE_COLOR = 10,
    GDECLUSAGE_FOG = 11,
    GDECLUSAGE_DEPTH = 12,
    GDECLUSAGE_SAMPLE = 13,
};
struct GraphicsVertexElement {
    uint16_t offset;  // bytes from the vertex start
    uint8_t type;
    uint8_t usage;
    uint8_t usageIndex;
};
// Lock flags of Graphics_LockVertexBuffer (D3D9's numbers). DISCARD
// orphans the buffer's storage (draws already issued keep theirs); NOOVERWRITE
// maps without waiting, a promise that no issued draw reads the range.
enum : uint32_t { GLOCK_NOOVERWRITE = 0x1000, GLOCK_DISCARD = 0x2000 };

// Handles: 0 is none. A dynamic buffer is written often (streamed); a static
// one rarely. 0 when the device cannot make it.
uint32_t Graphics_CreateVertexBuffer(uint64_t bytes, bool dynamic);
void Graphics_ReleaseVertexBuffer(uint32_t buffer);
// The address of bytes [offset, offset + size) for writing until the
// unlock; null when the range is empty or outside the buffer, or the map
// fails.
void* Graphics_LockVertexBuffer(uint32_t buffer, uint64_t offset, uint64_t size, uint32_t flags);
bool Graphics_UnlockVertexBuffer(uint32_t buffer);
// The unlock of a lock whose first `written` bytes hold what was written
// (the rest of the range keeps no meaning): only those reach the device.
bool Graphics_UnlockVertexBufferWritten(uint32_t buffer, uint64_t written);
// count elements; 0 when an element has a type or usage not listed above.
// Each element feeds the shader input at the location that
// Graphics_AttributeLocation gives its (usage, usage index): a float1-3
// position reads the missing components as 0 (z = 0 for float2), a COLOR
// element is BGRA bytes normalised, UBYTE4 four bytes unnormalised.
uint32_t Graphics_CreateVertexDeclaration(const GraphicsVertexElement* elements, int32_t count);
// The one table of shader input locations by (usage, usage index), shared by
// the device's own shader and translated ones: position 0, colour 1, texture
// coordinate 2 and normal 3 (what the device's shader reads), then texture
// coordinates 1-7 at 4-10, colour 1 at 11, blend weight 12, blend indices 13,
// tangent 14 and binormal 15. -1 for any other pair (it feeds no input).
int32_t Graphics_AttributeLocation(uint8_t usage, uint8_t usageIndex);
constexpr int32_t kGraphicsAttributeLocations = 16;
void Graphics_ReleaseVertexDeclaration(uint32_t declaration);
// The format of the following draws: a declaration, else the FVF code.
void Graphics_SetFVF(uint32_t fvf);
void Graphics_SetVertexDeclaration(uint32_t declaration);
// Stream 0 of the following Graphics_DrawPrimitive: vertices from the buffer
// at that byte offset, stride bytes apart.
void Graphics_SetStreamSource(uint32_t buffer, uint64_t offset, uint32_t stride);
// texture: the device's texture object (0 none); stages above 7 do nothing.
void Graphics_SetTexture(uint32_t stage, uint64_t texture);
void Graphics_DrawPrimitive(uint32_t primitive, uint32_t startVertex, uint32_t primitiveCount);
// The vertices from memory in the current format with that stride; the core
// profile has no client arrays, so gl streams them through a scratch buffer.
void Graphics_DrawPrimitiveUPStride(uint32_t primitive, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride);
// Vertices a draw of that many primitives reads (point list for unknown kinds).
inline uint32_t Graphics_VertexCount(uint32_t primitive, uint32_t primitiveCount) {
    switch (primitive) {
        case GPT_LINELIST: return primitiveCount * 2;
        case GPT_LINESTRIP: return primitiveCount + 1;
        case GPT_TRIANGLELIST: return primitiveCount * 3;
        case GPT_TRIANGLESTRIP:
        case GPT_TRIANGLEFAN: return primitiveCount + 2;
        default: return primitiveCount;
    }
}

inline int32_t Graphics_AttributeLocation(uint8_t usage, uint8_t usageIndex) {
    switch (usage) {
        case GDECLUSAGE_POSITION: return usageIndex == 0 ? 0 : -1;
        case GDECLUSAGE_COLOR: return usageIndex == 0 ? 1 : usageIndex == 1 ? 11 : -1;
        case GDECLUSAGE_TEXCOORD: return usageIndex == 0 ? 2 : usageIndex <= 7 ? 3 + usageIndex : -1;
        case GDECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
        case GDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 12 : -1;
        case GDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 13 : -1;
        case GDECLUSAGE_TANGENT: return usageIndex == 0 ? 14 : -1;
        case GDECLUSAGE_BINORMAL: return usageIndex == 0 ? 15 : -1;
        default: return -1;
    }
}

// Reads the back buffer rectangle at (x, y), top-left origin, into pixels
// (0xAARRGGBB, row by row). The rectangle is cut to the back buffer: *width
// and *height become what was read. False when nothing lies inside.
bool Graphics_ReadBackBuffer(int32_t x, int32_t y, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels);
// The depth value (0..1) at one pixel; false outside or without a device.
bool Graphics_ReadDepth(int32_t x, int32_t y, float* depth);

// One instance's sprite at its image; a stand-in of the room renderer until
// textured drawing exists (the gl back end draws nothing).
void Graphics_DrawSprite(int32_t sprite, float image, float x, float y);

// ---- textures and render targets
// Texture formats by their D3D9 numbers (the DXT ones are four-character
// codes). A texture handle is 0 for none.
enum : uint32_t {
    GFMT_A8R8G8B8 = 21,
    GFMT_X8R8G8B8 = 22,
    GFMT_A4R4G4B4 = 26,
    GFMT_D32 = 71,
    GFMT_R16F = 111,
    GFMT_R32F = 114,
    GFMT_DXT1 = 0x31545844u,
    GFMT_DXT2 = 0x32545844u,
    GFMT_DXT3 = 0x33545844u,
    GFMT_DXT4 = 0x34545844u,
    GFMT_DXT5 = 0x35545844u,
};
// Whether the device has a device (a texture needs one).
bool Graphics_HasDevice();
// The largest texture side the device takes (0 when it says none).
int32_t Graphics_MaxTextureSize();
// Whether DXT1-5 textures can be made and uploaded compressed.
bool Graphics_SupportsS3TC();
// A texture of that size with levels mip levels (at least 1) in one of the
// formats above; its contents are undefined until uploaded. 0 when the device
// refuses (no device, bad size, unknown or unsupported format).
uint64_t Graphics_CreateTexture(int32_t width, int32_t height, int32_t levels, uint32_t format);
// Uploads the rectangle (x, y, width, height) of a level from pixels in the
// texture's own layout (A8R8G8B8 and X8R8G8B8 words, A4R4G4B4 shorts, R16F,
// R32F and D32 floats, D24S8 words of 24 depth and 8 stencil bits), rows pitch
// bytes apart (a whole number of pixels). False
// when the rectangle is not inside the level or the texture is compressed.
bool Graphics_UploadTexture(uint64_t texture, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                            const void* pixels, int32_t pitch);
// Uploads a whole level of a DXT texture: bytes of 4x4 blocks as a DDS file
// holds them. False when the size does not match the level.
bool Graphics_UploadCompressedTexture(uint64_t texture, int32_t level, const void* data, uint32_t bytes);
// Makes the levels below 0 from level 0.
void Graphics_GenerateMipmaps(uint64_t texture);
// Level 0 of a texture as 0xAARRGGBB words (decoded when compressed), rows top
// to bottom; false for an unknown texture. For read-back in tests and saves.
bool Graphics_ReadTexture(uint64_t texture, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels);
void Graphics_ReleaseTexture(uint64_t texture);
// A render target's drawing surface: a colour surface of the texture's size,
// multisampled like the back buffer, and a depth-stencil surface (D24S8, or
// the back buffer's depth format) of the same size and samples. 0 when the
// device refuses.
uint64_t Graphics_CreateRenderSurface(int32_t width, int32_t height);
uint64_t Graphics_CreateDepthSurface(int32_t width, int32_t height);
void Graphics_ReleaseSurface(uint64_t surface);
// Draws go into that colour surface (with that depth surface, 0 none) from now
// on; surface 0 is the back buffer with its own depth. False for an unknown
// surface (nothing changes). Slot 0 and the depth surface of the calls below;
// slots 1-3 stay as they are.
bool Graphics_SetRenderTarget(uint64_t surface, uint64_t depth);
// Copies a colour surface into level 0 of a texture of the same size
// (resolving its samples), filtered linearly when the sizes differ.
bool Graphics_ResolveSurface(uint64_t surface, uint64_t texture);
// ---- the device's render-target slots, stretch copies and read-back
// The device draws into up to numSimultaneousRTs colour targets at once
// (slots 0-3) with one depth surface. In slot 0, surface 0 is the back
// buffer; in slots 1-3 it is none. Depth surface 0 is the back buffer's own,
// GSURFACE_NONE none.
// Fixed-function drawing writes slot 0 only; a clear clears every slot.
// False for a slot the device lacks, an unknown or depth surface, or targets
// the device cannot combine (nothing changes then). Releasing a surface
// that is bound empties its slot (slot 0: the back buffer).
constexpr uint64_t GSURFACE_NONE = ~uint64_t{0};
bool Graphics_SetRenderTargetSlot(uint32_t slot, uint64_t surface);
uint64_t Graphics_GetRenderTargetSlot(uint32_t slot);
bool Graphics_SetDepthSurface(uint64_t depth);
uint64_t Graphics_GetDepthSurface();
// The size of a colour or depth surface, 0 the back buffer; false when unknown.
bool Graphics_GetSurfaceSize(uint64_t surface, int32_t* width, int32_t* height);
// Copies a colour surface of the back buffer's size over the whole back
// buffer, in place of drawing it there as one white, opaque quad covering the
// viewport pixel for pixel, when the current states make that draw such a
// copy: every target slot the back buffer's, no samples, the viewport the
// whole back buffer, every colour channel written, blending, alpha test,
// fog, stencil and depth test off, and texture stage 0 giving the texture's
// colour and alpha. False, and nothing done, otherwise. The caller answers
// for the quad's place, its point sampling and the transforms.
bool Graphics_CopySurfaceAsDraw(uint64_t surface);
// Copies the rectangle {x, y, width, height} of one colour surface into a
// rectangle of another (0 the back buffer for either), scaled to fit with
// linear or point filtering and resolving samples. False when a rectangle is
// empty or outside its surface, or a surface is unknown.
bool Graphics_StretchRect(uint64_t source, const int32_t sourceRect[4], uint64_t dest, const int32_t destRect[4],
                          bool linear);
// Reads the rectangle of a colour surface (0 the back buffer) into pixels,
// 0xAARRGGBB words, rows top to bottom, pitch words apart (at least width),
// resolving samples. False when the rectangle is empty or not inside.
bool Graphics_ReadSurface(uint64_t surface, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t* pixels,
                          int32_t pitch);
// Writes pixels (the same layout) into that rectangle of a colour surface.
bool Graphics_WriteSurface(uint64_t surface, int32_t x, int32_t y, int32_t width, int32_t height,
                           const uint32_t* pixels, int32_t pitch);
// Reads a rectangle of level 0 of a texture as 0xAARRGGBB words (decoded
// when compressed), rows pitch words apart. False when the rectangle is
// empty or not inside, or the texture is unknown.
bool Graphics_ReadTextureRect(uint64_t texture, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint32_t* pixels, int32_t pitch);
// Texture stage states by D3D9's numbers, stage 0 only on gl: colour and
// alpha either modulate texture by diffuse or take the texture alone.
enum : uint32_t { GTSS_COLOROP = 1, GTSS_COLORARG1 = 2, GTSS_COLORARG2 = 3, GTSS_ALPHAOP = 4, GTSS_ALPHAARG1 = 5,
                  GTSS_ALPHAARG2 = 6 };
enum : uint32_t { GTOP_SELECTARG1 = 2, GTOP_MODULATE = 4, GTA_DIFFUSE = 0, GTA_TEXTURE = 2 };
void Graphics_SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
