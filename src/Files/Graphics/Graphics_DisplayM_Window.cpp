// The main window: creation, the window procedure, showing at the first
// frame, pending sizes, and the display services.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Window.h"

// Turns window messages into input hook calls, focus state and delayed resizes, and makes, shows
// and destroys the window they come from. Pumping messages runs the window procedure, which
// updates the one shared window state, calls whichever hooks are installed and passes most other
// messages on to the default procedure. A size change is only noted with a countdown; applying it
// is a separate call. Settings and hooks must be in place before creation and pumping, as both
// read them. Byte 1 of this block is 1 while the game has focus.
uint8_t g_SharedWindowBlock[8] = {0, 1, 0, 0, 0, 0, 0, 0};
int32_t g_ResizeCountdown = 0;

namespace {
WindowState g_W;
GR_RunSettings g_Settings;
GR_WindowHooks g_Hooks;

// Passes the text as an argument, so a percent sign in it is not read as a format.
void Log(const char* text) { GR_Log("%s", text); }

constexpr int32_t VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_F4 = 115, VK_RETURN = 13;
constexpr int32_t VK_LSHIFT = 160, VK_RSHIFT = 161;

// The cast to 16 bits restores the sign: a low word of 0xFFFB gives -5, not 65531.
int32_t LowSigned(intptr_t l) { return static_cast<int16_t>(l & 0xFFFF); }
int32_t HighSigned(intptr_t l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }

void KeyDown(int32_t key, bool repeat) {
    if (g_Hooks.keyDown) g_Hooks.keyDown(key, repeat);
}
void KeyUp(int32_t key) {
    if (g_Hooks.keyUp) g_Hooks.keyUp(key);
}

// Unpacks the key bits of lParam: bit 30 says the key was already down, bit 24 marks the extended
// key, bits 16 to 23 hold the scan code. Alt, Ctrl and Shift are sent twice, first as the general
// key and then as the left or right one, so a check for either code works.
void KeyMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool repeat = (lParam & (intptr_t{1} << 30)) != 0;
    const bool extended = (lParam & (intptr_t{1} << 24)) != 0;
    const uint32_t scan = static_cast<uint32_t>((lParam >> 16) & 0xFF);
    const int32_t key = static_cast<int32_t>(wParam);
    auto send = [&](int32_t k) {
        if (down)
            KeyDown(k, repeat);
        else
            KeyUp(k);
    };
    if (key == VK_MENU) {
        send(VK_MENU);
        // The extended bit tells right from left: right Alt sends 18 then 165, left Alt 18 then
        // 164.
        send(extended ? 165 : 164);
    } else if (key == VK_CONTROL) {
        send(VK_CONTROL);
        send(extended ? 163 : 162);
    } else if (key == VK_SHIFT) {
        send(VK_SHIFT);
        if (down) {
            // Shift's side is not taken from the extended bit, so the live key state is asked. The
            // scan code is kept because on release the key is no longer held and the state could
            // not tell the side.
            if (Window_GetKeyState(VK_RSHIFT)) {
                g_W.rightShiftScan = scan;
                send(VK_RSHIFT);
            } else {
                send(VK_LSHIFT);
            }
        } else {
            // With 54 stored at the press, a release with scan code 54 sends 161 and one with 42
            // sends 160.
            send(scan == g_W.rightShiftScan ? VK_RSHIFT : VK_LSHIFT);
        }
    } else {
        // WM_SYSKEYDOWN comes while Alt is held, so this is Alt+F4. The key itself is still sent
        // afterwards.
        if (g_Settings.returnGame && message == WM_SYSKEYDOWN && key == VK_F4) {
            if (g_Hooks.gameEnd)
                g_Hooks.gameEnd();
        }
        send(key);
    }
}

