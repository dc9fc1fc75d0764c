// Platform layer interface: Window. Message boxes and the error dialog so far;
// the window itself, its messages and the clipboard come with the window task.
//
// Thread: main thread. Every call is modal and returns when the user answers.
#pragma once

// The error dialog: caption "Code Error", a scrolling read-only text, and the
// buttons "Abort", "Ignore" (only when allowIgnore), "Copy" (puts the current
// text on the clipboard) and "Clear" (shows " " in place of the text).
// Returns 1 for Abort, 0 for Ignore, -1 when no dialog could be shown (no
// display).
int Window_ShowErrorDialog(const char* text, bool allowIgnore);

// A message box with one OK button. topMost keeps it above other windows.
// False when no box could be shown (no display).
bool Window_MessageBox(const char* text, const char* caption, bool topMost);

// ---- keyboard and mouse state of the current step
// Keys are virtual-key codes 0-255 (others read false); "pressed" and
// "released" hold for the one step in which the change happened. Mouse
// buttons are 1 left, 2 right, 3 middle (others read false).
bool Window_KeyDown(int key);
bool Window_KeyPressed(int key);
bool Window_KeyReleased(int key);
bool Window_MouseDown(int button);
bool Window_MousePressed(int button);
bool Window_MouseReleased(int button);
bool Window_MouseWheelUp();
bool Window_MouseWheelDown();
// The pointer in window pixels.
void Window_GetMousePosition(int* x, int* y);
// Whether the game window is shown (mouse events are delivered only then).
bool Window_IsVisible();
