// Window layer, sdl back end. The interface is in Platform/Window/Window.h.
#include "Platform/Window/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Window/sdl/Dialogs.h"
#include "Platform/Window/sdl/Keys.h"
#include "Platform/Window/sdl/WindowX11.h"

namespace {

// SDL's message boxes need a display server; without one the caller logs only.
bool HaveDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// SDL hands back the pressed button's id, so these must differ from one another and from -1, its
// answer for a box closed without a button.
enum ButtonId { kAbort = 3, kIgnore = 4, kCopy = 1063, kClear = 1064 };

}  // namespace

int Window_ShowErrorDialog(const char* text, bool allowIgnore) {
    if (!HaveDisplay()) return -1;
    std::string shown = text ? text : "";
    SDL_MessageBoxButtonData buttons[4];
    // Counts the buttons in use, 4 with Ignore and 3 without, so leaving Ignore out makes no gap
    // in the array.
    int n = 0;
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAbort, "Abort"};
    if (allowIgnore) buttons[n++] = {0, kIgnore, "Ignore"};
    buttons[n++] = {0, kCopy, "Copy"};
    // Escape presses Clear and Return presses Abort, so neither key can choose Ignore by accident.
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kClear, "Clear"};
    // Copy and Clear keep the dialog open: it is shown again until Abort or Ignore.
    for (;;) {
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_ERROR;
        data.title = "Code Error";
        // Fetched anew each round, because Clear changes the string.
        data.message = shown.c_str();
        data.numbuttons = n;
        data.buttons = buttons;
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
        switch (pressed) {
            case kAbort:
                return 1;
            case kIgnore:
                return 0;
            case kCopy:
                // The blank that Clear leaves is not copied, so Copy after Clear keeps what the
                // clipboard already holds.
                if (!shown.empty() && shown != " ") SDL_SetClipboardText(shown.c_str());
                break;
            case kClear:
                shown.assign(1, ' ');
                break;
            default:  // closed without a button: the safe answer
                return 1;
        }
    }
}

bool Window_MessageBox(const char* text, const char* caption, bool topMost) {
    (void)topMost;  // SDL's boxes are modal and raised by the window manager
    if (!HaveDisplay()) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption ? caption : "", text ? text : "", nullptr) == 0;
}

