// A private X server for the tests of the real window and graphics back ends:
// Xvfb on a display number it picks, 1024x768 at 24-bit colour unless the
// test asks for another screen, started before the first test and ended
// after the last. DISPLAY points at it meanwhile. With a framebuffer folder
// the server keeps its screen in a file there (-fbdir) that outside readers
// can open, without a pointer drawn into it (-nocursor).
//
// Every GL error Mesa raises in the program (and in the programs it starts,
// which inherit the setting) is written to a log file (MESA_DEBUG and
// MESA_LOG_FILE, set before any context exists); the errors are a failure
// of the run when the server is ended, and ExpectNoGlErrors reports those
// raised since its last call at once. Errors the back end clears itself
// with glGetError are logged too.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class XvfbEnvironment : public ::testing::Environment {
  public:
    explicit XvfbEnvironment(std::string screen = "1024x768x24", bool framebuffer = false)
        : screen_(std::move(screen)), framebuffer_(framebuffer) {}

    void SetUp() override {
        char pattern[] = "/tmp/quill-xvfb-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("MESA_DEBUG", "1", 1);
        setenv("MESA_LOG_FILE", (dir_ + "/mesa.log").c_str(), 1);
        read_ = 0;
        // The server picks a free display itself and writes its number to the
        // pipe (-displayfd), so test programs started at the same moment never
        // share, or kill, one server.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            const std::string fd = std::to_string(fds[1]);
            if (framebuffer_)
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen_.c_str(), "-fbdir",
                       dir_.c_str(), "-nocursor", "-nolisten", "tcp", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen_.c_str(), "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (pid > 0 && !number.empty()) {
            pid_ = pid;
            setenv("DISPLAY", (":" + number).c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("SDL_VIDEODRIVER");
        } else if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        ASSERT_GT(pid_, 0) << "Xvfb could not be started (is the xvfb package installed?)";
    }
    void TearDown() override {
        ExpectNoGlErrors();
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        std::filesystem::remove_all(dir_);
    }

    // The XWD image of the screen (framebuffer servers only).
    static std::string ScreenFile() { return dir_ + "/Xvfb_screen0"; }

    // The GL errors logged since the last call, as Mesa wrote them.
    static std::string NewGlErrors() {
        std::ifstream in(dir_ + "/mesa.log");
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        // A program started by the test that logged errors truncated the file.
        if (text.size() < read_) read_ = 0;
        std::string errors;
        std::istringstream lines(text.substr(read_));
        for (std::string line; std::getline(lines, line);)
            if (line.find("error") != std::string::npos) errors += line + "\n";
        read_ = text.size();
        return errors;
    }
    static void ExpectNoGlErrors() {
        const std::string errors = NewGlErrors();
        EXPECT_TRUE(errors.empty()) << errors;
    }

  private:
    std::string screen_;
    bool framebuffer_;
    pid_t pid_ = -1;
    static inline std::string dir_;
    static inline size_t read_ = 0;
};
