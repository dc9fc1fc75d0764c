// The asynchronous and modal dialogs over the program's start-up on the test
// window back end: the queue and its events, each kind's answers, answers
// for requests gone or dialogs not asked, long texts, sizing with the default
// font, the caption, dialogs that cannot be shown, and the pass's reset.
#include <memory>
#include <string>

#include "../Function/FunctionTestSupport.h"
#include "DialogWorld.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/InputScript.h"
#include "Platform/MemoryManager.h"

namespace dialogtest {
namespace {

// Each test asks inside a game step through InStep, so its request joins the queue and the first
// dialog opens by the end of that step. WindowFake_ScriptDialog fixes an answer beforehand,
// WindowFake_AnswerDialog gives one to an open dialog. The answer becomes an event only in a later
// frame, so the tests call world_.Frames before they read g_Events. Dialogs() keeps closed dialogs
// too, which is why the newest is taken with back().
class AsyncDialogs : public DialogWorld {};

// Joins whole copies of piece, so a character of several bytes is never split. A count of zero
// gives an empty string.
std::string Repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Three requests in one step must give one open dialog, with the other two waiting. Each round
// answers dialog n and steps one frame, which both delivers event n and opens dialog n + 1.
TEST_F(AsyncDialogs, RequestsOfOneStepShowOneAtATimeAndAnswerInCallOrder) {
    int32_t ids[3] = {};
    InStep([&] {
        ids[0] = DialogAsync_GetString("C", "first", "a");
        ids[1] = DialogAsync_GetString("C", "second", "b");
        ids[2] = DialogAsync_GetString("C", "third", "c");
    });
    EXPECT_TRUE(ids[0] < ids[1] && ids[1] < ids[2]);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Dialogs().size(), static_cast<size_t>(n + 1)) << "one dialog open at a time";
        // Fetched anew each round and not used after the frame below, because that frame adds the
        // next dialog to the list.
        const WindowFakeDialog& d = Dialogs()[n];
        ASSERT_TRUE(d.open);
        EXPECT_EQ(d.request.kind, WINDOW_DIALOG_INPUT);
        const char* const texts[] = {"first", "second", "third"};
        EXPECT_EQ(d.request.text, texts[n]);
        // The defaults count up with n: 'a' + 1 is "b", the default given with "second".
        EXPECT_EQ(d.request.value, std::string(1, static_cast<char>('a' + n)));
        ASSERT_TRUE(WindowFake_AnswerDialog(d.id, Ok("answer" + std::to_string(n))));
        EXPECT_EQ(Dialogs().size(), static_cast<size_t>(n + 1)) << "the next opens with the event, in the next frame";
        EXPECT_EQ(g_Events.size(), static_cast<size_t>(n));
        world_.Frames(1);
        ASSERT_EQ(g_Events.size(), static_cast<size_t>(n + 1));
        // The value is 0 because "answer0" does not begin with a number; the status is 1 because
        // OK was pressed.
        EXPECT_EQ(g_Events[n], (Entries{{"id", std::to_string(ids[n])},
                                        {"result", "answer" + std::to_string(n)},
                                        {"value", "0"},
                                        {"status", "1"}}));
    }
    // Two more frames must bring neither a fourth dialog nor a repeated event.
    world_.Frames(2);
    EXPECT_EQ(Dialogs().size(), 3u);
    EXPECT_EQ(g_Events.size(), 3u);
}

