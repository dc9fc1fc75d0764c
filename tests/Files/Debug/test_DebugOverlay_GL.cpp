// The debug overlay as a player sees it: the data-file program run with
// -debug under Xvfb and Mesa's llvmpipe shows the timing bars and the
// frame-rate text over its room. The screen is read from Xvfb's -fbdir file
// in Python: row 18 of the window holds only the markers' colours (swapped
// to the device's order), the white ticks and the room's colour, and row 9
// is white at W/2 and 3W/4 (the ticks above the bars, right of the text).
// QUILL_KEEP_SCREENSHOT keeps the folder with overlay.png to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "AssetWriter.h"
#include "Files/Graphics/ProgramWindow.h"
#include "Window/Xvfb.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace {

const auto* const g_xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));

constexpr const char* kCheck = R"(
import struct, subprocess, sys, zlib
crop, screen, x, y, w, h, png = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7]), sys.argv[7]
rgb = subprocess.run([sys.executable, crop, screen, str(x), str(y), str(w), str(h)], capture_output=True, check=True).stdout
def px(cx, cy):
    i = 3 * (cy * w + cx)
    return tuple(rgb[i:i + 3])
# The picture, for a person to look at.
raw = b''.join(b'\0' + rgb[3 * w * r:3 * w * (r + 1)] for r in range(h))
chunk = lambda t, d: struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
open(png, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                      chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
room = (0x20, 0x30, 0x40)
# Total 0xFF000080, IO&Zuzu 0xFF00FF00, Update 0xFF0000FF, Draw 0xFF00FFFF:
# 0xAABBGGRR, drawn red first.
allowed = {room, (255, 255, 255), (0x80, 0, 0), (0, 255, 0), (255, 0, 0), (255, 255, 0)}
seen = set(px(c, 18) for c in range(w))
# A one-pixel line at x lands on column x or x - 1: the device's half-pixel
# offset puts its centre on the pixel edge.
white = lambda x: 'white' if (255, 255, 255) in (px(x, 9), px(x - 1, 9)) else 'not white %r' % (px(x, 9),)
bad = seen - allowed
print('row18', 'ok' if not bad else 'bad %r' % sorted(bad), 'bars' if (0, 255, 0) in seen else 'nobars',
      'row9', white(w // 2), white(3 * w // 4), 'corner', px(w - 5, h - 5))
)";

TEST(OverlayGL, DebugShowsTheBarsAndTheFrameRateOverTheRoom) {
    char pattern[] = "/tmp/quill-overlay-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    assetwriter::AssetWriter w;
    w.header().displayName = "Overlay bars";
    w.header().windowWidth = 640;
    w.header().windowHeight = 480;
    w.AddRoom({.name = "rm_first", .width = 640, .height = 480, .colour = 0x403020});
    const std::string game = dir + "/overlay.win";
    w.WriteFile(game);
    std::ofstream(dir + "/check.py") << kCheck;
    // A copy of the program away from the build's data.win, which would name
    // the game before -debug (and -debug counts only before that).
    const std::string program = dir + "/quillrun-data";
    std::filesystem::copy_file(QUILLRUN_DATA, program);
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string cmd = "exec " + program + " -debug -game " + game + " >" + dir + "/log.txt 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int x = -1, y = -1;
    // A program sharing a busy machine's cores with other GL tests can take well over a minute to show
    // its window, as the other program-window tests allow for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && !programwindow::WindowCorner("Overlay bars", &x, &y))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string windows = x < 0 ? CaptureOutput("xwininfo -root -tree 2>&1") : std::string();
    // Some frames drawn and presented.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const std::string verdict =
        CaptureOutput(support::Python() + " " + dir + "/check.py " + support::SourceDir() +
                      "/tests/Files/Graphics/xvfb_screen_crop.py " + XvfbEnvironment::ScreenFile() + " " +
                      std::to_string(x) + " " + std::to_string(y) + " 640 480 " + dir + "/overlay.png 2>&1");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::ifstream logFile(dir + "/log.txt");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_GE(x, 0) << "windows on the screen:\n" << windows << "\nthe program's log:\n" << log;
    EXPECT_EQ(verdict, "row18 ok bars row9 white white corner (32, 48, 64)\n") << log;
    if (std::getenv("QUILL_KEEP_SCREENSHOT") == nullptr) std::filesystem::remove_all(dir);
}

}  // namespace
