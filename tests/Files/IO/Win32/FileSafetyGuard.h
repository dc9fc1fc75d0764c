// A time limit for tests whose fault would be a hang (a reader waiting on a
// FIFO): when the alarm fires the test program ends with a message and code 1,
// so a regression fails instead of stopping the suite.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "Files/Base/Console.h"
#include "SandboxFixture.h"

inline void FileSafetyTimedOut(int) {
    static const char kMessage[] = "\nFile safety test timed out: a file operation blocked\n";
    ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(1);
}

class GuardedSandboxTest : public SandboxTest {
  protected:
    static constexpr unsigned kSecondsAllowed = 10;

    void SetUp() override {
        signal(SIGALRM, FileSafetyTimedOut);
        alarm(kSecondsAllowed);
        SandboxTest::SetUp();
        Console_SetDebugSink([](const char* text) { DebugText() += text; });
        DebugText().clear();
    }
    void TearDown() override {
        SandboxTest::TearDown();
        alarm(0);
        signal(SIGALRM, SIG_DFL);
    }

    // What the module wrote to the debug console during the test.
    static std::string& DebugText() {
        static std::string text;
        return text;
    }
    static void MakeFifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }
};
