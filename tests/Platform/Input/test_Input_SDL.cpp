// The sdl back end of the Input layer with SDL's virtual game controllers and
// joysticks (no display needed), read through the gamepad module and the
// joystick built-ins as the game reads them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Interaction_Direct.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Platform/Input/Input.h"
#include "Platform/Window/Window.h"

namespace {

// File-wide because the callbacks that fill them are not handed the fixture. SetUp empties both,
// so nothing carries over from the test before.
std::vector<std::string> g_Events;
std::vector<std::pair<Uint16, Uint16>> g_Rumbles;

// SDL calls this with the strengths of the low and the high frequency motor; returning 0 reports
// success to it.
int Rumble(void*, Uint16 low, Uint16 high) {
    g_Rumbles.emplace_back(low, high);
    return 0;
}

class SdlPads : public ::testing::Test {
  protected:
    // The lists are emptied and the poster and the scan hook set before Gamepad_Init, so whatever
    // is posted from then on is recorded. The hook is what lets a device-change message sent to
    // GR_Window_Proc reach Gamepad_ScanXInput.
    void SetUp() override {
        g_Events.clear();
        g_Rumbles.clear();
        Gamepad_SetEventPoster([](const char* type, int32_t index) {
            g_Events.push_back(std::string(type) + " " + std::to_string(index));
        });
        GR_WindowHooks hooks;
        hooks.gamepadScan = Gamepad_ScanXInput;
        GR_SetWindowHooks(hooks);
        Gamepad_Init();
        ASSERT_TRUE(Gamepad_Supported()) << SDL_GetError();
    }
    void TearDown() override {
        // A test may have detached the pad itself, and Detach leaves -1 behind, so the joystick is
        // not closed twice. This comes before Gamepad_Shutdown, while the module is still up.
        if (device_ >= 0) Detach();
        Gamepad_Shutdown();
        GR_SetWindowHooks(GR_WindowHooks{});
        Gamepad_SetEventPoster(nullptr);
    }
    // A virtual controller with every button and axis.
    void Attach() {
        // Zeroed first, so the callbacks not set below are null. Button and Axis pass SDL's
        // controller enums as plain joystick indices, so the counts have to cover the whole of
        // both enums.
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "quill virtual pad";
        d.Rumble = Rumble;
        device_ = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(device_, 0) << SDL_GetError();
        // The setters for virtual buttons and axes take an open joystick, not a device index, so
        // the test holds a handle of its own. A failed ASSERT in here leaves Attach but not the
        // test that called it.
        joystick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    }
    void Detach() {
        // The handle is closed while the device still exists. Resetting both members then lets
        // Attach be called again and tells TearDown that nothing is left to do.
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(device_);
        device_ = -1;
    }
    // The device-change message as the window procedure handles it.
    static void DeviceChange() { GR_Window_Proc(nullptr, WM_DEVICECHANGE, 7, 0); }
    // Changes the virtual device alone. The gamepad module takes the new state over in
    // Gamepad_Poll, so the tests poll between setting a value and checking it.
    void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void Axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }

    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlPads, AttachScanReadLoseAndFindAgain) {
    Attach();
    DeviceChange();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"gamepad discovered 0"}));
    // The same pointer is used to the end of the test, through the loss and the return of the pad:
    // the slot's object stays and just its state changes.
    GamepadDevice* pad = Gamepad_Get(0);
    ASSERT_TRUE(pad->Connected());
    // The text is a fixed one and not the name given to the virtual pad, "quill virtual pad".
    EXPECT_STREQ(pad->Description(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");

    // 0x8007 and 0x8008 are left out on purpose: those two are the triggers, which SDL reports as
    // axes, and they are checked further down.
    struct Case {
        SDL_GameControllerButton button;
        int32_t constant;
    } cases[] = {{SDL_CONTROLLER_BUTTON_A, 0x8001},          {SDL_CONTROLLER_BUTTON_B, 0x8002},
                 {SDL_CONTROLLER_BUTTON_X, 0x8003},          {SDL_CONTROLLER_BUTTON_Y, 0x8004},
                 {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x8005}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x8006},
                 {SDL_CONTROLLER_BUTTON_BACK, 0x8009},       {SDL_CONTROLLER_BUTTON_START, 0x800A},
                 {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x800B},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x800C},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x800D},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x800E},
                 {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x800F},  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x8010}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        // One button is down at a time and is let go before the next, so a wrong entry in the
        // mapping shows twice: the expected constant is not pressed and another one is down. Press
        // and release are each checked after exactly one poll.
        Button(c.button, true);
        Gamepad_Poll();
        EXPECT_TRUE(pad->ButtonPressed(c.constant));
        for (const Case& other : cases) {
            if (other.constant != c.constant) {
                EXPECT_FALSE(pad->ButtonDown(other.constant)) << other.constant;
            }
        }
        Button(c.button, false);
        Gamepad_Poll();
        EXPECT_TRUE(pad->ButtonReleased(c.constant));
    }

    Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL's y grows downward: up
    // A trigger's joystick axis spans the whole range and SDL halves it into
    // 0..32767: raw 1 reads 16384 (byte 128), raw 0 reads 16383 (byte 127).
    Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
    Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Gamepad_Poll();
    // The sign is turned round, and -(-32768) = 32768 does not fit in 16 bits, so the largest
    // value, 32767, is expected. Divided by 32768 this gives about 0.99997. AxisValue turns it
    // back, so up reads negative there.
    EXPECT_FLOAT_EQ(pad->currentAxes[1], 32767.0f / 32768.0f);
    EXPECT_LT(pad->AxisValue(0x8012), 0);
    // The two triggers sit on either side of the threshold: byte 128 counts as down and byte 127
    // does not. The value is the byte divided by 256, so 128 gives 0.5 and 127 about 0.496.
    EXPECT_TRUE(pad->ButtonDown(0x8007));
    EXPECT_FALSE(pad->ButtonDown(0x8008));
    EXPECT_FLOAT_EQ(pad->ButtonValue(0x8008), 127.0f / 256.0f);
    EXPECT_FLOAT_EQ(pad->ButtonValue(0x8007), 0.5f);

    // The strengths are scaled by 65535 and cut, not rounded: 0.5 gives 32767.5 and so 32767, and
    // 1.0 gives 65535. The check comes after a poll and looks at the last call, since earlier ones
    // may have been recorded too.
    pad->SetVibration(0.5f, 1.0f);
    Gamepad_Poll();
    ASSERT_FALSE(g_Rumbles.empty());
    EXPECT_EQ(g_Rumbles.back(), (std::pair<Uint16, Uint16>{32767, 65535}));

    g_Events.clear();
    Detach();
    DeviceChange();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"gamepad lost 0"}));
    // The left trigger was still half down and the stick still up when the pad went away. Reading
    // 0 shows that a lost pad's values are cleared and not kept from the last poll.
    EXPECT_FALSE(pad->Connected());
    EXPECT_EQ(pad->ButtonValue(0x8007), 0);
    EXPECT_EQ(pad->currentAxes[1], 0);

    Attach();
    DeviceChange();
    // The list was not emptied after the loss, so it shows both events in order. The pad that
    // comes back takes index 0 again.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"gamepad lost 0", "gamepad discovered 0"}));
}

