/*
 * Turns event and key numbers into readable text. EventName picks a sentence by event type and
 * completes it from the subtype, through the mouse, other and asynchronous lookups, through
 * KeyName for the three key types, or through the object table. The lookups hand back pointers to
 * constant strings, while KeyName and EventName write into the caller's buffer through Put, which
 * bounds every write. Nothing here keeps state that changes between calls. Event_InstallErrorNames
 * passes EventName to the error module, and ObjectLists_Build calls it before filling its lists.
 */
#include "Files/Object/Object_EventName.h"

#include <cstdio>

#include "Files/Object/Object_Main.h"
#include "Files/Code/Code_Error.h"

namespace {

// Returned by the three lookups and written by KeyName for numbers without a name, so a result is
// never null and can go straight into a %s.
constexpr const char* kUnknown = "<unknown>";

// snprintf with a null or empty buffer tolerated.
template <typename... Args>
void Put(char* out, int size, const char* format, Args... args) {
    // Must come before the cast below: a negative size would become a huge size_t and snprintf
    // would no longer be held to the buffer.
    if (out == nullptr || size <= 0) return;
    std::snprintf(out, static_cast<size_t>(size), format, args...);
}

}  // namespace

// Subtypes come in blocks with gaps between them, each block a table indexed by the subtype minus
// the block's first number: 52 gives kGlobal[2], "Glob Middle Button". A block's bounds must match
// its table's length, or the index runs off the end. Numbers in the gaps (12 to 15, 20, 29, 30,
// 35, 44 to 49, 59) give "<unknown>".
const char* Event_MouseSubtypeName(int32_t s) {
    static const char* const kFirst[] = {"Left Button",    "Right Button",    "Middle Button",  "No Button",
                                         "Left Pressed",   "Right Pressed",   "Middle Pressed", "Left Released",
                                         "Right Released", "Middle Released", "Mouse Enter",    "Mouse Leave"};
    static const char* const kJoystick1[] = {"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down"};
    static const char* const kJoystick1Buttons[] = {"Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3",
                                                    "Joystick 1 Button 4", "Joystick 1 Button 5", "Joystick 1 Button 6",
                                                    "Joystick 1 Button 7", "Joystick 1 Button 8"};
    static const char* const kJoystick2[] = {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down"};
    static const char* const kJoystick2Buttons[] = {"Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3",
                                                    "Joystick 2 Button 4", "Joystick 2 Button 5", "Joystick 2 Button 6",
                                                    "Joystick 2 Button 7", "Joystick 2 Button 8"};
    static const char* const kGlobal[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                          "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                          "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
    if (s >= 0 && s <= 11) return kFirst[s];
    if (s >= 16 && s <= 19) return kJoystick1[s - 16];
    if (s >= 21 && s <= 28) return kJoystick1Buttons[s - 21];
    if (s >= 31 && s <= 34) return kJoystick2[s - 31];
    if (s >= 36 && s <= 43) return kJoystick2Buttons[s - 36];
    if (s >= 50 && s <= 58) return kGlobal[s - 50];
    if (s == 60) return "Mouse Wheel Up";
    if (s == 61) return "Mouse Wheel Down";
    return kUnknown;
}

// Blocks and gaps as in Event_MouseSubtypeName. Covers only the subtypes below 60; EventName sends
// the rest of event type 7 to Event_AsyncSubtypeName.
const char* Event_OtherSubtypeName(int32_t s) {
    static const char* const kFirst[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                         "Room Start",   "Room End",           "No More Lives", "Animation End",
                                         "End Of Path",  "No More Health"};
    static const char* const kUser[] = {"User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",
                                        "User Defined 4",  "User Defined 5",  "User Defined 6",  "User Defined 7",
                                        "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
                                        "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15"};
    static const char* const kOutside[] = {"Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3",
                                           "Outside View 4", "Outside View 5", "Outside View 6", "Outside View 7"};
    static const char* const kBoundary[] = {"Boundary View 0", "Boundary View 1", "Boundary View 2", "Boundary View 3",
                                            "Boundary View 4", "Boundary View 5", "Boundary View 6", "Boundary View 7"};
    if (s >= 0 && s <= 9) return kFirst[s];
    // 10 is "User Defined 0" and 25 is "User Defined 15": the number shown is ten less than the
    // subtype.
    if (s >= 10 && s <= 25) return kUser[s - 10];
    if (s == 30) return "Close Button";
    if (s >= 40 && s <= 47) return kOutside[s - 40];
    if (s >= 50 && s <= 57) return kBoundary[s - 50];
    // Directly follows the boundary block, whose table has eight entries, so that block has to end
    // at 57.
    if (s == 58) return "Animation Update";
    return kUnknown;
}

// These numbers share event type 7 with the other events and start at 60. 64 and 65 have no name
// and take the default.
const char* Event_AsyncSubtypeName(int32_t s) {
    switch (s) {
        case 60:
            return "Image Loaded";
        case 61:
            return "Sound Loaded";
        case 62:
            return "HTTP";
        case 63:
            return "Dialog";
        case 66:
            return "IAP";
        case 67:
            return "Cloud";
        case 68:
            return "Networking";
        case 69:
            return "Steam";
        case 70:
            return "Social";
        case 71:
            return "Push";
        case 72:
            return "Save-Load";
        case 73:
            return "Audio Recording";
        case 74:
            return "Audio Playback";
        case 75:
            return "System Event";
        default:
            return kUnknown;
    }
}

// The switch names single keys; a key it leaves unnamed is tried against the digit and letter,
// keypad digit and function key ranges. No switch case falls inside one of those ranges, so a new
// case there would override the computed name.
void KeyName(int32_t key, char* out, int size) {
    const char* fixed = nullptr;
    switch (key) {
        case 0:
            fixed = "<no key>";
            break;
        case 1:
            fixed = "<any key>";
            break;
        case 8:
            fixed = "<Backspace>";
            break;
        case 9:
            fixed = "<Tab>";
            break;
        case 13:
            fixed = "<Enter>";
            break;
        case 16:
            fixed = "<Shift>";
            break;
        case 17:
            fixed = "<Ctrl>";
            break;
        case 18:
            fixed = "<Alt>";
            break;
        case 27:
            fixed = "<Escape>";
            break;
        case 32:
            fixed = "<Space>";
            break;
        case 33:
            fixed = "<Page Up>";
            break;
        case 34:
            fixed = "<Page Down>";
            break;
        case 35:
            fixed = "<End>";
            break;
        case 36:
            fixed = "<Home>";
            break;
        case 37:
            fixed = "<Left>";
            break;
        case 38:
            fixed = "<Up>";
            break;
        case 39:
            fixed = "<Right>";
            break;
        case 40:
            fixed = "<Down>";
            break;
        case 45:
            fixed = "<Insert>";
            break;
        case 46:
            fixed = "<Delete>";
            break;
        case 106:
            fixed = "Keypad *";
            break;
        case 107:
            fixed = "Keypad +";
            break;
        case 109:
            fixed = "Keypad -";
            break;
        case 110:
            fixed = "Keypad .";
            break;
        case 111:
            fixed = "Keypad /";
            break;
        default:
            break;
    }
    if (fixed != nullptr) {
        Put(out, size, "%s", fixed);
    } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        // For digits and capital letters the key code equals the character, so 65 gives "A-key".
        // Lower-case characters are not key codes: 'a' is 97 and would come out as "Keypad-1"
        // below.
        Put(out, size, "%c-key", static_cast<char>(key));
    } else if (key >= 96 && key <= 105) {
        // 96 is keypad 0, so 103 gives "Keypad-7".
        Put(out, size, "Keypad-%d", key - 96);
    } else if (key >= 112 && key <= 123) {
        // 112 gives "F1" and 123 gives "F12", hence 111 and not 112 is subtracted.
        Put(out, size, "F%d", key - 111);
    } else {
        Put(out, size, "%s", kUnknown);
    }
}

void EventName(int32_t type, int32_t subtype, char* out, int size) {
    // Scratch space for the key event types. The names KeyName makes are far shorter than this, so
    // only the final Put can cut the text.
    char key[KEY_NAME_SIZE];
    switch (type) {
        case 0:
            Put(out, size, "%s", "Create Event");
            break;
        case 1:
            Put(out, size, "%s", "Destroy Event");
            break;
        case 2:
            // The subtype is printed as it is, without a range check, so a report also shows an
            // alarm number that does not exist.
            Put(out, size, "Alarm Event for alarm %d", subtype);
            break;
        case 3:
            Put(out, size, " Step Event%d", subtype);
            break;
        case 4:
            Put(out, size, " Step Event%s", Object_GetName(subtype));
            break;
        case 5:
            // The name is placed inside the sentence whole, with its own brackets or suffix: 13
            // reads "Keyboard Event for <Enter> Key", 65 reads "Keyboard Event for A-key Key".
            KeyName(subtype, key, sizeof key);
            Put(out, size, "Keyboard Event for %s Key", key);
            break;
        case 6:
            Put(out, size, "Mouse Event for %s", Event_MouseSubtypeName(subtype));
            break;
        case 7:
            // Type 7 holds two families split at 60: 58 gives "Other Event: Animation Update", 60
            // gives "Async Event: Image Loaded". A negative subtype lands in the first branch and
            // reads "<unknown>".
            if (subtype < 60) {
                Put(out, size, "Other Event: %s", Event_OtherSubtypeName(subtype));
            } else {
                Put(out, size, "Async Event: %s", Event_AsyncSubtypeName(subtype));
            }
            break;
        case 8:
            Put(out, size, "%s", "Draw Event");
            break;
        case 9:
            KeyName(subtype, key, sizeof key);
            Put(out, size, "Key Press Event for %s Key", key);
            break;
        case 10:
            KeyName(subtype, key, sizeof key);
            Put(out, size, "Key Release Event for %s Key", key);
            break;
        default:
            // The subtype is left out here, as its meaning depends on the type.
            Put(out, size, "%s", "<Unknown Event>");
            break;
    }
}

void Event_InstallErrorNames() { Error_SetEventNameFunction(&EventName); }
