// The game window, its window procedure and the display services; the
// device on it with its frame, clears, read-back, resets, start-up and
// shutdown. The window procedure is the message table of a Windows window;
// the window layer (Platform/Window) delivers its events as those messages.
//
// Thread: main thread; the procedure runs inside the message pump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Window/Window.h"


// What start-up hands this module instead of it reading start-up's globals.
struct GR_RunSettings {
    uint32_t infoFlags = 0;                // game header info flags (window creation reads them)
    bool softwareVertexProcessing = false;  // -software
    bool adapterWorkarounds = false;        // -intel
    bool noAdapterCheck = false;            // -vanillaGFX
    bool manualVsync = false;               // -manualvsync, else options.ini AlternateSyncMethod
    bool showCursorOption = true;           // game options: show the cursor
    bool fullScreenKeyOption = false;       // game options: Alt+Enter switches full screen
    bool returnGame = false;                // a switched-to game that must return to another
    std::string defaultCaption;             // the game's display name
    bool noVertexBuffers = false;           // -novb: the batcher draws from memory
    bool multiVertexBuffers = false;        // -multivb: the batcher's buffer pool
    int32_t vertexBufferMethod = -1;        // options.ini [Windows] VertexBufferMethod; -1 absent
    // The debug console's sink for the creation and reset lines; null drops
    // them (so -headless stays silent until start-up installs its console).
    void (*debugLog)(const char* text) = nullptr;
};
// One line to the debug console of the run settings.
void GR_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void GR_SetRunSettings(const GR_RunSettings& settings);
const GR_RunSettings& GR_GetRunSettings();

// Game header info flags.
enum : uint32_t {
    INFO_FULLSCREEN = 0x1,
    INFO_VSYNC = 0x2,
    INFO_SOFTWARE_VERTEX = 0x4,
    INFO_INTERPOLATE = 0x8,
    INFO_KEEP_ASPECT = 0x10,
    INFO_SHOW_CURSOR = 0x20,
    INFO_SIZEABLE = 0x40,
    INFO_BORDERLESS = 0x4000,
};

// ---- window state (one for the program)
struct WindowState {
    WindowHandle window = nullptr;
    uint32_t windowedStyle = 0;
    uint32_t fullScreenStyle = WINDOW_STYLE_POPUP;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t outerWidth = 0, outerHeight = 0;
    int32_t windowedWidth = 0, windowedHeight = 0;
    int32_t pendingWidth = -1, pendingHeight = -1;
    int32_t savedWidth = -1, savedHeight = -1;
    bool fullScreen = false;
    bool skipCentring = false;
    bool skipNextSize = true;
    bool sizing = false;
    int32_t captureCount = 0;
    uint32_t rightShiftScan = 0;
    int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    int32_t currentCursor = 0;  // cursor table index; -1 hidden
    int32_t cursorConstant = 0;
    bool firstFramePending = true;
    int32_t mouseX = 0, mouseY = 0;  // the window mouse position the input state copies
    // Kept by the window services (Graphics_Window): the caption, a UTF-8
    // copy; the window colour 0xFF000000 | script colour; keep-aspect (header
    // flag 0x10).
    std::string caption;
    uint32_t colour = 0xFF000000u;
    bool keepAspect = false;
};
WindowState& GR_WindowState();
// The 8 bytes shared by running copies: one block per process here.
extern uint8_t g_SharedWindowBlock[8];
// Frames until the device is reset; 0 none (the frame loop counts it down).
extern int32_t g_ResizeCountdown;

void GR_Window_Create(int32_t width, int32_t height);
intptr_t GR_Window_Proc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
bool GR_Window_ShowFirstFrame();
void GR_Window_PrepareForDialog();
void GR_Window_BringToFront();
void GR_Window_ApplyPendingSize();
void GR_Window_Destroy(WindowHandle window);
void GR_ShowFatalMessage(const char* text);
// The message pump: delivers waiting window events; a posted quit ends the
// game as WM_QUIT ends the frame loop.
void GR_Window_ProcessMessages();
// The client-size limits for the user's resizing (0 = none).
void GR_Window_SetSizeLimits(int32_t minWidth, int32_t maxWidth, int32_t minHeight, int32_t maxHeight);

