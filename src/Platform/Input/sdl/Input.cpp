// Input layer, sdl back end. The interface is in Platform/Input/Input.h.
//
// Pads are SDL game controllers in four slots. Every state read first brings
// the slots up to date: a controller that is gone frees its slot, and each new
// one takes the lowest free slot. The joysticks of the joystick event pass are
// not opened here; this back end reports none connected.
#include "Platform/Input/Input.h"

#include <SDL.h>

#include <cstdio>

bool Input_JoystickDetect(int) { return false; }

bool Input_JoystickRead(int, InputJoystickReading*) { return false; }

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
