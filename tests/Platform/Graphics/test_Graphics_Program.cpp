// The data-file program on the real back ends under Xvfb: it opens its window
// at the header's size (clamped to the display), logs the window and device
// creation in order and shows the window once it presents; a context that
// cannot be made ends start-up loudly, with the device message and exit code
// -1, and never falls back to anything else; nor does a display that does
// not answer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "AssetWriter.h"
#include "support/RunProgram.h"

namespace {

struct SeenWindow {
    bool viewable = false;
    int width = 0, height = 0;
};

// Asks the X server, as an outside client, about the top-level window with
// this title: whether it is mapped and viewable, and its size.
SeenWindow FindWindow(const std::string& title) {
    SeenWindow w;
    const std::string id = CaptureOutput("xwininfo -name '" + title + "' 2>/dev/null");
    if (id.find("Map State: IsViewable") != std::string::npos) w.viewable = true;
    const auto field = [&](const char* name) {
        const size_t at = id.find(name);
        return at == std::string::npos ? 0 : std::atoi(id.c_str() + at + std::strlen(name));
    };
    w.width = field("Width: ");
    w.height = field("Height: ");
    return w;
}

// Starts the data-file program on the game, waits until its window is
// viewable (or ten seconds pass), reads the window, then ends the program
// and returns what it logged.
SeenWindow RunUntilShown(const std::string& game, const std::string& title, std::string* log) {
    const std::string logPath = game + ".log";
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string cmd = "exec " + std::string(QUILLRUN_DATA) + " -game " + game + " >" + logPath + " 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto readLog = [&] {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    SeenWindow seen;
    bool exited = false;
    // Waiting for the window, not timing it: a loaded machine can take many seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        seen = FindWindow(title);
        if (seen.viewable) break;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The window can be shown before start-up has logged its last step; a
    // loaded machine may take a while to get there.
    while (!exited && seen.viewable && std::chrono::steady_clock::now() < deadline &&
           readLog().find("IO Init\n") == std::string::npos) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) exited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!exited) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    *log = readLog();
    return seen;
}

TEST(GLProgram, OpensItsWindowAtTheHeaderSizeClampedToTheDisplayAndLogsTheCreationInOrder) {
    char pattern[] = "/tmp/quill-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    struct Case {
        const char* title;
        uint32_t width, height;
        int expectWidth, expectHeight;
    };
    // The display is 1024x768.
    for (const Case& c : {Case{"Window at 333x222", 333, 222, 333, 222},
                          Case{"Window wider than the display", 1500, 300, 1024, 300}}) {
        SCOPED_TRACE(c.title);
        assetwriter::AssetWriter w;
        w.header().displayName = c.title;
        w.header().windowWidth = c.width;
        w.header().windowHeight = c.height;
        w.AddObject({.name = "obj_still"});
        w.AddRoom({.name = "rm_first", .width = int32_t(c.width), .height = int32_t(c.height),
                   .instances = {{.x = 1, .y = 2, .object = 0}}});
        const std::string game = dir + "/window.win";
        w.WriteFile(game);
        std::string log;
        const SeenWindow seen = RunUntilShown(game, c.title, &log);
        EXPECT_TRUE(seen.viewable) << log;
        EXPECT_EQ(seen.width, c.expectWidth) << log;
        EXPECT_EQ(seen.height, c.expectHeight) << log;
        size_t at = 0;
        const std::string resolution =
            "Selected Resolution: " + std::to_string(c.expectWidth) + "x" + std::to_string(c.expectHeight) + "\n";
        for (const std::string line :
             {"Create Window\n", "AdjustWindowRectEx\n", "RegisterClassEx\n", "CreateWindowEx\n", "Init Graphics\n",
              "GR_D3D_Init()\n", "Create D3D9Ex interface\n", "Enumerate Adapters\n", resolution.c_str(),
              "Prepare to create device\n",
              "Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, Hardware vertex processing\n",
              "Creating screen render target\n", "Get Device Caps\n", "Graphics initialisation end...\n",
              "IO Init\n"}) {
            const size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
            at = found + line.size();
        }
        // llvmpipe is no adapter that needs the workarounds.
        EXPECT_EQ(log.find("Switching to manual clears"), std::string::npos) << log;
    }
    std::filesystem::remove_all(dir);
}

TEST(GLProgram, NoContextFailsLoudlyWithExitCodeMinusOne) {
    char pattern[] = "/tmp/quill-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_still"});
    w.AddRoom({.name = "rm_first", .instances = {{.x = 1, .y = 2, .object = 0}}});
    w.WriteFile(dir + "/still.win");
    // Mesa offers no 3.3 core context once told it has only 3.0.
    const RunResult r = RunProgram("MESA_GL_VERSION_OVERRIDE=3.0 " + std::string(QUILLRUN_DATA),
                                   "-headless -game " + dir + "/still.win");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.code, 255) << r.out;
    EXPECT_NE(r.out.find("No OpenGL 3.3 core context can be made"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Failed to create Direct3D Device."), std::string::npos) << r.out;
}

// A display that is named but has no server behind it ends start-up with the
// reason; the game never runs on without a window.
TEST(GLProgram, AnUnreachableDisplayFailsLoudly) {
    char pattern[] = "/tmp/quill-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_still"});
    w.AddRoom({.name = "rm_first", .instances = {{.x = 1, .y = 2, .object = 0}}});
    w.WriteFile(dir + "/still.win");
    {
        // Even a game that shows no window does not run on without the display it was given.
        const RunResult r =
            RunProgram("DISPLAY=:65000 " + std::string(QUILLRUN_DATA), "-headless -game " + dir + "/still.win");
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("The display \":65000\" does not answer yet; trying again"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Cannot open the display \":65000\": no X server answers there"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("Entering main loop"), std::string::npos) << r.out;
    }
    std::filesystem::remove_all(dir);
}

// A server that starts after the program first found no display is still
// found: the program's window shows on it.
TEST(GLProgram, AServerStartedJustAfterTheProgramGetsItsWindow) {
    char pattern[] = "/tmp/quill-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    assetwriter::AssetWriter w;
    w.header().displayName = "Late display";
    w.AddObject({.name = "obj_still"});
    w.AddRoom({.name = "rm_first", .instances = {{.x = 1, .y = 2, .object = 0}}});
    w.WriteFile(dir + "/still.win");
    int number = 300 + int(getpid() % 500);
    while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const std::string display = ":" + std::to_string(number);
    const pid_t program = fork();
    if (program == 0) {
        const std::string cmd = "DISPLAY=" + display + " exec " + std::string(QUILLRUN_DATA) + " -game " + dir +
                                "/still.win >" + dir + "/log 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The server starts once the program has found no display.
    const auto logged = [&] {
        std::ifstream in(dir + "/log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (logged().find("does not answer yet") == std::string::npos && std::chrono::steady_clock::now() < waitUntil &&
           waitpid(program, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const pid_t server = fork();
    if (server == 0) {
        std::freopen("/dev/null", "w", stderr);
        execlp("Xvfb", "Xvfb", display.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    bool viewable = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!viewable && std::chrono::steady_clock::now() < deadline && waitpid(program, nullptr, WNOHANG) == 0) {
        viewable = CaptureOutput("xwininfo -display " + display + " -name 'Late display' 2>/dev/null")
                       .find("Map State: IsViewable") != std::string::npos;
        if (!viewable) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    const std::string log = logged();
    EXPECT_TRUE(viewable) << log;
    EXPECT_NE(log.find("does not answer yet; trying again"), std::string::npos) << log;
    std::filesystem::remove_all(dir);
}

}  // namespace