TEST_F(SdlPads, EmptySlotsReadNothing) {
    InputPadState s;
    // With nothing attached, a slot within the range fails in the same way as an index outside it.
    // s is given no value because no read is expected to succeed.
    for (int i = 0; i < INPUT_PAD_COUNT; ++i) EXPECT_FALSE(Input_PadGetState(i, &s));
    EXPECT_FALSE(Input_PadGetState(-1, &s));
    EXPECT_FALSE(Input_PadSetState(4, 1, 1));
}

}  // namespace

// ---- the legacy joysticks: SDL's joysticks 0 and 1, read by the joystick
// built-ins as the game calls them.

namespace {

using Native = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

// Passes two arguments even to built-ins that need just the id. A result that is not a real number
// turns into -12345, which matches no expected value and so fails the check. The number is copied
// out before the result is freed.
double Call(Native f, double id, double button = 0) {
    RValue args[2] = {valuetest::Real(id), valuetest::Real(button)};
    RValue result;
    f(result, nullptr, nullptr, 2, args);
    const double d = result.Kind() == KIND_REAL ? result.val : -12345;
    result.Free();
    return d;
}
std::string Name(double id) {
    RValue args[1] = {valuetest::Real(id)};
    RValue result;
    F_JoystickName(result, nullptr, nullptr, 1, args);
    // The text is copied before Free, because the pointer belongs to the result. A null string
    // reads as an empty name.
    const std::string s = result.GetString() != nullptr ? result.GetString() : "";
    result.Free();
    return s;
}

class SdlJoysticks : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    void TearDown() override {
        for (Stick& s : sticks_) {
            SDL_JoystickClose(s.joystick);
            SDL_JoystickDetachVirtual(s.device);
        }
        // The back end lets go of detached devices at its next read.
        Call(F_JoystickExists, 1);
        // Both ids are asked because a test attaches up to two sticks. The answers are dropped;
        // the reads themselves are what matters.
        Call(F_JoystickExists, 2);
    }
    // A plain joystick (no game controller) with these axes, buttons and hats.
    SDL_Joystick* Attach(const char* name, int axes, int buttons, int hats) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = static_cast<Uint16>(axes);
        d.nbuttons = static_cast<Uint16>(buttons);
        d.nhats = static_cast<Uint16>(hats);
        d.name = name;
        const int device = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* j = SDL_JoystickOpen(device);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        // The fixture owns the handle and closes it in TearDown, so a test just uses the returned
        // pointer. The order of the Attach calls decides the ids: the first stick is joystick 1 to
        // the built-ins and the second is 2.
        sticks_.push_back({device, j});
        return j;
    }
    struct Stick {
        int device;
        SDL_Joystick* joystick;
    };
    std::vector<Stick> sticks_;
};

