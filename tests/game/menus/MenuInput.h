// Input for the menu tests, as the player gives it: keys go down and up through the window's messages, the
// pad in slot 0 reads what the test sets. Key messages are delivered at a frame's end and copied into the
// input state at the next frame's start, where the pads are polled too; so Apply sends the keys, runs a
// frame, sets the pad and runs the frames asked for (one by default): in the last of them, and until the next
// frame starts, the keys and the pad read as set, and what went down reads as pressed.
#pragma once

#include <cstdint>
#include <set>

#include "../NebulaTest.h"
#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/test/WindowFake.h"

namespace menutest {

// XInput's button bits, as the input layer's pads report them.
constexpr uint16_t kPadUp = 0x0001, kPadDown = 0x0002, kPadLeft = 0x0004, kPadRight = 0x0008;
constexpr uint16_t kFace1 = 0x1000, kFace2 = 0x2000;

struct Input {
    std::set<int32_t> keys;         // held keys (virtual-key codes)
    uint16_t buttons = 0;           // pad 0's buttons
    double stickX = 0, stickY = 0;  // pad 0's left stick, -1..1 (y positive up, as the pad reports it)
};

class Player {
  public:
    explicit Player(nebulatest::Game& game) : game_(game) {}

    // The keys, the pad and the stick become in, as described above.
    void Apply(const Input& in, int32_t after = 1) {
        Send(in);
        game_.Frames(1);
        SetPad(in);
        game_.Frames(after);
    }
    // Every key up and the pad at rest.
    void Release(int32_t after = 1) { Apply(Input{}, after); }

    // The key messages alone (delivered at the end of the next frame).
    void Send(const Input& in) {
        for (const int32_t k : held_) {
            if (!in.keys.count(k))
                WindowFake_PushMessage(WM_KEYUP, static_cast<uintptr_t>(k), static_cast<intptr_t>(1u | 3u << 30));
        }
        for (const int32_t k : in.keys) {
            if (!held_.count(k)) WindowFake_PushMessage(WM_KEYDOWN, static_cast<uintptr_t>(k), 1);
        }
        held_ = in.keys;
    }
    // The pad alone (read at the start of the next frame).
    static void SetPad(const Input& in) {
        InputPadState s;
        s.buttons = in.buttons;
        s.thumbLX = static_cast<int16_t>(in.stickX * 32767);
        s.thumbLY = static_cast<int16_t>(in.stickY * 32767);
        InputFake_SetPad(0, true, s);
    }

  private:
    nebulatest::Game& game_;
    std::set<int32_t> held_;
};

// A pad in slot 0 from the start, so that the game starts in gamepad mode with pad 0 active.
inline void PadAtBoot(nebulatest::Game& game) {
    game.AtBoot([] { InputFake_SetPad(0, true); });
}

}  // namespace menutest
