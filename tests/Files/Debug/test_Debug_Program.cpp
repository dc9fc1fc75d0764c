// The remote debugger of the real program: quillrun-data -headless with the
// debugger and its start-up wait, driven by the Python client over
// 127.0.0.1 (login from the file, refusals, the structure reply, batches,
// unknown commands, damaged packets, a breakpoint by handle + offset, pause
// and run inside a long byte-code run); and the game's own block answering
// the structure request through quillrun.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AssetWriter.h"
#include "ByteCodeAssembler.h"
#include "Files/Networking/NetTestSupport.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

// The create event computes a deadline 8 s ahead (line 1) and spins until
// the timer passes it (line 2): a long run inside byte code.
constexpr char kTimer[] = R"(.line 1
call.i get_timer 0
bp:
push.d 8000000
add.d.v
pop.v.v global.deadline
.line 2
loop:
call.i get_timer 0
push.g.v global.deadline
set.v.v 1
bt @loop
.line 3
exit.i)";

class DebuggerProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-debugger-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Starts program in the background with the debugger on port; the
    // client runs with args; returns the client's output and sets code_ to
    // the program's exit code.
    std::string Drive(const std::string& program, const std::string& options, const std::string& clientArgs) {
        const int32_t port = nettest::FreePort();
        // The login file lies in the game's folder of the save area.
        const std::string login = "$(ls " + save_.root() + "/*/debugger.login 2>/dev/null | head -n 1)";
        // Bounded: a program left waiting for its debugger ends all the same.
        const std::string command = "timeout 90 " + program + " -headless -debugger " + std::to_string(port) + " -debuggerwait " +
                                    options + " -output " + dir_ + "/output.log -debugoutput " + dir_ +
                                    "/debug.log > " + dir_ + "/program.txt 2>&1; echo $? > " + dir_ + "/code.txt";
        // The client waits for the login file before it connects.
        const std::string client = "for i in $(seq 400); do [ -n \"" + login + "\" ] && break; sleep 0.05; done; " +
                                   support::Python() + " " + support::SourceDir() +
                                   "/tests/Files/Debug/debugclient.py " + clientArgs + " \"" + login + "\"";
        const std::string out = CaptureOutput("(" + command + ") & " + client + " 2>&1; wait");
        std::ifstream in(dir_ + "/code.txt");
        code_ = -1;
        in >> code_;
        return out;
    }
    // What the program printed, and its two console logs.
    std::string ProgramOutput() const {
        std::stringstream text;
        for (const char* name : {"/program.txt", "/output.log", "/debug.log"}) {
            std::ifstream in(dir_ + name);
            text << "---- " << name << "\n" << in.rdbuf();
        }
        return text.str();
    }
    static std::string Failures(const std::string& out) {
        std::istringstream in(out);
        std::string failures;
        bool done = false;
        for (std::string line; std::getline(in, line);) {
            if (line == "done") done = true;
            else if (line.rfind("ok ", 0) != 0) failures += line + "\n";
        }
        return done ? failures : failures + "no done line\n";
    }

    support::TempSaveArea save_;
    std::string dir_;
    std::string game_ = "DebugTimer";
    int code_ = -1;
};

TEST_F(DebuggerProgram, TheClientDrivesTheDataFileProgram) {
    assetwriter::AssetWriter w;
    w.header().projectName = game_;
    w.byteCode().globals = {"deadline"};
    w.AddObject({.name = "obj_timer", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    w.AddRoom({.name = "rm_first", .speed = 60, .instances = {{.x = 10, .y = 20, .object = 0}}});
    w.AddCode({.name = "obj_timer_Create", .text = kTimer,
               .source = "deadline = get_timer() + 8000000;\nwhile (get_timer() < deadline) {}\nexit;\n"});
    w.WriteFile(dir_ + "/game.win");
    w.WriteDebugFile(dir_ + "/game.zzdebug");
    const auto body = assetwriter::AssembleBody(kTimer);
    // debugclient.py program <login> <offset>: the login file goes last here.
    const std::string out = Drive(QUILLRUN_DATA, "-game " + dir_ + "/game.win",
                                  "program-at " + std::to_string(body.labels.at("bp")));
    EXPECT_EQ(Failures(out), "") << out << ProgramOutput();
    EXPECT_EQ(code_, 0) << ProgramOutput();
    // The login file is the user's alone, and nothing printed names the token.
    const std::string login = save_.root() + "/" + game_ + "/debugger.login";
    EXPECT_EQ(std::filesystem::status(login).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The game's own block answers the structure request; run then starts the
// held game, which -headless ends in its first room.
TEST_F(DebuggerProgram, TheGamesOwnBlockAnswersTheStructureRequest) {
    const std::string out = Drive(QUILLRUN, "", "structure");
    EXPECT_EQ(Failures(out), "") << out << ProgramOutput();
    EXPECT_EQ(code_, 0) << ProgramOutput();
}

}  // namespace
