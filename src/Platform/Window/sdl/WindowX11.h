// The X11 side of the sdl back end, kept apart because the X headers define
// names (KeyCode, Window, None) that the rest of the back end uses.
#pragma once

struct SDL_Window;

// Sets the window's names (_NET_WM_NAME and WM_NAME) as UTF-8 text when the
// window is an X11 one; nothing otherwise.
void WindowX11_SetUtf8Title(SDL_Window* window, const char* utf8);

// The window's X11 id; 0 when it is no X11 window.
unsigned long WindowX11_WindowId(SDL_Window* window);

// The pointer's desktop position asked of the X server (SDL's global mouse
// state keeps the position of its last input event, which a pointer moved by
// another client or by a warp never updates); false when the window is no
// X11 window or the server cannot be asked.
bool WindowX11_QueryPointer(SDL_Window* window, int* x, int* y);
