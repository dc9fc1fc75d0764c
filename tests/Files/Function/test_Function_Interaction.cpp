// The interaction family through the function table over the program's
// start-up on the test back ends: the registration list, the stubs' texts
// and values, message texts, the modal input's numbers, the highscore
// getters, the key and mouse state built-ins, the file dialogs' allow lists
// and the debugger kept served around a modal dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../IO/InputScript.h"
#include "Files/Base/IniFile.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "FunctionTestSupport.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::Call;
using fntest::CallReal;
using fntest::CallText;
using fntest::Real;
using fntest::Str;

// The built-ins are called by name through the fntest helpers, in a world started afresh for each
// test from a game with one empty room, and their return kinds, logged text and side effects are
// checked. Keyboard and mouse input is queued as messages and read by the built-ins after Step has
// pumped the queue and run one frame. Answers to the input and file dialogs are scripted in the
// window fake before the call that uses them. Hooks write to variables at namespace scope, so the
// tests using them reset those variables first and take the hooks out at the end.
constexpr const char* kDisplayName = "Interaction Test";

// GoogleTest builds a new fixture object for each test, so the world and save area are never
// carried over. The miniworld globals outlive the fixture, which is why SetUp has to reset them.
class InteractionBuiltins : public ::testing::Test {
  protected:
    void SetUp() override {
        // The code table and link data are put back before Start, so that functions an earlier
        // test placed there cannot become part of this game. The null slots suit a game that has
        // no event code of its own.
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().displayName = kDisplayName;
        w.AddRoom(miniworld::EmptyRoom());
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so Stop
        // is also called after a failed Start. The log is printed to show how far the start-up
        // came.
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    }
    // The world is stopped here rather than left to destruction, while both members are still
    // alive, so the highscore table is written while its temporary area still exists.
    void TearDown() override { world_.Stop(); }
    // The messages queued so far, then a step that reads them.
    void Step() {
        inputscript::Pump();
        world_.Frames(1);
    }
    // Members are destroyed in reverse order, so declaring the area before the world keeps it in
    // place until the world is gone.
    support::TempSaveArea saveArea_;  // the table written at shutdown goes here
    miniworld::MiniWorld world_;
};

