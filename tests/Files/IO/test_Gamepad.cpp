// Gamepads over the Input layer's test back end (scripted pad states), read
// through the gamepad_* built-ins as scripts call them.
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/Gamepad_Class.h"
#include "IOWorld.h"
#include "Platform/Input/test/InputFake.h"

namespace iotest {
namespace {

using namespace inputscript;

// What the event poster was given, as type and pad index in one text, such as "gamepad lost 2".
std::vector<std::string> g_Events;
std::vector<std::string> g_Errors;

// Looks the built-in up by name and calls it through the function table, with reals as arguments
// and no instances. An unknown name fails the test but does not leave the function, hence the
// check of id before the table is indexed.
RValue Call(const char* name, std::initializer_list<double> args) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    std::vector<RValue> a(args.size());
    size_t i = 0;
    for (double d : args) a[i].kind = KIND_REAL, a[i++].val = d;
    RValue result;
    if (id >= 0) g_BuiltinFunctions[id].function(result, nullptr, nullptr, static_cast<int32_t>(a.size()), a.data());
    return result;
}
// A text result, released after the copy (values own their strings).
std::string Text(const char* name, std::initializer_list<double> args) {
    RValue r = Call(name, args);
    // A result that is no string gives a marker text, so it cannot be taken for the empty
    // description that some cases expect.
    std::string t = r.GetString() != nullptr ? r.GetString() : "<not a string>";
    r.Free();
    return t;
}
// A result of another kind gives -999, which no check here expects, so a wrong type fails rather
// than passing as 0.
double Real(const char* name, std::initializer_list<double> args) {
    RValue r = Call(name, args);
    return r.Kind() == KIND_REAL ? r.val : -999;
}

// Codes as scripts pass them. In the cases below kShoulderLB follows the left trigger, kPadR the
// right of the d-pad, kAxisLH thumbLX, and kAxisLV thumbLY with its sign turned round.
constexpr double kFace1 = 0x8001, kShoulderLB = 0x8007, kPadR = 0x8010, kAxisLH = 0x8011, kAxisLV = 0x8012;

// The debug console's text since the last ClearConsole.
TErrStreamConsole* g_Console = nullptr;
// Replaces the console with an empty one and points the engine at it. The test owns the object, so
// the old one is deleted here.
void ClearConsole() {
    delete g_Console;
    g_Console = new TErrStreamConsole();
    g_pDebugConsole = g_Console;
}
std::string ConsoleText() { return g_Console->Text() != nullptr ? std::string(g_Console->Text(), g_Console->Length()) : ""; }

class Gamepads : public IOWorld {
  protected:
    // Starts the world with the test's console and event poster in place. The console is set up
    // before Start so that text written during start-up is kept, and the function given as before
    // runs within start-up, for states that must hold before the first scan.
    void StartPads(const std::function<void()>& before = {}) {
        saved_ = g_pDebugConsole;
        ClearConsole();
        g_Events.clear();
        g_Errors.clear();
        Start(OneRoom(), [&] {
            Gamepad_SetEventPoster([](const char* type, int32_t index) {
                g_Events.push_back(std::string(type) + " " + std::to_string(index));
            });
            if (before) before();
        });
        Error_SetReportSink([](const char* text, bool) { g_Errors.push_back(text); });
        Settle();
    }
    void TearDown() override {
        Error_SetReportSink(nullptr);
        IOWorld::TearDown();
        // The order matters: the world stops while its console still exists, then the engine gets
        // its former console back, and after that the test's own is deleted.
        if (saved_ != nullptr) g_pDebugConsole = saved_;
        delete g_Console;
        g_Console = nullptr;
    }
    tagIConsole* saved_ = nullptr;
    // A pad in slot index reading s, found by the device-change scan, then polled.
    static void Attach(int index, const InputPadState& s) {
        // Setting the fake's state is not enough: a pad that was absent is taken up by the scan
        // after a device change, and its buttons and axes are read by the poll in Step.
        InputFake_SetPad(index, true, s);
        DeviceChange(), Step();
    }
};

InputPadState Pad(uint16_t buttons = 0, uint8_t lt = 0, int16_t lx = 0, int16_t ly = 0) {
    InputPadState s;
    s.buttons = buttons, s.leftTrigger = lt, s.thumbLX = lx, s.thumbLY = ly;
    return s;
}

// The cases share one started world, which is why the loop at the end puts the pads and their
// settings back before each of them.
TEST_F(Gamepads, ThePartsCases) {
    StartPads();
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"threshold 0: a disconnected pad reports every button held",
         [] {
             EXPECT_EQ(Real("gamepad_is_connected", {1}), 0);
             EXPECT_EQ(Real("gamepad_button_check", {1, kFace1}), 0);
             // A button counts as held when its value reaches the threshold. The value of an
             // absent pad is 0, and 0 reaches a threshold of 0, so the answer turns to 1 with no
             // pad there.
             Call("gamepad_set_button_threshold", {1, 0});
             EXPECT_EQ(Real("gamepad_button_check", {1, kFace1}), 1);
             EXPECT_EQ(Real("gamepad_button_count", {1}), 0);
         }},
        {"a full trigger reads 255/256 and is held from 128",
         [] {
             Attach(0, Pad(0, 255));
             EXPECT_EQ(Real("gamepad_button_value", {0, kShoulderLB}), 255.0 / 256.0);
             EXPECT_EQ(Real("gamepad_button_check", {0, kShoulderLB}), 1);
             // The trigger is divided by 256: 127 gives about 0.496, just below the threshold of
             // 0.5, and 128 gives exactly 0.5, which already counts as held.
             InputFake_SetPad(0, true, Pad(0, 127)), Step();
             EXPECT_EQ(Real("gamepad_button_check", {0, kShoulderLB}), 0);
             EXPECT_EQ(Real("gamepad_button_check_released", {0, kShoulderLB}), 1);
             InputFake_SetPad(0, true, Pad(0, 128)), Step();
             EXPECT_EQ(Real("gamepad_button_check_pressed", {0, kShoulderLB}), 1);
             // Another poll with the same state: pressed is true just for the poll in which the
             // button went down, while the plain check stays true.
             Step();
             EXPECT_EQ(Real("gamepad_button_check_pressed", {0, kShoulderLB}), 0);
             EXPECT_EQ(Real("gamepad_button_check", {0, kShoulderLB}), 1);
         }},
        {"dead zone 0.2: 19661/32768 gives 0.5, 0.1 gives 0, up reads negative",
         [] {
             Attach(0, Pad(0, 0, 19661, 16384));
             Call("gamepad_set_axis_deadzone", {0, 0.2});
             // Beyond the dead zone the rest is stretched to the full range: 19661/32768 is about
             // 0.6, and (0.6 - 0.2) / (1 - 0.2) = 0.5. Without the stretch the value would jump
             // from 0 to 0.2 at the edge.
             EXPECT_NEAR(Real("gamepad_axis_value", {0, kAxisLH}), 0.5, 1e-5);
             EXPECT_NEAR(Real("gamepad_axis_value", {0, kAxisLV}), -(0.5 - 0.2) / 0.8, 1e-6);
             InputFake_SetPad(0, true, Pad(0, 0, 3277)), Step();
             EXPECT_EQ(Real("gamepad_axis_value", {0, kAxisLH}), 0);
             // With a dead zone of 1 the divisor 1 - 1 is 0, and full deflection gives 0 above it
             // as well. The value must be a plain 0 there.
             Call("gamepad_set_axis_deadzone", {0, 1});
             InputFake_SetPad(0, true, Pad(0, 0, -32768)), Step();
             EXPECT_EQ(Real("gamepad_axis_value", {0, kAxisLH}), 0);  // not 0/0
             EXPECT_EQ(Real("gamepad_axis_value", {0, 0}), 0);
             Call("gamepad_set_axis_deadzone", {0, 0});
             // The plain index 0 names the same axis as kAxisLH. With the dead zone gone,
             // -32768/32768 is exactly -1.
             EXPECT_EQ(Real("gamepad_axis_value", {0, 0}), -1);
         }},
        {"raw flags 0x1000 and 0x2000 read an axis as a button, and a button as an axis",
         [] {
             Attach(0, Pad(INPUT_PAD_DPAD_RIGHT, 0, -16384));
             // The axis stands at -0.5. Read as a button with 0x1000 alone, a negative value gives
             // 0; adding 0x2000 turns the sign, which gives 0.5 and just reaches the threshold.
             EXPECT_EQ(Real("gamepad_button_value", {0, 0x1000}), 0);
             EXPECT_EQ(Real("gamepad_button_value", {0, 0x1000 | 0x2000}), 0.5);
             EXPECT_EQ(Real("gamepad_button_check", {0, 0x1000 | 0x2000}), 1);
             EXPECT_EQ(Real("gamepad_button_check", {0, 0x1000 | 0x2000 | 0x4000}), 1);
             EXPECT_EQ(Real("gamepad_button_value", {0, 0x1000 | 9}), 0);  // no axis 9
             EXPECT_EQ(Real("gamepad_axis_value", {0, 0x1000 | 3}), 1);    // d-pad right's value
             EXPECT_EQ(Real("gamepad_button_check", {0, kPadR}), 1);
             // Plain indices run from 0 to 15, as a pad has 16 buttons. The first index past them
             // and a negative one must give 0 and not read outside the table.
             EXPECT_EQ(Real("gamepad_button_check", {0, 16}), 0);
             EXPECT_EQ(Real("gamepad_button_check", {0, -1}), 0);
         }},
        {"devices 4 and -1 give 0 and the empty description",
         [] {
             // There is no device 4, so this call must have no effect. Were the threshold stored
             // and used, the value 0 would reach it and the check in the loop below would give 1.
             Call("gamepad_set_button_threshold", {4, 0});
             Attach(3, Pad(INPUT_PAD_A));
             EXPECT_EQ(Real("gamepad_button_check", {3.9, kFace1}), 1);  // truncated to 3
             for (double d : {4.0, -1.0}) {
                 EXPECT_EQ(Real("gamepad_is_connected", {d}), 0);
                 EXPECT_EQ(Real("gamepad_button_check", {d, kFace1}), 0);  // threshold 0 set above
             }
             EXPECT_EQ(Real("gamepad_get_button_threshold", {-1}), 0);
             EXPECT_EQ(Text("gamepad_get_description", {4}), "");
             EXPECT_EQ(Real("gamepad_get_device_count", {}), 4);
         }},
        {"both refusals leave the value",
         [] {
             Call("gamepad_set_button_threshold", {0, 1.5});
             Call("gamepad_set_axis_deadzone", {0, -0.1});
             EXPECT_EQ(g_Errors, (std::vector<std::string>{"Button threshold is outside the accepted range",
                                                           "Axis dead zone is outside the accepted range"}));
             // Still the values that the loop set before this case: a refused call reports its
             // error and changes nothing.
             EXPECT_FLOAT_EQ(Real("gamepad_get_button_threshold", {0}), 0.5);
             EXPECT_EQ(Real("gamepad_get_axis_deadzone", {0}), 0);
         }},
        {"vibration (0, 2, -1) sends 65535 and 0 every poll",
         [] {
             Attach(0, Pad());
             Call("gamepad_set_vibration", {0, 2, -1});
             // Emptied after the call, so the two entries counted below come from the two polls.
             // The strengths are limited to the range 0 to 1 first: 2 becomes 1 and is sent as
             // 65535, -1 becomes 0.
             InputFake_Rumbles().clear();
             Step(), Step();
             ASSERT_EQ(InputFake_Rumbles().size(), 2u);
             for (const InputFakeRumble& r : InputFake_Rumbles()) {
                 EXPECT_EQ(r.index, 0);
                 EXPECT_EQ(r.left, 65535);
                 EXPECT_EQ(r.right, 0);
             }
         }},
        {"lost then found with the same pad_index; a restart re-reports",
         [] {
             Attach(2, Pad(INPUT_PAD_A));
             EXPECT_EQ(Real("gamepad_button_check", {2, kFace1}), 1);
             EXPECT_EQ(Text("gamepad_get_description", {2}), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
             // There is no device change here: a poll that fails is enough to report the pad as
             // lost, whereas finding it again takes the scan in Attach.
             InputFake_SetPad(2, false), Step();  // the poll finds it gone
             EXPECT_EQ(Real("gamepad_is_connected", {2}), 0);
             EXPECT_EQ(Real("gamepad_button_value", {2, kFace1}), 0);
             EXPECT_EQ(Text("gamepad_get_description", {2}), "");
             Attach(2, Pad());
             Gamepad_ReportConnected();
             // In order: the first attach, the loss, the second attach, and the repeated report
             // for the pad that is still connected.
             EXPECT_EQ(g_Events, (std::vector<std::string>{"gamepad discovered 2", "gamepad lost 2",
                                                           "gamepad discovered 2", "gamepad discovered 2"}));
         }},
        {"the colour line shows 0x01RRGGBB",
         [] {
             ClearConsole();
             Call("gamepad_set_colour", {0, 0x332211});
             Call("gamepad_set_color", {1, 0xFF});
             // Scripts give colours with red in the lowest byte, so 0x332211 is red 0x11, green
             // 0x22 and blue 0x33. The line shows them turned round behind a leading 0x01, printed
             // without its zero.
             EXPECT_EQ(ConsoleText(), "setting pad color to 0x1112233\nsetting pad color to 0x1ff0000\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < INPUT_PAD_COUNT; ++i) {
            InputFake_SetPad(i, false);
            Call("gamepad_set_button_threshold", {double(i), 0.5});
            Call("gamepad_set_axis_deadzone", {double(i), 0});
            Call("gamepad_set_vibration", {double(i), 0, 0});
        }
        // The poll notices that the pads of the last case are gone and may post that they were
        // lost, so the lists are emptied after it and not before.
        Step();
        g_Events.clear();
        g_Errors.clear();
        c.run();
    }
}

TEST_F(Gamepads, NoModuleMeansUnsupportedAndOneWarning) {
    StartPads([] { InputFake_SetPadSupport(false); });
    InputFake_SetPad(0, true, Pad(INPUT_PAD_A));
    DeviceChange(), Step();
    EXPECT_EQ(Real("gamepad_is_supported", {}), 0);
    EXPECT_EQ(Real("gamepad_is_connected", {0}), 0);
    // Emptied after the two queries above, so the warning must come from the three calls below.
    // They must give it once between them, or a script asking in every step would flood the
    // console.
    ClearConsole();
    Call("gamepad_button_check", {0, kFace1});
    Call("gamepad_axis_value", {0, kAxisLH});
    Call("gamepad_set_vibration", {0, 1, 1});
    EXPECT_EQ(ConsoleText(), "!!!!! xinput1_3.dll not found. Gamepad support disabled\n");
    EXPECT_TRUE(g_Events.empty());
}

TEST_F(Gamepads, WithoutTheGamepadBitNoPadConnects) {
    // The mask has every bit set but the one of value 4. Support is still reported as 1, so a
    // script cannot tell from it that pads are held back by the feature bit.
    StartPads([] { Gamepad_SetFeatureMask([] { return ~uint64_t{4}; }); });
    InputFake_SetPad(0, true, Pad(INPUT_PAD_A));
    DeviceChange(), Step();
    EXPECT_EQ(Real("gamepad_is_supported", {}), 1);
    EXPECT_EQ(Real("gamepad_is_connected", {0}), 0);
    EXPECT_TRUE(InputFake_Rumbles().empty());
}

// No device change is signalled here, unlike in Attach: the pad is put in place during start-up,
// and the scan made there has to find it.
TEST_F(Gamepads, APadPresentAtStartUpIsFoundByTheFirstScan) {
    StartPads([] { InputFake_SetPad(1, true, Pad()); });
    EXPECT_EQ(Real("gamepad_is_connected", {1}), 1);
    EXPECT_EQ(Real("gamepad_button_count", {1}), 16);
    EXPECT_EQ(Real("gamepad_axis_count", {1}), 4);
}

TEST_F(Gamepads, TheEighteenBuiltInsAreRegisteredInOrder) {
    StartPads();
    // Gamepad_Init ran at registration: one line per pad.
    const std::string console = ConsoleText();
    size_t lines = 0;
    // Counts the lines by searching on from one character past the last hit; searching from the
    // hit itself would find it again without end.
    for (size_t at = console.find("GAMEPAD: 4 axis values (last) at 0x"); at != std::string::npos;
         at = console.find("GAMEPAD: 4 axis values (last) at 0x", at + 1))
        ++lines;
    EXPECT_EQ(lines, 4u);
    const char* names[] = {"gamepad_is_supported", "gamepad_get_device_count", "gamepad_is_connected",
                           "gamepad_get_description", "gamepad_get_button_threshold",
                           "gamepad_set_button_threshold", "gamepad_get_axis_deadzone", "gamepad_set_axis_deadzone",
                           "gamepad_button_count", "gamepad_button_check", "gamepad_button_check_pressed",
                           "gamepad_button_check_released", "gamepad_button_value", "gamepad_axis_count",
                           "gamepad_axis_value", "gamepad_set_vibration", "gamepad_set_color", "gamepad_set_colour"};
    // Argument counts in the order of the names above; a built-in added to one list needs its
    // entry in the other.
    const int args[] = {0, 0, 1, 1, 1, 2, 1, 2, 1, 2, 2, 2, 2, 1, 2, 3, 2, 2};
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find(names[0], &first));
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(names[i]);
        // Stops the test before an index past the registered functions is read.
        ASSERT_LT(first + i, g_BuiltinFunctionCount);
        EXPECT_STREQ(g_BuiltinFunctions[first + i].name, names[i]);
        EXPECT_EQ(g_BuiltinFunctions[first + i].argCount, args[i]);
    }
    EXPECT_NE(console.find("Gamepad.."), std::string::npos);
}

}  // namespace
}  // namespace iotest
