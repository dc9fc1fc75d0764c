/*
 * Holds the game's requests about its window and converts pointer positions between window, view
 * and room coordinates. Size and full-screen changes are not carried out here: they are stored in
 * the shared window state and a countdown is set for a later device reset. Mouse mapping starts
 * from the letterbox rectangle, scales window pixels to the application surface, and then uses the
 * registered view entries to reach the room. Those entries and the surface's size must be up to
 * date before a position is asked for. Without a usable view the room is stretched over the
 * letterbox rectangle instead.
 */
#include "Files/Graphics/Graphics_Window.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Event.h"
#include "Platform/MemoryManager.h"
#include "Platform/Window/Window.h"

namespace {

// Handed out by reference through GR_Window_AppSurfaceInfo, so its owner writes it in place. The
// letterbox and mouse functions read it afresh on each call.
GR_AppSurfaceInfo g_AppSurface;
WindowViewEntry g_Views[WINDOW_VIEW_ENTRIES];
// Has to equal the number of entries with active set, so Register, Clear and ClearAll change both
// together.
int32_t g_ActiveViews = 0;

// Degrees to radians with the single-precision pi the engine uses.
constexpr double kPi = 3.1415927f;
constexpr double kDegToRad = kPi / 180.0;

// Toward zero, saturating at the int32 range; NaN gives 0.
int32_t Trunc(double v) {
    // Converting NaN or an out-of-range double to int32_t is undefined in C++, so these cases are
    // handled before the cast. NaN needs its own test because it fails both comparisons below.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
// The nearest integer, halves to even (the default rounding mode), saturating.
int32_t Nearest(double v) { return Trunc(std::nearbyint(v)); }

// num / den, or 1 where den is 0 or less (or not a number): a client no
// larger than its letterbox bars, a minimised window, an unset scale.
double Factor(double num, double den) { return den > 0 ? num / den : 1.0; }

bool ValidIndex(int32_t index) { return index >= 0 && index < WINDOW_VIEW_ENTRIES; }

// The application surface's size; the back buffer's while the renderer has
// not given one.
void SurfaceSize(double* w, double* h) {
    // Each axis falls back separately, so a surface with just one size set takes the other from
    // the back buffer.
    const DeviceState& d = GR_DeviceState();
    *w = g_AppSurface.width > 0 ? g_AppSurface.width : d.backWidth;
    *h = g_AppSurface.height > 0 ? g_AppSurface.height : d.backHeight;
}

// Without a window the outputs are not written. Callers that ignore the result must preset them,
// as the mapping functions do with 0, which Factor then turns into a scale of 1.
bool ClientSize(int32_t* w, int32_t* h) {
    const WindowState& ws = GR_WindowState();
    return ws.window != nullptr && Window_GetClientSize(ws.window, w, h);
}

bool Inside(const WindowViewEntry& e, int32_t x, int32_t y) {
    // The right and bottom edges are excluded: a view at 0 with width 640 covers 0 to 639. Of two
    // views side by side, just one claims the shared edge.
    return e.roomX <= x && x < e.roomX + e.roomWidth && e.roomY <= y && y < e.roomY + e.roomHeight;
}

}  // namespace

GR_AppSurfaceInfo& GR_Window_AppSurfaceInfo() { return g_AppSurface; }

// ---------------------------------------------------------------- full screen, position, size

void GR_Window_SetFullScreen(bool on) {
    WindowState& ws = GR_WindowState();
    // A repeated request stops here; otherwise a second switch to full screen would overwrite the
    // saved size with the full-screen one.
    if (on == ws.fullScreen) return;
    if (on) {
        ws.savedWidth = GR_DeviceState().backWidth;
        ws.savedHeight = GR_DeviceState().backHeight;
    }
    ws.fullScreen = on;
    // Sets the countdown to 1, due next frame, even if a slower size change was pending.
    g_ResizeCountdown = 1;
}
bool GR_Window_GetFullScreen() { return GR_WindowState().fullScreen; }

void GR_Window_SetPosition(int32_t x, int32_t y) {
    // The layer places the client area itself, so the frame and caption
    // offsets a window system would subtract are already taken care of.
    if (WindowHandle w = GR_WindowState().window) Window_SetPosition(w, x, y);
}
int32_t GR_Window_GetX() {
    int32_t x = 0, y = 0, w = 0, h = 0;
    const WindowState& ws = GR_WindowState();
    // 0 is returned without a window too, so it does not prove the window is at the left edge.
    return ws.window && Window_GetRect(ws.window, &x, &y, &w, &h) ? x : 0;
}
int32_t GR_Window_GetY() {
    int32_t x = 0, y = 0, w = 0, h = 0;
    const WindowState& ws = GR_WindowState();
    return ws.window && Window_GetRect(ws.window, &x, &y, &w, &h) ? y : 0;
}
int32_t GR_Window_GetClientWidth() {
    int32_t w = 0, h = 0;
    if (ClientSize(&w, &h)) return w;
    // The failure is logged for the width but not for the height, so asking for both leaves one
    // message.
    GR_Log("GetClientRect failed\n");
    return 0;
}
int32_t GR_Window_GetClientHeight() {
    int32_t w = 0, h = 0;
    return ClientSize(&w, &h) ? h : 0;
}

void GR_Window_SetSize(int32_t w, int32_t h) {
    // A size below 1 is ignored completely and the earlier pending size stays.
    if (w < 1 || h < 1) return;
    WindowState& ws = GR_WindowState();
    // The pending size is stored before the checks below, so a request made in full screen, or one
    // equal to the present size, is still remembered though it starts no countdown.
    ws.pendingWidth = w;
    ws.pendingHeight = h;
    int32_t cw = -1, ch = -1;
    const bool same = ClientSize(&cw, &ch) && cw == w && ch == h;
    if (same || ws.fullScreen) return;
    // A reset already due next frame stays due.
    if (g_ResizeCountdown <= 10 && g_ResizeCountdown != 1) g_ResizeCountdown = 10;
}
void GR_Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    GR_Window_SetPosition(x, y);
    GR_Window_SetSize(w, h);
    // Set after both calls and in every case, even when GR_Window_SetSize turned the size down.
    GR_WindowState().skipCentring = true;
}
// Reads the stored windowed size. GR_Window_SetSize writes the pending fields, so a new request
// does not show here by that call alone.
int32_t GR_Window_GetWidth() { return GR_WindowState().windowedWidth; }
int32_t GR_Window_GetHeight() { return GR_WindowState().windowedHeight; }
void GR_Window_SetMinWidth(int32_t value) { GR_WindowState().minWidth = value; }
void GR_Window_SetMaxWidth(int32_t value) { GR_WindowState().maxWidth = value; }
void GR_Window_SetMinHeight(int32_t value) { GR_WindowState().minHeight = value; }
void GR_Window_SetMaxHeight(int32_t value) { GR_WindowState().maxHeight = value; }

