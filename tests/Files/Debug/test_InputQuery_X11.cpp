// The dialogs on the real window back end under a private Xvfb: yad shows
// them beside a game booted through the program's start-up, xdotool types
// into them as a player would, and the answers arrive as the game's dialog
// events while its frames step. What yad is started with is read back from
// /proc; screenshots of the dialogs are left in the build folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AssetWriter.h"
#include "Files/Debug/FileDialog.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/IO/Win32/HttpClientRecorder.h"
#include "Files/Object/Object_Async.h"
#include "Platform/Window/sdl/Dialogs.h"
#include "Window/Xvfb.h"
#include "support/RunProgram.h"

namespace {

using Entries = std::map<std::string, std::string>;

// Written into the test game as its display name, so it is the first caption and also the title
// that the tests search for.
constexpr const char* kGameName = "Yad Dialogs";

// One map of texts for each dialog event the listener received, in order of arrival.
std::vector<Entries> g_Events;
// Work for the listener's next step event, so that dialogs are asked from inside a game step as a
// game would ask them.
std::vector<std::function<void()>> g_NextStep;

void OnDialog(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    result.kind = KIND_UNDEFINED;
    // The event's map is turned into texts while the event runs, and the tests compare it after
    // the frame.
    g_Events.push_back(httptest::MapTexts(g_AsyncLoad));
}
void OnStep(CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
    result.kind = KIND_UNDEFINED;
    std::vector<std::function<void()>> now;
    // Taken out before running: a function that queues another one then adds to the emptied list
    // and not to the one being walked, and the new one waits for the next step.
    now.swap(g_NextStep);
    for (auto& f : now) f();
}
// The order matters: SetUp refers to these entries by codeIndex, 0 for the dialog event and 1 for
// the step.
const ZZNameFunction kCode[] = {{"qsl_Object_obj_listener_Other_63", OnDialog},
                                {"qsl_Object_obj_listener_Step_0", OnStep}};

// The visible windows titled exactly title that belong to another program
// (the game's own window may share a title).
std::vector<unsigned long> DialogWindows(const std::string& title) {
    std::vector<unsigned long> ids;
    // The title goes unescaped into a quoted shell command and a search pattern, so it must hold
    // no quote or pattern characters. The leading ^ also keeps a title such as --help from being
    // read as an option of xdotool.
    std::istringstream found(CaptureOutput("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
    for (unsigned long id; found >> id;) {
        // A window without a known process gives no number; strtol then returns 0 and the window
        // is left out.
        const long pid = std::strtol(CaptureOutput("xdotool getwindowpid " + std::to_string(id) + " 2>/dev/null").c_str(),
                                     nullptr, 10);
        if (pid > 0 && pid != getpid()) ids.push_back(id);
    }
    return ids;
}

long PidOf(unsigned long window) {
    return std::strtol(CaptureOutput("xdotool getwindowpid " + std::to_string(window)).c_str(), nullptr, 10);
}

// The process's command line, one element each.
std::vector<std::string> CommandLine(long pid) {
    // /proc separates the arguments with zero bytes, so blanks and line breaks inside one stay
    // intact. For a process that is gone the file does not open and the result is empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> out;
    for (std::string element; std::getline(in, element, '\0');) out.push_back(element);
    return out;
}

// Focuses the dialog, types text (may be empty) and presses keys.
void TypeInto(unsigned long window, const std::string& text, const std::string& keys) {
    const std::string id = std::to_string(window);
    CaptureOutput("xdotool windowfocus --sync " + id + " 2>/dev/null");
    // Gives the dialog time to take the focus before the first key is sent.
    usleep(300 * 1000);
    if (!text.empty()) CaptureOutput("xdotool type --delay 40 '" + text + "' 2>&1");
    CaptureOutput("xdotool key " + keys + " 2>&1");
}

// The picture goes to the current folder. The output is ignored, so a failed screenshot does not
// fail the test.
void Screenshot(const std::string& name) { CaptureOutput("import -window root " + name + " 2>&1"); }

class YadDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both lists are global and would otherwise carry entries over from the test before.
        g_Events.clear();
        g_NextStep.clear();
        assetwriter::AssetWriter w;
        w.header().displayName = kGameName;
        // A single listener object, placed once in the room below, receives both the dialog events
        // and the steps.
        w.AddObject({.name = "obj_listener",
                     .events = {{.type = 7, .subtype = OTHER_ASYNC_DIALOG, .codeIndex = 0},
                                {.type = 3, .subtype = 0, .codeIndex = 1}}});
        w.AddRoom({.name = "rm_dialogs", .width = 320, .height = 240, .speed = 30, .instances = {{.object = 0}}});
        ASSERT_TRUE(realboot::Boot(w.Build(), kCode, 2)) << miniworld::g_Log;
    }
    void TearDown() override { realboot::Shutdown(); }

    // Steps frames until done() or the seconds pass; done() at the end.
    static bool FramesUntil(const std::function<bool()>& done, int seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // done() is called once a round and again at the end, so it must be repeatable. The pause
        // after each frame leaves the other program time to run.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Run_TestRunFrames(1);
            usleep(20 * 1000);
        }
        return done();
    }
    // f has run by the time this returns, so it may refer to the caller's local variables.
    static void InStep(std::function<void()> f) {
        g_NextStep.push_back(std::move(f));
        Run_TestRunFrames(1);
    }
    // Steps frames until a dialog titled title shows; 0 when none does.
    static unsigned long WaitForDialog(const std::string& title) {
        unsigned long window = 0;
        // The result is not needed: window stays 0 when the time runs out.
        FramesUntil([&] {
            const std::vector<unsigned long> ids = DialogWindows(title);
            window = ids.empty() ? 0 : ids.front();
            return window != 0;
        });
        // Its contents drawn before it is looked at or typed into.
        for (int i = 0; i < 25; ++i) Run_TestRunFrames(1), usleep(20 * 1000);
        return window;
    }
};

