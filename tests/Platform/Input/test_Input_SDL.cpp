// The sdl back end of the Input layer with SDL's virtual game controller (no
// display needed), read through the gamepad module as the game reads it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Platform/Input/Input.h"
#include "Platform/Window/Window.h"

namespace {

std::vector<std::string> g_Events;
std::vector<std::pair<Uint16, Uint16>> g_Rumbles;

int Rumble(void*, Uint16 low, Uint16 high) {
    g_Rumbles.emplace_back(low, high);
    return 0;
}

class SdlPads : public ::testing::Test {
  protected:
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
        if (device_ >= 0) Detach();
        Gamepad_Shutdown();
        GR_SetWindowHooks(GR_WindowHooks{});
        Gamepad_SetEventPoster(nullptr);
    }
    // A virtual controller with every button and axis.
    void Attach() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "quill virtual pad";
        d.Rumble = Rumble;
        device_ = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(device_, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(device_);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    }
    void Detach() {
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        SDL_JoystickDetachVirtual(device_);
        device_ = -1;
    }
    // The device-change message as the window procedure handles it.
    static void DeviceChange() { GR_Window_Proc(nullptr, WM_DEVICECHANGE, 7, 0); }
    void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void Axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joystick_, a, v); }

    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(SdlPads, AttachScanReadLoseAndFindAgain) {
    Attach();
    DeviceChange();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"gamepad discovered 0"}));
    GamepadDevice* pad = Gamepad_Get(0);
    ASSERT_TRUE(pad->Connected());
    EXPECT_STREQ(pad->Description(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");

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
    EXPECT_FLOAT_EQ(pad->currentAxes[1], 32767.0f / 32768.0f);
    EXPECT_LT(pad->AxisValue(0x8012), 0);
    EXPECT_TRUE(pad->ButtonDown(0x8007));
    EXPECT_FALSE(pad->ButtonDown(0x8008));
    EXPECT_FLOAT_EQ(pad->ButtonValue(0x8008), 127.0f / 256.0f);
    EXPECT_FLOAT_EQ(pad->ButtonValue(0x8007), 0.5f);

    pad->SetVibration(0.5f, 1.0f);
    Gamepad_Poll();
    ASSERT_FALSE(g_Rumbles.empty());
    EXPECT_EQ(g_Rumbles.back(), (std::pair<Uint16, Uint16>{32767, 65535}));

    g_Events.clear();
    Detach();
    DeviceChange();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"gamepad lost 0"}));
    EXPECT_FALSE(pad->Connected());
    EXPECT_EQ(pad->ButtonValue(0x8007), 0);
    EXPECT_EQ(pad->currentAxes[1], 0);

    Attach();
    DeviceChange();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"gamepad lost 0", "gamepad discovered 0"}));
}

TEST_F(SdlPads, EmptySlotsReadNothing) {
    InputPadState s;
    for (int i = 0; i < INPUT_PAD_COUNT; ++i) EXPECT_FALSE(Input_PadGetState(i, &s));
    EXPECT_FALSE(Input_PadGetState(-1, &s));
    EXPECT_FALSE(Input_PadSetState(4, 1, 1));
}

}  // namespace
