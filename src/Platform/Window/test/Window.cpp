// Window layer, test back end: records what would be shown and answers as told.
#include "Platform/Window/Window.h"

#include "Platform/Window/test/WindowFake.h"

#include <deque>
#include <string>
#include <vector>

namespace {
int g_answer = 1;
// When false, Window_ShowErrorDialog returns -1, Window_MessageBox returns false and
// Window_DialogOpen returns 0, and none of them records anything.
bool g_display = true;

int g_mouseX = 0, g_mouseY = 0;
bool g_visible = true;
}  // namespace

void WindowFake_SetMousePosition(int x, int y) {
    g_mouseX = x;
    g_mouseY = y;
}
void WindowFake_SetVisible(bool visible) { g_visible = visible; }
bool Window_IsVisible() { return g_visible; }

namespace {
struct FakeMessage {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
// Receives what Send delivers; while it is null, Window_DefaultProc does. WindowFake_Reset leaves
// it installed, so a proc set earlier still gets messages after a reset.
WindowProcFn g_proc = nullptr;
std::vector<FakeMessage> g_queue;
bool g_quit = false;
bool g_failCreate = false;
// The key state in step with delivered messages: Window_PumpMessages updates it just before each
// key message is handed over. Indexed by virtual key, 0 to 255.
bool g_keyState[256] = {};
WindowFakeState g_window;
// Width, height, refresh rate and bits per pixel, in that order. It is separate from g_displays:
// changing the mode does not resize a display's work area.
int32_t g_mode[4] = {1024, 768, 60, 32};
int g_handle = 0;  // the address is the handle
bool g_failClientSize = false;
bool g_failWarp = false;
int32_t g_borders[4] = {};  // the frame's left, top, right and bottom sides
std::string g_clipboard;  // the clipboard's text; empty: no text
std::vector<WindowFakeDisplay> DefaultDisplays() { return {WindowFakeDisplay{0, 0, 1024, 768, true}}; }
std::vector<WindowFakeDisplay> g_displays = DefaultDisplays();

// ---- posted keys, NumLock, the keyboard's own state
std::vector<WindowFakePostedKey> g_postedKeys;
bool g_numLock = false;
// Set only through WindowFake_SetAsyncKeyState; neither pumped key messages nor Window_PostKey
// change it.
bool g_asyncKeys[256] = {};

// ---- dialogs
struct ScriptedAnswer {
    WindowDialogAnswer answer;
    // The pump that delivers the answer, counted from the opening: 1 means the next dialog pass.
    // Zero or less answers inside Window_DialogOpen itself.
    int32_t pumps;
};
// Exists only while its dialog is open. Finish and Window_DialogClose remove it, whereas the
// matching record in g_dialogs stays behind with open set to false.
struct DialogRun {
    int32_t id;
    WindowDialogDoneFn done;
    void* user;
    bool scripted;
    ScriptedAnswer script;
};
std::vector<WindowFakeDialog> g_dialogs;
std::deque<ScriptedAnswer> g_script;
std::vector<DialogRun> g_runs;  // the open dialogs' callbacks and scripted answers
int32_t g_nextDialog = 1;

// The pointer goes into g_dialogs, so opening another dialog may leave it dangling. Don't hold it
// across a call to a done callback.
WindowFakeDialog* FindDialog(int32_t id) {
    for (WindowFakeDialog& d : g_dialogs)
        if (d.id == id) return &d;
    return nullptr;
}

// Ends the open dialog id with answer; false when it is not open.
bool Finish(int32_t id, const WindowDialogAnswer& answer) {
    WindowFakeDialog* d = FindDialog(id);
    if (d == nullptr || !d->open) return false;
    // Cleared before the callback runs, so a second attempt to finish or close the same dialog
    // from inside it finds it no longer open.
    d->open = false;
    for (size_t i = 0; i < g_runs.size(); ++i) {
        if (g_runs[i].id != id) continue;
        // Copied and erased before the call, because the callback may open or close dialogs and so
        // change g_runs. Nothing reads g_runs or d after the callback returns.
        const DialogRun run = g_runs[i];
        g_runs.erase(g_runs.begin() + static_cast<std::ptrdiff_t>(i));
        if (run.done != nullptr) run.done(run.user, answer);
        break;
    }
    return true;
}

// One pump: scripted answers whose count of pumps has run out.
void PumpDialogs() {
    // Due answers are gathered first and delivered in a second loop, since Finish erases from
    // g_runs and its callbacks may add to it. With pumps at 2, the first pass leaves 1 and the
    // second reaches 0, which makes the answer due. If one callback closes another due dialog,
    // Finish returns false for that one and its answer is dropped.
    std::vector<std::pair<int32_t, WindowDialogAnswer>> due;
    for (DialogRun& r : g_runs)
        if (r.scripted && --r.script.pumps <= 0) due.emplace_back(r.id, r.script.answer);
    for (const auto& d : due) Finish(d.first, d.second);
}

// Drops open dialogs without calling their done callbacks, and numbering restarts, so ids held
// from before a reset may match new dialogs.
void ResetDialogs() {
    g_dialogs.clear();
    g_script.clear();
    g_runs.clear();
    g_nextDialog = 1;
}

void ResetWindow() {
    g_postedKeys.clear();
    g_numLock = false;
    for (bool& k : g_asyncKeys) k = false;
    ResetDialogs();
    g_queue.clear();
    g_quit = false;
    g_failCreate = false;
    for (bool& k : g_keyState) k = false;
    g_window = WindowFakeState{};
    g_mode[0] = 1024, g_mode[1] = 768, g_mode[2] = 60, g_mode[3] = 32;
    g_failClientSize = false;
    g_failWarp = false;
    for (int32_t& b : g_borders) b = 0;
    g_displays = DefaultDisplays();
    g_clipboard.clear();
}
// Calls the handler directly and returns its result; the queue is not involved.
intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (g_proc) return g_proc(&g_handle, message, wParam, lParam);
    return Window_DefaultProc(&g_handle, message, wParam, lParam);
}
}  // namespace