TEST_F(AsyncDialogs, EachKindDeliversItsAnswer) {
    // One row is one request and one answer. A message reports status 1 however it is closed,
    // while a question or an input tells OK from Cancel. A login confirmed with an empty name
    // keeps its password in the event but has status 0, and a cancelled one returns both texts
    // empty.
    struct Case {
        const char* what;
        std::function<int32_t()> ask;
        WindowDialogKind kind;
        WindowDialogAnswer answer;
        Entries expected;  // without "id"
    } cases[] = {
        {"an integer typed",
         [] { return DialogAsync_GetString("C", "How many?", "3"); },
         WINDOW_DIALOG_INPUT,
         Ok("12"),
         {{"result", "12"}, {"value", "12"}, {"status", "1"}}},
        {"input cancelled",
         [] { return DialogAsync_GetString("C", "How many?", "3"); },
         WINDOW_DIALOG_INPUT,
         Cancel(),
         {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"question Yes",
         [] { return DialogAsync_Question("C", "Sure?"); },
         WINDOW_DIALOG_QUESTION,
         Ok(),
         {{"result", "1"}, {"value", "1"}, {"status", "1"}}},
        {"question No",
         [] { return DialogAsync_Question("C", "Sure?"); },
         WINDOW_DIALOG_QUESTION,
         Cancel(),
         {{"result", ""}, {"value", "0"}, {"status", "0"}}},
        {"message OK",
         [] { return DialogAsync_Message("C", "Hello"); },
         WINDOW_DIALOG_MESSAGE,
         Ok(),
         {{"status", "1"}}},
        {"message closed another way",
         [] { return DialogAsync_Message("C", "Hello"); },
         WINDOW_DIALOG_MESSAGE,
         Cancel(),
         {{"status", "1"}}},
        {"login",
         [] { return DialogAsync_Login("me", "pw"); },
         WINDOW_DIALOG_LOGIN,
         Ok("abc", "de"),
         {{"username", "abc"}, {"password", "de"}, {"status", "4"}}},
        {"login with an empty name",
         [] { return DialogAsync_Login("me", "pw"); },
         WINDOW_DIALOG_LOGIN,
         Ok("", "de"),
         {{"username", ""}, {"password", "de"}, {"status", "0"}}},
        {"login cancelled",
         [] { return DialogAsync_Login("me", "pw"); },
         WINDOW_DIALOG_LOGIN,
         Cancel(),
         {{"username", ""}, {"password", ""}, {"status", "0"}}},
    };
    // The row is not const, because the id is known only after asking and is then added to its
    // expected entries.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_Events.clear();
        // Answered by the pump at the end of the step that asked.
        WindowFake_ScriptDialog(c.answer, 1);
        int32_t id = -1;
        InStep([&] { id = c.ask(); });
        ASSERT_FALSE(Dialogs().empty());
        EXPECT_EQ(Dialogs().back().request.kind, c.kind);
        // The dialog is already answered here, yet the event waits for the next frame and does not
        // arrive in the step that asked.
        EXPECT_TRUE(g_Events.empty());
        world_.Frames(1);
        ASSERT_EQ(g_Events.size(), 1u);
        // Comparing the whole map also proves that the event holds no entries beyond those listed.
        c.expected["id"] = std::to_string(id);
        EXPECT_EQ(g_Events[0], c.expected);
    }
}

TEST_F(AsyncDialogs, TheLoginGetsItsFieldsAndTitleAndThePasswordIsNotLogged) {
    // The answer repeats the password given as default, so the log check below covers both the
    // text going in and the text coming back.
    WindowFake_ScriptDialog(Ok("abc", "s3cret"), 1);
    InStep([] { DialogAsync_Login("player one", "s3cret"); });
    const WindowDialogRequest& r = Dialogs().back().request;
    // The caller passes no caption for a login; the title comes from the dialog code.
    EXPECT_EQ(r.caption, "Login");
    EXPECT_EQ(r.value, "player one");
    EXPECT_EQ(r.password, "s3cret");
    world_.Frames(1);
    // Searched after the event's frame, so that logging during delivery is covered as well.
    EXPECT_EQ(miniworld::g_Log.find("s3cret"), std::string::npos) << miniworld::g_Log;
}

