// Device textures: the device side of every texture. One DeviceTexture record
// per texture, made from a size, from 32-bit pixels or from an encoded image
// ("RAW " block, PNG, JPEG, BMP, DDS), its pixel uploads, its binding to a
// sampler stage, the render-target variant with its own drawing and depth
// surfaces, and its release.
//
// Records live in one global list, newest first, from their creation until
// GR_D3D_ReleaseTexture. With CreateTexturesOnDemand (options.ini [Windows],
// read at start-up into g_CommandLineOptions) only the record, its source and
// its system copy exist until the texture is first bound, prefetched or
// written; GR_Texture_FlushDevice drops the device objects again and the next
// bind rebuilds them from the source or the system copy.
//
// Device objects are handles of the Graphics layer (Platform/Graphics): 0 is
// none. This module never reaches into the texture table, the batcher or the
// surfaces: whoever keeps a record bound registers a forget callback here.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// What a record is created as. 1-5 are DXT1-DXT5; any number not listed is
// handed to the device as a D3D9 format number itself.
enum TextureFormatCode : int32_t {
    kTextureFormatDefault = 0,  // A8R8G8B8, or a DDS file's own format
    kTextureFormatDXT1 = 1,
    kTextureFormatDXT2 = 2,
    kTextureFormatDXT3 = 3,
    kTextureFormatDXT4 = 4,
    kTextureFormatDXT5 = 5,
    kTextureFormatA8R8G8B8 = 6,
    kTextureFormatD32 = 7,
    kTextureFormatD24S8 = 8,
    kTextureFormatR16F = 9,
    kTextureFormatR32F = 10,
    kTextureFormatA4R4G4B4 = 11,
};

// What a creation reports to its caller. Callers read width and height.
struct TextureInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;  // bits per pixel, or the image's depth
    int32_t mipLevels = 0;
    int32_t format = 0;  // TextureFormatCode
    int32_t resourceKind = 0;
    int32_t imageKind = 0;
};

// Flag bits of DeviceTexture::flags.
enum : uint32_t {
    kTextureDirty = 1u << 0,         // the drawing surface holds drawing not yet in the texture
    kTextureRenderTarget = 1u << 1,  // made as a render target
    kTexturePoolDefault = 1u << 3,
    kTexturePoolManaged = 1u << 4,
};

struct DeviceTexture {
    int32_t format = 0;  // TextureFormatCode
    // Bits 0-12 width - 1, bits 13-25 height - 1, bits 26-31 mip levels - 1.
    uint32_t size = 0;
    uint32_t flags = 0;
    uint64_t texture = 0;         // device texture; 0 until made and after a release
    uint64_t drawingSurface = 0;  // render targets: the multisampled colour surface; else 0 (the texture itself)
    uint64_t depthSurface = 0;    // render targets: D24S8 of the same size
    uint8_t* systemCopyBlock = nullptr;  // owned: width * height * 4 + 16 bytes
    uint8_t* systemCopy = nullptr;       // 16-byte aligned inside the block; rows width * bytes per pixel apart
    const void* source = nullptr;        // not owned: the encoded image or "RAW " block
    int32_t sourceSize = 0;
    DeviceTexture* next = nullptr;

    int32_t Width() const { return static_cast<int32_t>(size & 0x1FFFu) + 1; }
    int32_t Height() const { return static_cast<int32_t>((size >> 13) & 0x1FFFu) + 1; }
    int32_t MipLevels() const { return static_cast<int32_t>(size >> 26) + 1; }
    // width and height are clamped to 1..8192, levels to 1..64.
    void SetSize(int32_t width, int32_t height, int32_t levels);
};