void WindowFake_PushMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    g_queue.push_back({message, wParam, lParam});
}
void WindowFake_SetKeyState(int32_t vk, bool down) {
    if (vk >= 0 && vk < 256) g_keyState[vk] = down;
}
void WindowFake_FailCreate(bool fail) { g_failCreate = fail; }
void WindowFake_SetDisplayMode(int32_t width, int32_t height, int32_t refresh, int32_t bits) {
    g_mode[0] = width, g_mode[1] = height, g_mode[2] = refresh, g_mode[3] = bits;
}
const WindowFakeState& WindowFake_Window() { return g_window; }
void WindowFake_FailClientSize(bool fail) { g_failClientSize = fail; }
void WindowFake_FailWarp(bool fail) { g_failWarp = fail; }
void WindowFake_SetDisplays(const std::vector<WindowFakeDisplay>& displays) { g_displays = displays; }

void Window_SetProc(WindowProcFn proc) { g_proc = proc; }
WindowHandle Window_Create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style, bool fullScreen) {
    // Returns before g_window is touched, so a failed creation leaves the earlier window's state
    // in place.
    if (g_failCreate) return nullptr;
    // Starts from a fresh state, so counters, title, focus and limits of an earlier window do not
    // carry over.
    g_window = WindowFakeState{};
    g_window.exists = true;
    g_window.x = x, g_window.y = y, g_window.width = width, g_window.height = height;
    g_window.style = style;
    g_window.fullScreen = fullScreen;
    return &g_handle;
}
void Window_Destroy(WindowHandle) {
    if (!g_window.exists) return;
    // Sent while the window still exists, so the handler can still query its rectangle and client
    // size.
    Send(WM_DESTROY, 0, 0);
    g_window.exists = false;
    g_window.shown = false;
}
// WM_CLOSE leads to WM_DESTROY, which Window_Destroy sends through the installed proc again. Other
// messages are ignored and give 0.
intptr_t Window_DefaultProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_CLOSE) Window_Destroy(window);
    return 0;
}
void Window_PumpMessages() {
    // Messages queued while delivering wait for the next pump, as posted ones do.
    std::vector<FakeMessage> now;
    now.swap(g_queue);
    for (const FakeMessage& m : now) {
        // The state changes before delivery, so a handler that calls Window_GetKeyState for the
        // key already sees it down, or up for a release.
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) WindowFake_SetKeyState(static_cast<int32_t>(m.wParam), true);
        if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) WindowFake_SetKeyState(static_cast<int32_t>(m.wParam), false);
        if (m.message == WM_GETMINMAXINFO) {
            // The queued parameters are ignored: the handler gets a pointer to this local, valid
            // only during the call, and what it fills in is kept in the window's limits.
            WindowMinMaxInfo info{};
            Send(m.message, 0, reinterpret_cast<intptr_t>(&info));
            g_window.limits = info;
            continue;
        }
        Send(m.message, m.wParam, m.lParam);
    }
    // Runs after the messages, so a dialog opened by a handler in this pump with pumps at 1 is
    // answered before the pump returns.
    PumpDialogs();
}
// A flag apart from the queue: it does not stop the pump, and stays set until Window_ClearQuit or
// a reset.
void Window_PostQuit() { g_quit = true; }
bool Window_QuitPosted() { return g_quit; }
void Window_ClearQuit() { g_quit = false; }
void Window_Show(WindowHandle, bool shown) {
    g_window.shown = shown;
    if (shown) ++g_window.showCount;
}
void Window_Raise(WindowHandle) {}
void Window_SetFocus(WindowHandle) { g_window.focused = true; }
bool Window_HasKeyboardFocus(WindowHandle window) {
    return window != nullptr && g_window.exists && g_window.focused;
}
void WindowFake_SetFocused(bool focused) { g_window.focused = focused; }
void Window_SetRect(WindowHandle, int32_t x, int32_t y, int32_t width, int32_t height) {
    g_window.x = x, g_window.y = y, g_window.width = width, g_window.height = height;
}
bool Window_GetRect(WindowHandle, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
    if (!g_window.exists) return false;
    *x = g_window.x, *y = g_window.y, *width = g_window.width, *height = g_window.height;
    return true;
}
void Window_SetPosition(WindowHandle, int32_t x, int32_t y) {
    g_window.x = x, g_window.y = y;
    ++g_window.positionCount;
}
// Reports the stored width and height as the client size; the borders in g_borders are not
// subtracted.
bool Window_GetClientSize(WindowHandle, int32_t* width, int32_t* height) {
    if (!g_window.exists || g_failClientSize) return false;
    *width = g_window.width, *height = g_window.height;
    return true;
}
// Borders of 8, 30, 8 and 8 give an extra width of 16 and an extra height of 38.
void Window_GetFrameExtra(WindowHandle, int32_t* width, int32_t* height) {
    *width = g_borders[0] + g_borders[2];
    *height = g_borders[1] + g_borders[3];
}
void Window_GetFrameBorders(WindowHandle, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    *left = g_borders[0], *top = g_borders[1], *right = g_borders[2], *bottom = g_borders[3];
}
void WindowFake_SetFrameBorders(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    g_borders[0] = left, g_borders[1] = top, g_borders[2] = right, g_borders[3] = bottom;
}
void Window_SetStyle(WindowHandle, uint32_t style, bool fullScreen) {
    g_window.style = style;
    g_window.fullScreen = fullScreen;
}
void Window_SetTitle(WindowHandle, const char* utf8) { g_window.title = utf8 ? utf8 : ""; }
void Window_SetCapture(WindowHandle, bool captured) { g_window.captured = captured; }
bool Window_GetKeyState(int32_t vk) { return vk >= 0 && vk < 256 && g_keyState[vk]; }
void Window_SetSystemCursor(int32_t index) { g_window.cursor = index; }
void Window_GetDisplaySize(int32_t* width, int32_t* height) { *width = g_mode[0], *height = g_mode[1]; }
bool Window_GetDisplayMode(int32_t* width, int32_t* height, int32_t* refresh, int32_t* bits) {
    *width = g_mode[0], *height = g_mode[1], *refresh = g_mode[2], *bits = g_mode[3];
    return true;
}
// Zero or negative values keep the current setting: 800, 600, 0, 0 on the default mode gives 800
// by 600 with 60 and 32 unchanged. A test-only call succeeds and changes nothing.
bool Window_ChangeDisplayMode(int32_t width, int32_t height, int32_t refresh, int32_t bits, bool testOnly) {
    if (!testOnly) {
        if (width > 0) g_mode[0] = width;
        if (height > 0) g_mode[1] = height;
        if (refresh > 0) g_mode[2] = refresh;
        if (bits > 0) g_mode[3] = bits;
    }
    return true;
}
void Window_GetGlobalMouse(int32_t* x, int32_t* y) {
    *x = g_mouseX;
    *y = g_mouseY;
}
void Window_WarpGlobalMouse(int32_t x, int32_t y) { WindowFake_SetMousePosition(x, y); }
// The position is relative to the window: with the window at 100, 50, a warp to 10, 20 records 10,
// 20 and puts the mouse at 110, 70. Borders are not added.
bool Window_WarpMouse(WindowHandle window, int32_t x, int32_t y) {
    if (!window || !g_window.exists || g_failWarp) return false;
    ++g_window.warpCount;
    g_window.warpX = x, g_window.warpY = y;
    WindowFake_SetMousePosition(g_window.x + x, g_window.y + y);
    return true;
}
int32_t Window_GetDisplayCount() { return static_cast<int32_t>(g_displays.size()); }
bool Window_GetDisplayWorkArea(int32_t index, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    // An unreadable display still counts in Window_GetDisplayCount but fails here, leaving the
    // outputs untouched.
    if (index < 0 || index >= Window_GetDisplayCount() || !g_displays[index].readable) return false;
    const WindowFakeDisplay& d = g_displays[index];
    *left = d.left, *top = d.top, *right = d.right, *bottom = d.bottom;
    return true;
}

