// The renderer's state and set-up around the frame draw: the application
// surface record and its setters, view following and the window-view
// registry, the application surface copy, the GUI camera and the drawing
// area of a room.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/Graphics/Graphics.h"

namespace {

AppSurfaceState g_app;
GuiState g_gui;
RoomRendererHooks g_hooks;

// Instance ids start above this; smaller follow targets are object indices.
constexpr int32_t kFirstInstanceId = 100000;
constexpr uint32_t kCullNone = 1;

// The instance a view follows: an instance by id while active, else the
// first live instance of an object.
CInstance* FollowTarget(int32_t who) {
    if (who >= kFirstInstanceId) {
        CInstance* i = InstanceIdMap().Find(who);
        return i != nullptr && !i->deactivated ? i : nullptr;
    }
    CObject* o = Object_Get(who);
    if (o == nullptr) return nullptr;
    for (auto* n = o->m_instances.first; n != nullptr; n = n->next)
        if (n->value != nullptr && !n->value->deactivated && !n->value->marked) return n->value;
    return nullptr;
}

// One axis of view following: position p of a view of size s with border b
// keeps target inside the border, stays in the room, and moves at most speed
// (negative: no limit).
float FollowAxis(float p, float target, float border, float s, float roomSize, int32_t speed) {
    const float old = p;
    if (2 * border >= s) {
        p = target - s / 2;
    } else if (p > target - border) {
        p = target - border;
    } else if (target + border > p + s) {
        p = target + border - s;
    }
    p = std::max(p, 0.0f);
    p = std::min(p, roomSize - s);
    if (speed >= 0) p = std::clamp(p, old - static_cast<float>(speed), old + static_cast<float>(speed));
    return p;
}

void Follow(const CRoom* room, RoomView& view) {
    CInstance* i = FollowTarget(view.object);
    if (i == nullptr) return;
    i->UpdateBoundingBox();
    const float tx = std::floor(i->x), ty = std::floor(i->y);
    view.xview = FollowAxis(view.xview, tx, static_cast<float>(view.hborder), view.wview,
                            static_cast<float>(room->m_width), view.hspeed);
    view.yview = FollowAxis(view.yview, ty, static_cast<float>(view.vborder), view.hview,
                            static_cast<float>(room->m_height), view.vspeed);
}

}  // namespace

int32_t GR_SaturateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// ---------------------------------------------------------------- state

AppSurfaceState& GR_AppSurface() { return g_app; }
GuiState& GR_GUI() { return g_gui; }
int32_t GR_AppSurface_Id() { return g_app.surfaceId; }

void GR_AppSurface_Publish() {
    GR_AppSurfaceInfo& info = GR_Window_AppSurfaceInfo();
    info.inUse = g_app.inUse;
    info.width = g_app.width;
    info.height = g_app.height;
    info.viewScaleX = g_app.viewScaleX;
    info.viewScaleY = g_app.viewScaleY;
    GR_Surface_SetDrawingGUI(g_app.drawingGUI);
}

void GR_AppSurface_Reset() {
    g_app = AppSurfaceState{};
    g_gui = GuiState{};
    DrawingInstance = nullptr;
    GR_AppSurface_Publish();
}

void GR_AppSurface_SetGameSize(int32_t width, int32_t height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    g_app.width = g_app.savedWidth = width;
    g_app.height = g_app.savedHeight = height;
    GR_AppSurface_Publish();
}

void GR_AppSurface_Enable(bool on) {
    if (g_app.enabled) {
        g_app.savedWidth = g_app.width;
        g_app.savedHeight = g_app.height;
    }
    g_app.enabled = on;
}
void GR_AppSurface_SetAutoDraw(bool on) { g_app.autoDraw = on; }

void GR_AppSurface_RequestResize(int32_t width, int32_t height) {
    g_app.resizePending = true;
    g_app.pendingWidth = width;
    g_app.pendingHeight = height;
}

void GR_GUI_SetSize(int32_t width, int32_t height) {
    g_gui.width = width;
    g_gui.height = height;
    g_gui.maximise = false;
    g_gui.offsetXSet = g_gui.offsetYSet = false;
    g_gui.maxScaleX = g_gui.maxScaleY = 1.0f;
    if (g_app.drawingGUI) GR_GUI_SetView();
}

