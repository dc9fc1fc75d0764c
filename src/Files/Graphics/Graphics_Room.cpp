// The frame draw: DrawRoom's phases, one view's content, the depth passes and
// the draw events. Views, the application surface copy and the GUI camera
// are in Graphics_RoomViews.cpp.
#include "Files/Graphics/Graphics_Room.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Files/Base/Common.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Platform/Graphics/Graphics.h"

CInstance* DrawingInstance = nullptr;

namespace {

// Draw subtypes of event type 8.
constexpr int32_t DRAW_NORMAL = 0, DRAW_GUI = 64, DRAW_BEGIN = 72, DRAW_END = 73, DRAW_GUI_BEGIN = 74,
                  DRAW_GUI_END = 75, DRAW_PRE = 76, DRAW_POST = 77;
// Particle depths at or below this end the walk.
constexpr float kNoParticleDepth = -1e8f;
constexpr float kMaxDrawDepth = 11000.0f;

bool Drawable(const CInstance* i) { return !i->deactivated && !i->marked && i->visible; }

bool HasDrawEvent(const CInstance* i, int32_t subtype) {
    return i->object != nullptr && i->object->HasEvent(EVENT_DRAW, subtype);
}

GR_Rect BackBufferRect() {
    const DeviceState& d = GR_DeviceState();
    GR_SetViewArea(0, 0, static_cast<float>(d.backWidth), static_cast<float>(d.backHeight), 0);
    return GR_GetVisibleRect();
}

void BackBufferViewportAndArea() {
    const DeviceState& d = GR_DeviceState();
    GR_SetViewport(0, 0, d.backWidth, d.backHeight);
    GR_SetViewArea(0, 0, static_cast<float>(d.backWidth), static_cast<float>(d.backHeight), 0);
}

// A frame number from an image index, which a script or a saved game may set
// to any real: past the int32 range it saturates (the sprite takes the frame
// modulo its count), and NaN is frame 0.
int32_t FrameOf(double image) {
    if (std::isnan(image)) return 0;
    if (image >= 2147483647.0) return INT32_MAX;
    if (image <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(image);
}

// One instance of a depth pass: its draw event, else its sprite. frame is
// the image index as the pass rounds it.
void DrawInstance(CInstance* i, int32_t frame) {
    if (GR_3D_GetMode()) GR_3D_SetDepth(std::min(i->depth, kMaxDrawDepth));
    if (HasDrawEvent(i, DRAW_NORMAL)) {
        PerformEventForInstance(i, i, EVENT_DRAW, DRAW_NORMAL);
        return;
    }
    const RoomRendererHooks& h = GR_GetRoomRendererHooks();
    if (h.spriteExists == nullptr || !h.spriteExists(i->spriteIndex)) return;
    CInstance* const outer = DrawingInstance;
    DrawingInstance = i;
    if (i->imageXScale == 1.0f && i->imageYScale == 1.0f && i->imageAngle == 0.0f && i->imageBlend == 0xFFFFFF &&
        i->imageAlpha == 1.0f) {
        if (h.drawSpriteSimple != nullptr) h.drawSpriteSimple(i->spriteIndex, frame, i->x, i->y);
    } else if (h.drawSprite != nullptr) {
        h.drawSprite(i->spriteIndex, FrameOf(i->imageIndex), i->x, i->y, i->imageXScale, i->imageYScale, i->imageAngle,
                     static_cast<int32_t>(i->imageBlend), i->imageAlpha);
    }
    DrawingInstance = outer;
}

int32_t FloorFrame(float image) { return FrameOf(std::floor(image)); }

// A tile whose box touches rect, when its background exists. The tile is a
// copy: a draw event may grow the room's tile array.
void DrawTile(const RoomTile& t, const GR_Rect& rect) {
    if (!t.visible) return;
    if (GR_3D_GetMode()) GR_3D_SetDepth(std::min(t.depth, kMaxDrawDepth));
    const RoomRendererHooks& h = GR_GetRoomRendererHooks();
    if (h.backgroundExists == nullptr || !h.backgroundExists(t.background) || h.drawBackgroundPart == nullptr) return;
    float x1 = t.x, x2 = t.x + static_cast<float>(t.width) * t.xscale;
    float y1 = t.y, y2 = t.y + static_cast<float>(t.height) * t.yscale;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (static_cast<float>(rect.right) >= x1 && static_cast<float>(rect.bottom) >= y1 &&
        x2 >= static_cast<float>(rect.left) && y2 >= static_cast<float>(rect.top)) {
        h.drawBackgroundPart(t.background, static_cast<float>(t.left), static_cast<float>(t.top),
                             static_cast<float>(t.width), static_cast<float>(t.height), t.x, t.y, t.xscale, t.yscale,
                             t.blend, t.alpha);
    }
}

float FirstParticleDepth() {
    const RoomRendererHooks& h = GR_GetRoomRendererHooks();
    return h.particleMaxDepth != nullptr ? h.particleMaxDepth() : -1e9f;
}

// Draws the systems at depth b and gives the next depth below it; a hook
// that does not go down ends the walk.
float DrawParticlesAt(float b) {
    const RoomRendererHooks& h = GR_GetRoomRendererHooks();
    if (GR_3D_GetMode()) GR_3D_SetDepth(std::min(b, kMaxDrawDepth));
    if (h.particleDrawAtDepth != nullptr) h.particleDrawAtDepth(b);
    const float next = h.particleNextDepth != nullptr ? h.particleNextDepth(b) : -1e9f;
    return next < b ? next : -1e9f;
}

// The merge of instances (highest depth first: the list is ascending, so
// from its tail), tiles (sorted highest first) and particle depths. At equal
// depths particle systems go before tiles and after instances, and
// instances before tiles.
void DepthMerge(const GR_Rect& rect, bool withTiles) {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    CInstance* inst = room->m_active.last;
    size_t tile = 0;
    float b = FirstParticleDepth();
    for (;;) {
        const bool haveTile = withTiles && tile < room->m_tiles.size();
        const bool haveParticles = b > kNoParticleDepth;
        if (inst == nullptr && !haveTile && !haveParticles) break;
        const float tileDepth = haveTile ? room->m_tiles[tile].depth : 0.0f;
        if (haveParticles && (inst == nullptr || b > inst->depth) && (!haveTile || !(b < tileDepth))) {
            b = DrawParticlesAt(b);
        } else if (inst != nullptr && (!haveTile || !(inst->depth < tileDepth))) {
            CInstance* const i = inst;
            inst = inst->previous;
            if (Drawable(i)) DrawInstance(i, FloorFrame(i->imageIndex));
        } else if (haveTile) {
            const RoomTile t = room->m_tiles[tile++];
            DrawTile(t, rect);
        } else {
            break;  // only particles left, none of them drawable here
        }
    }
    GraphicsFlush();
}

void DrawBackgrounds(const GR_Rect& rect, const CRoom* room, bool foregrounds) {
    const RoomRendererHooks& h = GR_GetRoomRendererHooks();
    if (h.backgroundExists == nullptr || h.drawBackgroundTiled == nullptr) return;
    const float left = static_cast<float>(rect.left), top = static_cast<float>(rect.top);
    const float w = static_cast<float>(rect.right - rect.left), hgt = static_cast<float>(rect.bottom - rect.top);
    for (const RoomBackground& bg : room->m_backgrounds) {
        if (!bg.visible || bg.foreground != foregrounds || !h.backgroundExists(bg.index)) continue;
        h.drawBackgroundTiled(bg.index, bg.x, bg.y, bg.xscale, bg.yscale, bg.htiled, bg.vtiled, left, top, w, hgt,
                              bg.blend, bg.alpha);
    }
}

// ---- DrawRoom's phases

// The size the surfaces made the application surface at (a request beyond
// the texture limit is cut); the request stands when none was made.
void TakeSurfaceSize(AppSurfaceState& s) {
    const int32_t w = GR_Surface_GetWidth(s.surfaceId), h = GR_Surface_GetHeight(s.surfaceId);
    if (w > 0 && h > 0 && GR_Surface_Exists(s.surfaceId)) s.width = w, s.height = h;
}

// Step 1: create, resize or free the application surface for this frame.
void PrepareAppSurface() {
    AppSurfaceState& s = GR_AppSurface();
    if (s.enabled) {
        if (!s.inUse) {
            s.width = s.savedWidth;
            s.height = s.savedHeight;
        }
        if (s.surfaceId == kNoApplicationSurface || !GR_Surface_Exists(s.surfaceId)) {
            s.surfaceId = GR_Surface_Create(s.width, s.height, -1);
            GR_Surface_SetApplicationSurface(s.surfaceId < 0 ? kNoApplicationSurface : s.surfaceId);
            TakeSurfaceSize(s);
            WindowState& w = GR_WindowState();
            w.windowedWidth = s.width;
            w.windowedHeight = s.height;
        }
        if (s.resizePending) {
            s.resizePending = false;
            s.width = s.pendingWidth;
            s.height = s.pendingHeight;
            GR_Surface_Resize(s.surfaceId, s.pendingWidth, s.pendingHeight);
            TakeSurfaceSize(s);
        }
    } else {
        s.width = GR_DeviceState().backWidth;
        s.height = GR_DeviceState().backHeight;
        if (s.surfaceId != kNoApplicationSurface && GR_Surface_Exists(s.surfaceId)) GR_Surface_Free(s.surfaceId, true);
        s.surfaceId = kNoApplicationSurface;
        GR_Surface_SetApplicationSurface(kNoApplicationSurface);
    }
    s.inUse = s.enabled;
    GR_AppSurface_Publish();
}

// Step 6: every visible view, or the whole room without views.
void DrawViews(CRoom* room) {
    AppSurfaceState& s = GR_AppSurface();
    if (room->m_viewsEnabled) {
        if (room->m_clearViewBackground) GR_Draw_Clear(GR_Window_GetColour());
        for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
            const RoomView& view = room->m_views[v];
            if (!view.visible) continue;
            // A port that scales to nothing (or less) shows nothing; the
            // device refuses such a viewport.
            const int32_t px = GR_SaturateToInt(static_cast<float>(view.xport) * s.viewScaleX);
            const int32_t py = GR_SaturateToInt(static_cast<float>(view.yport) * s.viewScaleY);
            const int32_t pw = GR_SaturateToInt(static_cast<float>(view.wport) * s.viewScaleX);
            const int32_t ph = GR_SaturateToInt(static_cast<float>(view.hport) * s.viewScaleY);
            const bool hasSurface = view.surfaceId >= 0 && GR_Surface_Exists(view.surfaceId);
            if (!hasSurface && (pw <= 0 || ph <= 0)) continue;
            s.currentView = v;
            const float savedX = s.viewScaleX, savedY = s.viewScaleY;
            bool ownSurface = false;
            if (hasSurface) {
                GraphicsFlush();
                ownSurface = GR_Surface_SetTarget(0, view.surfaceId);
            }
            if (ownSurface) {
                GR_SetViewport(0, 0, GR_Surface_GetWidth(view.surfaceId), GR_Surface_GetHeight(view.surfaceId));
            } else if (pw > 0 && ph > 0) {
                GR_SetViewport(px, py, pw, ph);
            } else {
                continue;  // its surface could not be targeted, and its port is empty
            }
            GR_SetViewArea(view.xview, view.yview, view.wview, view.hview, view.angle);
            DrawTheRoom(GR_GetVisibleRect());
            if (ownSurface) GR_Surface_ResetTarget();
            s.viewScaleX = savedX;
            s.viewScaleY = savedY;
            GR_AppSurface_Publish();
        }
        GraphicsFlush();
    } else {
        s.currentView = 0;
        GraphicsFlush();
        GR_SetViewport(0, 0, s.width, s.height);
        GR_SetViewArea(0, 0, static_cast<float>(room->m_width), static_cast<float>(room->m_height), 0);
        DrawTheRoom(GR_GetVisibleRect());
    }
}

void PerformGuiEvent(int32_t subtype) { GR_PerformDrawEvent(GR_GUI().visible, EVENT_DRAW, subtype); }

// Step 12: the cursor sprite at pointer 0, one frame a step, in window
// pixels.
void DrawCursor(int32_t bw, int32_t bh) {
    const RoomRendererHooks& h = GR_GetRoomRendererHooks();
    const int32_t sprite = h.cursorSprite != nullptr ? h.cursorSprite() : -1;
    if (h.spriteExists == nullptr || !h.spriteExists(sprite) || h.drawSprite == nullptr) return;
    Matrix view;
    Matrix_Identity(&view);
    view.m[12] = -static_cast<float>(bw) / 2;
    view.m[13] = -static_cast<float>(bh) / 2;
    view.m[14] = 16000.0f;
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_MarkMatrixChanged();
    int32_t x = 0, y = 0;
    if (h.pointerPosition != nullptr) h.pointerPosition(&x, &y);
    const int64_t step = h.stepCounter != nullptr ? h.stepCounter() : 0;
    const bool byOrtho = GR_3D_ProjectionSetByOrtho();
    GR_3D_SetProjectionSetByOrtho(true);
    // The frame is taken modulo the frame count; the low word keeps the
    // residue of a counter below 2^31.
    h.drawSprite(sprite, static_cast<int32_t>(step & 0x7FFFFFFF), static_cast<float>(x), static_cast<float>(y), 1, 1, 0,
                 0xFFFFFF, 1);
    GR_3D_SetProjectionSetByOrtho(byOrtho);
}

}  // namespace