// Capture starts with the first button held and lasts until the last is let go, so a drag that
// leaves the window still gets its release.
void ButtonDown(WindowHandle window, int32_t button, intptr_t lParam) {
    if (++g_W.captureCount == 1) Window_SetCapture(window, true);
    // Signed, as moves are: a press left of or above the window is negative.
    if (g_Hooks.mouseDown) g_Hooks.mouseDown(button, LowSigned(lParam), HighSigned(lParam));
}
void ButtonUp(WindowHandle window, int32_t button, intptr_t lParam) {
    // A release whose press was never counted would take the count below zero and stop the next
    // press from capturing, hence the reset to 0.
    if (--g_W.captureCount <= 0) {
        g_W.captureCount = 0;
        Window_SetCapture(window, false);
    }
    if (g_Hooks.mouseUp) g_Hooks.mouseUp(button, LowSigned(lParam), HighSigned(lParam));
}

// Each call sets the countdown back to 10, so a run of size changes ends in one reset after the
// last of them. A negative width means there is no size to apply.
void StartReset(int32_t w, int32_t h) {
    g_W.skipCentring = true;
    g_W.pendingWidth = w;
    g_W.pendingHeight = h;
    g_ResizeCountdown = 10;
}

}  // namespace

void GR_SetRunSettings(const GR_RunSettings& settings) { g_Settings = settings; }

void GR_Log(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_Settings.debugLog) g_Settings.debugLog(text);
}
const GR_RunSettings& GR_GetRunSettings() { return g_Settings; }
void GR_SetWindowHooks(const GR_WindowHooks& hooks) { g_Hooks = hooks; }
WindowState& GR_WindowState() { return g_W; }

void GR_Window_SetSizeLimits(int32_t minWidth, int32_t maxWidth, int32_t minHeight, int32_t maxHeight) {
    g_W.minWidth = minWidth, g_W.maxWidth = maxWidth, g_W.minHeight = minHeight, g_W.maxHeight = maxHeight;
}

void GR_Window_Create(int32_t width, int32_t height) {
    // The header's size as the window can have it: a client of no size (or a
    // negative one, from a damaged header) is one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const uint32_t flags = g_Settings.infoFlags;
    const WindowState keep = g_W;
    // Everything returns to its defaults, including size limits set earlier, so limits must be set
    // after creation. Only the first-frame flag is carried over.
    g_W = WindowState{};
    g_W.firstFramePending = keep.firstFramePending;
    g_W.keepAspect = (flags & INFO_KEEP_ASPECT) != 0;
    int32_t dw = 0, dh = 0;
    Window_GetDisplaySize(&dw, &dh);
    // The window manager draws the frame outside the client area, so the
    // caption and frame allowance is 0 here.
    const int32_t allowance = 0;
    // The client area is cut to the display, while the windowed size below keeps the full request.
    // Asking for 1920x1200 on a 1366x768 display gives a 1366x768 client and a windowed size of
    // 1920x1200. The outer maximum keeps one pixel even if the display size reads as 0.
    g_W.clientWidth = g_W.outerWidth = std::max(std::min(width, dw), 1);
    g_W.clientHeight = g_W.outerHeight = std::max(std::min(height, dh - allowance), 1);
    g_W.windowedStyle = (flags & INFO_BORDERLESS) ? uint32_t{WINDOW_STYLE_POPUP}
                        : (flags & INFO_SIZEABLE) ? uint32_t{WINDOW_STYLE_SIZEABLE}
                                                   : 0u;
    const bool full = (flags & INFO_FULLSCREEN) != 0;
    const uint32_t style = full ? WINDOW_STYLE_POPUP : g_W.windowedStyle;
    g_W.windowedWidth = width;
    g_W.windowedHeight = height;
    // Centres the window: 640x480 on a 1920x1080 display is placed at 640, 300.
    const int32_t x = (dw - g_W.clientWidth) / 2, y = (dh - g_W.clientHeight) / 2;
    Log("AdjustWindowRectEx\n");
    Log("RegisterClassEx\n");
    // Set before the window exists, so any message raised during creation already has its
    // procedure.
    Window_SetProc(GR_Window_Proc);
    // The quit posted when the last window was destroyed (a restart after a
    // game switch) must not end the new run.
    Window_ClearQuit();
    Log("CreateWindowEx\n");
    g_W.window = Window_Create(x, y, g_W.clientWidth, g_W.clientHeight, style, full);
    // The handle stays null on failure, which the later window calls test for before using it.
    if (!g_W.window) {
        Log("Failed to create mainwindow\n");
        return;
    }
    GR_Window_SetCaption(g_Settings.defaultCaption.c_str());
    if ((flags & INFO_SHOW_CURSOR) && g_Settings.showCursorOption) {
        g_W.currentCursor = 0;
        g_W.cursorConstant = 0;
    } else {
        g_W.currentCursor = -1;
        g_W.cursorConstant = -1;
    }
    Window_SetSystemCursor(g_W.currentCursor);
}

