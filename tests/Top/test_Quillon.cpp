// Error reporting and consoles: the report block, the dialog text, fatal and
// non-fatal paths, -headless, -output, and the fatal path of ZZError in a
// separate process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"
#include "Platform/Window/test/WindowFake.h"
#include "Top/Quillon.h"
#include "support/MiniWorld.h"

namespace {

// The horizontal rules of a report, 92 characters each.
const std::string kHashes(92, '#');
const std::string kDashes(92, '-');

// The report for the helper's error: step event of obj_test, line 12.
std::string StepReport(const std::string& message, const std::string& chain) {
    // Two spaces follow "of" because the report writes "of " and the event name itself begins with
    // a space. The chain comes after the dashed rule and may be empty.
    return kHashes + "\nFATAL ERROR in\naction number 1\nof  Step Event0\nfor object obj_test:\n\n\n" + message + "\n" +
           kHashes + "\n" + kDashes + "\n" + chain;
}
const char* kMessage = "Variable obj_test.hp not set before reading it.";

// Unique per process: ctest runs the tests of this program side by side.
std::string TempPath(const char* name) { return ::testing::TempDir() + std::to_string(getpid()) + "_" + name; }

// A file that cannot be opened reads as an empty string, so a log that was never written compares
// equal to "".
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One finished run of the helper. The exit code is -1 when it did not exit normally, for example
// when a signal ended it.
struct RunResult {
    int exitCode;
    std::string out;
    std::string err;
};

RunResult RunHelper(const std::string& args) {
    std::string errPath = TempPath("helper_err.txt");
    // popen captures standard output only, so standard error is sent to a file of its own and the
    // two streams can be compared separately.
    std::string command = std::string(ERROR_HELPER) + " " + args + " 2>" + errPath;
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // pclose waits for the helper to end, so its error file is complete when it is read on the
    // next line.
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errPath)};
}

TEST(FatalErrorProcess, PrintsTheReportAndExitsWithCodeOne) {
    RunResult r = RunHelper("");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "ERROR!!! :: " + StepReport(kMessage, "called from - qsl_Object_obj_test_Step_0 (line 12)\n") + "\n");
    // The last line is written by the helper's exit handler, so it also shows that the fatal path
    // runs such handlers before the process ends.
    EXPECT_EQ(r.err, "FATAL ERROR: " + std::string(kMessage) + "\ndialogs=1\n");
}

TEST(FatalErrorProcess, CallChainListsTheInnermostFrameFirst) {
    RunResult r = RunHelper("-nested");
    EXPECT_EQ(r.exitCode, 1);
    // The script's frame was entered last and is listed first, each frame with its own line
    // number. The title still names the step event, because the script call does not change the
    // event context.
    EXPECT_EQ(r.out, "ERROR!!! :: " +
                         StepReport(kMessage,
                                    "called from - qsl_Script_scr_fail (line 3)\n"
                                    "called from - qsl_Object_obj_test_Step_0 (line 12)\n") +
                         "\n");
}

TEST(FatalErrorProcess, HeadlessSaysOnlyTheMessageOnStderrAndOutputFileGetsTheLog) {
    std::string log = TempPath("quill_error_output.txt");
    std::remove(log.c_str());
    {
        std::ofstream keep(log);
        // Text that is already in the file must survive, which shows that the log is appended to
        // and not truncated.
        keep << "earlier line\n";
    }
    RunResult r = RunHelper("-headless -output " + log);
    EXPECT_EQ(r.exitCode, 1);
    // Headless silences standard output and the dialog, but the full report still goes to the log
    // file and the short message to standard error.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "FATAL ERROR: " + std::string(kMessage) + "\ndialogs=0\n");
    EXPECT_EQ(ReadFile(log), "earlier line\nERROR!!! :: " +
                                 StepReport(kMessage, "called from - qsl_Object_obj_test_Step_0 (line 12)\n") + "\n");
    std::remove(log.c_str());
}

// ------------------------------------------------------------- in process

void StepEventName(int32_t type, int32_t subtype, char* out, int size) {
    // Other event types leave the buffer as it was given.
    if (type == 3) std::snprintf(out, size, " Step Event%d", subtype);
}

// Counts how often the error code asked for the game to end; SetUp sets it back to 0.
int g_endRequests = 0;
void EndGame() { ++g_endRequests; }

