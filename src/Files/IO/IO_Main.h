// Keyboard and mouse input state, input recording and playback, and the
// on-screen virtual keys; plus the highscore table's start-up and shutdown
// steps, which start-up calls from here.
//
// Two copies of the state: the window procedure writes the event copy as
// messages arrive (the group of *Event entries below); once a step IO_Update
// moves it into the step copy, which every query reads. Key codes are 0-255,
// pointer devices 0-9, mouse buttons 1 left, 2 right, 3 middle; anything else
// reads false or 0 and is ignored by the setters.
//
// Thread: main thread only (the window procedure runs inside the main
// thread's message pump).
#pragma once

#include <cstdint>

class IniFile;

// ---------------------------------------------------------------- pointer slots

// One pointer of the pointer tables: flags bit 31 set while the pointer is
// held (the mouse writes 0x80000003 on a left press, 0 on its release), x and
// y in window client pixels, a word nothing reads, and a word the mouse sets 0.
struct PointerSlot {
    uint32_t flags;
    int32_t x, y;
    uint32_t unused;
    uint32_t word4;
};
static_assert(sizeof(PointerSlot) == 20, "a pointer slot is 20 bytes");
constexpr int IO_POINTER_SLOTS = 128;
constexpr int kKeyStateBytes = IO_POINTER_SLOTS * static_cast<int>(sizeof(PointerSlot));  // 2,560

// The two pointer tables: g_KeyStateBlock is written by the mouse events,
// g_KeyStatePrevious is read (and its flags cleared) by the virtual keys. The
// frame loop copies the whole first table over the second before every frame;
// the entry clears both at start-up. IO_Init clears the read table; IO_Clear
// leaves both alone. Only entry 0 is ever fed, by the mouse.
extern PointerSlot g_KeyStateBlock[IO_POINTER_SLOTS];
extern PointerSlot g_KeyStatePrevious[IO_POINTER_SLOTS];

// ---------------------------------------------------------------- window procedure

// key points to the virtual-key code, mapped through the key map; a mapped
// code outside 0-255 is ignored. modifiers: shift 1, alt 2, control 4 (not
// used here).
void IO_KeyDownEvent(const int32_t* key, int32_t modifiers, bool repeat);
void IO_KeyUpEvent(const int32_t* key, int32_t modifiers);
// code points to a Unicode code point; one above U+FFFF is taken as its two
// UTF-16 surrogates, in order.
void IO_CharEvent(const uint32_t* code);
void IO_MouseDownEvent(int32_t button, int32_t x, int32_t y);
void IO_MouseUpEvent(int32_t button, int32_t x, int32_t y);
// Set the wheel flag of device 0 and *handled to 1 (handled may be null).
void IO_WheelUpEvent(int32_t modifiers, int32_t x, int32_t y, int32_t* handled);
void IO_WheelDownEvent(int32_t modifiers, int32_t x, int32_t y, int32_t* handled);

// The same entries in the shape of the window procedure's hooks, for start-up
// to install (GR_SetWindowHooks).
void IO_OnKeyDown(int32_t key, bool repeat);
void IO_OnKeyUp(int32_t key);
void IO_OnChar(uint32_t codePoint);
void IO_OnWheelUp();
void IO_OnWheelDown();

// Where IO_Update reads the window mouse position (client pixels) that the
// window procedure stores on every mouse move. Null (the default): 0, 0.
using IOMousePositionFn = void (*)(int32_t* x, int32_t* y);
void IO_SetMousePositionSource(IOMousePositionFn fn);

// ---------------------------------------------------------------- life cycle

// Start-up, after the window exists: clears the read pointer table, IO_Clear,
// the identity key map, opens the -record or -playback file (playback wins),
// and makes the 128 empty virtual-key slots. False when that file is not a
// regular file (a named pipe, a folder, a device): it is refused, nothing is
// recorded or played back, and IO_RecordingRefusal says why in one line; the
// run should not go on. A file that cannot be opened, or an odd one (empty,
// cut, damaged), is reported on the debug console and standard error, and
// the run goes on as the recording allows.
bool IO_Init();
// The reason the last IO_Init refused the recording file; "" when it did not.
const char* IO_RecordingRefusal();
// Once a step, before the event passes: the step copy from the event copy
// (or from the playback file), the gamepads, the virtual keys; then the
// record when recording.
void IO_Update();
// Empties the typed text of both copies, IO_ClearKeys, and clears device 0's
// buttons and wheel in both copies (io_clear, room start, loading a game,
// every error shown).
void IO_Clear();
// Gamepad_Shutdown, closes the recording or playback file, frees the
// virtual-key table.
void IO_Shutdown();

// ---------------------------------------------------------------- queries and setters

bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
// keyboard_clear: the key's three flags in both copies.
void IO_ClearKey(int32_t key);
// Last key, current key and last character 0, and all six key arrays cleared.
void IO_ClearKeys();
int32_t IO_GetLastKey();
int32_t IO_GetCurrentKey();
// Step and event last key; the event current key becomes 0, so keyboard_key
// reads 0 from the next step until a key goes down.
void IO_SetLastKey(int32_t value);
// Step current key only (0-255); the next step's copy replaces it.
void IO_SetCurrentKey(int32_t value);
uint32_t IO_GetLastChar();
// Step and event last character: the code's low 8 bits.
void IO_SetLastChar(int32_t code);
// The step text as UTF-8, each UTF-16 unit encoded on its own, in a static
// buffer that the next call overwrites.
const char* IO_GetKeyboardString();
// Null gives the empty text; else the first 1,024 characters, into both copies.
void IO_SetKeyboardString(const char* utf8);
// Entry of the key map; an index outside 0-255 is returned unchanged.
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t code);
void IO_ResetKeyMap();

bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
// mouse_clear: that button in the step copy, and for device 0 also in the
// event copy.
void IO_ClearMouseButton(int32_t button, int32_t device);
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetLastMouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetLastMouseButton(int32_t button, int32_t device);
// The last key and device 0's last mouse button as the window procedure has
// reported them since the step began (the event copy): keyboard_wait and
// mouse_wait watch them while they pump messages, between steps.
int32_t IO_GetEventLastKey();
int32_t IO_GetEventLastMouseButton();
// Device 0's last mouse button 0 in both copies (mouse_wait's start).
void IO_ClearLastMouseButton();
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
// The device's pointer position in window client pixels (only device 0 is
// fed, from the mouse); 0 for a device outside 0-9.
int32_t IO_GetPointerX(int32_t device);
int32_t IO_GetPointerY(int32_t device);

// ---------------------------------------------------------------- the recording

// One step of the input recording file, as stored: 3,034 bytes, little-endian,
// no header, no end mark.
constexpr int IO_RECORD_BYTES = 3034;
// The step copy in the recording's layout (what IO_RecordFrame writes).
void IO_GetStepRecord(uint8_t out[IO_RECORD_BYTES]);

// ---------------------------------------------------------------- virtual keys

// One slot of the virtual-key table. flags: bit 0 active, bit 1 visible.
// Coordinates are GUI pixels; right = x + w, bottom = y + h. u, v are kept
// and saved, not drawn. key 1-255 is pressed by a touch; with key 0, button
// 1-3 of device 0.
struct VirtualKey {
    int16_t flags;
    int16_t index;
    int32_t x, y, right, bottom, w, h, u, v;
    int32_t key, button;
};
constexpr int IO_VIRTUAL_KEY_SLOTS = 128;

// The table's slots and count (128 after IO_Init, 0 after IO_Shutdown).
VirtualKey* IO_VirtualKeys();
int32_t IO_VirtualKeyCount();
// The first slot whose flags are 0; null when none (or no table).
VirtualKey* IO_FindFreeVirtualKey();
// virtual_key_add: fills a free slot (u, v, button 0, active, not visible) and
// returns its index + 1, or -1 when no slot is free.
int32_t IO_AddVirtualKey(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key);
// Slot 0 .. count - 1: flags 0. Others change nothing.
void IO_DeleteVirtualKey(int32_t slot);
// Every slot's flags 0 (at every room end).
void IO_ClearVirtualKeys();
// The buttons of "options.ini" (sections IO_VIRTUAL_BUTTONS, IO_BUTTON_<n>),
// each into the first free slot. Null changes nothing.
void IO_LoadVirtualButtons(const IniFile* ini);
// The table's texture name from "options.ini" (kept, not used).
const char* IO_VirtualKeyTexture();

// Looks a constant up by name without regard to case: true with its value,
// false when there is none of that name. Installed by start-up with the
// constant table; null (the default) finds none.
using IOConstantLookupFn = bool (*)(const char* name, double* value);
void IO_SetConstantLookup(IOConstantLookupFn fn);

// The saved game's virtual-key section is read and written through this:
// type 6 a signed 32-bit value, 4 a signed 16-bit value, little-endian. Read
// is false when the buffer holds no more.
class IOValueBuffer {
  public:
    virtual ~IOValueBuffer() = default;
    virtual void Write(int32_t type, int32_t value) = 0;
    virtual bool Read(int32_t type, int32_t* value) = 0;
};
// Marker 851, the slot count, then each slot (44 bytes).
void IO_SaveVirtualKeys(IOValueBuffer* buffer);
// False, with the table unchanged, when the marker is not 851 or the section
// is cut short. A stored count above 128 loads 128 slots and skips the rest;
// a negative count loads none.
bool IO_LoadVirtualKeys(IOValueBuffer* buffer);

// Where IO_DrawVirtualKeys draws: 6 vertices a visible key, a triangle list
// without texture (the layout of the batcher's textured vertex), in window
// client pixels.
struct IOVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(IOVertex) == 24, "the textured vertex is 24 bytes");
struct IOWindowSeam {
    // Fills m with the window-to-GUI matrix (window client pixels to GUI
    // pixels, row vectors: gx = m[0]*x + m[4]*y + m[12], gy = m[1]*x +
    // m[5]*y + m[13]), letterbox and GUI size included; false or null: the
    // identity.
    bool (*windowToGui)(float m[16]) = nullptr;
    // Receives count vertices (primitive kind 4, no texture) in window client
    // pixels; null: nothing is drawn.
    void (*draw)(const IOVertex* vertices, int32_t count) = nullptr;
};
// Start-up installs the room renderer's mapping and the batcher.
void IO_SetWindowSeam(const IOWindowSeam& seam);
// Once a frame after the step: the visible keys as white rectangles over the
// frame, their GUI rectangles mapped to the window through the inverse of the
// window-to-GUI matrix, so they show where a touch presses them.
void IO_DrawVirtualKeys();

// ---------------------------------------------------------------- gamepads

// Posts "gamepad discovered" for every connected pad (the restart path).
void Gamepad_ReportConnected();
