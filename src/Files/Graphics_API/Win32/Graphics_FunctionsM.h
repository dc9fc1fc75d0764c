// Surfaces and pixel read-back: the surface map (off-screen drawing targets
// that scripts create, draw into and draw with), the device's render-target
// stack and its slots, and the copies of pixels between the screen, surfaces,
// textures and memory.
//
// A surface is a render-target texture of the texture table held in one of
// its slots and named by a surface id. GR_Surface_SetTarget(0, id) pushes the
// view state and the device's targets and redirects drawing into the surface
// with a viewport and an orthographic view of its size; GR_Surface_ResetTarget
// brings both back. One surface is the application surface into which the
// room renderer draws the game; the renderer creates it and hands its id over
// (GR_Surface_SetApplicationSurface), this module keeps its size.
//
// The texture table, the batch and the view live above this folder, so this
// module reaches them only through the host record that start-up installs
// (GR_Surface_SetHost). Without a host nothing is flushed, no surface can be
// made and the view is left alone; the read-back operations still work.
//
// Pixel blocks are width x height 32-bit words, rows top to bottom, each word
// A8R8G8B8 (bytes in memory B, G, R, A), allocated from the memory manager and
// freed by the caller with MEM_FREE. Block sizes are worked out in 64 bits; a
// block that no allocation can hold is refused (null), never wrapped.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

struct DeviceTexture;
class TBitmap;

// One surface. Owned by the surface map from GR_Surface_Create to
// GR_Surface_Free, GR_Surface_FreeAll or the texture table's free-all.
struct Surface {
    int32_t id = -1;
    int32_t textureId = -1;  // slot of the texture table; -1 while the surface is resized
    int32_t width = 0;       // pixels
    int32_t height = 0;
};

// The application-surface id while there is none; it names no surface.
constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEADu);
// Render-target slots of the device (the device may offer fewer) and the
// depth of the render-target stack.
constexpr int32_t kRenderTargetSlots = 4;
constexpr int32_t kRenderTargetStackDepth = 8;
// The saved view states: 14-word entries; a push is refused once the fill
// index passes this many words.
constexpr int32_t kSavedViewWords = 14;
constexpr int32_t kSavedViewLimitWords = 496;

// ---- what the surfaces use of the layers above (installed by start-up)
// Each member may be null: that service then does nothing (creation: -1,
// draws: false, getters: zeros).
struct GR_SurfaceHost {
    void (*flush)();  // draws the open vertex batch
    // The viewport as last set, and setting it (GR_SetViewport).
    void (*getViewport)(int32_t* x, int32_t* y, int32_t* w, int32_t* h);
    void (*setViewport)(int32_t x, int32_t y, int32_t w, int32_t h);
    // The view area of the last GR_SetViewArea (angle in degrees), and
    // setting it.
    void (*getViewArea)(float* x, float* y, float* w, float* h, float* angle);
    void (*setViewArea)(float x, float y, float w, float h, float angle);
    // The matrices' orthographic-projection flag.
    bool (*getOrthographic)();
    void (*setOrthographic)(bool on);
    void (*markMatrixChanged)();
    // The texture table: a new id (-1 when none), its release, its device
    // texture (null when absent).
    int32_t (*textureCreate)(int32_t width, int32_t height, bool renderTarget);
    void (*textureFree)(int32_t id);
    DeviceTexture* (*textureDevice)(int32_t id);
    // The texture table's quad drawers (angles in radians, colours 0x00BBGGRR).
    bool (*draw)(int32_t id, float x, float y);
    bool (*drawExt)(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                    int32_t colour, float alpha);
    bool (*drawPart)(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, int32_t colour, float alpha);
    bool (*drawGeneral)(int32_t id, float left, float top, float width, float height, float x, float y, float xscale,
                        float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha);
    bool (*drawTiled)(int32_t id, float xorig, float yorig, float x, float y, float xscale, float yscale,
                      bool tileAcross, bool tileDown, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                      int32_t colour, float alpha);
    // Non-fatal messages: a run-time error report (with the event's context)
    // and a message shown as it is.
    void (*reportError)(const char* text);
    void (*showError)(const char* text);
};
// Copies the record; null removes the host.
void GR_Surface_SetHost(const GR_SurfaceHost* host);

// ---- the GUI camera (the room renderer's), reached without including it
// While the renderer says the GUI is being drawn, GR_Surface_ResetTarget sets
// the GUI camera again (the hook) instead of restoring the saved view.
void GR_Surface_SetGUICamera(void (*guiBegin)());
void GR_Surface_SetDrawingGUI(bool drawing);
bool GR_Surface_DrawingGUI();

// ---- the application surface
// Set by the room renderer when it creates that surface; kNoApplicationSurface
// at start and after GR_Surface_FreeAll. Naming an existing surface records
// its size as the application surface's.
void GR_Surface_SetApplicationSurface(int32_t id);
int32_t GR_Surface_GetApplicationSurface();
// Its size: -1 x -1 at start, 1 x 1 after a failed creation or while resized.
void GR_Surface_GetApplicationSurfaceSize(int32_t* width, int32_t* height);

