// File safety of the program entry: an '@' move never replaces what is already
// at its target, and a command-line token longer than the kept length refuses
// the command line instead of being cut into the name of another file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileSafetyGuard.h"
#include "Win32/QuillonM.h"
#include "support/RunProgram.h"

namespace {

using EntrySafetyTest = GuardedSandboxTest;

// Runs the program entry over args; the exit code and what went to stderr.
int RunEntry(std::vector<std::string> args, std::string* err) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    const int code = WinMain(static_cast<int>(argv.size()), argv.data());
    *err = testing::internal::GetCapturedStderr();
    return code;
}

}  // namespace

TEST_F(EntrySafetyTest, AtMoveNeverReplacesItsTarget) {
    mkdir((game + "/a").c_str(), 0755);
    WriteText(game + "/a/file", "old");
    WriteText(game + "/a@file", "new");
    mkdir((game + "/a/folder").c_str(), 0755);
    WriteText(game + "/a@folder", "onto a folder");
    WriteText(other + "/x", "outside");
    symlink((other + "/x").c_str(), (game + "/a/link").c_str());
    WriteText(game + "/a@link", "onto a link");
    MakeFifo(game + "/a/fifo");
    WriteText(game + "/a@fifo", "onto a fifo");
    WriteText(game + "/a@free", "moves");

    const struct {
        const char* name;
        const char* target;
    } refused[] = {{"a@file", "a/file"}, {"a@folder", "a/folder"}, {"a@link", "a/link"}, {"a@fifo", "a/fifo"}};
    testing::internal::CaptureStderr();
    for (const auto& c : refused) EXPECT_FALSE(MoveAtFile(c.name)) << c.name;
    MoveAtFiles();  // the start-up walk refuses them the same way
    const std::string err = testing::internal::GetCapturedStderr();
    for (const auto& c : refused) {
        EXPECT_TRUE(Exists(game + "/" + c.name)) << c.name;  // left where it was
        EXPECT_NE(err.find(std::string("Not moving '") + c.name + "': a file of the target name already exists"),
                  std::string::npos)
            << err;
    }
    EXPECT_EQ(ReadText(game + "/a/file"), "old");
    struct stat st;
    ASSERT_EQ(lstat((game + "/a/folder").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(lstat((game + "/a/link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadText(other + "/x"), "outside");
    ASSERT_EQ(lstat((game + "/a/fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A free target is still moved.
    EXPECT_EQ(ReadText(game + "/a/free"), "moves");
    EXPECT_FALSE(Exists(game + "/a@free"));
}

// The cut 4095 bytes of the over-long -game value below name an existing file:
// leading slashes do not change a path, so the name is that file's path padded
// at the front, with more bytes after it.
TEST_F(EntrySafetyTest, OverLongTokenRefusesTheCommandLine) {
    const std::string victim = other + "/victim.win";
    WriteText(victim, "FORM");
    const std::string cut = std::string(kMaxTokenBytes - victim.size(), '/') + victim;
    ASSERT_EQ(cut.size(), static_cast<size_t>(kMaxTokenBytes));
    const std::string overLong = cut + ".extra";
    const std::string exact(kMaxTokenBytes, 'g');

    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"-game value", {"prog", "-game", overLong}},
        {"-game value, quoted in one argument", {"prog", "-game", "\"" + overLong + "\""}},
        {"-exit value", {"prog", "-game", "g.win", "-exit", overLong}},
        {"a token before the options", {"prog", overLong, "-noaudio", "-game", "g.win"}},
        {"the program path", {overLong, "-noaudio"}},
    };
    for (const auto& c : cases) {
        Runner_ResetForTests();
        g_CommandLineOptions.headless = true;
        std::string err;
        EXPECT_EQ(RunEntry(c.args, &err), 1) << c.what;
        EXPECT_NE(err.find("Command-line argument refused"), std::string::npos) << c.what << ": " << err;
        const char* data = Runner_GetDataFileName();
        EXPECT_TRUE(data == nullptr || std::string(data).find("victim") == std::string::npos) << c.what;
        EXPECT_EQ(Runner_GetExitPath(), nullptr) << c.what;
        EXPECT_FALSE(g_CommandLineOptions.audioOff) << c.what;  // nothing applied
        EXPECT_EQ(CommandLineTokens_Count(), 0) << c.what;
    }

    // The text form and the token walk refuse the same way.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ParseCommandLine(("-noaudio -game \"" + overLong + "\"").c_str()));
    EXPECT_EQ(Runner_GetDataFileName(), nullptr);
    EXPECT_FALSE(g_CommandLineOptions.audioOff);
    CommandLineTokens_Clear();
    const std::string text = overLong + " next";
    int pos = NextCommandLineToken(0, text.c_str());
    EXPECT_STREQ(CommandLineTokenBuffer(), "");
    EXPECT_EQ(CommandLineTokens_Count(), 0);
    pos = NextCommandLineToken(pos, text.c_str());
    EXPECT_STREQ(CommandLineTokenBuffer(), "next");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Command-line argument refused"), std::string::npos);

    // The longest kept token is taken whole; argument splitting for a started
    // program keeps any length whole.
    EXPECT_TRUE(ParseCommandLine(("-game " + exact).c_str()));
    EXPECT_EQ(std::string(Runner_GetDataFileName()), exact);
    EXPECT_EQ(SplitCommandLine(("a " + overLong).c_str()), (std::vector<std::string>{"a", overLong}));
}

// The program itself: an over-long -game value and a FIFO named as the data
// file each end the process with a failure code and the reason on stderr. The
// run is killed after a time limit, so a reader that blocks fails the test.
TEST_F(EntrySafetyTest, ProgramRefusesOverLongNamesAndFifoDataFiles) {
    const std::string program = std::string("timeout -s KILL 8 ") + QUILLRUN_DATA;
    RunResult longName = RunProgram(program, "-headless -game " + game + "/" + std::string(kMaxTokenBytes, 'n'));
    EXPECT_EQ(longName.code, 1) << longName.out;
    EXPECT_NE(longName.out.find("Command-line argument refused"), std::string::npos) << longName.out;

    MakeFifo(game + "/fifo.win");
    RunResult fifo = RunProgram(program, "-headless -game " + game + "/fifo.win");
    EXPECT_EQ(fifo.code, 1) << fifo.out;
    EXPECT_NE(fifo.out.find("Unable to find game!!"), std::string::npos) << fifo.out;

    // A FIFO named "data.win" beside a copy of the program is not taken for
    // the data file (nor waited on): no game is found.
    const std::string copy = other + "/quillrun-data";
    ASSERT_EQ(std::system(("cp '" + std::string(QUILLRUN_DATA) + "' '" + copy + "'").c_str()), 0);
    MakeFifo(other + "/data.win");
    RunResult beside = RunProgram("timeout -s KILL 8 " + copy, "-headless");
    EXPECT_EQ(beside.code, 1) << beside.out;
}
