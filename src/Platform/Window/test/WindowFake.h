// Control and record of the Window layer's test back end. Tests only.
#pragma once

#include <string>
#include <vector>

struct WindowFakeCall {
    enum Kind { kErrorDialog, kMessageBox } kind;
    std::string text;
    std::string caption;  // message boxes
    bool allowIgnore;     // error dialogs
    bool topMost;         // message boxes
};

// Every dialog and message box shown, in order.
std::vector<WindowFakeCall>& WindowFake_Calls();
// What the next error dialogs answer (1 Abort, 0 Ignore, -1 no display);
// default 1. Reset clears the record and restores the defaults.
void WindowFake_SetErrorDialogAnswer(int answer);
// Whether a display is there (default true); without one nothing is shown
// or recorded.
void WindowFake_SetDisplay(bool present);
void WindowFake_Reset();

// The desktop cursor position Window_GetGlobalMouse reports, and whether the
// window counts as shown (Reset: 0, 0 and shown). Keys and mouse buttons
// reach the engine as messages (WindowFake_PushMessage).
void WindowFake_SetMousePosition(int x, int y);
void WindowFake_SetVisible(bool visible);

// ---- the game window of the test back end
#include <cstdint>

#include "Platform/Window/Window.h"

// Queues a message that the next Window_PumpMessages delivers to the procedure.
void WindowFake_PushMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Key state Window_GetKeyState reports (VK codes).
void WindowFake_SetKeyState(int32_t vk, bool down);
// Window creation fails while set.
void WindowFake_FailCreate(bool fail);
void WindowFake_SetDisplayMode(int32_t width, int32_t height, int32_t refresh, int32_t bits);
struct WindowFakeState {
    bool exists = false;
    bool shown = false;
    int32_t showCount = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t style = 0;
    bool fullScreen = false;
    bool captured = false;
    int32_t cursor = 0;
    std::string title;
    WindowMinMaxInfo limits{};
    int32_t positionCount = 0;  // Window_SetPosition calls
    int32_t warpCount = 0;      // Window_WarpMouse calls that moved the cursor
    int32_t warpX = 0, warpY = 0;  // the last such call's client point
    bool focused = true;           // has the keyboard focus (Window_SetFocus gives it)
};
const WindowFakeState& WindowFake_Window();
// Another program's window takes the keyboard focus (false) or gives it back.
void WindowFake_SetFocused(bool focused);
// The window system id Window_GetSystemId gives while the window exists. The
// clipboard is a text of its own, emptied by Reset.
constexpr uint64_t kWindowFakeSystemId = 0x2a00007;
// Window_GetClientSize fails while set (the window stays).
void WindowFake_FailClientSize(bool fail);
// Window_WarpMouse fails while set (the caller falls back to its own mapping).
void WindowFake_FailWarp(bool fail);
// The frame sides Window_GetFrameBorders reports, and whose sums
// Window_GetFrameExtra gives (Reset: no frame).
void WindowFake_SetFrameBorders(int32_t left, int32_t top, int32_t right, int32_t bottom);
// The displays Window_GetDisplayCount and Window_GetDisplayWorkArea report
// (Reset: one, work area 0, 0 to 1024, 768). readable false: the work area
// cannot be read.
struct WindowFakeDisplay {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool readable = true;
};
void WindowFake_SetDisplays(const std::vector<WindowFakeDisplay>& displays);

// ---- keys the program posts itself, NumLock, the keyboard's own state
// Window_PostKey's messages go into the pushed-message queue (delivered by
// the next pump) and are recorded here, in order. Reset clears the record,
// sets NumLock off and every key of the keyboard's own state up.
struct WindowFakePostedKey {
    int32_t vk;
    bool down;
};
std::vector<WindowFakePostedKey>& WindowFake_PostedKeys();
void WindowFake_SetNumLock(bool on);
// What Window_GetAsyncKeyState reports for vk (1, 2 and 4: mouse buttons).
void WindowFake_SetAsyncKeyState(int32_t vk, bool down);

// ---- dialogs
// Every dialog opened, in order. Without a display none opens (nor is
// recorded).
struct WindowFakeDialog {
    int32_t id;
    WindowDialogRequest request;
    bool open;    // not yet answered or closed
    bool closed;  // closed by Window_DialogClose before an answer
};
std::vector<WindowFakeDialog>& WindowFake_Dialogs();
// The answer of the next dialog to open (scripted answers are taken in the
// order dialogs open): given before Window_DialogOpen returns when pumps is
// 0, else by the pumps-th Window_PumpMessages after the dialog opened. A
// dialog opened with no scripted answer left stays open until
// WindowFake_AnswerDialog.
void WindowFake_ScriptDialog(const WindowDialogAnswer& answer, int32_t pumps = 0);
// Answers the open dialog id now (its done function runs); false when no
// dialog of that id is open.
bool WindowFake_AnswerDialog(int32_t id, const WindowDialogAnswer& answer);
// The open dialog opened last; null when none is open.
const WindowFakeDialog* WindowFake_OpenDialog();