// ---- the surface map
// id < 0: a new surface (the first free id at or above the counter); id >= 0:
// that existing record re-created (-1 when there is none). -1 when the
// texture cannot be made (the record is removed). A size beyond the device's
// texture limit is cut to the size the texture was made at, in the record
// too (the debug console notes the first such cut of a run).
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id);
Surface* GR_Surface_Find(int32_t id);
bool GR_Surface_Exists(int32_t id);
// The application surface answers with its own size; -1 when absent.
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetTexture(int32_t id);
// The application surface stays unless force is set (result false).
bool GR_Surface_Free(int32_t id, bool force);
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
void GR_Surface_ReleaseTexture(int32_t id);
// Every record's texture released, the map cleared, the application surface
// id back to kNoApplicationSurface (device reset, shutdown).
void GR_Surface_FreeAll();
// The map cleared without releasing textures: the texture table's free-all
// has released them already.
void GR_Surface_ClearMap();
// Live records (tests).
int32_t GR_Surface_Count();

// ---- drawing targets
// slot 0-3. Slot 0 pushes the view state and the device's targets; slots 1-3
// only bind, and are restored by the next slot-0 reset. A slot-0 set that
// fails after its push takes the pushed view state back.
bool GR_Surface_SetTarget(int32_t slot, int32_t id);
bool GR_Surface_ResetTarget();
// The surface id drawn into by a slot, -1 for the back buffer (or none).
int32_t GR_Surface_GetTarget(int32_t slot);
// Whether a surface is slot 0's target (sprites' culling asks).
bool GR_Surface_IsTarget();
// Saved view states on the stack (entries); the room renderer's end-of-frame
// balance check reads it.
int32_t GR_Surface_SavedStateDepth();

// ---- drawing surfaces (colours 0x00BBGGRR, alpha 0..1, angles in degrees)
bool GR_Surface_Draw(int32_t id, float x, float y);
bool GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                        float alpha);
// Copies the surface over the whole back buffer in place of drawing it there
// pixel for pixel (Graphics_CopySurfaceAsDraw, which says when); false, and
// nothing done, when the device's states would not make that draw a copy.
bool GR_Surface_CopyAsDraw(int32_t id);
bool GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, int32_t colour, float alpha);
// An absent surface reports "Trying to use non-existing surface." (false).
bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, int32_t colour, float alpha);
bool GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                            float alpha);
bool GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                          float areaLeft, float areaTop, float areaWidth, float areaHeight, int32_t colour,
                          float alpha);

// ---- pixels of surfaces
// A new 32-bit TBitmap of that rectangle of the surface (caller owns), or null.
TBitmap* GR_Surface_GrabBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// A new block of that rectangle of the surface's texture (GR_D3D_ReadTexture),
// or null; and the reverse (GR_D3D_WriteTexture). The buffers' surface
// transfers and the surface built-ins use them.
uint32_t* GR_Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
void GR_Surface_WritePixels(int32_t id, const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height);

// ---- the device's render-target stack and slots
// Push: false when 8 entries are pushed. Pop: false without a device, on an
// empty stack, or when the device refuses a stored target.
bool GR_D3D_PushRenderTargets();
bool GR_D3D_PopRenderTargets();
void GR_D3D_PopAllRenderTargets();
int32_t GR_D3D_RenderTargetDepth();
// Binds the texture's drawing surface as the slot's target (slot 0 also its
// depth surface) and marks the texture dirty; null binds the back buffer
// (slot 0) or nothing (slots 1-3). False without a device, for a slot the
// device lacks, or when the device refuses.
bool GR_D3D_SetRenderTarget(int32_t slot, DeviceTexture* texture);
// The device texture bound to a slot (null: back buffer or none).
DeviceTexture* GR_D3D_GetRenderTarget(int32_t slot);
// Device viewport with depth range 0 to 1.
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// The texture forget callback: a released texture is dropped from the slots
// and from every stack entry (an entry then restores the back buffer).
void GR_D3D_ForgetRenderTarget(DeviceTexture* texture);

// ---- read-back and copies
// The rectangle of slot 0's target (the back buffer when no surface is set):
// negative x, y become 0; width and height are cut to the limits minus x, y
// and to the source, and written back. Null when nothing is left or the read
// fails.
uint32_t* GR_D3D_GrabBackBuffer(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t* width,
                                int32_t* height);
// A zero-filled width x height block whose top-left holds the part of the
// rectangle inside the texture; null for an empty size or part, or a failure.
uint32_t* GR_D3D_ReadTexture(DeviceTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
uint32_t* GR_D3D_ReadTextureRegion(DeviceTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
// width x height pixels into that rectangle of the texture, cut to its size.
void GR_D3D_WriteTexture(const uint32_t* pixels, DeviceTexture* texture, int32_t x, int32_t y, int32_t width,
                         int32_t height);
// A rectangle between two render-target textures, clipped to both. Within
// one texture, overlapping source and destination rectangles copy nothing.
void GR_D3D_CopyTextureRect(DeviceTexture* dest, int32_t dx, int32_t dy, DeviceTexture* source, int32_t sx,
                            int32_t sy, int32_t width, int32_t height);

// Back to the state of a new pass of the restart loop: no records, counter 0,
// no application surface, empty stacks, the GUI flag off. The host and the
// GUI camera hook, which start-up installs once, stay.
void GR_Surface_ResetState();
