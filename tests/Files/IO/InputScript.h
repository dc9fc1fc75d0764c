// Scripted input for tests: window messages queued on the test window back
// end, shaped as the sdl back end shapes them, and delivered through the
// window procedure into the input state. Needs a world booted through the
// real start-up (it installs the procedure's input hooks and makes the
// window). Main thread only.
#pragma once

#include <cstdint>

#include "Files/IO/IO_Main.h"
#include "Platform/Window/Window.h"
#include "Platform/Window/test/WindowFake.h"

namespace inputscript {

inline intptr_t XY(int32_t x, int32_t y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}
// lParam of a key message: repeat count 1, and bit 30 for a repeat.
inline intptr_t KeyLParam(bool repeat) { return static_cast<intptr_t>(1 | (repeat ? 1u << 30 : 0u)); }

inline void KeyDown(int32_t vk, bool repeat = false) {
    WindowFake_PushMessage(WM_KEYDOWN, static_cast<uintptr_t>(vk), KeyLParam(repeat));
}
inline void KeyUp(int32_t vk) {
    WindowFake_PushMessage(WM_KEYUP, static_cast<uintptr_t>(vk), static_cast<intptr_t>(1u | 3u << 30));
}
inline void Char(uint32_t codePoint) { WindowFake_PushMessage(WM_CHAR, codePoint, 1); }
inline void Text(const char32_t* text) {
    for (; *text != 0; ++text) Char(static_cast<uint32_t>(*text));
}
inline void MouseMove(int32_t x, int32_t y) { WindowFake_PushMessage(WM_MOUSEMOVE, 0, XY(x, y)); }
inline void ButtonDown(int32_t button, int32_t x, int32_t y) {
    const uint32_t m = button == 1 ? WM_LBUTTONDOWN : button == 2 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
    WindowFake_PushMessage(m, 0, XY(x, y));
}
inline void ButtonUp(int32_t button, int32_t x, int32_t y) {
    const uint32_t m = button == 1 ? WM_LBUTTONUP : button == 2 ? WM_RBUTTONUP : WM_MBUTTONUP;
    WindowFake_PushMessage(m, 0, XY(x, y));
}
// delta in wheel units: 120 a notch up, -120 down.
inline void Wheel(int32_t delta) {
    WindowFake_PushMessage(WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, 0);
}
inline void DeviceChange() { WindowFake_PushMessage(WM_DEVICECHANGE, 7, 0); }

// Delivers the queued messages.
inline void Pump() { Window_PumpMessages(); }
// Delivers the queued messages and makes the next step's state, as a step
// of the frame loop does (the pointer table copy first).
inline void Step() {
    Window_PumpMessages();
    for (int i = 0; i < IO_POINTER_SLOTS; ++i) g_KeyStatePrevious[i] = g_KeyStateBlock[i];
    IO_Update();
}

}  // namespace inputscript
