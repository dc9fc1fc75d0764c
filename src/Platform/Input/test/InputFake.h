// Control of the Input layer's test back end. Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Input/Input.h"

// Joystick index (1 or 2): connected or not, and what it reads.
void InputFake_SetJoystick(int index, bool present, uint32_t x, uint32_t y, uint32_t buttons);
// The same with the whole description: caps and position (the position's X,
// Y and buttons are also what Input_JoystickRead gives).
void InputFake_SetJoystickDevice(int index, const InputJoystickCaps& caps, const InputJoystickPosition& position);

// Pads: whether the pad support loads (default yes), which slots hold a pad
// and what each reads. Reset empties every slot.
void InputFake_SetPadSupport(bool available);
void InputFake_SetPad(int index, bool present, const InputPadState& state = InputPadState{}, int32_t subtype = 1);
// Every Input_PadSetState call, in order.
struct InputFakeRumble {
    int index;
    uint16_t left, right;
};
std::vector<InputFakeRumble>& InputFake_Rumbles();
// How often Input_PadLoad ran.
int InputFake_PadLoadCount();

// No joystick or pad connected, pad support available, records empty.
void InputFake_Reset();