TEST_F(YadDialogs, AnInputDialogShowsBesideTheRunningGameAndTheTypedTextArrives) {
    EXPECT_STREQ(Dialog_GetCaption(), kGameName);
    int32_t id = -1;
    InStep([&] { id = DialogAsync_GetString(Dialog_GetCaption(), "Your name?", ""); });
    // Taken while the dialog is open, to show below that waiting for it did not hold up the game.
    const int32_t frames = g_Run.stepCounter;
    const unsigned long window = WaitForDialog(kGameName);
    ASSERT_NE(window, 0u) << "no dialog titled with the caption";
    EXPECT_GT(g_Run.stepCounter, frames) << "the game stepped while the dialog was open";
    Screenshot("input_query_x11_input.png");
    EXPECT_TRUE(g_Events.empty());
    TypeInto(window, "hello", "Return");
    ASSERT_TRUE(FramesUntil([] { return !g_Events.empty(); }));
    // "hello" is no number, so the value is 0 while the status reports OK.
    EXPECT_EQ(g_Events[0], (Entries{{"id", std::to_string(id)}, {"result", "hello"}, {"value", "0"}, {"status", "1"}}));
}

TEST_F(YadDialogs, TheLoginsPasswordIsNotOnItsCommandLine) {
    const std::string password = "pw-Secret-4711";
    int32_t id = -1;
    InStep([&] { id = DialogAsync_Login("abc", password.c_str()); });
    const unsigned long window = WaitForDialog("Login");
    ASSERT_NE(window, 0u);
    const std::vector<std::string> argv = CommandLine(PidOf(window));
    ASSERT_FALSE(argv.empty());
    // The first element may be a full path, so only its file name is compared.
    EXPECT_EQ(std::filesystem::path(argv[0]).filename(), "yad");
    // Searches inside each element, so a password joined to an option would be found as well.
    for (const std::string& element : argv) EXPECT_EQ(element.find(password), std::string::npos) << element;
    EXPECT_NE(std::find(argv.begin(), argv.end(), "--form"), argv.end());
    Screenshot("input_query_x11_login.png");
    // The fields hold what the game gave: OK sends them back.
    TypeInto(window, "", "Return");
    ASSERT_TRUE(FramesUntil([] { return !g_Events.empty(); }));
    // The password comes back although it was not on the command line, so the dialog received it
    // another way.
    EXPECT_EQ(g_Events[0],
              (Entries{{"id", std::to_string(id)}, {"username", "abc"}, {"password", password}, {"status", "4"}}));
    EXPECT_EQ(miniworld::g_Log.find(password), std::string::npos);
}