// Error reporting keeps its state in globals, so SetUp points the output console at a private log
// and installs known hooks, and TearDown returns everything to defaults. Each test is also a leak
// check, since the bytes in use must come back to their starting value.
class ErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before anything else, so whatever the set-up or the test allocates is measured
        // against it.
        bytes_ = MemoryManager::BytesInUse();
        log_ = TempPath("quill_error_test_log.txt");
        std::remove(log_.c_str());
        WindowFake_Reset();
        Console_SetQuiet(true);
        Console_SetOutputLogFile(log_.c_str());
        Error_SetEventNameFunction(StepEventName);
        Error_SetEventContext(3, 0, "obj_test");
        ErrorHooks hooks{};
        hooks.endGameAfterError = EndGame;
        Error_SetHooks(hooks);
        g_endRequests = 0;
    }
    void TearDown() override {
        Error_ClearEndedOnError();
        Error_SetSilent(false);
        Error_SetDialogsEnabled(true);
        Error_SetAllErrorsFatal(false);
        Error_SetHooks(ErrorHooks{});
        Error_SetEventContext(0, 0, nullptr);
        Error_SetShaderContext(nullptr, false);
        Console_SetOutputLogFile(nullptr);
        Console_SetQuiet(false);
        // The last report outlives the call that recorded it, so it is dropped here, before the
        // byte count is compared.
        RefCountedString::Release(g_pLastError);
        g_pLastError = nullptr;
        g_ErrorOccurred = false;
        g_ZZErrorMuted = false;
        WindowFake_Reset();
        std::remove(log_.c_str());
        EXPECT_EQ(MemoryManager::BytesInUse(), bytes_);
    }
    // Gives an empty string when no error has been recorded.
    std::string LastError() const { return g_pLastError ? g_pLastError->text : ""; }
    int64_t bytes_ = 0;
    std::string log_;
};

TEST_F(ErrorTest, SecondFatalErrorIsNotShownLoggedOrRecorded) {
    StackTraceFrame frame("qsl_Object_obj_test_Step_0");
    frame.line = 12;
    Error_Report("first", true);
    std::string expected = StepReport("first", "called from - qsl_Object_obj_test_Step_0 (line 12)\n");
    EXPECT_EQ(LastError(), expected);
    EXPECT_TRUE(Error_EndedOnError());
    EXPECT_EQ(g_endRequests, 1);
    ASSERT_EQ(WindowFake_Calls().size(), 1u);
    // A fatal error offers no way to carry on.
    EXPECT_FALSE(WindowFake_Calls()[0].allowIgnore);
    // Once a fatal error has ended the game, Error_Report and Error_Show both do nothing: the
    // record, the dialog count, the end requests and the log all stay as the first error left
    // them.
    Error_Report("second", true);
    Error_Show("third", false);
    EXPECT_EQ(LastError(), expected);
    EXPECT_EQ(WindowFake_Calls().size(), 1u);
    EXPECT_EQ(g_endRequests, 1);
    EXPECT_EQ(ReadFile(log_), "ERROR!!! :: " + expected + "\n");
}

TEST_F(ErrorTest, NonFatalIgnoreContinuesAndAbortEnds) {
    WindowFake_SetErrorDialogAnswer(0);  // Ignore
    Error_Report("soft", false);
    ASSERT_EQ(WindowFake_Calls().size(), 1u);
    EXPECT_TRUE(WindowFake_Calls()[0].allowIgnore);
    EXPECT_FALSE(Error_EndedOnError());
    // The error is remembered even though the user chose to go on; only the end of the game is
    // avoided.
    EXPECT_TRUE(g_ErrorOccurred);
    // No StackTraceFrame is alive in this test, so the report stops after the dashed rule with no
    // call chain.
    std::string soft = kHashes + "\nERROR in\naction number 1\nof  Step Event0\nfor object obj_test:\n\n\nsoft\n" +
                       kHashes + "\n" + kDashes + "\n";
    EXPECT_EQ(LastError(), soft);
    EXPECT_EQ(g_endRequests, 0);

    WindowFake_SetErrorDialogAnswer(1);  // Abort
    // Choosing Abort on a non-fatal error ends the game as a fatal one would, with one end
    // request.
    Error_Report("soft again", false);
    EXPECT_TRUE(Error_EndedOnError());
    EXPECT_EQ(g_endRequests, 1);
}

TEST_F(ErrorTest, SilentOrDialogsOffOnlyLogAndRecord) {
    // Each pass switches off one thing: 0 is silent mode, 1 the dialogs, 2 the display. The ended
    // flag is cleared first, because a set one would suppress the error altogether.
    for (int mode = 0; mode < 3; ++mode) {
        Error_ClearEndedOnError();
        Error_SetSilent(mode == 0);
        Error_SetDialogsEnabled(mode != 1);
        WindowFake_SetDisplay(mode != 2);  // no display: the log alone
        Error_Show("quiet", false);
        EXPECT_TRUE(WindowFake_Calls().empty()) << mode;
        // Error_Show records the text as it stands; the title, rules and chain are added by
        // Error_Report.
        EXPECT_EQ(LastError(), "quiet");
        EXPECT_FALSE(Error_EndedOnError());
    }
    EXPECT_EQ(ReadFile(log_), "ERROR!!! :: quiet\nERROR!!! :: quiet\nERROR!!! :: quiet\n");
}