// An asynchronous dialog stays open while two modal ones are asked and answered. The modal answers
// must return to their own callers and leave the older request untouched.
TEST_F(AsyncDialogs, AnAnswerCompletesOnlyItsOwnRequest) {
    int32_t async = -1;
    InStep([&] { async = DialogAsync_GetString("C", "async", ""); });
    // The id is kept now, because back() will be a modal dialog later on.
    const int32_t asyncDialog = Dialogs().back().id;

    // A modal input answered while the asynchronous one is open.
    WindowFake_ScriptDialog(Ok("modal text"), 2);
    // Starts null so that the check below proves the call filled it in. The text then belongs to
    // the caller, who releases it with MEM_FREE.
    char* typed = nullptr;
    EXPECT_TRUE(Dialog_GetString("C", "modal", "", &typed));
    ASSERT_NE(typed, nullptr);
    EXPECT_STREQ(typed, "modal text");
    MEM_FREE(typed);
    // And a modal question, answered No.
    WindowFake_ScriptDialog(Cancel(), 0);
    EXPECT_FALSE(Dialog_Question("C", "modal?"));
    world_.Frames(2);
    EXPECT_TRUE(g_Events.empty()) << "the asynchronous request stays open";
    ASSERT_NE(WindowFake_OpenDialog(), nullptr);
    // With both modal dialogs gone, the open dialog is the asynchronous one again, under its old
    // id.
    EXPECT_EQ(WindowFake_OpenDialog()->id, asyncDialog);

    ASSERT_TRUE(WindowFake_AnswerDialog(asyncDialog, Ok("async text")));
    world_.Frames(1);
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].at("id"), std::to_string(async));
    EXPECT_EQ(g_Events[0].at("result"), "async text");
}

TEST_F(AsyncDialogs, AnAnswerForARequestGoneDoesNothingAndTheNextIsShown) {
    int32_t first = -1, second = -1;
    InStep([&] {
        first = DialogAsync_Question("C", "gone");
        second = DialogAsync_Message("C", "next");
    });
    ASSERT_EQ(Dialogs().size(), 1u);
    // The request leaves the list (as a producer giving up would).
    delete AsyncRequests_Find(first);
    // Only the request is gone; its dialog is still open, so the answer is accepted here and finds
    // no request in the next frame.
    ASSERT_TRUE(WindowFake_AnswerDialog(Dialogs()[0].id, Ok()));
    world_.Frames(1);
    EXPECT_TRUE(g_Events.empty());
    ASSERT_EQ(Dialogs().size(), 2u) << "the queue moved on";
    EXPECT_EQ(Dialogs()[1].request.text, "next");
    ASSERT_TRUE(WindowFake_AnswerDialog(Dialogs()[1].id, Ok()));
    world_.Frames(1);
    ASSERT_EQ(g_Events.size(), 1u);
    // Only the second request reports. The queue must move on even when the answered request no
    // longer exists, or "next" would never be shown.
    EXPECT_EQ(g_Events[0], Event(second, 1));
}

// The limit counts UTF-16 units, 4096 of them, and not bytes. Both the asynchronous and the modal
// input must cut a longer answer at the same place.
TEST_F(AsyncDialogs, LongAnswersArriveWholeUpToWhatTheEditHolds) {
    const std::string euro = "\xE2\x82\xAC";       // three bytes, one UTF-16 unit
    const std::string smile = "\xF0\x9F\x98\x80";  // four bytes, two units
    // 4097 euro signs are 4097 units, so one is dropped. 2049 smileys are 4098 units, so 2048
    // remain. "x" and 2048 smileys are 4097 units; half a smiley cannot stay, so 2047 remain and
    // the result has 4095 units.
    struct Case {
        std::string typed, delivered;
    } cases[] = {
        {Repeat(euro, 4096), Repeat(euro, 4096)},  // 12,288 bytes
        {Repeat(euro, 4097), Repeat(euro, 4096)},
        {Repeat(smile, 2049), Repeat(smile, 2048)},
        {"x" + Repeat(smile, 2048), "x" + Repeat(smile, 2047)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.size());
        g_Events.clear();
        WindowFake_ScriptDialog(Ok(c.typed), 1);
        InStep([] { DialogAsync_GetString("C", "long", ""); });
        world_.Frames(1);
        ASSERT_EQ(g_Events.size(), 1u);
        EXPECT_EQ(g_Events[0].at("result"), c.delivered);
        // The same text again through the modal call, where the answer needs no game frame to
        // arrive.
        WindowFake_ScriptDialog(Ok(c.typed), 0);
        char* typed = nullptr;
        ASSERT_TRUE(Dialog_GetString("C", "long", "", &typed));
        EXPECT_EQ(std::string(typed), c.delivered);
        MEM_FREE(typed);
    }
}

