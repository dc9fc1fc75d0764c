// The surface built-ins and the corner-id switch: each reads its arguments,
// checks that the surface exists where the built-in is guarded, fills in
// the defaults (scale 1, white, the draw alpha, the current room's area for
// tiling) and calls one operation of the surface module.
//
// A guarded built-in whose surface does not exist reports "Trying to use
// non-existing surface." and leaves its result as it was. Every argument is
// read before the surface is looked at, so a wrong kind is reported the same
// way whether or not the surface exists.
#include <cstdint>

#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Platform/MemoryManager.h"

namespace graphicsfn {

namespace {

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kMaxSurfaceSide = 8192;
constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// Whether the surface exists; reports it when it does not.
bool Guard(int32_t id) {
    if (GR_Surface_Exists(id)) return true;
    Error_ReportNonFatal(kNoSurface);
    return false;
}

// The device texture behind an existing surface (null while it has none).
DeviceTexture* DeviceOf(int32_t id) { return GR_Texture_GetDeviceTexture(GR_Surface_GetTexture(id)); }

// Writes the rectangle of the surface as a width x height PNG named name;
// the read-back clips the rectangle and zero-fills what lies outside, and
// gives nothing for an empty size. The alpha stays as on the surface.
void SavePixels(int32_t id, const char* name, int32_t x, int32_t y, int32_t width, int32_t height) {
    uint32_t* block = GR_Surface_ReadPixels(id, x, y, width, height);
    if (block == nullptr) return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(block);
    Pixels_SwapRedBlue(bytes, width, height);
    write_png_file(name, bytes, width, height);
    MEM_FREE(block);
}

// surface_getpixel_ext's colour: 0xAABBGGRR of the pixel at (x, y), 0 when
// nothing comes back; false (result untouched) for a missing surface.
bool PixelAt(RValue* args, double* colour) {
    const int32_t id = I(args, 0), x = I(args, 1), y = I(args, 2);
    if (!Guard(id)) return false;
    *colour = 0;
    uint32_t* block = GR_Surface_ReadPixels(id, x, y, 1, 1);
    if (block == nullptr) return true;
    const uint32_t argb = block[0];
    MEM_FREE(block);
    const uint32_t abgr = (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
    *colour = static_cast<double>(abgr);
    return true;
}

// surface_copy and surface_copy_part: both surfaces must exist.
void Copy(int32_t dest, int32_t x, int32_t y, int32_t source, int32_t xs, int32_t ys, int32_t w, int32_t h) {
    if (!Guard(dest) || !Guard(source)) return;
    GR_D3D_CopyTextureRect(DeviceOf(dest), x, y, DeviceOf(source), xs, ys, w, h);
}

}  // namespace

// ---------------------------------------------------------------- corner ids

QUILL_GRAPHICS_BUILTIN(F_ShaderEnableCornerId) { GR_Texture_SetCornerIdMode(B(args, 0)); }

// ---------------------------------------------------------------- the surface map

QUILL_GRAPHICS_BUILTIN(F_SurfaceCreate) { SetReal(result, GR_Surface_Create(I(args, 0), I(args, 1), -1)); }

QUILL_GRAPHICS_BUILTIN(F_SurfaceCreateExt) {
    Error_ReportNonFatal("surface_create_ext() not supported");
    SetReal(result, -1);
}

QUILL_GRAPHICS_BUILTIN(F_SurfaceResize) {
    const int32_t id = I(args, 0), w = I(args, 1), h = I(args, 2);
    if (w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) {
        Error_ReportNonFatal("Invalid surface dimensions");
        return;
    }
    // The room renderer makes the application surface at the new size when
    // it next draws.
    if (id == GR_AppSurface_Id()) {
        GR_AppSurface_RequestResize(w, h);
        SetReal(result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_ReportNonFatal("Surface does not exist");
        return;
    }
    if (GR_Surface_Resize(id, w, h)) SetReal(result, 1);
}

QUILL_GRAPHICS_BUILTIN(F_SurfaceFree) { GR_Surface_Free(I(args, 0), false); }
QUILL_GRAPHICS_BUILTIN(F_SurfaceExists) { SetReal(result, GR_Surface_Exists(I(args, 0)) ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_SurfaceGetWidth) { SetReal(result, GR_Surface_GetWidth(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_SurfaceGetHeight) { SetReal(result, GR_Surface_GetHeight(I(args, 0))); }

// A texture id inside a pointer value, as the texture built-ins read it.
QUILL_GRAPHICS_BUILTIN(F_SurfaceGetTexture) {
    const int32_t texture = GR_Surface_GetTexture(I(args, 0));
    result.Free();
    result.kind = KIND_PTR;
    result.v64 = texture;
}

// ---------------------------------------------------------------- targets

QUILL_GRAPHICS_BUILTIN(F_SurfaceSetTarget) { SetReal(result, GR_Surface_SetTarget(0, I(args, 0)) ? 1 : 0); }
QUILL_GRAPHICS_BUILTIN(F_SurfaceSetTargetExt) {
    const int32_t slot = I(args, 0), id = I(args, 1);
    SetReal(result, GR_Surface_SetTarget(slot, id) ? 1 : 0);
}
QUILL_GRAPHICS_BUILTIN(F_SurfaceResetTarget) { SetReal(result, GR_Surface_ResetTarget() ? 1 : 0); }

// ---------------------------------------------------------------- drawing

QUILL_GRAPHICS_BUILTIN(F_DrawSurface) {
    const int32_t id = I(args, 0);
    const float x = F(args, 1), y = F(args, 2);
    if (Guard(id)) GR_Surface_Draw(id, x, y);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSurfaceExt) {
    const int32_t id = I(args, 0);
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    const int32_t colour = I(args, 6);
    const float alpha = F(args, 7);
    if (Guard(id)) GR_Surface_DrawExt(id, x, y, xscale, yscale, angle, colour, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSurfaceStretched) {
    const int32_t id = I(args, 0);
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    if (Guard(id)) GR_Surface_DrawStretched(id, x, y, w, h, kWhite, GR_Draw_GetAlpha());
}

QUILL_GRAPHICS_BUILTIN(F_DrawSurfaceStretchedExt) {
    const int32_t id = I(args, 0);
    const float x = F(args, 1), y = F(args, 2), w = F(args, 3), h = F(args, 4);
    const int32_t colour = I(args, 5);
    const float alpha = F(args, 6);
    if (Guard(id)) GR_Surface_DrawStretched(id, x, y, w, h, colour, alpha);
}

// The part drawer reports a missing surface itself, so these two say it
// once.
QUILL_GRAPHICS_BUILTIN(F_DrawSurfacePart) {
    const int32_t id = I(args, 0);
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4), x = F(args, 5), y = F(args, 6);
    GR_Surface_DrawPart(id, left, top, w, h, x, y, 1, 1, kWhite, GR_Draw_GetAlpha());
}

QUILL_GRAPHICS_BUILTIN(F_DrawSurfacePartExt) {
    const int32_t id = I(args, 0);
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4), x = F(args, 5), y = F(args, 6),
                xscale = F(args, 7), yscale = F(args, 8);
    const int32_t colour = I(args, 9);
    const float alpha = F(args, 10);
    GR_Surface_DrawPart(id, left, top, w, h, x, y, xscale, yscale, colour, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSurfaceGeneral) {
    const int32_t id = I(args, 0);
    const float left = F(args, 1), top = F(args, 2), w = F(args, 3), h = F(args, 4), x = F(args, 5), y = F(args, 6),
                xscale = F(args, 7), yscale = F(args, 8), angle = F(args, 9);
    const int32_t c1 = I(args, 10), c2 = I(args, 11), c3 = I(args, 12), c4 = I(args, 13);
    const float alpha = F(args, 14);
    if (Guard(id)) GR_Surface_DrawGeneral(id, left, top, w, h, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

QUILL_GRAPHICS_BUILTIN(F_DrawSurfaceTiled) {
    const int32_t id = I(args, 0);
    const float x = F(args, 1), y = F(args, 2);
    if (!Guard(id)) return;
    const Area a = RoomArea();
    GR_Surface_DrawTiled(id, x, y, 1, 1, true, true, a.left, a.top, a.width, a.height, kWhite, GR_Draw_GetAlpha());
}

QUILL_GRAPHICS_BUILTIN(F_DrawSurfaceTiledExt) {
    const int32_t id = I(args, 0);
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4);
    const int32_t colour = I(args, 5);
    const float alpha = F(args, 6);
    if (!Guard(id)) return;
    const Area a = RoomArea();
    GR_Surface_DrawTiled(id, x, y, xscale, yscale, true, true, a.left, a.top, a.width, a.height, colour, alpha);
}

// ---------------------------------------------------------------- pixels

QUILL_GRAPHICS_BUILTIN(F_SurfaceSave) {
    const int32_t id = I(args, 0);
    const char* name = ZZGetString(args, 1);
    if (Guard(id)) SavePixels(id, name, 0, 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
}

QUILL_GRAPHICS_BUILTIN(F_SurfaceSavePart) {
    const int32_t id = I(args, 0);
    const char* name = ZZGetString(args, 1);
    const int32_t x = I(args, 2), y = I(args, 3), w = I(args, 4), h = I(args, 5);
    if (Guard(id)) SavePixels(id, name, x, y, w, h);
}

QUILL_GRAPHICS_BUILTIN(F_SurfaceGetPixel) {
    double colour = 0;
    if (PixelAt(args, &colour)) SetReal(result, static_cast<double>(static_cast<uint32_t>(colour) & 0xFFFFFFu));
}

QUILL_GRAPHICS_BUILTIN(F_SurfaceGetPixelExt) {
    double colour = 0;
    if (PixelAt(args, &colour)) SetReal(result, colour);
}

// ---------------------------------------------------------------- copies

QUILL_GRAPHICS_BUILTIN(F_SurfaceCopy) {
    const int32_t dest = I(args, 0), x = I(args, 1), y = I(args, 2), source = I(args, 3);
    Copy(dest, x, y, source, 0, 0, GR_Surface_GetWidth(source), GR_Surface_GetHeight(source));
}

QUILL_GRAPHICS_BUILTIN(F_SurfaceCopyPart) {
    const int32_t dest = I(args, 0), x = I(args, 1), y = I(args, 2), source = I(args, 3), xs = I(args, 4),
                  ys = I(args, 5), w = I(args, 6), h = I(args, 7);
    Copy(dest, x, y, source, xs, ys, w, h);
}

}  // namespace graphicsfn
