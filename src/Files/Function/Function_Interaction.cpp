/*
 * Puts splash screens, dialogs, high scores, file choosers and keyboard, mouse and joystick input
 * within reach of game scripts. A built-in typically converts its arguments with the small readers
 * below, hands over to the module that does the work, and sets the result slot only when it has an
 * answer. Splash and highscore settings collect in globals, which the setters change, the
 * accessors at the end lend out read-only, and Interaction_Reset puts back to their defaults.
 * InitInteractionFunctions enters the table of names into the registry, and the order of that
 * table fixes the callable ids.
 */
#include "Files/Function/Function_Interaction.h"

#include <cstdio>
#include <cstdlib>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Debug/FileDialog.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Function_Interaction_Direct.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Score.h"
#include "Platform/MemoryManager.h"

namespace {

// Settings persist from call to call: the splash_set_* members and the show_* members write here,
// and Interaction_Splash gives read access. There is no lock around this or the other globals.
InteractionSplash g_Splash;
InteractionHighscoreDisplay g_HighscoreDisplay;
// Holds null pointers until Interaction_SetDebugHooks is called, which Modal takes to mean that no
// debugger is there.
InteractionDebugHooks g_DebugHooks;
bool g_MouseDoubleClick = false;

// Gives a built-in the signature that the function field of Record expects. The parameter names
// are part of the contract, since UNUSED_ARGS and the bodies use them; a template line may stand
// in front.
#define INTERACTION_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
// Mentions all five parameters once so that a body using only some of them compiles without
// unused-parameter warnings. It does not stop the body from using them.
#define UNUSED_ARGS (void)result, (void)self, (void)other, (void)argc, (void)args

// Frees whatever the slot held before overwriting it, since kind and val alone would lose track of
// a text or other held block. Code that wants to leave the result as the caller made it must not
// call this.
void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// Arguments past argc read as 0, false or null.
double R(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetReal(args, n) : 0.0; }
// Here argc > n is tested before args[n] is touched, so a short call never reads past the
// arguments given.
int32_t I(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetInt32(args, n) : 0; }
bool B(int32_t argc, RValue* args, int n) { return argc > n && ZZGetBool(args, n); }
// The pointer is not freed by the callers here. It may be null, so callers that store the text or
// set it as a result put an empty text in its place.
const char* S(int32_t argc, RValue* args, int n) { return argc > n ? ZZGetString(args, n) : nullptr; }

// A value's text with '#' as a line break and "\#" as '#': a new
// memory-manager block the caller frees, never null.
char* MessageText(int32_t argc, RValue* args, int n) {
    // Stands in for a missing argument, so that the conversion has a value to work on and the
    // caller still gets a block to free.
    RValue none;
    char* text = GR_Text_FromValue(argc > n ? &args[n] : &none);
    // Rewrites the text in place. That is possible because the block is new, so the script's own
    // string keeps its '#' characters. For example, "a#b" becomes two lines, while "a\#b" shows as
    // a#b.
    String_HashToNewline(text);
    return text;
}

// Runs a modal dialog with a connected debugger kept served around it.
template <typename Dialog>
auto Modal(Dialog dialog) {
    // Asked once and kept, so that start and stop stay paired even if the debugger connects or
    // drops while the dialog is open. Asking again afterwards could stop a thread that was never
    // started, or leave one running.
    const bool served = g_DebugHooks.isConnected != nullptr && g_DebugHooks.isConnected();
    if (served && g_DebugHooks.startServiceThread != nullptr) g_DebugHooks.startServiceThread();
    // The dialog blocks here, so the main thread cannot serve the debugger itself. The answer is
    // held in a variable because the service thread must be stopped before returning; the callable
    // therefore has to return a value, not void.
    auto answer = dialog();
    if (served && g_DebugHooks.stopServiceThread != nullptr) g_DebugHooks.stopServiceThread();
    return answer;
}

// ---------------------------------------------------------------- splash and media

INTERACTION_BUILTIN(F_SplashSetCaption) {
    UNUSED_ARGS;
    const char* text = S(argc, args, 0);
    g_Splash.caption = text != nullptr ? text : "";
}
// One body for all the yes/no splash settings: the template argument picks the member to write,
// and each instantiation is a separate function whose address goes into kRecords. A new flag needs
// only a table row, not a new function.
template <bool InteractionSplash::*Flag>
INTERACTION_BUILTIN(F_SplashSetFlag) {
    UNUSED_ARGS;
    g_Splash.*Flag = B(argc, args, 0);
}
INTERACTION_BUILTIN(F_SplashSetSize) {
    UNUSED_ARGS;
    g_Splash.width = I(argc, args, 0);
    g_Splash.height = I(argc, args, 1);
}
INTERACTION_BUILTIN(F_SplashSetColour) {
    UNUSED_ARGS;
    g_Splash.colour = I(argc, args, 0);
}
INTERACTION_BUILTIN(F_SplashSetScale) {
    UNUSED_ARGS;
    g_Splash.scale = R(argc, args, 0);
}

// A failed show is reported as non-fatal, so the script goes on with its next statement.
void ShowVideo(const char* file, bool loop) {
    if (!Splash_ShowVideo(file, loop)) Error_ReportNonFatal("Video file not found (or name too long).");
    // Runs after success and failure alike, so that a key or click made during the show is not
    // taken as game input afterwards.
    IO_Clear();
}
void ShowImage(const char* file, int delay) {
    if (!Splash_ShowImage(file, delay)) Error_ReportNonFatal("Image file not found.");
    IO_Clear();
}
void ShowText(const char* file, int delay) {
    if (!Splash_ShowText(file, delay)) Error_ReportNonFatal("Text file not found.");
    IO_Clear();
}
// show_image, show_video and show_text: full screen as asked, the main
// window when not.
void SetFullScreen(bool full) {
    // Keeps the two flags opposite, whereas splash_set_fullscreen and splash_set_main each change
    // just one of them. The choice outlasts the call, so a later splash_show_image also runs with
    // it.
    g_Splash.fullScreen = full;
    g_Splash.main = !full;
}

INTERACTION_BUILTIN(F_SplashShowVideo) {
    UNUSED_ARGS;
    ShowVideo(S(argc, args, 0), B(argc, args, 1));
}
INTERACTION_BUILTIN(F_SplashShowImage) {
    UNUSED_ARGS;
    ShowImage(S(argc, args, 0), I(argc, args, 1));
}
INTERACTION_BUILTIN(F_SplashShowText) {
    UNUSED_ARGS;
    ShowText(S(argc, args, 0), I(argc, args, 1));
}
INTERACTION_BUILTIN(F_ShowImage) {
    UNUSED_ARGS;
    // Must come before ShowImage, which takes only the file and the delay; the window choice
    // travels through g_Splash.
    SetFullScreen(B(argc, args, 1));
    ShowImage(S(argc, args, 0), I(argc, args, 2));
}
INTERACTION_BUILTIN(F_ShowVideo) {
    UNUSED_ARGS;
    SetFullScreen(B(argc, args, 1));
    ShowVideo(S(argc, args, 0), B(argc, args, 2));
}
INTERACTION_BUILTIN(F_ShowText) {
    UNUSED_ARGS;
    SetFullScreen(B(argc, args, 1));
    // Like the window choice, this colour stays in g_Splash after the text has closed, as if
    // splash_set_color had been called.
    g_Splash.colour = I(argc, args, 2);
    ShowText(S(argc, args, 0), I(argc, args, 3));
}

// ---------------------------------------------------------------- dialogs

INTERACTION_BUILTIN(F_ShowMessage) {
    UNUSED_ARGS;
    char* text = MessageText(argc, args, 0);
    // The lambda returns ShowMessage's value only because Modal needs one. It is dropped, and the
    // result slot is not touched.
    Modal([&] { return ShowMessage(text); });
    MEM_FREE(text);
    IO_Clear();
}

INTERACTION_BUILTIN(F_ShowQuestion) {
    UNUSED_ARGS;
    char* text = MessageText(argc, args, 0);
    // The text is lent to the dialog by reference through the lambda, so it may be freed only once
    // Modal has returned.
    const bool yes = Modal([&] { return Dialog_Question(Dialog_GetCaption(), text); });
    MEM_FREE(text);
    SetReal(result, yes ? 1 : 0);
    IO_Clear();
}

// The modal input: true on OK with *typed the answer (a memory-manager text
// the caller frees).
bool GetString(int32_t argc, RValue* args, char** typed) {
    // Shared by get_string and get_integer, which differ only in what they make of the typed text.
    // Neither the result slot nor the input state is touched here; both are left to the caller.
    const char* message = S(argc, args, 0);
    char* defaultText = MessageText(argc, args, 1);
    const bool ok = Modal([&] { return Dialog_GetString(Dialog_GetCaption(), message, defaultText, typed); });
    MEM_FREE(defaultText);
    return ok;
}

INTERACTION_BUILTIN(F_GetString) {
    UNUSED_ARGS;
    // Starts as null so that the later lines have a defined value even when the dialog is
    // cancelled and leaves it unset.
    char* typed = nullptr;
    const bool ok = GetString(argc, args, &typed);
    // Cancel passes null here, where the file dialogs pass an empty text. The typed block is
    // released only after the result has been set.
    ZZSetString(&result, ok ? typed : nullptr);
    MEM_FREE(typed);
    IO_Clear();
}

// The number is read with atof, so it need not be whole: "12.7" gives 12.7, "12abc" gives 12, and
// "abc" or an empty answer gives 0. A result of 0 therefore does not tell bad text from a typed
// zero.
INTERACTION_BUILTIN(F_GetInteger) {
    UNUSED_ARGS;
    char* typed = nullptr;
    // Cancel leaves the result as the caller made it (undefined).
    if (GetString(argc, args, &typed)) SetReal(result, std::atof(typed != nullptr ? typed : ""));
    MEM_FREE(typed);
    IO_Clear();
}

INTERACTION_BUILTIN(F_ShowMessageAsync) {
    UNUSED_ARGS;
    char* text = MessageText(argc, args, 0);
    // Does not go through Modal, so the debugger hooks play no part. The result is the number
    // DialogAsync_Message returns, not an answer from the player.
    SetReal(result, DialogAsync_Message(Dialog_GetCaption(), text));
    MEM_FREE(text);
    IO_Clear();
}

INTERACTION_BUILTIN(F_ShowQuestionAsync) {
    UNUSED_ARGS;
    char* text = MessageText(argc, args, 0);
    SetReal(result, DialogAsync_Question(Dialog_GetCaption(), text));
    MEM_FREE(text);
    IO_Clear();
}

// get_string_async and get_integer_async: the event carries the text and
// its number alike.
INTERACTION_BUILTIN(F_GetStringAsync) {
    UNUSED_ARGS;
    const char* message = S(argc, args, 0);
    char* defaultText = MessageText(argc, args, 1);
    // Registered under both get_string_async and get_integer_async, so a change here affects the
    // two names together.
    SetReal(result, DialogAsync_GetString(Dialog_GetCaption(), message, defaultText));
    MEM_FREE(defaultText);
}

INTERACTION_BUILTIN(F_GetLoginAsync) {
    UNUSED_ARGS;
    SetReal(result, DialogAsync_Login(S(argc, args, 0), S(argc, args, 1)));
}

INTERACTION_BUILTIN(F_ShowError) {
    UNUSED_ARGS;
    const char* text = S(argc, args, 0);
    // A missing second argument reads as false and so picks the non-fatal report. A null text is
    // replaced by an empty one on both paths.
    if (B(argc, args, 1)) {
        Error_ReportFatal(text != nullptr ? text : "");
    } else {
        Error_ReportNonFatal(text != nullptr ? text : "");
    }
}

// ---------------------------------------------------------------- highscores

INTERACTION_BUILTIN(F_HighscoreClear) {
    UNUSED_ARGS;
    Highscore_Clear();
}
INTERACTION_BUILTIN(F_HighscoreAdd) {
    UNUSED_ARGS;
    Highscore_Add(S(argc, args, 0), I(argc, args, 1));
}
INTERACTION_BUILTIN(F_HighscoreAddCurrent) {
    UNUSED_ARGS;
    // The score is a double, and converting one that does not fit an int32_t is undefined in C++,
    // so the range is tested first. The bounds are open and one beyond the limits because the cast
    // drops the fraction: 2147483647.9 still gives 2147483647, while 3000000000 and NaN, which
    // fails both comparisons, give 0.
    const double score = g_Run.score;
    Highscore_Add("DEFAULT", score > -2147483649.0 && score < 2147483648.0 ? static_cast<int32_t>(score) : 0);
    IO_Clear();
}
INTERACTION_BUILTIN(F_HighscoreValue) {
    UNUSED_ARGS;
    SetReal(result, Highscore_GetValue(I(argc, args, 0)));
}
INTERACTION_BUILTIN(F_HighscoreName) {
    UNUSED_ARGS;
    // The place is passed on as given. A null name becomes an empty text, so the script gets a
    // string either way.
    const char* name = Highscore_GetName(I(argc, args, 0));
    ZZSetString(&result, name != nullptr ? name : "");
}

// Draws ten rows, names starting at x1 and scores ending at x2, without changing any highscore
// setting.
INTERACTION_BUILTIN(F_DrawHighscore) {
    UNUSED_ARGS;
    const int32_t x1 = I(argc, args, 0), y1 = I(argc, args, 1), x2 = I(argc, args, 2), y2 = I(argc, args, 3);
    // Whole-number division, so up to nine units of the height are left over at the bottom. With
    // y1 = 100 and y2 = 305 the step is 20, and the rows start at 100, 120 and so on to 280.
    const int32_t step = (y2 - y1) / 10;
    int32_t y = y1;
    for (int32_t place = 1; place <= 10; ++place) {
        const char* name = Highscore_GetName(place);
        // Only the name is skipped when there is none; the score of that place is still drawn, so
        // the rows stay aligned.
        if (name != nullptr) GR_Text_Draw(static_cast<float>(x1), static_cast<float>(y), name, -1, -1);
        // Large enough for any 32-bit number: "-2147483648" takes 11 characters and the
        // terminator.
        char value[16];
        std::snprintf(value, sizeof value, "%d", Highscore_GetValue(place));
        // The width of this score's text sets its left edge, which lines the scores up on the
        // right. With x2 = 300 and a width of 24, drawing starts at 276.
        const int32_t w = GR_Text_Width(value, -1, -1);
        GR_Text_Draw(static_cast<float>(x2 - w), static_cast<float>(y), value, -1, -1);
        y += step;
    }
}

INTERACTION_BUILTIN(F_HighscoreShow) {
    UNUSED_ARGS;
    Highscore_Show();
    IO_Clear();
}
// This and the setters after it only store values; nothing is shown until highscore_show or
// highscore_show_ext runs.
INTERACTION_BUILTIN(F_HighscoreSetBackground) {
    UNUSED_ARGS;
    g_HighscoreDisplay.background = I(argc, args, 0);
}
INTERACTION_BUILTIN(F_HighscoreSetBorder) {
    UNUSED_ARGS;
    g_HighscoreDisplay.border = B(argc, args, 0);
}
INTERACTION_BUILTIN(F_HighscoreSetColours) {
    UNUSED_ARGS;
    g_HighscoreDisplay.backColour = I(argc, args, 0);
    g_HighscoreDisplay.newColour = I(argc, args, 1);
    g_HighscoreDisplay.otherColour = I(argc, args, 2);
}
INTERACTION_BUILTIN(F_HighscoreSetFont) {
    UNUSED_ARGS;
    // The style is not used.
    if (argc < 1 || args[0].Kind() != KIND_STRING) return;
    // Reached only with a string as the font name. With anything else the return above leaves both
    // the name and the size as they were.
    const char* name = ZZGetString(args, 0);
    g_HighscoreDisplay.fontName = name != nullptr ? name : "";
    g_HighscoreDisplay.fontSize = I(argc, args, 1);
}
INTERACTION_BUILTIN(F_HighscoreSetStrings) {
    UNUSED_ARGS;
    const char* caption = S(argc, args, 0);
    const char* nobody = S(argc, args, 1);
    const char* escape = S(argc, args, 2);
    g_HighscoreDisplay.caption = caption != nullptr ? caption : "";
    // The name for empty places is kept by the highscore module rather than in g_HighscoreDisplay,
    // and null is passed on unchanged. Interaction_Reset has to restore it separately for the same
    // reason.
    Highscore_SetDefaultName(nobody);
    g_HighscoreDisplay.closeText = escape != nullptr ? escape : "";
}
// Stores its arguments in the same settings the single setters use, so they stay in force for
// later highscore_show calls. The background colour is not among them and keeps its earlier value.
INTERACTION_BUILTIN(F_HighscoreShowExt) {
    UNUSED_ARGS;
    g_HighscoreDisplay.background = I(argc, args, 1);
    g_HighscoreDisplay.border = B(argc, args, 2);
    g_HighscoreDisplay.newColour = I(argc, args, 3);
    g_HighscoreDisplay.otherColour = I(argc, args, 4);
    const char* font = S(argc, args, 5);
    g_HighscoreDisplay.fontName = font != nullptr ? font : "";
    g_HighscoreDisplay.fontSize = I(argc, args, 6);
    Highscore_Show();
    IO_Clear();
}

// ---------------------------------------------------------------- stubs

// The built-ins kept for old games: each writes its text to the debug
// console and returns its value (kNone: no result), some then IO_Clear.
enum class StubResult { kNone, kZero, kOne, kEmptyText };
// Describes one stub completely, so that a single template can serve them all. The objects are
// used as template arguments by reference and therefore must be constants at namespace scope, not
// locals.
struct Stub {
    const char* text;
    StubResult result;
    // True makes the call drop the input state, as the dialogs that do work here also do.
    bool clears;
};

// Each Stub object gives its own function, which kRecords can point to although a BuiltinProc
// carries no extra data.
template <const Stub& Kind>
INTERACTION_BUILTIN(F_Stub) {
    UNUSED_ARGS;
    // Printed through "%s" so that a percent sign in a text could never be read as a format.
    g_pDebugConsole->Output("%s", Kind.text);
    switch (Kind.result) {
        case StubResult::kNone:
            // The result stays as the caller made it.
            break;
        case StubResult::kZero:
            SetReal(result, 0);
            break;
        case StubResult::kOne:
            SetReal(result, 1);
            break;
        case StubResult::kEmptyText:
            ZZSetString(&result, "");
            break;
    }
    if (Kind.clears) IO_Clear();
}

// The texts stand as old games' logs show them, misspellings included.
constexpr Stub kShowInfo{"show_info(str) not supported\n", StubResult::kNone, true};
constexpr Stub kLoadInfo{"load_info(str) not supported\n", StubResult::kZero, false};
constexpr Stub kShowMessageExt{"show_message_ext(str,but1,but2,but3) not impleneted\n", StubResult::kOne, true};
constexpr Stub kMessageBackground{"message_background(back) not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessageButton{"message_button(spr) not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessageTextFont{"message_text_font(name,size,color,style) not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessageButtonFont{"message_button_font(name,size,color,style) not impleneted\n", StubResult::kNone,
                                  false};
constexpr Stub kMessageInputFont{"message_input_font(name,size,color,style) not impleneted\n", StubResult::kNone,
                                 false};
constexpr Stub kMessageAlpha{"message_alpha(alpha) not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessageMouseColour{"message_mouse_color(col) not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessageInputColour{"message_input_color(col) not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessagePosition{"message_position(x,y) not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessageSize{"message_size(w,h)not impleneted\n", StubResult::kNone, false};
constexpr Stub kMessageCaption{"message_caption(show,str) not impleneted\n", StubResult::kNone, false};
// To add a stub, define its constant here and name it in a kRecords row; the template needs no
// change.
constexpr Stub kShowMenu{"show_menu(str,default) not implemented.\n", StubResult::kZero, true};
constexpr Stub kShowMenuPos{"show_menu_pos(X,Y,str,default) not implemented.\n", StubResult::kZero, true};
constexpr Stub kGetColour{"get_color(def) is not implemented\n", StubResult::kZero, true};
constexpr Stub kGetDirectory{"get_directory(dname) not implemented.\n", StubResult::kEmptyText, true};
constexpr Stub kGetDirectoryAlt{"get_directory_alt(capt,root) not implemented.\n", StubResult::kEmptyText, true};

// ---------------------------------------------------------------- file dialogs

// A chosen path joins the read (open) or write (save) allow list as an
// exact entry, so the file functions may use that one file.
template <bool Save, bool Ext>
INTERACTION_BUILTIN(F_FileDialog) {
    // The two template switches give the four registered functions: Save picks the dialog and the
    // list, and Ext decides whether arguments 2 and 3 are read. The short forms pass null for
    // folder and title.
    UNUSED_ARGS;
    const char* filter = S(argc, args, 0);
    const char* name = S(argc, args, 1);
    const char* folder = Ext ? S(argc, args, 2) : nullptr;
    const char* title = Ext ? S(argc, args, 3) : nullptr;
    const char* path =
        Save ? FileDialog_Save(filter, name, folder, title) : FileDialog_Open(filter, name, folder, title);
    // Done before the path is handed to the script, so the very next statement can already use the
    // file. An opened file is added for reading only and a saved one for writing only; on Cancel
    // the path is null and no list changes.
    if (path != nullptr) Whitelist_Add(Save ? &g_WriteWhitelist : &g_ReadWhitelist, path, false);
    ZZSetString(&result, path != nullptr ? path : "");
    IO_Clear();
}

// ---------------------------------------------------------------- keyboard and mouse

using KeyState = bool (*)(int32_t key);

// Key 0: no key 0-255 in the state; 1: any is; 2-255 that key; else false.
bool CheckKey(int32_t key, KeyState state) {
    // The loop stops at the first key found. With only key 65 in the state, key 1 gives true, key
    // 0 false, 65 true and 66 false; with no key at all, key 0 gives true and key 1 false.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k <= 255 && !any; ++k) any = state(k);
        return key == 1 ? any : !any;
    }
    // The range is tested first, so state is never called with a number outside 0 to 255; -1 or
    // 300 simply gives false.
    return key >= 2 && key <= 255 && state(key);
}

INTERACTION_BUILTIN(F_KeyboardCheck) {
    UNUSED_ARGS;
    // Goes through the public function, so this built-in and direct callers share one set of
    // rules.
    SetReal(result, Interaction_KeyboardCheck(I(argc, args, 0)) ? 1 : 0);
}
INTERACTION_BUILTIN(F_KeyboardCheckPressed) {
    UNUSED_ARGS;
    // The special keys follow the state passed in, so key 0 here means that no key was pressed,
    // not that none is held.
    SetReal(result, CheckKey(I(argc, args, 0), IO_KeyPressed) ? 1 : 0);
}
INTERACTION_BUILTIN(F_KeyboardCheckReleased) {
    UNUSED_ARGS;
    SetReal(result, CheckKey(I(argc, args, 0), IO_KeyReleased) ? 1 : 0);
}
INTERACTION_BUILTIN(F_KeyboardSetMap) {
    UNUSED_ARGS;
    const int32_t key = I(argc, args, 0);
    // Only the key being mapped is checked against the range; the key it maps to is passed on as
    // given. Outside the range nothing happens.
    if (key >= 0 && key <= 255) IO_SetKeyMap(key, I(argc, args, 1));
}
INTERACTION_BUILTIN(F_KeyboardGetMap) {
    UNUSED_ARGS;
    SetReal(result, IO_GetKeyMap(I(argc, args, 0)));
}
INTERACTION_BUILTIN(F_KeyboardUnsetMap) {
    UNUSED_ARGS;
    IO_ResetKeyMap();
}
INTERACTION_BUILTIN(F_KeyboardClear) {
    UNUSED_ARGS;
    // Waiting window messages are handled before the clear. In the other order, a key press still
    // in the queue would arrive afterwards and undo it. This happens even when the key is out of
    // range and nothing is cleared.
    ProcessMessages();
    const int32_t key = I(argc, args, 0);
    if (key >= 0 && key <= 255) IO_ClearKey(key);
}
INTERACTION_BUILTIN(F_MouseClear) {
    UNUSED_ARGS;
    ProcessMessages();
    const int32_t button = I(argc, args, 0);
    // -1 stands for all the buttons and is spelled out as 1 to 3; any other number goes to
    // IO_ClearMouseButton unchecked.
    if (button == -1) {
        for (int32_t b = 1; b <= 3; ++b) IO_ClearMouseButton(b, 0);
    } else {
        IO_ClearMouseButton(button, 0);
    }
}
INTERACTION_BUILTIN(F_IoClear) {
    UNUSED_ARGS;
    ProcessMessages();
    IO_Clear();
}
// Handles waiting messages without clearing anything, so a script in a long loop can let new input
// in and then test it.
INTERACTION_BUILTIN(F_IoHandle) {
    UNUSED_ARGS;
    ProcessMessages();
}
INTERACTION_BUILTIN(F_MouseWheelUp) {
    UNUSED_ARGS;
    SetReal(result, IO_WheelUp(0) ? 1 : 0);
}
INTERACTION_BUILTIN(F_MouseWheelDown) {
    UNUSED_ARGS;
    SetReal(result, IO_WheelDown(0) ? 1 : 0);
}
INTERACTION_BUILTIN(F_DeviceMouseDbclickEnable) {
    UNUSED_ARGS;
    // Only records the wish; other code reads it through Interaction_MouseDoubleClickEnabled.
    g_MouseDoubleClick = B(argc, args, 0);
}
// Has no effect and leaves the result alone; the name stays registered so that scripts calling it
// can still find it.
INTERACTION_BUILTIN(F_BrowserInputCapture) { UNUSED_ARGS; }

// One row of the registration table; all three fields go unchanged to Code_Function_Register.
struct Record {
    const char* name;
    BuiltinProc function;
    // The argument count given to the registry. The bodies still test argc themselves through the
    // readers above.
    int32_t argCount;
};

using S_ = InteractionSplash;

// The registration order is binding: a built-in's index is its callable id.
const Record kRecords[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashSetFlag<&S_::fullScreen>, 1},
    {"splash_set_border", F_SplashSetFlag<&S_::border>, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashSetFlag<&S_::adapt>, 1},
    {"splash_set_top", F_SplashSetFlag<&S_::top>, 1},
    {"splash_set_color", F_SplashSetColour, 1},
    {"splash_set_main", F_SplashSetFlag<&S_::main>, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_set_cursor", F_SplashSetFlag<&S_::cursor>, 1},
    {"splash_set_interrupt", F_SplashSetFlag<&S_::interrupt>, 1},
    {"splash_set_stop_key", F_SplashSetFlag<&S_::stopKey>, 1},
    {"splash_set_stop_mouse", F_SplashSetFlag<&S_::stopMouse>, 1},
    {"splash_show_video", F_SplashShowVideo, 2},
    {"splash_show_image", F_SplashShowImage, 2},
    {"splash_show_text", F_SplashShowText, 2},
    {"show_image", F_ShowImage, 3},
    {"show_video", F_ShowVideo, 3},
    {"show_text", F_ShowText, 4},
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_Stub<kShowInfo>, 0},
    {"load_info", F_Stub<kLoadInfo>, 1},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColours, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"show_message_ext", F_Stub<kShowMessageExt>, 4},
    {"message_background", F_Stub<kMessageBackground>, 1},
    {"message_button", F_Stub<kMessageButton>, 1},
    {"message_alpha", F_Stub<kMessageAlpha>, 1},
    {"message_text_font", F_Stub<kMessageTextFont>, 4},
    {"message_button_font", F_Stub<kMessageButtonFont>, 4},
    {"message_input_font", F_Stub<kMessageInputFont>, 4},
    {"message_mouse_color", F_Stub<kMessageMouseColour>, 1},
    {"message_input_color", F_Stub<kMessageInputColour>, 1},
    {"message_position", F_Stub<kMessagePosition>, 2},
    {"message_size", F_Stub<kMessageSize>, 2},
    {"message_caption", F_Stub<kMessageCaption>, 2},
    {"show_menu", F_Stub<kShowMenu>, 2},
    {"show_menu_pos", F_Stub<kShowMenuPos>, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_color", F_Stub<kGetColour>, 1},
    {"get_open_filename", F_FileDialog<false, false>, 2},
    {"get_save_filename", F_FileDialog<true, false>, 2},
    {"get_open_filename_ext", F_FileDialog<false, true>, 4},
    {"get_save_filename_ext", F_FileDialog<true, true>, 4},
    {"get_directory", F_Stub<kGetDirectory>, 1},
    {"get_directory_alt", F_Stub<kGetDirectoryAlt>, 2},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1},
    {"keyboard_key_press", F_KeyboardKeyPress, 1},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"joystick_exists", F_JoystickExists, 1},
    {"joystick_direction", F_JoystickDirection, 1},
    {"joystick_name", F_JoystickName, 1},
    {"joystick_axes", F_JoystickAxes, 1},
    {"joystick_buttons", F_JoystickButtons, 1},
    {"joystick_has_pov", F_JoystickHasPov, 1},
    {"joystick_check_button", F_JoystickCheckButton, 2},
    {"joystick_xpos", F_JoystickXpos, 1},
    {"joystick_ypos", F_JoystickYpos, 1},
    {"joystick_zpos", F_JoystickZpos, 1},
    {"joystick_rpos", F_JoystickRpos, 1},
    {"joystick_upos", F_JoystickUpos, 1},
    {"joystick_vpos", F_JoystickVpos, 1},
    {"joystick_pov", F_JoystickPov, 1},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1},
    {"keyboard_wait", F_KeyboardWait, 0},
    {"mouse_wait", F_MouseWait, 0},
    {"browser_input_capture", F_BrowserInputCapture, 1},
};
// Catches a lost or doubled row at compile time, but not two rows that changed places. A row put
// in the middle would shift the id of each one after it, even with the number here brought up to
// date.
static_assert(sizeof kRecords / sizeof kRecords[0] == 103);

}  // namespace

