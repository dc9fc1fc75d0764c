// Window layer, test back end: records what would be shown and answers as told.
#include "Platform/Window/Window.h"

#include "Platform/Window/test/WindowFake.h"

namespace {
int g_answer = 1;
bool g_display = true;

struct ButtonState {
    bool down = false, pressed = false, released = false;
};
ButtonState g_keys[256];
ButtonState g_buttons[4];
bool g_wheelUp = false, g_wheelDown = false;
int g_mouseX = 0, g_mouseY = 0;
bool g_visible = true;

const ButtonState* Key(int key) { return key >= 0 && key < 256 ? &g_keys[key] : nullptr; }
const ButtonState* Button(int b) { return b >= 1 && b <= 3 ? &g_buttons[b] : nullptr; }
}  // namespace

void WindowFake_SetKey(int key, bool down, bool pressed, bool released) {
    if (key >= 0 && key < 256) g_keys[key] = ButtonState{down, pressed, released};
}
void WindowFake_SetMouseButton(int button, bool down, bool pressed, bool released) {
    if (button >= 1 && button <= 3) g_buttons[button] = ButtonState{down, pressed, released};
}
void WindowFake_SetMouseWheel(bool up, bool down) {
    g_wheelUp = up;
    g_wheelDown = down;
}
void WindowFake_SetMousePosition(int x, int y) {
    g_mouseX = x;
    g_mouseY = y;
}
void WindowFake_SetVisible(bool visible) { g_visible = visible; }
void WindowFake_ClearInput() {
    for (ButtonState& k : g_keys) k = ButtonState{};
    for (ButtonState& b : g_buttons) b = ButtonState{};
    g_wheelUp = g_wheelDown = false;
}

bool Window_KeyDown(int key) { return Key(key) && Key(key)->down; }
bool Window_KeyPressed(int key) { return Key(key) && Key(key)->pressed; }
bool Window_KeyReleased(int key) { return Key(key) && Key(key)->released; }
bool Window_MouseDown(int button) { return Button(button) && Button(button)->down; }
bool Window_MousePressed(int button) { return Button(button) && Button(button)->pressed; }
bool Window_MouseReleased(int button) { return Button(button) && Button(button)->released; }
bool Window_MouseWheelUp() { return g_wheelUp; }
bool Window_MouseWheelDown() { return g_wheelDown; }
void Window_GetMousePosition(int* x, int* y) {
    *x = g_mouseX;
    *y = g_mouseY;
}
bool Window_IsVisible() { return g_visible; }

std::vector<WindowFakeCall>& WindowFake_Calls() {
    static std::vector<WindowFakeCall> calls;
    return calls;
}

void WindowFake_SetErrorDialogAnswer(int answer) { g_answer = answer; }
void WindowFake_SetDisplay(bool present) { g_display = present; }
void WindowFake_Reset() {
    WindowFake_Calls().clear();
    g_answer = 1;
    g_display = true;
    WindowFake_ClearInput();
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
