// Game pads: four pad objects over the Input layer's pad slots (shaped like
// XInput's user indices 0-3), polled once a step, with a press threshold, an
// axis dead zone, vibration, connection events and the gamepad_* built-ins.
//
// Thread: main thread (scans from the window procedure, polls from the step,
// built-ins from scripts).
#pragma once

#include <cstdint>

// Button slots 0-15: d-pad up, down, left, right, start, back, left and right
// stick press, left and right shoulder, left and right trigger (0 to
// 255/256), A, B, X, Y. Axes 0-3: left x, left y, right x, right y in
// -1 .. 32767/32768, y positive up.
class GamepadDevice {
  public:
    static constexpr int kButtons = 16;
    static constexpr int kAxes = 4;

    // index: the pad's position in the table, for the connection events.
    explicit GamepadDevice(int32_t index);

    // Changing the flag posts "gamepad discovered" or "gamepad lost"; whenever
    // the flag ends false every value becomes 0.
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }
    // Previous := current, current := the new values.
    void Update(const float* buttons, const float* axes);
    // Copies only when the text differs; at most 511 bytes.
    void SetDescription(const char* text);
    const char* Description() const { return m_description; }

    // Button operations on a script index (a gp_* constant or a raw index,
    // see Gamepad_Class.cpp); false or 0 for an index that selects nothing.
    bool ButtonDown(int32_t index) const;
    bool ButtonPressed(int32_t index) const;
    bool ButtonReleased(int32_t index) const;
    float ButtonValue(int32_t index) const;
    // The axis value after the dead zone, for a script index.
    float AxisValue(int32_t index) const;

    float threshold = 0.5f;
    float deadZone = 0.0f;
    // Clamped to 0..1; sent with every poll.
    void SetVibration(float left, float right);
    float vibrationLeft = 0, vibrationRight = 0;

    int32_t buttonCount = kButtons;
    int32_t axisCount = kAxes;
    float previousButtons[kButtons] = {};
    float currentButtons[kButtons] = {};
    float currentAxes[kAxes] = {};
    float previousAxes[kAxes] = {};

  private:
    // The value a raw or constant index reads, from the current or previous
    // poll; false when it selects nothing.
    bool Read(int32_t index, bool current, float* value) const;
    float AxisButtonValue(int32_t axis, bool negative, bool current) const;
    void Zero();

    int32_t m_index;
    bool m_connected = false;
    char m_description[512] = {};
};

// ---- the pad table
// Loads the pad support, makes the 4 pads and scans (at registration).
void Gamepad_Init();
// Deletes the pads and empties the table; the support stays loaded.
void Gamepad_Shutdown();
// Connection detection over the four slots (start-up, device change).
void Gamepad_ScanXInput();
// Reads every connected pad (once a step, not during input playback).
void Gamepad_Poll();
// The table count (4 after Gamepad_Init, 0 after Gamepad_Shutdown) and a pad
// by device index (null outside the table).
int32_t Gamepad_Count();
GamepadDevice* Gamepad_Get(int32_t device);
// Whether the pad support loaded.
bool Gamepad_Supported();
// Writes the missing-support warning once per run when the support is
// missing.
void Gamepad_WarnNoXInput();

// Where the connection events go: event type "gamepad discovered" or
// "gamepad lost", and the pad's table index. Start-up installs the poster of
// asynchronous system events; null (the default) drops them.
using GamepadEventFn = void (*)(const char* eventType, int32_t padIndex);
void Gamepad_SetEventPoster(GamepadEventFn fn);
// The game header's function-use mask; scan and poll run only while it has
// the bit of value 4. Null (the default): every bit set.
using GamepadMaskFn = uint64_t (*)();
void Gamepad_SetFeatureMask(GamepadMaskFn fn);