int32_t GR_Display_GetWidth();
int32_t GR_Display_GetHeight();
int32_t GR_Display_GetFrequency();
int32_t GR_Display_GetColourDepth();
bool GR_Display_TestAll(int32_t width, int32_t height, int32_t frequency, int32_t bits);
bool GR_Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bits);
bool GR_Display_SetSize(int32_t width, int32_t height);
bool GR_Display_SetFrequency(int32_t frequency);
bool GR_Display_SetColourDepth(int32_t bits);
int32_t GR_Display_MouseX();
int32_t GR_Display_MouseY();
void GR_Display_SetMouse(int32_t x, int32_t y);
bool GR_Display_QuitSoundHardware();
void GR_Display_PostInit();

// ---- device
struct DeviceState {
    bool haveInterface = false;
    bool extended = true;  // behaves as the 9Ex interface: one pool
    bool device = false;
    int32_t backWidth = 0, backHeight = 0;
    int32_t multisample = 0;
    uint32_t swapEffect = 3;
    bool vsync = false;
    bool manualVsync = false;
    int32_t writeOnlyPool = 0;
    int32_t multisampleSupport = 0;
    int32_t renderTargetLimit = 1;
    int32_t sceneDepth = 0;
    int64_t presentTime = 0;
    // The frame's timing for fps_real: when its scene began, and 1000000 over
    // the microseconds from there to its end plus the previous present.
    uint64_t sceneStart = 0;
    float realFps = 0.0f;
    bool manualClears = false;
    bool smallBatchBuffers = false;
    int32_t adapterCount = 0;
    std::string adapterDescription;
    int32_t whiteTexture = -1;
    int32_t resets = 0;  // completed device resets (tests watch it)
    bool lastResetOk = true;
};
DeviceState& GR_DeviceState();
bool GR_D3D_HasDevice();

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t infoFlags);
bool GR_D3D_CreateDevice(WindowHandle window, int32_t width, int32_t height, uint32_t flags);
void GR_D3D_EnumerateAdapters();
void GR_D3D_DetectIntel();
void GR_D3D_SetAntialias(int32_t level);
void GR_D3D_SetVSync(bool on);
bool GR_D3D_ResetForWindowMode();
// Receives the back buffer's size when the device is made and after each
// reset that succeeded (start-up: the OS back ends' back-buffer size).
using GR_BackBufferReportFn = void (*)(int32_t width, int32_t height);
void GR_D3D_SetBackBufferReport(GR_BackBufferReportFn report);
// The result of the reset is kept as lastResetOk.
void GR_D3D_ResetDevice();
bool GR_D3D_StartFrame();
bool GR_D3D_EndFrame(bool present);
void GR_D3D_BeginScene();
void GR_D3D_EndScene();
bool GR_D3D_Present();
// colour 0xAABBGGRR; flags bit 0 target, 1 depth, 2 stencil. Only in a scene.
void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags);
bool GR_D3D_ShadersSupported();
// The screen rectangle as a new 32-bit bitmap of exactly the part read;
// null when nothing of it is visible. Bitmaps are not built here: the
// pixels come back as 0xAARRGGBB rows.
struct GR_Grab {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
bool GR_GrabScreenRect(int32_t x, int32_t y, int32_t width, int32_t height, GR_Grab* out);
uint32_t GR_GetPixel(int32_t x, int32_t y);  // 0xAABBGGRR
void GR_D3D_Finish();
void GR_D3D_ReleaseDevice();

// ---- calls out of the window procedure into input, gamepads and platform
// services, which other modules install (start-up: gameEnd); unset ones do
// nothing.
struct GR_WindowHooks {
    void (*keyDown)(int32_t key, bool repeat) = nullptr;
    void (*keyUp)(int32_t key) = nullptr;
    void (*charEvent)(uint32_t codePoint) = nullptr;
    void (*mouseDown)(int32_t button, int32_t x, int32_t y) = nullptr;
    void (*mouseUp)(int32_t button, int32_t x, int32_t y) = nullptr;
    void (*wheelUp)() = nullptr;
    void (*wheelDown)() = nullptr;
    void (*signalPause)() = nullptr;      // Platform_SignalPauseEvent
    void (*joystickRefresh)() = nullptr;  // Joystick_RefreshPresence
    void (*gamepadScan)() = nullptr;      // Gamepad_ScanXInput
    void (*gameEnd)() = nullptr;          // ZZGameEnd
};
void GR_SetWindowHooks(const GR_WindowHooks& hooks);