namespace {

// While null, Send hands messages to Window_DefaultProc.
WindowProcFn g_proc = nullptr;
SDL_Window* g_window = nullptr;  // the one game window
// A flag, not a count: posting twice is the same as once, and it stays set until Window_ClearQuit.
bool g_quit = false;
// Set by VideoUp once SDL's video runs. Calls that should not start video themselves test this
// instead of calling VideoUp.
bool g_videoUp = false;

// Which keys are down, by VK code with the sides 160-165: the message shaping
// and Window_GetKeyState read it. The input state itself is the engine's.
struct KeyState {
    bool down = false;
};
KeyState g_keys[256];
// Written by Window_Show at once and by SDL's shown and hidden events later.
bool g_shown = false;
// The limits last applied to the window, so that an unchanged answer costs no SDL calls. All 0
// means no limits yet.
WindowMinMaxInfo g_limits{};
// Made on first use by Window_SetSystemCursor and freed with the window.
SDL_Cursor* g_cursors[15] = {};

// Starts SDL's video on first need. Success is remembered but failure is not, so a later call
// tries again from the start.
bool VideoUp() {
    if (g_videoUp) return true;
    // No display server: SDL's offscreen driver still gives a real GL
    // context (EGL, no window system), so the game runs without a screen.
    // A named X display is the only one tried: left to itself SDL passes an
    // X server that does not answer and ends on the offscreen driver, and the
    // game would run with no window for anyone to see.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A driver named in the environment wins: it turns off both hints below and the retries.
    const bool chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    const bool onlyX11 = !chosen && x11 && *x11 && !(wayland && *wayland);
    if (!HaveDisplay() && !chosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (onlyX11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    int status = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // An X server started beside the game may not take connections yet, and
    // a busy one can refuse a connection now and then: the display gets a few
    // more tries over five seconds before start-up gives up.
    for (int tries = 0; status != 0 && onlyX11 && tries < 20; ++tries) {
        // Said once, on the first of the 20 rounds; 20 waits of 250 ms make up the five seconds.
        if (tries == 0) std::fprintf(stderr, "The display \"%s\" does not answer yet; trying again\n", x11);
        SDL_Delay(250);
        status = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (status != 0) {
        if (onlyX11)
            std::fprintf(stderr, "Cannot open the display \"%s\": no X server answers there (%s)\n", x11,
                         SDL_GetError());
        else
            std::fprintf(stderr, "Cannot start the video system: %s\n", SDL_GetError());
        return false;
    }
    g_videoUp = true;
    return true;
}

// The one way messages reach the procedure. It runs before Send returns and may destroy the
// window, so g_window can be null afterwards.
intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (g_proc) return g_proc(g_window, message, wParam, lParam);
    return Window_DefaultProc(g_window, message, wParam, lParam);
}

// Packs two signed 16-bit values into the low 32 bits: (-1, 2) gives 0x0002FFFF. The receiver must
// sign-extend each half to get negative coordinates back.
intptr_t XY(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// The range check keeps the index inside g_keys and drops vk 0, which means no key.
void SetKey(int32_t vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    g_keys[vk].down = down;
}

void ApplyLimits(const WindowMinMaxInfo& info) {
    if (!g_window) return;
    // AskLimits runs on each pump with a window, so the same answer stops here. The bytes can be
    // compared because the struct is four int32_t without padding.
    if (std::memcmp(&info, &g_limits, sizeof info) == 0) return;
    g_limits = info;
    int32_t fw = 0, fh = 0;
    Window_GetFrameExtra(g_window, &fw, &fh);
    // Limits arrive as outer sizes, while SDL wants client sizes, so the frame is taken off: 800
    // with a 16 pixel frame gives 784. The result is at least 1, and a limit of 0 becomes none,
    // which is 1 for the minimum and 16384 for the maximum.
    auto client = [](int32_t track, int32_t frame, int32_t none) { return track > 0 ? std::max(1, track - frame) : none; };
    SDL_SetWindowMinimumSize(g_window, client(info.minTrackWidth, fw, 1), client(info.minTrackHeight, fh, 1));
    SDL_SetWindowMaximumSize(g_window, client(info.maxTrackWidth, fw, 16384), client(info.maxTrackHeight, fh, 16384));
}

void AskLimits() {
    // Zeroed first, so a procedure that leaves it alone asks for no limits. It lives on the stack:
    // the pointer is good only during the Send.
    WindowMinMaxInfo info{};
    Send(WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
    ApplyLimits(info);
}

// Turns one SDL key event into one key message, plus a WM_CHAR for a few control keys. g_keys is
// updated before the message goes out, so Window_GetKeyState answers with the new state inside the
// procedure.
void KeyEvent(const SDL_KeyboardEvent& e) {
    const bool down = e.type == SDL_KEYDOWN;
    const KeyCode k = Keys_FromScancode(e.keysym.scancode, (SDL_GetModState() & KMOD_NUM) != 0);
    if (k.vk == 0) return;
    // Must be read before SetKey overwrites the state. The generic key counts too, so pressing one
    // Shift while the other is held also sets bit 30.
    const bool wasDown = g_keys[k.vk].down || (k.side && g_keys[k.side].down);
    // The side key's state first: the procedure asks for it while handling
    // the generic key.
    if (k.side) SetKey(k.side, down);
    // The partner of each side key: 160 with 161, 162 with 163, 164 with 165; 0 for a key without
    // sides.
    const int32_t otherSide = k.side == 160 ? 161 : k.side == 161 ? 160 : k.side == 162 ? 163 : k.side == 163 ? 162
                              : k.side == 164 ? 165 : k.side == 165 ? 164 : 0;
    // The generic key stays down until both sides are up: releasing 160 while 161 is held leaves
    // it down.
    SetKey(k.vk, down || (otherSide && g_keys[otherSide].down));
    // VK 18 is Alt. Its own event counts as well, because on release its state has already been
    // cleared above.
    const bool alt = g_keys[18].down || k.vk == 18;
    uint32_t message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    if (!down && k.vk == 18) message = WM_SYSKEYUP;
    // Repeat count 1 in the low word, scan code from bit 16, extended flag in bit 24: scan 0x1D on
    // an extended key gives 0x011D0001.
    intptr_t lParam = 1 | (static_cast<intptr_t>(k.scan) << 16) | (k.extended ? intptr_t{1} << 24 : 0);
    if (down && (e.repeat || wasDown)) lParam |= intptr_t{1} << 30;
    // A release has bit 30 (was down) and bit 31 (going up) set.
    if (!down) lParam |= (intptr_t{1} << 30) | (intptr_t{1} << 31);
    if (alt) lParam |= intptr_t{1} << 29;
    Send(message, static_cast<uintptr_t>(k.vk), lParam);
    // The control characters a Windows message loop makes from key presses;
    // printable text arrives as text input.
    if (down && !alt && (k.vk == 8 || k.vk == 9 || k.vk == 13 || k.vk == 27))
        Send(WM_CHAR, static_cast<uintptr_t>(k.vk), lParam);
}

// Decodes SDL's UTF-8 text and sends one WM_CHAR per code point: the bytes C3 A9 become 0x03 << 6
// | 0x29, which is 0xE9.
void TextEvent(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = *p;
        int extra = 0;
        // The lead byte tells how many bytes follow. The highest test comes first, because a byte
        // of 0xF0 or more would pass the lower two as well.
        if (cp >= 0xF0) cp &= 0x07, extra = 3;
        else if (cp >= 0xE0) cp &= 0x0F, extra = 2;
        else if (cp >= 0xC0) cp &= 0x1F, extra = 1;
        ++p;
        // Stops at the first byte that is not a continuation byte. The closing zero is none, so a
        // cut-off sequence does not run past the end of the text.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*p++ & 0x3F);
        Send(WM_CHAR, cp, 1);
    }
}

void MouseButton(const SDL_MouseButtonEvent& e) {
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message = 0;
    switch (e.button) {
        case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
        // Further buttons, such as the side buttons, give no message.
        default: return;
    }
    Send(message, 0, XY(e.x, e.y));
}

void WindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // SDL sends this event for sizes set by the program as well as by the user. The
            // SDL_WINDOWEVENT_RESIZED that can follow it is left to the default case, or the
            // procedure would get WM_SIZE twice.
            Send(WM_SIZE, (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 XY(e.data1, e.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // A minimized window reports a size of 0 by 0, so the procedure must look at wParam
            // before using the size.
            Send(WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // One SDL event becomes four messages, from the program inwards: application, frame,
            // window, then keyboard focus.
            Send(WM_ACTIVATEAPP, 1, 0);
            Send(WM_NCACTIVATE, 1, 0);
            Send(WM_ACTIVATE, 1, 0);
            Send(WM_SETFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Losing focus undoes the activation from the window outwards; WM_KILLFOCUS still
            // comes last.
            Send(WM_ACTIVATE, 0, 0);
            Send(WM_NCACTIVATE, 0, 0);
            Send(WM_ACTIVATEAPP, 0, 0);
            Send(WM_KILLFOCUS, 0, 0);
            break;
        case SDL_WINDOWEVENT_ENTER:
            // Sent when the pointer enters the window, not on each mouse move.
            Send(WM_SETCURSOR, 0, 1);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // Only asks: the window stays until the procedure, or Window_DefaultProc, destroys it.
            Send(WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_SHOWN:
            g_shown = true;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            g_shown = false;
            break;
        default:
            break;
    }
}

void Dispatch(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            KeyEvent(e.key);
            break;
        case SDL_TEXTINPUT:
            TextEvent(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            Send(WM_MOUSEMOVE, 0, XY(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            MouseButton(e.button);
            break;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports its steps with the sign turned round. Turning it back keeps
            // positive as away from the user.
            const int32_t dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            // The cast to 16 bits keeps the sign for the high word: one notch back is -120, so
            // wParam is 0xFF880000. Purely sideways scrolling has a y of 0 and sends nothing.
            if (dy != 0) Send(WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(dy * 120)) << 16, 0);
            break;
        }
        case SDL_WINDOWEVENT:
            WindowEvent(e.window);
            break;
        case SDL_QUIT:
            // A quit request reaches the procedure as a close request, not through g_quit. Without
            // a window it is dropped.
            if (g_window) Send(WM_CLOSE, 0, 0);
            break;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            // SDL can report one gamepad both as a joystick and as a controller, so the procedure
            // may get this message more than once for a single plug-in.
            Send(WM_DEVICECHANGE, 7, 0);
            break;
        default:
            break;
    }
}

}  // namespace

bool Window_IsVisible() { return g_window && g_shown; }

// ---- the game window
void Window_SetProc(WindowProcFn proc) { g_proc = proc; }

// Stores the new window in g_window, which holds just one, so an earlier window has to be
// destroyed before this is called.
WindowHandle Window_Create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style, bool fullScreen) {
    if (!VideoUp()) return nullptr;
    // OpenGL is asked for at creation so that a GL context can be made for the window. It stays
    // hidden until Window_Show.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style & WINDOW_STYLE_SIZEABLE) flags |= SDL_WINDOW_RESIZABLE;
    if (style & WINDOW_STYLE_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    // This kind of full screen covers the desktop in its present mode and does not switch the
    // display mode.
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    g_window = SDL_CreateWindow("", x, y, width, height, flags);
    if (!g_window) {
        std::fprintf(stderr, "Cannot create the game window: %s\n", SDL_GetError());
        return nullptr;
    }
    g_shown = false;
    // Forgets the limits of an earlier window. Otherwise the same answer would look already
    // applied and the new window would get none.
    g_limits = WindowMinMaxInfo{};
    // Without text input started, SDL sends no SDL_TEXTINPUT and TextEvent would have nothing to
    // turn into WM_CHAR.
    SDL_StartTextInput();
    return g_window;
}

void Window_Destroy(WindowHandle window) {
    // Null, a foreign handle and a handle already destroyed are ignored.
    if (!window || window != g_window) return;
    // Goes out while the window still exists, so the procedure can use the handle for its
    // clean-up.
    Send(WM_DESTROY, 0, 0);
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    g_shown = false;
    // Emptied slots are filled again on demand when a later window sets a cursor.
    for (SDL_Cursor*& c : g_cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
}

intptr_t Window_DefaultProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_CLOSE) Window_Destroy(window);
    return 0;
}

namespace {

// Holds the VK code alone. Scan code and extended flag are looked up at delivery, because they
// depend on NumLock then.
struct PostedKey {
    int32_t vk;
    bool down;
};
std::vector<PostedKey> g_posted;  // Window_PostKey's messages, oldest first

void DeliverPosted() {
    std::vector<PostedKey> now;
    // The queue is taken over whole before any message is sent. A key posted by the procedure
    // meanwhile lands in the emptied g_posted and waits for the next pump, and the loop's vector
    // is not changed under it.
    now.swap(g_posted);
    for (const PostedKey& p : now) {
        const KeyCode k = Keys_FromVirtualKey(p.vk, Window_GetNumLock());
        // Needs no range check, as Window_PostKey lets in only 1 to 254.
        const bool wasDown = g_keys[p.vk].down;
        // Only the posted code changes: unlike KeyEvent, this does not carry a side key over to
        // its generic key. A posted press stays down until a release of the same key.
        SetKey(p.vk, p.down);
        intptr_t lParam = 1 | (static_cast<intptr_t>(k.scan) << 16) | (k.extended ? intptr_t{1} << 24 : 0);
        if (p.down && wasDown) lParam |= intptr_t{1} << 30;
        if (!p.down) lParam |= (intptr_t{1} << 30) | (intptr_t{1} << 31);
        Send(p.down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(p.vk), lParam);
    }
}

}  // namespace

void Window_PostKey(int32_t vk, bool down) {
    if (vk >= 1 && vk <= 254) g_posted.push_back({vk, down});
}
bool Window_GetNumLock() { return (SDL_GetModState() & KMOD_NUM) != 0; }
void Window_SetNumLock(bool on) {
    // Read first so that the other modifiers survive; only the NumLock bit changes.
    const SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}
bool Window_GetAsyncKeyState(int32_t vk) {
    if (vk == 1 || vk == 2 || vk == 4) {
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        // The numbering differs: VK 2 is right and 4 is middle, while SDL counts middle as 2 and
        // right as 3.
        const int button = vk == 1 ? SDL_BUTTON_LEFT : vk == 2 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
        return (buttons & SDL_BUTTON(button)) != 0;
    }
    if (vk <= 0 || vk > 255) return false;
    int count = 0;
    // SDL's own array, not to be freed. It changes as SDL gathers events, before Dispatch handles
    // them, so it can be ahead of g_keys.
    const Uint8* state = SDL_GetKeyboardState(&count);
    return state != nullptr && Keys_IsDown(vk, state, count, Window_GetNumLock());
}

void Window_PumpMessages() {
    // Dialog answers and posted keys need no video, so they are delivered before the check that
    // leaves when video is not up.
    Dialogs_Poll();
    DeliverPosted();
    if (!g_videoUp) return;
    // Tested here because a done function or a posted key may just have destroyed the window.
    if (g_window) AskLimits();
    SDL_Event e;
    while (SDL_PollEvent(&e)) Dispatch(e);
}
void Window_PostQuit() { g_quit = true; }
bool Window_QuitPosted() { return g_quit; }
void Window_ClearQuit() { g_quit = false; }

void Window_Show(WindowHandle window, bool shown) {
    if (!window) return;
    if (shown) {
        SDL_ShowWindow(static_cast<SDL_Window*>(window));
    } else {
        SDL_HideWindow(static_cast<SDL_Window*>(window));
    }
    // Set without waiting for SDL's event, so Window_IsVisible is right before the next pump.
    g_shown = shown;
}
void Window_Raise(WindowHandle window) {
    if (window) SDL_RaiseWindow(static_cast<SDL_Window*>(window));
}
void Window_SetFocus(WindowHandle window) {
    if (window) SDL_SetWindowInputFocus(static_cast<SDL_Window*>(window));
}
bool Window_HasKeyboardFocus(WindowHandle window) {
    // SDL answers null when none of its windows has the focus, so a null handle would match
    // without the first test.
    return window != nullptr && SDL_GetKeyboardFocus() == static_cast<SDL_Window*>(window);
}
void Window_SetRect(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!window) return;
    SDL_SetWindowPosition(static_cast<SDL_Window*>(window), x, y);
    SDL_SetWindowSize(static_cast<SDL_Window*>(window), width, height);
}
void Window_SetPosition(WindowHandle window, int32_t x, int32_t y) {
    // SDL places the client area; the window manager adds its frame outside.
    if (window) SDL_SetWindowPosition(static_cast<SDL_Window*>(window), x, y);
}
bool Window_GetRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    if (!window) return false;
    SDL_GetWindowPosition(static_cast<SDL_Window*>(window), x, y);
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), width, height);
    return true;
}
bool Window_GetClientSize(WindowHandle window, int32_t* width, int32_t* height) {
    if (!window) return false;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), width, height);
    return true;
}
void Window_GetFrameExtra(WindowHandle window, int32_t* width, int32_t* height) {
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL fills the sides in the order top, left, bottom, right. On failure all are zeroed, and
    // ApplyLimits then takes outer size and client size as equal.
    if (!window || SDL_GetWindowBordersSize(static_cast<SDL_Window*>(window), &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    *width = left + right;
    *height = top + bottom;
}
void Window_GetFrameBorders(WindowHandle window, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    int t = 0, l = 0, b = 0, r = 0;
    // Mind the order: SDL's is top, left, bottom, right, this function's is left, top, right,
    // bottom.
    if (!window || SDL_GetWindowBordersSize(static_cast<SDL_Window*>(window), &t, &l, &b, &r) != 0) t = l = b = r = 0;
    *left = l, *top = t, *right = r, *bottom = b;
}
void Window_SetStyle(WindowHandle window, uint32_t style, bool fullScreen) {
    if (!window) return;
    SDL_Window* w = static_cast<SDL_Window*>(window);
    // Full screen comes first: SDL does not change the border or the resizable state of a
    // full-screen window, so on leaving full screen the two calls below would otherwise have no
    // effect.
    SDL_SetWindowFullscreen(w, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_SetWindowBordered(w, (style & WINDOW_STYLE_POPUP) ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(w, (style & WINDOW_STYLE_SIZEABLE) ? SDL_TRUE : SDL_FALSE);
}
void Window_SetTitle(WindowHandle window, const char* utf8) {
    if (!window) return;
    SDL_SetWindowTitle(static_cast<SDL_Window*>(window), utf8 ? utf8 : "");
    // Gets utf8 as given, null included, while SDL gets an empty title for null.
    WindowX11_SetUtf8Title(static_cast<SDL_Window*>(window), utf8);
}
// SDL's capture takes no window, so the handle is unused.
void Window_SetCapture(WindowHandle, bool captured) { SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE); }
bool Window_GetKeyState(int32_t vk) { return vk > 0 && vk < 256 && g_keys[vk].down; }

void Window_SetSystemCursor(int32_t index) {
    if (!g_videoUp) return;
    // The cursor table by index; SDL lacks the up arrow and help cursors, so
    // those take the plain arrow, and "application starting" the arrow with
    // a wait mark.
    static const SDL_SystemCursor kCursor[15] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_IBEAM,
        SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZENWSE,  SDL_SYSTEM_CURSOR_SIZEWE,
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_WAIT,   SDL_SYSTEM_CURSOR_HAND,      SDL_SYSTEM_CURSOR_NO,
        SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEALL,
    };
    // Index 1 hides the cursor like a negative one, so its table entry is not reached. The test
    // also keeps index inside both 15-entry arrays.
    if (index < 0 || index == 1 || index > 14) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // A cursor that cannot be made leaves its slot null: the current shape stays and the next call
    // tries again.
    if (!g_cursors[index]) g_cursors[index] = SDL_CreateSystemCursor(kCursor[index]);
    if (g_cursors[index]) SDL_SetCursor(g_cursors[index]);
    // Needed even for an unchanged shape, because an earlier call may have hidden the cursor.
    SDL_ShowCursor(SDL_ENABLE);
}

// ---- the primary display
void Window_GetDisplaySize(int32_t* width, int32_t* height) {
    SDL_DisplayMode m{};
    // Asks for the desktop's mode on display 0, starting video if need be. Failure gives 0 by 0.
    if (!VideoUp() || SDL_GetDesktopDisplayMode(0, &m) != 0) {
        *width = *height = 0;
        return;
    }
    *width = m.w;
    *height = m.h;
}
bool Window_GetDisplayMode(int32_t* width, int32_t* height, int32_t* refresh, int32_t* bits) {
    SDL_DisplayMode m{};
    // On false the four outputs are left as they were.
    if (!VideoUp() || SDL_GetCurrentDisplayMode(0, &m) != 0) return false;
    *width = m.w;
    *height = m.h;
    *refresh = m.refresh_rate > 0 ? m.refresh_rate : -1;
    // 24-bit colour kept in 4 bytes a pixel is a 32-bit desktop.
    *bits = SDL_BYTESPERPIXEL(m.format) == 4 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(m.format));
    return true;
}
// Switches no mode. It answers whether display 0 offers the requested one and, without testOnly,
// also whether that is the mode already in use.
bool Window_ChangeDisplayMode(int32_t width, int32_t height, int32_t refresh, int32_t bits, bool testOnly) {
    int32_t w, h, r, b;
    if (!Window_GetDisplayMode(&w, &h, &r, &b)) return false;
    SDL_DisplayMode want{};
    want.w = width > 0 ? width : w;
    want.h = height > 0 ? height : h;
    want.refresh_rate = refresh > 0 ? refresh : 0;
    SDL_DisplayMode got{};
    if (!SDL_GetClosestDisplayMode(0, &want, &got)) return false;
    // Counted as in Window_GetDisplayMode, so the two bit depths can be compared.
    const int32_t gotBits = SDL_BYTESPERPIXEL(got.format) == 4 ? 32 : static_cast<int32_t>(SDL_BITSPERPIXEL(got.format));
    // SDL returns the closest mode, which may be larger: a request for 1000 by 700 could come back
    // as 1024 by 768, and that must not count as found. Parts the caller left at 0 or less are not
    // checked, except that width and height then have to match the current mode.
    const bool exists = got.w == want.w && got.h == want.h && (refresh <= 0 || got.refresh_rate == refresh) &&
                        (bits <= 0 || gotBits == bits);
    if (testOnly || !exists) return exists;
    // The desktop mode itself is the window manager's: only the current mode
    // can be "set".
    return want.w == w && want.h == h && (refresh <= 0 || refresh == r) && (bits <= 0 || bits == b);
}
void Window_GetGlobalMouse(int32_t* x, int32_t* y) {
    if (!g_videoUp) {
        *x = *y = 0;
        return;
    }
    // SDL's own answer is used only when the X11 query returns false.
    if (!WindowX11_QueryPointer(g_window, x, y)) SDL_GetGlobalMouseState(x, y);
}
void Window_WarpGlobalMouse(int32_t x, int32_t y) {
    if (g_videoUp) SDL_WarpMouseGlobal(x, y);
}
bool Window_WarpMouse(WindowHandle window, int32_t x, int32_t y) {
    if (!g_videoUp || !window) return false;
    // SDL reports no result for this, so true means the move was asked for.
    SDL_WarpMouseInWindow(static_cast<SDL_Window*>(window), x, y);
    return true;
}

int32_t Window_GetDisplayCount() {
    if (!VideoUp()) return 0;
    const int n = SDL_GetNumVideoDisplays();
    // SDL's negative error result becomes 0 displays.
    return n > 0 ? n : 0;
}
bool Window_GetDisplayWorkArea(int32_t index, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    SDL_Rect r{};
    // SDL gives a position and a size, which are added into exclusive edges: x 1920 with width
    // 1280 makes right 3200. A bad index fails here and leaves the outputs alone.
    if (!VideoUp() || SDL_GetDisplayUsableBounds(index, &r) != 0) return false;
    *left = r.x;
    *top = r.y;
    *right = r.x + r.w;
    *bottom = r.y + r.h;
    return true;
}

uint64_t Window_GetSystemId(WindowHandle window) {
    return window != nullptr ? WindowX11_WindowId(static_cast<SDL_Window*>(window)) : 0;
}

// SDL's clipboard is the X11 CLIPBOARD selection, served by the game window
// while it owns it.
bool Window_ClipboardHasText() { return g_videoUp && SDL_HasClipboardText() == SDL_TRUE; }

std::string Window_GetClipboardText() {
    if (!g_videoUp) return std::string();
    // SDL allocates this text for the caller, so it is copied and then released with SDL_free.
    char* text = SDL_GetClipboardText();
    std::string out = text != nullptr ? text : "";
    SDL_free(text);
    return out;
}

void Window_SetClipboardText(const char* utf8) {
    // Null and "" both empty the clipboard.
    if (g_videoUp) SDL_SetClipboardText(utf8 != nullptr ? utf8 : "");
}