// ---------------------------------------------------------------- passes

void GR_DrawInstancesTilesParticles(const GR_Rect& rect) { DepthMerge(rect, true); }
void GR_DrawInstancesParticles(const GR_Rect& rect) { DepthMerge(rect, false); }

void GR_DrawInstances(const GR_Rect&) {
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    for (CInstance* i = room->m_active.last; i != nullptr; i = i->previous)
        if (Drawable(i)) DrawInstance(i, FrameOf(i->imageIndex));
    GraphicsFlush();
}

void GR_PerformDrawEvent(const GR_Rect& rect, int32_t type, int32_t subtype) {
    GR_PerformDrawEventWithClear(rect, type, subtype, false);
}

bool GR_PerformDrawEventWithClear(const GR_Rect& rect, int32_t type, int32_t subtype, bool clear) {
    GR_SetVisibleRect(rect);
    GR_MarkMatrixChanged();
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    bool cleared = false;
    // Highest depth first, as the depth pass draws, so one instance's GUI,
    // begin and end output stacks over another's the way their Draw events
    // do. The active list is ascending by depth: it is walked from its tail.
    for (CInstance* i = room->m_active.last; i != nullptr; i = i->previous) {
        if (i->deactivated || i->marked || !i->visible || i->object == nullptr || !i->object->HasEvent(type, subtype))
            continue;
        if (clear && !cleared) {
            GR_Draw_Clear(GR_Window_GetColour());
            cleared = true;
        }
        PerformEventForInstance(i, i, type, subtype);
    }
    return cleared;
}

