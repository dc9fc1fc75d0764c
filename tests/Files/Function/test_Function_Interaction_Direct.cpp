// The direct keyboard, mouse-button, joystick and waiting built-ins over the
// program's start-up on the test window and input back ends: NumLock, keys
// the game gives itself reaching its key events, the keyboard's own state,
// the mouse-button rule, the joystick readings and the two waits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Function/Function_Interaction_Direct.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/InputScript.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Input/test/InputFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/MiniWorld.h"

namespace {

using valuetest::Bool;
using valuetest::Int32;
using valuetest::Int64;
using valuetest::Real;
using Native = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);

// The native functions are called directly with hand-built arguments, in a world whose single
// object has C++ functions as its key-press, key-release and step events. These constants are the
// slots those functions take in the code table, and the object's events refer to them by the same
// numbers. Work that must happen inside a game step is queued in g_NextStep and run by the step
// event. Other input comes from queued messages or from device states set in the window and input
// fakes.
constexpr int32_t kOnPress = 1, kOnRelease = 2, kOnStep = 3;
constexpr int32_t kKey = 'K';

// The event functions capture nothing, so they report through these globals, which SetUp resets
// for each test.
int32_t g_Presses = 0, g_Releases = 0;
std::vector<std::function<void()>> g_NextStep;