TEST_F(YadDialogs, ACaptionLikeAnOptionAndATextLikeMarkupShowAsText) {
    // yad's own complaints go to standard error, which its child inherits.
    char path[] = "/tmp/quill-yad-stderr-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    // Flushed before the switch, so that text already waiting goes to the real standard error and
    // not into the file.
    std::fflush(stderr);
    // A copy of the real standard error, needed to put it back after the dialog has been answered.
    const int saved = dup(2);
    dup2(file, 2);
    Dialog_SetCaption("--help");
    int32_t id = -1;
    InStep([&] { id = DialogAsync_Message(Dialog_GetCaption(), "<b>&"); });
    const unsigned long window = WaitForDialog("--help");
    // Kept as a flag and not asserted here: a failed ASSERT leaves the test at once, and standard
    // error would stay redirected.
    bool shown = window != 0;
    std::vector<std::string> argv;
    if (shown) {
        argv = CommandLine(PidOf(window));
        Screenshot("input_query_x11_message.png");
        TypeInto(window, "", "Return");
    }
    const bool answered = FramesUntil([] { return !g_Events.empty(); });
    std::fflush(stderr);
    // Restored before the first assertion about the dialog, so that failure reports are visible
    // again.
    dup2(saved, 2);
    close(saved);
    std::ifstream in(path);
    const std::string complaints((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    close(file);
    unlink(path);

    ASSERT_TRUE(shown) << "no dialog titled --help: the caption became an option";
    // Each text must be a single element joined to its option by "=", which keeps "--help" a
    // title.
    for (const char* element : {"--title=--help", "--text=<b>&", "--no-markup"})
        EXPECT_NE(std::find(argv.begin(), argv.end(), element), argv.end()) << element;
    EXPECT_EQ(complaints.find("markup"), std::string::npos) << complaints;
    ASSERT_TRUE(answered);
    EXPECT_EQ(g_Events[0], (Entries{{"id", std::to_string(id)}, {"status", "1"}}));
}

TEST_F(YadDialogs, ASaveDialogTypedIntoGivesThePathWithTheDefaultExtension) {
    char pattern[] = "/tmp/quill-save-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    // The dialog is modal: the player types while the game waits in it.
    std::thread player([] {
        std::vector<unsigned long> ids;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while ((ids = DialogWindows("Save here")).empty() && std::chrono::steady_clock::now() < deadline)
            usleep(100 * 1000);
        if (ids.empty()) return;
        usleep(700 * 1000);
        Screenshot("input_query_x11_save.png");
        TypeInto(ids.front(), "notes", "ctrl+Return");
    });
    const char* chosen = FileDialog_Save("Text files|*.txt|All|*.*", "", folder.c_str(), "Save here");
    // Joined before any ASSERT can leave the test: destroying a thread that was not joined ends
    // the whole program.
    player.join();
    std::filesystem::remove_all(folder);
    ASSERT_NE(chosen, nullptr);
    // Only "notes" was typed; the extension comes from the first filter, *.txt.
    EXPECT_EQ(std::string(chosen), folder + "/notes.txt");
}

TEST_F(YadDialogs, WithoutTheHelperProgramADialogAnswersCancelAndSaysWhy) {
    // Copied into a string, because the pointer from getenv may no longer hold after setenv.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    char empty[] = "/tmp/quill-nopath-XXXXXX";
    ASSERT_NE(mkdtemp(empty), nullptr);
    // The search path is one empty folder, so yad cannot be found.
    setenv("PATH", empty, 1);
    int32_t id = -1;
    InStep([&] { id = DialogAsync_GetString("C", "m", ""); });
    // Put back straight after the asking step, so that the checks and the later tests find their
    // programs again.
    setenv("PATH", path.c_str(), 1);
    rmdir(empty);
    // Five seconds are enough, since no dialog has to appear or be typed into.
    ASSERT_TRUE(FramesUntil([] { return !g_Events.empty(); }, 5));
    EXPECT_EQ(g_Events[0], (Entries{{"id", std::to_string(id)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    EXPECT_NE(miniworld::g_Log.find("Dialogs cannot be shown: cannot start yad: No such file or directory\n"),
              std::string::npos)
        << miniworld::g_Log;
}

// Needs no game or window: it only compares the argument list built from a request.
TEST(YadArguments, EveryTextIsOneOptionElementAndThePasswordIsLeftOut) {
    WindowDialogRequest login;
    login.kind = WINDOW_DIALOG_LOGIN;
    login.caption = "Login";
    login.value = "me";
    login.password = "secret";
    login.width = 300, login.height = 130;
    // Neither the name nor the password appears among the arguments; the fields are only labelled
    // here.
    EXPECT_EQ(Dialogs_Arguments(login),
              (std::vector<std::string>{"yad", "--title=Login", "--no-markup", "--center", "--width=300",
                                        "--height=130", "--form", "--field=Username", "--field=Password:H",
                                        "--cycle-read", "--separator=\n"}));

    WindowDialogRequest input;
    input.kind = WINDOW_DIALOG_INPUT;
    input.caption = "--version";
    // Holds a backslash followed by n, a lone carriage return and a return with line feed. The
    // backslash is doubled so that it shows as typed, and each kind of line end becomes one
    // newline.
    input.text = "a\\nb\rc\r\nd --text=x";
    // The default goes to --entry-text with its backslash single, unlike the text above.
    input.value = "--default \\n";
    EXPECT_EQ(Dialogs_Arguments(input),
              (std::vector<std::string>{"yad", "--title=--version", "--no-markup", "--center", "--entry",
                                        "--text=a\\\\nb\nc\nd --text=x", "--entry-text=--default \\n"}));

    WindowDialogRequest question;
    question.kind = WINDOW_DIALOG_QUESTION;
    question.text = "Sure?";
    // Without a caption the title is empty but still given, and without a size no width or height
    // is passed. The buttons carry the exit codes 0 for Yes and 1 for No.
    EXPECT_EQ(Dialogs_Arguments(question), (std::vector<std::string>{"yad", "--title=", "--no-markup", "--center",
                                                                      "--text=Sure?", "--button=Yes:0",
                                                                      "--button=No:1"}));

    WindowDialogRequest save;
    // Without a caption this kind has the title "Save As". The folder and the name are joined with
    // a slash, and the ";" between two patterns becomes a blank.
    save.kind = WINDOW_DIALOG_SAVE_FILE;
    save.value = "notes";
    save.folder = "/tmp/a folder";
    save.filters = FileDialog_Filters("Text files|*.txt|Pictures|*.png;*.jpg");
    EXPECT_EQ(Dialogs_Arguments(save),
              (std::vector<std::string>{"yad", "--title=Save As", "--no-markup", "--center", "--file", "--save",
                                        "--confirm-overwrite", "--filename=/tmp/a folder/notes",
                                        "--file-filter=Text files | *.txt", "--file-filter=Pictures | *.png *.jpg"}));

    WindowDialogRequest open;
    open.kind = WINDOW_DIALOG_OPEN_FILE;
    open.caption = "Pick";
    // A request without folder, name or filters adds no option for them, and --save belongs to the
    // saving kind alone.
    EXPECT_EQ(Dialogs_Arguments(open),
              (std::vector<std::string>{"yad", "--title=Pick", "--no-markup", "--center", "--file"}));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    // The Xvfb environment is registered before this call, so it is set up ahead of the first
    // test. GoogleTest owns and deletes it.
    return RUN_ALL_TESTS();
}