// Position matters as well as name and count: a built-in inserted, moved or given another argument
// count needs the same change at the same place in this list.
TEST_F(InteractionBuiltins, TheHundredAndThreeStandInOrderWithTheirArgumentCounts) {
    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"splash_set_caption", 1},
        {"splash_set_fullscreen", 1},
        {"splash_set_border", 1},
        {"splash_set_size", 2},
        {"splash_set_adapt", 1},
        {"splash_set_top", 1},
        {"splash_set_color", 1},
        {"splash_set_main", 1},
        {"splash_set_scale", 1},
        {"splash_set_cursor", 1},
        {"splash_set_interrupt", 1},
        {"splash_set_stop_key", 1},
        {"splash_set_stop_mouse", 1},
        {"splash_show_video", 2},
        {"splash_show_image", 2},
        {"splash_show_text", 2},
        {"show_image", 3},
        {"show_video", 3},
        {"show_text", 4},
        {"show_message", 1},
        {"show_question", 1},
        {"show_message_async", 1},
        {"show_question_async", 1},
        {"show_error", 2},
        {"show_info", 0},
        {"load_info", 1},
        {"highscore_show", 1},
        {"highscore_set_background", 1},
        {"highscore_set_border", 1},
        {"highscore_set_font", 3},
        {"highscore_set_strings", 3},
        {"highscore_set_colors", 3},
        {"highscore_show_ext", 7},
        {"highscore_clear", 0},
        {"highscore_add", 2},
        {"highscore_add_current", 0},
        {"highscore_value", 1},
        {"highscore_name", 1},
        {"draw_highscore", 4},
        {"show_message_ext", 4},
        {"message_background", 1},
        {"message_button", 1},
        {"message_alpha", 1},
        {"message_text_font", 4},
        {"message_button_font", 4},
        {"message_input_font", 4},
        {"message_mouse_color", 1},
        {"message_input_color", 1},
        {"message_position", 2},
        {"message_size", 2},
        {"message_caption", 2},
        {"show_menu", 2},
        {"show_menu_pos", 4},
        {"get_integer", 2},
        {"get_integer_async", 2},
        {"get_string", 2},
        {"get_string_async", 2},
        {"get_login_async", 2},
        {"get_color", 1},
        {"get_open_filename", 2},
        {"get_save_filename", 2},
        {"get_open_filename_ext", 4},
        {"get_save_filename_ext", 4},
        {"get_directory", 1},
        {"get_directory_alt", 2},
        {"keyboard_get_numlock", 0},
        {"keyboard_set_numlock", 1},
        {"keyboard_key_press", 1},
        {"keyboard_key_release", 1},
        {"keyboard_set_map", 2},
        {"keyboard_get_map", 1},
        {"keyboard_unset_map", 0},
        {"keyboard_check", 1},
        {"keyboard_check_pressed", 1},
        {"keyboard_check_released", 1},
        {"keyboard_check_direct", 1},
        {"mouse_check_button", 1},
        {"mouse_check_button_pressed", 1},
        {"mouse_check_button_released", 1},
        {"mouse_wheel_up", 0},
        {"mouse_wheel_down", 0},
        {"joystick_exists", 1},
        {"joystick_direction", 1},
        {"joystick_name", 1},
        {"joystick_axes", 1},
        {"joystick_buttons", 1},
        {"joystick_has_pov", 1},
        {"joystick_check_button", 2},
        {"joystick_xpos", 1},
        {"joystick_ypos", 1},
        {"joystick_zpos", 1},
        {"joystick_rpos", 1},
        {"joystick_upos", 1},
        {"joystick_vpos", 1},
        {"joystick_pov", 1},
        {"keyboard_clear", 1},
        {"mouse_clear", 1},
        {"io_clear", 0},
        {"io_handle", 0},
        {"device_mouse_dbclick_enable", 1},
        {"keyboard_wait", 0},
        {"mouse_wait", 0},
        {"browser_input_capture", 1},
    };
    // This checks the list itself, so a row lost while editing shows up as a wrong count before
    // the comparison with the function table starts.
    ASSERT_EQ(expected.size(), 103u);
    fntest::ExpectRegisteredInOrder(expected);
}