// ---------------------------------------------------------------- caption, colour, keep-aspect, cursor

void GR_Window_SetCaption(const char* caption) {
    WindowState& ws = GR_WindowState();
    // Null counts as an empty caption. The text is kept even without a window, so it can be read
    // back.
    ws.caption = caption != nullptr ? caption : "";
    if (ws.window) Window_SetTitle(ws.window, ws.caption.c_str());
}
// The pointer leads into the stored string, so it must be copied if it is to be kept past the next
// GR_Window_SetCaption.
const char* GR_Window_GetCaption() { return GR_WindowState().caption.c_str(); }

// The top byte is forced to full alpha: 0x00336699 is stored, and read back, as 0xFF336699.
void GR_Window_SetColour(uint32_t colour) { GR_WindowState().colour = 0xFF000000u | colour; }
uint32_t GR_Window_GetColour() { return GR_WindowState().colour; }
void GR_Window_SetKeepAspect(bool on) { GR_WindowState().keepAspect = on; }
bool GR_Window_GetKeepAspect() { return GR_WindowState().keepAspect; }

int32_t GR_Window_CursorIndex(int32_t constant) {
    // Index -constant of this table: cr_default 0 down to cr_size_all -22.
    static const int8_t kIndex[23] = {
        0,   // 0 cr_default
        1,   // -1 cr_none
        0,   // -2 cr_arrow
        2,   // -3 cr_cross
        3,   // -4 cr_beam
        1,   // -5
        4,   // -6 cr_size_nesw
        5,   // -7 cr_size_ns
        6,   // -8 cr_size_nwse
        7,   // -9 cr_size_we
        8,   // -10 cr_uparrow
        9,   // -11 cr_hourglass
        10,  // -12 cr_drag
        11,  // -13 cr_nodrop
        11,  // -14 cr_hsplit
        11,  // -15 cr_vsplit
        11,  // -16 cr_multidrag
        11,  // -17 cr_sqlwait
        11,  // -18 cr_no
        12,  // -19 cr_appstart
        13,  // -20 cr_help
        10,  // -21 cr_handpoint
        14,  // -22 cr_size_all
    };
    // The range check protects the negated index: -21 reads entry 21 and gives 10, while 1 or -23
    // would fall outside the table.
    if (constant > 0 || constant < -22) return -1;
    return kIndex[-constant];
}