// ---- creation
// flags bit 0: render target. The third argument is not used. Null when the
// device refuses (logged "CreateTexture failed - %08x\n").
DeviceTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, int32_t unused, uint32_t flags, int32_t format);
// A texture of format 6 holding width x height pixels (A8R8G8B8 words) at its
// top-left; info gets {texture width, texture height, 32, 0, 6, -1, 6}.
DeviceTexture* GR_D3D_CreateTextureFromPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                              TextureInfo* info);
// A texture from a "RAW " block or an encoded image of size bytes; data must
// outlive the record (it is kept as the source). Null for anything that is
// not a readable image. The last argument is not used.
DeviceTexture* GR_D3D_CreateTextureFromFile(const void* data, int32_t size, TextureInfo* info, int32_t format,
                                            int32_t unused);

// ---- device objects
// Creates the device objects of a record from its source, system copy or
// size; logs "SetupD3DTexture failed - %08x\n" when the device refuses.
void SetupD3DTexture(DeviceTexture* texture);
void GR_D3D_EnsureTexture(DeviceTexture* texture);
// In on-demand mode, creates the device objects now.
void GR_D3D_PrefetchTexture(DeviceTexture* texture);
// stage 0-8; any other stage, or no device: nothing. Null binds no texture.
void GR_D3D_SetTexture(int32_t stage, DeviceTexture* texture);
// texture_set_blending: on modulates texture by vertex colour on stage 0;
// off takes the texture alone.
void GR_D3D_SetTextureBlending(bool on);
// Copies the pixels (width x height, 4 bytes a pixel, or 2 for format 11)
// into the system copy and uploads the level. True on success.
bool GR_D3D_WritePixels(DeviceTexture* texture, int32_t level, int32_t width, int32_t height, const void* pixels);
// Uploads that rectangle of the system copy; false only without a system copy.
bool GR_D3D_UpdateTextureRect(DeviceTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// Copies a render target's drawing surface into its texture; clears dirty.
void GR_D3D_ResolveRenderTarget(DeviceTexture* texture);
// Unbinds, releases the device objects, frees the system copy, unlinks and
// deletes the record. Null: nothing.
void GR_D3D_ReleaseTexture(DeviceTexture* texture);
// On-demand mode only: unbinds and releases the device objects, keeping the
// record, its source and its system copy.
void GR_D3D_ReleaseDeviceObjects(DeviceTexture* texture);
// draw_texture_flush: GR_D3D_ReleaseDeviceObjects on every record.
void GR_Texture_FlushDevice();
// pool 0 default (bit 3), 1 managed (bit 4).
void GR_D3D_SetPoolFlags(DeviceTexture* texture, int32_t pool);
// The smaller of the device's largest texture width and height; 8192 when
// either is reported as 0.
int32_t GR_D3D_GetMaxTextureSize();
// Size from the PNG header of the source, format 6; logs "an error occured"
// when the header cannot be read (the record keeps its size).
void GR_D3D_ReadPNGSize(DeviceTexture* texture);

// ---- module state
// The newest record of the global list (follow next).
DeviceTexture* GR_D3D_TextureList();
// Textures bound through GR_D3D_SetTexture that differed from the one bound
// before (the debug overlay shows it), and its reset.
int32_t GR_D3D_GetTextureSwaps();
void GR_D3D_ResetTextureSwaps();
// Whether records are made on demand: g_GraphicsOptions.createTexturesOnDemand
// unless a test override is set (-1 clears the override, 0 off, 1 on).
bool GR_D3D_TexturesOnDemand();
void GR_D3D_OverrideTexturesOnDemand(int32_t mode);
// The pool new records get: 0 default (the default: one pool, as the 9Ex
// device), 1 managed. Display start-up may set it.
void GR_D3D_SetTexturePool(int32_t pool);
// Callbacks that forget a record wherever their owner keeps it bound (the
// batch's current texture, render-target stack entries, target slots). Each
// runs before a record's device objects are released. Adding the same
// callback twice keeps one.
using GR_TextureForget = void (*)(DeviceTexture* texture);
void GR_D3D_AddTextureForget(GR_TextureForget forget);
void GR_D3D_RemoveTextureForget(GR_TextureForget forget);
// Start-up: logs -compresstextures once when set. Shutdown: releases every
// record left (GR_D3D_ReleaseTexture on the whole list).
void GR_D3D_TexturesInit();
void GR_D3D_TexturesShutdown();
