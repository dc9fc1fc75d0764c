/*
 * Shows input, question, message and login dialogs through the Window layer, either blocking the
 * caller or as queued asynchronous requests. Queue stores a request's id, ShowNext opens the
 * oldest one, and AsyncDone passes the answer to Answer and Complete, which fill in the request's
 * status and data. CompleteDialog later turns that data into a map, takes the id off the queue and
 * calls ShowNext again, so an answered id stays queued until then. Modal dialogs bypass the queue
 * and pump messages in Dialog_RunModal. The queue, the open dialog, the caption and the measuring
 * font are shared in g_state.
 */
#include "Files/Debug/InputQuery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Platform/MemoryManager.h"

namespace {

// The request kinds, as their event maps tell them apart.
enum Kind : int32_t { kInput = 0, kQuestion = 1, kMessage = 2, kLogin = 3 };

// Defaults are cut to this many bytes; the input's answer to what its edit
// holds, in UTF-16 units.
constexpr size_t kDefaultBytes = 8193;
constexpr size_t kAnswerUnits = 4096;
// How long the modal loop waits for the dialog between two pumps.
constexpr int32_t kModalWaitMs = 20;

// Declared ahead because the request's constructor hands it to its base.
int32_t CompleteDialog(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);

// One asynchronous dialog request. text1: caption (kinds 0-2) or initial
// user name (login); text2: message or initial password; text3: default
// (input only). The answer is the base's status and data.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // A null text becomes empty, and the texts are copied, so the caller's pointers need not
    // outlive the call.
    DIALOG_REQ_CONTEXT(Kind k, const char* t1, const char* t2, const char* t3)
        : HTTP_REQ_CONTEXT(nullptr, 0, CompleteDialog, nullptr, nullptr, false),
          text1(t1 != nullptr ? t1 : ""),
          text2(t2 != nullptr ? t2 : ""),
          text3(t3 != nullptr ? t3 : ""),
          kind(k) {}

    std::string text1, text2, text3;
    Kind kind;
};

// An id stays in the queue while its dialog is open and after it is answered, until CompleteDialog
// removes it. That is why a non-empty queue means a new request has to wait.
struct State {
    std::deque<int32_t> queue;  // request ids, oldest first
    // -1 while no dialog is open; ShowNext opens nothing unless it is negative.
    int32_t openRequest = -1;   // the request whose dialog is open
    // 0 when there is none; InputQuery_Reset uses it to close the dialog.
    int32_t openDialog = 0;     // its Window layer dialog
    bool toldCannotShow = false;
    std::string caption;
    DialogFont font;
};
State g_state;

// ---------------------------------------------------------------- texts

// At most units UTF-16 units of text (a character past U+FFFF takes two).
std::string CutUnits(const std::string& text, size_t units) {
    size_t used = 0, i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the character's length in bytes. A stray continuation byte counts as
        // one byte and one unit, so the loop moves on over malformed text too.
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        const size_t take = length == 4 ? 2 : 1;
        // A character that needs two units is kept whole or dropped: with 4096 units, 4095 letters
        // followed by a four-byte character give 4095 bytes.
        if (used + take > units) break;
        used += take;
        i += length;
    }
    // A last character with bytes missing can carry i past the end, hence the min.
    return text.substr(0, std::min(i, text.size()));
}

// ---------------------------------------------------------------- sizing

