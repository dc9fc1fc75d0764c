// The event passes the frame step runs, one function each (the frame loop
// calls them in its order and applies pending changes between them). Each
// pass takes its own pass stamp, so instances created while it runs take no
// part in it.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// Step event of subtype (0 normal, 1 begin, 2 end).
void HandleStep(int32_t subtype);
// Counts every alarm of the instances whose objects handle it down by one and
// performs the alarms that reach 0.
void HandleAlarm();
// Keyboard, key press and key release events from the window layer's key
// state, then the "no key"/"any key" subtypes.
void HandleKeyboard();
// Joystick directions and buttons as global mouse events.
void HandleJoystick();
// Asks HandleJoystick to detect the joysticks again (set at start).
void Event_RequestJoystickDetection();
// Mouse buttons, enter and leave, and the wheel (only while the window is
// visible). Updates the mouse position below first.
void HandleMouse();
// Outside room, intersect boundary and the view events.
void HandleOther();
// Advances every running timeline and performs the moments it passes.
void HandleTimeLines();

// The mouse in room coordinates, as of the last HandleMouse, and its value
// before that.
extern float g_EventMouseX, g_EventMouseY;
extern float g_EventMousePreviousX, g_EventMousePreviousY;