// Breaking out of the switch hands the message on to the default procedure; returning ends its
// handling here.
intptr_t GR_Window_Proc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case WM_DESTROY:
            std::fill(g_SharedWindowBlock + 4, g_SharedWindowBlock + 8, 0);
            Window_PostQuit();
            break;
        case WM_SIZE:
            // During a drag the sizes are ignored, since WM_EXITSIZEMOVE starts a single reset at
            // the end.
            if (g_W.sizing || g_W.fullScreen) break;
            if (wParam == SIZE_MAXIMIZED || wParam == SIZE_RESTORED) {
                // The first size message after creation is swallowed and starts no reset.
                if (g_W.skipNextSize) {
                    g_W.skipNextSize = false;
                } else {
                    // Width is the low word and height the high one: 0x01E00280 is 640x480. A
                    // width of 0 is turned into the "no size" pair.
                    const int32_t w = static_cast<int32_t>(lParam & 0xFFFF), h = static_cast<int32_t>((lParam >> 16) & 0xFFFF);
                    if (w == 0)
                        StartReset(-1, -1);
                    else
                        StartReset(w, h);
                }
            }
            break;
        case WM_ACTIVATE:
            // Pauses only when the window is being deactivated (low word 0) and lParam names no
            // other window as taking over.
            if ((wParam & 0xFFFF) == 0 && lParam == 0 && g_Hooks.signalPause) g_Hooks.signalPause();
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            g_SharedWindowBlock[1] = message == WM_SETFOCUS ? 1 : 0;
            return 0;
        case WM_CLOSE:
            // Destroying the window leads to WM_DESTROY, which posts the quit that the message
            // pump turns into the end of the game.
            GR_Window_Destroy(window);
            return 0;
        case WM_ACTIVATEAPP:
            g_SharedWindowBlock[1] = wParam != 0 ? 1 : 0;
            break;
        case WM_SETCURSOR:
            // Hit code 1 is the client area; over the frame the default procedure picks the
            // cursor. Returning 1 stops it from replacing the one set here.
            if ((lParam & 0xFFFF) == 1) {
                Window_SetSystemCursor(g_Settings.showCursorOption ? g_W.currentCursor : -1);
                return 1;
            }
            break;
        case WM_GETMINMAXINFO:
            if (g_W.clientWidth > 0 && lParam != 0) {
                auto* info = reinterpret_cast<WindowMinMaxInfo*>(lParam);
                // The limits are for the client area but the system wants outer sizes, so the
                // frame's share is added. A limit of 0 leaves the system's value alone.
                const int32_t ew = g_W.outerWidth - g_W.clientWidth, eh = g_W.outerHeight - g_W.clientHeight;
                if (g_W.minWidth > 0) info->minTrackWidth = g_W.minWidth + ew;
                if (g_W.minHeight > 0) info->minTrackHeight = g_W.minHeight + eh;
                if (g_W.maxWidth > 0) info->maxTrackWidth = g_W.maxWidth + ew;
                if (g_W.maxHeight > 0) info->maxTrackHeight = g_W.maxHeight + eh;
            }
            break;
        case WM_NCACTIVATE:
            // Covers a title bar turning active while the block still says unfocused: the flag is
            // set and keyboard focus is asked for.
            if (g_SharedWindowBlock[1] == 0 && wParam == 1) {
                g_SharedWindowBlock[1] = 1;
                Window_SetFocus(window);
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            KeyMessage(message, wParam, lParam);
            return 0;
        case WM_CHAR:
            if (g_Hooks.charEvent) g_Hooks.charEvent(static_cast<uint32_t>(wParam));
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of wParam are reserved for the system, so they are masked off
            // before comparing. For SC_KEYMENU lParam holds the character typed with Alt, here
            // Enter.
            if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == VK_RETURN && g_Settings.fullScreenKeyOption)
                GR_Window_SetFullScreen(!g_W.fullScreen);
            break;
        case WM_MOUSEMOVE:
            g_W.mouseX = LowSigned(lParam);
            g_W.mouseY = HighSigned(lParam);
            break;
        case WM_LBUTTONDOWN:
            ButtonDown(window, 1, lParam);
            break;
        case WM_RBUTTONDOWN:
            ButtonDown(window, 2, lParam);
            break;
        case WM_MBUTTONDOWN:
            ButtonDown(window, 3, lParam);
            break;
        case WM_LBUTTONUP:
        // Releases over the frame count too, or the capture count would stay raised.
        case WM_NCLBUTTONUP:
            ButtonUp(window, 1, lParam);
            break;
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
            ButtonUp(window, 2, lParam);
            break;
        case WM_MBUTTONUP:
        case WM_NCMBUTTONUP:
            ButtonUp(window, 3, lParam);
            break;
        case WM_MOUSEWHEEL: {
            // The delta is signed, and one message makes one hook call whatever its size: 240
            // calls wheelUp once.
            const int32_t delta = static_cast<int16_t>((wParam >> 16) & 0xFFFF);
            if (delta > 0 && g_Hooks.wheelUp) g_Hooks.wheelUp();
            if (delta < 0 && g_Hooks.wheelDown) g_Hooks.wheelDown();
            return 0;
        }
        case WM_SIZING:
            g_W.sizing = true;
            return 0;
        case WM_EXITSIZEMOVE:
            // Moving the window ends with this message too, but without WM_SIZING before it, so a
            // plain move resets nothing. The floor of 1 keeps the pending width from reading as
            // "no size".
            if (g_W.sizing) {
                g_W.sizing = false;
                StartReset(std::max(g_W.clientWidth, 1), std::max(g_W.clientHeight, 1));
            }
            return 0;
        case WM_DEVICECHANGE:
            if (g_Hooks.joystickRefresh) g_Hooks.joystickRefresh();
            if (g_Hooks.gamepadScan) g_Hooks.gamepadScan();
            break;
        default:
            break;
    }
    return Window_DefaultProc(window, message, wParam, lParam);
}

