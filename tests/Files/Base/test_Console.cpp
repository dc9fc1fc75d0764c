// The consoles' outputs: standard output unless quiet, and the debug sink,
// which sees the debug console's messages only.
#include <gtest/gtest.h>

#include <string>

#include "Files/Base/Console.h"

namespace {

std::string g_seen;
// Appends rather than replaces, so g_seen holds everything the sink received since SetUp cleared
// it.
void Seen(const char* text) { g_seen += text; }

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { g_seen.clear(); }
    void TearDown() override {
        // The sink and the quiet flag outlive a single test. Resetting them here also covers a
        // test whose expectation failed, so Seen and quiet mode don't carry over into the next
        // one.
        Console_SetDebugSink(nullptr);
        Console_SetQuiet(false);
    }
};

TEST_F(ConsoleTest, TheDebugSinkSeesTheDebugConsoleOnly) {
    Console_SetDebugSink(Seen);
    testing::internal::CaptureStdout();
    g_pDebugConsole->Output("engine %d\n", 1);
    g_pOutputConsole->Output("game %s\n", "says");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "engine 1\ngame says\n");
    EXPECT_EQ(g_seen, "engine 1\n");
}

TEST_F(ConsoleTest, QuietKeepsStandardOutputEmptyButTheSinkStillSees) {
    Console_SetDebugSink(Seen);
    Console_SetQuiet(true);
    testing::internal::CaptureStdout();
    g_pDebugConsole->Output("%s", "hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_seen, "hidden\n");
}

TEST_F(ConsoleTest, ALongMessageReachesTheSinkCutButStandardOutputWhole) {
    Console_SetDebugSink(Seen);
    // The text is 100 characters longer than kMessageSize. The sink gets only the first
    // kMessageSize - 1 of them, while standard output gets them all, so the two expectations
    // differ by 101 characters.
    const std::string longText(TConsole::kMessageSize + 100, 'x');
    testing::internal::CaptureStdout();
    g_pDebugConsole->Output("%s", longText.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), longText);
    EXPECT_EQ(g_seen, std::string(TConsole::kMessageSize - 1, 'x'));
}

}  // namespace
