/*
 * Collects keyboard and mouse messages into an event copy and hands them to the game once a step
 * through a step copy. The event entries map key codes, set held flags and mark presses and
 * releases; the wheel, text and pointer slot 0 are fed the same way. IO_Update first empties the
 * step copy's one-step flags, then fills it from playback or from the event copy, and records
 * last. Copying also empties the event copy's one-step flags, so an edge is reported in a single
 * step. Setters whose value must outlast the next copy therefore write both copies.
 */
#include "Files/IO/IO_Main.h"

#include <cstring>

#include "Files/Code/Code_Convert.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_State.h"
#include "Platform/Window/Window.h"

PointerSlot g_KeyStateBlock[IO_POINTER_SLOTS];
PointerSlot g_KeyStatePrevious[IO_POINTER_SLOTS];

// Queries read g_IOStep, while the window entries write g_IOEvent. g_IOTextLength counts the units
// in the event text, so code that replaces that text must set the length too, or typing continues
// at the wrong place.
IOStepState g_IOStep;
IOEventState g_IOEvent;
int32_t g_IOTextLength = 0;

namespace {

int32_t g_keyMap[IO_KEYS];
// Lets the map be built on first use, so a key or IO_SetKeyMap that comes before IO_Init doesn't
// meet a map of zeros. IO_Init builds the identity again and drops entries set earlier.
bool g_keyMapReady = false;
// Set by IO_Init, cleared by the first copy: the step copy is first copied
// into the event copy then (what setters wrote before the first step stays),
// and not again until the next IO_Init.
bool g_firstCopy = true;
IOMousePositionFn g_mousePosition = nullptr;

bool KeyInRange(int32_t key) { return key >= 0 && key < IO_KEYS; }
bool DeviceInRange(int32_t device) { return device >= 0 && device < IO_DEVICES; }
bool ButtonInRange(int32_t button) { return button >= 1 && button <= 3; }
// Three flags per device, in a row: button 2 of device 4 is at 4 * 3 + 2 - 1 = 13. Device 0 gets
// 0-2, the same indices the event copy uses. Check both ranges before calling.
int ButtonIndex(int32_t button, int32_t device) { return device * 3 + button - 1; }

void IdentityKeyMap() {
    for (int32_t k = 0; k < IO_KEYS; ++k) g_keyMap[k] = k;
    g_keyMapReady = true;
}

// The mapped code of a physical key, or -1 when it must be ignored.
int32_t MapKey(const int32_t* key) {
    if (key == nullptr) return -1;
    if (!g_keyMapReady) IdentityKeyMap();
    const int32_t physical = *key;
    // One lookup, not a chain: with 65 set to 66 and 66 set to 67, key 65 gives 66. IO_SetKeyMap
    // stores codes unchecked, which is why the result is tested again below.
    const int32_t mapped = KeyInRange(physical) ? g_keyMap[physical] : physical;
    // Negative codes too: the arrays hold 0-255 only.
    return KeyInRange(mapped) ? mapped : -1;
}

// Adds one UTF-16 unit to the typed text, or applies a control code to it. lastChar is set before
// any of the early returns, so backspace and other control codes show up there too.
void CharUnit(uint32_t code) {
    IOEventState& e = g_IOEvent;
    e.lastChar = static_cast<uint16_t>(code);
    // Keeps room for one more unit and its terminator. A backspace arriving at this limit first
    // cuts the text to its newest character and then removes that one, leaving it empty.
    if (g_IOTextLength >= IO_TEXT_UNITS - 2) {
        // The text restarts from its newest character.
        const uint16_t newest = e.text[g_IOTextLength - 1];
        std::memset(e.text, 0, sizeof e.text);
        e.text[0] = newest;
        g_IOTextLength = 1;
    }
    // Backspace moves the terminator back one unit. On an empty text it falls through to the
    // control-code case, which adds nothing.
    if (code == 8 && e.text[0] != 0) {
        if (g_IOTextLength > 0) --g_IOTextLength;
        e.text[g_IOTextLength] = 0;
        return;
    }
    if (code < 32) {
        e.text[g_IOTextLength] = 0;
        return;
    }
    e.text[g_IOTextLength] = static_cast<uint16_t>(code);
    ++g_IOTextLength;
    e.text[g_IOTextLength] = 0;
}

// Writes pointer slot 0 on left button changes; CopyEventState later refreshes the position but
// leaves the flags, so a held pointer follows the mouse.
void SetMouseSlot(uint32_t flags, int32_t x, int32_t y) {
    PointerSlot& s = g_KeyStateBlock[0];
    s.flags = flags;
    s.x = x;
    s.y = y;
    s.word4 = 0;
}

// Moves the event copy into the step copy for device 0. Held flags and last values are
// overwritten, while presses and releases are merged in, so IO_Update must have cleared the step's
// edges beforehand. Devices 1-9 are not touched here.
void CopyEventState() {
    IOStepState& s = g_IOStep;
    IOEventState& e = g_IOEvent;
    if (g_firstCopy) {
        g_firstCopy = false;
        std::memcpy(e.keyDown, s.keyDown, sizeof e.keyDown);
        std::memcpy(e.keyPressed, s.keyPressed, sizeof e.keyPressed);
        std::memcpy(e.keyReleased, s.keyReleased, sizeof e.keyReleased);
        e.lastKey = s.lastKey;
        e.currentKey = s.currentKey;
        e.lastChar = s.lastChar;
        std::memcpy(e.text, s.text, sizeof e.text);
        e.lastButton = s.lastButton[0];
        e.currentButton = s.currentButton[0];
        std::memcpy(e.buttonDown, s.buttonDown, 3);
        std::memcpy(e.buttonPressed, s.buttonPressed, 3);
        std::memcpy(e.buttonReleased, s.buttonReleased, 3);
        e.wheelUp = s.wheelUp[0];
        e.wheelDown = s.wheelDown[0];
    }
    Window_GetGlobalMouse(&s.cursorX, &s.cursorY);
    // Without a source the event copy's position simply stays as it was.
    if (g_mousePosition != nullptr) g_mousePosition(&e.mouseX, &e.mouseY);
    s.pointerX[0] = s.mouseX = e.mouseX;
    s.pointerY[0] = s.mouseY = e.mouseY;
    g_KeyStateBlock[0].x = e.mouseX;
    g_KeyStateBlock[0].y = e.mouseY;
    g_KeyStateBlock[0].word4 = 0;
    s.lastChar = e.lastChar;
    std::memcpy(s.text, e.text, sizeof s.text);
    s.lastKey = e.lastKey;
    s.currentKey = e.currentKey;
    // Overwrites the whole held array, so anything that adds held keys to the step copy has to run
    // after this function.
    std::memcpy(s.keyDown, e.keyDown, sizeof s.keyDown);
    for (int k = 0; k < IO_KEYS; ++k) {
        if (e.keyPressed[k]) s.keyPressed[k] = 1;
        if (e.keyReleased[k]) s.keyReleased[k] = 1;
    }
    s.currentButton[0] = e.currentButton;
    s.lastButton[0] = e.lastButton;
    std::memcpy(s.buttonDown, e.buttonDown, 3);
    s.wheelUp[0] = e.wheelUp;
    s.wheelDown[0] = e.wheelDown;
    for (int b = 0; b < 3; ++b) {
        if (e.buttonPressed[b]) s.buttonPressed[b] = 1;
        if (e.buttonReleased[b]) s.buttonReleased[b] = 1;
    }
    // Edges are used up here; left set, they would be reported again in the next step. The held
    // flags stay, since they change only with a later event or a clear.
    std::memset(e.keyPressed, 0, sizeof e.keyPressed);
    std::memset(e.keyReleased, 0, sizeof e.keyReleased);
    e.wheelUp = e.wheelDown = 0;
    std::memset(e.buttonPressed, 0, sizeof e.buttonPressed);
    std::memset(e.buttonReleased, 0, sizeof e.buttonReleased);
}

}  // namespace