void DrawTheRoom(const GR_Rect& rect) {
    ProfilerSite site(PROFILE_PHASE, 13);
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    GR_SetVisibleRect(rect);
    GR_MarkMatrixChanged();
    uint32_t flags = GR_3D_GetMode() ? uint32_t{GCLEAR_ZBUFFER} : 0u;
    if (room->m_showColour) flags |= GCLEAR_TARGET;
    if (flags != 0) {
        GraphicsFlush();
        GR_D3D_Clear(static_cast<uint32_t>(room->m_colour) | 0xFF000000u, 1.0f, 0,
                     flags | GCLEAR_ZBUFFER | GCLEAR_STENCIL);
    }
    GR_PerformDrawEvent(rect, EVENT_DRAW, DRAW_BEGIN);
    GR_3D_SetDepth(12000.0f);
    DrawBackgrounds(rect, room, false);
    if (!room->m_tiles.empty()) {
        GR_DrawInstancesTilesParticles(rect);
    } else if (room->m_active.first != nullptr) {
        if (FirstParticleDepth() > -1e9f)
            GR_DrawInstancesParticles(rect);
        else
            GR_DrawInstances(rect);
    } else {
        GR_DrawInstancesTilesParticles(rect);
    }
    GR_3D_SetDepth(-12000.0f);
    DrawBackgrounds(rect, room, true);
    GR_3D_SetDepth(-13000.0f);
    GR_PerformDrawEvent(rect, EVENT_DRAW, DRAW_END);
}

