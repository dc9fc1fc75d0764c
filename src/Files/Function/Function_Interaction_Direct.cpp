/*
 * Script built-ins that ask the window, IO and input layers for key, mouse-button and joystick
 * state as it stands, or hold the script until input arrives. Arguments pass through Number, and
 * where an integer is needed through Truncated, so missing or out-of-range values become 0 before
 * they reach a lower layer. Answers go out through Real, except the joystick name, which is set as
 * a string. The mouse checks share one routine and differ only in the state query handed to it.
 * The two waits share a loop that pumps messages itself, because the script holds the main thread
 * meanwhile.
 */
#include "Files/Function/Function_Interaction_Direct.h"

#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Input/Input.h"
#include "Platform/Window/Window.h"

namespace {

constexpr int32_t kNumLock = 144;
// The waits pump messages every 50 ms.
constexpr int64_t kWaitMicroseconds = 50000;

// Frees the old value before the kind is overwritten, as Free needs the kind to know what it is
// releasing.
void Real(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// A missing argument reads as 0, so the getter is not called past the end of args.
double Number(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetReal(args, n) : 0.0; }

// A number as an int32, truncated; 0 outside the int32 range.
int32_t Truncated(double d) { return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : 0; }

// The number is compared without truncation: 2.5 or a missing argument selects the first joystick.
int JoystickIndex(int32_t argc, RValue* args) { return Number(argc, args, 0) == 2 ? 2 : 1; }

using ButtonState = bool (*)(int32_t button, int32_t device);

// The state query decides whether this means down, pressed or released. With only button 2 in the
// state, 0 gives 0, -1 gives 1, 2 gives 1 and 3 gives 0.
void CheckButton(RValue& result, int32_t button, int32_t device, ButtonState state) {
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b) any = any || state(b, device);
    bool in = false;
    if (button == 0) {
        in = !any;
    } else if (button == -1) {
        in = any;
    } else if (button >= 1 && button <= 3) {
        in = state(button, device);
    }
    Real(result, in ? 1 : 0);
}

// An axis position as about -1 to 1.
void Axis(RValue& result, int32_t argc, RValue* args, int axis) {
    InputJoystickPosition p;
    if (!Input_JoystickGetPosition(JoystickIndex(argc, args), &p)) {
        Real(result, 0);
        return;
    }
    // Raw 0 gives -1, 32767 gives 0 and 65535 gives about 1.00003, so callers can't rely on a
    // strict upper limit of 1. A failed read gives 0, the same as a centred axis.
    Real(result, static_cast<float>(p.axes[axis]) / 32767.0f - 1.0f);
}

// The close of the game window (or a fatal error) has asked the game to end.
bool EndRequested() { return New_Room == ROOM_REQUEST_END_GAME || New_Room == ROOM_REQUEST_ABORT; }

// Pumps messages until done() or the game is asked to end, every 50 ms.
template <typename Done>
void Wait(Done done) {
    for (;;) {
        ProcessMessages();
        // Tested after the pump, so input delivered by it ends the wait without another sleep.
        // Without the end check, closing the game while a script waits would leave this loop
        // running.
        if (done() || EndRequested()) return;
        Timing_Sleep(kWaitMicroseconds);
    }
}

}  // namespace

// ---------------------------------------------------------------- keyboard

INTERACTION_DIRECT_NATIVE(F_KeyboardGetNumlock) {
    (void)self, (void)other, (void)argc, (void)args;
    // Reports 1 only while the lock is on and the Num Lock key itself is not down.
    Real(result, Window_GetNumLock() && !Window_GetKeyState(kNumLock) ? 1 : 0);
}

INTERACTION_DIRECT_NATIVE(F_KeyboardSetNumlock) {
    (void)self, (void)other;
    const bool wanted = Number(argc, args, 0) >= 0.5;
    // Posts a press and release only when the state differs, since a key stroke toggles the lock;
    // asking for the current state does nothing.
    if (Window_GetNumLock() != wanted) {
        Window_PostKey(kNumLock, true);
        Window_PostKey(kNumLock, false);
        Window_SetNumLock(wanted);
    }
    Real(result, 0);
}

INTERACTION_DIRECT_NATIVE(F_KeyboardKeyPress) {
    (void)self, (void)other;
    // Rounds to the nearest key, halves away from zero: 64.5 posts 65. The direct check truncates
    // instead, so 64.9 there asks for 64.
    Window_PostKey(Truncated(std::round(Number(argc, args, 0))), true);
    Real(result, 0);
}

INTERACTION_DIRECT_NATIVE(F_KeyboardKeyRelease) {
    (void)self, (void)other;
    Window_PostKey(Truncated(std::round(Number(argc, args, 0))), false);
    Real(result, 0);
}

INTERACTION_DIRECT_NATIVE(F_KeyboardCheckDirect) {
    (void)self, (void)other;
    Real(result, Window_GetAsyncKeyState(Truncated(Number(argc, args, 0))) ? 1 : 0);
}

INTERACTION_DIRECT_NATIVE(F_KeyboardWait) {
    (void)self, (void)other, (void)argc, (void)args;
    // The reset must come before the wait. The result is 0 whether a key or a request to end the
    // game stopped it.
    IO_SetLastKey(0);
    Wait([] { return IO_GetEventLastKey() != 0; });
    Real(result, 0);
}

// ---------------------------------------------------------------- mouse

void Mouse_CheckButton(RValue& result, int32_t button, int32_t device) {
    CheckButton(result, button, device, IO_MouseButtonDown);
}
void Mouse_CheckButtonPressed(RValue& result, int32_t button, int32_t device) {
    CheckButton(result, button, device, IO_MouseButtonPressed);
}
void Mouse_CheckButtonReleased(RValue& result, int32_t button, int32_t device) {
    CheckButton(result, button, device, IO_MouseButtonReleased);
}

