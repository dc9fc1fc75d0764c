// Platform layer interface: Input. The two joysticks that the joystick event
// pass reads; gamepads come with the input task.
//
// Thread: main thread.
#pragma once

#include <cstdint>

constexpr int INPUT_JOYSTICK_COUNT = 2;

// One reading of a joystick: axes 0 (left, up) to 65535 (right, down), centre
// 32767; buttons as a mask, bit n - 1 for button n.
struct InputJoystickReading {
    uint32_t x = 32767;
    uint32_t y = 32767;
    uint32_t buttons = 0;
};

// Detection: whether joystick index (1 or 2) is connected now.
bool Input_JoystickDetect(int index);
// Reads joystick index (1 or 2); false when it is not connected.
bool Input_JoystickRead(int index, InputJoystickReading* out);
