// The open and save dialogs over the program's start-up on the test window
// back end: the type list and default extension a filter gives, what the
// dialog is asked, and the path it gives back.
#include <string>

#include "DialogWorld.h"
#include "Files/Debug/FileDialog.h"

namespace dialogtest {
namespace {

// Checks the open and save dialogs against a fake window back end that answers from a script and
// records each request. One test turns filter strings into type lists and default extensions with
// no window at all; the others script an answer, call the dialog, and look at the recorded request
// or the returned path. The answer must be scripted before the call, because the call returns only
// with the result. Requests pile up within a test, so the second and third calls are found at
// index 1 and 2.
class FileDialogs : public DialogWorld {};

using Filters = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Turns the parsed filters into plain pairs, which can be compared with == against the literal
// tables.
Filters Of(const std::vector<WindowDialogFilter>& list) {
    Filters out;
    for (const WindowDialogFilter& f : list) out.emplace_back(f.name, f.patterns);
    return out;
}

// A filter is name and pattern fields in turn, split at the bars, with several patterns in one
// field split at semicolons and the blank after one dropped. A last name without patterns is left
// out. The default extension comes from the very first pattern, so "Pictures" gives jpeg although
// png is listed too, and a pattern without a dot, such as readme, gives none.
TEST(FileDialogFilters, PairsPatternsAndTheDefaultExtension) {
    struct Case {
        const char* filter;
        Filters list;
        const char* extension;
    } cases[] = {
        {"Text files|*.txt|All|*.*", {{"Text files", {"*.txt"}}, {"All", {"*.*"}}}, "txt"},
        {"Pictures|*.jpeg; *.png|All|*.*", {{"Pictures", {"*.jpeg", "*.png"}}, {"All", {"*.*"}}}, "jpeg"},
        {"Saves|*.sav", {{"Saves", {"*.sav"}}}, "sav"},
        {"All|*.*|Text|*.txt", {{"All", {"*.*"}}, {"Text", {"*.txt"}}}, ""},  // "*" is no extension
        {"No bar", {}, ""},
        {"Odd|*.a|Dangling", {{"Odd", {"*.a"}}}, "a"},
        {"Plain|readme", {{"Plain", {"readme"}}}, ""},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Of(FileDialog_Filters(c.filter)), c.list) << c.filter;
        EXPECT_EQ(FileDialog_DefaultExtension(c.filter), c.extension) << c.filter;
    }
    // A null filter acts like an empty one.
    EXPECT_TRUE(FileDialog_Filters(nullptr).empty());
    EXPECT_EQ(FileDialog_DefaultExtension(nullptr), "");
}

TEST_F(FileDialogs, TheDialogIsAskedWhatTheCallerGave) {
    // Cancelling keeps this test to the request alone; the path that comes back is null.
    WindowFake_ScriptDialog(Cancel());
    EXPECT_EQ(FileDialog_Save("Text files|*.txt|All|*.*", "notes", "/tmp/saves", "Keep it"), nullptr);
    ASSERT_EQ(Dialogs().size(), 1u);
    const WindowDialogRequest& save = Dialogs()[0].request;
    EXPECT_EQ(save.kind, WINDOW_DIALOG_SAVE_FILE);
    EXPECT_EQ(Of(save.filters), (Filters{{"Text files", {"*.txt"}}, {"All", {"*.*"}}}));
    EXPECT_EQ(save.value, "notes");
    EXPECT_EQ(save.folder, "/tmp/saves");
    EXPECT_EQ(save.caption, "Keep it");

    WindowFake_ScriptDialog(Cancel());
    // 300 bytes go in and 259 come out.
    const std::string longName(300, 'n');
    EXPECT_EQ(FileDialog_Open("No bar", longName.c_str(), nullptr, nullptr), nullptr);
    const WindowDialogRequest& open = Dialogs()[1].request;
    EXPECT_EQ(open.kind, WINDOW_DIALOG_OPEN_FILE);
    EXPECT_TRUE(open.filters.empty());
    EXPECT_EQ(open.value, std::string(259, 'n')) << "the name is cut to its buffer";
    EXPECT_EQ(open.folder, "");
    EXPECT_EQ(open.caption, "") << "the back end's own title";

    std::string accents;
    // 150 two-byte characters make 300 bytes. A cut at 259 would split the 130th, so the name
    // stops at 258, after 129 whole ones.
    for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
    WindowFake_ScriptDialog(Cancel());
    EXPECT_EQ(FileDialog_Open("", accents.c_str(), nullptr, nullptr), nullptr);
    EXPECT_EQ(Dialogs()[2].request.value, accents.substr(0, 258)) << "not cut inside a character";
}

TEST_F(FileDialogs, TheChosenPathComesBackWholeAndASavedNameGetsTheDefaultExtension) {
    // 5014 bytes, far longer than the name buffer above, to show that the returned path is not
    // cut. The table keeps a pointer into this string, so it must live as long as the table.
    const std::string deep = "/tmp/" + std::string(5000, 'd') + "/file.dat";
    // A saved name gets the default extension only when its last part has no dot: the dot in the
    // folder x.d does not count, but the leading one of .profile does. Without a usable default
    // nothing is added, and an opened path comes back as chosen.
    struct Case {
        bool save;
        const char* filter;
        WindowDialogAnswer answer;
        const char* expected;  // null: none
    } cases[] = {
        {true, "Text files|*.txt|All|*.*", Ok("/tmp/x/notes"), "/tmp/x/notes.txt"},
        {true, "Text files|*.txt|All|*.*", Ok("/tmp/x/notes.md"), "/tmp/x/notes.md"},
        {true, "Text files|*.txt|All|*.*", Ok("/tmp/x.d/notes"), "/tmp/x.d/notes.txt"},
        {true, "Text files|*.txt|All|*.*", Ok("/tmp/x/.profile"), "/tmp/x/.profile"},
        {true, "No bar", Ok("/tmp/x/notes"), "/tmp/x/notes"},
        {true, "All|*.*", Ok("/tmp/x/notes"), "/tmp/x/notes"},
        {true, "Text files|*.txt", Cancel(), nullptr},
        {false, "Text files|*.txt|All|*.*", Ok("/tmp/x/notes"), "/tmp/x/notes"},
        {false, "Text files|*.txt", Ok("/tmp/\xC3\xA9\xE2\x9C\x93.txt"), "/tmp/\xC3\xA9\xE2\x9C\x93.txt"},
        {false, "", Ok(deep), deep.c_str()},
        {false, "", Cancel(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.text.substr(0, 40));
        WindowFake_ScriptDialog(c.answer, 2);
        const char* got =
            c.save ? FileDialog_Save(c.filter, "", nullptr, nullptr) : FileDialog_Open(c.filter, "", nullptr, nullptr);
        if (c.expected == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            // Must stop the test on null, because the next line builds a string from the pointer.
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::string(got), c.expected);
        }
    }
}

TEST_F(FileDialogs, AFileDialogThatCannotBeShownIsACancel) {
    // No answer is scripted here: with no display both calls give null, just as a cancel does, and
    // the log line is what tells the two apart.
    WindowFake_SetDisplay(false);
    EXPECT_EQ(FileDialog_Open("Text files|*.txt", "", nullptr, nullptr), nullptr);
    EXPECT_EQ(FileDialog_Save("Text files|*.txt", "", nullptr, nullptr), nullptr);
    EXPECT_NE(miniworld::g_Log.find("Dialogs cannot be shown: no display to show it on\n"), std::string::npos);
}

}  // namespace
}  // namespace dialogtest