INTERACTION_DIRECT_NATIVE(F_MouseCheckButton) {
    (void)self, (void)other;
    // Truncation goes toward zero, so -0.5 becomes 0 and asks whether no button is down.
    Mouse_CheckButton(result, Truncated(Number(argc, args, 0)), 0);
}
INTERACTION_DIRECT_NATIVE(F_MouseCheckButtonPressed) {
    (void)self, (void)other;
    Mouse_CheckButtonPressed(result, Truncated(Number(argc, args, 0)), 0);
}
INTERACTION_DIRECT_NATIVE(F_MouseCheckButtonReleased) {
    (void)self, (void)other;
    Mouse_CheckButtonReleased(result, Truncated(Number(argc, args, 0)), 0);
}

INTERACTION_DIRECT_NATIVE(F_MouseWait) {
    (void)self, (void)other, (void)argc, (void)args;
    IO_ClearLastMouseButton();
    Wait([] { return IO_GetEventLastMouseButton() != 0; });
    Real(result, 0);
}

// ---------------------------------------------------------------- joysticks

int32_t Joystick_Direction(uint32_t x, uint32_t y) {
    // The limits 20000 and 44000 both belong to the middle band. Small y is the top row: (0, 0)
    // gives 97 + 6 = 103, and (32767, 32767) gives 98 + 3 = 101.
    const int32_t row = y < 20000 ? 6 : y <= 44000 ? 3 : 0;
    const int32_t column = x < 20000 ? 97 : x <= 44000 ? 98 : 99;
    return column + row;
}

INTERACTION_DIRECT_NATIVE(F_JoystickExists) {
    (void)self, (void)other;
    InputJoystickPosition p;
    Real(result, Input_JoystickGetPosition(JoystickIndex(argc, args), &p) ? 1 : 0);
}

INTERACTION_DIRECT_NATIVE(F_JoystickDirection) {
    (void)self, (void)other;
    InputJoystickPosition p;
    // An unreadable joystick gives 101, the same as a centred stick.
    Real(result, Input_JoystickGetPosition(JoystickIndex(argc, args), &p) ? Joystick_Direction(p.axes[0], p.axes[1])
                                                                          : 101);
}

INTERACTION_DIRECT_NATIVE(F_JoystickName) {
    (void)self, (void)other;
    InputJoystickCaps caps;
    const bool found = Input_JoystickGetCaps(JoystickIndex(argc, args), &caps);
    result.Free();
    // The name pointer belongs to caps, so the string is set while caps is still in scope.
    ZZSetString(&result, found ? caps.name.c_str() : "");
}

INTERACTION_DIRECT_NATIVE(F_JoystickAxes) {
    (void)self, (void)other;
    InputJoystickCaps caps;
    Real(result, Input_JoystickGetCaps(JoystickIndex(argc, args), &caps) ? caps.axes : 0);
}

INTERACTION_DIRECT_NATIVE(F_JoystickButtons) {
    (void)self, (void)other;
    InputJoystickCaps caps;
    Real(result, Input_JoystickGetCaps(JoystickIndex(argc, args), &caps) ? caps.buttons : 0);
}

INTERACTION_DIRECT_NATIVE(F_JoystickHasPov) {
    (void)self, (void)other;
    InputJoystickCaps caps;
    Real(result, Input_JoystickGetCaps(JoystickIndex(argc, args), &caps) && caps.hasPov ? 1 : 0);
}

INTERACTION_DIRECT_NATIVE(F_JoystickCheckButton) {
    (void)self, (void)other;
    const int32_t button = Truncated(Number(argc, args, 1));
    InputJoystickPosition p;
    // The range check comes first and keeps the shift within 0-31: button 1 tests bit 0, button 32
    // bit 31. Other numbers give 0 without reading the joystick.
    const bool pressed = button >= 1 && button <= 32 && Input_JoystickGetPosition(JoystickIndex(argc, args), &p) &&
                         ((p.buttons >> (button - 1)) & 1u) != 0;
    Real(result, pressed ? 1 : 0);
}

INTERACTION_DIRECT_NATIVE(F_JoystickXpos) {
    (void)self, (void)other;
    Axis(result, argc, args, 0);
}
INTERACTION_DIRECT_NATIVE(F_JoystickYpos) {
    (void)self, (void)other;
    Axis(result, argc, args, 1);
}
INTERACTION_DIRECT_NATIVE(F_JoystickZpos) {
    (void)self, (void)other;
    Axis(result, argc, args, 2);
}
INTERACTION_DIRECT_NATIVE(F_JoystickRpos) {
    (void)self, (void)other;
    Axis(result, argc, args, 3);
}
INTERACTION_DIRECT_NATIVE(F_JoystickUpos) {
    (void)self, (void)other;
    Axis(result, argc, args, 4);
}
INTERACTION_DIRECT_NATIVE(F_JoystickVpos) {
    (void)self, (void)other;
    Axis(result, argc, args, 5);
}

INTERACTION_DIRECT_NATIVE(F_JoystickPov) {
    (void)self, (void)other;
    InputJoystickPosition p;
    double degrees = -1;
    if (Input_JoystickGetPosition(JoystickIndex(argc, args), &p)) {
        // The raw value is in hundredths of a degree: 9000 gives 90. A raw 65535 gives 655.35,
        // above 360, and so becomes -1, as does a failed read; exactly 360 is kept.
        degrees = p.pov / 100.0;
        if (degrees > 360) degrees = -1;
    }
    Real(result, degrees);
}
