// Input layer, test back end: scripted joystick states.
#include "Platform/Input/Input.h"

#include "Platform/Input/test/InputFake.h"

namespace {
struct Pad {
    bool present = false;
    InputJoystickReading reading;
};
Pad g_pads[INPUT_JOYSTICK_COUNT + 1];
}  // namespace

void InputFake_SetJoystick(int index, bool present, uint32_t x, uint32_t y, uint32_t buttons) {
    if (index < 1 || index > INPUT_JOYSTICK_COUNT) return;
    g_pads[index].present = present;
    g_pads[index].reading = InputJoystickReading{x, y, buttons};
}

void InputFake_Reset() {
    for (Pad& p : g_pads) p = Pad{};
}

bool Input_JoystickDetect(int index) { return index >= 1 && index <= INPUT_JOYSTICK_COUNT && g_pads[index].present; }

bool Input_JoystickRead(int index, InputJoystickReading* out) {
    if (!Input_JoystickDetect(index)) return false;
    *out = g_pads[index].reading;
    return true;
}
