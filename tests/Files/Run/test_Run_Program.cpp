// The real programs over blocks written by the asset writer: the start-up log
// in order, frames run until the game ends itself, and -headless.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "AssetWriter.h"
#include "support/RunProgram.h"

namespace {

// Builds small game files with the asset writer, runs the real programs on them as child
// processes, and judges each run by its exit code and its text. The fixture gives each test a
// fresh temporary directory, so a test writes its blocks there, passes the path after -game and
// reads a RunResult back. Events and scripts hold only a code index: the demo program has compiled
// functions for the indices 0 to 6 used here, while the data program serves for games without code
// and for the errors that missing code causes. Expected log lines are matched by position, so
// their order counts as well as their presence.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. The resulting path goes unquoted into command lines and must
        // therefore stay free of spaces.
        char pattern[] = "/tmp/quill-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // An object whose create event (code 0) sets a speed and whose step
    // event (code 1) ends the game once the instance has moved far enough;
    // the room runs at 60 frames per second.
    std::string WriteDemo() {
        assetwriter::AssetWriter w;
        w.header().projectName = "Demo";
        // Type 0 is the create event and type 3 the step event. The codeIndex values select
        // functions compiled into the demo program, so they must change together with that
        // program.
        w.AddObject({.name = "obj_mover",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 3, .subtype = 0, .codeIndex = 1}}});
        // The start x of 10 is the first value the test expects in the log. The expected values
        // rise by 3 a step, so 43 is reached after eleven steps (10 + 11 * 3).
        w.AddRoom({.name = "rm_first", .speed = 60, .instances = {{.x = 10, .y = 20, .object = 0}}});
        std::string path = dir_ + "/demo.win";
        w.WriteFile(path);
        return path;
    }
    std::string dir_;
};

TEST_F(ProgramTest, TheDemoLogsItsStartUpRunsItsFramesAndEndsItself) {
    RunResult r = RunProgram(QUILLRUN_DEMO, "-game " + WriteDemo());
    ASSERT_EQ(r.code, 0) << r.out;
    size_t at = 0;
    // Other lines may stand between these, as x=16 to x=37 do between x=13 and x=40. The closing
    // newline in most entries keeps a longer line from matching, such as "StartGame() - DONE" for
    // "StartGame()".
    for (const char* s : {"Zuzu Games Runner v1.0(999)[r32908]",
                          "RunnerLoadGame() - ",
                          "Get Resolution\n",
                          "Create Window\n",
                          "Init Graphics\n",
                          "IO Init\n",
                          "Splash!\n",
                          "Do The Work\n",
                          "LoadGameData()\n",
                          "PrepareGame()\n",
                          "Object_Prepare() \n",
                          "Room_Prepare() \n",
                          "Finished PrepareGame() \n",
                          "Run_Start\n",
                          "StartGame()\n",
                          "StartGame() - DONE\n",
                          "Entering main loop.\n",
                          "x=10\n",
                          "x=13\n",
                          "x=40\n",
                          "x=43\n"}) {
        size_t found = r.out.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << r.out;
        // Searching on from one character past the start of this match enforces the order. The
        // assertion above must return first on a miss, because npos + 1 wraps to 0 and would
        // restart the search at the top.
        at = found + 1;
    }
    // 46 would be the next step after 43, so its absence shows that the game ended itself on time.
    EXPECT_EQ(r.out.find("x=46"), std::string::npos) << r.out;
}

