// Input layer, test back end: scripted joystick and pad states.
#include "Platform/Input/Input.h"

#include "Platform/Input/test/InputFake.h"

namespace {
// reading and position overlap in x, y and buttons; both setters write the two together so that
// Input_JoystickRead and Input_JoystickGetPosition agree.
struct Pad {
    bool present = false;
    InputJoystickReading reading;
    InputJoystickCaps caps{"", 2, 0, false};
    InputJoystickPosition position;
};
// Indexed by the joystick number itself, so entry 0 is spare and never marked present.
Pad g_pads[INPUT_JOYSTICK_COUNT + 1];

struct GamePad {
    bool present = false;
    InputPadState state;
    int32_t subtype = 1;
};
GamePad g_gamePads[INPUT_PAD_COUNT];
bool g_padSupport = true;
int g_padLoads = 0;

// The range is tested before the array is touched; a bad index and an empty slot both give null.
GamePad* Slot(int index) { return index >= 0 && index < INPUT_PAD_COUNT && g_gamePads[index].present ? &g_gamePads[index] : nullptr; }
}  // namespace

void InputFake_SetJoystick(int index, bool present, uint32_t x, uint32_t y, uint32_t buttons) {
    if (index < 1 || index > INPUT_JOYSTICK_COUNT) return;
    // Starting from a fresh entry drops the caps and remaining axes left by an earlier
    // InputFake_SetJoystickDevice.
    g_pads[index] = Pad{};
    g_pads[index].present = present;
    g_pads[index].reading = InputJoystickReading{x, y, buttons};
    g_pads[index].position.axes[0] = x;
    g_pads[index].position.axes[1] = y;
    g_pads[index].position.buttons = buttons;
}

// Always marks the joystick connected; InputFake_SetJoystick with present false disconnects it
// again.
void InputFake_SetJoystickDevice(int index, const InputJoystickCaps& caps, const InputJoystickPosition& position) {
    if (index < 1 || index > INPUT_JOYSTICK_COUNT) return;
    g_pads[index].present = true;
    g_pads[index].reading = InputJoystickReading{position.axes[0], position.axes[1], position.buttons};
    g_pads[index].caps = caps;
    g_pads[index].position = position;
}

void InputFake_SetPadSupport(bool available) { g_padSupport = available; }
void InputFake_SetPad(int index, bool present, const InputPadState& state, int32_t subtype) {
    if (index < 0 || index >= INPUT_PAD_COUNT) return;
    // The state is stored even when present is false, but Slot then hides it from the readers.
    g_gamePads[index] = GamePad{present, state, subtype};
}
// The list is built on first use and handed out by reference, so a test can also edit it;
// InputFake_Reset empties the same list, and a held reference stays valid.
std::vector<InputFakeRumble>& InputFake_Rumbles() {
    static std::vector<InputFakeRumble> rumbles;
    return rumbles;
}
int InputFake_PadLoadCount() { return g_padLoads; }

void InputFake_Reset() {
    for (Pad& p : g_pads) p = Pad{};
    for (GamePad& p : g_gamePads) p = GamePad{};
    g_padSupport = true;
    g_padLoads = 0;
    InputFake_Rumbles().clear();
}

// The other joystick calls rely on this check before they index g_pads.
bool Input_JoystickDetect(int index) { return index >= 1 && index <= INPUT_JOYSTICK_COUNT && g_pads[index].present; }

bool Input_JoystickRead(int index, InputJoystickReading* out) {
    if (!Input_JoystickDetect(index)) return false;
    *out = g_pads[index].reading;
    return true;
}

bool Input_JoystickGetCaps(int index, InputJoystickCaps* out) {
    if (!Input_JoystickDetect(index)) return false;
    *out = g_pads[index].caps;
    return true;
}

bool Input_JoystickGetPosition(int index, InputJoystickPosition* out) {
    if (!Input_JoystickDetect(index)) return false;
    *out = g_pads[index].position;
    return true;
}

bool Input_PadLoad() {
    // Counted even when support is switched off and the call returns false.
    ++g_padLoads;
    return g_padSupport;
}
// Neither g_padSupport nor an earlier Input_PadLoad matters here; only the slot's present flag
// does.
bool Input_PadGetState(int index, InputPadState* out) {
    const GamePad* p = Slot(index);
    if (p == nullptr) return false;
    *out = p->state;
    return true;
}
bool Input_PadGetCapabilities(int index, int32_t* subtype) {
    const GamePad* p = Slot(index);
    if (p == nullptr) return false;
    *subtype = p->subtype;
    return true;
}
bool Input_PadSetState(int index, uint16_t leftMotor, uint16_t rightMotor) {
    if (Slot(index) == nullptr) return false;
    // Reached only for an occupied slot, so calls on empty slots leave no record.
    InputFake_Rumbles().push_back({index, leftMotor, rightMotor});
    return true;
}