std::vector<WindowFakeCall>& WindowFake_Calls() {
    static std::vector<WindowFakeCall> calls;
    return calls;
}

void WindowFake_SetErrorDialogAnswer(int answer) { g_answer = answer; }
void WindowFake_SetDisplay(bool present) { g_display = present; }
void WindowFake_Reset() {
    WindowFake_Calls().clear();
    ResetWindow();
    g_answer = 1;
    g_display = true;
    g_mouseX = g_mouseY = 0;
    g_visible = true;
}

int Window_ShowErrorDialog(const char* text, bool allowIgnore) {
    if (!g_display) return -1;
    WindowFake_Calls().push_back({WindowFakeCall::kErrorDialog, text ? text : "", "", allowIgnore, false});
    return g_answer;
}

bool Window_MessageBox(const char* text, const char* caption, bool topMost) {
    if (!g_display) return false;
    WindowFake_Calls().push_back(
        {WindowFakeCall::kMessageBox, text ? text : "", caption ? caption : "", false, topMost});
    return true;
}

// Only this back end's own handle has an id, and only while the window exists.
uint64_t Window_GetSystemId(WindowHandle window) {
    return window == &g_handle && g_window.exists ? kWindowFakeSystemId : 0;
}

bool Window_ClipboardHasText() { return !g_clipboard.empty(); }
std::string Window_GetClipboardText() { return g_clipboard; }
void Window_SetClipboardText(const char* utf8) { g_clipboard = utf8 != nullptr ? utf8 : ""; }