// Here the limit is in bytes, unlike the limit on answers. It holds for the input's default and
// for both fields of the login.
TEST_F(AsyncDialogs, DefaultsAreCutTo8193BytesOnACharacterBoundary) {
    const std::string euro = "\xE2\x82\xAC";
    // 2732 euro signs are 8196 bytes, and dropping one gives exactly 8193. With "ab" in front,
    // 8191 bytes are left for euro signs; 2730 of them take 8190, so the result is 8192 bytes, one
    // below the limit.
    struct Case {
        std::string given, shown;
    } cases[] = {
        {std::string(9000, 'x'), std::string(8193, 'x')},
        {Repeat(euro, 2731), Repeat(euro, 2731)},  // exactly 8,193 bytes
        {Repeat(euro, 2732), Repeat(euro, 2731)},
        {"ab" + Repeat(euro, 2731), "ab" + Repeat(euro, 2730)},
    };
    for (const Case& c : cases) {
        InStep([&] {
            DialogAsync_GetString("C", "m", c.given.c_str());
            DialogAsync_Login(c.given.c_str(), c.given.c_str());
        });
        // The list grows from row to row, so the input is found as the newest entry. The login of
        // the same step is still queued and is not in the list yet.
        const size_t n = Dialogs().size();
        ASSERT_GE(n, 1u);
        EXPECT_EQ(Dialogs()[n - 1].request.value, c.shown);
        WindowFake_AnswerDialog(Dialogs()[n - 1].id, Cancel());
        // This frame delivers the cancelled input and opens the login that the next lines read.
        world_.Frames(1);
        const WindowDialogRequest& login = Dialogs().back().request;
        EXPECT_EQ(login.value, c.shown);
        EXPECT_EQ(login.password, c.shown);
        WindowFake_AnswerDialog(Dialogs().back().id, Cancel());
        // Finishes the login, so that the next row starts with an empty queue.
        world_.Frames(1);
    }
}

TEST_F(AsyncDialogs, AModalDialogPumpsTheGamesMessagesWhileItWaits) {
    IO_ClearKeys();
    // The key is only waiting at the back end here. No game frame is stepped before the check, so
    // the dialog's own message pump is what must bring it in.
    inputscript::KeyDown('Q');
    // The question stays open for three pumps before it is answered, which gives the key time to
    // arrive.
    WindowFake_ScriptDialog(Ok(), 3);
    EXPECT_TRUE(Dialog_Question("C", "wait"));
    EXPECT_EQ(IO_GetEventLastKey(), 'Q') << "the key reached the input state during the dialog";
    EXPECT_NE(miniworld::g_Log.find("Finished dialog - IDOK\n"), std::string::npos);
    WindowFake_ScriptDialog(Cancel(), 1);
    EXPECT_FALSE(Dialog_Question("C", "wait"));
    EXPECT_NE(miniworld::g_Log.find("Finished dialog - IDCANCEL\n"), std::string::npos);
}

// The default font as start-up measures with it.
struct DefaultFont {
    // The unique_ptr takes over the new font and deletes it with this struct.
    DefaultFont() : font(Font_CreateDefault(-1)) {}
    // Widens each byte to one UTF-16 unit and adds the closing zero, which is right for ASCII
    // only: a character of several bytes would become several units.
    int32_t Width(const std::string& ascii) const {
        std::vector<uint16_t> units(ascii.begin(), ascii.end());
        units.push_back(0);
        return font->TextWidth(units.data());
    }
    int32_t Height() const { return font->TextHeight(nullptr); }
    std::unique_ptr<CFontQL> font;
};