bool Interaction_KeyboardCheck(int32_t key) { return CheckKey(key, IO_KeyDown); }

// Copies the whole set, so the caller's object need not live on. A dialog already open keeps the
// connection answer it took at its start.
void Interaction_SetDebugHooks(const InteractionDebugHooks& hooks) { g_DebugHooks = hooks; }

// Returns a reference to the live settings, so a holder sees later changes by setters and by
// Interaction_Reset.
const InteractionSplash& Interaction_Splash() { return g_Splash; }
const InteractionHighscoreDisplay& Interaction_HighscoreDisplay() { return g_HighscoreDisplay; }
bool Interaction_MouseDoubleClickEnabled() { return g_MouseDoubleClick; }

// Assigning fresh objects brings back the default of each member, including ones added later. The
// debugger hooks, the key map and the dialog caption are not touched.
void Interaction_Reset() {
    g_Splash = InteractionSplash{};
    g_HighscoreDisplay = InteractionHighscoreDisplay{};
    g_MouseDoubleClick = false;
    Highscore_SetDefaultName("<nobody>");
}

// Sets the caption the dialogs show, then registers the rows strictly from first to last. The ids
// also depend on what was registered before, so this call must keep its place among the other
// families.
void InitInteractionFunctions(const char* displayName) {
    Dialog_SetCaption(displayName);
    for (const Record& r : kRecords) Code_Function_Register(r.name, r.function, r.argCount, 0);
}