void GR_GUI_SetMaximise(float xscale, float yscale, bool haveXOffset, float xoffset, bool haveYOffset, float yoffset) {
    g_gui.maximise = true;
    g_gui.maxScaleX = xscale;
    g_gui.maxScaleY = yscale;
    g_gui.offsetXSet = haveXOffset;
    g_gui.offsetX = xoffset;
    g_gui.offsetYSet = haveYOffset;
    g_gui.offsetY = yoffset;
    g_gui.width = g_gui.height = -1;
    if (g_app.drawingGUI) GR_GUI_SetView();
}

void GR_SetRoomRendererHooks(const RoomRendererHooks& hooks) { g_hooks = hooks; }
const RoomRendererHooks& GR_GetRoomRendererHooks() { return g_hooks; }

// ---------------------------------------------------------------- views

void GR_UpdateViews() {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    if (!room->m_viewsEnabled) {
        for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) GR_WindowView_Clear(v);
        return;
    }
    for (RoomView& view : room->m_views)
        if (view.visible && view.object >= 0) Follow(room, view);
    float left = 999999, right = -999999, top = 999999, bottom = -999999;
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        GR_WindowView_Clear(v);
        const RoomView& view = room->m_views[v];
        if (!view.visible) continue;
        const float px = static_cast<float>(view.xport), py = static_cast<float>(view.yport);
        const float pw = static_cast<float>(view.wport), ph = static_cast<float>(view.hport);
        GR_WindowView_Register(v, px, py, pw, ph, view.xview, view.yview, view.wview, view.hview, view.angle,
                               view.surfaceId);
        left = std::min(left, px);
        right = std::max(right, px + pw);
        top = std::min(top, py);
        bottom = std::max(bottom, py + ph);
    }
    // An axis without extent (no visible view, or ports of no width) keeps
    // the scale 1 rather than dividing by it.
    g_app.viewScaleX = right - left > 0 ? static_cast<float>(g_app.width) / (right - left) : 1.0f;
    g_app.viewScaleY = bottom - top > 0 ? static_cast<float>(g_app.height) / (bottom - top) : 1.0f;
    GR_AppSurface_Publish();
}

void GR_SetScreenSizeFromViews() {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    // In 64 bits: a port's position and size are any int32 a script or a
    // saved game set, and their sum may pass the int32 range.
    int64_t w = 8, h = 8;
    if (room->m_viewsEnabled) {
        for (const RoomView& view : room->m_views) {
            if (!view.visible) continue;
            w = std::max(w, int64_t{view.xport} + view.wport);
            h = std::max(h, int64_t{view.yport} + view.hport);
        }
    } else {
        w = room->m_width;
        h = room->m_height;
    }
    // A room of no size (or less) still gets a drawing area of one pixel.
    w = std::max<int64_t>(std::min<int64_t>(w, GR_Display_GetWidth()), 1);
    h = std::max<int64_t>(std::min<int64_t>(h, GR_Display_GetHeight()), 1);
    const WindowState& ws = GR_WindowState();
    if (w == ws.windowedWidth && h == ws.windowedHeight) return;
    GR_SetScreenSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
}

// ---------------------------------------------------------------- the copy

namespace {

// The application surface drawn at scale 1 over the whole back buffer is a
// copy of its pixels when the transforms are the back buffer's plain 2D ones,
// the quad lies within the depth range, it is point sampled and the device's
// states change no texel: the device then copies it (one blit, no resolve of
// the surface's texture and no draw). Otherwise it is drawn.
bool CopiesAsDraw(int32_t surface, float x, float y, float w, float h, bool resetStates) {
    const DeviceState& d = GR_DeviceState();
    if (!resetStates || x != 0 || y != 0 || w != static_cast<float>(d.backWidth) ||
        h != static_cast<float>(d.backHeight))
        return false;
    if (GR_Surface_GetWidth(surface) != d.backWidth || GR_Surface_GetHeight(surface) != d.backHeight) return false;
    if (GR_GetTextureInterpolation() || std::fabs(GR_3D_GetDepth()) >= 15000.0f ||
        !GR_IsPlainView(d.backWidth, d.backHeight))
        return false;
    // The device's states are the ones the draw would be made with (the
    // batch and the cached states were flushed before the reset).
    return GR_Surface_CopyAsDraw(surface);
}

}  // namespace