std::vector<WindowFakePostedKey>& WindowFake_PostedKeys() { return g_postedKeys; }
void WindowFake_SetNumLock(bool on) { g_numLock = on; }
void WindowFake_SetAsyncKeyState(int32_t vk, bool down) {
    if (vk >= 0 && vk < 256) g_asyncKeys[vk] = down;
}
// Records the key and queues a message; Window_GetKeyState changes only once that message is
// pumped. Keys outside 1 to 254 are neither recorded nor queued.
void Window_PostKey(int32_t vk, bool down) {
    if (vk < 1 || vk > 254) return;
    g_postedKeys.push_back({vk, down});
    // Shaped as a typed key: repeat count 1; a release has bits 30 and 31.
    WindowFake_PushMessage(down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(vk),
                           down ? 1 : static_cast<intptr_t>(0xC0000001u));
}
bool Window_GetNumLock() { return g_numLock; }
void Window_SetNumLock(bool on) { g_numLock = on; }
bool Window_GetAsyncKeyState(int32_t vk) { return vk >= 0 && vk < 256 && g_asyncKeys[vk]; }

std::vector<WindowFakeDialog>& WindowFake_Dialogs() { return g_dialogs; }
// Scripts are used up in the order given, one per dialog opened.
void WindowFake_ScriptDialog(const WindowDialogAnswer& answer, int32_t pumps) { g_script.push_back({answer, pumps}); }
bool WindowFake_AnswerDialog(int32_t id, const WindowDialogAnswer& answer) { return Finish(id, answer); }
// Searches from the newest, so with several open the one opened last is returned.
const WindowFakeDialog* WindowFake_OpenDialog() {
    for (auto d = g_dialogs.rbegin(); d != g_dialogs.rend(); ++d)
        if (d->open) return &*d;
    return nullptr;
}

int32_t Window_DialogOpen(const WindowDialogRequest& request, WindowDialogDoneFn done, void* user, std::string* why) {
    if (!g_display) {
        if (why != nullptr) *why = "no display to show it on";
        return 0;
    }
    // Ids start at 1, which leaves 0 free to mean that no dialog was opened.
    const int32_t id = g_nextDialog++;
    g_dialogs.push_back({id, request, true, false});
    DialogRun run{id, done, user, false, {}};
    if (!g_script.empty()) {
        run.scripted = true;
        run.script = g_script.front();
        g_script.pop_front();
    }
    // Must come before Finish, which looks for the callback in g_runs. With pumps at 0 the
    // callback runs before this function returns, so the caller does not have the id yet.
    g_runs.push_back(run);
    if (run.scripted && run.script.pumps <= 0) Finish(id, run.script.answer);
    return id;
}
void Window_DialogWait(int32_t) {}
// Closing does not call done. The closed flag tells such a dialog from an answered one, and
// removing its run also discards a scripted answer still waiting.
void Window_DialogClose(int32_t id) {
    WindowFakeDialog* d = FindDialog(id);
    if (d == nullptr || !d->open) return;
    d->open = false;
    d->closed = true;
    for (size_t i = 0; i < g_runs.size(); ++i) {
        if (g_runs[i].id == id) {
            g_runs.erase(g_runs.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}
