// The clipboard and window built-ins of a game booted by the program's
// start-up on the real window and graphics back ends under a private Xvfb,
// as outside X clients see them: text the game puts on the clipboard is what
// xclip reads, text xclip offers is what the game reads, window_handle is
// the window's X11 id, and set_application_title's UTF-8 title is the
// window's name for xprop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Files/Function/FunctionTestSupport.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/RealBoot.h"
#include "Window/Xvfb.h"
#include "support/RunProgram.h"

extern char** environ;

namespace {

using fntest::Call;
using fntest::Str;

const char* kGlyphs = "\xC3\xA9\xF0\x9F\x98\x80";  // é and an emoji beyond the 16-bit range

// Runs command in the background with stdin from `in` and stdout to `out`
// (paths, or null for none); its pid.
pid_t Spawn(const std::string& command, const char* in, const char* out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in != nullptr) posix_spawn_file_actions_addopen(&actions, 0, in, O_RDONLY, 0);
    if (out != nullptr) posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Serves the game's selection requests (the window's event pump) until the
// process ends or five seconds pass; its exit code, -1 when it did not end.
int PumpUntilDone(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        GR_Window_ProcessMessages();
        usleep(2000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    return -1;
}

class MiscX11 : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quill-clip-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        assetwriter::AssetWriter w;
        w.header().displayName = "Clipboard Game";
        w.AddRoom(miniworld::EmptyRoom());
        ASSERT_TRUE(realboot::Boot(w.Build())) << miniworld::g_Log;
        Run_TestRunFrames(2);  // shown at the first present
    }
    void TearDown() override {
        realboot::Shutdown();
        RunProgram("rm -rf '" + dir_ + "'", "");
    }
    std::string dir_;
};

TEST_F(MiscX11, TextOnTheClipboardIsWhatXclipReadsAndTheOtherWayRound) {
    Call("clipboard_set_text", {Str(kGlyphs)}).Free();
    EXPECT_EQ(fntest::CallReal("clipboard_has_text", {}), 1.0);
    EXPECT_EQ(fntest::CallText("clipboard_get_text", {}), kGlyphs);
    const std::string out = dir_ + "/out.txt";
    const pid_t reader = Spawn("xclip -o -selection clipboard", nullptr, out.c_str());
    ASSERT_GT(reader, 0);
    EXPECT_EQ(PumpUntilDone(reader), 0);
    EXPECT_EQ(CaptureOutput("cat '" + out + "'"), kGlyphs);

    // xclip owns the selection now and serves it until it is killed.
    const std::string in = dir_ + "/in.txt";
    const std::string offered = "from xclip \xC3\xBC\xC3\xB1\xC3\xAF";
    FILE* f = std::fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(offered.c_str(), f);
    std::fclose(f);
    const pid_t owner = Spawn("exec xclip -i -selection clipboard -quiet", in.c_str(), nullptr);
    ASSERT_GT(owner, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string got;
    while (got != offered && std::chrono::steady_clock::now() < deadline) {
        usleep(20000);
        got = fntest::CallText("clipboard_get_text", {});
    }
    EXPECT_EQ(got, offered);
    EXPECT_EQ(fntest::CallReal("clipboard_has_text", {}), 1.0);
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
}

TEST_F(MiscX11, TheWindowHandleIsItsX11IdAndTheTitleItsName) {
    RValue handle = Call("window_handle", {});
    ASSERT_EQ(handle.Kind(), static_cast<uint32_t>(KIND_PTR));
    const std::string found = CaptureOutput("xdotool search --name '^Clipboard Game$' 2>/dev/null");
    EXPECT_EQ(std::strtoull(found.c_str(), nullptr, 10), static_cast<uint64_t>(handle.v64)) << found;
    RValue device = Call("window_device", {});
    EXPECT_EQ(device.v64, 1);
    const std::string title = std::string("Nebula Raid ") + kGlyphs;
    Call("set_application_title", {Str(title)}).Free();
    std::string name;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
        GR_Window_ProcessMessages();
        name = CaptureOutput("LC_ALL=C.UTF-8 xprop -id " + std::to_string(handle.v64) + " _NET_WM_NAME 2>&1");
    } while (name.find(title) == std::string::npos && std::chrono::steady_clock::now() < deadline);
    EXPECT_NE(name.find("\"" + title + "\""), std::string::npos) << name;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
