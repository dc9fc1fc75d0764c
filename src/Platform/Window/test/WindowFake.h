// Control and record of the Window layer's test back end. Tests only.
#pragma once

#include <string>
#include <vector>

struct WindowFakeCall {
    enum Kind { kErrorDialog, kMessageBox } kind;
    std::string text;
    std::string caption;  // message boxes
    bool allowIgnore;     // error dialogs
    bool topMost;         // message boxes
};

// Every dialog and message box shown, in order.
std::vector<WindowFakeCall>& WindowFake_Calls();
// What the next error dialogs answer (1 Abort, 0 Ignore, -1 no display);
// default 1. Reset clears the record and restores the defaults.
void WindowFake_SetErrorDialogAnswer(int answer);
// Whether a display is there (default true); without one nothing is shown
// or recorded.
void WindowFake_SetDisplay(bool present);
void WindowFake_Reset();