// The texts are compared byte for byte, with their spelling, spacing and closing newline, so
// rewording a stub's message means changing its row here too.
TEST_F(InteractionBuiltins, EachStubSaysWhatItIsAndReturnsItsValue) {
    // The expected result covers the kind as well as the value: undefined, the real 0, the real 1,
    // or a string without text. A stub that returned 0 where undefined is expected would fail.
    enum Result { kNone, kZero, kOne, kEmpty };
    const struct {
        const char* name;
        std::vector<double> args;
        const char* text;
        Result result;
    } cases[] = {
        {"show_info", {}, "show_info(str) not supported\n", kNone},
        {"load_info", {0}, "load_info(str) not supported\n", kZero},
        {"show_message_ext", {0, 0, 0, 0}, "show_message_ext(str,but1,but2,but3) not impleneted\n", kOne},
        {"message_background", {0}, "message_background(back) not impleneted\n", kNone},
        {"message_button", {0}, "message_button(spr) not impleneted\n", kNone},
        {"message_text_font", {0, 0, 0, 0}, "message_text_font(name,size,color,style) not impleneted\n", kNone},
        {"message_button_font", {0, 0, 0, 0}, "message_button_font(name,size,color,style) not impleneted\n", kNone},
        {"message_input_font", {0, 0, 0, 0}, "message_input_font(name,size,color,style) not impleneted\n", kNone},
        {"message_alpha", {0}, "message_alpha(alpha) not impleneted\n", kNone},
        {"message_mouse_color", {0}, "message_mouse_color(col) not impleneted\n", kNone},
        {"message_input_color", {0}, "message_input_color(col) not impleneted\n", kNone},
        {"message_position", {0, 0}, "message_position(x,y) not impleneted\n", kNone},
        {"message_size", {0, 0}, "message_size(w,h)not impleneted\n", kNone},
        {"message_caption", {0, 0}, "message_caption(show,str) not impleneted\n", kNone},
        {"show_menu", {0, 0}, "show_menu(str,default) not implemented.\n", kZero},
        {"show_menu_pos", {0, 0, 0, 0}, "show_menu_pos(X,Y,str,default) not implemented.\n", kZero},
        {"get_color", {0}, "get_color(def) is not implemented\n", kZero},
        {"get_directory", {0}, "get_directory(dname) not implemented.\n", kEmpty},
        {"get_directory_alt", {0, 0}, "get_directory_alt(capt,root) not implemented.\n", kEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole log is compared below, so the start-up lines and the previous stub's message
        // must be gone first.
        miniworld::g_Log.clear();
        std::vector<RValue> args;
        // Every argument is a real zero, even where the message names a string parameter, and the
        // vector's length matches the registered argument count.
        for (double a : c.args) args.push_back(Real(a));
        RValue r = Call(c.name, std::move(args));
        EXPECT_EQ(miniworld::g_Log, c.text);
        switch (c.result) {
            case kNone:
                EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
                break;
            case kZero:
            case kOne:
                // The kind is asserted before the value is read, because val means a number only
                // when the result is a real. The string case below follows the same order.
                ASSERT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL));
                EXPECT_EQ(r.val, c.result == kOne ? 1 : 0);
                break;
            case kEmpty:
                ASSERT_EQ(r.Kind(), static_cast<uint32_t>(KIND_STRING));
                EXPECT_EQ(fntest::TextOf(r), "");
                break;
        }
        // The caller owns the result, so it is released once the checks of its kind and content
        // are done.
        r.Free();
    }
}

// This lives outside the test because the hook that fills it is a lambda without captures.
std::vector<std::string> g_Shown;  // the texts ShowMessage was given

// A number is shown as its text, so 5 gives "5". A plain hash becomes a carriage return, while a
// hash behind a backslash stays a hash and loses the backslash: the characters a\#b are shown as
// a#b.
TEST_F(InteractionBuiltins, MessagesShowTheValuesTextWithHashesAsLineBreaks) {
    g_Shown.clear();
    IniFile_SetDialogHooks(nullptr, [](const char* text) {
        g_Shown.emplace_back(text);
        return 1;
    });
    Call("show_message", {Real(5)}).Free();
    Call("show_message", {Str("a#b")}).Free();
    Call("show_message", {Str("a\\#b")}).Free();
    // The hooks are global and would go on recording messages in later tests, so they are removed
    // as soon as the calls are done.
    IniFile_SetDialogHooks(nullptr, nullptr);
    EXPECT_EQ(g_Shown, (std::vector<std::string>{"5", "a\rb", "a#b"}));
}

