// The room renderer: once a frame DrawRoom keeps the application surface,
// lets the views follow their instances, draws every visible view of the
// current room (room colour, backgrounds, instances, tiles and particle
// systems merged by depth, foregrounds, the draw events), copies the
// application surface to the back buffer, and draws the GUI layer and the
// cursor sprite. End_Frame presents.
//
// Sprites, backgrounds, particle systems, the cursor and the step counter are
// modules above this folder; start-up hands them over in RoomRendererHooks.
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"

class CInstance;
class CRoom;

// One record for the program. Sizes are pixels.
struct AppSurfaceState {
    bool enabled = true;   // application_surface_enable
    bool inUse = false;    // enabled, as copied at the start of the frame's draw
    bool autoDraw = true;  // application_surface_draw_enable
    int32_t surfaceId = kNoApplicationSurface;  // application_surface
    // -1 until the game is loaded, then the header's window size, then the
    // size of the last creation or resize; -1 again after shutdown.
    int32_t width = -1, height = -1;
    int32_t savedWidth = -1, savedHeight = -1;  // resumed when enabled again
    bool resizePending = false;
    int32_t pendingWidth = 0, pendingHeight = 0;
    // Application-surface pixels per view-port pixel.
    float viewScaleX = 1.0f, viewScaleY = 1.0f;
    int32_t currentView = 0;  // view_current: 0-7 while a view draws, else 0
    bool drawingGUI = false;  // during the GUI events
};
AppSurfaceState& GR_AppSurface();
// Copies in use, size and view scales to the window services' record (their
// mouse mapping and letterbox read it) and the GUI flag to the surfaces; the
// renderer calls it wherever it changes them.
void GR_AppSurface_Publish();

// The GUI size and maximise settings of display_set_gui_size and
// display_set_gui_maximise. A width or height of 0 or less is unset.
struct GuiState {
    int32_t width = -1, height = -1;
    bool maximise = false;
    float maxScaleX = 1.0f, maxScaleY = 1.0f;
    bool offsetXSet = false, offsetYSet = false;
    float offsetX = 0.0f, offsetY = 0.0f;
    // What GR_GUI_BuildMatrices made last: window pixels to GUI pixels
    // (the virtual keys read it).
    Matrix inverse{};
    GR_Rect visible{};  // the GUI's visible rectangle of GR_GUI_SetView
};
GuiState& GR_GUI();

// Back to the start values (start-up, shutdown): no surface, sizes -1,
// enabled, GUI unset.
void GR_AppSurface_Reset();
// The game is loaded: the surface starts at the header's window size (at
// least 1 x 1).
void GR_AppSurface_SetGameSize(int32_t width, int32_t height);
// application_surface_enable: an enabled surface saves its size first.
void GR_AppSurface_Enable(bool on);
void GR_AppSurface_SetAutoDraw(bool on);
// surface_resize of the application surface: applied at the next frame.
void GR_AppSurface_RequestResize(int32_t width, int32_t height);
int32_t GR_AppSurface_Id();
// display_set_gui_size and display_set_gui_maximise; while the GUI is drawn
// they set the GUI camera again at once.
void GR_GUI_SetSize(int32_t width, int32_t height);
void GR_GUI_SetMaximise(float xscale, float yscale, bool haveXOffset, float xoffset, bool haveYOffset,
                        float yoffset);

// What the renderer draws with that lives above this folder. Start-up fills
// it; a null member draws nothing (sprites and backgrounds then do not
// exist, there are no particle systems, the cursor is none).
struct RoomRendererHooks {
    bool (*spriteExists)(int32_t sprite) = nullptr;
    // CSprite::DrawSimple and CSprite::Draw: angle degrees, colour 0x00BBGGRR.
    void (*drawSpriteSimple)(int32_t sprite, int32_t frame, float x, float y) = nullptr;
    void (*drawSprite)(int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                       int32_t colour, float alpha) = nullptr;
    bool (*backgroundExists)(int32_t background) = nullptr;
    // CBackground::DrawTiled over the area (left, top, width, height).
    void (*drawBackgroundTiled)(int32_t background, float x, float y, float xscale, float yscale, bool htiled,
                                bool vtiled, float left, float top, float width, float height, int32_t colour,
                                float alpha) = nullptr;
    // CBackground::DrawPart of the rectangle (left, top, width, height).
    void (*drawBackgroundPart)(int32_t background, float left, float top, float width, float height, float x,
                               float y, float xscale, float yscale, int32_t colour, float alpha) = nullptr;
    // Particle systems drawn among the instances: the highest depth, the next
    // one below a depth (-1e9 or less: none), and drawing those at a depth.
    float (*particleMaxDepth)() = nullptr;
    float (*particleNextDepth)(float depth) = nullptr;
    void (*particleDrawAtDepth)(float depth) = nullptr;
    // The run state's cursor_sprite (-1 none) and step counter.
    int32_t (*cursorSprite)() = nullptr;
    int64_t (*stepCounter)() = nullptr;
    // Pointer 0's window position in client pixels.
    void (*pointerPosition)(int32_t* x, int32_t* y) = nullptr;
};
void GR_SetRoomRendererHooks(const RoomRendererHooks& hooks);
const RoomRendererHooks& GR_GetRoomRendererHooks();

// The instance whose own sprite is being drawn (the room renderer and
// draw_self set it around the call); null otherwise. The skeleton drawer
// reads it.
extern CInstance* DrawingInstance;

// ---- the frame draw and its parts (rectangles are room units)
void DrawRoom();
void DrawTheRoom(const GR_Rect& rect);
void GR_UpdateViews();
void GR_DrawInstancesTilesParticles(const GR_Rect& rect);
void GR_DrawInstancesParticles(const GR_Rect& rect);
void GR_DrawInstances(const GR_Rect& rect);
void GR_PerformDrawEvent(const GR_Rect& rect, int32_t type, int32_t subtype);
// Clears to the window colour just before the first handler when clear is
// set; true when that clear happened.
bool GR_PerformDrawEventWithClear(const GR_Rect& rect, int32_t type, int32_t subtype, bool clear);
// The surface stretched over (x, y, w, h) of the back buffer, letterboxed
// with keepAspect; filter is not used. resetStates sends the plain 2D states
// straight to the device and re-syncs the cache afterwards.
void GR_DrawAppSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect, bool filter,
                       bool resetStates);
// Room start and game load: the drawing area from the views or the room.
void GR_SetScreenSizeFromViews();

// Float to int toward zero, saturating at the int32 range; NaN gives 0.
int32_t GR_SaturateToInt(float v);

// ---- the GUI camera (window pixels, scaled by the GUI size)
void GR_GUI_Begin();
void GR_GUI_SetView();
void GR_GUI_BuildMatrices(Matrix* view, Matrix* inverse);
