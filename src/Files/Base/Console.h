// The engine's consoles: the debug console (the engine's own diagnostics, log
// file named by -debugoutput) and the output console (show_debug_message and
// the error log, log file named by -output), plus an in-memory console that
// error reports are assembled in.
//
// Thread: main thread. The consoles take no lock: each message is formatted on
// the caller's stack and the log file is opened and closed per message.
#pragma once

#include <cstdint>

class tagIConsole {
  public:
    virtual ~tagIConsole() = default;
    // Both consoles answer true.
    virtual bool IsAvailable() const { return true; }
    // printf-style; a null format does nothing.
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole final : public tagIConsole {
  public:
    constexpr explicit TConsole(bool debugLog) : m_reserved(0), m_debugLog(debugLog) {}
    // Prints the whole text on standard output unless quiet, then appends it,
    // cut to kMessageSize - 1 bytes, to the debugger's capture, the debug
    // sink (debug console only) and the log file.
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    static constexpr int kMessageSize = 4096;

  private:
    int32_t m_reserved;
    bool m_debugLog;  // true: the -debugoutput file, false: the -output file
};

// Accumulates text in one memory-manager block (102400 bytes at first), grown
// as needed. Each message is cut to 16 KB.
class TErrStreamConsole final : public tagIConsole {
  public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    // The text so far; valid until the next Output or the destructor.
    const char* Text() const { return m_text; }
    int32_t Length() const { return m_used; }

    static constexpr int32_t kInitialCapacity = 102400;
    static constexpr int kScratchSize = 16384;

  private:
    int32_t m_capacity;
    int32_t m_used;
    char* m_text;
};

extern tagIConsole* g_pDebugConsole;   // the debug console
extern tagIConsole* g_pOutputConsole;  // the output console

// A reason the game cannot go on (printf-style, cut to 4095 bytes): the
// debug console's line, and the same text on standard error with a line end
// of its own when it lacks one, since -headless silences the consoles.
void Console_DebugAndStderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Settings the command line gives (-headless sets quiet; -debugoutput and
// -output name the log files). Null or empty name: no log file. The names are
// copied.
void Console_SetQuiet(bool quiet);
bool Console_IsQuiet();
void Console_SetDebugLogFile(const char* path);
void Console_SetOutputLogFile(const char* path);

// Receives each console message while a debugger is connected; installed by
// the debugger. Null: none.
using ConsoleCaptureFn = void (*)(const char* text);
void Console_SetDebuggerCapture(ConsoleCaptureFn fn);
// Receives each message of the debug console only (cut as for the capture),
// besides its other outputs; tests and tools watch the engine's diagnostics
// through it. Null: none.
void Console_SetDebugSink(ConsoleCaptureFn fn);