// ---------------------------------------------------------------- window procedure

void IO_KeyDownEvent(const int32_t* key, int32_t, bool repeat) {
    const int32_t k = MapKey(key);
    if (k < 0) return;
    IOEventState& e = g_IOEvent;
    e.previousKey = e.currentKey;
    e.lastKey = e.currentKey = k;
    // An auto-repeat never counts as a press. If the keys are cleared while one is physically
    // held, the next repeat marks it down again without a new press.
    if (!e.keyDown[k] && !repeat) e.keyPressed[k] = 1;
    e.keyDown[k] = 1;
}

void IO_KeyUpEvent(const int32_t* key, int32_t) {
    const int32_t k = MapKey(key);
    if (k < 0) return;
    IOEventState& e = g_IOEvent;
    // Falls back to the key held before this one. Press 65, then 66, then release 66: previousKey
    // is 65 and still down, so 65 becomes current again. Releasing 65 next finds previousKey equal
    // to the key itself, whose down flag is cleared only below, hence the test that gives 0.
    if (k == e.currentKey) {
        const int32_t prev = e.previousKey;
        if (KeyInRange(prev) && e.keyDown[prev])
            e.currentKey = prev == k ? 0 : prev;
        else
            e.currentKey = 0;
    }
    e.keyDown[k] = 0;
    // keyPressed is left alone, so a key tapped between two steps reads as pressed and released in
    // the same step, and not down.
    e.keyReleased[k] = 1;
}