void GR_DrawAppSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect, bool, bool resetStates) {
    GraphicsFlush();
    if (GR_Surface_GetTexture(surface) < 0) return;
    if (resetStates) {
        Graphics_SetRenderState(GRS_CULLMODE, kCullNone);
        Graphics_SetRenderState(GRS_ZENABLE, 0);
        Graphics_SetRenderState(GRS_LIGHTING, 0);
        Graphics_SetRenderState(GRS_FOGENABLE, 0);
        Graphics_SetRenderState(GRS_ALPHABLENDENABLE, 0);
        Graphics_SetRenderState(GRS_ALPHATESTENABLE, 0);
        Graphics_SetRenderState(GRS_STENCILENABLE, 0);
    }
    const float sw = static_cast<float>(GR_Surface_GetWidth(surface));
    const float sh = static_cast<float>(GR_Surface_GetHeight(surface));
    if (keepAspect && sw > 0 && sh > 0) {
        const float aspect = sw / sh;
        const float fullWidthHeight = w / aspect;
        if (h > fullWidthHeight) {
            y += (h - fullWidthHeight) / 2;
            h = fullWidthHeight;
        } else if (h < fullWidthHeight) {
            const float fullHeightWidth = h * aspect;
            x += (w - fullHeightWidth) / 2;
            w = fullHeightWidth;
        }
    }
    if (!CopiesAsDraw(surface, x, y, w, h, resetStates)) GR_Surface_DrawStretched(surface, x, y, w, h, 0xFFFFFF, 1.0f);
    GraphicsFlush();
    if (resetStates) g_RenderStateCache.ForceAll();
}

// ---------------------------------------------------------------- GUI camera

void GR_GUI_BuildMatrices(Matrix* view, Matrix* inverse) {
    const DeviceState& d = GR_DeviceState();
    const float bw = static_cast<float>(d.backWidth), bh = static_cast<float>(d.backHeight);
    float sx = 1, sy = 1, ox = 0, oy = 0;
    if (!g_gui.maximise) {
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
        const float lw = static_cast<float>(x1 - x0), lh = static_cast<float>(y1 - y0);
        // A GUI side of 0 counts as unset, as a negative one does.
        if (g_gui.width > 0) sx = lw / static_cast<float>(g_gui.width);
        if (g_gui.height > 0) sy = lh / static_cast<float>(g_gui.height);
        ox = -std::floor(lw / 2);
        oy = -std::floor(lh / 2);
    } else {
        sx = g_gui.maxScaleX;
        sy = g_gui.maxScaleY;
        ox = -std::floor(bw / 2) + (g_gui.offsetXSet ? g_gui.offsetX : 0.0f);
        oy = -std::floor(bh / 2) + (g_gui.offsetYSet ? g_gui.offsetY : 0.0f);
    }
    Matrix_Identity(view);
    view->m[0] = sx;
    view->m[5] = sy;
    view->m[12] = ox;
    view->m[13] = oy;
    view->m[14] = 1;
    Matrix_Identity(inverse);
    inverse->m[0] = 1 / sx;
    inverse->m[5] = 1 / sy;
    inverse->m[12] = -(bw / 2 + ox) / sx;
    inverse->m[13] = -(bh / 2 + oy) / sy;
    inverse->m[14] = -1;
}

void GR_GUI_SetView() {
    Matrix view;
    GR_GUI_BuildMatrices(&view, &g_gui.inverse);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    const DeviceState& d = GR_DeviceState();
    const float bw = static_cast<float>(d.backWidth), bh = static_cast<float>(d.backHeight);
    const float sx = view.m[0], sy = view.m[5], ox = view.m[12], oy = view.m[13];
    g_gui.visible = {GR_SaturateToInt(std::floor((-bw / 2 - ox) / sx)),
                     GR_SaturateToInt(std::floor((-bh / 2 - oy) / sy)), GR_SaturateToInt(std::ceil((bw / 2 - ox) / sx)),
                     GR_SaturateToInt(std::ceil((bh / 2 - oy) / sy))};
    GR_SetVisibleRect(g_gui.visible);
    GR_MarkMatrixChanged();
}

void GR_GUI_Begin() {
    const DeviceState& d = GR_DeviceState();
    GR_SetViewport(0, 0, d.backWidth, d.backHeight);
    Matrix projection;
    Matrix_Ortho(&projection, static_cast<float>(d.backWidth), -static_cast<float>(d.backHeight), 1, 32000);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    GR_GUI_SetView();
}