TEST_F(ErrorTest, AllErrorsFatalOptionAndMutedErrors) {
    Error_SetSilent(true);
    g_ZZErrorMuted = true;  // recorded, but not written to the output console
    Error_SetAllErrorsFatal(true);
    // Passed as non-fatal, yet it ends the game because of the option set above.
    Error_Show("made fatal", false);
    EXPECT_TRUE(Error_EndedOnError());
    EXPECT_EQ(LastError(), "made fatal");
    EXPECT_EQ(ReadFile(log_), "");
}

TEST_F(ErrorTest, TimelineAndShaderReports) {
    Error_SetSilent(true);
    // Type 100000 selects the time line title. The subtype, 30, is then the time step and the name
    // is that of the time line.
    Error_SetEventContext(100000, 30, "tl_intro");
    Error_Report("boom", false);
    EXPECT_EQ(LastError(), kHashes + "\nERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\nboom\n" +
                               kHashes + "\n" + kDashes + "\n");
    Error_SetEventContext(-1, 0, nullptr);
    // The flag picks the stage: true gives a Fragment Shader title, false a Vertex Shader one.
    Error_SetShaderContext("sh_glow", true);
    Error_Report("bad token", true);
    EXPECT_EQ(LastError(),
              kHashes + "\nFATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nbad token\n\n" +
                  kHashes + "\n" + kDashes + "\n");
}

// Type -1 is also what event dispatch restores after an event when none runs
// around it: only a shader compilation's context gives the shader title, and
// a later event context ends that one.
TEST_F(ErrorTest, AnErrorOutsideAnyEventIsNotTitledAsAShaderCompilation) {
    Error_SetSilent(true);
    const std::string outside = kHashes + "\nERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\n";
    // An empty name here and a null one further down must both be printed as <undefined>.
    Error_SetEventContext(-1, -1, "");
    Error_Report("outside", false);
    EXPECT_EQ(LastError(), outside + "outside" + "\n" + kHashes + "\n" + kDashes + "\n");
    Error_SetShaderContext("sh_glow", false);
    Error_Report("bad token", false);
    // Searching with rfind from position 0 can match only at the start, so this is a prefix test.
    // The title says FATAL although the error was reported as non-fatal.
    EXPECT_EQ(LastError().rfind(kHashes + "\nFATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n", 0), 0u)
        << LastError();
    Error_SetEventContext(-1, -1, nullptr);  // the compilation is over
    Error_Report("after", false);
    EXPECT_EQ(LastError(), outside + "after" + "\n" + kHashes + "\n" + kDashes + "\n");
}

// The same in a running game: the creation code of a room instance runs
// after the instance's create event, outside any event, and reports an error.
TEST(ErrorTitleInAGame, CreationCodeAfterAnEventIsNotTitledAsAShaderCompilation) {
    // The code table and link data are shared by the tests using MiniWorld, so they are reset
    // before the world is built.
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    // The creation code uses slot 1 and the create event slot 0, which stays null, so the reported
    // text can only come from the creation code.
    miniworld::g_Code[1] = [](CInstance*, CInstance*) { Error_Report("from creation code", false); };
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    w.AddRoom({.name = "rm_a", .instances = {{.x = 1, .y = 1, .object = 0, .creationCode = 1}}});
    miniworld::MiniWorld world;
    ASSERT_TRUE(world.Boot({"prog", "-noerrors"}));
    ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    ASSERT_NE(g_pLastError, nullptr);
    // Copied out, because the recorded string is released before the test ends.
    const std::string report = g_pLastError->text;
    EXPECT_EQ(report.find("Shader compilation"), std::string::npos) << report;
    EXPECT_EQ(report.rfind(kHashes + "\nERROR in\naction number 1\nof <Unknown Event>\nfor object <undefined>:\n\n\n"
                                     "from creation code\n",
                           0),
              0u)
        << report;
    world.Stop();
    // This test does not use the ErrorTest fixture, so it has to clear the error globals itself.
    RefCountedString::Release(g_pLastError);
    g_pLastError = nullptr;
    g_ErrorOccurred = false;
    // The program's error seams, which start-up installed, give way to the
    // defaults the other tests of this program start from.
    Error_SetReportSink(nullptr);
    Error_SetLoadReport(nullptr);
    Error_SetHooks(ErrorHooks{});
}

