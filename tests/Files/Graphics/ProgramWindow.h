// The data-file program run on a test's framebuffer Xvfb (Window/Xvfb.h) the
// way a player starts it, watched from outside: its window found by title
// with xwininfo, the screen the server keeps read back through
// xvfb_screen_crop.py, and the program ended with SIGTERM. GoogleTest
// programs only; QUILLRUN_DATA names the program.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Window/Xvfb.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

namespace programwindow {

// The top-left corner of the viewable top-level window with this title, as
// an outside client sees it; false until it is mapped.
inline bool WindowCorner(const std::string& title, int* x, int* y) {
    const std::string info = CaptureOutput("xwininfo -name '" + title + "' 2>/dev/null");
    if (info.find("Map State: IsViewable") == std::string::npos) return false;
    const auto field = [&](const char* name) {
        const size_t at = info.find(name);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
    };
    *x = field("Absolute upper-left X:");
    *y = field("Absolute upper-left Y:");
    return *x >= 0 && *y >= 0;
}

// The program running one game file, its output going to log.
class Program {
  public:
    Program(const std::string& game, const std::string& log) : log_(log) {
        pid_ = fork();
        if (pid_ == 0) {
            const std::string cmd = "exec " + std::string(QUILLRUN_DATA) + " -game " + game + " >" + log + " 2>&1";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Waits up to 15 s for its window; then its corner is known.
    // A program on a small or busy machine (llvmpipe sharing two cores with
    // other tests) can take well over 15 s to load and show its window.
    bool WaitForWindow(const std::string& title) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline && Running()) {
            if (WindowCorner(title, &x_, &y_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    // The w x h rectangle of the screen at the window's corner plus (dx, dy),
    // as RGB rows; empty when it cannot be read.
    std::vector<uint8_t> Screen(int dx, int dy, int w, int h, const std::string& raw) const {
        const std::string cmd = support::Python() + " " + support::SourceDir() +
                                "/tests/Files/Graphics/xvfb_screen_crop.py " + XvfbEnvironment::ScreenFile() + " " +
                                std::to_string(x_ + dx) + " " + std::to_string(y_ + dy) + " " + std::to_string(w) +
                                " " + std::to_string(h) + " >" + raw;
        std::vector<uint8_t> got(size_t(w) * size_t(h) * 3);
        if (std::system(cmd.c_str()) != 0) return {};
        FILE* f = std::fopen(raw.c_str(), "rb");
        if (f == nullptr) return {};
        const size_t n = std::fread(got.data(), 1, got.size(), f);
        std::fclose(f);
        return n == got.size() ? got : std::vector<uint8_t>{};
    }

    // SIGTERM, then up to `seconds` for it to end; its exit status, or -1
    // when it did not end (it is killed then).
    int Terminate(int seconds) {
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string Log() const { return CaptureOutput("cat " + log_); }

  private:
    pid_t pid_ = -1;
    std::string log_;
    int x_ = 0, y_ = 0;
};

}  // namespace programwindow
