// The real programs over blocks written by the asset writer: the start-up log
// in order, frames run until the game ends itself, and -headless.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AssetWriter.h"
#include "support/RunProgram.h"

namespace {


class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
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
        w.AddObject({.name = "obj_mover",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 3, .subtype = 0, .codeIndex = 1}}});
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
        at = found + 1;
    }
    EXPECT_EQ(r.out.find("x=46"), std::string::npos) << r.out;
}

TEST_F(ProgramTest, HeadlessEndsAfterTheFirstRoomsCreation) {
    // The data-file program itself, over a game with no code at all.
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_still"});
    w.AddRoom({.name = "rm_first", .instances = {{.x = 1, .y = 2, .object = 0}}});
    w.WriteFile(dir_ + "/still.win");
    const std::string log = dir_ + "/debug.log";
    RunResult r = RunProgram(QUILLRUN_DATA, "-headless -debugoutput " + log + " -game " + dir_ + "/still.win");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, "");  // -headless prints nothing
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("StartGame()\n"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("StartGame() - DONE"), std::string::npos) << text.str();
}

}  // namespace