TEST_F(AsyncDialogs, DialogsAreSizedToTheirTextWithTheDefaultFont) {
    const DefaultFont font;
    const int32_t h = font.Height();
    ASSERT_GT(h, 0);
    // The unfitted template is the base for every expected size below, so no pixel size is written
    // down that would depend on the font.
    const DialogLayout input = Dialog_Template(WINDOW_DIALOG_INPUT);
    ASSERT_EQ(input.text.h, h) << "the input's static is one line high";

    // Two carriage returns: three lines, two more than the static holds.
    DialogLayout fitted = input;
    EXPECT_EQ(Dialog_FitText(&fitted, "one\rtwo\rthree"), 2 * h);
    // The dialog grows by exactly as much as its static does; the width stays.
    EXPECT_EQ(fitted.height, input.height + 2 * h);
    EXPECT_EQ(fitted.width, input.width);
    EXPECT_EQ(fitted.text.h, 3 * h);
    ASSERT_EQ(fitted.moved.size(), input.moved.size());
    for (size_t i = 0; i < fitted.moved.size(); ++i) {
        // The controls in moved shift down by the same amount, or the taller static would cover
        // them.
        EXPECT_EQ(fitted.moved[i].y, input.moved[i].y + 2 * h) << i;
        EXPECT_EQ(fitted.moved[i].x, input.moved[i].x) << i;
    }

    // A line wider than the static takes width / static width + 1 lines.
    const std::string wide(200, 'W');
    // The division drops the remainder, so a text narrower than the static gives 0 + 1 lines.
    const int32_t lines = font.Width(wide) / input.text.w + 1;
    // With a single line the wide row below would expect the same height as the first row and
    // prove nothing.
    ASSERT_GT(lines, 1);
    // The same rule checked through the real requests. The height changes by the lines needed
    // times h, less the height of the template's static; the login has no static and keeps its
    // height.
    struct Case {
        std::function<void()> ask;
        WindowDialogKind kind;
        int32_t height;
    } cases[] = {
        {[] { DialogAsync_GetString("C", "one line", ""); }, WINDOW_DIALOG_INPUT, input.height},
        {[] { DialogAsync_GetString("C", "one\rtwo\rthree", ""); }, WINDOW_DIALOG_INPUT, input.height + 2 * h},
        {[&] { DialogAsync_GetString("C", wide.c_str(), ""); }, WINDOW_DIALOG_INPUT, input.height + (lines - 1) * h},
        // The question's static is 30 units high: one line shrinks it.
        {[] { DialogAsync_Question("C", "Sure?"); }, WINDOW_DIALOG_QUESTION,
         Dialog_Template(WINDOW_DIALOG_QUESTION).height + h - Dialog_Template(WINDOW_DIALOG_QUESTION).text.h},
        {[] { DialogAsync_Login("", ""); }, WINDOW_DIALOG_LOGIN, Dialog_Template(WINDOW_DIALOG_LOGIN).height},
    };
    for (const Case& c : cases) {
        InStep(c.ask);
        const WindowDialogRequest& r = Dialogs().back().request;
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.height, c.height) << r.text;
        EXPECT_EQ(r.width, Dialog_Template(c.kind).width);
        WindowFake_AnswerDialog(Dialogs().back().id, Cancel());
        world_.Frames(1);
    }
    // The template's units follow the font: a quarter of the average
    // character width across, an eighth of the line height down.
    const int32_t average = (font.Width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    // 319 units across, with 2 added to round to the nearest pixel: an average of 8 gives 2554 / 4
    // = 638.
    EXPECT_EQ(input.width, (319 * average + 2) / 4);
    // 74 units down, rounded in the same way: a line height of 16 gives 1188 / 8 = 148.
    EXPECT_EQ(input.height, (74 * h + 4) / 8);
}

TEST_F(AsyncDialogs, FittingWithAFixedFontAtItsEdges) {
    // 10 pixels a character, 16 a line: the static of the input template is
    // then 248 * 10 / 4 = 620 pixels wide.
    Dialog_SetFont({[](const char* utf8, int32_t bytes) {
                        int32_t n = 0;
                        // Counts the bytes that begin a character and skips UTF-8 continuation
                        // bytes, whose top two bits are 10. The two bytes C3 A9 are thus one
                        // character, 10 pixels wide.
                        for (int32_t i = 0; i < bytes; ++i) n += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
                        return n * 10;
                    },
                    [] { return 16; }});
    const DialogLayout input = Dialog_Template(WINDOW_DIALOG_INPUT);
    ASSERT_EQ(input.text.w, 620);
    ASSERT_EQ(input.text.h, 16);
    // The lines are width / 620 + 1 for each piece between returns: 61 characters are 610 pixels
    // and one line, 124 are 1240 pixels and three lines. An empty text still takes one line.
    struct Case {
        std::string text;
        int32_t lines;
    } cases[] = {
        {"", 1},
        {std::string(61, 'x'), 1},
        {std::string(62, 'x'), 2},  // exactly the width: the rule counts a second line
        {std::string(124, 'x'), 3},
        {"a\r", 2},     // a piece after the last return
        {"a\r\nb", 2},  // the line feed is not measured
        {"\xC3\xA9\r\xE2\x9C\x93", 2},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, because Dialog_FitText changes the layout in place and the
        // growth would add up.
        DialogLayout l = input;
        EXPECT_EQ(Dialog_FitText(&l, c.text.c_str()), (c.lines - 1) * 16) << c.text;
        EXPECT_EQ(l.text.h, c.lines * 16) << c.text;
    }
    DialogLayout none = Dialog_Template(WINDOW_DIALOG_LOGIN);
    EXPECT_EQ(Dialog_FitText(&none, "a\rb"), 0) << "no static, no change";
    EXPECT_EQ(none.height, Dialog_Template(WINDOW_DIALOG_LOGIN).height);
}

