// The display, window, screen-capture and pixel read-back built-ins, the
// draw-event switch and the vector-sprite anti-aliasing settings: each
// converts its arguments and calls the window, display and device services.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Debug/Display_Orientation.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_VectorAA.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Window/Window.h"

namespace graphicsfn {

namespace {

// The script's vertex-buffer method numbers (0 no vertex buffer, 1 one, 2
// several) against the batcher's (2 system memory, 0 one ring buffer, 1 a
// pool per format).
constexpr int32_t kBatcherMethodOf[3] = {2, 0, 1};
int32_t ScriptMethodOf(int32_t batcherMethod) {
    for (int32_t n = 0; n < 3; ++n)
        if (kBatcherMethodOf[n] == batcherMethod) return n;
    return 1;
}

// A display mode change answers whether it took; the device is reset after
// it either way, at once.
void ModeChanged(RValue& result, bool ok) {
    GR_D3D_ResetDevice();
    SetReal(result, ok ? 1.0 : 0.0);
}

// Writes the (x, y, w, h) part of the back buffer (or of the current
// surface) as a PNG named name; nothing when the device yields no pixels.
void SaveBackBuffer(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
    const DeviceState& d = GR_DeviceState();
    uint32_t* pixels = GR_D3D_GrabBackBuffer(d.backWidth, d.backHeight, x, y, &w, &h);
    if (pixels == nullptr) return;
    auto* bytes = reinterpret_cast<uint8_t*>(pixels);
    Pixels_SwapRedBlue(bytes, w, h);
    Pixels_ForceOpaque(bytes, w, h);
    write_png_file(name, bytes, w, h);
    MEM_FREE(pixels);
}

// 0xAABBGGRR of the render-target pixel that room point (x, y) lands on
// through the current view.
uint32_t PixelAt(RValue* args) {
    int32_t px = 0, py = 0;
    GR_WindowView_MapToWindow(GR_AppSurface().currentView, F(args, 0), F(args, 1), &px, &py);
    return GR_GetPixel(px, py);
}

}  // namespace

// ---------------------------------------------------------------- display

QUILL_GRAPHICS_BUILTIN(F_DisplayGetWidth) { SetReal(result, GR_Display_GetWidth()); }
QUILL_GRAPHICS_BUILTIN(F_DisplayGetHeight) { SetReal(result, GR_Display_GetHeight()); }
QUILL_GRAPHICS_BUILTIN(F_DisplayGetColourDepth) { SetReal(result, GR_Display_GetColourDepth()); }
QUILL_GRAPHICS_BUILTIN(F_DisplayGetFrequency) { SetReal(result, GR_Display_GetFrequency()); }
QUILL_GRAPHICS_BUILTIN(F_DisplayGetOrientation) { SetReal(result, Display_GetOrientation()); }
QUILL_GRAPHICS_BUILTIN(F_DisplaySetSize) { ModeChanged(result, GR_Display_SetSize(I(args, 0), I(args, 1))); }
QUILL_GRAPHICS_BUILTIN(F_DisplaySetColourDepth) { ModeChanged(result, GR_Display_SetColourDepth(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_DisplaySetFrequency) { ModeChanged(result, GR_Display_SetFrequency(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_DisplaySetAll) {
    ModeChanged(result, GR_Display_SetAll(I(args, 0), I(args, 1), I(args, 2), I(args, 3)));
}
QUILL_GRAPHICS_BUILTIN(F_DisplayTestAll) {
    SetReal(result, GR_Display_TestAll(I(args, 0), I(args, 1), I(args, 2), I(args, 3)) ? 1.0 : 0.0);
}
QUILL_GRAPHICS_BUILTIN(F_DisplayReset) {
    GR_D3D_SetAntialias(I(args, 0) & 0xFF);
    GR_D3D_SetVSync(B(args, 1));
    g_ResizeCountdown = 1;
}
QUILL_GRAPHICS_BUILTIN(F_DisplayMouseGetX) { SetReal(result, GR_Display_MouseX()); }
QUILL_GRAPHICS_BUILTIN(F_DisplayMouseGetY) { SetReal(result, GR_Display_MouseY()); }
QUILL_GRAPHICS_BUILTIN(F_DisplayMouseSet) { GR_Display_SetMouse(I(args, 0), I(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_DrawEnableDrawEvent) { g_Run.drawEventEnabled = B(args, 0); }
QUILL_GRAPHICS_BUILTIN(F_DisplayGetVertexBufferMethod) { SetReal(result, ScriptMethodOf(GR_Batch_GetMethod())); }
QUILL_GRAPHICS_BUILTIN(F_DisplayGetAlternateSync) { SetReal(result, GR_DeviceState().manualVsync ? 1.0 : 0.0); }
QUILL_GRAPHICS_BUILTIN(F_DisplaySetVertexBufferMethod) {
    SetReal(result, 0.0);
    GraphicsFlush();
    const int32_t method = I(args, 0);
    if (method >= 0 && method <= 2) GR_Batch_SetMethod(kBatcherMethodOf[method]);
}
QUILL_GRAPHICS_BUILTIN(F_DisplaySetAlternateSync) {
    SetReal(result, 0.0);
    GR_DeviceState().manualVsync = B(args, 0);
    g_ResizeCountdown = 1;
}

// ---------------------------------------------------------------- window

// The window's border, icons, stay-on-top and sizing are the window
// manager's here: their setters do nothing and their getters say off.
QUILL_GRAPHICS_BUILTIN(F_WindowIgnored) {}
QUILL_GRAPHICS_BUILTIN(F_WindowGetOff) { SetReal(result, 0.0); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetVisible) { SetReal(result, 1.0); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetFullScreen) { GR_Window_SetFullScreen(B(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetFullScreen) { SetReal(result, GR_Window_GetFullScreen() ? 1.0 : 0.0); }
// The dialogs take the window's caption as their title too.
QUILL_GRAPHICS_BUILTIN(F_WindowSetCaption) {
    const char* caption = ZZGetString(args, 0);
    GR_Window_SetCaption(caption);
    Dialog_SetCaption(caption);
}
QUILL_GRAPHICS_BUILTIN(F_WindowGetCaption) { ZZSetString(&result, GR_Window_GetCaption()); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetCursor) { GR_Window_SetCursor(I(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetCursor) { SetReal(result, GR_Window_GetCursor()); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetColour) { GR_Window_SetColour(static_cast<uint32_t>(I(args, 0)) & 0xFFFFFFu); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetColour) { SetReal(result, GR_Window_GetColour() & 0xFFFFFFu); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetMinWidth) { GR_Window_SetMinWidth(I(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetMaxWidth) { GR_Window_SetMaxWidth(I(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetMinHeight) { GR_Window_SetMinHeight(I(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetMaxHeight) { GR_Window_SetMaxHeight(I(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetPosition) { GR_Window_SetPosition(I(args, 0), I(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetSize) { GR_Window_SetSize(I(args, 0), I(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_WindowSetRectangle) { GR_Window_SetRectangle(I(args, 0), I(args, 1), I(args, 2), I(args, 3)); }
QUILL_GRAPHICS_BUILTIN(F_WindowCenter) {
    // The frame's top-left goes to the centre of display 0's mode; the
    // window is placed by its client area, which sits inside the frame.
    const WindowHandle window = GR_WindowState().window;
    int32_t dw = 0, dh = 0, refresh = 0, bits = 0, cw = 0, ch = 0;
    if (window == nullptr || !Window_GetDisplayMode(&dw, &dh, &refresh, &bits) ||
        !Window_GetClientSize(window, &cw, &ch))
        return;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    Window_GetFrameBorders(window, &left, &top, &right, &bottom);
    const int64_t outerW = int64_t{cw} + left + right, outerH = int64_t{ch} + top + bottom;
    const int64_t x = (dw - outerW) / 2 + left, y = (dh - outerH) / 2 + top;
    Window_SetPosition(window, static_cast<int32_t>(x), static_cast<int32_t>(y));
}
QUILL_GRAPHICS_BUILTIN(F_WindowGetX) { SetReal(result, GR_Window_GetX()); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetY) { SetReal(result, GR_Window_GetY()); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetWidth) { SetReal(result, GR_Window_GetClientWidth()); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetHeight) { SetReal(result, GR_Window_GetClientHeight()); }
QUILL_GRAPHICS_BUILTIN(F_WindowGetVisibleRects) {
    double* rects = nullptr;
    const int32_t count = GR_Window_GetVisibleRects(ZZGetReal(args, 0), ZZGetReal(args, 1), ZZGetReal(args, 2),
                                                    ZZGetReal(args, 3), &rects);
    SetRealArray(result, rects, 8 * count);
    if (rects != nullptr) MEM_FREE(rects);
}
QUILL_GRAPHICS_BUILTIN(F_WindowMouseGetX) { SetReal(result, GR_Window_MouseX()); }
QUILL_GRAPHICS_BUILTIN(F_WindowMouseGetY) { SetReal(result, GR_Window_MouseY()); }
QUILL_GRAPHICS_BUILTIN(F_WindowMouseSet) { GR_Window_SetMouse(I(args, 0), I(args, 1)); }
QUILL_GRAPHICS_BUILTIN(F_WindowViewMouseGetX) { SetReal(result, GR_Window_ViewMouseX(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_WindowViewMouseGetY) { SetReal(result, GR_Window_ViewMouseY(I(args, 0))); }
QUILL_GRAPHICS_BUILTIN(F_WindowViewsMouseGetX) { SetReal(result, GR_Window_MouseRoomX(0)); }
QUILL_GRAPHICS_BUILTIN(F_WindowViewsMouseGetY) { SetReal(result, GR_Window_MouseRoomY(0)); }

// ---------------------------------------------------------------- capture and read-back

QUILL_GRAPHICS_BUILTIN(F_ScreenSave) {
    const DeviceState& d = GR_DeviceState();
    SaveBackBuffer(ZZGetString(args, 0), 0, 0, d.backWidth, d.backHeight);
}
QUILL_GRAPHICS_BUILTIN(F_ScreenSavePart) {
    const char* name = ZZGetString(args, 0);
    // 64 bits: x + w and y + h of script values can pass the int32 range.
    int64_t x = I(args, 1), y = I(args, 2), w = I(args, 3), h = I(args, 4);
    const DeviceState& d = GR_DeviceState();
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (x + w > d.backWidth) w = d.backWidth - x;
    if (y + h > d.backHeight) h = d.backHeight - y;
    if (w < 1 || h < 1) return;
    SaveBackBuffer(name, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                   static_cast<int32_t>(h));
}
QUILL_GRAPHICS_BUILTIN(F_DrawGetPixel) { SetReal(result, PixelAt(args) & 0xFFFFFFu); }
QUILL_GRAPHICS_BUILTIN(F_DrawGetPixelExt) { SetReal(result, PixelAt(args)); }

// ---------------------------------------------------------------- vector-sprite anti-aliasing

QUILL_GRAPHICS_BUILTIN(F_DrawEnableSwfAA) { GR_VectorAA_SetEnabled(B(args, 0)); }
// The payload as a real whatever the kind says, as the drawer has always
// read it.
QUILL_GRAPHICS_BUILTIN(F_DrawSetSwfAALevel) { GR_VectorAA_SetLevel(args[0].val); }
QUILL_GRAPHICS_BUILTIN(F_DrawGetSwfAALevel) { SetReal(result, GR_VectorAA_Level()); }

}  // namespace graphicsfn
