// Platform layer interface: Window. Message boxes and the error dialog, the
// game window with its messages, the displays and the clipboard.
//
// Thread: main thread. Every call is modal and returns when the user answers.
#pragma once

// The error dialog: caption "Code Error", a scrolling read-only text, and the
// buttons "Abort", "Ignore" (only when allowIgnore), "Copy" (puts the current
// text on the clipboard) and "Clear" (shows " " in place of the text).
// Returns 1 for Abort, 0 for Ignore, -1 when no dialog could be shown (no
// display).
int Window_ShowErrorDialog(const char* text, bool allowIgnore);

// A message box with one OK button. topMost keeps it above other windows.
// False when no box could be shown (no display).
bool Window_MessageBox(const char* text, const char* caption, bool topMost);

// Whether the game window is shown.
bool Window_IsVisible();

// ---- the game window
// The back end turns its events into the messages a Windows window procedure
// receives, shaped as Windows shapes them (below), and hands them to the
// procedure installed with Window_SetProc. SDL types appear only inside the
// sdl back end; a window is an opaque handle.
#include <cstdint>
#include <string>

using WindowHandle = void*;
using WindowProcFn = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

enum : uint32_t {
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_GETMINMAXINFO = 0x0024,
    WM_NCACTIVATE = 0x0086,
    WM_NCLBUTTONUP = 0x00A2,
    WM_NCRBUTTONUP = 0x00A5,
    WM_NCMBUTTONUP = 0x00A8,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_SIZING = 0x0214,
    WM_DEVICECHANGE = 0x0219,
    WM_EXITSIZEMOVE = 0x0232,
};
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t { SC_KEYMENU = 0xF100 };

// Messages, as the back end fills them:
// - key messages: wParam the VK code; lParam bit 30 previous state down
//   (repeat), bit 24 extended key, bits 16-23 the set-1 scan code, bits 0-15
//   the repeat count (1). Alt held gives WM_SYSKEYDOWN/UP.
// - WM_CHAR: wParam one Unicode code point per message.
// - mouse: lParam low word x, high word y (client pixels, signed 16-bit);
//   WM_MOUSEWHEEL: high word of wParam the signed delta (120 a notch).
// - WM_SIZE: wParam SIZE_*, lParam low word width, high word height.
// - WM_ACTIVATE: wParam low word 0 deactivated, 1 active; lParam 0 when the
//   other window belongs to another program (always, here).
// - WM_SETCURSOR: low word of lParam 1 (client area).
// - WM_GETMINMAXINFO: lParam points to a WindowMinMaxInfo that the procedure
//   may fill; the back end applies it as the window's size limits.
// - WM_DEVICECHANGE: a gamepad or joystick came or went.
// - WM_CLOSE: the window manager's close request (Alt+F4 under one).
struct WindowMinMaxInfo {
    int32_t minTrackWidth, minTrackHeight;  // outer size; 0 = no limit
    int32_t maxTrackWidth, maxTrackHeight;
};

enum : uint32_t { WINDOW_STYLE_POPUP = 0x80000000u, WINDOW_STYLE_SIZEABLE = 0x00040000u };

void Window_SetProc(WindowProcFn proc);
// A hidden window with its client area at (x, y), size (width, height).
// Null, with the reason on stderr, when no window can be made.
WindowHandle Window_Create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style, bool fullScreen);
// Sends WM_DESTROY to the procedure, then destroys the window.
void Window_Destroy(WindowHandle window);
// What the default window procedure does with a message: nothing here, but
// WM_CLOSE destroys the window.
intptr_t Window_DefaultProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Delivers every waiting event as messages; returns when the queue is empty.
void Window_PumpMessages();
// WM_QUIT: posted once, seen by the pump's caller.
void Window_PostQuit();
bool Window_QuitPosted();
void Window_ClearQuit();