void GR_Window_SetCursor(int32_t constant) {
    WindowState& ws = GR_WindowState();
    // The constant is stored before it is checked, so GR_Window_GetCursor returns what was asked
    // for even if the constant is unknown or the cursor option is off and the system cursor did
    // not change.
    ws.cursorConstant = constant;
    const int32_t index = GR_Window_CursorIndex(constant);
    if (index < 0 || !GR_GetRunSettings().showCursorOption) return;
    ws.currentCursor = index;
    Window_SetSystemCursor(index);
}
int32_t GR_Window_GetCursor() { return GR_WindowState().cursorConstant; }

// ---------------------------------------------------------------- mouse

void GR_Window_SetMouse(int32_t x, int32_t y) {
    if (g_SharedWindowBlock[1] != 1) return;
    const WindowState& ws = GR_WindowState();
    if (ws.window == nullptr) return;
    // If the window-relative warp fails, the point is moved by the window's origin and tried in
    // desktop coordinates: (10, 20) in a window at (200, 150) becomes (210, 170).
    if (Window_WarpMouse(ws.window, x, y)) return;
    int32_t wx = 0, wy = 0, ww = 0, wh = 0;
    if (Window_GetRect(ws.window, &wx, &wy, &ww, &wh)) Window_WarpGlobalMouse(wx + x, wy + y);
}
int32_t GR_Window_MouseX() { return IO_GetPointerX(0); }
int32_t GR_Window_MouseY() { return IO_GetPointerY(0); }

// ---------------------------------------------------------------- displays

int32_t GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out) {
    *out = nullptr;
    const int32_t count = Window_GetDisplayCount();
    if (count <= 0) return 0;
    // Eight doubles per display: 0 to 3 hold the overlap with the given rectangle, 4 to 7 the work
    // area. Zeroed memory matters, because a display with no overlap gets no values in 0 to 3. The
    // caller takes over the block; with no displays it gets null and 0.
    auto* rects = static_cast<double*>(MEM_ALLOC_ZERO(static_cast<int64_t>(count) * 8 * sizeof(double)));
    for (int32_t i = 0; i < count; ++i) {
        double* r = rects + 8 * i;
        int32_t l = 0, t = 0, rt = 0, b = 0;
        if (!Window_GetDisplayWorkArea(i, &l, &t, &rt, &b)) continue;  // zeros
        r[4] = l, r[5] = t, r[6] = rt, r[7] = b;
        // The comparisons are strict, so rectangles that merely touch do not overlap. A rectangle
        // from 1800 to 2000 on a display from 0 to 1920 gives 1800 and 1920.
        if (x2 > l && x1 < rt && y2 > t && y1 < b) {
            r[0] = std::fmax(x1, l);
            r[1] = std::fmax(y1, t);
            r[2] = std::fmin(x2, rt);
            r[3] = std::fmin(y2, b);
        }
    }
    *out = rects;
    return count;
}

// ---------------------------------------------------------------- the letterbox rectangle

void GR_Window_GetAppSurfaceRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
    const DeviceState& d = GR_DeviceState();
    const double bw = d.backWidth, bh = d.backHeight;
    *x0 = 0, *y0 = 0, *x1 = d.backWidth, *y1 = d.backHeight;
    const double sw = g_AppSurface.width, sh = g_AppSurface.height;
    // In these cases the whole back buffer, already stored in the outputs, is the answer. The size
    // test also protects the divisions below.
    if (!GR_WindowState().keepAspect || !g_AppSurface.inUse || sw <= 0 || sh <= 0) return;
    const double aspect = sw / sh;
    // The back buffer is taller than the surface's shape, so bars go above and below. A 1920x1080
    // surface on a 1280x1024 buffer gets height 720, top (1024 - 720) / 2 = 152 and bottom 872.
    if (bh > bw / aspect) {
        const double h = (sh / sw) * bw;
        const double top = Trunc((bh - h) / 2);
        *y0 = static_cast<int32_t>(top);
        *y1 = Trunc(top + h);
    } else {
        // Bars go left and right: a 400x400 surface on a 1000x500 buffer gets width 500, from 250
        // to 750.
        const double w = bh * aspect;
        const double left = Trunc((bw - w) / 2);
        *x0 = static_cast<int32_t>(left);
        *x1 = Trunc(left + w);
    }
}