// The typed text is parsed as a floating-point number despite the built-in's name: "2.5" keeps its
// fraction and "1e3" gives 1000. Text that is no number gives 0, not the default of 3 passed in
// the call.
TEST_F(InteractionBuiltins, GetIntegerIsTheStandardLibrarysNumberOfTheTypedText) {
    const struct {
        const char* typed;
        double value;
    } cases[] = {{"1e3", 1000}, {"2.5", 2.5}, {"abc", 0}, {"12", 12}};
    for (const auto& c : cases) {
        // The first field says the dialog was accepted and the second is the typed text. The
        // answer must be in place before the call, since the dialog is answered during it.
        WindowFake_ScriptDialog(WindowDialogAnswer{true, c.typed, ""});
        EXPECT_EQ(CallReal("get_integer", {Str("How many?"), Real(3)}), c.value) << c.typed;
    }
    // An answer with default fields stands for Cancel.
    WindowFake_ScriptDialog(WindowDialogAnswer{});
    RValue cancelled = Call("get_integer", {Str("How many?"), Real(3)});
    EXPECT_EQ(cancelled.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << "Cancel leaves the result undefined";
    // get_string: the typed text, or a string with no text on Cancel.
    WindowFake_ScriptDialog(WindowDialogAnswer{true, "typed", ""});
    EXPECT_EQ(CallText("get_string", {Str("Name?"), Str("x#y")}), "typed");
    // The default text goes through the same hash rule as messages, so the dialog is offered x#y
    // with a carriage return in place of the hash.
    EXPECT_EQ(WindowFake_Dialogs().back().request.value, "x\ry");
    WindowFake_ScriptDialog(WindowDialogAnswer{});
    // The default here is the number 1, which shows that Cancel yields a string without text and
    // not the default turned into text.
    RValue none = Call("get_string", {Str("Name?"), Real(1)});
    EXPECT_EQ(none.Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_EQ(fntest::TextOf(none), "");
    none.Free();
}

// Places run from 1 to 10. Outside them the value is 0 and the name has no text, while the unused
// place 10 still has the default name, so the two cases can be told apart.
TEST_F(InteractionBuiltins, HighscoreGettersOutsideTheTableAndTheDefaultNameOfTheNextClear) {
    EXPECT_EQ(CallReal("highscore_value", {Real(0)}), 0);
    EXPECT_EQ(CallReal("highscore_value", {Real(11)}), 0);
    EXPECT_EQ(CallText("highscore_name", {Real(11)}), "");
    EXPECT_EQ(CallText("highscore_name", {Real(10)}), "<nobody>");
    // The second string is only remembered as the name for empty places. Rows already in the table
    // keep theirs until highscore_clear fills them again.
    Call("highscore_set_strings", {Str("Best"), Str("nobody yet"), Str("Esc to leave")}).Free();
    EXPECT_EQ(CallText("highscore_name", {Real(10)}), "<nobody>") << "not before the clear";
    Call("highscore_clear", {}).Free();
    EXPECT_EQ(CallText("highscore_name", {Real(10)}), "nobody yet");
    // The first and third strings end up in the display settings, not in the table.
    EXPECT_EQ(Interaction_HighscoreDisplay().caption, "Best");
    EXPECT_EQ(Interaction_HighscoreDisplay().closeText, "Esc to leave");
}

// Key 0 asks whether no key is down and key 1 whether any key is, so the two give opposite
// answers. A key beyond 255, such as 256, reads as up.
TEST_F(InteractionBuiltins, KeyboardAndMouseStatesMapsAndClears) {
    Step();
    EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 0);
    EXPECT_EQ(CallReal("keyboard_check", {Real(0)}), 1);
    EXPECT_EQ(CallReal("keyboard_check", {Real(256)}), 0);
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(0)}), 1);
    inputscript::KeyDown('Q');
    Step();
    EXPECT_EQ(CallReal("keyboard_check", {Real('Q')}), 1);
    EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 1);
    EXPECT_EQ(CallReal("keyboard_check", {Real(0)}), 0);
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(1)}), 1);
    EXPECT_TRUE(Interaction_KeyboardCheck('Q'));
    // No key-up message is sent, so the change to 0 comes from the clear alone.
    Call("keyboard_clear", {Real('Q')}).Free();
    EXPECT_EQ(CallReal("keyboard_check", {Real('Q')}), 0);

    // The map covers keys 0 to 255. A key outside it reads as itself, and an attempt to map it
    // changes nothing.
    EXPECT_EQ(CallReal("keyboard_get_map", {Real(300)}), 300);
    Call("keyboard_set_map", {Real(300), Real(5)}).Free();
    EXPECT_EQ(CallReal("keyboard_get_map", {Real(300)}), 300);
    // The whole map is reversed, so key 10 reads as 255 - 10 = 245. With nearly the full range
    // changed, the loop after keyboard_unset_map proves that every entry goes back to its own key.
    for (int32_t k = 0; k <= 255; ++k) Call("keyboard_set_map", {Real(k), Real(255 - k)}).Free();
    EXPECT_EQ(CallReal("keyboard_get_map", {Real(10)}), 245);
    Call("keyboard_unset_map", {}).Free();
    for (int32_t k = 0; k <= 255; ++k) ASSERT_EQ(CallReal("keyboard_get_map", {Real(k)}), k);

    // All three buttons are held at once, so the clear with -1 must reach each of them and not
    // just the first one it finds.
    for (int32_t b = 1; b <= 3; ++b) inputscript::ButtonDown(b, 4, 4);
    Step();
    EXPECT_EQ(CallReal("mouse_check_button", {Real(-1)}), 1);
    Call("mouse_clear", {Real(-1)}).Free();
    for (int32_t b = 1; b <= 3; ++b) EXPECT_EQ(CallReal("mouse_check_button", {Real(b)}), 0) << b;
    // Button 0 means that no button is held, so it turns to 1 once the three are cleared.
    EXPECT_EQ(CallReal("mouse_check_button", {Real(0)}), 1);
}