TEST_F(ProgramTest, HeadlessEndsAfterTheFirstRoomsCreation) {
    // The data-file program itself, over a game with no code at all.
    assetwriter::AssetWriter w;
    // With no events the object needs no compiled code, which lets the data program load this
    // game.
    w.AddObject({.name = "obj_still"});
    w.AddRoom({.name = "rm_first", .instances = {{.x = 1, .y = 2, .object = 0}}});
    w.WriteFile(dir_ + "/still.win");
    const std::string log = dir_ + "/debug.log";
    // Standard output stays empty under -headless, so the log is sent to a file, which is the only
    // place the start-up lines can be checked.
    RunResult r = RunProgram(QUILLRUN_DATA, "-headless -debugoutput " + log + " -game " + dir_ + "/still.win");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");  // -headless prints nothing
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    // This check also proves that the log was written: an absent or empty file would satisfy the
    // next check by itself.
    EXPECT_NE(text.str().find("StartGame()\n"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("StartGame() - DONE"), std::string::npos) << text.str();
}

// The demo's wiring game: a script named like the built-in room_goto_next
// (code 2), and an object whose create event (code 3) calls it by its
// reference, writes and reads a global through its slot and reads a variable
// no code sets, and whose step event (code 4) counts the global up and ends
// the game at 43.
assetwriter::AssetWriter WiringGame(bool unsetReadsFail) {
    assetwriter::AssetWriter w;
    w.header().projectName = "Wiring";
    // As the first script added it has index 0, which gives the id 100000 that the wiring test
    // expects in the log.
    w.AddScript({.name = "room_goto_next", .codeIndex = 2});
    w.AddObject({.name = "obj_wiring",
                 .events = {{.type = 0, .subtype = 0, .codeIndex = 3}, {.type = 3, .subtype = 0, .codeIndex = 4}}});
    w.AddRoom({.name = "rm_wiring", .speed = 60, .instances = {{.x = 0, .y = 0, .object = 0}}});
    if (unsetReadsFail) w.options().flags |= assetwriter::optionflag::kUnsetVariableIsError;
    // The writer is returned instead of finished bytes, so a caller can still damage the header or
    // the chunks before it calls Build or WriteFile.
    return w;
}

// Checks that the lines occur in this order, with any text between them. A miss returns from this
// helper only, so the caller's later checks still run.
void ExpectInOrder(const std::string& out, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* s : lines) {
        size_t found = out.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << out;
        at = found + 1;
    }
}

