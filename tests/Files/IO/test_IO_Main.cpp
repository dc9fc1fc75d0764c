// The keyboard and mouse state a step reads, from window messages delivered
// through the test window back end, the window procedure and start-up's
// input hooks.
#include <functional>
#include <string>

#include "Files/Code/Code_Convert.h"
#include "IOWorld.h"

namespace iotest {
namespace {

using namespace inputscript;

// Delivers key, mouse and character messages to the input code and checks what the IO_ getters
// report after a step. The state has two copies: messages change the event copy, the getters read
// the step copy, and Step carries the first into the second, so most cases queue messages, call
// Step, then read. Setters and clears are checked before and after a further Step, which shows
// whether they reached one copy or both. Two separate tests compare the keyboard text's coding
// with the UTF8_ helpers and follow a key message through to a game's own events.
class InputState : public IOWorld {};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

TEST_F(InputState, MessagesGiveTheStepStates) {
    Start(OneRoom());
    // The bodies capture nothing, so a row can use free functions and globals but no fixture
    // member. The text in what is printed with a failure through SCOPED_TRACE.
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"key down and up within one step: pressed and released, not down",
         [] {
             // Both messages arrive before the step, so the pressed and released flags are both
             // set while the down flag is already off again. The second Step shows that the two
             // flags last for one step.
             KeyDown('A'), KeyUp('A'), Step();
             EXPECT_TRUE(IO_KeyPressed('A'));
             EXPECT_TRUE(IO_KeyReleased('A'));
             EXPECT_FALSE(IO_KeyDown('A'));
             Step();
             EXPECT_FALSE(IO_KeyPressed('A') || IO_KeyReleased('A'));
         }},
        {"button down and up within one step: only released",
         [] {
             // Unlike a key, a button released within the same step loses its pressed flag. The
             // current button falls back to 0, and the last button still tells that button 1 was
             // used.
             ButtonDown(1, 3, 4), ButtonUp(1, 3, 4), Step();
             EXPECT_FALSE(IO_MouseButtonPressed(1, 0));
             EXPECT_FALSE(IO_MouseButtonDown(1, 0));
             EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
             EXPECT_EQ(IO_GetMouseButton(0), 0);
             EXPECT_EQ(IO_GetLastMouseButton(0), 1);
         }},
        {"a held button reads pressed once, then down",
         [] {
             ButtonDown(2, 0, 0), Step();
             EXPECT_TRUE(IO_MouseButtonPressed(2, 0) && IO_MouseButtonDown(2, 0));
             EXPECT_EQ(IO_GetMouseButton(0), 2);
             Step();
             EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
             EXPECT_TRUE(IO_MouseButtonDown(2, 0));
         }},
        {"an auto-repeated key-down sets no new pressed flag",
         [] {
             KeyDown('B'), Step();
             EXPECT_TRUE(IO_KeyPressed('B'));
             // The second argument marks the message as an auto-repeat: the key still counts as
             // down, but no pressed flag is set.
             KeyDown('B', true), Step();
             EXPECT_FALSE(IO_KeyPressed('B'));
             EXPECT_TRUE(IO_KeyDown('B'));
             KeyDown('C', true), Step();  // a repeat never presses, even of a key not down
             EXPECT_FALSE(IO_KeyPressed('C'));
             EXPECT_TRUE(IO_KeyDown('C'));
         }},
        {"the key map redirects down and up of the physical key",
         [] {
             IO_SetKeyMap('Q', 'W');
             KeyDown('Q'), Step();
             EXPECT_TRUE(IO_KeyPressed('W'));
             EXPECT_FALSE(IO_KeyDown('Q'));
             EXPECT_EQ(IO_GetCurrentKey(), 'W');
             // The release goes through the map as well. Were only key-down mapped, W would stay
             // down after Q is let go.
             KeyUp('Q'), Step();
             EXPECT_TRUE(IO_KeyReleased('W'));
             EXPECT_FALSE(IO_KeyDown('W'));
             EXPECT_EQ(IO_GetKeyMap('Q'), 'W');
             IO_ResetKeyMap();
             EXPECT_EQ(IO_GetKeyMap('Q'), 'Q');
             // A code beyond the 256 keys has no map entry and comes back unchanged.
             EXPECT_EQ(IO_GetKeyMap(300), 300);
         }},
        {"releasing the current key while the previous one is down makes that current",
         [] {
             // B's key-down makes A the previous key. When B goes up, A is still down and becomes
             // current again, while the last key stays B.
             KeyDown('A'), KeyDown('B'), KeyUp('B'), Step();
             EXPECT_EQ(IO_GetCurrentKey(), 'A');
             EXPECT_EQ(IO_GetLastKey(), 'B');
         }},
        {"releasing the current key when the previous key is the same key gives 0",
         [] {
             // The repeat makes A the previous key as well as the current one, so its release
             // leaves no held key to fall back to.
             KeyDown('A'), KeyDown('A', true), KeyUp('A'), Step();
             EXPECT_EQ(IO_GetCurrentKey(), 0);
         }},
        {"releasing the current key when the previous key is not down gives 0",
         [] {
             // A is not the current key when it goes up, so B stays current. B's own release then
             // finds the previous key A up, and the result is 0.
             KeyDown('A'), KeyDown('B'), KeyUp('A'), Step();
             EXPECT_EQ(IO_GetCurrentKey(), 'B');
             KeyUp('B'), Step();
             EXPECT_EQ(IO_GetCurrentKey(), 0);
         }},
        {"setting keyboard_lastkey makes keyboard_key 0 from the next step until a key goes down",
         [] {
             KeyDown('D'), Step();
             // The new last key shows at once and survives the step. The current key still reads
             // 'D' until Step brings in the 0.
             IO_SetLastKey(77);
             EXPECT_EQ(IO_GetLastKey(), 77);
             EXPECT_EQ(IO_GetCurrentKey(), 'D');
             Step();
             EXPECT_EQ(IO_GetLastKey(), 77);
             EXPECT_EQ(IO_GetCurrentKey(), 0);
             KeyDown('E'), Step();
             EXPECT_EQ(IO_GetCurrentKey(), 'E');
         }},
        {"setting keyboard_key lasts one step",
         [] {
             KeyDown('F'), Step();
             // Only the step copy takes the 9, so the next Step restores 'F', which is still held.
             IO_SetCurrentKey(9);
             EXPECT_EQ(IO_GetCurrentKey(), 9);
             IO_SetCurrentKey(256);  // out of range: ignored
             EXPECT_EQ(IO_GetCurrentKey(), 9);
             Step();
             EXPECT_EQ(IO_GetCurrentKey(), 'F');
         }},
        {"1,023 characters and one more leave the 1,023rd and the new one",
         [] {
             // 1,022 x's and one y fill the text to 1,023 characters. The z then finds it full:
             // all but the newest character is dropped and z is added, giving "yz".
             for (int i = 0; i < 1022; ++i) Char('x');
             Char('y'), Step();
             EXPECT_EQ(IO_GetKeyboardString(), Repeat('x', 1022) + "y");
             Char('z'), Step();
             EXPECT_STREQ(IO_GetKeyboardString(), "yz");
         }},
        {"Tab and Enter become the last character, not text",
         [] {
             Char('a'), Char(9), Step();
             EXPECT_EQ(IO_GetLastChar(), 9u);
             Char(13), Step();
             EXPECT_EQ(IO_GetLastChar(), 13u);
             EXPECT_STREQ(IO_GetKeyboardString(), "a");
             Char(8), Step();
             EXPECT_STREQ(IO_GetKeyboardString(), "");
         }},
        {"backspace on an empty text changes only the last character",
         [] {
             Char(8), Step();
             EXPECT_EQ(IO_GetLastChar(), 8u);
             EXPECT_STREQ(IO_GetKeyboardString(), "");
             Char('q'), Step();
             EXPECT_STREQ(IO_GetKeyboardString(), "q");
         }},
        {"\u00e9 gives last character 0xE9 and the text C3 A9",
         [] {
             // 0xE9 is one UTF-16 unit and takes two bytes in UTF-8: 0xC0 + 3 and 0x80 + 0x29.
             Char(0xE9), Step();
             EXPECT_EQ(IO_GetLastChar(), 0xE9u);
             EXPECT_STREQ(IO_GetKeyboardString(), "\xC3\xA9");
         }},
        {"a character above U+FFFF is kept as its two surrogates",
         [] {
             // 0x1F600 less 0x10000 is 0xF600, which splits into the surrogates 0xD83D and 0xDE00.
             // The last character is the second of them, and each is coded in three bytes of its
             // own, so the text is six bytes and not the usual four.
             Char(0x1F600), Step();
             EXPECT_EQ(IO_GetLastChar(), 0xDE00u);
             EXPECT_STREQ(IO_GetKeyboardString(), "\xED\xA0\xBD\xED\xB8\x80");
         }},
        {"keyboard_string set to 2,000 characters keeps the first 1,024, in both copies",
         [] {
             // Setting the text allows 1,024 characters, one more than typing reaches.
             IO_SetKeyboardString(Repeat('k', 2000).c_str());
             EXPECT_EQ(IO_GetKeyboardString(), Repeat('k', 1024));
             Char('m'), Step();  // a full text restarts from its newest character
             EXPECT_STREQ(IO_GetKeyboardString(), "km");
             IO_SetKeyboardString(nullptr);
             EXPECT_STREQ(IO_GetKeyboardString(), "");
         }},
        {"keyboard_lastchar set keeps the low 8 bits",
         [] {
             IO_SetLastChar(0x1234);
             EXPECT_EQ(IO_GetLastChar(), 0x34u);
             Step();
             EXPECT_EQ(IO_GetLastChar(), 0x34u);
         }},
        {"codes, devices and buttons out of range are false and ignored",
         [] {
             KeyDown(300), KeyDown(-3), Step();
             EXPECT_EQ(IO_GetLastKey(), 0);
             // The mappings do take effect: had they been refused, 'H' would now be the last key.
             // The key-downs are dropped because the mapped codes are out of range.
             IO_SetKeyMap('G', 300);
             IO_SetKeyMap('H', -5);
             KeyDown('G'), KeyDown('H'), Step();
             EXPECT_EQ(IO_GetLastKey(), 0);
             IO_ResetKeyMap();
             EXPECT_FALSE(IO_KeyDown(256) || IO_KeyDown(-1) || IO_KeyPressed(1000) || IO_KeyReleased(-7));
             ButtonDown(1, 0, 0), Step();
             EXPECT_TRUE(IO_MouseButtonDown(1, 0));
             // Valid buttons here are 1 to 3 and valid devices 0 to 9; the calls try the values
             // just outside both ranges.
             EXPECT_FALSE(IO_MouseButtonDown(1, 10) || IO_MouseButtonDown(1, -1) || IO_MouseButtonDown(0, 0) ||
                          IO_MouseButtonDown(4, 0));
             IO_SetMouseButton(4, 0);
             IO_SetMouseButton(3, 10);
             EXPECT_EQ(IO_GetMouseButton(0), 1);
             EXPECT_EQ(IO_GetMouseButton(10), 0);
             IO_SetMouseButton(3, 5);
             EXPECT_EQ(IO_GetMouseButton(5), 3);
             IO_ClearKey(-1);
             IO_ClearMouseButton(4, 0);
             EXPECT_TRUE(IO_MouseButtonDown(1, 0));
             IO_ClearMouseButton(1, 0);
             Step();
             EXPECT_FALSE(IO_MouseButtonDown(1, 0));  // cleared in the event copy too
         }},
        {"the wheel holds for one step; the mouse position follows moves",
         [] {
             MouseMove(30, -40), Wheel(120), Step();
             EXPECT_TRUE(IO_WheelUp(0));
             EXPECT_FALSE(IO_WheelDown(0));
             EXPECT_EQ(IO_GetPointerX(0), 30);
             EXPECT_EQ(IO_GetPointerY(0), -40);
             Wheel(-120), Step();
             EXPECT_FALSE(IO_WheelUp(0));
             EXPECT_TRUE(IO_WheelDown(0));
             // Pump without Step: the block already shows the press, so it follows the messages
             // and not the step. The release clears the flags and stores its own position.
             ButtonDown(1, 7, 8), Pump();
             EXPECT_EQ(g_KeyStateBlock[0].flags, 0x80000003u);
             EXPECT_EQ(g_KeyStateBlock[0].x, 7);
             ButtonUp(1, 9, 10), Pump();
             EXPECT_EQ(g_KeyStateBlock[0].flags, 0u);
             EXPECT_EQ(g_KeyStateBlock[0].y, 10);
         }},
        {"keyboard_clear clears a key in both copies",
         [] {
             KeyDown('J'), Step();
             // The first check reads the step copy. The second comes after Step, which would bring
             // the key back if the event copy still held it.
             IO_ClearKey('J');
             EXPECT_FALSE(IO_KeyDown('J'));
             Step();
             EXPECT_FALSE(IO_KeyDown('J'));
         }},
        {"IO_Clear empties the text and drops keys and device 0's buttons in both copies",
         [] {
             // This line's input reaches both copies through Step; the next line's stays in the
             // event copy. IO_Clear must empty both, or the Step after it would bring up 'L',
             // button 1 and the "d".
             Text(U"abc"), KeyDown('K'), ButtonDown(3, 0, 0), Wheel(120), Step();
             KeyDown('L'), ButtonDown(1, 0, 0), Char('d'), Pump();  // in the event copy only
             IO_Clear();
             EXPECT_STREQ(IO_GetKeyboardString(), "");
             EXPECT_FALSE(IO_KeyDown('K') || IO_MouseButtonDown(3, 0) || IO_WheelUp(0));
             EXPECT_EQ(IO_GetLastKey(), 0);
             EXPECT_EQ(IO_GetLastMouseButton(0), 0);
             Step();
             EXPECT_FALSE(IO_KeyDown('L') || IO_MouseButtonDown(1, 0) || IO_KeyPressed('L'));
             EXPECT_STREQ(IO_GetKeyboardString(), "");
             EXPECT_EQ(IO_GetCurrentKey(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one started game and rely on a clean state. The Tab row, for example,
        // expects the text "a" although the row before it ends with "yz".
        Settle();
        c.run();
    }
}

// The text's coding is the string built-ins' own.
TEST(InputText, KeyboardStringCodesAsTheStringBuiltinsDo) {
    // One to four byte sequences, then two cut short. The expected text is built with the UTF8_
    // helpers and not written out, so the cut samples need no fixed answer here.
    const char* samples[] = {"plain", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "cut \xE2\x82", "cut \xC3"};
    for (const char* s : samples) {
        SCOPED_TRACE(s);
        std::u16string units;
        // A unit that decodes as 0 ends the text, as its terminator would.
        for (const char* p = s; *p != 0;) {
            const uint32_t u = UTF8_GetChar(&p);
            if (u == 0) break;
            // The cast keeps the low 16 bits of the decoded value, the size of a unit in the
            // keyboard text.
            units.push_back(static_cast<char16_t>(u));
        }
        IO_SetKeyboardString(s);
        std::string expect;
        char buffer[16];
        for (char16_t u : units) {
            char* out = buffer;
            UTF8_PutChar(&out, u);
            // UTF8_PutChar moves out past the bytes it wrote, so buffer to out is exactly one
            // coded unit.
            expect.append(buffer, out);
        }
        EXPECT_EQ(IO_GetKeyboardString(), expect);
    }
}

// The real start-up installs the procedure's input hooks: a key message
// reaches the game's key-press event in the next frame.
TEST_F(InputState, AKeyMessageReachesTheGame) {
    int presses = 0, held = 0;
    static int* pPresses;
    static int* pHeld;
    // Assigned on each run and not in the static declarations, whose initialisers would run only
    // once and leave the pointers on an earlier run's locals if the test is repeated.
    pPresses = &presses, pHeld = &held;
    miniworld::g_Code[1] = [](CInstance*, CInstance*) { ++*pPresses; };
    miniworld::g_Code[2] = [](CInstance*, CInstance*) { ++*pHeld; };
    AssetWriter w;
    // Each codeIndex selects the g_Code entry set above: type 9 counts presses and type 5 counts
    // frames with the key held.
    w.AddObject({.name = "obj_keys",
                 .events = {{.type = 9, .subtype = 'Z', .codeIndex = 1}, {.type = 5, .subtype = 'Z', .codeIndex = 2}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    room.instances = {{.x = 0, .y = 0, .object = 0}};
    w.AddRoom(room);
    Start(w);
    world_.Frames(1);
    KeyDown('Z');
    ProcessMessages();
    // The first of these frames runs both events and the second only the held one, giving 1 and 2.
    // The key-up is processed before the last frame, so that frame adds nothing.
    world_.Frames(2);
    KeyUp('Z');
    ProcessMessages();
    world_.Frames(1);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(held, 2);
}

}  // namespace
}  // namespace iotest
