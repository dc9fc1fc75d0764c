/*
 * Keeps a table of pads and refreshes it from the platform input layer. Scanning detects pads that
 * arrive or leave, while polling reads only pads already marked connected, so a new pad gives no
 * readings until a scan has found it. Each poll shifts the current readings into the previous
 * ones, and the pressed and released queries compare the two sets. Queries accept plain slot
 * numbers or script constants, which are translated first. Initialisation must come before the
 * rest, because it sets the support flag and fills the table.
 */
#include "Files/IO/Gamepad_Class.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Platform/Input/Input.h"

namespace {

// Owns the pads. The position in the table is the device index used by scripts and by the input
// layer.
std::vector<GamepadDevice*> g_pads;
// Frees the pads at process end when no later start-up or shutdown did (a
// loader that read only the header, an exit on a fatal error). Declared after
// the table, so it runs while the table still holds them.
struct PadsAtExit {
    ~PadsAtExit();
} g_padsAtExit;
bool g_supported = false;
// Set once the missing-library notice has been printed, so that button queries made every frame do
// not repeat it.
bool g_warned = false;
GamepadEventFn g_poster = nullptr;
GamepadMaskFn g_mask = nullptr;

// Script constants start here, and smaller indexes pass through as given. SelectAxis also uses the
// bit in its result to mark a negated axis.
constexpr int32_t kConstantBase = 0x8000;
constexpr int32_t kRawAxis = 0x1000, kRawNegative = 0x2000, kRawIgnored = 0x4000;

// Button slot of gp_face1 (0x8001) .. gp_padr (0x8010).
constexpr int32_t kButtonOfConstant[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};

// Turns a constant into a button slot: 0x8001 gives 12 and 0x8010 gives 3. Constants outside that
// range fall back to slot 0.
int32_t SelectButton(int32_t index) {
    if (index < kConstantBase) return index;
    const int32_t n = index - kConstantBase;
    return n >= 1 && n <= 16 ? kButtonOfConstant[n - 1] : 0;
}

// gp_axislh .. gp_axisrv; the vertical ones carry the negation bit so that y
// reads positive downward.
int32_t SelectAxis(int32_t index) {
    switch (index) {
        case 0x8011: return 0;
        case 0x8012: return kConstantBase | 1;
        case 0x8013: return 2;
        case 0x8014: return kConstantBase | 3;
        default: return index < kConstantBase ? index : 0;
    }
}

// Needs both input support and bit 4 of the feature mask. Without a mask function all bits count
// as set, so support alone decides.
bool Active() { return g_supported && ((g_mask != nullptr ? g_mask() : ~uint64_t{0}) & 4) != 0; }

const char* SubtypeDescription(int32_t subtype) {
    switch (subtype) {
        case 1: return "Xbox 360 Controller (XInput STANDARD GAMEPAD)";
        case 2: return "Xbox 360 Controller (XInput WHEEL)";
        case 3: return "Xbox 360 Controller (XInput ARCADE STICK)";
        case 4: return "Xbox 360 Controller (XInput FLIGHT STICK)";
        case 5: return "Xbox 360 Controller (XInput DANCE PAD)";
        case 6: return "Xbox 360 Controller (XInput GUITAR)";
        case 8: return "Xbox 360 Controller (XInput DRUM KIT)";
        default: return nullptr;
    }
}

void UpdateDescription(int32_t index) {
    int32_t subtype = 0;
    if (!Input_PadGetCapabilities(index, &subtype)) return;
    const char* text = SubtypeDescription(subtype);
    // An unknown subtype leaves the description as it was.
    if (text != nullptr) g_pads[index]->SetDescription(text);
}

void ApplyState(int32_t index, const InputPadState& s) {
    GamepadDevice* pad = g_pads[index];
    float buttons[GamepadDevice::kButtons];
    for (int b = 0; b < GamepadDevice::kButtons; ++b) buttons[b] = (s.buttons >> b) & 1u ? 1.0f : 0.0f;
    // Slots 10 and 11 are overwritten after the loop because the triggers are analogue: 128
    // becomes 0.5 and 255 about 0.996.
    buttons[10] = static_cast<float>(s.leftTrigger) / 256.0f;
    buttons[11] = static_cast<float>(s.rightTrigger) / 256.0f;
    // Scales a signed 16-bit reading to -1 up to just under 1: -32768 gives -1 and 16384 gives
    // 0.5.
    const float k = 1.0f / 32768.0f;
    const float axes[GamepadDevice::kAxes] = {s.thumbLX * k, s.thumbLY * k, s.thumbRX * k, s.thumbRY * k};
    pad->Update(buttons, axes);
    // The stored strengths are sent again on every successful poll. SetVibration keeps them within
    // 0 to 1, so the product fits 16 bits: 0.5 becomes 32767.
    Input_PadSetState(index, static_cast<uint16_t>(pad->vibrationLeft * 65535.0),
                      static_cast<uint16_t>(pad->vibrationRight * 65535.0));
}

}  // namespace

