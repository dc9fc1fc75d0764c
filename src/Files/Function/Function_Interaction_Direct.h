// The natives of the direct keyboard, mouse-button, joystick and waiting
// built-ins, which the interaction family registers under their names:
// keyboard_get_numlock, keyboard_set_numlock, keyboard_key_press,
// keyboard_key_release, keyboard_check_direct, mouse_check_button,
// mouse_check_button_pressed, mouse_check_button_released, joystick_exists,
// joystick_direction, joystick_name, joystick_axes, joystick_buttons,
// joystick_has_pov, joystick_check_button, joystick_xpos, joystick_ypos,
// joystick_zpos, joystick_rpos, joystick_upos, joystick_vpos, joystick_pov,
// keyboard_wait and mouse_wait.
//
// Numbers are read with the real getter (an int32, int64 or bool argument
// gives its number). A joystick number of 2 is the second joystick, any
// other the first. Results are reals, the name a string. Thread: main
// thread.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

#define INTERACTION_DIRECT_NATIVE(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)

INTERACTION_DIRECT_NATIVE(F_KeyboardGetNumlock);
INTERACTION_DIRECT_NATIVE(F_KeyboardSetNumlock);
INTERACTION_DIRECT_NATIVE(F_KeyboardKeyPress);
INTERACTION_DIRECT_NATIVE(F_KeyboardKeyRelease);
INTERACTION_DIRECT_NATIVE(F_KeyboardCheckDirect);
INTERACTION_DIRECT_NATIVE(F_MouseCheckButton);
INTERACTION_DIRECT_NATIVE(F_MouseCheckButtonPressed);
INTERACTION_DIRECT_NATIVE(F_MouseCheckButtonReleased);
INTERACTION_DIRECT_NATIVE(F_JoystickExists);
INTERACTION_DIRECT_NATIVE(F_JoystickDirection);
INTERACTION_DIRECT_NATIVE(F_JoystickName);
INTERACTION_DIRECT_NATIVE(F_JoystickAxes);
INTERACTION_DIRECT_NATIVE(F_JoystickButtons);
INTERACTION_DIRECT_NATIVE(F_JoystickHasPov);
INTERACTION_DIRECT_NATIVE(F_JoystickCheckButton);
INTERACTION_DIRECT_NATIVE(F_JoystickXpos);
INTERACTION_DIRECT_NATIVE(F_JoystickYpos);
INTERACTION_DIRECT_NATIVE(F_JoystickZpos);
INTERACTION_DIRECT_NATIVE(F_JoystickRpos);
INTERACTION_DIRECT_NATIVE(F_JoystickUpos);
INTERACTION_DIRECT_NATIVE(F_JoystickVpos);
INTERACTION_DIRECT_NATIVE(F_JoystickPov);
INTERACTION_DIRECT_NATIVE(F_KeyboardWait);
INTERACTION_DIRECT_NATIVE(F_MouseWait);

// The mouse-button checks of a pointer device (0-9; any other is in no
// state): button 0 is 1 when none of buttons 1-3 is in the state, -1 when
// any is, 1-3 that button, anything else 0. result becomes real 1 or 0.
void Mouse_CheckButton(RValue& result, int32_t button, int32_t device);
void Mouse_CheckButtonPressed(RValue& result, int32_t button, int32_t device);
void Mouse_CheckButtonReleased(RValue& result, int32_t button, int32_t device);

// The numeric-keypad key of a joystick position (0-65535 each way): 97-99
// along the bottom, 100-102 across the middle (101 the centre), 103-105
// along the top.
int32_t Joystick_Direction(uint32_t x, uint32_t y);
