// Input layer, sdl back end. The interface is in Platform/Input/Input.h.
//
// The joysticks are opened by the input task together with the game
// controllers; until then this back end reports none connected.
#include "Platform/Input/Input.h"

bool Input_JoystickDetect(int) { return false; }

bool Input_JoystickRead(int, InputJoystickReading*) { return false; }
