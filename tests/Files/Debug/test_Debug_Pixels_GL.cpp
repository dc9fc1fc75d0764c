// Surface pixels as the debugger reads them from the real program: the
// data-file program under Xvfb with Mesa's llvmpipe, its create event
// clearing a 16x16 surface to red; the Python client finds the surface
// through the globals and the surface list and reads it back over
// 127.0.0.1; the game's texture page reads back as the pixels of its PNG.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AssetWriter.h"
#include "Files/Networking/NetTestSupport.h"
#include "Window/Xvfb.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/Png.h"
#include "support/TempSaveArea.h"

namespace {

const auto* const g_xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));

// surf = surface_create(16, 16); surface_set_target(surf); draw_clear(c_red); surface_reset_target();
constexpr char kCreate[] = R"(push.d 16
conv.d.v
push.d 16
conv.d.v
call.i surface_create 2
pop.v.v global.surf
push.g.v global.surf
call.i surface_set_target 1
popz.v
push.d 255
conv.d.v
call.i draw_clear 1
popz.v
call.i surface_reset_target 0
popz.v
exit.i)";

TEST(DebuggerPixelsGL, ASurfaceClearedRedAndTheTexturePageReadBackAsTheirPixels) {
    support::TempSaveArea save;
    char pattern[] = "/tmp/quill-debug-pixels-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    assetwriter::AssetWriter w;
    w.header().projectName = "DebugPixels";
    w.header().displayName = "Debug pixels";
    w.byteCode().globals = {"surf"};
    w.AddObject({.name = "obj_painter", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    w.AddRoom({.name = "rm_first", .width = 320, .height = 240, .speed = 30, .instances = {{.x = 0, .y = 0, .object = 0}}});
    w.AddCode({.name = "obj_painter_Create", .text = kCreate});
    // A texture page of known pixels: a gradient with alpha.
    std::vector<uint8_t> rgba(8 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 + 3);
    const std::vector<uint8_t> png = support::EncodePng(rgba, 8, 4);
    w.AddTexture({.flags = 0, .png = png});
    std::ofstream(dir + "/page.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                             static_cast<std::streamsize>(png.size()));
    const std::string game = dir + "/pixels.win";
    w.WriteFile(game);
    // Away from the build's data.win, which would name the game first.
    const std::string program = dir + "/quillrun-data";
    std::filesystem::copy_file(QUILLRUN_DATA, program);
    const int32_t port = nettest::FreePort();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string cmd = "exec " + program + " -debugger " + std::to_string(port) + " -game " + game + " >" +
                                dir + "/log.txt 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string login = save.root() + "/DebugPixels/debugger.login";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(login))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The global's slot: the game's only global.
    const std::string out = CaptureOutput(support::Python() + " " + support::SourceDir() +
                                          "/tests/Files/Debug/debugclient.py pixels " + login + " 0 ffff0000 " + dir +
                                          "/page.png 2>&1");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::ifstream logFile(dir + "/log.txt");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    std::string failures;
    bool done = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line == "done") done = true;
        else if (line.rfind("ok ", 0) != 0) failures += line + "\n";
    }
    EXPECT_TRUE(done) << out << log;
    EXPECT_EQ(failures, "") << out << log;
    std::filesystem::remove_all(dir);
}

}  // namespace
