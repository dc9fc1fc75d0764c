// Window layer, sdl back end. The interface is in Platform/Window/Window.h.
#include "Platform/Window/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace {

// SDL's message boxes need a display server; without one the caller logs only.
bool HaveDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

enum ButtonId { kAbort = 3, kIgnore = 4, kCopy = 1063, kClear = 1064 };

}  // namespace

int Window_ShowErrorDialog(const char* text, bool allowIgnore) {
    if (!HaveDisplay()) return -1;
    std::string shown = text ? text : "";
    SDL_MessageBoxButtonData buttons[4];
    int n = 0;
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kAbort, "Abort"};
    if (allowIgnore) buttons[n++] = {0, kIgnore, "Ignore"};
    buttons[n++] = {0, kCopy, "Copy"};
    buttons[n++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kClear, "Clear"};
    // Copy and Clear keep the dialog open: it is shown again until Abort or Ignore.
    for (;;) {
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_ERROR;
        data.title = "Code Error";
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

// The game window and its message pump come with the window task; until then
// this back end has no window, so it reports no keys, buttons or wheel
// movement and a hidden window.
bool Window_KeyDown(int) { return false; }
bool Window_KeyPressed(int) { return false; }
bool Window_KeyReleased(int) { return false; }
bool Window_MouseDown(int) { return false; }
bool Window_MousePressed(int) { return false; }
bool Window_MouseReleased(int) { return false; }
bool Window_MouseWheelUp() { return false; }
bool Window_MouseWheelDown() { return false; }
void Window_GetMousePosition(int* x, int* y) {
    *x = 0;
    *y = 0;
}
bool Window_IsVisible() { return false; }
