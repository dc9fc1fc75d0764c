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
