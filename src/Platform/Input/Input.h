// Platform layer interface: Input. The two joysticks that the joystick event
// pass reads, and four game-pad slots shaped like the XInput calls that the
// gamepad module makes (state, capabilities, motors).
//
// Thread: main thread.
#pragma once

#include <cstdint>

constexpr int INPUT_JOYSTICK_COUNT = 2;

// One reading of a joystick: axes 0 (left, up) to 65535 (right, down), centre
// 32767; buttons as a mask, bit n - 1 for button n.
struct InputJoystickReading {
    uint32_t x = 32767;
    uint32_t y = 32767;
    uint32_t buttons = 0;
};

// Detection: whether joystick index (1 or 2) is connected now.
bool Input_JoystickDetect(int index);
// Reads joystick index (1 or 2); false when it is not connected.
bool Input_JoystickRead(int index, InputJoystickReading* out);

// What a joystick is: its product name, the axes it uses (at most 6) and its
// buttons (at most 32), and whether it has a point-of-view hat.
#include <string>
struct InputJoystickCaps {
    std::string name;
    int32_t axes = 0;
    int32_t buttons = 0;
    bool hasPov = false;
};
bool Input_JoystickGetCaps(int index, InputJoystickCaps* out);

constexpr uint32_t INPUT_POV_CENTRED = 65535;
// The whole position: axes X, Y, Z, R, U, V from 0 to 65535 (an axis the
// device lacks reads the centre, 32767), buttons as above, and the first
// hat's direction in hundredths of degrees clockwise from up (INPUT_POV_CENTRED
// when centred or without a hat).
struct InputJoystickPosition {
    uint32_t axes[6] = {32767, 32767, 32767, 32767, 32767, 32767};
    uint32_t buttons = 0;
    uint32_t pov = INPUT_POV_CENTRED;
};
bool Input_JoystickGetPosition(int index, InputJoystickPosition* out);

// ---- game pads: slots 0-3
constexpr int INPUT_PAD_COUNT = 4;

// Button bits of InputPadState::buttons, as XInput numbers them.
enum : uint16_t {
    INPUT_PAD_DPAD_UP = 0x0001,
    INPUT_PAD_DPAD_DOWN = 0x0002,
    INPUT_PAD_DPAD_LEFT = 0x0004,
    INPUT_PAD_DPAD_RIGHT = 0x0008,
    INPUT_PAD_START = 0x0010,
    INPUT_PAD_BACK = 0x0020,
    INPUT_PAD_LEFT_THUMB = 0x0040,
    INPUT_PAD_RIGHT_THUMB = 0x0080,
    INPUT_PAD_LEFT_SHOULDER = 0x0100,
    INPUT_PAD_RIGHT_SHOULDER = 0x0200,
    INPUT_PAD_A = 0x1000,
    INPUT_PAD_B = 0x2000,
    INPUT_PAD_X = 0x4000,
    INPUT_PAD_Y = 0x8000,
};

// One reading of a pad: triggers 0-255; sticks -32768..32767 with y positive
// up (the back end turns a downward-growing y round).
struct InputPadState {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// Loads the pad support; false when this machine has none (then no pad ever
// reads). The sdl back end starts its controller system on the first call
// and gives that answer from then on.
bool Input_PadLoad();
// The pad in slot index now; false when the slot is empty (not connected).
// A newly attached pad takes the lowest free slot and keeps it until it is
// removed.
bool Input_PadGetState(int index, InputPadState* out);
// The device subtype of the pad in slot index (1 = standard game pad); false
// when the slot is empty.
bool Input_PadGetCapabilities(int index, int32_t* subtype);
// Motor speeds 0-65535 for the pad in slot index, in effect until the next
// call; false when the slot is empty.
bool Input_PadSetState(int index, uint16_t leftMotor, uint16_t rightMotor);