void Window_Show(WindowHandle window, bool shown);
void Window_Raise(WindowHandle window);
void Window_SetFocus(WindowHandle window);
// Whether window has the keyboard focus (false for no window).
bool Window_HasKeyboardFocus(WindowHandle window);
// Client area position and size (the frame is the window manager's).
void Window_SetRect(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
// Moves the window so that its client area starts at desktop point (x, y);
// the size stays.
void Window_SetPosition(WindowHandle window, int32_t x, int32_t y);
bool Window_GetRect(WindowHandle window, int32_t* x, int32_t* y, int32_t* width, int32_t* height);
bool Window_GetClientSize(WindowHandle window, int32_t* width, int32_t* height);
// The frame's extra size around the client area (0 when unknown).
void Window_GetFrameExtra(WindowHandle window, int32_t* width, int32_t* height);
// The frame's four sides around the client area in pixels, as the window
// manager reports them; all 0 when unknown (no window manager, no window).
void Window_GetFrameBorders(WindowHandle window, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
void Window_SetStyle(WindowHandle window, uint32_t style, bool fullScreen);
void Window_SetTitle(WindowHandle window, const char* utf8);
void Window_SetCapture(WindowHandle window, bool captured);
// The key's state as of the message being handled (VK codes, 160-165 sides).
bool Window_GetKeyState(int32_t vk);
// System cursors 0-14 of the cursor table; -1 hides the cursor.
void Window_SetSystemCursor(int32_t index);

// ---- the primary display
void Window_GetDisplaySize(int32_t* width, int32_t* height);
// False when the mode cannot be read. bits is 32 for 24-bit colour kept in
// 4 bytes a pixel; refresh is -1 when unknown.
bool Window_GetDisplayMode(int32_t* width, int32_t* height, int32_t* refresh, int32_t* bits);
// Values of 0 or less keep that part of the mode. test only asks.
bool Window_ChangeDisplayMode(int32_t width, int32_t height, int32_t refresh, int32_t bits, bool testOnly);
void Window_GetGlobalMouse(int32_t* x, int32_t* y);
void Window_WarpGlobalMouse(int32_t x, int32_t y);
// Moves the desktop cursor to client point (x, y) of the window; false when
// the point cannot be mapped (no window).
bool Window_WarpMouse(WindowHandle window, int32_t x, int32_t y);

// ---- every display, in the window system's order
int32_t Window_GetDisplayCount();
// The display's work area (the desktop less panels and docks) in desktop
// pixels, right and bottom exclusive; false when it cannot be read.
bool Window_GetDisplayWorkArea(int32_t index, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// ---- the window system's identity of the game window
// The X11 window id of the window (the number other X clients know it by);
// 0 for no window or one that is no X11 window. The test back end gives a
// fixed number while its window exists.
uint64_t Window_GetSystemId(WindowHandle window);

// ---- the clipboard (UTF-8 text)
// Whether the clipboard offers text; false when it cannot be read.
bool Window_ClipboardHasText();
// The clipboard's text, "" when there is none or it cannot be read.
std::string Window_GetClipboardText();
// Empties the clipboard and, for a non-empty text, puts the text there.
void Window_SetClipboardText(const char* utf8);

// ---- keys the program gives itself, and the keyboard's own state
// Posts a key-down or key-up message of vk (1-254) into this program's own
// queue, shaped as the window procedure receives typed keys; it is delivered
// by the next Window_PumpMessages. Other vk values post nothing. No other
// program sees it.
void Window_PostKey(int32_t vk, bool down);
// The NumLock state of this program's keyboard input (the desktop's lock is
// left alone).
bool Window_GetNumLock();
void Window_SetNumLock(bool on);
// Whether vk is down on the keyboard now, whatever messages have been
// handled: VK 1, 2 and 4 are the left, right and middle mouse buttons.
bool Window_GetAsyncKeyState(int32_t vk);

// ---- dialogs
// A dialog runs beside the game (the sdl back end starts a helper program
// for it) and answers through the message pump: the Window_PumpMessages
// after the user closes it calls its done function, once. Texts are UTF-8
// and are shown as given (no markup, no option is made of them).
#include <vector>

enum WindowDialogKind : int32_t {
    WINDOW_DIALOG_QUESTION,   // text, Yes and No
    WINDOW_DIALOG_INPUT,      // text, an edit holding value, OK and Cancel
    WINDOW_DIALOG_MESSAGE,    // text and OK
    WINDOW_DIALOG_LOGIN,      // user name (value) and password edits, OK and Cancel
    WINDOW_DIALOG_OPEN_FILE,  // an existing file
    WINDOW_DIALOG_SAVE_FILE,  // a file name in an existing folder; an existing file is confirmed first
};

// One entry of a file dialog's type list: its description and its patterns.
struct WindowDialogFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct WindowDialogRequest {
    WindowDialogKind kind = WINDOW_DIALOG_MESSAGE;
    std::string caption;  // the window title; file dialogs: empty gives "Open" or "Save As"
    std::string text;     // question, input and message dialogs
    // The input's initial text, the login's initial user name, the file
    // dialogs' initial file name.
    std::string value;
    // The login's initial password: handed to the helper on its standard
    // input, never on its command line.
    std::string password;
    std::string folder;  // file dialogs: the initial folder; empty: the helper's own
    std::vector<WindowDialogFilter> filters;  // file dialogs, in order
    int32_t width = 0, height = 0;            // pixels; 0: the helper's own size
};

struct WindowDialogAnswer {
    bool ok = false;       // OK or Yes
    std::string text;      // the input's text, the login's user name, the chosen path
    std::string password;  // the login's password
};

using WindowDialogDoneFn = void (*)(void* user, const WindowDialogAnswer& answer);
// Opens the dialog; returns its id (1 or more). 0 when it cannot be shown,
// with *why saying why (no display, the helper program missing ...); done
// is then never called. done may be called before this returns, when the
// dialog is answered at once.
int32_t Window_DialogOpen(const WindowDialogRequest& request, WindowDialogDoneFn done, void* user, std::string* why);
// Waits up to ms milliseconds for an open dialog to be answered (returns
// sooner when one is, or when none is open); the answer itself comes with
// the next Window_PumpMessages.
void Window_DialogWait(int32_t ms);
// Closes an open dialog without its answer: done is not called. Unknown
// ids are ignored.
void Window_DialogClose(int32_t id);
