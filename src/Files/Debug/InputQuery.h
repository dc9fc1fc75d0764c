// The dialogs behind the interaction built-ins: two modal ones (a yes/no
// question and a text input) that block the frame loop until answered, and
// four asynchronous ones (text input, question, message, login) that stay
// open beside the running game and deliver their answer as an asynchronous
// dialog event (other 63) with a ds_map in async_load. Asynchronous requests
// are queued and shown one at a time, oldest first; each dialog completes
// only its own request. The dialogs themselves are the Window layer's,
// sized to their text by Dialog_FitText.
//
// Texts are UTF-8. Thread: main thread only; answers arrive inside the
// message pump (ProcessMessages).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Window/Window.h"

constexpr int32_t OTHER_ASYNC_DIALOG = 63;

// ---------------------------------------------------------------- the caption

// The dialog caption, every dialog's title: the game's display name once
// the interaction built-ins start, then window_set_caption's text. Null
// sets the empty text.
void Dialog_SetCaption(const char* text);
const char* Dialog_GetCaption();

// ---------------------------------------------------------------- modal dialogs

// True for Yes. No, and a dialog that cannot be shown, give false.
bool Dialog_Question(const char* caption, const char* text);
// On OK *text receives a new memory-manager copy of the typed text (the one
// it held, if any, is freed) and the result is true; on Cancel (or when the
// dialog cannot be shown) false with *text unchanged. The default is cut to
// 8,193 bytes, the answer to 4,096 UTF-16 units (what the edit holds).
bool Dialog_GetString(const char* caption, const char* message, const char* defaultText, char** text);

// At most bytes bytes of text (null gives the empty text), not ending inside
// a character: a lead byte among the last three kept whose character runs
// past the cut goes with it. Bytes that are no UTF-8 (a run of continuation
// bytes, say) are kept as they are.
std::string Dialog_CutText(const char* text, size_t bytes);

// Shows request (sized to its text when its kind has a template) and waits
// for it while messages pump. A dialog that cannot be shown is a Cancel, and
// the debug console says why, once.
WindowDialogAnswer Dialog_RunModal(WindowDialogRequest request);

// ---------------------------------------------------------------- asynchronous dialogs

// Each makes a request of its kind on the asynchronous list and returns its
// id; the dialog opens at once when no other asynchronous dialog is queued.
// Its event's async_load keys: input and question "id", "result", "value",
// "status"; message "id", "status"; login "id", "username", "password",
// "status" (the user name's byte length + 1, 0 for an empty name or Cancel).
int32_t DialogAsync_GetString(const char* caption, const char* message, const char* defaultText);
int32_t DialogAsync_Question(const char* caption, const char* text);
int32_t DialogAsync_Message(const char* caption, const char* text);
// The fields' initial contents; the dialog's title is "Login".
int32_t DialogAsync_Login(const char* userName, const char* password);

// ---------------------------------------------------------------- sizing

// The font dialogs are measured with: the width in pixels of bytes bytes of
// UTF-8 on one line, and the line height. Start-up installs the default
// font's; until then every character is 6 pixels wide and a line 13 high.
struct DialogFont {
    int32_t (*textWidth)(const char* utf8, int32_t bytes) = nullptr;
    int32_t (*lineHeight)() = nullptr;
};
void Dialog_SetFont(const DialogFont& font);

// A control's rectangle in client pixels.
struct DialogRect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
// A dialog's client size, the static control its text goes into, and the
// controls that move with its lower edge (buttons, the edit).
struct DialogLayout {
    int32_t width = 0, height = 0;
    DialogRect text;
    std::vector<DialogRect> moved;
};
// The layout of kind's dialog before fitting: its template in dialog units,
// turned into pixels with the font's average character width (a quarter of
// it a horizontal unit) and line height (an eighth of it a vertical unit).
DialogLayout Dialog_Template(WindowDialogKind kind);
// Sizes the static control to text: the text is cut after every carriage
// return, each piece measured on one line takes its width / the control's
// width + 1 lines, and the dialog grows (or shrinks) by lines * line height
// less the control's height, the moved controls going down as much. A
// control of no width changes nothing. Returns the growth in pixels.
int32_t Dialog_FitText(DialogLayout* layout, const char* text);

// ---------------------------------------------------------------- life cycle

// Start-up and shutdown: every dialog still open is closed without its
// answer, the queue emptied, the caption emptied, and the note that dialogs
// cannot be shown may be given again.
void InputQuery_Reset();
