// The gamepad_* built-ins: argument conversion over the pad table
// (Gamepad_Class). Argument 0 is the device index, truncated; a device
// outside the table gives 0, or the empty text for the description. Every
// result is a real.
#include <cstdint>
#include <iterator>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/Function/Gamepad_Functions.h"
#include "Files/IO/Gamepad_Class.h"

namespace {

// Gives each built-in the same signature, so that its address fits the function column of the
// registration table. The two instance arguments are left unnamed because none of these functions
// uses them.
#define GAMEPAD_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// Whatever the result held is released before it is overwritten, since changing the kind first
// would lose track of it.
void Real(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// Null stands for a missing argument as well as an index outside the table, so callers need a
// single test. A pad that is in the table but not connected is still returned.
GamepadDevice* Pad(int32_t argc, RValue* args) { return argc > 0 ? Gamepad_Get(ZZGetInt32(args, 0)) : nullptr; }

GAMEPAD_BUILTIN(F_GamepadIsSupported) {
    (void)argc, (void)args;
    Real(result, Gamepad_Supported() ? 1 : 0);
}
// Counts the entries of the pad table, connected or not, so scripts can use the number as a loop
// bound and ask gamepad_is_connected for each index.
GAMEPAD_BUILTIN(F_GamepadGetDeviceCount) {
    (void)argc, (void)args;
    Real(result, Gamepad_Count());
}
GAMEPAD_BUILTIN(F_GamepadIsConnected) {
    GamepadDevice* p = Pad(argc, args);
    Real(result, p != nullptr && p->Connected() ? 1 : 0);
}
GAMEPAD_BUILTIN(F_GamepadGetDescription) {
    GamepadDevice* p = Pad(argc, args);
    result.Free();
    ZZSetString(&result, p != nullptr ? p->Description() : "");
}
// Needs no connection: the threshold is a setting of the table entry, and it can be read and set
// while no pad is attached.
GAMEPAD_BUILTIN(F_GamepadGetButtonThreshold) {
    GamepadDevice* p = Pad(argc, args);
    Real(result, p != nullptr ? p->threshold : 0);
}
GAMEPAD_BUILTIN(F_GamepadSetButtonThreshold) {
    // Set first so that each early return below already has a valid result.
    Real(result, 0);
    GamepadDevice* p = Pad(argc, args);
    if (p == nullptr || argc < 2) return;
    const double v = ZZGetReal(args, 1);
    // Written as a negated range test so that a not-a-number value is refused too. A refused value
    // leaves the old threshold in force.
    if (!(v >= 0 && v <= 1)) {
        Error_ReportNonFatal("Button threshold is outside the accepted range");
        return;
    }
    p->threshold = static_cast<float>(v);
}
GAMEPAD_BUILTIN(F_GamepadGetAxisDeadzone) {
    GamepadDevice* p = Pad(argc, args);
    Real(result, p != nullptr ? p->deadZone : 0);
}
GAMEPAD_BUILTIN(F_GamepadSetAxisDeadzone) {
    Real(result, 0);
    GamepadDevice* p = Pad(argc, args);
    if (p == nullptr || argc < 2) return;
    const double v = ZZGetReal(args, 1);
    // The same negated test as for the threshold: 0 and 1 are accepted, and not-a-number is
    // reported as out of range.
    if (!(v >= 0 && v <= 1)) {
        Error_ReportNonFatal("Axis dead zone is outside the accepted range");
        return;
    }
    p->deadZone = static_cast<float>(v);
}
// A disconnected pad gives 0 here, although its table entry still has a count.
GAMEPAD_BUILTIN(F_GamepadButtonCount) {
    GamepadDevice* p = Pad(argc, args);
    Real(result, p != nullptr && p->Connected() ? p->buttonCount : 0);
}

// The button readers share their argument handling.
template <typename Read>
void ButtonQuery(RValue& result, int32_t argc, RValue* args, Read read) {
    // Runs before the arguments are checked, so even a call with a bad device index can trigger
    // the one-time notice.
    Gamepad_WarnNoXInput();
    GamepadDevice* p = Pad(argc, args);
    // Argument 1 is converted only when it was passed. The reader gets a reference and never has
    // to deal with a missing pad.
    Real(result, p != nullptr && argc > 1 ? read(*p, ZZGetInt32(args, 1)) : 0.0);
}

GAMEPAD_BUILTIN(F_GamepadButtonCheck) {
    ButtonQuery(result, argc, args, [](const GamepadDevice& p, int32_t b) { return p.ButtonDown(b) ? 1.0 : 0.0; });
}
GAMEPAD_BUILTIN(F_GamepadButtonCheckPressed) {
    ButtonQuery(result, argc, args, [](const GamepadDevice& p, int32_t b) { return p.ButtonPressed(b) ? 1.0 : 0.0; });
}
GAMEPAD_BUILTIN(F_GamepadButtonCheckReleased) {
    ButtonQuery(result, argc, args, [](const GamepadDevice& p, int32_t b) { return p.ButtonReleased(b) ? 1.0 : 0.0; });
}
// Gives the analogue reading without applying the threshold, so a half-pulled trigger gives about
// 0.5.
GAMEPAD_BUILTIN(F_GamepadButtonValue) {
    ButtonQuery(result, argc, args, [](const GamepadDevice& p, int32_t b) { return double{p.ButtonValue(b)}; });
}
GAMEPAD_BUILTIN(F_GamepadAxisCount) {
    GamepadDevice* p = Pad(argc, args);
    Real(result, p != nullptr && p->Connected() ? p->axisCount : 0);
}
// Shares the button helper because the argument layout is the same; here argument 1 selects an
// axis.
GAMEPAD_BUILTIN(F_GamepadAxisValue) {
    ButtonQuery(result, argc, args, [](const GamepadDevice& p, int32_t a) { return double{p.AxisValue(a)}; });
}
GAMEPAD_BUILTIN(F_GamepadSetVibration) {
    Gamepad_WarnNoXInput();
    Real(result, 0);
    GamepadDevice* p = Pad(argc, args);
    // Only stores the two strengths in the pad. They go to the device with the next Gamepad_Poll
    // that reads its state.
    if (p != nullptr && argc > 2) p->SetVibration(ZZGetFloat(args, 1), ZZGetFloat(args, 2));
}
// Writes a console line and changes nothing on the pad.
GAMEPAD_BUILTIN(F_GamepadSetColour) {
    Gamepad_WarnNoXInput();
    Real(result, 0);
    if (Pad(argc, args) == nullptr || argc < 2) return;
    // The script colour is 0x00BBGGRR; the line shows 0x01RRGGBB.
    const uint32_t c = ZZGetUint32(args, 1);
    // Swaps the outer two bytes and keeps green in place: script red 0x0000FF is shown as
    // 0x1ff0000.
    const uint32_t shown = 0x01000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    g_pDebugConsole->Output("setting pad color to 0x%x\n", shown);
}

// One row of the registration table: the script name, the function behind it and the argument
// count passed on at registration.
struct GamepadRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};

// The registration order is part of the interface: compiled scripts call
// built-ins by their index.
constexpr GamepadRecord kGamepadFunctions[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_button_check", F_GamepadButtonCheck, 2},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
};
// Stops the build when a row is added or dropped by accident, which would shift the index of every
// built-in registered afterwards.
static_assert(std::size(kGamepadFunctions) == 18, "the family registers 18 built-ins");

}  // namespace

void InitGamepadFunctions() {
    for (const GamepadRecord& r : kGamepadFunctions) Code_Function_Register(r.name, r.function, r.argCount, 1);
    // Builds the pad table. Until this has run, the table is empty and device lookups give null.
    Gamepad_Init();
}