void GR_Window_ProcessMessages() {
    Window_PumpMessages();
    if (Window_QuitPosted()) {
        // Cleared before the hook runs, so the next pump does not end the game a second time.
        Window_ClearQuit();
        if (g_Hooks.gameEnd)
            g_Hooks.gameEnd();
    }
}

// Returns true only for the call that uses up the pending flag, which is cleared even when there
// is no window to show.
bool GR_Window_ShowFirstFrame() {
    if (!g_W.firstFramePending) return false;
    if (g_W.window) {
        Window_Show(g_W.window, true);
        const int pumps = (g_Settings.infoFlags & INFO_BORDERLESS) ? 1 : 10;
        for (int i = 0; i < pumps; ++i) GR_Window_ProcessMessages();
    }
    g_W.firstFramePending = false;
    return true;
}

void GR_Window_PrepareForDialog() {
    GR_Window_ShowFirstFrame();
    if (!g_W.fullScreen) return;
    g_W.fullScreen = false;
    // With a frame open, it is closed without being presented, the device is reset between frames,
    // and a new frame is opened so the caller can go on drawing.
    if (GR_DeviceState().sceneDepth == 1) {
        GR_D3D_EndFrame(false);
        GR_D3D_ResetForWindowMode();
        GR_D3D_StartFrame();
    } else {
        GR_D3D_ResetForWindowMode();
    }
}

