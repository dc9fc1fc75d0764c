// Control of the Input layer's test back end. Tests only.
#pragma once

#include <cstdint>

// Joystick index (1 or 2): connected or not, and what it reads.
void InputFake_SetJoystick(int index, bool present, uint32_t x, uint32_t y, uint32_t buttons);
// No joystick connected.
void InputFake_Reset();