TEST_F(AsyncDialogs, TheCaptionIsTheDisplayNameThenTheSettersText) {
    EXPECT_STREQ(Dialog_GetCaption(), kDisplayName);
    // The caption is an argument of the request, so a dialog shows what Dialog_GetCaption returned
    // when it was asked.
    InStep([] { DialogAsync_Message(Dialog_GetCaption(), "first"); });
    EXPECT_EQ(Dialogs().back().request.caption, kDisplayName);
    WindowFake_AnswerDialog(Dialogs().back().id, Ok());
    world_.Frames(1);
    Dialog_SetCaption("Another caption");
    InStep([] { DialogAsync_Question(Dialog_GetCaption(), "second"); });
    EXPECT_EQ(Dialogs().back().request.caption, "Another caption");
    WindowFake_AnswerDialog(Dialogs().back().id, Ok());
    world_.Frames(1);
    // window_set_caption, as a game calls it, titles the window and the dialogs.
    RValue none = fntest::Call("window_set_caption", {fntest::Str("From the window")});
    none.Free();
    EXPECT_STREQ(Dialog_GetCaption(), "From the window");
    InStep([] { DialogAsync_Message(Dialog_GetCaption(), "third"); });
    EXPECT_EQ(Dialogs().back().request.caption, "From the window");
    // A null caption becomes an empty text and does not fall back to the display name.
    Dialog_SetCaption(nullptr);
    EXPECT_STREQ(Dialog_GetCaption(), "");
}

