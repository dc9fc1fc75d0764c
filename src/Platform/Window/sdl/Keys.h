// SDL scan codes to Windows virtual-key codes, set-1 scan codes and the
// extended-key flag, as a Windows keyboard driver reports them.
#pragma once

#include <SDL.h>

#include <cstdint>

struct KeyCode {
    int32_t vk;     // 0: no key
    int32_t side;   // the side-specific key of Shift, Ctrl and Alt (160-165), else 0
    uint32_t scan;  // set-1 make code
    bool extended;
};

// numLock chooses the keypad's digit keys over its navigation keys.
KeyCode Keys_FromScancode(SDL_Scancode code, bool numLock);

// The key that sends vk (the first of several), for messages the program
// posts itself; vk 0 when no key does.
KeyCode Keys_FromVirtualKey(int32_t vk, bool numLock);
// Whether a key that sends vk (or its side key 160-165) is down in state,
// SDL's keyboard state of count scan codes.
bool Keys_IsDown(int32_t vk, const Uint8* state, int count, bool numLock);