void IO_CharEvent(const uint32_t* code) {
    if (code == nullptr) return;
    const uint32_t c = *code;
    // Splits the code point into a surrogate pair. U+1F600 gives v = 0xF600, hence 0xD83D and then
    // 0xDE00; lastChar ends up holding the second unit.
    if (c > 0xFFFF && c <= 0x10FFFF) {
        const uint32_t v = c - 0x10000;
        CharUnit(0xD800 + (v >> 10));
        CharUnit(0xDC00 + (v & 0x3FF));
        return;
    }
    CharUnit(c);
}

void IO_MouseDownEvent(int32_t button, int32_t x, int32_t y) {
    if (!ButtonInRange(button)) return;
    IOEventState& e = g_IOEvent;
    e.lastButton = e.currentButton = button;
    // A repeated down message for a button already held adds no second press.
    if (!e.buttonDown[button - 1]) e.buttonPressed[button - 1] = 1;
    e.buttonDown[button - 1] = 1;
    if (button == 1) SetMouseSlot(0x80000003u, x, y);
}

void IO_MouseUpEvent(int32_t button, int32_t x, int32_t y) {
    if (!ButtonInRange(button)) return;
    IOEventState& e = g_IOEvent;
    e.currentButton = 0;
    e.buttonDown[button - 1] = 0;
    e.buttonPressed[button - 1] = 0;
    e.buttonReleased[button - 1] = 1;
    if (button == 1) SetMouseSlot(0, x, y);
}

void IO_WheelUpEvent(int32_t, int32_t, int32_t, int32_t* handled) {
    g_IOEvent.wheelUp = 1;
    if (handled != nullptr) *handled = 1;
}

void IO_WheelDownEvent(int32_t, int32_t, int32_t, int32_t* handled) {
    g_IOEvent.wheelDown = 1;
    if (handled != nullptr) *handled = 1;
}

void IO_OnKeyDown(int32_t key, bool repeat) { IO_KeyDownEvent(&key, 0, repeat); }
void IO_OnKeyUp(int32_t key) { IO_KeyUpEvent(&key, 0); }
void IO_OnChar(uint32_t codePoint) { IO_CharEvent(&codePoint); }
void IO_OnWheelUp() { IO_WheelUpEvent(0, 0, 0, nullptr); }
void IO_OnWheelDown() { IO_WheelDownEvent(0, 0, 0, nullptr); }

void IO_SetMousePositionSource(IOMousePositionFn fn) { g_mousePosition = fn; }

// ---------------------------------------------------------------- life cycle

bool IO_Init() {
    std::memset(g_KeyStatePrevious, 0, sizeof g_KeyStatePrevious);
    IO_Clear();
    IdentityKeyMap();
    // Set after IO_Clear, so that the first copy carries over what setters write from here until
    // the first step.
    g_firstCopy = true;
    const bool opened = IO_OpenRecording();
    IO_ResetVirtualKeys();
    return opened;
}