// ---------------------------------------------------------------- the window-view registry

void GR_WindowView_Register(int32_t index, float portX, float portY, float portWidth, float portHeight, float roomX,
                            float roomY, float roomWidth, float roomHeight, float angle, int32_t surface) {
    if (!ValidIndex(index)) return;
    WindowViewEntry& e = g_Views[index];
    // Must be tested before the entry is overwritten, so that registering an active index again
    // does not count it twice. Note that the parameters list the port first, while the initialiser
    // below starts with the room.
    if (!e.active) ++g_ActiveViews;
    e = WindowViewEntry{true, roomX, roomY, roomWidth, roomHeight, portX, portY, portWidth, portHeight, angle, surface};
}
void GR_WindowView_Clear(int32_t index) {
    if (!ValidIndex(index) || !g_Views[index].active) return;
    // The other values stay in the entry, and GR_WindowView_Get still returns it, so readers must
    // check active.
    g_Views[index].active = false;
    --g_ActiveViews;
}
void GR_WindowView_ClearAll() {
    for (WindowViewEntry& e : g_Views) e = WindowViewEntry{};
    g_ActiveViews = 0;
}
int32_t GR_WindowView_ActiveCount() { return g_ActiveViews; }
const WindowViewEntry* GR_WindowView_Get(int32_t index) { return ValidIndex(index) ? &g_Views[index] : nullptr; }

// Expects x and y measured from the letterbox's corner, not the window's. The outputs are left
// alone when the entry cannot be used, and callers rely on the values they preset.
void GR_WindowView_MapMouse(int32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
    if (!ValidIndex(index)) return;
    const WindowViewEntry& e = g_Views[index];
    if (!e.active || e.portWidth == 0 || e.portHeight == 0) return;
    int32_t lx0, ly0, lx1, ly1;
    GR_Window_GetAppSurfaceRect(&lx0, &ly0, &lx1, &ly1);
    double sw, sh;
    SurfaceSize(&sw, &sh);
    int32_t cw = 0, ch = 0;
    ClientSize(&cw, &ch);
    // Window pixels to application-surface pixels to port pixels.
    const double fx0 = Factor(sw, static_cast<double>(cw) - 2.0 * lx0);
    const double fy0 = Factor(sh, static_cast<double>(ch) - 2.0 * ly0);
    const double px = Trunc(Factor(fx0, g_AppSurface.viewScaleX) * x) - static_cast<double>(Trunc(e.portX));
    const double py = Trunc(Factor(fy0, g_AppSurface.viewScaleY) * y) - static_cast<double>(Trunc(e.portY));
    // Scales from port to room size: 80 pixels into a port 160 wide, showing 320 room units, is
    // 160 units into the view.
    const double fx = px * e.roomWidth / e.portWidth;
    const double fy = py * e.roomHeight / e.portHeight;
    if (std::fabs(e.angle) < 0.01f) {
        *roomX = Nearest(e.roomX + fx);
        *roomY = Nearest(e.roomY + fy);
        return;
    }
    // The angle is negated here and positive in GR_WindowView_MapToWindow, so the two turn
    // opposite ways around the view's centre. At 90 degrees a point 10 to the right of the centre
    // ends up 10 below it.
    const double a = -e.angle * kDegToRad;
    const double u = fx - e.roomWidth / 2.0, v = fy - e.roomHeight / 2.0;
    const double c = std::cos(a), s = std::sin(a);
    *roomX = Nearest(e.roomX + e.roomWidth / 2.0 + c * u + s * v);
    *roomY = Nearest(e.roomY + e.roomHeight / 2.0 - s * u + c * v);
}