// ---------------------------------------------------------------- GamepadDevice

GamepadDevice::GamepadDevice(int32_t index) : m_index(index) {}

void GamepadDevice::Zero() {
    std::memset(previousButtons, 0, sizeof previousButtons);
    std::memset(currentButtons, 0, sizeof currentButtons);
    std::memset(currentAxes, 0, sizeof currentAxes);
    std::memset(previousAxes, 0, sizeof previousAxes);
}

void GamepadDevice::SetConnected(bool connected) {
    // Events go out only on a change, so setting the same state again posts nothing.
    if (connected != m_connected) {
        m_connected = connected;
        // The event carries the position in the table, or -1 when the pad is not in it.
        int32_t index = -1;
        for (size_t i = 0; i < g_pads.size(); ++i)
            if (g_pads[i] == this) index = static_cast<int32_t>(i);
        if (g_poster != nullptr) g_poster(connected ? "gamepad discovered" : "gamepad lost", index);
    }
    // Clears both sets of readings, so a button held when the pad was lost neither stays down nor
    // counts as released.
    if (!m_connected) Zero();
}

void GamepadDevice::Update(const float* buttons, const float* axes) {
    // The old readings must be saved before the new ones are copied over them; otherwise no press
    // or release would ever be seen.
    std::memcpy(previousButtons, currentButtons, sizeof previousButtons);
    std::memcpy(previousAxes, currentAxes, sizeof previousAxes);
    std::memcpy(currentButtons, buttons, sizeof currentButtons);
    std::memcpy(currentAxes, axes, sizeof currentAxes);
}

void GamepadDevice::SetDescription(const char* text) {
    if (text == nullptr) text = "";
    if (std::strncmp(text, m_description, sizeof m_description) == 0) return;
    // Longer text is cut to leave room for the terminator, which strncpy does not write in that
    // case.
    std::strncpy(m_description, text, sizeof m_description - 1);
    m_description[sizeof m_description - 1] = 0;
}

void GamepadDevice::SetVibration(float left, float right) {
    // fmax returns the other operand for not-a-number, so such a strength becomes 0 and the later
    // integer conversion stays in range.
    vibrationLeft = std::fmin(std::fmax(left, 0.0f), 1.0f);
    vibrationRight = std::fmin(std::fmax(right, 0.0f), 1.0f);
}

float GamepadDevice::AxisButtonValue(int32_t axis, bool negative, bool current) const {
    if (axis < 0 || axis >= axisCount || axis >= kAxes) return 0;
    const float v = current ? currentAxes[axis] : previousAxes[axis];
    if (negative) return v < -deadZone ? std::fabs(v) : 0.0f;
    return v > deadZone ? v : 0.0f;
}

// Common lookup for the button queries; false means there is no such button. An index with the
// 0x1000 bit reads an axis instead: 0x1001 is the positive half of axis 1 and 0x3001 its negative
// half.
bool GamepadDevice::Read(int32_t index, bool current, float* value) const {
    if (index < 0) return false;
    const int32_t s = SelectButton(index);
    if (s & kRawAxis) {
        const int32_t axis = s & ~(kRawAxis | kRawNegative | kRawIgnored);
        *value = AxisButtonValue(axis, (s & kRawNegative) != 0, current);
        return true;
    }
    const int32_t slot = s & ~kRawIgnored;
    if (slot >= buttonCount || slot >= kButtons) return false;
    *value = current ? currentButtons[slot] : previousButtons[slot];
    return true;
}

bool GamepadDevice::ButtonDown(int32_t index) const {
    float cur = 0;
    return Read(index, true, &cur) && cur >= threshold;
}

bool GamepadDevice::ButtonPressed(int32_t index) const {
    float cur = 0, prev = 0;
    // True for the one poll in which the value reaches the threshold: at 0.5, a step from 0.25 to
    // 0.75 counts, while 0.75 to 0.8 does not.
    return Read(index, true, &cur) && Read(index, false, &prev) && cur >= threshold && threshold > prev;
}

bool GamepadDevice::ButtonReleased(int32_t index) const {
    float cur = 0, prev = 0;
    return Read(index, true, &cur) && Read(index, false, &prev) && threshold > cur && prev >= threshold;
}

float GamepadDevice::ButtonValue(int32_t index) const {
    float cur = 0;
    return Read(index, true, &cur) ? cur : 0.0f;
}