// Choosing a file to open extends the read list and choosing one to save extends the write list.
// The grant covers that exact path in that one list, and a cancelled dialog returns a string
// without text.
TEST_F(InteractionBuiltins, AChosenFileJoinsItsAllowListAsAnExactEntry) {
    const struct {
        const char* name;
        // The arguments come from a function because each case calls its built-in twice, and each
        // call needs a set of its own.
        std::vector<RValue> (*args)();
        // The address of the list head is kept instead of the head itself, so the checks see the
        // list as it stands after the call, even if the head was replaced.
        WhitelistEntry** list;
        WhitelistEntry** other;
    } cases[] = {
        {"get_open_filename",
         [] {
             return fntest::Steal({Str("Text|*.txt"), Str("")});
         },
         &g_ReadWhitelist, &g_WriteWhitelist},
        {"get_save_filename_ext",
         [] {
             return fntest::Steal({Str("Text|*.txt"), Str("x"), Str("/tmp"), Str("Save")});
         },
         &g_WriteWhitelist, &g_ReadWhitelist},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The built-in's name makes the path differ per case. Both cases share one world, so with
        // a common path the read entry added by the first case would fail the second case's check
        // of the other list.
        const std::string chosen = std::string("/tmp/quill_chosen_") + c.name + ".txt";
        WindowFake_ScriptDialog(WindowDialogAnswer{true, chosen, ""});
        EXPECT_EQ(CallText(c.name, c.args()), chosen);
        EXPECT_TRUE(Whitelist_Contains(*c.list, chosen.c_str()));
        EXPECT_FALSE(Whitelist_Contains(*c.list, (chosen + "x").c_str())) << "a sibling stays refused";
        EXPECT_FALSE(Whitelist_Contains(*c.list, "/tmp/quill_other.txt"));
        EXPECT_FALSE(Whitelist_ContainsPrefix(*c.list, (chosen + "/inside").c_str())) << "not a prefix";
        EXPECT_FALSE(Whitelist_Contains(*c.other, chosen.c_str()));
        WindowFake_ScriptDialog(WindowDialogAnswer{});
        EXPECT_EQ(CallText(c.name, c.args()), "") << "Cancel";
    }
}

// The vertices of every draw recorded since the last clear, once the open
// batch is drawn.
std::vector<uint8_t> DrawnVertices() {
    GraphicsFlush();
    // The bytes of all draws are joined in order, so the comparison does not depend on how many
    // draws the vertices were split into.
    std::vector<uint8_t> bytes;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kDraw) bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    return bytes;
}