// The native's result for these arguments.
double Call(Native f, std::vector<RValue> args = {}) {
    RValue result;
    // Both instance pointers are null, so the natives tested here have to work without a calling
    // instance.
    f(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    // NaN marks a result that is not a real. It equals nothing, so an EXPECT_EQ on such a result
    // fails whatever value was expected.
    const double d = result.Kind() == KIND_REAL ? result.val : std::nan("");
    result.Free();
    return d;
}
std::string CallText(Native f, std::vector<RValue> args) {
    RValue result;
    f(result, nullptr, nullptr, static_cast<int32_t>(args.size()), args.data());
    // The marker keeps a missing or non-string result apart from a string without text, which is
    // the expected name of an absent joystick.
    const std::string s = result.Kind() == KIND_STRING && result.GetString() != nullptr ? result.GetString() : "<none>";
    result.Free();
    return s;
}

// Unlike a bare room, this one holds an instance, because the events need one to run on. Each test
// starts with zeroed counters and no queued step work.
class DirectInput : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Presses = g_Releases = 0;
        g_NextStep.clear();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Code[kOnPress] = [](CInstance*, CInstance*) { ++g_Presses; };
        miniworld::g_Code[kOnRelease] = [](CInstance*, CInstance*) { ++g_Releases; };
        miniworld::g_Code[kOnStep] = [](CInstance*, CInstance*) {
            std::vector<std::function<void()>> now;
            // The queue is swapped out before it is run, so a callback that queues more work
            // defers it to the next step and does not change the vector being walked.
            now.swap(g_NextStep);
            for (auto& f : now) f();
        };
        assetwriter::AssetWriter w;
        // Types 9 and 10 lead to the press and release functions and react only to kKey through
        // their subtype. Type 3 leads to the function that runs the queued callbacks.
        w.AddObject({.name = "obj_keys",
                     .events = {{.type = 9, .subtype = kKey, .codeIndex = kOnPress},
                                {.type = 10, .subtype = kKey, .codeIndex = kOnRelease},
                                {.type = 3, .subtype = 0, .codeIndex = kOnStep}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = {{.x = 0, .y = 0, .object = 0}};
        w.AddRoom(room);
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    }
    void TearDown() override { world_.Stop(); }
    // The callback runs during the one frame started here, before this method returns, so callers
    // can safely capture their locals by reference.
    void InStep(std::function<void()> f) {
        g_NextStep.push_back(std::move(f));
        world_.Frames(1);
    }
    miniworld::MiniWorld world_;
};

TEST_F(DirectInput, NumLockIsToggledOnlyWhenItDiffers) {
    WindowFake_SetNumLock(true);
    Call(F_KeyboardSetNumlock, {Real(1)});
    Call(F_KeyboardSetNumlock, {Real(0.5)});
    EXPECT_TRUE(WindowFake_PostedKeys().empty()) << "already on: nothing synthesised";
    EXPECT_EQ(Call(F_KeyboardGetNumlock), 1);

    Call(F_KeyboardSetNumlock, {Real(0.49)});
    // One toggle is a press followed by a release of key 144, so it posts two entries. Switching
    // back on below brings the total to four.
    ASSERT_EQ(WindowFake_PostedKeys().size(), 2u);
    EXPECT_EQ(WindowFake_PostedKeys()[0].vk, 144);
    EXPECT_TRUE(WindowFake_PostedKeys()[0].down);
    EXPECT_EQ(WindowFake_PostedKeys()[1].vk, 144);
    EXPECT_FALSE(WindowFake_PostedKeys()[1].down);
    EXPECT_FALSE(Window_GetNumLock());
    EXPECT_EQ(Call(F_KeyboardGetNumlock), 0);

    Call(F_KeyboardSetNumlock, {Bool(true)});
    EXPECT_TRUE(Window_GetNumLock());
    EXPECT_EQ(WindowFake_PostedKeys().size(), 4u);
    // On, but the key held: the key state is not positive.
    WindowFake_SetKeyState(144, true);
    EXPECT_EQ(Call(F_KeyboardGetNumlock), 0);
}

// A key posted during one step is delivered as a message in the next, so each press and release is
// checked one frame later. The real kKey + 0.4 must round to kKey to reach the object's events.
TEST_F(DirectInput, AKeyTheGameGivesItselfReachesItsKeyEventsTheNextStep) {
    // An int32, an int64 and a real all name the key; a real is rounded.
    struct Case {
        const char* what;
        RValue key;
    } cases[] = {{"real", Real(kKey + 0.4)}, {"int32", Int32(kKey)}, {"int64", Int64(kKey)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counters keep growing through the three cases, so each case compares with the values
        // at its own start.
        const int32_t presses = g_Presses, releases = g_Releases;
        InStep([&] { Call(F_KeyboardKeyPress, {c.key}); });
        EXPECT_EQ(g_Presses, presses) << "not in the step that posted it";
        world_.Frames(1);
        EXPECT_EQ(g_Presses, presses + 1);
        EXPECT_TRUE(IO_KeyDown(kKey));
        InStep([&] { Call(F_KeyboardKeyRelease, {c.key}); });
        world_.Frames(1);
        EXPECT_EQ(g_Releases, releases + 1);
        EXPECT_FALSE(IO_KeyDown(kKey));
    }
    const size_t posted = WindowFake_PostedKeys().size();
    // The values lie just outside both ends of the range, below zero, and far beyond what an int32
    // can hold. None may add a posted key.
    for (double outside : {0.0, 255.0, -3.0, 1e300}) Call(F_KeyboardKeyPress, {Real(outside)});
    EXPECT_EQ(WindowFake_PostedKeys().size(), posted) << "no key outside 1-254";
}

// The fraction of a real is dropped here, not rounded as for a key press: 'A' + 0.9 still reads
// 'A', while rounding would give 'B', which is up. Numbers that are no key, such as -1 and 1e12,
// read as 0.
TEST_F(DirectInput, CheckDirectReadsTheKeyboardsOwnState) {
    WindowFake_SetAsyncKeyState('A', true);
    WindowFake_SetAsyncKeyState(1, true);  // the left mouse button
    struct Case {
        RValue key;
        double expected;
    } cases[] = {
        {Real('A'), 1},  {Real('A' + 0.9), 1}, {Real('B'), 0},
        {Int32('A'), 1}, {Int64('A'), 1},      {Bool(true), 1},  // VK 1
        {Real(2), 0},    {Real(-1), 0},        {Real(1e12), 0},
    };
    for (Case& c : cases) EXPECT_EQ(Call(F_KeyboardCheckDirect, {c.key}), c.expected) << c.key.val;
    EXPECT_FALSE(IO_KeyDown('A')) << "no message, no input state";
}

// The three natives share one numbering: -1 for any button, 0 for none, 1 to 3 for left, right and
// middle. Held buttons stay set from step to step, while pressed and released cover only the step
// that saw the change.
TEST_F(DirectInput, MouseButtonsAnyNoneAndEachAsTheStepSawThem) {
    using inputscript::ButtonDown;
    using inputscript::ButtonUp;
    struct Expect {
        double any, none, left, right, middle, other;
    };
    // The right button is passed as an int32 and the others as reals, so both kinds of argument
    // are covered.
    auto check = [](Native f, const Expect& e) {
        EXPECT_EQ(Call(f, {Real(-1)}), e.any);
        EXPECT_EQ(Call(f, {Real(0)}), e.none);
        EXPECT_EQ(Call(f, {Real(1)}), e.left);
        EXPECT_EQ(Call(f, {Int32(2)}), e.right);
        EXPECT_EQ(Call(f, {Real(3)}), e.middle);
        EXPECT_EQ(Call(f, {Real(4)}), e.other);
    };
    // The messages queued so far, then a step that reads them.
    auto step = [this] {
        inputscript::Pump();
        world_.Frames(1);
    };
    step();
    check(F_MouseCheckButton, {0, 1, 0, 0, 0, 0});
    ButtonDown(2, 5, 5);
    step();
    check(F_MouseCheckButton, {1, 0, 0, 1, 0, 0});
    check(F_MouseCheckButtonPressed, {1, 0, 0, 1, 0, 0});
    check(F_MouseCheckButtonReleased, {0, 1, 0, 0, 0, 0});
    ButtonDown(1, 5, 5);
    step();
    check(F_MouseCheckButton, {1, 0, 1, 1, 0, 0});
    // Button 2 is still held from the step before, so only button 1 counts as newly pressed
    // although both are down.
    check(F_MouseCheckButtonPressed, {1, 0, 1, 0, 0, 0});
    ButtonUp(2, 5, 5);
    ButtonUp(1, 5, 5);
    step();
    check(F_MouseCheckButton, {0, 1, 0, 0, 0, 0});
    // Both releases were queued before one step, and that step must report both.
    check(F_MouseCheckButtonReleased, {1, 0, 1, 1, 0, 0});
    ButtonDown(3, 5, 5);
    step();
    // Devices 0-9 have states; any other is in none.
    RValue r;
    Mouse_CheckButton(r, 3, 0);
    EXPECT_EQ(r.val, 1);
    for (int32_t device : {10, -1, 1000}) {
        // The result still holds 1 from device 0 on the first pass, so the native must write the 0
        // itself. Even the query for any button gives 0 on a device without states.
        Mouse_CheckButton(r, 3, device);
        EXPECT_EQ(r.val, 0) << device;
        Mouse_CheckButton(r, -1, device);
        EXPECT_EQ(r.val, 0) << device;
    }
}

// The waits pump until their input arrives: here it arrives at the third
// 50 ms nap (the test's own timer wait, which also moves the fake clock).
int32_t g_Naps = 0;
std::function<void()> g_AtThirdNap;
// The clock counts microseconds, so a nap of 50 ms moves it by 50000. The input is delivered once,
// at exactly the third nap, and later naps only move the clock.
void NapAndDeliver(int64_t ms) {
    miniworld::g_Now += static_cast<uint64_t>(ms) * 1000;
    if (++g_Naps == 3 && g_AtThirdNap) g_AtThirdNap();
}

// A wait returns on its own kind of input or on a close request, which it passes on as the
// end-of-game room request. Without the latter, a game waiting for a key could not be closed.
TEST_F(DirectInput, TheWaitsEndOnTheirInputOrOnACloseRequest) {
    struct Case {
        const char* what;
        Native wait;
        std::function<void()> arrive;
        std::function<bool()> check;
    } cases[] = {
        {"a key", F_KeyboardWait, [] { inputscript::KeyDown('W'); }, [] { return IO_GetEventLastKey() == 'W'; }},
        {"a button", F_MouseWait, [] { inputscript::ButtonDown(2, 1, 1); },
         [] { return IO_GetEventLastMouseButton() == 2; }},
        {"a close request while waiting for a key", F_KeyboardWait, [] { WindowFake_PushMessage(WM_CLOSE, 0, 0); },
         [] { return New_Room == ROOM_REQUEST_END_GAME; }},
    };
    // The close case leaves its request in New_Room and nothing here resets it, so a case added
    // after it would begin with the end of the game already requested.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Input of earlier steps does not end the wait.
        IO_SetLastKey('Z');
        IO_SetLastMouseButton(1, 0);
        g_Naps = 0;
        g_AtThirdNap = c.arrive;
        Timing_SetTimerWait(NapAndDeliver);
        Call(c.wait);
        // The input does not exist before the third nap, so fewer naps would mean that the wait
        // ended on the old key or button set above.
        EXPECT_GE(g_Naps, 3);
        EXPECT_TRUE(c.check());
    }
}

// An axis reading v becomes v / 32767 - 1, so 0 gives -1, 32767 gives 0 and 65535 gives slightly
// more than 1. That last value is why the Y axis is compared as a float against the formula.
TEST_F(DirectInput, JoysticksReadAsTheLegacyInterfaceGives) {
    InputJoystickCaps caps{"Stick One", 3, 12, false};
    InputJoystickPosition p;
    p.axes[0] = 0, p.axes[1] = 65535, p.axes[2] = 32767;
    // The lowest and highest bits are set, and since button n is bit n - 1, buttons 1 and 32 are
    // held.
    p.buttons = 0x80000001u;
    InputFake_SetJoystickDevice(1, caps, p);
    EXPECT_EQ(Call(F_JoystickExists, {Real(1)}), 1);
    EXPECT_EQ(CallText(F_JoystickName, {Real(1)}), "Stick One");
    EXPECT_EQ(Call(F_JoystickAxes, {Real(1)}), 3);
    EXPECT_EQ(Call(F_JoystickButtons, {Real(1)}), 12);
    EXPECT_EQ(Call(F_JoystickHasPov, {Real(1)}), 0);
    EXPECT_EQ(Call(F_JoystickXpos, {Real(1)}), -1);
    EXPECT_FLOAT_EQ(static_cast<float>(Call(F_JoystickYpos, {Real(1)})), 65535.0f / 32767.0f - 1.0f);
    EXPECT_EQ(Call(F_JoystickZpos, {Real(1)}), 0);
    EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1), Real(1)}), 1);
    EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1), Real(32)}), 1);
    // Button 2 exists but is up, while 0, 33 and -1 have no bit in the 32-bit mask and must read
    // as not held.
    for (double b : {0.0, 2.0, 33.0, -1.0}) EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1), Real(b)}), 0) << b;
    EXPECT_EQ(Call(F_JoystickPov, {Real(1)}), -1) << "no hat reads centred";

    // 2 is the second joystick; every other number the first.
    EXPECT_EQ(Call(F_JoystickExists, {Real(2)}), 0);
    // An absent joystick reads as centred, which is direction 101, with -1 for the hat and a name
    // without text.
    EXPECT_EQ(Call(F_JoystickDirection, {Int32(2)}), 101);
    EXPECT_EQ(Call(F_JoystickPov, {Int64(2)}), -1);
    EXPECT_EQ(CallText(F_JoystickName, {Real(2)}), "");
    // The number is not rounded or cut to 2 first: 2.5 selects the first joystick, which is
    // present.
    for (double id : {0.0, 3.0, -7.0, 2.5}) EXPECT_EQ(Call(F_JoystickExists, {Real(id)}), 1) << id;
}