int32_t DefaultWidth(const char* utf8, int32_t bytes) {
    int32_t n = 0;
    // Continuation bytes are skipped, so a two-byte character counts once and is 6 pixels wide.
    for (int32_t i = 0; i < bytes; ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++n;
    return n * 6;
}
int32_t DefaultLineHeight() { return 13; }

int32_t Width(const char* utf8, size_t bytes) {
    // The two measuring functions fall back separately, so a font that sets just one of them still
    // works.
    auto fn = g_state.font.textWidth != nullptr ? g_state.font.textWidth : DefaultWidth;
    return fn(utf8, static_cast<int32_t>(bytes));
}
int32_t LineHeight() { return g_state.font.lineHeight != nullptr ? g_state.font.lineHeight() : DefaultLineHeight(); }

// ---------------------------------------------------------------- requests

DIALOG_REQ_CONTEXT* FindRequest(int32_t id) { return dynamic_cast<DIALOG_REQ_CONTEXT*>(AsyncRequests_Find(id)); }

void CannotShow(const std::string& why) {
    // Told once, then silent until InputQuery_Reset replaces the state.
    if (g_state.toldCannotShow) return;
    g_state.toldCannotShow = true;
    g_pDebugConsole->Output("Dialogs cannot be shown: %s\n", why.c_str());
}

// Completes the request id with its status and data: text, then for the
// login the password after the user name's end. Nothing when it is gone.
void Complete(int32_t id, int32_t status, const std::string& text, const std::string* password = nullptr) {
    HTTP_REQ_CONTEXT* r = AsyncRequests_Find(id);
    if (r == nullptr) return;
    // Room for each text with its terminator: "bob" with the password "xy" takes 4 + 3 = 7 bytes.
    const size_t bytes = text.size() + 1 + (password != nullptr ? password->size() + 1 : 0);
    if (r->data != nullptr) MEM_FREE(r->data);
    r->data = static_cast<uint8_t*>(MEM_ALLOC(static_cast<int64_t>(bytes)));
    std::memcpy(r->data, text.c_str(), text.size() + 1);
    if (password != nullptr) std::memcpy(r->data + text.size() + 1, password->c_str(), password->size() + 1);
    r->dataCapacity = static_cast<int32_t>(bytes);
    // With a password the length stops before the user name's terminator (3 for "bob"), which lets
    // CompleteDialog find where the password starts. Without one it includes the terminator, so
    // "OK" gives 3.
    r->dataLength = password != nullptr ? static_cast<int32_t>(text.size()) : static_cast<int32_t>(text.size() + 1);
    r->httpStatus = status;
    // Marked done last, when data, lengths and status are already in place. ShowNext reads this
    // state to leave an answered request alone.
    r->state = ASYNC_STATE_DONE;
}

void FinishedNote(bool ok) {
    g_pDebugConsole->Output(ok ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
}

// The request's answer, as its dialog procedure gives it.
void Answer(int32_t id, Kind kind, const WindowDialogAnswer& a) {
    switch (kind) {
        case kInput:
            if (a.ok) {
                Complete(id, 1, CutUnits(a.text, kAnswerUnits));
            } else {
                Complete(id, 0, std::string());
            }
            break;
        case kQuestion:
            FinishedNote(a.ok);
            // The text doubles as the number: CompleteDialog runs atof on it, giving 1 for "1" and
            // 0 for the empty text.
            Complete(id, a.ok ? 1 : 0, a.ok ? "1" : "");
            break;
        case kMessage:
            // A message closed any way is answered OK.
            Complete(id, 1, "OK");
            break;
        case kLogin:
            if (a.ok) {
                // The status is the name's byte length plus one, 4 for "bob", but 0 for an empty
                // name even when the dialog was accepted.
                Complete(id, a.text.empty() ? 0 : static_cast<int32_t>(a.text.size()) + 1, a.text, &a.password);
            } else {
                const std::string none;
                // The empty password is passed as well, so the data still holds two terminated
                // texts, as CompleteDialog expects of a login.
                Complete(id, 0, none, &none);
            }
            break;
    }
}

WindowDialogRequest RequestFor(const DIALOG_REQ_CONTEXT& r) {
    WindowDialogRequest w;
    DialogLayout layout;
    switch (r.kind) {
        case kInput:
            w.kind = WINDOW_DIALOG_INPUT;
            w.caption = r.text1;
            w.text = r.text2;
            w.value = Dialog_CutText(r.text3.c_str(), kDefaultBytes);
            break;
        case kQuestion:
            w.kind = WINDOW_DIALOG_QUESTION;
            w.caption = r.text1;
            w.text = r.text2;
            break;
        case kMessage:
            w.kind = WINDOW_DIALOG_MESSAGE;
            w.caption = r.text1;
            w.text = r.text2;
            break;
        case kLogin:
            w.kind = WINDOW_DIALOG_LOGIN;
            w.caption = "Login";
            w.value = Dialog_CutText(r.text1.c_str(), kDefaultBytes);
            w.password = Dialog_CutText(r.text2.c_str(), kDefaultBytes);
            break;
    }
    // Taken after the switch, since the template depends on the kind chosen there. The login
    // template has no text rectangle, so there is nothing to fit for it.
    layout = Dialog_Template(w.kind);
    if (r.kind != kLogin) Dialog_FitText(&layout, w.text.c_str());
    w.width = layout.width;
    w.height = layout.height;
    return w;
}

// AsyncDone and ShowNext refer to each other, so one has to be declared first.
void ShowNext();

// The open asynchronous dialog was answered: its own request completes (the
// id rides with the dialog). A request that is gone gets nothing, and the
// next queued dialog is shown in its place.
void AsyncDone(void* user, const WindowDialogAnswer& answer) {
    const int32_t id = static_cast<int32_t>(reinterpret_cast<intptr_t>(user));
    // Cleared before the answer is stored, because ShowNext opens nothing while openRequest is
    // set.
    if (g_state.openRequest == id) {
        g_state.openRequest = -1;
        g_state.openDialog = 0;
    }
    if (DIALOG_REQ_CONTEXT* r = FindRequest(id)) {
        Answer(id, r->kind, answer);
        // The next dialog is not opened here; CompleteDialog does that when this request's event
        // is made.
        return;
    }
    // Takes the id off if it is still queued, so that the ShowNext below does not meet it again.
    for (auto it = g_state.queue.begin(); it != g_state.queue.end(); ++it) {
        if (*it == id) {
            g_state.queue.erase(it);
            break;
        }
    }
    ShowNext();
}

// Opens the oldest queued request's dialog, modeless; queued requests that
// are gone are dropped. A dialog that cannot be shown answers Cancel.
void ShowNext() {
    // Only a dropped id makes the loop go round again; the other paths return, so at most one
    // dialog is opened per call.
    while (!g_state.queue.empty() && g_state.openRequest < 0) {
        const int32_t id = g_state.queue.front();
        DIALOG_REQ_CONTEXT* r = FindRequest(id);
        if (r == nullptr) {
            g_state.queue.pop_front();
            continue;
        }
        if (r->state == ASYNC_STATE_DONE) return;  // answered; its event shows the next
        if (r->kind == kQuestion) ProcessMessages();
        const WindowDialogRequest request = RequestFor(*r);
        const Kind kind = r->kind;
        // Set before the dialog opens, because the answer can arrive inside Window_DialogOpen.
        // AsyncDone then finds its id here and resets it, and the check after the call sees that
        // no dialog is left open.
        g_state.openRequest = id;
        std::string why;
        const int32_t dialog = Window_DialogOpen(request, AsyncDone, reinterpret_cast<void*>(intptr_t{id}), &why);
        if (dialog == 0) {
            g_state.openRequest = -1;
            CannotShow(why);
            // Answer would report a message as OK with status 1 however it was closed, so one that
            // was not shown is completed directly with status 0.
            if (kind == kMessage) {
                Complete(id, 0, std::string());
            } else {
                Answer(id, kind, WindowDialogAnswer{});
            }
            // The failed request is done but still queued; its own event removes it and moves on
            // to the next one.
            return;
        }
        // Answered already (at once), or open now.
        if (g_state.openRequest == id) g_state.openDialog = dialog;
        return;
    }
}

// The request is not deleted here; from now on it is looked up by its id. Only a queue that was
// empty before the push starts a dialog, since otherwise an earlier request is open or waiting for
// its event.
int32_t Queue(Kind kind, const char* t1, const char* t2, const char* t3) {
    GR_Window_PrepareForDialog();
    auto* r = new DIALOG_REQ_CONTEXT(kind, t1, t2, t3);
    const bool wasEmpty = g_state.queue.empty();
    g_state.queue.push_back(r->id);
    // Read before ShowNext, so that r is not touched after a dialog may have been shown and
    // answered.
    const int32_t id = r->id;
    if (wasEmpty) ShowNext();
    return id;
}

// The event's map (keys in the order the kinds list them), then the next
// queued dialog.
int32_t CompleteDialog(HTTP_REQ_CONTEXT* request, void*, int32_t* mapIndex) {
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(request);
    const char* text = r->data != nullptr ? reinterpret_cast<const char*>(r->data) : "";
    const double id = r->id;
    const double status = r->httpStatus;
    // An entry is a key, a number and a text: number entries pass this null text, text entries
    // pass 0.0 as their number.
    const char* none = nullptr;
    switch (r->kind) {
        // "value" is the text read by atof: "12.5" gives 12.5, while "abc" or a cancelled dialog
        // gives 0.
        case kInput:
        case kQuestion:
            *mapIndex = DsMap_CreateFromEntries(4, "id", id, none, "result", 0.0, text, "value", std::atof(text), none,
                                                "status", status, none);
            break;
        case kMessage:
            *mapIndex = DsMap_CreateFromEntries(2, "id", id, none, "status", status, none);
            break;
        case kLogin: {
            // The user name is the first dataLength bytes; the password
            // follows the user name's end.
            const std::string user(text, static_cast<size_t>(std::max(r->dataLength, 0)));
            // For "bob" and "xy" the capacity 7 exceeds 3 + 1, so the password starts at byte 4.
            // With no data stored, the empty text is used instead.
            const char* password = r->dataCapacity > r->dataLength + 1 ? text + r->dataLength + 1 : "";
            *mapIndex = DsMap_CreateFromEntries(4, "id", id, none, "username", 0.0, user.c_str(), "password", 0.0,
                                                password, "status", status, none);
            break;
        }
    }
    // The id goes before ShowNext runs, which could otherwise stop at this answered request still
    // at the front.
    for (auto it = g_state.queue.begin(); it != g_state.queue.end(); ++it) {
        if (*it == r->id) {
            g_state.queue.erase(it);
            break;
        }
    }
    ShowNext();
    return OTHER_ASYNC_DIALOG;
}

// ---------------------------------------------------------------- modal

struct ModalWait {
    // Lives on Dialog_RunModal's stack and is handed to the dialog by address; the function leaves
    // its loop only once done is set.
    bool done = false;
    WindowDialogAnswer answer;
};
void ModalDone(void* user, const WindowDialogAnswer& answer) {
    auto* w = static_cast<ModalWait*>(user);
    w->answer = answer;
    w->done = true;
}

}  // namespace

std::string Dialog_CutText(const char* text, size_t bytes) {
    if (text == nullptr) return std::string();
    const size_t n = std::strlen(text);
    if (n <= bytes) return std::string(text, n);
    // Looks back for the last character's lead byte. Cutting "abcé" (5 bytes) to 4 finds the lead
    // byte at back 1; it needs 2 bytes, so 3 remain. A character that ends exactly at the cut is
    // kept.
    for (size_t back = 1; back <= 3 && back <= bytes; ++back) {
        const unsigned char c = static_cast<unsigned char>(text[bytes - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return std::string(text, length > back ? bytes - back : bytes);
    }
    // Three continuation bytes at the end are the tail of a whole four-byte character, or no
    // UTF-8; both are kept.
    return std::string(text, bytes);
}

WindowDialogAnswer Dialog_RunModal(WindowDialogRequest request) {
    GR_Window_PrepareForDialog();
    // A kind without a template gives a layout of zeros, which Dialog_FitText leaves unchanged.
    DialogLayout layout = Dialog_Template(request.kind);
    Dialog_FitText(&layout, request.text.c_str());
    request.width = layout.width;
    request.height = layout.height;
    ModalWait wait;
    std::string why;
    if (Window_DialogOpen(request, ModalDone, &wait, &why) == 0) {
        CannotShow(why);
        return WindowDialogAnswer{};
    }
    while (!wait.done) {
        ProcessMessages();
        // Checked again after the pump, since the answer arrives there; waiting then would delay
        // the return by up to 20 ms.
        if (!wait.done) Window_DialogWait(kModalWaitMs);
    }
    return wait.answer;
}

void Dialog_SetCaption(const char* text) { g_state.caption = text != nullptr ? text : ""; }
// The pointer is into the shared caption and lasts until the caption is set again or reset.
const char* Dialog_GetCaption() { return g_state.caption.c_str(); }

bool Dialog_Question(const char* caption, const char* text) {
    WindowDialogRequest r;
    r.kind = WINDOW_DIALOG_QUESTION;
    r.caption = caption != nullptr ? caption : "";
    r.text = text != nullptr ? text : "";
    const bool yes = Dialog_RunModal(r).ok;
    FinishedNote(yes);
    return yes;
}

bool Dialog_GetString(const char* caption, const char* message, const char* defaultText, char** text) {
    WindowDialogRequest r;
    r.kind = WINDOW_DIALOG_INPUT;
    r.caption = caption != nullptr ? caption : "";
    r.text = message != nullptr ? message : "";
    r.value = Dialog_CutText(defaultText, kDefaultBytes);
    const WindowDialogAnswer a = Dialog_RunModal(r);
    if (!a.ok) return false;
    const std::string typed = CutUnits(a.text, kAnswerUnits);
    char* copy = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(typed.size() + 1)));
    std::memcpy(copy, typed.c_str(), typed.size() + 1);
    if (text != nullptr) {
        // The old buffer is freed, so *text must be null or come from the memory manager. The copy
        // is already complete at this point.
        if (*text != nullptr) MEM_FREE(*text);
        *text = copy;
    } else {
        MEM_FREE(copy);
    }
    return true;
}

int32_t DialogAsync_GetString(const char* caption, const char* message, const char* defaultText) {
    return Queue(kInput, caption, message, defaultText);
}
int32_t DialogAsync_Question(const char* caption, const char* text) { return Queue(kQuestion, caption, text, nullptr); }
int32_t DialogAsync_Message(const char* caption, const char* text) { return Queue(kMessage, caption, text, nullptr); }
int32_t DialogAsync_Login(const char* userName, const char* password) {
    // The name and password travel as text1 and text2; RequestFor supplies the login's caption
    // itself.
    return Queue(kLogin, userName, password, nullptr);
}

void Dialog_SetFont(const DialogFont& font) { g_state.font = font; }

DialogLayout Dialog_Template(WindowDialogKind kind) {
    // Dialog units to pixels as a dialog of the measuring font lays them out.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Average width of the 52 letters, halved with rounding. At 6 pixels a letter: 312 / 26 = 12,
    // and (12 + 1) / 2 = 6.
    const int32_t baseX = (Width(kLetters, sizeof kLetters - 1) / 26 + 1) / 2;
    const int32_t baseY = LineHeight();
    // Adding half the divisor rounds to the nearest pixel. With a base of 6 by 13, the 319 by 74
    // question becomes 479 by 120 pixels.
    auto px = [&](int32_t x) { return (x * baseX + 2) / 4; };
    auto py = [&](int32_t y) { return (y * baseY + 4) / 8; };
    auto rect = [&](int32_t x, int32_t y, int32_t w, int32_t h) { return DialogRect{px(x), py(y), px(w), py(h)}; };
    DialogLayout l;
    switch (kind) {
        case WINDOW_DIALOG_QUESTION:
            l.width = px(319), l.height = py(74);
            l.text = rect(17, 16, 286, 30);
            l.moved = {rect(60, 53, 50, 14), rect(211, 53, 50, 14)};
            break;
        case WINDOW_DIALOG_INPUT:
            l.width = px(319), l.height = py(74);
            // The text is one line high (8 units are exactly one line height), so a short message
            // leaves this dialog's size as it is.
            l.text = rect(17, 16, 248, 8);
            l.moved = {rect(205, 53, 50, 14), rect(262, 53, 50, 14), rect(17, 27, 282, 14)};
            break;
        case WINDOW_DIALOG_MESSAGE:
            l.width = px(316), l.height = py(92);
            l.text = rect(17, 14, 279, 51);
            l.moved = {rect(259, 71, 50, 14)};
            break;
        case WINDOW_DIALOG_LOGIN:
            l.width = px(197), l.height = py(82);
            l.moved = {rect(7, 61, 50, 14), rect(140, 61, 50, 14)};
            break;
        default:
            break;
    }
    return l;
}

int32_t Dialog_FitText(DialogLayout* layout, const char* text) {
    const int32_t w = layout->text.w;
    if (w <= 0 || text == nullptr) return 0;
    const int32_t h = LineHeight();
    int32_t lines = 0;
    const char* piece = text;
    for (;;) {
        const char* end = std::strchr(piece, '\r');
        const size_t length = end != nullptr ? static_cast<size_t>(end - piece) : std::strlen(piece);
        // Measured without its line break (nor a line feed after one).
        std::string shown(piece, length);
        // Only a carriage return breaks a line here, so "\r\n" counts as one break and a lone line
        // feed as none.
        for (size_t lf = shown.find('\n'); lf != std::string::npos; lf = shown.find('\n')) shown.erase(lf, 1);
        // An empty piece still takes one line, and a piece exactly as wide as the control takes
        // two. In a control 429 pixels wide, 600 pixels of text give 600 / 429 + 1 = 2 lines.
        lines += Width(shown.c_str(), shown.size()) / w + 1;
        if (end == nullptr) break;
        piece = end + 1;
    }
    // The control's y cancels out, leaving the new text height less the old. Two lines of 13 in a
    // control 49 high give 26 - 49 = -23, so the dialog shrinks and the moved controls go up.
    const int32_t d = layout->text.y + lines * h - (layout->text.y + layout->text.h);
    layout->height += d;
    layout->text.h = lines * h;
    for (DialogRect& c : layout->moved) c.y += d;
    return d;
}

void InputQuery_Reset() {
    // Closed first, because the fresh state below forgets the dialog's id.
    if (g_state.openDialog != 0) Window_DialogClose(g_state.openDialog);
    // The font is carried over, since start-up installs it separately and dialogs shown later are
    // still measured with it.
    const DialogFont font = g_state.font;
    g_state = State{};
    g_state.font = font;
}