void IO_Update() {
    IOStepState& s = g_IOStep;
    // Cleared for all devices and before both branches, because the copy only ever sets these
    // flags and would otherwise keep last step's edges.
    std::memset(s.keyPressed, 0, sizeof s.keyPressed);
    std::memset(s.keyReleased, 0, sizeof s.keyReleased);
    std::memset(s.wheelUp, 0, sizeof s.wheelUp);
    std::memset(s.wheelDown, 0, sizeof s.wheelDown);
    std::memset(s.buttonPressed, 0, sizeof s.buttonPressed);
    std::memset(s.buttonReleased, 0, sizeof s.buttonReleased);
    // Playback replaces live input completely: the event copy is not read and the pads are not
    // polled. Recording comes after either branch, so it sees the finished step state.
    if (IO_PlayingBack()) {
        IO_PlaybackFrame();
    } else {
        CopyEventState();
        Gamepad_Poll();
        IO_UpdateVirtualKeys();
    }
    if (IO_Recording()) IO_RecordFrame();
}

void IO_Clear() {
    std::memset(g_IOStep.text, 0, sizeof g_IOStep.text);
    std::memset(g_IOEvent.text, 0, sizeof g_IOEvent.text);
    g_IOTextLength = 0;
    IO_ClearKeys();
    IOStepState& s = g_IOStep;
    IOEventState& e = g_IOEvent;
    s.currentButton[0] = s.lastButton[0] = 0;
    e.currentButton = e.lastButton = 0;
    s.wheelUp[0] = s.wheelDown[0] = 0;
    e.wheelUp = e.wheelDown = 0;
    std::memset(s.buttonDown, 0, 3);
    std::memset(s.buttonPressed, 0, 3);
    std::memset(s.buttonReleased, 0, 3);
    std::memset(e.buttonDown, 0, 3);
    std::memset(e.buttonPressed, 0, 3);
    std::memset(e.buttonReleased, 0, 3);
}

void IO_Shutdown() {
    Gamepad_Shutdown();
    IO_CloseRecording();
    IO_FreeVirtualKeys();
}

// ---------------------------------------------------------------- queries and setters

bool IO_KeyDown(int32_t key) { return KeyInRange(key) && g_IOStep.keyDown[key] != 0; }
bool IO_KeyPressed(int32_t key) { return KeyInRange(key) && g_IOStep.keyPressed[key] != 0; }
bool IO_KeyReleased(int32_t key) { return KeyInRange(key) && g_IOStep.keyReleased[key] != 0; }

// Leaves the last and current key as they are; IO_ClearKeys resets those as well.
void IO_ClearKey(int32_t key) {
    if (!KeyInRange(key)) return;
    g_IOStep.keyDown[key] = g_IOStep.keyPressed[key] = g_IOStep.keyReleased[key] = 0;
    g_IOEvent.keyDown[key] = g_IOEvent.keyPressed[key] = g_IOEvent.keyReleased[key] = 0;
}

// previousKey is not reset, which does no harm: a key-up accepts it only while its down flag is
// set, and those flags are cleared here.
void IO_ClearKeys() {
    IOStepState& s = g_IOStep;
    IOEventState& e = g_IOEvent;
    s.lastKey = s.currentKey = 0;
    e.lastKey = e.currentKey = 0;
    s.lastChar = e.lastChar = 0;
    std::memset(s.keyDown, 0, sizeof s.keyDown);
    std::memset(s.keyPressed, 0, sizeof s.keyPressed);
    std::memset(s.keyReleased, 0, sizeof s.keyReleased);
    std::memset(e.keyDown, 0, sizeof e.keyDown);
    std::memset(e.keyPressed, 0, sizeof e.keyPressed);
    std::memset(e.keyReleased, 0, sizeof e.keyReleased);
}

int32_t IO_GetLastKey() { return g_IOStep.lastKey; }
int32_t IO_GetCurrentKey() { return g_IOStep.currentKey; }

void IO_SetLastKey(int32_t value) {
    // Both copies are written, since the next copy would otherwise bring the old key back.
    g_IOStep.lastKey = g_IOEvent.lastKey = value;
    g_IOEvent.currentKey = 0;
}

void IO_SetCurrentKey(int32_t value) {
    if (KeyInRange(value)) g_IOStep.currentKey = value;
}

uint32_t IO_GetLastChar() { return g_IOStep.lastChar; }

// Keeps the low byte: 321 (0x141) is stored as 65 (0x41).
void IO_SetLastChar(int32_t code) { g_IOStep.lastChar = g_IOEvent.lastChar = static_cast<uint16_t>(code & 0xFF); }

const char* IO_GetKeyboardString() {
    // Three bytes at most per unit, and the terminator.
    static char buffer[3076];
    char* out = buffer;
    for (int i = 0; i < IO_TEXT_UNITS - 1 && g_IOStep.text[i] != 0; ++i) UTF8_PutChar(&out, g_IOStep.text[i]);
    *out = 0;
    return buffer;
}

