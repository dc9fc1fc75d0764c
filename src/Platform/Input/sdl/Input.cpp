// Input layer, sdl back end. The interface is in Platform/Input/Input.h.
//
// Pads are SDL game controllers in four slots. Every state read first brings
// the slots up to date: a controller that is gone frees its slot, and each new
// one takes the lowest free slot.
//
// The two legacy joysticks (index 1 and 2) are SDL's joysticks 0 and 1, game
// controllers included, opened as they are first read: axis positions are
// SDL's values + 32768, the point of view is the first hat.
#include "Platform/Input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace {

int g_joysticksUp = -1;  // -1 not tried, 0 failed, 1 up
SDL_Joystick* g_joysticks[INPUT_JOYSTICK_COUNT] = {};

// The open joystick of index (1 or 2), reopened when another device has
// taken its place; null when there is none.
SDL_Joystick* Joystick(int index) {
    if (index < 1 || index > INPUT_JOYSTICK_COUNT) return nullptr;
    if (g_joysticksUp < 0) {
        g_joysticksUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? 1 : 0;
        if (g_joysticksUp == 0) std::fprintf(stderr, "Cannot start the joystick system: %s\n", SDL_GetError());
    }
    if (g_joysticksUp != 1) return nullptr;
    SDL_JoystickUpdate();
    SDL_Joystick*& slot = g_joysticks[index - 1];
    const int device = index - 1;
    const SDL_JoystickID id = device < SDL_NumJoysticks() ? SDL_JoystickGetDeviceInstanceID(device) : -1;
    if (slot != nullptr && (id < 0 || SDL_JoystickInstanceID(slot) != id || !SDL_JoystickGetAttached(slot))) {
        SDL_JoystickClose(slot);
        slot = nullptr;
    }
    if (slot == nullptr && id >= 0) slot = SDL_JoystickOpen(device);
    return slot;
}

uint32_t Pov(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return INPUT_POV_CENTRED;
    }
}

}  // namespace

bool Input_JoystickDetect(int index) { return Joystick(index) != nullptr; }

bool Input_JoystickGetPosition(int index, InputJoystickPosition* out) {
    SDL_Joystick* j = Joystick(index);
    if (j == nullptr) return false;
    InputJoystickPosition p;
    const int axes = std::min(SDL_JoystickNumAxes(j), 6);
    for (int a = 0; a < axes; ++a) p.axes[a] = static_cast<uint32_t>(SDL_JoystickGetAxis(j, a) + 32768);
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(j, b)) p.buttons |= 1u << b;
    if (SDL_JoystickNumHats(j) > 0) p.pov = Pov(SDL_JoystickGetHat(j, 0));
    *out = p;
    return true;
}

bool Input_JoystickRead(int index, InputJoystickReading* out) {
    InputJoystickPosition p;
    if (!Input_JoystickGetPosition(index, &p)) return false;
    *out = InputJoystickReading{p.axes[0], p.axes[1], p.buttons};
    return true;
}

bool Input_JoystickGetCaps(int index, InputJoystickCaps* out) {
    SDL_Joystick* j = Joystick(index);
    if (j == nullptr) return false;
    const char* name = SDL_JoystickName(j);
    out->name = name != nullptr ? name : "";
    out->axes = std::clamp(SDL_JoystickNumAxes(j), 0, 6);
    out->buttons = std::clamp(SDL_JoystickNumButtons(j), 0, 32);
    out->hasPov = SDL_JoystickNumHats(j) > 0;
    return true;
}

namespace {

int g_loaded = -1;  // -1 not tried, 0 failed, 1 up
SDL_GameController* g_slots[INPUT_PAD_COUNT] = {};
SDL_JoystickID g_ids[INPUT_PAD_COUNT] = {-1, -1, -1, -1};

bool Open(SDL_JoystickID id) {
    for (SDL_JoystickID taken : g_ids)
        if (taken == id) return true;
    return false;
}

void Refresh() {
    SDL_GameControllerUpdate();
    for (int i = 0; i < INPUT_PAD_COUNT; ++i) {
        if (g_slots[i] != nullptr && !SDL_GameControllerGetAttached(g_slots[i])) {
            SDL_GameControllerClose(g_slots[i]);
            g_slots[i] = nullptr;
            g_ids[i] = -1;
        }
    }
    const int count = SDL_NumJoysticks();
    for (int j = 0; j < count; ++j) {
        if (!SDL_IsGameController(j)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(j);
        if (id < 0 || Open(id)) continue;
        int slot = 0;
        while (slot < INPUT_PAD_COUNT && g_slots[slot] != nullptr) ++slot;
        if (slot == INPUT_PAD_COUNT) return;
        SDL_GameController* c = SDL_GameControllerOpen(j);
        if (c == nullptr) continue;
        g_slots[slot] = c;
        g_ids[slot] = id;
    }
}

SDL_GameController* Slot(int index) {
    if (g_loaded != 1 || index < 0 || index >= INPUT_PAD_COUNT) return nullptr;
    return g_slots[index];
}

int16_t Flip(int16_t v) { return static_cast<int16_t>(v == -32768 ? 32767 : -v); }

}  // namespace

bool Input_PadLoad() {
    if (g_loaded < 0) {
        g_loaded = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 ? 1 : 0;
        if (g_loaded == 0) std::fprintf(stderr, "Cannot start the game controller system: %s\n", SDL_GetError());
    }
    return g_loaded == 1;
}

bool Input_PadGetState(int index, InputPadState* out) {
    if (g_loaded != 1) return false;
    Refresh();
    SDL_GameController* c = Slot(index);
    if (c == nullptr) return false;
    if (!SDL_GameControllerGetAttached(c)) return false;
    struct Map {
        SDL_GameControllerButton button;
        uint16_t bit;
    };
    static const Map kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, INPUT_PAD_DPAD_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, INPUT_PAD_DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, INPUT_PAD_DPAD_LEFT},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, INPUT_PAD_DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_START, INPUT_PAD_START},           {SDL_CONTROLLER_BUTTON_BACK, INPUT_PAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, INPUT_PAD_LEFT_THUMB},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, INPUT_PAD_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, INPUT_PAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, INPUT_PAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_A, INPUT_PAD_A},                   {SDL_CONTROLLER_BUTTON_B, INPUT_PAD_B},
        {SDL_CONTROLLER_BUTTON_X, INPUT_PAD_X},                   {SDL_CONTROLLER_BUTTON_Y, INPUT_PAD_Y},
    };
    InputPadState s;
    for (const Map& m : kButtons)
        if (SDL_GameControllerGetButton(c, m.button)) s.buttons |= m.bit;
    // SDL's triggers run 0-32767; a byte keeps the top 8 of those 15 bits.
    s.leftTrigger = static_cast<uint8_t>(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >> 7);
    s.rightTrigger = static_cast<uint8_t>(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >> 7);
    s.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    s.thumbLY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    s.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    s.thumbRY = Flip(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    *out = s;
    return true;
}

bool Input_PadGetCapabilities(int index, int32_t* subtype) {
    if (Slot(index) == nullptr) return false;
    *subtype = 1;  // every controller is reported as a standard game pad
    return true;
}

bool Input_PadSetState(int index, uint16_t leftMotor, uint16_t rightMotor) {
    SDL_GameController* c = Slot(index);
    if (c == nullptr) return false;
    // Duration 0: the speeds hold until the next call, as XInput's do.
    SDL_GameControllerRumble(c, leftMotor, rightMotor, 0);
    return true;
}
