// SDL hands a window title to Xlib converted to the C library's locale, and
// when any character does not convert (every non-ASCII character under the
// "C" locale the program runs in) it sets no name at all. The names are set
// here as the UTF-8 text they are. Xlib is reached through the library SDL
// itself loaded, so the back end links nothing more.
#include "Platform/Window/sdl/WindowX11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
using InternAtomFn = Atom (*)(Display*, const char*, Bool);
using ChangePropertyFn = int (*)(Display*, ::Window, Atom, Atom, int, int, const unsigned char*, int);
using FlushFn = int (*)(Display*);
using QueryPointerFn = Bool (*)(Display*, ::Window, ::Window*, ::Window*, int*, int*, int*, int*, unsigned int*);

struct Xlib {
    InternAtomFn internAtom = nullptr;
    ChangePropertyFn changeProperty = nullptr;
    FlushFn flush = nullptr;
    QueryPointerFn queryPointer = nullptr;
};

// Loaded once; stays loaded for the process (SDL holds the same library).
const Xlib* Load() {
    static Xlib lib;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (void* so = SDL_LoadObject("libX11.so.6")) {
            lib.internAtom = reinterpret_cast<InternAtomFn>(SDL_LoadFunction(so, "XInternAtom"));
            lib.changeProperty = reinterpret_cast<ChangePropertyFn>(SDL_LoadFunction(so, "XChangeProperty"));
            lib.flush = reinterpret_cast<FlushFn>(SDL_LoadFunction(so, "XFlush"));
            lib.queryPointer = reinterpret_cast<QueryPointerFn>(SDL_LoadFunction(so, "XQueryPointer"));
        }
    }
    return lib.internAtom && lib.changeProperty && lib.flush ? &lib : nullptr;
}
}  // namespace
#endif

void WindowX11_SetUtf8Title(SDL_Window* window, const char* utf8) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const Xlib* x = Load();
    if (x == nullptr) return;
    Display* d = info.info.x11.display;
    const ::Window w = info.info.x11.window;
    const Atom type = x->internAtom(d, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8 != nullptr ? utf8 : "");
    const int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(bytes)));
    x->changeProperty(d, w, x->internAtom(d, "_NET_WM_NAME", False), type, 8, PropModeReplace, bytes, length);
    x->changeProperty(d, w, XA_WM_NAME, type, 8, PropModeReplace, bytes, length);
    x->flush(d);
#else
    (void)window;
    (void)utf8;
#endif
}

unsigned long WindowX11_WindowId(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
#else
    (void)window;
    return 0;
#endif
}

bool WindowX11_QueryPointer(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    const Xlib* lib = Load();
    if (lib == nullptr || lib->queryPointer == nullptr) return false;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    return lib->queryPointer(info.info.x11.display, info.info.x11.window, &root, &child, x, y, &wx, &wy, &mask) != 0;
#else
    (void)window;
    (void)x;
    (void)y;
    return false;
#endif
}
