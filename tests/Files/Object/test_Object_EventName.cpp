// Event and key names as error reports show them, and their bounds.
#include <gtest/gtest.h>

#include <string>

#include "AssetWriter.h"
#include "Files/Base/Console.h"
#include "Files/Object/Object_EventName.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Win32/QuillonM.h"

namespace {

// Checks the texts EventName and KeyName write for tables of codes, for a loaded game's object
// names and for buffers too small for the text. Event and Key hand over a fixed local buffer and
// return it as a std::string, which reads up to the terminator, so an unterminated text would be
// read past its end. A size below the buffer's forces a cut; a larger one must not be passed, as
// the callee knows no other limit. The collision test alone loads a game, and takes it down again.
std::string Event(int32_t type, int32_t subtype, int size = EVENT_NAME_SIZE) {
    char buf[EVENT_NAME_SIZE];
    EventName(type, subtype, buf, size);
    return buf;
}
std::string Key(int32_t key, int size = KEY_NAME_SIZE) {
    char buf[KEY_NAME_SIZE];
    KeyName(key, buf, size);
    return buf;
}

TEST(EventName, KeysTable) {
    // Many rows sit on range edges: 105 is the last keypad digit and 106 the first operator, 108
    // is a gap among the operators, and 124 is just past F12. 'a' is code 97, so it reads as
    // keypad digit 97 - 96 = 1.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "<no key>"},    {1, "<any key>"},  {8, "<Backspace>"}, {13, "<Enter>"},   {33, "<Page Up>"},
        {46, "<Delete>"},   {'0', "0-key"},    {'Z', "Z-key"},     {96, "Keypad-0"},  {105, "Keypad-9"},
        {106, "Keypad *"},  {111, "Keypad /"}, {108, "<unknown>"}, {112, "F1"},       {123, "F12"},
        {124, "<unknown>"}, {'a', "Keypad-1"}, {-5, "<unknown>"},  {200, "<unknown>"}};
    for (const auto& [key, text] : cases) EXPECT_EQ(Key(key), text) << key;
}

TEST(EventName, EventsTable) {
    const struct {
        int32_t type, subtype;
        const char* text;
    } cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 7, "Alarm Event for alarm 7"},
        {3, 2, " Step Event2"},
        {5, 13, "Keyboard Event for <Enter> Key"},
        {9, 'K', "Key Press Event for K-key Key"},
        {10, 0, "Key Release Event for <no key> Key"},
        {6, 11, "Mouse Event for Mouse Leave"},
        {6, 28, "Mouse Event for Joystick 1 Button 8"},
        {6, 36, "Mouse Event for Joystick 2 Button 1"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 20, "Mouse Event for <unknown>"},
        {7, 0, "Other Event: Outside Room"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 58, "Other Event: Animation Update"},
        {7, 59, "Other Event: <unknown>"},
        {7, 62, "Async Event: HTTP"},
        {7, 72, "Async Event: Save-Load"},
        {7, 64, "Async Event: <unknown>"},
        {8, 64, "Draw Event"},
        {11, 0, "<Unknown Event>"},
        {100000, 3, "<Unknown Event>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Event(c.type, c.subtype), c.text) << c.type << "," << c.subtype;
}

TEST(EventName, CollisionNamesTheOtherObjectFromTheBlock) {
    Runner_ResetForTests();
    Console_SetQuiet(true);  // keep the debug console off standard output
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_player"});
    w.AddObject({.name = std::string(600, 'n')});
    std::vector<uint8_t> block = w.Build();
    ASSERT_TRUE(LoadGameHeader(block.data(), uint32_t(block.size())));
    ASSERT_TRUE(ProcessChunks(block.data(), uint32_t(block.size())));
    // For type 4 the subtype is the index of the other object: 0 is obj_player, while 9 lies past
    // the two objects added.
    EXPECT_EQ(Event(4, 0), " Step Eventobj_player");
    EXPECT_EQ(Event(4, 9), " Step Event<undefined>");
    // A name longer than the text is cut, never overrun.
    const std::string cut = Event(4, 1);
    EXPECT_EQ(cut.size(), size_t(EVENT_NAME_SIZE - 1));
    EXPECT_EQ(cut.substr(0, 11), " Step Event");
    Object_Free();
    Runner_FreeGameData();
    g_Game = LoadedGame{};
    Runner_ResetForTests();
}

TEST(EventName, SmallBuffersAreCutAndTerminated) {
    // The size counts the terminator, so 8 leaves room for seven characters and 1 for none.
    EXPECT_EQ(Event(2, 11, 8), "Alarm E");
    EXPECT_EQ(Key(34, 5), "<Pag");
    EXPECT_EQ(Key(112, 1), "");
    KeyName(13, nullptr, 0);  // nothing written
    EventName(0, 0, nullptr, 10);
}

}  // namespace