void IO_SetKeyboardString(const char* utf8) {
    uint16_t* text = g_IOStep.text;
    int32_t n = 0;
    if (utf8 != nullptr) {
        const char* p = utf8;
        while (n < IO_TEXT_UNITS - 1 && *p != 0) {
            const uint32_t c = UTF8_GetChar(&p);
            if (c == 0) break;
            text[n++] = static_cast<uint16_t>(c);
        }
    }
    text[n] = 0;
    // Typing continues after the new text, because the length moves with it and the event copy
    // receives the same units.
    g_IOTextLength = n;
    std::memcpy(g_IOEvent.text, g_IOStep.text, sizeof g_IOEvent.text);
}

int32_t IO_GetKeyMap(int32_t key) {
    if (!KeyInRange(key)) return key;
    if (!g_keyMapReady) IdentityKeyMap();
    return g_keyMap[key];
}

void IO_SetKeyMap(int32_t key, int32_t code) {
    if (!KeyInRange(key)) return;
    if (!g_keyMapReady) IdentityKeyMap();
    // The code is stored without a range check; one outside 0-255 makes MapKey ignore the key,
    // which disables it.
    g_keyMap[key] = code;
}

void IO_ResetKeyMap() { IdentityKeyMap(); }

bool IO_MouseButtonDown(int32_t button, int32_t device) {
    return ButtonInRange(button) && DeviceInRange(device) && g_IOStep.buttonDown[ButtonIndex(button, device)] != 0;
}
bool IO_MouseButtonPressed(int32_t button, int32_t device) {
    return ButtonInRange(button) && DeviceInRange(device) && g_IOStep.buttonPressed[ButtonIndex(button, device)] != 0;
}
bool IO_MouseButtonReleased(int32_t button, int32_t device) {
    return ButtonInRange(button) && DeviceInRange(device) && g_IOStep.buttonReleased[ButtonIndex(button, device)] != 0;
}

void IO_ClearMouseButton(int32_t button, int32_t device) {
    if (!ButtonInRange(button) || !DeviceInRange(device)) return;
    const int i = ButtonIndex(button, device);
    g_IOStep.buttonDown[i] = g_IOStep.buttonPressed[i] = g_IOStep.buttonReleased[i] = 0;
    // The event copy holds device 0 only, so the index is valid there just for that device. The
    // current and last button values stay unchanged.
    if (device == 0) g_IOEvent.buttonDown[i] = g_IOEvent.buttonPressed[i] = g_IOEvent.buttonReleased[i] = 0;
}

int32_t IO_GetMouseButton(int32_t device) { return DeviceInRange(device) ? g_IOStep.currentButton[device] : 0; }
int32_t IO_GetLastMouseButton(int32_t device) { return DeviceInRange(device) ? g_IOStep.lastButton[device] : 0; }

void IO_SetMouseButton(int32_t button, int32_t device) {
    // Button 0 is refused, so this can't reset the value. For device 0 the next live step replaces
    // it from the event copy; for the other devices that copy leaves it in place.
    if (ButtonInRange(button) && DeviceInRange(device)) g_IOStep.currentButton[device] = button;
}
void IO_SetLastMouseButton(int32_t button, int32_t device) {
    if (ButtonInRange(button) && DeviceInRange(device)) g_IOStep.lastButton[device] = button;
}

int32_t IO_GetEventLastKey() { return g_IOEvent.lastKey; }
int32_t IO_GetEventLastMouseButton() { return g_IOEvent.lastButton; }
void IO_ClearLastMouseButton() { g_IOStep.lastButton[0] = g_IOEvent.lastButton = 0; }

bool IO_WheelUp(int32_t device) { return DeviceInRange(device) && g_IOStep.wheelUp[device] != 0; }
bool IO_WheelDown(int32_t device) { return DeviceInRange(device) && g_IOStep.wheelDown[device] != 0; }

int32_t IO_GetPointerX(int32_t device) { return DeviceInRange(device) ? g_IOStep.pointerX[device] : 0; }
int32_t IO_GetPointerY(int32_t device) { return DeviceInRange(device) ? g_IOStep.pointerY[device] : 0; }