TEST_F(AsyncDialogs, ADialogThatCannotBeShownAnswersCancelAndSaysWhyOnce) {
    WindowFake_SetDisplay(false);
    int32_t input = -1, message = -1, login = -1;
    InStep([&] {
        input = DialogAsync_GetString("C", "m", "d");
        message = DialogAsync_Message("C", "m");
        login = DialogAsync_Login("u", "p");
    });
    // No dialog opens, so nothing has to be answered: stepping frames alone must complete all
    // three requests.
    world_.Frames(2);
    ASSERT_EQ(g_Events.size(), 3u);
    EXPECT_EQ(g_Events[0], (Entries{{"id", std::to_string(input)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    // Status 0 sets this apart from a message that was shown and closed, which reports 1 either
    // way.
    EXPECT_EQ(g_Events[1], Event(message, 0));
    EXPECT_EQ(g_Events[2],
              (Entries{{"id", std::to_string(login)}, {"username", ""}, {"password", ""}, {"status", "0"}}));
    char* typed = nullptr;
    EXPECT_FALSE(Dialog_GetString("C", "m", "d", &typed));
    // The modal call fails without touching the caller's pointer, so there is nothing to free.
    EXPECT_EQ(typed, nullptr);
    EXPECT_FALSE(Dialog_Question("C", "q"));
    const std::string note = "Dialogs cannot be shown: no display to show it on\n";
    const size_t at = miniworld::g_Log.find(note);
    ASSERT_NE(at, std::string::npos) << miniworld::g_Log;
    // Five dialogs have failed by now, three asynchronous and two modal, and the reason is still
    // logged a single time.
    EXPECT_EQ(miniworld::g_Log.find(note, at + 1), std::string::npos) << "once";
    EXPECT_TRUE(Dialogs().empty());
}

TEST_F(AsyncDialogs, MissingAndMalformedTextsAreShownAsWhatTheyHold) {
    // Null texts are empty; bytes that are no UTF-8 pass through unchanged,
    // and a cut default never ends inside what looks like a character.
    const std::string broken = "\xFF\xC3(" + std::string(8191, '\x80') + "\xE2\x82";
    // Three scripted answers serve the first three dialogs in the order they open. The login has
    // none and stays open until it is answered by hand below.
    WindowFake_ScriptDialog(Ok(), 1);
    WindowFake_ScriptDialog(Ok(), 1);
    WindowFake_ScriptDialog(Ok("\xF0\x9F"), 1);
    int32_t ids[4] = {};
    InStep([&] {
        ids[0] = DialogAsync_Message(nullptr, nullptr);
        ids[1] = DialogAsync_Question(nullptr, "\xFF\xFE");
        ids[2] = DialogAsync_GetString(nullptr, nullptr, broken.c_str());
        ids[3] = DialogAsync_Login(nullptr, nullptr);
    });
    world_.Frames(4);
    ASSERT_EQ(Dialogs().size(), 4u);
    EXPECT_EQ(Dialogs()[0].request.caption, "");
    EXPECT_EQ(Dialogs()[1].request.text, "\xFF\xFE");
    const std::string& value = Dialogs()[2].request.value;
    // The text given is 3 + 8191 + 2 = 8196 bytes, so it has to be cut. Only the upper bound is
    // checked, since the long run of continuation bytes has no clear character boundary.
    EXPECT_LE(value.size(), 8193u);
    EXPECT_EQ(value.compare(0, 3, "\xFF\xC3("), 0);
    EXPECT_EQ(Dialogs()[3].request.value, "");
    EXPECT_EQ(Dialogs()[3].request.password, "");
    // Three events for four dialogs: the login still waits.
    ASSERT_EQ(g_Events.size(), 3u);
    EXPECT_EQ(g_Events[2].at("result"), "\xF0\x9F") << "a cut character as typed";
    WindowFake_AnswerDialog(Dialogs()[3].id, Ok("", ""));
    world_.Frames(1);
    ASSERT_EQ(g_Events.size(), 4u);
    EXPECT_EQ(g_Events[3].at("status"), "0");

    DialogLayout layout = Dialog_Template(WINDOW_DIALOG_INPUT);
    // A null text counts as one line, which is what the static already holds. The layout is
    // therefore unchanged and can be used again below.
    EXPECT_EQ(Dialog_FitText(&layout, nullptr), 0);
    // The return splits the broken bytes into two pieces, so the growth is one line, the height of
    // the template's static.
    EXPECT_EQ(Dialog_FitText(&layout, "\xFF\r\xC3"), Dialog_Template(WINDOW_DIALOG_INPUT).text.h);
    WindowFake_ScriptDialog(Ok("typed"), 0);
    EXPECT_TRUE(Dialog_GetString(nullptr, nullptr, nullptr, nullptr)) << "no place for the text: it is dropped";
    WindowFake_ScriptDialog(Ok(), 0);
    EXPECT_TRUE(Dialog_Question(nullptr, nullptr));
}

TEST_F(AsyncDialogs, ShutdownClosesTheOpenDialogAndTheNextPassStartsEmpty) {
    // One dialog open and one request waiting, so that the shutdown has both to clear away.
    InStep([] {
        DialogAsync_GetString("C", "open", "");
        DialogAsync_GetString("C", "queued", "");
    });
    ASSERT_EQ(Dialogs().size(), 1u);
    Dialog_SetCaption("changed");
    world_.Stop();
    ASSERT_EQ(Dialogs().size(), 1u);
    // Closed by the shutdown and not by an answer.
    EXPECT_TRUE(Dialogs()[0].closed);
    EXPECT_FALSE(Dialogs()[0].open);

    ASSERT_TRUE(StartGame());
    // The changed caption must not outlive the pass; a new start takes the display name again.
    EXPECT_STREQ(Dialog_GetCaption(), kDisplayName);
    int32_t id = -1;
    WindowFake_ScriptDialog(Ok("fresh"), 1);
    InStep([&] { id = DialogAsync_GetString("C", "again", ""); });
    // Were "queued" still in the list, it would be shown before "again".
    ASSERT_EQ(Dialogs().size(), 1u) << "opened at once: nothing left queued";
    world_.Frames(1);
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].at("id"), std::to_string(id));
}

}  // namespace
}  // namespace dialogtest