TEST_F(ErrorTest, ReportOfAnyLengthIsBounded) {
    Error_SetSilent(true);
    std::string huge(200000, 'z');
    Error_Report(huge.c_str(), false);
    std::string last = LastError();
    // The 200000 characters are cut to fit the message buffer, but the opening and closing rules
    // checked below must survive the cut.
    EXPECT_LT(last.size(), 32u * 1024 + 400);  // the message buffer plus rules and chain
    EXPECT_GT(last.size(), 30000u);
    EXPECT_EQ(last.substr(0, kHashes.size() + 1), kHashes + "\n");
    EXPECT_EQ(last.substr(last.size() - kDashes.size() - 1), kDashes + "\n");
}

TEST_F(ErrorTest, DialogTextUsesCrLfAndSevenSpacesPerTab) {
    // CR LF, LF CR, a lone LF and a lone CR each become one CR LF, while two LFs in a row stay two
    // line ends. The text opens with a line break and a rule of 43 underscores. The caller owns
    // the returned block and frees it with MEM_FREE.
    char* text = ErrorDialog_BuildText("a\tb\nc\r\nd\n\re\rf\n\ng");
    EXPECT_EQ(std::string(text), "\r\n" + std::string(43, '_') + "\r\na       b\r\nc\r\nd\r\ne\r\nf\r\n\r\ng");
    MEM_FREE(text);
    // Tabs widen the text past twice its length plus 256 bytes.
    std::string tabs(1000, '\t');
    text = ErrorDialog_BuildText(tabs.c_str());
    // Two bytes of line break, 43 underscores, two more bytes, then 1000 tabs of seven spaces:
    // 7047 in all, against 2256 for twice the length plus 256.
    EXPECT_EQ(std::string(text).size(), 2 + 43 + 2 + 7000u);
    MEM_FREE(text);

    WindowFake_SetErrorDialogAnswer(0);
    Error_Show("x\ty", false);
    ASSERT_EQ(WindowFake_Calls().size(), 1u);
    EXPECT_EQ(WindowFake_Calls()[0].text, "\r\n" + std::string(43, '_') + "\r\nx       y");
}

bool g_connected = true;
std::string g_heldText;
bool Connected() { return g_connected; }
// Keeps a copy of the text for the test to compare after the call has returned.
void Hold(const char* text) { g_heldText = text; }

TEST_F(ErrorTest, ConnectedDebuggerTakesTheErrorInsteadOfTheDialog) {
    ErrorHooks hooks{};
    hooks.debuggerConnected = Connected;
    hooks.debuggerHoldOnError = Hold;
    Error_SetHooks(hooks);
    Error_Show("paused", false);
    EXPECT_TRUE(WindowFake_Calls().empty());
    // The debugger receives the same prepared text a dialog would show, with the rule on top.
    EXPECT_EQ(g_heldText, "\r\n" + std::string(43, '_') + "\r\npaused");
    EXPECT_FALSE(Error_EndedOnError());
}

TEST_F(ErrorTest, ConsolesAppendToTheirOwnLogAndCutAt4096) {
    std::string debugLog = TempPath("quill_debug_log.txt");
    std::remove(debugLog.c_str());
    Console_SetDebugLogFile(debugLog.c_str());
    g_pDebugConsole->Output("step %d\n", 1);
    // A null format writes nothing, as the debug log checked below holds only the first line.
    g_pDebugConsole->Output(nullptr);
    std::string big(5000, 'q');
    g_pOutputConsole->Output("%s", big.c_str());
    EXPECT_EQ(ReadFile(debugLog), "step 1\n");
    // The 4096-byte limit includes the terminating zero, so 4095 of the 5000 characters arrive.
    // The debug console's text is not among them, since each console has its own file.
    EXPECT_EQ(ReadFile(log_), std::string(4095, 'q'));
    Console_SetDebugLogFile(nullptr);
    std::remove(debugLog.c_str());
}