void GR_WindowView_MapToWindow(int32_t index, float roomX, float roomY, int32_t* x, int32_t* y) {
    *x = Nearest(roomX);
    *y = Nearest(roomY);
    // For an unusable entry the outputs already hold the rounded room position, so the caller gets
    // that back unchanged.
    if (!ValidIndex(index)) return;
    const WindowViewEntry& e = g_Views[index];
    if (!e.active || e.roomWidth == 0 || e.roomHeight == 0) return;
    // The result is in port coordinates; neither the surface scale nor the letterbox offset is
    // added.
    const double fx = (static_cast<double>(roomX) - e.roomX) * e.portWidth / e.roomWidth;
    const double fy = (static_cast<double>(roomY) - e.roomY) * e.portHeight / e.roomHeight;
    if (std::fabs(e.angle) < 0.01f) {
        *x = Nearest(e.portX + fx);
        *y = Nearest(e.portY + fy);
        return;
    }
    const double a = e.angle * kDegToRad;
    const double u = fx - e.portWidth / 2.0, v = fy - e.portHeight / 2.0;
    const double c = std::cos(a), s = std::sin(a);
    *x = Nearest(e.portX + e.portWidth / 2.0 + c * u + s * v);
    *y = Nearest(e.portY + e.portHeight / 2.0 - s * u + c * v);
}

// ---------------------------------------------------------------- window points to room points

void GR_Window_MouseToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY) {
    int32_t x0, y0, x1, y1;
    GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
    const EventRoom* room = Event_Room();
    // Entries 8-31 belong to no room view, so only 0-7 can be candidates.
    if (room != nullptr && room->ViewsEnabled()) {
        bool tried = false;
        int32_t rx = 0, ry = 0;
        // Views are tried from the highest index down and the first one containing the point wins.
        // If none does, the result of the last view tried is kept, so a pointer outside the views
        // still gets a room position.
        for (int32_t i = EVENT_VIEW_COUNT - 1; i >= 0; --i) {
            const WindowViewEntry& e = g_Views[i];
            // Entries whose surface is not -1 are passed over, as are views the room has hidden.
            if (!e.active || e.surface != -1 || !room->View(i).visible) continue;
            tried = true;
            GR_WindowView_MapMouse(i, x - x0, y - y0, &rx, &ry);
            if (Inside(e, rx, ry)) break;
        }
        if (tried) {
            *roomX = rx;
            *roomY = ry;
            return;
        }
    }
    double sx = 1, sy = 1;
    if (room != nullptr) {
        int32_t cw = 0, ch = 0;
        ClientSize(&cw, &ch);
        // Spreads the room over the area between the bars: a room 640 wide in a client of 1280
        // without bars gives 0.5, so pixel 300 becomes 150. Without a room the scale stays 1 and
        // just the letterbox offset is subtracted.
        sx = Factor(room->Width(), static_cast<double>(cw) - 2.0 * x0);
        sy = Factor(room->Height(), static_cast<double>(ch) - 2.0 * y0);
    }
    *roomX = Trunc((static_cast<double>(x) - x0) * sx);
    *roomY = Trunc((static_cast<double>(y) - y0) * sy);
}

void GR_Window_MouseRoom(int32_t* x, int32_t* y, int32_t device) {
    *x = 0, *y = 0;
    // Devices 0 to 9 are accepted; any other gives (0, 0).
    if (device < 0 || device > 9) return;
    const int32_t wx = IO_GetPointerX(device), wy = IO_GetPointerY(device);
    // With no room there is nothing to map to, so the raw pointer position is returned, letterbox
    // offset included.
    if (Event_Room() != nullptr) {
        GR_Window_MouseToRoom(wx, wy, x, y);
    } else {
        *x = wx, *y = wy;
    }
}
int32_t GR_Window_MouseRoomX(int32_t device) {
    int32_t x, y;
    GR_Window_MouseRoom(&x, &y, device);
    return x;
}
int32_t GR_Window_MouseRoomY(int32_t device) {
    int32_t x, y;
    GR_Window_MouseRoom(&x, &y, device);
    return y;
}

int32_t GR_Window_ViewMouseX(int32_t view) {
    int32_t x0, y0, x1, y1;
    GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
    // GR_WindowView_MapMouse leaves these values alone for an invalid, inactive or empty view, so
    // the letterbox's left edge is returned then.
    int32_t rx = x0, ry = y0;
    GR_WindowView_MapMouse(view, IO_GetPointerX(0) - x0, IO_GetPointerY(0) - y0, &rx, &ry);
    return rx;
}
int32_t GR_Window_ViewMouseY(int32_t view) {
    int32_t x0, y0, x1, y1;
    GR_Window_GetAppSurfaceRect(&x0, &y0, &x1, &y1);
    // Preset as in GR_Window_ViewMouseX; here the fallback is the letterbox's top edge.
    int32_t rx = x0, ry = y0;
    GR_WindowView_MapMouse(view, IO_GetPointerX(0) - x0, IO_GetPointerY(0) - y0, &rx, &ry);
    return ry;
}