TEST_F(SdlJoysticks, NoJoystickReadsAsTheFailedQuery) {
    // The answers below hold just when SDL sees no joystick at all, so a real one plugged into the
    // machine stops the test here.
    ASSERT_EQ(SDL_NumJoysticks(), 0);
    EXPECT_EQ(Call(F_JoystickExists, 1), 0);
    // 101 is the code of a centred stick, as in the table of directions further down, so a missing
    // joystick reads as one at rest.
    EXPECT_EQ(Call(F_JoystickDirection, 1), 101);
    EXPECT_EQ(Call(F_JoystickPov, 1), -1);
    EXPECT_EQ(Call(F_JoystickXpos, 1), 0);
    EXPECT_EQ(Call(F_JoystickAxes, 2), 0);
    EXPECT_EQ(Name(1), "");
}

TEST_F(SdlJoysticks, AxesButtonsAndDirectionsOfAThreeAxisStickWithoutAHat) {
    SDL_Joystick* j = Attach("quill stick", 3, 12, 0);
    EXPECT_EQ(Call(F_JoystickExists, 1), 1);
    EXPECT_EQ(Call(F_JoystickExists, 2), 0);
    EXPECT_EQ(Name(1), "quill stick");
    EXPECT_EQ(Call(F_JoystickAxes, 1), 3);
    EXPECT_EQ(Call(F_JoystickButtons, 1), 12);
    EXPECT_EQ(Call(F_JoystickHasPov, 1), 0) << "three axes are no point of view";
    EXPECT_EQ(Call(F_JoystickPov, 1), -1);

    // SDL's value is moved up by 32768, divided by 32767 and lowered by 1. So -32768 gives 0 /
    // 32767 - 1 = -1, -1 gives 32767 / 32767 - 1 = 0, and 32767 gives 65535 / 32767 - 1, slightly
    // above 1. The last one is worked out in float because the comparison is exact.
    struct Axis {
        Sint16 sdl;
        double position;
    } axes[] = {{-32768, -1.0}, {-1, 0.0}, {32767, 65535.0f / 32767.0f - 1.0f}};
    for (const Axis& a : axes) {
        SDL_JoystickSetVirtualAxis(j, 0, a.sdl);
        SDL_JoystickSetVirtualAxis(j, 2, a.sdl);
        EXPECT_EQ(Call(F_JoystickXpos, 1), a.position) << a.sdl;
        EXPECT_EQ(Call(F_JoystickZpos, 1), a.position) << a.sdl;
        EXPECT_EQ(Call(F_JoystickRpos, 1), 0) << "an axis the stick lacks reads the centre";
    }
    // The loop leaves the axis at its highest value, so this states the overshoot beyond 1 as a
    // plain number.
    EXPECT_NEAR(Call(F_JoystickXpos, 1), 1.00003, 1e-5);

    EXPECT_EQ(Call(F_JoystickCheckButton, 1, 1), 0);
    // SDL counts buttons from 0 and the built-in from 1, so 0 and 11 here are buttons 1 and 12
    // below. Numbers outside the stick's buttons, such as 0 and 33, read as not pressed.
    SDL_JoystickSetVirtualButton(j, 0, 1);
    SDL_JoystickSetVirtualButton(j, 11, 1);
    EXPECT_EQ(Call(F_JoystickCheckButton, 1, 1), 1);
    EXPECT_EQ(Call(F_JoystickCheckButton, 1, 12), 1);
    EXPECT_EQ(Call(F_JoystickCheckButton, 1, 2), 0);
    EXPECT_EQ(Call(F_JoystickCheckButton, 1, 0), 0);
    EXPECT_EQ(Call(F_JoystickCheckButton, 1, 33), 0);

    // The codes follow the numeric keypad: 101 in the middle, 1 more to the right, 3 less
    // downwards. Left and down gives 101 - 1 - 3 = 97. A raw 0 is not quite the centre, since
    // 32768 / 32767 - 1 is about 0.00003, yet it has to count as the middle.
    const Sint16 low = -32768, mid = 0, high = 32767;
    struct Direction {
        Sint16 x, y;
        double key;
    } directions[] = {{low, high, 97}, {mid, high, 98}, {high, high, 99}, {low, mid, 100}, {mid, mid, 101},
                      {high, mid, 102}, {low, low, 103}, {mid, low, 104},  {high, low, 105}};
    for (const Direction& d : directions) {
        SDL_JoystickSetVirtualAxis(j, 0, d.x);
        SDL_JoystickSetVirtualAxis(j, 1, d.y);
        EXPECT_EQ(Call(F_JoystickDirection, 1), d.key) << d.x << ", " << d.y;
    }
}