TEST(ErrStreamConsole, GrowsPastItsFirstBlock) {
    int64_t bytes = MemoryManager::BytesInUse();
    {
        TErrStreamConsole console;
        std::string piece(10000, 'k');
        for (int i = 0; i < 15; ++i) console.Output("%s", piece.c_str());
        EXPECT_EQ(console.Length(), 150000);
        // Fifteen pieces of 10000 must read back as one unbroken string, so the text is kept whole
        // while the buffer grows.
        EXPECT_EQ(std::string(console.Text()), std::string(150000, 'k'));
        console.Output("%s", std::string(20000, 'm').c_str());  // one message is cut to 16 KB
        // The cut is made per message and not on the total: 16384 bytes less the terminating zero
        // are added to the 150000 already there.
        EXPECT_EQ(console.Length(), 150000 + 16383);
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
}

// The box start-up installs, followed by a report of what the window layer
// was asked to show (on stderr, the stream a death test reads).
MemoryMessageBoxFn g_startupBox = nullptr;
// Stands in for the start-up box inside the child process. It calls the real one first and then
// prints the recorded calls, since the parent sees only the child's exit code and standard error.
void BoxThenReport(const char* text, const char* caption) {
    g_startupBox(text, caption);
    for (const WindowFakeCall& call : WindowFake_Calls()) {
        std::fprintf(stderr, "box[%s|%s|%d]\n", call.caption.c_str(), call.text.c_str(), call.topMost);
    }
    std::fprintf(stderr, "boxes=%zu\n", WindowFake_Calls().size());
}

TEST(OutOfMemoryBox, GoesThroughTheWindowLayerUnlessSilent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    WindowFake_Reset();
    Error_InstallOutOfMemoryBox();  // as start-up does
    // Saved before the children replace the box with BoxThenReport, which calls it through this
    // pointer.
    g_startupBox = Memory_GetMessageBox();
    ASSERT_NE(g_startupBox, nullptr);
    // The child must show exactly one topmost box and then exit with 255. Its box setting is lost
    // with the process and does not reach the parent.
    EXPECT_EXIT(
        {
            Memory_SetMessageBox(BoxThenReport);
            OutOfMemoryHandler(1234);
        },
        ::testing::ExitedWithCode(255), "box\\[Fatal Memory Error\\|Out of Memory!\\|1\\]\nboxes=1");
    // The pattern is anchored at the start, so no box line may come before the count of 0. Silent
    // mode is set only in the child.
    EXPECT_EXIT(
        {
            Memory_SetMessageBox(BoxThenReport);
            Error_SetSilent(true);
            OutOfMemoryHandler(1);
        },
        ::testing::ExitedWithCode(255), "^boxes=0");
}

// A failed allocation in an engine booted with -headless, as the program
// boots it: the consoles are silent, yet the line reaches standard output,
// and standard error when that is another file. Each row hands one of the two
// to the stream the death test reads and sends the other to /dev/null.
TEST(OutOfMemory, UnderHeadlessTheLineReachesStandardOutputAndStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One stream is watched per pass, so a line that reached only the other one cannot make the
    // test pass.
    for (int watched : {STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(watched == STDOUT_FILENO ? "standard output" : "standard error");
        // Standard error is duplicated first, because the redirections would otherwise lose the
        // stream the parent reads. The watched descriptor then points at that copy and the other
        // at /dev/null. A failed boot exits with 3, so it cannot pass for the expected 255. The
        // request is 3 times 2 to the 31st, 6442450944 bytes, and needs a 64-bit constant to be
        // written without overflow.
        EXPECT_EXIT(
            {
                miniworld::MiniWorld world;
                if (!world.Boot({"quillrun", "-headless"})) std::_Exit(3);
                const int capture = dup(STDERR_FILENO);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, watched == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO);
                dup2(capture, watched);
                MEM_ALLOC(int64_t{3} << 31);
            },
            ::testing::ExitedWithCode(255), "Out of Memory allocating 6442450944 bytes\n");
    }
}

}  // namespace

TEST(LoadReport, GoesToTheInstalledReportElseToTheSinkAsNonFatal) {
    // Static, because the sinks are plain function pointers: lambdas without captures can reach
    // static variables but not ordinary locals.
    static std::vector<std::pair<std::string, bool>> sunk;
    static std::string loaded;
    Error_SetReportSink([](const char* text, bool fatal) { sunk.emplace_back(text, fatal); });
    Runner_ReportFatal("chunk %s damaged", "OBJT");
    ASSERT_EQ(sunk.size(), 1u);
    // Despite the function's name, the sink gets the formatted message flagged as non-fatal.
    EXPECT_EQ(sunk[0], std::make_pair(std::string("chunk OBJT damaged"), false));
    Error_SetLoadReport([](const char* text) { loaded = text; });
    Runner_ReportFatal("code index %d", 7);
    EXPECT_EQ(loaded, "code index 7");
    EXPECT_EQ(sunk.size(), 1u) << "the installed load report takes it alone";
    // Both seams are process-wide and go back to null, so later tests do not write into these
    // variables.
    Error_SetLoadReport(nullptr);
    Error_SetReportSink(nullptr);
}