void GR_Window_BringToFront() {
    if (!g_W.window) return;
    Window_Show(g_W.window, true);
    Window_Raise(g_W.window);
}

void GR_Window_ApplyPendingSize() {
    // Full screen, a negative pending width or a lost window each leave the size as it is.
    if (g_W.fullScreen || g_W.pendingWidth < 0 || !g_W.window) return;
    int32_t x, y, w, h;
    // Read for the position only, so the resize keeps the window where it stands.
    if (!Window_GetRect(g_W.window, &x, &y, &w, &h)) return;
    Window_SetRect(g_W.window, x, y, g_W.pendingWidth, g_W.pendingHeight);
    GR_SetScreenSize(g_W.pendingWidth, g_W.pendingHeight);
}

void GR_Window_Destroy(WindowHandle window) {
    if (!window) return;
    // The handle is forgotten before the window goes, so code run by the destruction messages
    // finds null, not a dying window.
    if (window == g_W.window) g_W.window = nullptr;
    Window_Destroy(window);
}

void GR_ShowFatalMessage(const char* text) {
    // Written to stderr first, so the text is already out while the box waits or if it cannot be
    // shown.
    std::fprintf(stderr, "%s\n", text);
    Window_MessageBox(text, g_W.caption.c_str(), false);
}

// ---------------------------------------------------------------- display services

int32_t GR_Display_GetWidth() {
    int32_t w = 0, h = 0;
    Window_GetDisplaySize(&w, &h);
    return w;
}
int32_t GR_Display_GetHeight() {
    int32_t w = 0, h = 0;
    Window_GetDisplaySize(&w, &h);
    return h;
}
int32_t GR_Display_GetFrequency() {
    int32_t w, h, r, b;
    // Gives -1 when the mode cannot be read; the colour depth does the same.
    return Window_GetDisplayMode(&w, &h, &r, &b) ? r : -1;
}
int32_t GR_Display_GetColourDepth() {
    int32_t w, h, r, b;
    return Window_GetDisplayMode(&w, &h, &r, &b) ? b : -1;
}
bool GR_Display_TestAll(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
    // The last argument asks for a test only; GR_Display_SetAll passes false to make the change.
    return Window_ChangeDisplayMode(width, height, frequency, bits, true);
}
bool GR_Display_SetAll(int32_t width, int32_t height, int32_t frequency, int32_t bits) {
    return Window_ChangeDisplayMode(width, height, frequency, bits, false);
}
// This and the next two setters pass 0 for each value they are not meant to change.
bool GR_Display_SetSize(int32_t width, int32_t height) { return GR_Display_SetAll(width, height, 0, 0); }
bool GR_Display_SetFrequency(int32_t frequency) { return GR_Display_SetAll(0, 0, frequency, 0); }
bool GR_Display_SetColourDepth(int32_t bits) { return GR_Display_SetAll(0, 0, 0, bits); }
int32_t GR_Display_MouseX() {
    int32_t x, y;
    Window_GetGlobalMouse(&x, &y);
    return x;
}
int32_t GR_Display_MouseY() {
    int32_t x, y;
    Window_GetGlobalMouse(&x, &y);
    return y;
}
void GR_Display_SetMouse(int32_t x, int32_t y) {
    // Moves the pointer only while the game has focus, so it is not pulled away from another
    // program.
    if (g_SharedWindowBlock[1] == 1) Window_WarpGlobalMouse(x, y);
}
bool GR_Display_QuitSoundHardware() { return true; }
void GR_Display_PostInit() {}