TEST_F(SdlJoysticks, TheSecondJoysticksHatIsItsPointOfView) {
    Attach("first", 2, 4, 0);
    SDL_Joystick* second = Attach("second with hat", 2, 4, 1);
    EXPECT_EQ(Name(2), "second with hat");
    EXPECT_EQ(Name(1), "first");
    EXPECT_EQ(Call(F_JoystickHasPov, 2), 1);
    EXPECT_EQ(Call(F_JoystickHasPov, 1), 0);
    // Degrees run clockwise from up, and a diagonal is SDL's two direction bits together, so right
    // and up gives 45. A centred hat reads -1, the same answer as a stick without a hat, and
    // F_JoystickHasPov is what tells the two apart.
    struct Hat {
        Uint8 value;
        double degrees;
    } hats[] = {{SDL_HAT_CENTERED, -1}, {SDL_HAT_UP, 0},        {SDL_HAT_RIGHTUP, 45}, {SDL_HAT_RIGHT, 90},
                {SDL_HAT_DOWN, 180},    {SDL_HAT_LEFTDOWN, 225}, {SDL_HAT_LEFT, 270},  {SDL_HAT_LEFTUP, 315}};
    for (const Hat& h : hats) {
        SDL_JoystickSetVirtualHat(second, 0, h.value);
        EXPECT_EQ(Call(F_JoystickPov, 2), h.degrees) << static_cast<int>(h.value);
        EXPECT_EQ(Call(F_JoystickPov, 1), -1);
    }
}

}  // namespace