// The scores fall from 903 at place 1 to 30 at place 10, so the order of adding is already the
// order of the table. The last value has two digits and the others three, which makes right
// alignment differ visibly from a fixed left edge.
TEST_F(InteractionBuiltins, TheTableIsDrawnNamesAtTheLeftAndValuesRightAlignedOnTenRows) {
    for (int32_t place = 1; place <= 10; ++place)
        Call("highscore_add", {Str("p" + std::to_string(place) + "W"), Real(1000 - 97 * place)}).Free();
    // Vertices still waiting in the open batch are drawn before the recording is cleared;
    // otherwise they would be counted as part of the table.
    GraphicsFlush();
    Graphics_ClearRecording();
    Call("draw_highscore", {Real(100), Real(50), Real(400), Real(250)}).Free();
    const std::vector<uint8_t> table = DrawnVertices();
    // Without this check, two recordings with nothing in them would compare as equal and the test
    // would pass.
    ASSERT_FALSE(table.empty());
    // The same strings drawn by the text layer where the rule puts them:
    // names at (100, 50 + 20k), values ending at x = 400.
    Graphics_ClearRecording();
    for (int32_t place = 1; place <= 10; ++place) {
        // The height of 250 - 50 = 200 is shared by ten rows, which gives 20 for each. Place 3,
        // for example, lies at 50 + 2 * 20 = 90.
        const float y = 50.0f + 20.0f * static_cast<float>(place - 1);
        const std::string name = "p" + std::to_string(place) + "W";
        const std::string value = std::to_string(1000 - 97 * place);
        GR_Text_Draw(100, y, name.c_str(), -1, -1);
        // The text is placed by its left edge, so the measured width is taken off 400 to make it
        // end there.
        GR_Text_Draw(static_cast<float>(400 - GR_Text_Width(value.c_str(), -1, -1)), y, value.c_str(), -1, -1);
    }
    // The byte comparison also fixes the drawing order, which is name before value, row by row.
    EXPECT_EQ(table, DrawnVertices());
}

// The counters sit at namespace scope because the hooks that raise them capture nothing.
int g_Started = 0, g_Stopped = 0;

// The service thread has to be started before a blocking dialog and stopped after it, so the two
// counters must agree. Neither an asynchronous dialog nor a disconnected debugger may start it.
TEST_F(InteractionBuiltins, AConnectedDebuggerIsServedWhileAModalDialogBlocks) {
    g_Started = g_Stopped = 0;
    InteractionDebugHooks hooks;
    hooks.isConnected = [] { return true; };
    hooks.startServiceThread = [] { ++g_Started; };
    hooks.stopServiceThread = [] { ++g_Stopped; };
    Interaction_SetDebugHooks(hooks);
    WindowFake_ScriptDialog(WindowDialogAnswer{true, "", ""});
    Call("show_question", {Str("Sure?")}).Free();
    Call("show_message", {Str("hi")}).Free();
    // One start and one stop are expected for each of the two blocking dialogs, the question and
    // the message.
    EXPECT_EQ(g_Started, 2);
    EXPECT_EQ(g_Stopped, 2);
    Call("show_message_async", {Str("async")}).Free();
    EXPECT_EQ(g_Started, 2) << "an asynchronous dialog does not block";
    hooks.isConnected = [] { return false; };
    // The hooks are set again after the change, now with the debugger reported as absent, and the
    // count must stay at 2.
    Interaction_SetDebugHooks(hooks);
    Call("show_message", {Str("hi")}).Free();
    EXPECT_EQ(g_Started, 2);
    // Default hooks replace the test's own, so dialogs in later tests do not call the counting
    // lambdas.
    Interaction_SetDebugHooks(InteractionDebugHooks{});
}

}  // namespace