TEST_F(ProgramTest, CompiledCodeReachesScriptsGlobalsAndUnsetReadsThroughTheProgramsStartUp) {
    struct Case {
        bool unsetReadsFail;
        const char* unsetLine;
    };
    // With the flag set the unset read reports ok=0, and without it the read gives 0.0 and ok=1.
    // In both cases the run must go on to the counter lines, so a failed read may not end the
    // game.
    for (const Case c : {Case{true, "unset=12345678.9 ok=0\n"}, Case{false, "unset=0.0 ok=1\n"}}) {
        SCOPED_TRACE(c.unsetLine);
        const std::string path = dir_ + "/wiring.win";
        WiringGame(c.unsetReadsFail).WriteFile(path);
        RunResult r = RunProgram(QUILLRUN_DEMO, "-noerrors -game " + path);
        EXPECT_EQ(r.code, 0) << r.out;
        // The script hides the built-in of its name: id 100000 + script 0.
        ExpectInOrder(
            r.out, {"script ran\n", "call=7 id=100000\n", "global=41\n", c.unsetLine, "counter=42\n", "counter=43\n"});
        EXPECT_EQ(r.out.find("counter=44"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("ERROR"), std::string::npos) << r.out;
    }
}

TEST_F(ProgramTest, AGameThatCannotStartSaysWhyAndFails) {
    // Each game, run under -headless (which silences both consoles), must end
    // with a non-zero code and its reason on standard error.
    struct Case {
        const char* what;
        // A function and not ready bytes, so each block is built only when its case runs, under
        // that case's trace.
        std::function<std::vector<uint8_t>()> block;
        const char* program;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty room order",
         [] {
             auto w = WiringGame(false);
             w.header().roomOrder = std::vector<uint32_t>{};
             return w.Build();
         },
         QUILLRUN_DEMO, "its room order is empty"},
        {"room order naming no room",
         [] {
             auto w = WiringGame(false);
             // The game has one room, index 0, so 3 names nothing. A later case uses the same
             // block to check the detailed message, "room 3 of 1".
             w.header().roomOrder = std::vector<uint32_t>{3};
             return w.Build();
         },
         QUILLRUN_DEMO, "Failed to load the game"},
        {"no GEN8",
         [] {
             auto w = WiringGame(false);
             w.OmitChunk("GEN8");
             return w.Build();
         },
         QUILLRUN_DEMO, "it has no GEN8 header"},
        {"an 8-byte FORM", [] { return std::vector<uint8_t>{'F', 'O', 'R', 'M', 0, 0, 0, 0}; }, QUILLRUN_DEMO,
         "it has no GEN8 header"},
        {"a script without compiled code", [] { return WiringGame(false).Build(); }, QUILLRUN_DATA,
         "COMPILATION ERROR in Script: room_goto_next"},
        {"an object event without compiled code",
         [] {
             assetwriter::AssetWriter w;
             w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
             // The room holds no instance of obj_a, so the event would never run: the error has to
             // come from preparing the game.
             w.AddRoom({.name = "rm_a"});
             return w.Build();
         },
         QUILLRUN_DATA, "Failed to compile the actions in the objects."},
        {"a timeline moment without compiled code",
         [] {
             assetwriter::AssetWriter w;
             w.AddTimeline({.name = "tl_a", .moments = {{.step = 1, .codeIndex = 0}}});
             w.AddRoom({.name = "rm_a"});
             return w.Build();
         },
         QUILLRUN_DATA, "Failed to compile the actions in the time lines."},
        {"an unknown chunk",
         [] {
             auto w = WiringGame(false);
             w.AddRawChunk("ZZZZ", {0, 0, 0, 0});
             return w.Build();
         },
         QUILLRUN_DEMO, "Failed to load the game"},
        {"an unknown chunk, named",
         [] {
             auto w = WiringGame(false);
             // The message gives the chunk's name and its size in bytes, hence ZZZZ:4 for these
             // four bytes.
             w.AddRawChunk("ZZZZ", {0, 0, 0, 0});
             return w.Build();
         },
         QUILLRUN_DEMO, "unknown Chunk ZZZZ:4"},
        {"a damaged chunk",
         [] {
             auto w = WiringGame(false);
             w.AddRawChunk("OBJT", {5, 0, 0, 0});  // five entries, no offsets
             return w.Build();
         },
         QUILLRUN_DEMO, "Damaged Chunk OBJT:4"},
        {"a room order naming no room, named",
         [] {
             auto w = WiringGame(false);
             w.header().roomOrder = std::vector<uint32_t>{3};
             return w.Build();
         },
         QUILLRUN_DEMO, "Room order names room 3 of 1"},
        {"a FORM whose length word is not its size",
         [] {
             std::vector<uint8_t> b = WiringGame(false).Build();
             // One extra byte after the image makes the file one byte longer than its length word
             // accounts for.
             b.push_back(0);
             return b;
         },
         QUILLRUN_DEMO, "The game data is not a whole FORM image"},
        {"a damaged header chunk",
         [] {
             auto w = WiringGame(false);
             w.AddRawChunk("GEN8", {0, 15, 0, 0});
             return w.Build();
         },
         QUILLRUN_DEMO, "Damaged Chunk GEN8:4"},
        {"a room's creation code without compiled code",
         [] {
             assetwriter::AssetWriter w;
             // Index 9 has no function in the demo program. The message must name both the room
             // and the index.
             w.AddRoom({.name = "rm_a", .creationCode = 9});
             return w.Build();
         },
         QUILLRUN_DEMO, "COMPILATION ERROR in Room: rm_a\ncode index 9 of its creation code"},
        {"an instance's creation code without compiled code",
         [] {
             assetwriter::AssetWriter w;
             w.AddObject({.name = "obj_a"});
             // The id is set explicitly so that the expected message can name instance 100005.
             w.AddRoom({.name = "rm_a", .instances = {{.object = 0, .id = 100005, .creationCode = 9}}});
             return w.Build();
         },
         QUILLRUN_DEMO, "COMPILATION ERROR in Room: rm_a\ncode index 9 of the creation code of instance 100005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_ + "/bad.win";
        const std::vector<uint8_t> bytes = c.block();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        for (const char* headless : {"-headless ", ""}) {
            SCOPED_TRACE(headless);
            RunResult r = RunProgram(c.program, std::string(headless) + "-noerrors -game " + path);
            EXPECT_NE(r.code, 0) << r.out;
            EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
            // Run without -headless the output holds the debug log too; the
            // reason must also reach stderr.
            RunResult errOnly =
                RunProgram(c.program, std::string(headless) + "-noerrors -game " + path + " 2>&1 >/dev/null | cat");
            EXPECT_NE(errOnly.out.find(c.reason), std::string::npos) << errOnly.out;
        }
    }
}

TEST_F(ProgramTest, AFatalRunTimeErrorEndsWithItsMessageOnStderr) {
    // A fatal error raised by compiled code, and one reported by a built-in
    // (room_goto_next past the last room, through the demo's function
    // reference): the process ends with 1 and says the message on stderr,
    // with and without -headless.
    struct Case {
        const char* what;
        assetwriter::Object object;
        const char* line;
    };
    const Case cases[] = {
        {"compiled code's error",
         {.name = "obj_fail", .events = {{.type = 0, .subtype = 0, .codeIndex = 5}}},
         "FATAL ERROR: demo fatal error\n"},
        {"a built-in's error",
         {.name = "obj_wiring", .events = {{.type = 0, .subtype = 0, .codeIndex = 3}}},
         "FATAL ERROR: Moving to next room after the last room.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        assetwriter::AssetWriter w;
        w.AddObject(c.object);
        w.AddRoom({.name = "rm_only", .instances = {{.x = 0, .y = 0, .object = 0}}});
        const std::string path = dir_ + "/fail.win";
        w.WriteFile(path);
        for (const char* headless : {"-headless ", ""}) {
            SCOPED_TRACE(headless);
            RunResult errOnly = RunProgramErrors(QUILLRUN_DEMO, std::string(headless) + "-noerrors -game " + path);
            // Exactly 1 is required here, whereas the start-up failures above need only a non-zero
            // code.
            EXPECT_EQ(errOnly.code, 1) << errOnly.out;
            EXPECT_NE(errOnly.out.find(c.line), std::string::npos) << errOnly.out;
        }
    }
}

TEST_F(ProgramTest, TheProgramWithoutAGameSaysWhyAndFails) {
    // A copy in a folder of its own: the build puts the game's data.win beside the program itself.
    const std::string alone = dir_ + "/quillrun-data";
    std::filesystem::copy_file(QUILLRUN_DATA, alone);
    RunResult none = RunProgram(alone, "-headless");
    EXPECT_NE(none.code, 0) << none.out;
    EXPECT_NE(none.out.find("No game to run"), std::string::npos) << none.out;

    // Here -game is the last argument and has no value after it, which must give a message of its
    // own and not the "No game to run" one.
    RunResult missing = RunProgram(alone, "-headless -game");
    EXPECT_NE(missing.code, 0) << missing.out;
    EXPECT_NE(missing.out.find("-game needs the name of a data file"), std::string::npos) << missing.out;
}

TEST_F(ProgramTest, AFatalErrorUnderExitRunsTheNamedGameWithTheLatchClear) {
    assetwriter::AssetWriter a;
    a.header().projectName = "First";
    a.AddObject({.name = "obj_fail", .events = {{.type = 0, .subtype = 0, .codeIndex = 5}}});
    a.AddRoom({.name = "rm_a", .instances = {{.x = 0, .y = 0, .object = 0}}});
    a.WriteFile(dir_ + "/a.win");
    assetwriter::AssetWriter b;
    b.header().projectName = "Second";
    // Code 6 logs the latch as the second game sees it. The value 0 there shows that the first
    // game's fatal error did not carry over.
    b.AddObject({.name = "obj_back", .events = {{.type = 0, .subtype = 0, .codeIndex = 6}}});
    b.AddRoom({.name = "rm_b", .instances = {{.x = 0, .y = 0, .object = 0}}});
    b.WriteFile(dir_ + "/b.win");

    RunResult r = RunProgram(QUILLRUN_DEMO, "-noerrors -game " + dir_ + "/a.win -exit " + dir_ + "/b.win");
    EXPECT_EQ(r.code, 0) << r.out;
    // Since RunnerLoadGame must follow the error text, it is the load of the second game that
    // matches and not the one at start-up.
    ExpectInOrder(r.out, {"fail latch=0\n", "demo fatal error", "RunnerLoadGame() - ", "b.win", "back latch=0\n"});

    // Without a game to return to, the same error ends the process with 1.
    RunResult alone = RunProgram(QUILLRUN_DEMO, "-noerrors -game " + dir_ + "/a.win");
    EXPECT_EQ(alone.code, 1) << alone.out;
    EXPECT_NE(alone.out.find("demo fatal error"), std::string::npos) << alone.out;
    EXPECT_EQ(alone.out.find("back latch"), std::string::npos) << alone.out;
}

}  // namespace