// NaN and infinities must not leak into a result or upset the conversion to an integer. The waits
// are left out of the list because they would block, and the joystick name is checked separately
// because it returns text.
TEST_F(DirectInput, MissingAndNonFiniteArgumentsReadAsZero) {
    InputFake_SetJoystick(1, true, 65535, 0, 1);
    const Native natives[] = {
        F_KeyboardGetNumlock,
        F_KeyboardSetNumlock,
        F_KeyboardKeyPress,
        F_KeyboardKeyRelease,
        F_KeyboardCheckDirect,
        F_MouseCheckButton,
        F_MouseCheckButtonPressed,
        F_MouseCheckButtonReleased,
        F_JoystickExists,
        F_JoystickDirection,
        F_JoystickAxes,
        F_JoystickButtons,
        F_JoystickHasPov,
        F_JoystickCheckButton,
        F_JoystickXpos,
        F_JoystickYpos,
        F_JoystickZpos,
        F_JoystickRpos,
        F_JoystickUpos,
        F_JoystickVpos,
        F_JoystickPov,
    };
    for (Native f : natives) {
        // Call gives NaN for a result of another kind too, so these checks demand a real number as
        // well as one that is not NaN.
        EXPECT_FALSE(std::isnan(Call(f)));
        EXPECT_FALSE(std::isnan(Call(f, {Real(std::nan("")), Real(INFINITY)})));
        EXPECT_FALSE(std::isnan(Call(f, {Real(-INFINITY), Real(-1e308)})));
    }
    EXPECT_EQ(CallText(F_JoystickName, {}), "");
    EXPECT_TRUE(WindowFake_PostedKeys().empty()) << "key 0 posts nothing";
    // No argument is joystick 1, as 0 is.
    EXPECT_EQ(Call(F_JoystickDirection), 105);
    EXPECT_EQ(Call(F_JoystickCheckButton, {Real(1)}), 0) << "button 0";
    EXPECT_EQ(Call(F_MouseCheckButton), 1) << "button 0: none held";
}

// Each axis has three bands: below 20000, from 20000 to 44000 inclusive, and above 44000. The key
// is 97 plus the column plus 3 for each row up from the bottom, with y growing downwards. For
// (44001, 20000) that is column 2 and the middle row, so 97 + 2 + 3 = 102. The function takes
// plain numbers, so no world is started.
TEST(JoystickDirection, TheKeypadKeyOfEachRegion) {
    struct Case {
        uint32_t x, y;
        int32_t key;
    } cases[] = {
        {0, 0, 103},         {32767, 0, 104},     {65535, 0, 105},    {0, 32767, 100},     {32767, 32767, 101},
        {65535, 32767, 102}, {0, 65535, 97},      {32767, 65535, 98}, {65535, 65535, 99},  {19999, 19999, 103},
        {20000, 20000, 101}, {44000, 44000, 101}, {44001, 44001, 99}, {20000, 19999, 104}, {44001, 20000, 102},
    };
    for (const Case& c : cases) EXPECT_EQ(Joystick_Direction(c.x, c.y), c.key) << c.x << ", " << c.y;
}

}  // namespace