float GamepadDevice::AxisValue(int32_t index) const {
    int32_t i = SelectAxis(index);
    if (i < 0) return 0;
    // The bit works the other way round here than in Read: an axis query for 0x1005 returns the
    // value of button slot 5.
    if (i & kRawAxis) {
        const int32_t slot = i & ~kRawAxis;
        return slot >= 0 && slot < buttonCount && slot < kButtons ? currentButtons[slot] : 0.0f;
    }
    float sign = 1;
    if (i & kConstantBase) {
        sign = -1;
        i &= ~kConstantBase;
    }
    if (i >= axisCount || i >= kAxes) return 0;
    float v = currentAxes[i];
    const float d = deadZone;
    if (d > 0) {
        const float a = std::fabs(v);
        if (d > a) return 0;
        // A dead zone of 1 leaves nothing outside it: the axis reads 0 there
        // rather than 0/0.
        if (d >= 1) return 0;
        // Stretches what lies outside the dead zone back to the full range, so values rise from 0
        // without a jump. With d = 0.2, -0.6 becomes -(0.4 / 0.8) = -0.5, and a vertical constant
        // then returns 0.5.
        v = std::copysign((a - d) / (1 - d), v);
    }
    return sign * v;
}

// ---------------------------------------------------------------- the table

void Gamepad_Init() {
    g_supported = Input_PadLoad();
    g_warned = false;  // once per start-up of the table
    // Frees the pads of an earlier start-up, so that running this again does not add a second set
    // to the table.
    Gamepad_Shutdown();
    for (int32_t i = 0; i < INPUT_PAD_COUNT; ++i) {
        GamepadDevice* pad = new GamepadDevice(i);
        g_pads.push_back(pad);
        g_pDebugConsole->Output("GAMEPAD: %d axis values (last) at 0x%llx\n", pad->axisCount,
                                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pad->previousAxes)));
    }
    // Comes last because it needs the support flag and the filled table.
    Gamepad_ScanXInput();
}

void Gamepad_Shutdown() {
    // Pointers handed out by Gamepad_Get become invalid here. No "gamepad lost" event is posted.
    for (GamepadDevice* pad : g_pads) delete pad;
    g_pads.clear();
}

PadsAtExit::~PadsAtExit() { Gamepad_Shutdown(); }

void Gamepad_ScanXInput() {
    if (!Active()) return;
    for (int32_t i = 0; i < INPUT_PAD_COUNT && i < static_cast<int32_t>(g_pads.size()); ++i) {
        GamepadDevice* pad = g_pads[i];
        InputPadState s;
        // A failed state read is taken to mean that the pad is absent. The state itself is not
        // applied here; that is left to Gamepad_Poll.
        if (!Input_PadGetState(i, &s)) {
            if (pad->Connected()) {
                pad->SetDescription("");
                pad->SetConnected(false);
            }
        } else if (!pad->Connected()) {
            pad->SetConnected(true);
            UpdateDescription(i);
        }
    }
}

void Gamepad_Poll() {
    if (!Active()) return;
    for (int32_t i = 0; i < INPUT_PAD_COUNT && i < static_cast<int32_t>(g_pads.size()); ++i) {
        GamepadDevice* pad = g_pads[i];
        if (!pad->Connected()) continue;
        InputPadState s;
        if (!Input_PadGetState(i, &s)) {
            pad->SetDescription("");
            pad->SetConnected(false);
            // Skips ApplyState, which would otherwise store an unread state over the readings just
            // cleared.
            continue;
        }
        ApplyState(i, s);
    }
}

// Repeats the discovery event for pads already connected, which covers those found while no poster
// was set.
void Gamepad_ReportConnected() {
    for (size_t i = 0; i < g_pads.size(); ++i)
        if (g_pads[i]->Connected() && g_poster != nullptr) g_poster("gamepad discovered", static_cast<int32_t>(i));
}

int32_t Gamepad_Count() { return static_cast<int32_t>(g_pads.size()); }

GamepadDevice* Gamepad_Get(int32_t device) {
    return device >= 0 && device < static_cast<int32_t>(g_pads.size()) ? g_pads[device] : nullptr;
}

bool Gamepad_Supported() { return g_supported; }

void Gamepad_WarnNoXInput() {
    if (g_supported || g_warned) return;
    g_warned = true;
    g_pDebugConsole->Output("!!!!! xinput1_3.dll not found. Gamepad support disabled\n");
}

void Gamepad_SetEventPoster(GamepadEventFn fn) { g_poster = fn; }
void Gamepad_SetFeatureMask(GamepadMaskFn fn) { g_mask = fn; }
