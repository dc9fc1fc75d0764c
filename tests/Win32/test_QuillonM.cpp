/*
 * Tests for the command-line parser, the restart loop and the '@' file mover. They drive
 * process-wide state: ParseCommandLine fills one token table and the global options, the data file
 * name and exit path carry over between parses, and WinMain calls the runner through replaceable
 * hooks. Because that state outlives a test, the parser tests run in a fixture that resets it on
 * both sides. The loop and file tests use a sandbox fixture instead, since they touch the current
 * folder and the environment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Files/IO/Win32/SandboxFixture.h"
#include "Files/Base/Common.h"
#include "Win32/QuillonM.h"

namespace {

// Copies the tokens out of the shared table, so a recorded list stays as it was when a later parse
// replaces the table.
std::vector<std::string> Tokens() {
    std::vector<std::string> t;
    for (int i = 0; i < CommandLineTokens_Count(); ++i) t.emplace_back(CommandLineTokens_Get(i));
    return t;
}

class EntryTest : public ::testing::Test {
  protected:
    // Resetting before as well as after means a test does not depend on what another fixture's
    // test left in the globals.
    void SetUp() override { Runner_ResetForTests(); }
    void TearDown() override { Runner_ResetForTests(); }
};

}  // namespace

TEST_F(EntryTest, TokenizerFollowsQuotingRules) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A quote switches quoting on or off in the middle of a token and is itself dropped, so d"e
    // f"g gives the single token "de fg". Control bytes such as \x01 separate tokens like spaces,
    // but bytes from 0x80 up belong to the token, even where char is signed and they compare below
    // a space.
    const Case cases[] = {
        {"a \"b c\" d\"e f\"g", {"a", "b c", "de fg"}},
        {"  \t\x01prog\r\n-game \"C:\\My Games\\x.win\"  ", {"prog", "-game", "C:\\My Games\\x.win"}},
        {"\"\" x", {"", "x"}},
        {"\"open quote runs to the end", {"open quote runs to the end"}},
        {"a\\\"b c\\\"", {"a\\b c\\"}},  // no escape character
        {"caf\xc3\xa9 \xe6\x97\xa5", {"caf\xc3\xa9", "\xe6\x97\xa5"}},
        {"", {}},
        {"   ", {}},
    };
    // The table filler and the splitter that returns a list must agree on each case.
    for (const Case& c : cases) {
        ParseCommandLine(c.text);
        EXPECT_EQ(Tokens(), c.tokens) << c.text;
        EXPECT_EQ(SplitCommandLine(c.text), c.tokens) << c.text;
    }
    // Token by token, with the position after each.
    const char* text = "ab  \"c d\"";
    CommandLineTokens_Clear();
    // The position returned is where the token stopped: 2, the first space after "ab". The next
    // call starts there and skips both spaces itself.
    int pos = NextCommandLineToken(0, text);
    EXPECT_STREQ(CommandLineTokenBuffer(), "ab");
    EXPECT_EQ(pos, 2);
    pos = NextCommandLineToken(pos, text);
    EXPECT_STREQ(CommandLineTokenBuffer(), "c d");
    // At the end of the text the buffer is emptied and nothing is added, so three calls leave a
    // count of 2.
    pos = NextCommandLineToken(pos, text);
    EXPECT_STREQ(CommandLineTokenBuffer(), "");
    EXPECT_EQ(CommandLineTokens_Count(), 2);
    EXPECT_EQ(CommandLineTokens_Get(2), nullptr);
    EXPECT_EQ(CommandLineTokens_Get(-1), nullptr);
    // Null keeps the previous tokens, unlike the empty text in the cases above, which clears them.
    ParseCommandLine(static_cast<const char*>(nullptr));  // does nothing
    EXPECT_EQ(CommandLineTokens_Count(), 2);
}

TEST_F(EntryTest, TokenTableLimits) {
    std::string text;
    // Tokens beyond the table's size are dropped from the end; the earlier ones keep their places,
    // t99 at index 99.
    for (int i = 0; i < 150; ++i) text += "t" + std::to_string(i) + " ";
    ParseCommandLine(text.c_str());
    ASSERT_EQ(CommandLineTokens_Count(), kMaxCommandLineTokens);
    EXPECT_STREQ(CommandLineTokens_Get(99), "t99");

    // An over-long token is never cut: the command line holding it is refused.
    const std::string longToken(5000, 'x');
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ParseCommandLine((longToken + " -noaudio").c_str()));
    EXPECT_EQ(CommandLineTokens_Count(), 0);
    // The refusal covers the whole line: the valid -noaudio after the long token has no effect
    // either.
    EXPECT_FALSE(g_CommandLineOptions.audioOff);
    std::vector<std::string> args(120, "-software");
    args[0] = longToken;
    EXPECT_FALSE(ParseCommandLine(args));
    EXPECT_EQ(CommandLineTokens_Count(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Command-line argument refused"), std::string::npos);

    // The limit is inclusive. The 120 arguments also overflow the table, but too many tokens only
    // shortens the list and the parse still succeeds, while one token too long makes it fail.
    args[0] = std::string(kMaxTokenBytes, 'x');  // the longest kept token
    EXPECT_TRUE(ParseCommandLine(args));
    EXPECT_EQ(CommandLineTokens_Count(), kMaxCommandLineTokens);
    EXPECT_EQ(std::string(CommandLineTokens_Get(0)).size(), static_cast<size_t>(kMaxTokenBytes));
}

TEST_F(EntryTest, OptionsTakeTheirArguments) {
    ParseCommandLine(
        "prog -game \"my game.win\" -exit back.win -record rec.bin -playback play.bin -output out.txt "
        "-debugoutput dbg.txt -sleepmargin 3 -multivb -compresstextures -manualvsync -trace -ext -oldexec "
        "-inawindow -noerrors -steam -intel -vanillaGFX -networkdebug -audiodebug -dir d -headless -profiledump");
    const CommandLineOptions& o = g_CommandLineOptions;
    EXPECT_STREQ(Runner_GetDataFileName(), "my game.win");
    EXPECT_STREQ(Runner_GetExitPath(), "back.win");
    EXPECT_TRUE(o.inputRecording);
    EXPECT_EQ(o.recordFile, "rec.bin");
    EXPECT_TRUE(o.inputPlayback);
    EXPECT_EQ(o.playbackFile, "play.bin");
    EXPECT_EQ(o.outputFile, "out.txt");
    EXPECT_EQ(o.debugOutputFile, "dbg.txt");
    EXPECT_EQ(g_SleepMargin, 3);
    EXPECT_TRUE(o.sleepMarginFromCommandLine);
    // Whether a method was named is kept apart from which one, so an explicit -multivb can be told
    // from the default even though both leave singleVertexBuffer false.
    EXPECT_TRUE(o.vertexBufferMethodGiven);
    EXPECT_FALSE(o.singleVertexBuffer);
    EXPECT_TRUE(o.compressTextures && o.manualVsync && o.byteCodeTrace && o.extensionCallsSuppressed);
    EXPECT_FALSE(o.codeExecutionEnabled);
    EXPECT_TRUE(o.windowedOverride && o.store && o.adapterWorkarounds && o.noAdapterCheck && o.networkDebug);
    EXPECT_FALSE(o.errorDialogsShown);
    EXPECT_EQ(o.debugOverlayFlags, 0x10);
    EXPECT_EQ(o.dir, "d");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.profileDumpFile, "");  // last token: empty name, 0 frames
    EXPECT_EQ(o.profileDumpInterval, 0);
    ParseCommandLine("-profiledump p.txt 250 -Headless");
    EXPECT_EQ(g_CommandLineOptions.profileDumpFile, "p.txt");
    EXPECT_EQ(g_CommandLineOptions.profileDumpInterval, 250);
}

TEST_F(EntryTest, DebugIsIgnoredOnceAGameIsKnown) {
    // Options act from left to right: -game has already named a file when -debug is reached. In
    // the reverse order below -debug takes effect.
    ParseCommandLine("-game x.win -debug");
    EXPECT_EQ(g_CommandLineOptions.debugOverlayFlags, 0);
    // The file name outlives a parse; without clearing it the next -debug would be ignored as
    // well.
    Runner_SetDataFileName(nullptr);
    ParseCommandLine("-debug -game x.win");
    EXPECT_EQ(g_CommandLineOptions.debugOverlayFlags, 2);
    // A data.win found beside the program counts as known, and -game replaces it.
    Runner_SetDataFileName("/prog/data.win");
    ParseCommandLine("-debug -game other.win");
    EXPECT_EQ(g_CommandLineOptions.debugOverlayFlags, 0);
    EXPECT_STREQ(Runner_GetDataFileName(), "other.win");
}

TEST_F(EntryTest, LaunchSchemeGivesTheWord) {
    // Two slashes after the colon and one at the end are each optional, and all four combinations
    // give the same word.
    for (const char* token : {"qlplayer://word/", "qlplayer:word", "qlplayer://word", "qlplayer:word/"}) {
        ParseCommandLine(std::vector<std::string>{"prog", token});
        EXPECT_STREQ(Runner_GetLaunchArgument(), "word") << token;
    }
}

TEST_F(EntryTest, SecondParseKeepsOnlyTheKeptOptions) {
    // Of these, -software, -noerrors and -sleepmargin hold through the next parse; the others fall
    // back to their defaults.
    ParseCommandLine("-debug -noaudio -software -ext -inawindow -oldexec -record r -noerrors -sleepmargin 4");
    ASSERT_EQ(g_CommandLineOptions.debugOverlayFlags, 2);
    ParseCommandLine(std::vector<std::string>{"-game", "next.win"});
    const CommandLineOptions& o = g_CommandLineOptions;
    EXPECT_EQ(o.debugOverlayFlags, 0);
    EXPECT_FALSE(o.audioOff);
    EXPECT_FALSE(o.extensionCallsSuppressed);
    EXPECT_FALSE(o.windowedOverride);
    EXPECT_TRUE(o.codeExecutionEnabled);
    EXPECT_FALSE(o.inputRecording);
    EXPECT_TRUE(o.softwareVertexProcessing);
    EXPECT_FALSE(o.errorDialogsShown);
    EXPECT_EQ(g_SleepMargin, 4);
    EXPECT_EQ(Tokens(), (std::vector<std::string>{"-game", "next.win"}));
}

TEST_F(EntryTest, ASwitchedGamesSaveFolderSurvivesItsHeaderPass) {
    const char* old = getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/xdg", 1);
    Runner_SetProjectName("First");
    EXPECT_STREQ(GetSavePrePend(), "/xdg/First/");
    // The second field is the save folder for the new game. It must win over the folder that
    // SetProjectName would otherwise build from the name, here /xdg/Second/.
    Runner_RequestGameSwitch({"/games/two.win", "/saves/two/", ""});
    RunnerGameSwitch();
    Runner_SetProjectName("Second");  // the switched game's header pass
    EXPECT_STREQ(GetSavePrePend(), "/saves/two/");
    // Back through -exit the folder follows the project name again.
    Runner_SetExitPath("/games/one.win");
    // No new request was made, so this switch goes to the exit path and drops the folder given by
    // the earlier request.
    RunnerGameSwitch();
    Runner_SetProjectName("One");
    EXPECT_STREQ(GetSavePrePend(), "/xdg/One/");
    if (old) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(EntryTest, AGameOptionWithoutItsFileIsNoted) {
    ParseCommandLine(std::vector<std::string>{"prog", "-game"});
    EXPECT_TRUE(g_CommandLineOptions.gameArgumentMissing);
    ParseCommandLine(std::vector<std::string>{"prog", "-game", "x.win"});
    EXPECT_FALSE(g_CommandLineOptions.gameArgumentMissing);
    EXPECT_STREQ(Runner_GetDataFileName(), "x.win");
}

namespace {

// A fake runner: each pass runs two frames; the first pass asks to switch.
int g_Passes, g_Frames, g_FramesThisPass;
std::vector<std::vector<std::string>> g_PassTokens;
std::vector<std::string> g_PassSavePrefix;

bool FakeInit() {
    g_PassTokens.push_back(Tokens());
    ++g_Passes;
    // FakeRunning compares this count with 2, so without the reset the passes after the first
    // would run no frames.
    g_FramesThisPass = 0;
    return true;
}
bool FakeRunning() { return g_FramesThisPass < 2; }
void FakeFrame() {
    ++g_Frames;
    ++g_FramesThisPass;
}
void FakeShutdown() {
    // Recorded before the request below, so the entry is the prefix this pass ran with.
    g_PassSavePrefix.push_back(GetSavePrePend());
    // Only the first pass asks; a request from each pass would keep the loop going for ever. The
    // second pass returns through -exit, and the third has neither a request nor an exit path, so
    // WinMain returns.
    if (g_Passes == 1)
        Runner_RequestGameSwitch({"/games/with \"quotes\" and spaces.win", "/saves/two/", "/games/first.win"});
}

}  // namespace

using LoopTest = SandboxTest;  // the loop moves '@' files of the current folder: a temporary one

TEST_F(LoopTest, RestartLoopSwitchesGamesWithAnArgumentVector) {
    g_Passes = g_Frames = 0;
    g_PassTokens.clear();
    g_PassSavePrefix.clear();
    g_RunnerHooks.initSubsystems = FakeInit;
    g_RunnerHooks.isRunning = FakeRunning;
    g_RunnerHooks.runFrame = FakeFrame;
    g_RunnerHooks.shutdownSubsystems = FakeShutdown;
    g_CommandLineOptions.headless = true;
    // Named strings, because argv needs writable characters that live as long as the call.
    std::string prog = "prog", software = "-software";
    char* argv[] = {prog.data(), software.data()};
    testing::internal::CaptureStdout();
    EXPECT_EQ(WinMain(2, argv), 0);
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_Passes, 3);  // first game, switched game, back through -exit
    EXPECT_EQ(g_Frames, 6);
    EXPECT_EQ(g_PassTokens[0], (std::vector<std::string>{"prog", "-software"}));
    // The path must arrive as one unchanged token. Passed as text, its inner quotes would only
    // switch quoting off and on, giving /games/with quotes and spaces.win, a different file.
    EXPECT_EQ(g_PassTokens[1], (std::vector<std::string>{"-game", "/games/with \"quotes\" and spaces.win", "-exit",
                                                         "/games/first.win"}));
    EXPECT_EQ(g_PassTokens[2], (std::vector<std::string>{"-game", "/games/first.win"}));
    EXPECT_EQ(g_PassSavePrefix[1], "/saves/two/");
    EXPECT_TRUE(g_CommandLineOptions.softwareVertexProcessing);  // kept through both restarts
    EXPECT_FALSE(Runner_LaunchedFromPlayer());
    EXPECT_FALSE(Runner_IsFirstPass());
    // The printed line puts plain quotes round the path without escaping those inside, so it is
    // for reading and would not parse back to the same path.
    EXPECT_NE(printed.find("-game \"/games/with \"quotes\" and spaces.win\" -exit \"/games/first.win\""),
              std::string::npos);
}

TEST_F(LoopTest, NoGameWithoutDisplayEndsWithCodeOne) {
    Runner_SetDataFileName(nullptr);
    std::string prog = "prog", headless = "-headless";
    char* argv[] = {prog.data(), headless.data()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMain(2, argv), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No game found"), std::string::npos);
    // The token table holds each token once.
    EXPECT_EQ(CommandLineTokens_Count(), 2);
}

using AtFileTest = SandboxTest;

TEST_F(AtFileTest, MovesAtFilesIntoFoldersInsideTheWorkingFolder) {
    // Each '@' stands for a folder separator, and missing folders are made: this one ends as
    // one/two/three.
    WriteText(game + "/one@two@three", "3");
    WriteText(game + "/a@b", "b");
    WriteText(game + "/.hidden@x", "h");
    // Split at '@', these names contain an empty part, "." or "..", and must stay where they are;
    // "..@esc" would otherwise land outside the working folder.
    for (const char* bad : {"@lead", "dbl@@x", "..@esc", ".@dot", "trail@", "x@..@y"}) WriteText(game + "/" + bad, "x");
    symlink(other.c_str(), (game + "/lnk").c_str());
    WriteText(game + "/lnk@f", "f");
    WriteText(game + "/ro@f", "r");
    // A rename needs write permission on the folder, not on the file, so the read-only file stays
    // only because the mover looks at its mode.
    chmod((game + "/ro@f").c_str(), 0444);
    MoveAtFiles();
    EXPECT_EQ(ReadText(game + "/one/two/three"), "3");
    EXPECT_EQ(ReadText(game + "/a/b"), "b");
    EXPECT_FALSE(Exists(game + "/a@b"));
    EXPECT_TRUE(Exists(game + "/.hidden@x"));
    EXPECT_FALSE(Exists(game + "/.hidden"));
    for (const char* bad : {"@lead", "dbl@@x", "..@esc", ".@dot", "trail@", "x@..@y"}) {
        EXPECT_TRUE(Exists(game + "/" + bad)) << bad;
    }
    EXPECT_FALSE(Exists(root + "/esc"));
    EXPECT_TRUE(Exists(game + "/lnk@f"));  // a link on the way is not followed
    EXPECT_FALSE(Exists(other + "/f"));
    EXPECT_TRUE(Exists(game + "/ro@f"));
    EXPECT_FALSE(MoveAtFile("sub/x@y"));
    EXPECT_FALSE(MoveAtFile(nullptr));
}

TEST_F(AtFileTest, SavePrefixFollowsTheDataFolder) {
    EXPECT_EQ(std::string(GetSavePrePend()), data + "/proj/");
    const char* home = getenv("HOME");
    const std::string oldHome = home ? home : "";
    // Without XDG_DATA_HOME the prefix falls back to .local/share under HOME.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", root.c_str(), 1);
    Runner_SetProjectName("My Game");
    EXPECT_EQ(std::string(GetSavePrePend()), root + "/.local/share/My Game/");
    // A relative XDG_DATA_HOME counts as unset, so the HOME fallback still applies.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    Runner_SetProjectName("g");
    EXPECT_EQ(std::string(GetSavePrePend()), root + "/.local/share/g/");
    Runner_SetProjectName("");
    EXPECT_STREQ(GetSavePrePend(), "");
    setenv("HOME", oldHome.c_str(), 1);
    // Each slash, dot and backslash here becomes one underscore, so the four characters between a
    // and b give four and the name cannot climb out of its folder.
    EXPECT_EQ(SanitiseSaveFolderName("a/..\\b"), "a____b");
    EXPECT_STREQ(GetGameDirectory(), (game + "/").c_str());
}