void DrawRoom() {
    ProfilerSite site(PROFILE_PHASE, 12);
    CRoom* room = Room_Current();
    if (room == nullptr || !GR_D3D_HasDevice()) return;
    AppSurfaceState& s = GR_AppSurface();
    const int32_t bw = GR_DeviceState().backWidth, bh = GR_DeviceState().backHeight;

    PrepareAppSurface();
    BackBufferViewportAndArea();
    s.viewScaleX = s.viewScaleY = 1.0f;
    GR_AppSurface_Publish();

    const bool clearAsked = room->m_clearDisplayBuffer && s.inUse;
    const bool owed = clearAsked && !GR_PerformDrawEventWithClear(BackBufferRect(), EVENT_DRAW, DRAW_PRE, clearAsked);

    if (s.inUse) GR_Surface_SetTarget(0, s.surfaceId);
    GR_UpdateViews();
    room->SortTiles();
    DrawViews(room);
    if (s.inUse) GR_Surface_ResetTarget();

    // Post-draw, on the back buffer at scale 1.
    const bool mode3D = GR_3D_GetMode();
    GR_3D_SetModeFlag(false);
    BackBufferViewportAndArea();
    const float scaleX = s.viewScaleX, scaleY = s.viewScaleY;
    s.viewScaleX = s.viewScaleY = 1.0f;
    GR_AppSurface_Publish();
    if (owed) GR_Draw_Clear(GR_Window_GetColour());
    GR_PerformDrawEvent(GR_GetVisibleRect(), EVENT_DRAW, DRAW_POST);

    s.viewScaleX = scaleX;
    s.viewScaleY = scaleY;
    GR_AppSurface_Publish();
    if (GR_Surface_SavedStateDepth() != 0) {
        Error_ReportNonFatal("Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
        GR_3D_SetModeFlag(mode3D);
        s.currentView = 0;
        return;
    }
    if (s.autoDraw && s.inUse)
        GR_DrawAppSurface(s.surfaceId, 0, 0, static_cast<float>(bw), static_cast<float>(bh), GR_Window_GetKeepAspect(),
                          GR_GetTextureInterpolation(), true);

    // The GUI, in window pixels with 3D off.
    GR_3D_SetModeFlag(mode3D);
    const bool perspective = GR_3D_GetPerspectiveFlag();
    GR_3D_SetMode(false);
    GR_3D_SetDepth(0);
    s.drawingGUI = true;
    GR_AppSurface_Publish();
    GR_GUI_Begin();
    PerformGuiEvent(DRAW_GUI_BEGIN);
    PerformGuiEvent(DRAW_GUI);
    PerformGuiEvent(DRAW_GUI_END);
    s.drawingGUI = false;
    GR_AppSurface_Publish();

    DrawCursor(bw, bh);
    GR_3D_SetMode(mode3D);
    GR_3D_SetPerspectiveFlag(perspective);
    s.currentView = 0;
}
