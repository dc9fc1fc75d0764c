// Window services: full screen, position, size, caption, window colour,
// cursor, size limits, the displays' work areas, the letterbox rectangle of
// the application surface, and the window-view registry with the mapping of
// window points to room points and back.
//
// The main window itself (creation, procedure, pending sizes) is
// Graphics_DisplayM's; its WindowState carries the fields kept here (caption,
// colour, keep-aspect). The room renderer rebuilds the registry every frame
// and keeps GR_AppSurfaceInfo current.
//
// Units: window points are client pixels; room points are room pixels.
// Every float-to-int conversion here saturates at the int32 range, NaN
// giving 0.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// ---- what the room renderer owns and this module reads

// The application surface as the room renderer keeps it. One record for the
// program, owned here so the mapping works before any renderer runs; the
// renderer writes it (in use at the start of each frame's draw, the size at
// every creation or resize, the view scales where it sets them). Defaults: not
// in use, size -1, scales 1. The mouse mapping takes a size of 0 or less as
// the back buffer's, and a view scale of 0 or less as 1.
struct GR_AppSurfaceInfo {
    bool inUse = false;
    int32_t width = -1, height = -1;
    // Application-surface pixels per view-port pixel.
    float viewScaleX = 1.0f, viewScaleY = 1.0f;
};
GR_AppSurfaceInfo& GR_Window_AppSurfaceInfo();

// ---- full screen, position, size

// Nothing when on equals the state; entering saves the back-buffer size;
// the device is reset at the next frame (countdown 1).
void GR_Window_SetFullScreen(bool on);
bool GR_Window_GetFullScreen();
// Places the client area's top-left corner at (x, y) on the desktop.
void GR_Window_SetPosition(int32_t x, int32_t y);
int32_t GR_Window_GetX();
int32_t GR_Window_GetY();
// The client size read from the window now; 0 (with "GetClientRect
// failed\n" logged for the width) when it cannot be read.
int32_t GR_Window_GetClientWidth();
int32_t GR_Window_GetClientHeight();
// Records a pending client size; nothing when w or h is below 1. Schedules a
// reset (countdown 10, unless one is due next frame) unless the client
// already has that size or the game is in full screen.
void GR_Window_SetSize(int32_t w, int32_t h);
// SetPosition, SetSize, and the next windowed reset keeps the position.
void GR_Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
// The remembered windowed client size.
int32_t GR_Window_GetWidth();
int32_t GR_Window_GetHeight();
// Client-size limits for the user's resizing; 0 = none.
void GR_Window_SetMinWidth(int32_t value);
void GR_Window_SetMaxWidth(int32_t value);
void GR_Window_SetMinHeight(int32_t value);
void GR_Window_SetMaxHeight(int32_t value);

// ---- caption, colour, keep-aspect, cursor

// Keeps a UTF-8 copy (null or empty: the empty text) and shows it as the
// window's title.
void GR_Window_SetCaption(const char* caption);
// The kept caption; valid until the next SetCaption.
const char* GR_Window_GetCaption();
// colour: script colour 0x00BBGGRR; kept as 0xFF000000 | colour, which is
// what GetColour returns (the colour the room renderer clears to).
void GR_Window_SetColour(uint32_t colour);
uint32_t GR_Window_GetColour();
// Whether the application surface keeps its aspect ratio in the window
// (header flag 0x10, taken when the window is made).
void GR_Window_SetKeepAspect(bool on);
bool GR_Window_GetKeepAspect();
// cr_ constants -22..0 select a system cursor (shown at once when the
// show-cursor option is on); other constants change nothing shown. GetCursor
// returns the last constant given, whatever it was.
void GR_Window_SetCursor(int32_t constant);
int32_t GR_Window_GetCursor();
// The cursor-table index a cr_ constant selects; -1 for one outside -22..0.
int32_t GR_Window_CursorIndex(int32_t constant);

// ---- mouse

// Moves the desktop cursor to client point (x, y); only while the window has
// the focus.
void GR_Window_SetMouse(int32_t x, int32_t y);
// Pointer 0's window position (the input state's step copy).
int32_t GR_Window_MouseX();
int32_t GR_Window_MouseY();

// ---- displays

// For each display an 8-double record: numbers 4-7 its work area (left, top,
// right, bottom), numbers 0-3 the intersection of (x1, y1, x2, y2) with it
// when they overlap, else zeros. *out receives an array from
// MemoryManager::Alloc that the caller frees (null when there is no display);
// the result is the number of records.
int32_t GR_Window_GetVisibleRects(double x1, double y1, double x2, double y2, double** out);

// ---- the letterbox rectangle

// The part of the back buffer that shows the application surface, in
// back-buffer pixels: all of it without keep-aspect or while the surface is
// not in use, else the largest centred rectangle of the surface's aspect.
void GR_Window_GetAppSurfaceRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);

// ---- the window-view registry

constexpr int32_t WINDOW_VIEW_ENTRIES = 32;
// One registered view: its rectangle in the room, its port in window pixels,
// its angle in degrees, its surface id (-1: draws to the screen).
struct WindowViewEntry {
    bool active = false;
    float roomX = 0, roomY = 0, roomWidth = 0, roomHeight = 0;
    float portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    float angle = 0;
    int32_t surface = -1;
};
// Indices outside 0..31 are ignored.
void GR_WindowView_Register(int32_t index, float portX, float portY, float portWidth, float portHeight, float roomX,
                            float roomY, float roomWidth, float roomHeight, float angle, int32_t surface);
void GR_WindowView_Clear(int32_t index);
void GR_WindowView_ClearAll();
int32_t GR_WindowView_ActiveCount();
// Null for an index outside 0..31.
const WindowViewEntry* GR_WindowView_Get(int32_t index);
// Window point (relative to the letterbox origin) to room point through one
// entry; the outputs are left alone for an inactive entry or one with an
// empty port.
void GR_WindowView_MapMouse(int32_t index, int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// Room point to window point through one entry; the outputs are the room
// point rounded for an inactive entry or one with an empty room rectangle.
void GR_WindowView_MapToWindow(int32_t index, float roomX, float roomY, int32_t* x, int32_t* y);

// ---- window points to room points

// Through the visible views of the current room that draw to the screen
// (the highest-numbered whose room rectangle holds the result, else the
// lowest candidate), else by the room's scale over the letterboxed client.
void GR_Window_MouseToRoom(int32_t x, int32_t y, int32_t* roomX, int32_t* roomY);
// Pointer device 0-9's room position; (0, 0) for another device.
void GR_Window_MouseRoom(int32_t* x, int32_t* y, int32_t device);
int32_t GR_Window_MouseRoomX(int32_t device);
int32_t GR_Window_MouseRoomY(int32_t device);
// Pointer 0 through one view's entry; the letterbox origin for an inactive
// entry.
int32_t GR_Window_ViewMouseX(int32_t view);
int32_t GR_Window_ViewMouseY(int32_t view);
