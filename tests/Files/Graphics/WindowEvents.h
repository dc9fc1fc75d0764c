// Records what the window procedure passes on to input and platform services.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"

struct WindowEvents {
    // "d16", "d161r" (down, repeat), "u16", "c233", "m1@-5,7" (button down),
    // "M1@..." (up), "wu", "wd", "pause", "joy", "pad", "end".
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }
    static void Install() {
        Log().clear();
        GR_WindowHooks h;
        h.keyDown = [](int32_t k, bool r) { Log().push_back("d" + std::to_string(k) + (r ? "r" : "")); };
        h.keyUp = [](int32_t k) { Log().push_back("u" + std::to_string(k)); };
        h.charEvent = [](uint32_t c) { Log().push_back("c" + std::to_string(c)); };
        h.mouseDown = [](int32_t b, int32_t x, int32_t y) {
            Log().push_back("m" + std::to_string(b) + "@" + std::to_string(x) + "," + std::to_string(y));
        };
        h.mouseUp = [](int32_t b, int32_t x, int32_t y) {
            Log().push_back("M" + std::to_string(b) + "@" + std::to_string(x) + "," + std::to_string(y));
        };
        h.wheelUp = [] { Log().push_back("wu"); };
        h.wheelDown = [] { Log().push_back("wd"); };
        h.signalPause = [] { Log().push_back("pause"); };
        h.joystickRefresh = [] { Log().push_back("joy"); };
        h.gamepadScan = [] { Log().push_back("pad"); };
        h.gameEnd = [] { Log().push_back("end"); };
        GR_SetWindowHooks(h);
    }
    static std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(Log());
        return out;
    }
};

// lParam of a key message: scan code, extended and repeat bits.
inline intptr_t KeyLParam(uint32_t scan, bool extended = false, bool repeat = false) {
    return static_cast<intptr_t>(1 | (scan << 16) | (extended ? 1u << 24 : 0u) | (repeat ? 1u << 30 : 0u));
}
inline intptr_t XY(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}
